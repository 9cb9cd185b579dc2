/*
 * Paints the rows of a popup menu and runs the menu from the request to show it until its window
 * closes. A style object looks up colours, fonts and textures by resource name, measures rows from
 * them and draws each part of a row. The popup menu fires its event, settles its scale factor,
 * which sets the style's DPI, and then hands its items to a window made by a registered factory.
 * That factory must be set beforehand, or showing a menu does nothing. Link items stand in for
 * another item or a whole menu and guard themselves against links that form a circle.
 */
#include "ZRL/UI/ZRL.UI.PopupMenu.h"

#include <algorithm>
#include <utility>

#include "Platform/Controls/ImageList.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/Text.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/Graphics/ZRL.Graphics.TextLayout.h"
#include "ZRL/Graphics/ZRL.Utils.DPIAware.h"
#include "ZRL/UI/ZRL.UI.ImageList.h"

ZRL_IMPLEMENT_ENUM(TZRLMenuItemLinkExpandMode, u"lemExpandInplace", u"lemExpandInSubMenu", u"lemNoExpand")
ZRL_IMPLEMENT_ENUM(TZRLPopupMenuScrollMode, u"smAuto", u"smScrollButtons", u"smScrollBars")

ZRL_IMPLEMENT_CLASS(TZRLStyleMenu)
ZRL_IMPLEMENT_CLASS(TZRLPopupMenuStyle)
ZRL_IMPLEMENT_CLASS(TZRLPopupMenuOptions)
ZRL_IMPLEMENT_CLASS(TZRLMenuItem, IZRLScaleFactor, IZRLMenuShowHandler, IZRLGlyph)
ZRL_IMPLEMENT_CLASS(TZRLMenuItemLink, IZRLMenuItemLink)
ZRL_IMPLEMENT_CLASS(TZRLPopupMenu, IZRLScaleFactor, IZRLPopup, IZRLObjectLinksSupport, IZRLMenuShowHandler)

namespace {

// A caption or shortcut on one line; "&" marks the accelerator.
constexpr uint32_t kCaptionFlags = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
// Without DT_NOPREFIX an "&" that is itself the shortcut key would be taken as an accelerator mark
// and not shown.
constexpr uint32_t kShortCutFlags = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;

// zrDrawArrow's directions.
constexpr int32_t kArrowRight = 1;
constexpr int32_t kArrowUp = 2;
constexpr int32_t kArrowDown = 3;

// The gutter frames that carry the marks when the gutter has more than two: the base frame, the
// selected one after it.
constexpr int32_t kFrameChecked = 2;
constexpr int32_t kFrameRadioChecked = 4;
constexpr int32_t kFrameUnchecked = 6;
constexpr int32_t kFrameRadioUnchecked = 8;

// R filled in AColor inside the rounded rectangle with corners of ACorner x ACorner.
void FillRoundRect(HDC DC, const TRect& R, int32_t ACorner, TColor AColor) {
  const TZRLClipGuard clip(DC);
  HRGN shape = CreateRoundRectRgn(R.Left, R.Top, R.Right, R.Bottom, ACorner, ACorner);
  TPoint origin;
  GetWindowOrgEx(DC, &origin);
  // With a window origin of 30, a logical left edge of 40 lies at device column 10, hence the
  // negative offset.
  OffsetRgn(shape, -origin.X, -origin.Y);  // the clip is in device coordinates
  // RGN_AND narrows the clip already in force, so the fill cannot reach beyond what the caller
  // allowed.
  ExtSelectClipRgn(DC, shape, RGN_AND);
  // ExtSelectClipRgn works on a copy of the region, so the handle still belongs to this function
  // and would leak if it were not deleted.
  DeleteObject(shape);
  zrFillRect(DC, R, AColor);
}

// Filled by the menu windows' unit; main thread only.
TZRLMenuPopupWindowFactory& FactorySlot() {
  // A local static is built on first use, so setting the factory does not depend on the order in
  // which units initialise.
  static TZRLMenuPopupWindowFactory factory;
  return factory;
}

}  // namespace

// ==== TZRLStyleMenu ====

void TZRLStyleMenu::PublishProperties(TClassPublisher<TZRLStyleMenu>& P) {
  using S = TZRLStyleMenu;
  // The number after each name picks a slot within its own kind: margins, integers, colours, fonts
  // and textures are each counted from 0. The same numbers are used in InitializeResources, so a
  // slot must be changed in both places together.
  P.Indexed(u"Borders", 0, &S::GetMargins, &S::SetMargins).Stored(&S::IsMarginsStored);
  P.Indexed(u"CornerRadius", 0, &S::GetInteger, &S::SetInteger).Stored(&S::IsIntegerStored);
  P.Indexed(u"ColorBorder1", 0, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorBorder2", 1, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorItem", 2, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorItemSelected", 3, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"Font", 0, &S::GetFont, &S::SetFont).Stored(&S::IsFontStored);
  P.Indexed(u"FontDisabled", 1, &S::GetFont, &S::SetFont).Stored(&S::IsFontStored);
  P.Indexed(u"FontSelected", 2, &S::GetFont, &S::SetFont).Stored(&S::IsFontStored);
  P.Indexed(u"Texture", 0, &S::GetTexture, &S::SetTexture).Stored(&S::IsTextureStored);
  P.Indexed(u"TextureGutter", 1, &S::GetTexture, &S::SetTexture).Stored(&S::IsTextureStored);
  P.Indexed(u"TextureScrollBar", 2, &S::GetTexture, &S::SetTexture).Stored(&S::IsTextureStored);
  P.Indexed(u"TextureScrollBarButtons", 3, &S::GetTexture, &S::SetTexture).Stored(&S::IsTextureStored);
  P.Indexed(u"TextureScrollBarThumb", 4, &S::GetTexture, &S::SetTexture).Stored(&S::IsTextureStored);
  P.Indexed(u"TextureSeparator", 5, &S::GetTexture, &S::SetTexture).Stored(&S::IsTextureStored);
}

void TZRLStyleMenu::InitializeResources() {
  GetMargins(0)->InitailizeDefaults(u"Popup.Margins.Borders", TRect(2, 2, 2, 2));
  GetInteger(0)->InitailizeDefaults(u"Popup.Margins.CornerRadius", 0);
  // The border colours are opaque.
  GetColor(0)->InitailizeDefaults(u"Popup.Colors.Border1", TColor(0));
  // This default is opaque, so DrawBorder paints two colours unless the resource or a set value
  // brings an alpha of 0.
  GetColor(1)->InitailizeDefaults(u"Popup.Colors.Border2", TColor(0));
  GetColor(2)->InitailizeDefaults(u"Popup.Colors.Item", TAlphaColor{0});
  GetColor(3)->InitailizeDefaults(u"Popup.Colors.ItemSelected", TAlphaColor{0});
  GetFont(0)->InitailizeDefaults(u"Popup.Fonts.Default");
  GetFont(1)->InitailizeDefaults(u"Popup.Fonts.Disabled");
  GetFont(2)->InitailizeDefaults(u"Popup.Fonts.Selected");
  GetTexture(0)->InitailizeDefaults(u"Popup.Textures.General");
  GetTexture(1)->InitailizeDefaults(u"Popup.Textures.Gutter");
  GetTexture(2)->InitailizeDefaults(u"Popup.Textures.ScrollBar");
  GetTexture(3)->InitailizeDefaults(u"Popup.Textures.ScrollBarButtons");
  GetTexture(4)->InitailizeDefaults(u"Popup.Textures.ScrollBarThumb");
  GetTexture(5)->InitailizeDefaults(u"Popup.Textures.Separator");
}

// The cached row height depends on fonts and textures, so a change makes it unknown again. It is
// cleared before the inherited call, so that a listener told of the change from there measures
// afresh.
void TZRLStyleMenu::DoChanged(TZRLPersistentChanges AChanges) {
  FItemHeight = -1;
  inherited::DoChanged(AChanges);
}

// Text padding and scaled frame sizes follow the DPI, so the cached row height cannot outlive a
// switch to another one.
void TZRLStyleMenu::DoSetTargetDPI(int32_t AValue) {
  FItemHeight = -1;
  inherited::DoSetTargetDPI(AValue);
}

// Rounding comes before doubling, so the result is always even: 4 at 96 DPI, and at 120 DPI MulDiv
// turns 2.5 into 3, which gives 6.
int32_t TZRLStyleMenu::TextPadding() const { return 2 * MulDiv(2, TargetDPI(), 96); }

int32_t TZRLStyleMenu::ItemGutterWidth() { return TextureGutter()->FrameWidth(); }

int32_t TZRLStyleMenu::SeparatorHeight() { return TextureSeparator()->FrameHeight(); }

// A general texture with a height of its own dictates the row height. Otherwise the row fits a
// line of text with padding above and below, but is never lower than the gutter frame: at 96 DPI,
// text of 15 gives 15 + 8 = 23, while a gutter frame of 30 would raise it to 30. The result is
// kept until a change or a new DPI resets it to -1.
int32_t TZRLStyleMenu::ItemHeight() {
  if (FItemHeight >= 0) return FItemHeight;
  int32_t height = Texture()->FrameHeight();
  if (height == 0) {
    TFont font;
    // The bold font of a default item is measured, so that one height serves both default and
    // ordinary items.
    AssignFont(&font, false, true, true);
    height = std::max(zrTextHeight(&font) + 2 * TextPadding(), TextureGutter()->FrameHeight());
  }
  FItemHeight = height;
  return height;
}

int32_t TZRLStyleMenu::MeasureWidth(TCanvas* ACanvas, std::u16string_view S, TShortCut AShortCut, bool ADefault) {
  return MeasureWidth(ACanvas, S, AShortCut != 0 ? ShortCutToText(AShortCut) : UnicodeString(), ADefault);
}

// Adds up what DrawItem lays out: padding on both sides, the gutter, the caption, and one row
// height as room for the square submenu arrow. At 96 DPI, a gutter of 24, a row of 22 and a
// caption of 100 give 8 + 24 + 22 + 100 = 154. The selected font is used for measuring, and a
// shortcut adds its own width plus two spaces to keep it off the caption.
int32_t TZRLStyleMenu::MeasureWidth(TCanvas* ACanvas, std::u16string_view S, std::u16string_view AShortCutText,
                                    bool ADefault) {
  AssignFontParams(ACanvas, true, ADefault, true);
  // Taken after the font is assigned, because a VCL-style canvas selects a changed font into its
  // DC when the handle is requested, and zrCalcTextSize sees only the DC.
  HDC dc = ACanvas->Handle();
  TSize text;
  zrCalcTextSize(dc, S, DT_SINGLELINE, 0, text);
  int32_t width = 2 * TextPadding() + ItemGutterWidth() + ItemHeight() + text.cx;
  if (!AShortCutText.empty()) width += ACanvas->TextWidth(u"  ") + ACanvas->TextWidth(UnicodeString(AShortCutText));
  return width;
}

TColor TZRLStyleMenu::GetBackgroundColor(bool ASelected) {
  return (ASelected ? ColorItemSelected() : ColorItem())->AsColor();
}

// Disabled wins over selected, so a disabled item under the cursor keeps the disabled font. Bold
// is added to whatever style the resource gives instead of replacing it.
void TZRLStyleMenu::AssignFont(TFont* AFont, bool ASelected, bool AIsDefault, bool AEnabled) {
  TZRLResourceFont* source = !AEnabled ? FontDisabled() : ASelected ? FontSelected() : Font();
  source->AssignTo(AFont);
  if (AIsDefault) AFont->SetStyle(AFont->Style() + fsBold);
}

void TZRLStyleMenu::AssignFontParams(TCanvas* ACanvas, bool ASelected, bool AIsDefault, bool AEnabled) {
  AssignFont(ACanvas->Font(), ASelected, AIsDefault, AEnabled);
  // With a clear brush, text leaves its background unfilled, so what DrawBackground painted stays
  // visible behind it.
  ACanvas->Brush()->SetStyle(bsClear);
}

// The layers go from back to front: plain colour, general texture, then the gutter over the left
// edge. Another order would let the fill wipe out the textures. Both textures use frame 0 for the
// normal state and 1 for the selected one.
void TZRLStyleMenu::DrawBackground(TCanvas* ACanvas, const TRect& R, bool ASelected) {
  HDC dc = ACanvas->Handle();
  const int32_t frame = ASelected ? 1 : 0;
  zrFillRect(dc, R, GetBackgroundColor(ASelected));
  Texture()->Draw(dc, R, frame);
  TextureGutter()->Draw(dc, TRect(R.Left, R.Top, R.Left + ItemGutterWidth(), R.Bottom), frame);
}

void TZRLStyleMenu::DrawBorder(TCanvas* ACanvas, const TRect& R) {
  HDC dc = ACanvas->Handle();
  // The GDI calls take the full width and height of the corner ellipse, not its radius, so a
  // radius of 4 becomes 8. A negative radius counts as square corners.
  const int32_t corner = 2 * std::max(CornerRadius()->GetValue(), 0);
  // An empty second colour (nothing to paint) leaves the whole border to the first.
  const bool single = TAlphaColorHelper::GetAlpha(ColorBorder2()->GetValue()) == 0;
  // With two colours the second fills the whole of R and the first is then drawn as a line around
  // it. With one, the first does the filling and no line follows.
  const TColor fill = (single ? ColorBorder1() : ColorBorder2())->AsColor();
  if (corner > 0)
    FillRoundRect(dc, R, corner, fill);
  else
    zrFillRect(dc, R, fill);
  if (single) return;
  if (corner > 0) {
    ACanvas->Pen()->SetColor(ColorBorder1()->AsColor());
    ACanvas->Pen()->SetStyle(psSolid);
    RoundRect(ACanvas->Handle(), R.Left, R.Top, R.Right, R.Bottom, corner, corner);
  } else {
    zrDrawFrame(dc, R, ColorBorder1()->AsColor());
  }
}

void TZRLStyleMenu::DrawItem(TCanvas* ACanvas, const TRect& R, std::u16string_view S, TShortCut AShortCut,
                             bool ASelected, bool AIsDefault, bool AEnabled, bool AHasSubItems) {
  DrawItem(ACanvas, R, S, AShortCut != 0 ? ShortCutToText(AShortCut) : UnicodeString(), ASelected, AIsDefault, AEnabled,
           AHasSubItems);
}

void TZRLStyleMenu::DrawItem(TCanvas* ACanvas, const TRect& R, std::u16string_view S, std::u16string_view AShortCutText,
                             bool ASelected, bool AIsDefault, bool AEnabled, bool AHasSubItems) {
  // At 96 DPI, a row from 0 to 200 with a gutter of 24 leaves 28 to 196 for the text. Caption,
  // shortcut and arrow share this rectangle, and the arrow takes a square at its right end: 174 to
  // 196 in a row 22 high.
  const TRect text(R.Left + ItemGutterWidth() + TextPadding(), R.Top, R.Right - TextPadding(), R.Bottom);
  AssignFontParams(ACanvas, ASelected, AIsDefault, AEnabled);
  DrawItemText(ACanvas, text, S);
  // An item never shows both: the arrow takes the place of the shortcut.
  if (AHasSubItems) {
    const TRect arrow(text.Right - text.Height(), text.Top, text.Right, text.Bottom);
    // The arrow takes the colour of the font just assigned, so it follows the selected and
    // disabled states without colours of its own.
    zrDrawArrow(ACanvas->Handle(), arrow, ACanvas->Font()->Color(), kArrowRight, TargetDPI());
  } else if (!AShortCutText.empty()) {
    zrDrawText(ACanvas->Handle(), AShortCutText, text, kShortCutFlags);
  }
}

void TZRLStyleMenu::DrawItemText(TCanvas* ACanvas, const TRect& R, std::u16string_view S) {
  zrDrawText(ACanvas->Handle(), S, R, kCaptionFlags);
}

// Shows just one picture, by precedence: check mark, the item's own glyph, its bitmap, then an
// image from the root menu's list. An empty glyph passes the turn on, and so does an item that
// does not offer IZRLGlyph. Drawing is clipped to R, so an oversized picture cannot spill into the
// caption.
void TZRLStyleMenu::DrawItemImage(TCanvas* ACanvas, const TRect& R, TMenuItem* AItem, bool ASelected) {
  HDC dc = ACanvas->Handle();
  if (!AItem || !RectVisible(dc, R)) return;
  const TZRLClipGuard clip(dc);
  zrIntersectClipRect(dc, R);

  auto* item = Cast<TZRLMenuItem>(AItem);
  const bool hasCheckMark = item ? item->HasCheckMark() : AItem->Checked() || AItem->AutoCheck() || AItem->RadioItem();
  if (hasCheckMark) {
    DrawCheckMark(ACanvas, R, AItem->Checked(), AItem->RadioItem(), ASelected);
    return;
  }
  const IRef<IZRLGlyph> glyphs = Supports<IZRLGlyph>(AItem);
  if (TZRLGlyph* glyph = glyphs ? glyphs->GetGlyph() : nullptr; glyph && !glyph->Empty()) {
    DrawGlyph(ACanvas, R, glyph, AItem->Enabled(), ASelected);
    return;
  }
  if (!AItem->HasBitmap()) {
    TMenu* menu = zrMenuGetRootMenu(AItem);
    // An item outside any menu has no image list. DrawImage accepts null, and also a negative
    // index, by drawing nothing.
    DrawImage(ACanvas, R, menu ? menu->Images() : nullptr, AItem->ImageIndex(), AItem->Enabled(), ASelected);
    return;
  }
  TOwned<TZRLGlyph> picture = MakeOwned<TZRLGlyph>(nullptr);
  // The bitmap is taken as made for 96 DPI, and DrawGlyph then scales the temporary glyph to the
  // style's DPI. The glyph is rebuilt on each draw, so nothing here goes stale when the bitmap
  // changes.
  picture->ImportFromImage(AItem->Bitmap(), 96);
  DrawGlyph(ACanvas, R, picture.get(), AItem->Enabled(), ASelected);
}

void TZRLStyleMenu::DrawCheckMark(TCanvas* ACanvas, const TRect& R, bool AChecked, bool ARadioItem, bool ASelected) {
  HDC dc = ACanvas->Handle();
  TZRLResourceTexture* gutter = TextureGutter();
  if (gutter->FrameCount() == 2) {
    // The gutter holds only its own two states: the marks are those of the check and radio boxes.
    auto* mark = Cast<TZRLResourceTexture>(GetResource(
        ARadioItem ? u"Buttons.Textures.RadioBox" : u"Buttons.Textures.CheckBox", TZRLResourceTexture::StaticClass(),
        this));
    if (!mark) return;
    // At this style's DPI for the draw only; the shared texture tells nobody of the visit.
    const int32_t dpi = mark->TargetDPI();
    mark->BeginUpdate();
    // The order inside matters: the old DPI goes back while the update is still open, and only
    // then is the update cancelled along with the changes noted in it. This also runs if drawing
    // throws.
    const TScopeExit restore([mark, dpi] {
      mark->SetTargetDPI(dpi);
      mark->CancelUpdate();
    });
    mark->SetTargetDPI(TargetDPI());
    // In these textures the checked frames start at 5, so a checked and selected item uses frame 6
    // and an unchecked, unselected one frame 0.
    const int32_t frame = (AChecked ? 5 : 0) + (ASelected ? 1 : 0);
    if (mark->HasFrame(frame)) mark->Draw(dc, zrRectCenter(R, mark->FrameWidth(), mark->FrameHeight()), frame);
    return;
  }
  // An unchecked radio item that is selected uses 8 + 1 = 9. A gutter without the wanted frame
  // draws no mark, so one with frames 0 to 5 shows checked items only.
  const int32_t base = ARadioItem ? (AChecked ? kFrameRadioChecked : kFrameRadioUnchecked)
                                  : (AChecked ? kFrameChecked : kFrameUnchecked);
  const int32_t frame = base + (ASelected ? 1 : 0);
  if (gutter->HasFrame(frame)) gutter->Draw(dc, zrRectCenter(R, gutter->FrameWidth(), gutter->FrameHeight()), frame);
}

void TZRLStyleMenu::DrawGlyph(TCanvas* ACanvas, const TRect& R, TZRLGlyph* AGlyph, bool AEnabled, bool /*ASelected*/) {
  // Must come before the frame size is read, since that size is used to centre the glyph. The DPI
  // stays set on the glyph afterwards.
  AGlyph->SetTargetDPI(TargetDPI());
  AGlyph->Draw(ACanvas->Handle(), zrRectCenter(R, AGlyph->FrameWidth(), AGlyph->FrameHeight()), AEnabled, 255);
}

void TZRLStyleMenu::DrawImage(TCanvas* ACanvas, const TRect& R, TCustomImageList* AImages, int32_t AImageIndex,
                              bool AEnabled, bool /*ASelected*/) {
  if (!AImages || AImageIndex < 0) return;
  const TSize size = zrGetImageListSize(AImages, TargetDPI());
  zrDrawImage(ACanvas, zrRectCenter(R, size.cx, size.cy), AImages, AImageIndex, AEnabled);
}

void TZRLStyleMenu::DrawScrollButton(TCanvas* ACanvas, const TRect& R, bool AUp, bool AEnabled) {
  AssignFontParams(ACanvas, false, false, AEnabled);
  zrDrawArrow(ACanvas->Handle(), R, ACanvas->Font()->Color(), AUp ? kArrowUp : kArrowDown, TargetDPI());
}

void TZRLStyleMenu::DrawSeparator(TCanvas* ACanvas, const TRect& R) {
  HDC dc = ACanvas->Handle();
  TZRLResourceTexture* separator = TextureSeparator();
  TZRLSkinImageSetItem* picture = separator->Image();
  TZRLSkinImageSetItem* gutter = TextureGutter()->Image();
  // Without a scale factor of its own, or without a picture, the separator has no seam to line up
  // and is drawn straight into R over the item colour.
  if (!separator->ImageScaleFactor()->Assigned() || !picture || picture->Empty()) {
    zrFillRect(dc, R, ColorItem()->AsColor());
    separator->Draw(dc, R, 0);
    return;
  }
  // A scaled separator would not meet the scaled gutter where its own gutter part ends: it is drawn
  // at its own size beside a gutter part of the gutter's own width, and each part stretched into its
  // place.
  const int32_t gutterWidth = gutter ? gutter->FrameWidth() : 0;
  TZRLBitmapLayer layer(gutterWidth + picture->FrameWidth(), picture->FrameHeight());
  if (layer.Empty()) return;
  zrFillRect(layer.Handle(), layer.ClientRect(), ColorItem()->AsColor());
  picture->Draw(layer.Handle(), layer.ClientRect(), 0);
  // Limited to the right edge, so a row narrower than the gutter gets no second part instead of a
  // negative width.
  const int32_t split = std::min(R.Left + ItemGutterWidth(), R.Right);
  // Take a gutter picture 20 wide, a separator picture 10 wide and a scaled gutter of 40 in a row
  // from 0 to 200. Layer columns 0 to 19 are stretched over 0 to 40, and columns 20 to 29 over 40
  // to 200.
  if (gutterWidth > 0 && split > R.Left)
    StretchBlt(dc, R.Left, R.Top, split - R.Left, R.Height(), layer.Handle(), 0, 0, gutterWidth, layer.Height(),
               SRCCOPY);
  if (R.Right > split)
    StretchBlt(dc, split, R.Top, R.Right - split, R.Height(), layer.Handle(), gutterWidth, 0,
               layer.Width() - gutterWidth, layer.Height(), SRCCOPY);
}

// ==== TZRLPopupMenuStyle ====

void TZRLPopupMenuStyle::PublishProperties(TClassPublisher<TZRLPopupMenuStyle>& P) {
  P.Property(u"AllowTextFormatting", &TZRLPopupMenuStyle::AllowTextFormatting,
             &TZRLPopupMenuStyle::SetAllowTextFormatting)
      .Default(false);
}

void TZRLPopupMenuStyle::SetAllowTextFormatting(bool AValue) {
  if (FAllowTextFormatting == AValue) return;
  FAllowTextFormatting = AValue;
  Changed({apcContent});
}

// Goes through the setter, so a real difference is reported as a content change and an equal value
// stays silent. A source of another type leaves the flag alone and is left to the inherited code.
void TZRLPopupMenuStyle::DoAssign(TPersistent* ASource) {
  if (auto* source = Cast<TZRLPopupMenuStyle>(ASource)) SetAllowTextFormatting(source->FAllowTextFormatting);
  inherited::DoAssign(ASource);
}

void TZRLPopupMenuStyle::DoReset() {
  SetAllowTextFormatting(false);
  inherited::DoReset();
}

// Only the caption is formatted. DrawItem draws the shortcut itself, so markup in a shortcut text
// would appear as plain characters.
void TZRLPopupMenuStyle::DrawItemText(TCanvas* ACanvas, const TRect& R, std::u16string_view S) {
  if (!FAllowTextFormatting) return inherited::DrawItemText(ACanvas, R, S);
  zrDrawFormattedText(ACanvas, UnicodeString(S), R, taLeftJustify, taVerticalCenter, false);
}

// ==== TZRLPopupMenuOptions ====

void TZRLPopupMenuOptions::PublishProperties(TClassPublisher<TZRLPopupMenuOptions>& P) {
  using O = TZRLPopupMenuOptions;
  P.Property(u"CloseMenuOnItemCheck", &O::CloseMenuOnItemCheck, &O::SetCloseMenuOnItemCheck).Default(true);
  P.Property(u"ScrollMode", &O::ScrollMode, &O::SetScrollMode).Default(smAuto);
}

// Copies the fields directly, without the setters. A source of any other type goes to the
// inherited method.
void TZRLPopupMenuOptions::Assign(TPersistent* ASource) {
  if (auto* source = Cast<TZRLPopupMenuOptions>(ASource)) {
    FCloseMenuOnItemCheck = source->FCloseMenuOnItemCheck;
    FScrollMode = source->FScrollMode;
    return;
  }
  inherited::Assign(ASource);
}

// ==== TZRLMenuItem ====

void TZRLMenuItem::PublishProperties(TClassPublisher<TZRLMenuItem>& P) {
  P.Property(u"Glyph", &TZRLMenuItem::Glyph, &TZRLMenuItem::SetGlyph).Stored(&TZRLMenuItem::IsGlyphStored);
  P.Event<TNotifyEvent>(u"OnShow");
}

TZRLMenuItem::TZRLMenuItem(TComponent* AOwner) : TMenuItem(AOwner), FGlyph(MakeOwned<TZRLGlyph>(this)) {}

// A glyph with no picture is still saved if it carries an ID, since the ID would otherwise be lost
// on reload.
bool TZRLMenuItem::IsGlyphStored() const { return !FGlyph->Empty() || !FGlyph->ID().empty(); }

bool TZRLMenuItem::HasCheckMark() { return Checked() || AutoCheck() || RadioItem(); }

void TZRLMenuItem::DoShow() { zrCallNotifyEvent(this, OnShow); }

// The root menu's factor is preferred, so items scale along with the popup they appear in. An item
// with no menu, or in a menu without a factor, falls back to the system's.
TZRLScaleFactor* TZRLMenuItem::GetScaleFactor() {
  if (TMenu* menu = zrMenuGetRootMenu(this))
    if (const IRef<IZRLScaleFactor> owner = Supports<IZRLScaleFactor>(menu)) return owner->GetScaleFactor();
  return zrSystemScaleFactor();
}

// ==== TZRLMenuItemLink ====

void TZRLMenuItemLink::PublishProperties(TClassPublisher<TZRLMenuItemLink>& P) {
  P.Property(u"ExpandMode", &TZRLMenuItemLink::ExpandMode, &TZRLMenuItemLink::SetExpandMode)
      .Default(lemExpandInplace);
  P.Property(u"Link", &TZRLMenuItemLink::Link, &TZRLMenuItemLink::SetLink);
}

// The link is dropped first, while the item can still withdraw its free notification. Errors are
// gathered so that the inherited teardown runs even if that step fails.
void TZRLMenuItemLink::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { SetLink(nullptr); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

// The free notification makes the linked component report its destruction to Notification, which
// clears the link. Old and new registrations therefore have to change together with FLink. Null
// simply removes the link.
void TZRLMenuItemLink::SetLink(TComponent* AValue) {
  TComponent* old = FLink.get();
  if (old == AValue) return;
  FLink = AValue;
  if (old) RemoveFreeNotification(old);
  if (AValue) FreeNotification(AValue);
}

void TZRLMenuItemLink::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FLink.get()) FLink = nullptr;
}

void TZRLMenuItemLink::DoShow() {
  // A link that leads back to itself is shown once.
  if (!FShowing) {
    FShowing = true;
    const TScopeExit done([this] { FShowing = false; });
    TComponent* link = FLink.get();
    if (const IRef<IZRLMenuShowHandler> handler = Supports<IZRLMenuShowHandler>(link)) {
      auto* linkedMenu = Cast<TPopupMenu>(link);
      auto* rootMenu = Cast<TPopupMenu>(zrMenuGetRootMenu(this));
      if (linkedMenu && rootMenu) {
        // The linked menu pops up for the root menu's control, for this call only; either menu, or
        // the control, may go meanwhile.
        const TZRLWeak<TPopupMenu> linked(linkedMenu);
        // Set before the handler runs, so code reacting to the show can already ask which control
        // the menu is for. Afterwards it is set to null, not to whatever it held before.
        linkedMenu->SetPopupComponent(rootMenu->PopupComponent());
        const TScopeExit clear([&linked] {
          if (linked) linked->SetPopupComponent(nullptr);
        });
        handler->DoShow();
      } else {
        handler->DoShow();
      }
    }
  }
  // The item's own OnShow comes after the linked handler and fires on a nested call as well, since
  // only the forwarding is guarded.
  inherited::DoShow();
}

// Passes on the items that take this link's place. A linked item is passed as it is, and a linked
// menu gives its items one by one. A disabled link gives none, and neither does a nested call: if
// menu M holds a link to M, expanding that link again inside itself yields nothing and the
// recursion ends.
void TZRLMenuItemLink::EnumItems(const TZRLMenuItemEnumProc& AProc) {
  if (!Enabled() || FEnumerating) return;
  FEnumerating = true;
  const TScopeExit done([this] { FEnumerating = false; });
  TComponent* link = FLink.get();
  if (auto* item = Cast<TMenuItem>(link)) {
    AProc(item);
    return;
  }
  auto* popup = Cast<TPopupMenu>(link);
  if (!popup) return;
  const TZRLWeak<TPopupMenu> menu(popup);
  // Comes before the walk, so items that a show handler adds or removes are reflected in it. The
  // handler may also free the menu, hence the weak reference tested afterwards.
  zrMenuNotifyShow(popup->Items());
  if (menu) popup->Items()->WalkItems([&AProc](TMenuItem* AItem) { AProc(AItem); });
}

// Unlike EnumItems, this sends no show notification of its own, so asking does not make a linked
// menu fill itself. An empty link counts as having nothing to show.
bool TZRLMenuItemLink::HasVisibleItems() {
  TComponent* link = FLink.get();
  if (auto* item = Cast<TMenuItem>(link)) return item->Visible();
  if (auto* popup = Cast<TPopupMenu>(link)) return zrMenuHasVisibleItems(popup->Items());
  return false;
}

// ==== TZRLPopupMenu ====

void TZRLPopupMenu::PublishProperties(TClassPublisher<TZRLPopupMenu>& P) {
  P.Property(u"AutoScale", &TZRLPopupMenu::AutoScale, &TZRLPopupMenu::SetAutoScale).Default(true);
  P.Property(u"Hint", &TZRLPopupMenu::Hint, &TZRLPopupMenu::SetHint);
  P.Property(u"Options", &TZRLPopupMenu::Options, &TZRLPopupMenu::SetOptions);
  P.Property(u"Style", &TZRLPopupMenu::Style, &TZRLPopupMenu::SetStyle);
}

TZRLPopupMenu::TZRLPopupMenu(TComponent* AOwner)
    : TPopupMenu(AOwner),
      FScaleFactor(MakeOwned<TZRLScaleFactor>(MethodOf<&TZRLPopupMenu::ScaleFactorChanged>(this))) {}

TZRLPopupMenu::~TZRLPopupMenu() {
  // Deleted without Free (its construction failed): nobody may keep a link to it.
  try {
    TZRLObjectLinks::Release(this);
  } catch (...) {
    // An exception leaving a destructor would end the program, so it is reported here instead.
    ReportTeardownError();
  }
}

// Options and style are made here and not in the constructor, where C++ would not dispatch a
// virtual call to a derived class. Until this has run both are null.
void TZRLPopupMenu::AfterConstruction() {
  inherited::AfterConstruction();
  FOptions = CreateOptions();
  FStyle = CreateStyle();
}

void TZRLPopupMenu::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { SetPopupComponent(nullptr); });
  errors.Run([this] { TZRLObjectLinks::Release(this); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TOwned<TZRLPopupMenuOptions> TZRLPopupMenu::CreateOptions() { return MakeOwned<TZRLPopupMenuOptions>(); }

TOwned<TZRLPopupMenuStyle> TZRLPopupMenu::CreateStyle() { return MakeOwned<TZRLPopupMenuStyle>(this); }

TOwned<TMenuItem> TZRLPopupMenu::CreateMenuItem(TComponent* AOwner) { return MakeOwned<TZRLMenuItem>(AOwner); }

// A point is passed as an empty rectangle, whose left and bottom edges give back exactly X and Y
// as the popup point.
void TZRLPopupMenu::Popup(int32_t X, int32_t Y) { PopupUnderControl(TRect(X, Y, X, Y)); }

// A menu already on screen ignores the call. The popup point is set before PreparePopup because
// the scale may be taken from the monitor at that point: a control at (100, 50, 180, 74) gives
// (100, 74). The sideways exit of the previous run is cleared first.
void TZRLPopupMenu::PopupUnderControl(const TRect& ControlRect) {
  if (IsShown()) return;
  FSidewaysExit = 0;
  SetPopupPoint(TPoint(ControlRect.Left, ControlRect.Bottom));
  PreparePopup();
  ShowPopup(ControlRect);
}

void TZRLPopupMenu::PreparePopup() {
  // Runs first because its handler may change the items, the popup component or the scaling flag,
  // all of which are read below.
  DoPopup(this);
  if (FAutoScale) {
    IRef<IZRLScaleFactor> source;
    // The control the menu pops up for is asked first, then the owner. If neither has a scale
    // factor, the DPI at the popup point decides: 144 over 96 gives 150%. With AutoScale off the
    // factor stays as it was.
    if (TZRLControlsHelper::GetScaleFactor(PopupComponent(), source) ||
        TZRLControlsHelper::GetScaleFactor(Owner(), source))
      FScaleFactor->Assign(source->GetScaleFactor());
    else
      FScaleFactor->Assign(zrGetDPIAtPoint(PopupPoint()), 96);
  }
  Items()->WalkItems([](TMenuItem* AItem) { AItem->InitiateAction(); });
}

void TZRLPopupMenu::ScaleFactorChanged(TObject* /*Sender*/) {
  // The factor exists from the constructor on, but the style only from AfterConstruction, so an
  // early change finds no style to update.
  if (FStyle) FStyle->SetTargetDPI(zrGetTargetDPI(FScaleFactor.get()));
}

void TZRLPopupMenu::ExecuteItem(TMenuItem* AItem) {
  // Posted, not sent, so the item's command runs from the message queue after the current call has
  // returned, not in the middle of the menu's own work.
  if (AItem) PostMessage(PopupListWindow(), WM_COMMAND, AItem->Command(), 0);
}

// Only records the direction, reduced to its sign: -5 becomes -1, and 0 counts as 1. False means
// nothing was recorded, because such exits are not allowed or no window is up.
bool TZRLPopupMenu::ExitSideways(int32_t ADirection) noexcept {
  if (!FAllowSidewaysExit || !IsShown()) return false;
  FSidewaysExit = ADirection < 0 ? -1 : 1;
  return true;
}

void TZRLPopupMenu::ShowPopup(const TRect& ControlRect) {
  // Checked again because the handlers run by PreparePopup may have opened this menu in the
  // meantime.
  if (IsShown() || !PopupWindowFactory()) return;
  TOwned<TObject> window = PopupWindowFactory()(this);
  if (!window) return;
  // The loop may free the menu; the window is freed all the same.
  const TZRLWeak<TZRLPopupMenu> self(this);
  FPopupWindow = window.get();
  // Runs on every way out, including the throw below. The menu's pointer is cleared before the
  // window is freed, so it never refers to a dead window.
  const TScopeExit close([&] {
    if (self) FPopupWindow = nullptr;
    window.Free();
  });
  // Declared after the cleanup guard on purpose: locals are destroyed in reverse order, so this
  // reference is released before the window is freed.
  const IRef<IZRLMenuPopupWindow> popup = Supports<IZRLMenuPopupWindow>(window.get());
  if (!popup) throw EInvalidCast(u"A menu's popup window must answer IZRLMenuPopupWindow");
  popup->PopupEx(Items(), ControlRect);
}

// Hands back the previous factory, so a caller can put it in again later. Setting an empty one
// stops menus from being shown.
TZRLMenuPopupWindowFactory TZRLPopupMenu::SetPopupWindowFactory(TZRLMenuPopupWindowFactory AFactory) {
  return std::exchange(FactorySlot(), std::move(AFactory));
}

const TZRLMenuPopupWindowFactory& TZRLPopupMenu::PopupWindowFactory() { return FactorySlot(); }

// ==== The unit ====

void InitializePopupMenus() { RegisterClasses({TZRLMenuItem::StaticClass(), TZRLMenuItemLink::StaticClass()}); }

// Undoes the registration in reverse order, the derived link class before its base.
void FinalizePopupMenus() {
  UnRegisterClass(TZRLMenuItemLink::StaticClass());
  UnRegisterClass(TZRLMenuItem::StaticClass());
}
