/*
 * Lets the user edit a skin drawable in a modal dialog, as a colour or as a region of the skin's
 * texture atlas, and ties that dialog to the property inspector. An inspector editor hands over a
 * working drawable, Execute loads it into the controls, shows the dialog and, on OK, stores the
 * active page back, after which the editor applies the result through commands. On the texture
 * page the selector's crop is the master copy of the place: the four place fields follow it, and
 * typing in a focused field writes back to it. Changes to the page end in UpdatePreview, which
 * feeds a floating magnified window from the controls, not from the drawable. FLoading is the
 * shared flag that keeps the place and margin handlers quiet while code fills the fields.
 */
#include "Editor/KVX.Dialogs.Drawable.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Designer.Desktop.h"
#include "Editor/KVX.Designer.Resources.h"
#include "Editor/KVX.Dialogs.Controls.h"
#include "Platform/Controls/Actions.h"
#include "Platform/Controls/SizeConstraints.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Clipboard.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Gdiplus.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ColorPicker.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ComboBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.GroupBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Images.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Panel.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.PropertyEditors.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ScrollBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Slider.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.SpinEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"

ZRL_IMPLEMENT_CLASS(TfrmTexturePreview)
ZRL_IMPLEMENT_CLASS(TfrmDrawablePropertyEditor)
ZRL_IMPLEMENT_CLASS(TKVXDrawablePropertyEditor, IZRLPropertyEditorCustomDraw)
ZRL_IMPLEMENT_CLASS(TKVXSkinColorPropertyEditor, IZRLPropertyEditorCustomDraw)

namespace {

// A whole factor, so each texture pixel becomes a block of 4 by 4 screen pixels in the preview.
constexpr int32_t kPreviewZoom = 4;
constexpr int32_t kPreviewGap = 8;
// Laid under the texture before it is drawn, so it shows through wherever the texture is not
// opaque.
constexpr TAlphaColor kPreviewBackground{0xA0FF00FF};
constexpr TAlphaColor kGuideColor{0xA0FF0000};
// Load offers the modes 0 to 2 and stores each number with its list item, so this count has to
// match both the enumeration and the localized names.
constexpr int32_t kStretchModeCount = 3;

// The margin labels of each sizing mode: left, top, right, bottom.
constexpr std::u16string_view kMarginLabels[3][4] = {
    {u"L:", u"T:", u"R:", u"B:"}, {u"L:", u"W:", u"R:", u"W:"}, {u"T:", u"H:", u"B:", u"H:"}};

// The lines of a text, CR LF or LF apart; a line break at the end starts no line.
std::vector<std::u16string_view> SplitLines(std::u16string_view AText) {
  // The views point into AText, so they hold only while the caller's text lives. For example "a",
  // CR LF, LF, "b" gives three lines: "a", an empty one and "b".
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  while (start < AText.size()) {
    size_t end = AText.find(u'\n', start);
    // The start of the following line, or the end of the text, which ends the loop. After a final
    // LF it equals the size, which is why no empty last line appears.
    const size_t next = end == std::u16string_view::npos ? AText.size() : end + 1;
    if (end == std::u16string_view::npos) end = AText.size();
    std::u16string_view line = AText.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    lines.push_back(line);
    start = next;
  }
  return lines;
}

// A decimal integer with an optional sign and blanks around it; beyond the integers it saturates.
bool ParseInteger(std::u16string_view AText, int32_t& AValue) {
  while (!AText.empty() && (AText.front() == u' ' || AText.front() == u'\t')) AText.remove_prefix(1);
  while (!AText.empty() && (AText.back() == u' ' || AText.back() == u'\t' || AText.back() == u'\r')) AText.remove_suffix(1);
  bool negative = false;
  if (!AText.empty() && (AText.front() == u'-' || AText.front() == u'+')) {
    negative = AText.front() == u'-';
    AText.remove_prefix(1);
  }
  // Blank text or a lone sign ends here. On every failure AValue keeps what the caller put in it.
  if (AText.empty()) return false;
  int64_t value = 0;
  for (const char16_t c : AText) {
    if (c < u'0' || c > u'9') return false;
    // Capping at 2^40 on each digit keeps the next multiplication by ten far inside 64 bits,
    // however long the text is. The cap lies beyond the 32-bit range, so the clamp below still
    // saturates: "99999999999999" gives 2147483647.
    value = std::min<int64_t>(value * 10 + (c - u'0'), int64_t{1} << 40);
  }
  if (negative) value = -value;
  AValue = static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
  return true;
}

// The default stands in for text that is no integer, such as "12x" or an empty line. A number that
// is merely too large is not replaced; it comes back saturated.
int32_t ParseIntegerOr(std::u16string_view AText, int32_t ADefault) {
  int32_t value = 0;
  return ParseInteger(AText, value) ? value : ADefault;
}

// Composes AColor over one pixel of a premultiplied layer.
void BlendPixel(TZRLBitmapLayer* ALayer, int32_t X, int32_t Y, TAlphaColor AColor) {
  // Pixels outside the layer are dropped, so a guide may run past an edge without writing beyond
  // the pixel array.
  if (X < 0 || Y < 0 || X >= ALayer->Width() || Y >= ALayer->Height()) return;
  TRGBQuad& pixel = ALayer->Colors()[ALayer->CoordToFlatIndex(X, Y)];
  const uint32_t a = TAlphaColorHelper::GetAlpha(AColor);
  // The source is multiplied by its alpha here while the destination already carries its own, as
  // premultiplied pixels do. Adding 127 rounds to the nearest value. With alpha 160, a source of
  // 255 over 0 gives (40800 + 127) / 255 = 160.
  const auto over = [a](uint8_t ADst, uint32_t ASrc) {
    return static_cast<uint8_t>((ASrc * a + ADst * (255 - a) + 127) / 255);
  };
  pixel.rgbRed = over(pixel.rgbRed, TAlphaColorHelper::R(AColor));
  pixel.rgbGreen = over(pixel.rgbGreen, TAlphaColorHelper::G(AColor));
  pixel.rgbBlue = over(pixel.rgbBlue, TAlphaColorHelper::B(AColor));
  // Alpha follows the same rule as the colours, which keeps the pixel premultiplied: 160 over an
  // empty pixel gives 160, and 160 over an opaque one gives 160 + 95 = 255.
  pixel.rgbReserved = static_cast<uint8_t>(a + (pixel.rgbReserved * (255 - a) + 127) / 255);
}

// A guide: filled when it is a pixel wide or high, else outlined with a dotted line.
void DrawGuide(TZRLBitmapLayer* ALayer, const TRect& R) {
  // Margins that meet or cross leave an empty or inverted rectangle, and nothing is drawn for it.
  // A width of 10 with margins of 6 on both sides would run from 6 to 4.
  if (R.Right <= R.Left || R.Bottom <= R.Top) return;
  // At this size the opposite edges of an outline fall on the same pixels and would be blended
  // twice, so the guide is filled once instead.
  if (R.Width() == 1 || R.Height() == 1) {
    for (int32_t y = R.Top; y < R.Bottom; ++y)
      for (int32_t x = R.Left; x < R.Right; ++x) BlendPixel(ALayer, x, y, kGuideColor);
    return;
  }
  // Every other pixel along the outline, the corners included.
  const auto dot = [&](int32_t X, int32_t Y) {
    // The parity is counted from the top left corner over both axes, so the dots keep their rhythm
    // where a row turns into a column.
    if ((X - R.Left + Y - R.Top) % 2 == 0) BlendPixel(ALayer, X, Y, kGuideColor);
  };
  for (int32_t x = R.Left; x < R.Right; ++x) {
    dot(x, R.Top);
    dot(x, R.Bottom - 1);
  }
  // The two rows above already cover the corners. Starting one row lower and stopping one row
  // short keeps the translucent colour from being blended twice there.
  for (int32_t y = R.Top + 1; y < R.Bottom - 1; ++y) {
    dot(R.Left, y);
    dot(R.Right - 1, y);
  }
}

// Fields start at 0 and refuse negative values. No maximum is set here; Load gives the place
// fields one from the atlas size.
TZRLSpinEdit* MakeSpin(TWinControl* AParent, const TRect& R, std::u16string_view AName) {
  TZRLSpinEdit* spin = KVXDialogControl<TZRLSpinEdit>(AParent, R, AName);
  spin->OptionsValue()->SetMinValue(0);
  spin->SetValue(0);
  return spin;
}

// A field without a number, for instance one just cleared while typing, counts as 0.
int32_t SpinValue(const TZRLSpinEdit* ASpin) { return ASpin->Value().IsNumeric() ? static_cast<int32_t>(ASpin->Value().AsInteger()) : 0; }

}  // namespace

// ---- The texture's text ----------------------------------------------------------------------------

UnicodeString KVXTextureToText(const TKVXTextureText& ATexture) {
  // Seven lines in a fixed order, which KVXTextToTexture reads back by position, so the two must
  // change together. The closing line break matters: with an empty tint it is what makes the
  // seventh line exist, and without it the text would split into six lines and be refused.
  const UnicodeString crlf = u"\r\n";
  return UnicodeString(kKVXTextureTextHeader) + crlf + zrRectToString(ATexture.Place) + crlf +
         IntToStr(ATexture.StretchMode) + crlf + IntToStr(ATexture.SizingMode) + crlf +
         zrRectToString(ATexture.SizingMargins) + crlf + IntToStr(ATexture.Opacity) + crlf + ATexture.Tint + crlf;
}

bool KVXTextToTexture(std::u16string_view AText, TKVXTextureText& AResult) {
  const std::vector<std::u16string_view> lines = SplitLines(AText);
  // The header must match the whole first line. Lines after the seventh are ignored, and on
  // failure AResult stays untouched because the values are gathered in a local first.
  if (lines.size() < 7 || lines[0] != kKVXTextureTextHeader) return false;
  TKVXTextureText read;
  read.Place = zrStringToRect(lines[1]);
  read.StretchMode = ParseIntegerOr(lines[2], 0);
  read.SizingMode = ParseIntegerOr(lines[3], 0);
  read.SizingMargins = zrStringToRect(lines[4]);
  read.Opacity = ParseIntegerOr(lines[5], 100);
  read.Tint = UnicodeString(lines[6]);
  AResult = std::move(read);
  return true;
}

// Brings values from foreign text into the ranges the controls can show, given the current atlas.
// It never fails; what cannot be kept becomes zero or the first mode.
TKVXTextureText KVXClampTextureText(const TKVXTextureText& ATexture, const TSize& AAtlasSize, int32_t AStretchModeCount) {
  TKVXTextureText result = ATexture;
  // A negative size would put the upper bound of the clamps below the lower one, which std::clamp
  // does not allow.
  const int32_t width = std::max(0, AAtlasSize.cx);
  const int32_t height = std::max(0, AAtlasSize.cy);
  TRect place = ATexture.Place;
  // Swapped edges are put in order first and then cut to the atlas. In an atlas of 64 by 32, a
  // place of left 50, top 4, right 10, bottom 90 becomes 10, 4, 50, 32.
  place.Left = std::clamp(std::min(ATexture.Place.Left, ATexture.Place.Right), 0, width);
  place.Right = std::clamp(std::max(ATexture.Place.Left, ATexture.Place.Right), 0, width);
  place.Top = std::clamp(std::min(ATexture.Place.Top, ATexture.Place.Bottom), 0, height);
  place.Bottom = std::clamp(std::max(ATexture.Place.Top, ATexture.Place.Bottom), 0, height);
  // A place that lies outside the atlas or has no area collapses to the zero rectangle, and the
  // margin clamps below then bring every margin to 0 as well.
  if (place.Right <= place.Left || place.Bottom <= place.Top) place = TRect();
  result.Place = place;
  // An unknown mode falls back to the first one, not to the nearest, since the numbers have no
  // order worth keeping.
  if (result.SizingMode < 0 || result.SizingMode > 2) result.SizingMode = 0;
  if (result.StretchMode < 0 || result.StretchMode >= AStretchModeCount) result.StretchMode = 0;
  const int32_t w = place.Width();
  const int32_t h = place.Height();
  // Each margin is limited on its own against the place's size, so left and right together may
  // still be wider than the place. DrawGuide copes with the inverted rectangle this can give.
  result.SizingMargins = TRect(std::clamp(ATexture.SizingMargins.Left, 0, w), std::clamp(ATexture.SizingMargins.Top, 0, h),
                               std::clamp(ATexture.SizingMargins.Right, 0, w),
                               std::clamp(ATexture.SizingMargins.Bottom, 0, h));
  result.Opacity = std::clamp(ATexture.Opacity, 0, 255);
  return result;
}

// ---- TfrmTexturePreview -----------------------------------------------------------------------------

TfrmTexturePreview::TfrmTexturePreview(TComponent* AOwner, TKVXSkin* ASkin)
    : TZRLLocalizableForm(AOwner), FSkin(ASkin), FTexture(MakeOwned<TKVXTexture>(ASkin)) {}

void TfrmTexturePreview::AfterCreate() {
  inherited::AfterCreate();
  SetName(u"frmTexturePreview");
  SetCaption(u"Preview");
  SetBorderStyle(bsToolWindow);
  SetPosition(poDesigned);
  // It only shows: never active, the dialog keeps the keyboard.
  SetEnabled(false);
  FPreview = KVXDialogControl<TZRLPanel>(this, TRect(0, 0, 240, 190), u"pbPreview");
  FPreview->SetAlign(alClient);
  FPreview->OnPaint = MethodOf<&TfrmTexturePreview::PreviewPaint>(this);
  // An empty image gives the smallest window, 240 by 190, which is also the size the panel is made
  // with.
  const TSize size = PreviewSize(TRect());
  SetClientWidth(size.cx);
  SetClientHeight(size.cy);
}

// The magnified region, but at least 200 by 150, plus 40 so that at least 20 pixels stay free on
// each side once PaintPreview centres it. A region of 100 by 20 gives max(200, 400) + 40 = 440 by
// max(150, 80) + 40 = 190.
TSize TfrmTexturePreview::PreviewSize(const TRect& AImageRect) {
  return {std::max(200, kPreviewZoom * AImageRect.Width()) + 40, std::max(150, kPreviewZoom * AImageRect.Height()) + 40};
}

void TfrmTexturePreview::UpdatePreview(const TRect& AImageRect, const TRect& AImageSizingMargins,
                                       const UnicodeString& ATint, int32_t AOpacity, TKVXTextureSizingMode ASizingMode) {
  // The values go into the preview's own texture, so the drawable being edited stays unchanged
  // until Store. The clamp comes before the cast because a byte would wrap, turning 256 into 0.
  FTexture->SetOpacity(static_cast<uint8_t>(std::clamp(AOpacity, 0, 255)));
  FTexture->Place()->SetValue(AImageRect);
  FTexture->SizingMargins()->SetValue(AImageSizingMargins);
  FTexture->SetSizingMode(ASizingMode);
  FTexture->SetTintColorRef(ATint);
  const TSize size = PreviewSize(AImageRect);
  // The place is worked out anew from the owner on each update. That is how the window follows the
  // dialog, whose WndProc calls for an update when it is moved or resized.
  if (auto* dialog = Cast<TCustomForm>(Owner())) {
    const TRect owner = dialog->BoundsRect();
    SetLeft(owner.Right + kPreviewGap);
    SetTop(owner.Top);
  }
  SetClientWidth(size.cx);
  SetClientHeight(size.cy);
  // The first update comes before the window is shown, when there may be no handle yet and nothing
  // to repaint.
  if (FPreview->HandleAllocated()) {
    FPreview->Invalidate();
    FPreview->Update();
  }
}

// Draws the region and its guides at one pixel per texture pixel. PaintPreview magnifies the
// finished layer, so the guides grow with the texture and stay aligned to its pixels. The result
// is null when the place has no area.
TOwned<TZRLBitmapLayer> TfrmTexturePreview::RenderTexture() const {
  const TRect place = FTexture->Place()->Value();
  if (place.Width() <= 0 || place.Height() <= 0) return nullptr;
  TOwned<TZRLBitmapLayer> layer = MakeOwned<TZRLBitmapLayer>(place.Width(), place.Height());
  const TRect bounds = layer->ClientRect();
  const HDC dc = layer->Canvas()->Handle();
  zrFillRect(dc, bounds, kPreviewBackground);
  FTexture->Draw(dc, bounds);
  const TRect margins = FTexture->SizingMargins()->Value();
  // With no margins the guide of the Margins mode would simply frame the whole texture, so the
  // guides are left out.
  if (margins.Left == 0 && margins.Top == 0 && margins.Right == 0 && margins.Bottom == 0) return layer;
  if (FTexture->SizingMode() == TKVXTextureSizingMode::Margins) {
    // The guide frames the inner part that the margins leave. For a region of 40 by 20 with
    // margins 5, 4, 6, 3 it runs from 5, 4 to 34, 17.
    DrawGuide(layer.get(), TRect(bounds.Left + margins.Left, bounds.Top + margins.Top, bounds.Right - margins.Right,
                                 bounds.Bottom - margins.Bottom));
  } else {
    const bool horizontal = FTexture->SizingMode() == TKVXTextureSizingMode::TiledAreasH;
    TZRLSkinImageTiledParts parts;
    // In the tiled modes the four margin numbers are read as tiled areas instead of distances from
    // the edges. The split uses the same bounds as the drawing, so the parts fall on the texture's
    // own pixels.
    zrCalculateTiledAreaParts(bounds, TZRLSkinImageTiledAreas::FormRect(margins), bounds.Width(), bounds.Height(),
                              horizontal ? tpmHorizontal : tpmVertical, parts);
    DrawGuide(layer.get(), parts[1]);
    DrawGuide(layer.get(), parts[3]);
  }
  return layer;
}

void TfrmTexturePreview::PaintPreview(TCanvas* ACanvas, const TRect& R) {
  const HDC dc = ACanvas->Handle();
  KVXDrawTransparencyBoard(dc, R);
  // The layer comes after the board because it is partly translucent and the board should show
  // through. An empty place leaves just the board.
  TOwned<TZRLBitmapLayer> layer = RenderTexture();
  if (!layer) return;
  const int32_t w = layer->Width() * kPreviewZoom;
  const int32_t h = layer->Height() * kPreviewZoom;
  // Holds only the top left corner; the size is added when drawing. In a panel of 240 by 190, a
  // region of 10 by 10 is drawn 40 by 40 from 100, 75.
  const TRect target(R.Left + (R.Width() - w) / 2, R.Top + (R.Height() - h) / 2, 0, 0);
  TZRLGdiplusPaintCanvas* canvas = zrGdiplusPaintCanvas();
  canvas->BeginPaint(dc);
  // The canvas is fetched from a function rather than made here, so EndPaint has to follow
  // BeginPaint even if drawing throws.
  TScopeExit paintEnd([canvas] { canvas->EndPaint(); });
  // Smoothing would blur the enlarged pixels and the dotted guides into each other.
  canvas->Handle()->SetInterpolationMode(imNearestNeighbor);
  DrawBitmapLayer(canvas->Handle(), layer.get(), TRect(target.Left, target.Top, target.Left + w, target.Top + h));
}

void TfrmTexturePreview::PreviewPaint(TObject*) { PaintPreview(FPreview->Canvas(), FPreview->ClientRect()); }

// ---- TfrmDrawablePropertyEditor: building -----------------------------------------------------------

void TfrmDrawablePropertyEditor::AfterCreate() {
  // Has to run first: the Texture page is added to FPages just below, and this method does not
  // create it.
  inherited::AfterCreate();
  SetCaption(u"Drawable Editor");
  SetBorderStyle(bsDialog);
  Constraints()->SetMinWidth(553);
  Constraints()->SetMinHeight(692);
  FTexturePage = FPages->AddPage(u"Texture");
  FTexturePage->SetName(u"pcpTexture");
  FTexturePage->SetCaption(u"Texture");
  // The layout is computed from the width the pages have at this moment: right is the common right
  // edge of the groups and half splits the rows that hold two.
  const int32_t right = FPages->Width() - 16;
  const int32_t half = right / 2;

  FTextureMap = KVXDialogControl<TZRLScrollBox>(FTexturePage, TRect(8, 8, right, 250), u"sbTextureMap");
  // The size is a placeholder; Load sets it once the atlas size is known.
  FSelector = KVXDialogControl<TZRLSubImageSelector>(FTextureMap, TRect(0, 0, 10, 10), u"sisTexture");
  FSelector->OnChanged = MethodOf<&TfrmDrawablePropertyEditor::SelectorChanged>(this);
  FSelector->OnPaint = MethodOf<&TfrmDrawablePropertyEditor::SelectorPaint>(this);
  FSelector->OnMouseMove = MethodOf<&TfrmDrawablePropertyEditor::SelectorMouseMove>(this);
  FSelector->OnMouseLeave = MethodOf<&TfrmDrawablePropertyEditor::SelectorMouseLeave>(this);

  const auto label = [](TWinControl* AParent, const TRect& R, std::u16string_view AName, std::u16string_view ACaption) {
    TZRLLabel* made = KVXDialogControl<TZRLLabel>(AParent, R, AName);
    made->SetCaption(UnicodeString(ACaption));
    return made;
  };
  TZRLGroupBox* texture = KVXDialogControl<TZRLGroupBox>(FTexturePage, TRect(8, 256, right, 312), u"gbTexture");
  texture->SetCaption(u"Texture");
  // Pointers to the members let one loop fill all four fields. The arrays of names and labels are
  // matched by index, so they must keep this order.
  TZRLSpinEdit** places[] = {&FLeft, &FTop, &FWidth, &FHeight};
  constexpr std::u16string_view placeNames[] = {u"seLeft", u"seTop", u"seWidth", u"seHeight"};
  constexpr std::u16string_view placeLabels[] = {u"X:", u"Y:", u"W:", u"H:"};
  constexpr std::u16string_view placeLabelNames[] = {u"lbX", u"lbY", u"lbW", u"lbH"};
  // The margin fields below reuse this width, and since both groups are equally wide the two rows
  // line up.
  const int32_t column = (texture->Width() - 20) / 4;
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t left = 10 + i * column;
    label(texture, TRect(left, 26, left + 22, 44), placeLabelNames[i], placeLabels[i]);
    *places[i] = MakeSpin(texture, TRect(left + 24, 22, left + column - 8, 44), placeNames[i]);
    (*places[i])->OnChange = MethodOf<&TfrmDrawablePropertyEditor::PlaceChange>(this);
    (*places[i])->OnMouseWheel = MethodOf<&TfrmDrawablePropertyEditor::SpinMouseWheel>(this);
  }

  TZRLGroupBox* margins = KVXDialogControl<TZRLGroupBox>(FTexturePage, TRect(8, 318, right, 406), u"gbSizingMargins");
  margins->SetCaption(u"Sizing Margins");
  FSizingMode = KVXDialogControl<TZRLComboBox>(margins, TRect(10, 22, half - 8, 44), u"cbSizingMode");
  FSizingMode->SetMode(cbmList);
  // The order is part of the logic: Load, Store and the margin labels use the item index as the
  // number of the sizing mode. Inserting or moving an entry would change what gets stored.
  for (const std::u16string_view mode : {u"Margins", u"Tiled areas (horizontal)", u"Tiled areas (vertical)"})
    FSizingMode->AddItem(mode, nullptr);
  FSizingMode->SetItemIndex(0);
  FSizingMode->OnSelect = MethodOf<&TfrmDrawablePropertyEditor::SizingModeSelect>(this);
  FStretchMode = KVXDialogControl<TZRLComboBox>(margins, TRect(half, 22, margins->Width() - 12, 44), u"cbStretchMode");
  FStretchMode->SetMode(cbmList);
  FStretchMode->OnSelect = MethodOf<&TfrmDrawablePropertyEditor::TextureValueChange>(this);
  // Same order as the columns of kMarginLabels, which supplies the captions by index here and in
  // UpdateMarginLabels.
  TZRLSpinEdit** sides[] = {&FMarginLeft, &FMarginTop, &FMarginRight, &FMarginBottom};
  constexpr std::u16string_view sideNames[] = {u"seMarginLeft", u"seMarginTop", u"seMarginRight", u"seMarginBottom"};
  constexpr std::u16string_view sideLabels[] = {u"lbL", u"lbT", u"lbR", u"lbB"};
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t left = 10 + i * column;
    FMarginLabels[i] = label(margins, TRect(left, 58, left + 22, 76), sideLabels[i], kMarginLabels[0][i]);
    *sides[i] = MakeSpin(margins, TRect(left + 24, 54, left + column - 8, 76), sideNames[i]);
    (*sides[i])->OnChange = MethodOf<&TfrmDrawablePropertyEditor::MarginChange>(this);
    (*sides[i])->OnMouseWheel = MethodOf<&TfrmDrawablePropertyEditor::SpinMouseWheel>(this);
  }

  FCursorInfo = label(FTexturePage, TRect(10, 418, half, 436), u"lbCursorInfo", u"");
  FCopy = KVXDialogControl<TZRLButton>(FTexturePage, TRect(right - 168, 414, right - 88, 440), u"btnCopy");
  FCopy->SetCaption(u"Copy");
  FCopy->OnClick = MethodOf<&TfrmDrawablePropertyEditor::CopyClick>(this);
  FPaste = MakeOwned<TAction>(this).release();
  FPaste->SetName(u"acPaste");
  FPaste->SetCaption(u"Paste");
  FPaste->OnExecute = MethodOf<&TfrmDrawablePropertyEditor::PasteExecute>(this);
  FPaste->OnUpdate = MethodOf<&TfrmDrawablePropertyEditor::PasteUpdate>(this);
  FPasteButton = KVXDialogControl<TZRLButton>(FTexturePage, TRect(right - 80, 414, right, 440), u"btnPaste");
  // The button works through the action, so PasteUpdate decides whether it is enabled and
  // PasteExecute does the work.
  FPasteButton->SetAction(FPaste);

  FOpacityGroup = KVXDialogControl<TZRLGroupBox>(FTexturePage, TRect(8, 448, half - 4, 512), u"gbOpacity");
  FOpacityGroup->SetCaption(u"Opacity");
  FTextureOpacity = KVXDialogControl<TZRLSlider>(FOpacityGroup, TRect(10, 24, FOpacityGroup->Width() - 12, 52),
                                                 u"slTextureOpacity");
  FTextureOpacity->SetOrientation(oHorizontal);
  FTextureOpacity->Options()->SetImmediateUpdate(true);
  FTextureOpacity->OptionsValue()->SetMin(0);
  FTextureOpacity->OptionsValue()->SetMax(255);
  FTextureOpacity->SetBoundsRect(TRect(10, 24, FOpacityGroup->Width() - 12, 52));
  FTextureOpacity->SetPosition(255);
  FTextureOpacity->OnChange = MethodOf<&TfrmDrawablePropertyEditor::TextureValueChange>(this);
  TZRLGroupBox* tint = KVXDialogControl<TZRLGroupBox>(FTexturePage, TRect(half + 4, 448, right, 512), u"gbTint");
  tint->SetCaption(u"Tint");
  FTint = KVXDialogControl<TZRLComboBox>(tint, TRect(10, 24, tint->Width() - 12, 46), u"cbTextureTint");
  FTint->SetMode(cbmList);
  FTint->SetDropDownListSize(24);
  FTint->OnSelect = MethodOf<&TfrmDrawablePropertyEditor::TextureValueChange>(this);
  FTint->OnCustomDrawItem = TZRLComboBoxCustomDrawItemEvent::FromCallable(
      [this](TObject*, TCanvas* ACanvas, const TRect& R, int32_t AIndex, bool& AHandled) {
        DrawColorListItem(FTint, ACanvas, R, AIndex);
        AHandled = true;
      });
  FTint->OnGetDisplayItemGroupName = TZRLComboBoxGetDisplayTextEvent::FromCallable(
      [this](TObject*, int32_t AIndex, UnicodeString& AText) {
        // For an index outside the list the text is left as it came in.
        if (AIndex >= 0 && AIndex < FTint->GetCount()) AText = ColorGroupName(FTint->Items()->Get(AIndex));
      });
  FPages->OnTabChanged = MethodOf<&TfrmDrawablePropertyEditor::PagesTabChanged>(this);
  UpdateOpacityCaption();
}

void TfrmDrawablePropertyEditor::FillColorLists() {
  inherited::FillColorLists();
  // Load looks the texture's tint up in this list, so it must be filled before Load runs.
  FillColorList(FTint, FColorPalette);
}

// ---- Running ------------------------------------------------------------------------------------------

bool TfrmDrawablePropertyEditor::Execute(const UnicodeString& APropName, TOwned<TKVXDrawable>& ADrawable,
                                         TKVXSkinProject* AProject, bool ACanChangeDrawableClass) {
  // On cancel the drawable is left as it was. On OK, Store writes into it and may replace the
  // object with one of the other class, so a raw pointer taken from ADrawable before the call must
  // not be used afterwards.
  TOwned<TfrmDrawablePropertyEditor> dialog = MakeOwned<TfrmDrawablePropertyEditor>(Application());
  dialog->Prepare(APropName, ADrawable.get(), AProject, ACanChangeDrawableClass);
  if (dialog->ShowModal() != mrOk) return false;
  dialog->Store(ADrawable, ACanChangeDrawableClass);
  return true;
}

void TfrmDrawablePropertyEditor::Prepare(const UnicodeString& APropName, const TKVXDrawable* ADrawable,
                                         TKVXSkinProject* AProject, bool ACanChangeDrawableClass) {
  // The base gets the project and the colours first, because Load depends on the project for the
  // atlas size and on filled colour lists for the tint.
  inherited::Prepare(AProject, AProject->Skin()->Colors(), APropName);
  Load(ADrawable, ACanChangeDrawableClass);
}

// The size is zero when there is no project, no skin or no texture. The place fields are then
// limited to 0 and pasted places are clamped to nothing.
TSize TfrmDrawablePropertyEditor::AtlasSize() const {
  TKVXSkin* skin = FProject != nullptr ? FProject->Skin() : nullptr;
  if (skin == nullptr || skin->Texture()->Empty()) return {};
  return {skin->Texture()->Width(), skin->Texture()->Height()};
}

void TfrmDrawablePropertyEditor::Load(const TKVXDrawable* ADrawable, bool ACanChangeDrawableClass) {
  // Stays set until the method is left, even by an exception. Without it, filling the fields one
  // after the other would run PlaceChange and MarginChange on values that are only half loaded.
  FLoading = true;
  TScopeExit loaded([this] { FLoading = false; });
  FStretchMode->Items()->BeginUpdate();
  // Each item carries its mode number as its object, and the selection is translated back through
  // that object. For mode 0 the object is null, which is also what Store gets when nothing is
  // selected.
  FStretchMode->Items()->Clear();
  for (int32_t i = 0; i < kStretchModeCount; ++i)
    FStretchMode->AddItem(zrLocalizedMessagePart(14, i), reinterpret_cast<TObject*>(static_cast<uintptr_t>(i)));
  FStretchMode->Items()->EndUpdate();
  FStretchMode->SetItemIndex(0);

  const TSize atlas = AtlasSize();
  FSelector->SetImageSize(atlas);
  FSelector->SetImageCrop(TRect());
  const TSize shown = FSelector->GetScaleFactor()->Apply(atlas);
  // The selector takes the scaled size of the atlas, with at least one pixel each way when the
  // atlas is empty.
  FSelector->SetBounds(0, 0, std::max<int32_t>(shown.cx, 1), std::max<int32_t>(shown.cy, 1));
  FLeft->OptionsValue()->SetMaxValue(atlas.cx);
  FWidth->OptionsValue()->SetMaxValue(atlas.cx);
  FTop->OptionsValue()->SetMaxValue(atlas.cy);
  FHeight->OptionsValue()->SetMaxValue(atlas.cy);

  const auto* color = Cast<TKVXColor>(ADrawable);
  const auto* texture = Cast<TKVXTexture>(ADrawable);
  // The page of the other class is offered only if the class may change. Otherwise the user could
  // leave a page active that Store cannot write into the drawable.
  FColorPage->SetPageVisible(color != nullptr || ACanChangeDrawableClass);
  FTexturePage->SetPageVisible(texture != nullptr || ACanChangeDrawableClass);
  if (color != nullptr) {
    LoadColor(color->Value());
    FPages->SetActivePage(FColorPage);
  }
  if (texture != nullptr) {
    FTextureOpacity->SetPositionAsInteger(texture->Opacity());
    // No scrolling yet; that is done at the end, once the Texture page is the active one.
    SetCrop(texture->Place()->Value(), false);
    const TRect margins = texture->SizingMargins()->Value();
    FMarginLeft->SetValue(margins.Left);
    FMarginTop->SetValue(margins.Top);
    FMarginRight->SetValue(margins.Right);
    FMarginBottom->SetValue(margins.Bottom);
    // A tint that is not in the list gives a negative index and falls back to the first entry.
    const int32_t tint = FTint->IndexOf(texture->TintColorRef());
    FTint->SetItemIndex(std::max(0, tint));
    const int32_t stretch = FStretchMode->IndexOfObject(
        reinterpret_cast<TObject*>(static_cast<uintptr_t>(texture->StretchMode())));
    FStretchMode->SetItemIndex(std::max(0, stretch));
    FSizingMode->SetItemIndex(static_cast<int32_t>(texture->SizingMode()));
    FPages->SetActivePage(FTexturePage);
    UpdateMarginLabels();
    ScrollCropIntoView();
  }
  UpdateOpacityCaption();
}

// The active page decides what is written and, where allowed, the class of the drawable. An object
// already of the right class is kept and updated; otherwise a new one takes its place. If page and
// class still do not match, as with a fixed class or no drawable at all, the method throws.
void TfrmDrawablePropertyEditor::Store(TOwned<TKVXDrawable>& ADrawable, bool ACanChangeDrawableClass) const {
  TKVXSkin* skin = FProject->Skin();
  const bool texturePage = TexturePageActive();
  if (ACanChangeDrawableClass) {
    if (texturePage && Cast<TKVXTexture>(ADrawable.get()) == nullptr)
      ADrawable = MakeOwned<TKVXTexture>(skin);
    else if (!texturePage && FPages->ActivePage() == FColorPage && Cast<TKVXColor>(ADrawable.get()) == nullptr)
      ADrawable = MakeOwned<TKVXColor>(skin);
  }
  if (auto* texture = Cast<TKVXTexture>(ADrawable.get()); texture != nullptr && texturePage) {
    texture->Place()->SetValue(Crop());
    // No selection has the index -1, which the clamp turns into the first mode before the cast.
    texture->SetSizingMode(static_cast<TKVXTextureSizingMode>(std::clamp(FSizingMode->ItemIndex(), 0, 2)));
    texture->SizingMargins()->SetValue(SizingMargins());
    texture->SetStretchMode(static_cast<TZRLStretchMode>(
        reinterpret_cast<uintptr_t>(FStretchMode->HasSelection() ? FStretchMode->SelectedObject() : nullptr)));
    texture->SetTintColorRef(FTint->Text());
    texture->SetOpacity(static_cast<uint8_t>(std::clamp(FTextureOpacity->PositionAsInteger(), 0, 255)));
    return;
  }
  if (auto* color = Cast<TKVXColor>(ADrawable.get()); color != nullptr && FPages->ActivePage() == FColorPage) {
    StoreColor(color->Value());
    return;
  }
  throw ENotSupportedException(u"The Drawable has unknown class");
}

// ---- The pages and the preview --------------------------------------------------------------------------

void TfrmDrawablePropertyEditor::Localize() {
  inherited::Localize();
  // Localizing can happen before AfterCreate has built the page. The slider serves as the test
  // because it is made after the margin labels, the mode list and the opacity group, so all that
  // the two calls need exists once it does.
  if (FTextureOpacity == nullptr) return;
  UpdateOpacityCaption();
  UpdateMarginLabels();
}

bool TfrmDrawablePropertyEditor::TexturePageActive() const { return FPages->ActivePage() == FTexturePage; }

void TfrmDrawablePropertyEditor::ShowTexturePage() { FPages->SetActivePage(FTexturePage); }

void TfrmDrawablePropertyEditor::ShowColorPage() { FPages->SetActivePage(FColorPage); }

void TfrmDrawablePropertyEditor::PagesTabChanged(TObject*, int32_t) { UpdatePreviewWindow(); }

void TfrmDrawablePropertyEditor::DoShow() {
  inherited::DoShow();
  UpdatePreviewWindow();
}

void TfrmDrawablePropertyEditor::DoHide() {
  // The dialog may still report itself visible at this point. The flag makes UpdatePreviewWindow
  // drop the preview anyway, before the dialog itself is hidden.
  FHiding = true;
  TScopeExit hidden([this] { FHiding = false; });
  UpdatePreviewWindow();
  inherited::DoHide();
}

void TfrmDrawablePropertyEditor::WndProc(TMessage& AMessage) {
  inherited::WndProc(AMessage);
  // Keeps the preview beside the dialog while it is moved or resized. These messages also arrive
  // while there is no preview.
  if ((AMessage.Msg == WM_MOVE || AMessage.Msg == WM_SIZE) && FPreview != nullptr) UpdatePreview();
}

// Brings the preview window in line with the dialog's state: it exists while the Texture page of a
// visible dialog is active and is freed otherwise. Page changes, showing and hiding all come
// through here, so no caller has to know whether the window is there.
void TfrmDrawablePropertyEditor::UpdatePreviewWindow() {
  const bool wanted = TexturePageActive() && Visible() && !FHiding && !ComponentState().Contains(csDestroying);
  if (!wanted) {
    if (FPreview != nullptr) {
      // The member is cleared before the window is freed, so an update triggered during its
      // destruction finds no preview instead of a half destroyed one.
      TfrmTexturePreview* preview = std::exchange(FPreview, nullptr);
      Free(preview);
    }
    return;
  }
  if (FPreview == nullptr) {
    // The dialog is passed as owner, and the preview reads its own position from that owner's
    // bounds.
    FPreview = MakeOwned<TfrmTexturePreview>(this, FProject->Skin()).release();
    // Size and position are set before Show, so the window does not first appear in the wrong
    // spot.
    UpdatePreview();
    FPreview->Show();
  }
  UpdatePreview();
}

void TfrmDrawablePropertyEditor::UpdatePreview() {
  if (FPreview == nullptr) return;
  FPreview->UpdatePreview(Crop(), SizingMargins(), FTint->Text(), FTextureOpacity->PositionAsInteger(),
                          static_cast<TKVXTextureSizingMode>(std::clamp(FSizingMode->ItemIndex(), 0, 2)));
}

// ---- The Texture page ---------------------------------------------------------------------------------

TRect TfrmDrawablePropertyEditor::Crop() const { return FSelector->ImageCrop(); }

TRect TfrmDrawablePropertyEditor::SizingMargins() const {
  return TRect(SpinValue(FMarginLeft), SpinValue(FMarginTop), SpinValue(FMarginRight), SpinValue(FMarginBottom));
}

void TfrmDrawablePropertyEditor::SetCrop(const TRect& ACrop, bool AScrollIntoView) {
  FSelector->SetImageCrop(ACrop);  // its change sets the place fields
  // Called directly as well, so the fields and the preview are up to date even if the selector
  // reports no change, for example because the crop is the same as before.
  SelectorChanged(FSelector);
  if (AScrollIntoView) ScrollCropIntoView();
}

void TfrmDrawablePropertyEditor::ScrollCropIntoView() {
  const TRect crop = Crop();
  const TRect& shown = FSelector->DisplayImageRect();
  const TSize atlas = FSelector->ImageSize();
  // Without an atlas there is no scale to compute, and the division below would be by zero.
  if (atlas.cx <= 0 || atlas.cy <= 0) return;
  // One factor, taken from the width, serves both axes. An atlas 256 wide shown at 512 gives 2, so
  // a crop starting at 10 lies at 20 in the selector.
  const double k = static_cast<double>(shown.Width()) / atlas.cx;
  const auto at = [k](int32_t AValue) { return static_cast<int32_t>(AValue * k); };
  TRect R(shown.Left + at(crop.Left), shown.Top + at(crop.Top), shown.Left + at(crop.Right), shown.Top + at(crop.Bottom));
  // Moves the rectangle from the selector's coordinates to those of the scroll box, which is asked
  // to show it.
  R = zrRectOffset(R, FSelector->Left(), FSelector->Top());
  FTextureMap->MakeVisible(R);
}

void TfrmDrawablePropertyEditor::SelectorChanged(TObject*) {
  const TRect crop = Crop();
  // The focused field is skipped, because the change may come from typing in it and writing the
  // value back would disturb the input.
  for (auto [spin, value] : {std::pair{FTop, crop.Top}, std::pair{FLeft, crop.Left}, std::pair{FHeight, crop.Height()},
                             std::pair{FWidth, crop.Width()}})
    if (!spin->Focused()) spin->SetValue(value);
  // Arrow keys can push the crop out of sight, so the view follows them. Changes made in other
  // ways leave the scroll position alone here.
  if (FSelector->IsKeyboardAction()) ScrollCropIntoView();
  UpdatePreview();
}

void TfrmDrawablePropertyEditor::PlaceChange(TObject* Sender) {
  auto* spin = static_cast<TZRLSpinEdit*>(Sender);
  // When SelectorChanged fills the fields one by one, each reports a change while the others still
  // hold old values. Accepting just the focused field keeps such a mix from being written back to
  // the selector.
  if (FLoading || !spin->Focused()) return;
  const int32_t left = SpinValue(FLeft);
  const int32_t top = SpinValue(FTop);
  // The fields hold a size while the crop holds edges, so changing X moves the region and keeps
  // its width: X 10 with W 20 gives edges 10 and 30.
  FSelector->SetImageCrop(TRect(left, top, left + SpinValue(FWidth), top + SpinValue(FHeight)));
  ScrollCropIntoView();
  UpdatePreview();
}

void TfrmDrawablePropertyEditor::MarginChange(TObject* Sender) {
  if (FLoading) return;
  // In the tiled modes the first number must not exceed the third. The field being edited wins:
  // with 12 and 8, typing in the third lowers the first to 8, while a change to the first raises
  // the third to 12. The SetValue may call this handler again, but the two are equal by then, so
  // it stops there.
  if (FSizingMode->ItemIndex() == 1 || FSizingMode->ItemIndex() == 2) {
    const int32_t first = SpinValue(FMarginLeft);
    const int32_t third = SpinValue(FMarginRight);
    if (Sender == FMarginRight && FMarginRight->Focused()) {
      if (first > third) FMarginLeft->SetValue(third);
    } else if (third < first) {
      FMarginRight->SetValue(first);
    }
  }
  UpdatePreview();
}

void TfrmDrawablePropertyEditor::SpinMouseWheel(TObject* Sender, TShiftState, int32_t, TPoint, bool&) {
  auto* spin = static_cast<TZRLSpinEdit*>(Sender);
  // Focus comes first because PlaceChange ignores a field without it, and a turn of the wheel over
  // an unfocused field would otherwise not reach the selector.
  if (!spin->Focused() && spin->CanFocus()) spin->SetFocus();
}

void TfrmDrawablePropertyEditor::SizingModeSelect(TObject*) {
  UpdateMarginLabels();
  UpdatePreview();
}

// The same four fields mean different things in each mode, so their captions change with it: mode
// 1 shows L, W, R, W. With no selection the captions of mode 0 are used.
void TfrmDrawablePropertyEditor::UpdateMarginLabels() {
  const int32_t mode = std::clamp(FSizingMode->ItemIndex(), 0, 2);
  for (int32_t i = 0; i < 4; ++i) FMarginLabels[i]->SetCaption(UnicodeString(kMarginLabels[mode][i]));
}

// Shared by the stretch mode, the opacity slider and the tint list. The stretch mode is not among
// the values UpdatePreview passes on.
void TfrmDrawablePropertyEditor::TextureValueChange(TObject*) {
  UpdateOpacityCaption();
  UpdatePreview();
}

void TfrmDrawablePropertyEditor::UpdateOpacityCaption() {
  FOpacityGroup->SetCaption(OpacityCaption(FTextureOpacity->PositionAsInteger()));
}

void TfrmDrawablePropertyEditor::SelectorMouseMove(TObject*, TShiftState, int32_t X, int32_t Y) {
  const TRect& shown = FSelector->DisplayImageRect();
  const TSize atlas = FSelector->ImageSize();
  if (shown.Width() <= 0 || shown.Height() <= 0) return;
  // Converts from the shown size to atlas pixels, multiplying first so that the integer division
  // loses nothing early. With an atlas 256 wide shown at 512, X = 101 gives 50.
  const int32_t x = (X - shown.Left) * atlas.cx / shown.Width();
  const int32_t y = (Y - shown.Top) * atlas.cy / shown.Height();
  FCursorInfo->SetCaption(Format(u"X: %d, Y: %d", {x, y}));
}

void TfrmDrawablePropertyEditor::SelectorMouseLeave(TObject*) { FCursorInfo->SetCaption(UnicodeString()); }

void TfrmDrawablePropertyEditor::SelectorPaint(TObject*, TCanvas* ACanvas, const TRect& R) {
  const HDC dc = ACanvas->Handle();
  // Drawn first, so it shows through transparent parts of the atlas and is all there is when the
  // skin has no texture.
  KVXDrawTransparencyBoard(dc, R);
  TKVXSkin* skin = FProject != nullptr ? FProject->Skin() : nullptr;
  if (skin == nullptr || skin->Texture()->Empty()) return;
  const TGpImage& atlas = skin->Texture()->DrawingImage();
  if (atlas.Empty()) return;
  TZRLGdiplusPaintCanvas* canvas = zrGdiplusPaintCanvas();
  canvas->BeginPaint(dc);
  TScopeExit paintEnd([canvas] { canvas->EndPaint(); });
  canvas->Handle()->SetInterpolationMode(imNearestNeighbor);
  canvas->Handle()->DrawImage(atlas, TRectF{static_cast<float>(R.Left), static_cast<float>(R.Top), static_cast<float>(R.Right), static_cast<float>(R.Bottom)}, TRect(0, 0, skin->Texture()->Width(), skin->Texture()->Height()));
}

void TfrmDrawablePropertyEditor::ResetClick(TObject* Sender) {
  if (!TexturePageActive()) {
    inherited::ResetClick(Sender);
    return;
  }
  // Keeps the place and margin handlers from reacting while the fields are zeroed one at a time;
  // labels and preview are refreshed once afterwards. Opacity and tint are not part of this reset.
  FLoading = true;
  {
    TScopeExit loaded([this] { FLoading = false; });
    FSelector->SetImageCrop(TRect());
    FStretchMode->SetItemIndex(0);
    FSizingMode->SetItemIndex(0);
    for (TZRLSpinEdit* spin : {FLeft, FTop, FWidth, FHeight, FMarginLeft, FMarginTop, FMarginRight, FMarginBottom})
      spin->SetValue(0);
  }
  UpdateMarginLabels();
  UpdatePreview();
}

// ---- Copy and paste -------------------------------------------------------------------------------------

UnicodeString TfrmDrawablePropertyEditor::TextureText() const {
  // Takes the state from the controls, so a copy includes edits that have not been confirmed with
  // OK.
  TKVXTextureText texture;
  texture.Place = Crop();
  texture.StretchMode = static_cast<int32_t>(
      reinterpret_cast<uintptr_t>(FStretchMode->HasSelection() ? FStretchMode->SelectedObject() : nullptr));
  texture.SizingMode = std::max(0, FSizingMode->ItemIndex());
  texture.SizingMargins = SizingMargins();
  texture.Opacity = FTextureOpacity->PositionAsInteger();
  texture.Tint = FTint->Text();
  return KVXTextureToText(texture);
}

void TfrmDrawablePropertyEditor::CopyTexture() { SetClipboardText(TextureText()); }

void TfrmDrawablePropertyEditor::CopyClick(TObject*) { CopyTexture(); }

bool TfrmDrawablePropertyEditor::CanPaste() const {
  if (!TexturePageActive()) return false;
  // This runs whenever the Paste action is updated, so a failing clipboard counts as nothing to
  // paste instead of raising an error. It is a quick look at the start of the text;
  // ApplyTextureText still does the full check.
  try {
    UnicodeString text;
    return GetClipboardText(text) && std::u16string_view(text).starts_with(kKVXTextureTextHeader);
  } catch (const Exception&) {
    return false;
  }
}

void TfrmDrawablePropertyEditor::PasteTexture() {
  UnicodeString text;
  if (GetClipboardText(text)) ApplyTextureText(text);
}

bool TfrmDrawablePropertyEditor::ApplyTextureText(std::u16string_view AText) {
  TKVXTextureText read;
  if (!KVXTextToTexture(AText, read)) return false;
  // The list's length is the limit because the number is used as an item index below. That works
  // since Load adds the modes in order, which makes index and mode number equal.
  const TKVXTextureText texture = KVXClampTextureText(read, AtlasSize(), FStretchMode->GetCount());
  // Margins set one by one would otherwise pass through MarginChange, which in the tiled modes
  // adjusts one against the old value of the other.
  FLoading = true;
  {
    TScopeExit loaded([this] { FLoading = false; });
    FSelector->SetImageCrop(texture.Place);
    SelectorChanged(FSelector);
    FStretchMode->SetItemIndex(texture.StretchMode);
    FSizingMode->SetItemIndex(texture.SizingMode);
    FMarginLeft->SetValue(texture.SizingMargins.Left);
    FMarginTop->SetValue(texture.SizingMargins.Top);
    FMarginRight->SetValue(texture.SizingMargins.Right);
    FMarginBottom->SetValue(texture.SizingMargins.Bottom);
    FTextureOpacity->SetPositionAsInteger(texture.Opacity);
    FTint->SetItemIndex(std::max(0, FTint->IndexOf(texture.Tint)));
  }
  // The captions and the preview are refreshed after the flag is cleared, when all the values are
  // in place.
  UpdateMarginLabels();
  UpdateOpacityCaption();
  ScrollCropIntoView();
  UpdatePreview();
  return true;
}

void TfrmDrawablePropertyEditor::PasteExecute(TObject*) { PasteTexture(); }

void TfrmDrawablePropertyEditor::PasteUpdate(TObject*) { FPaste->SetEnabled(CanPaste()); }

// ---- The inspector's editors ------------------------------------------------------------------------------

bool TKVXDrawablePropertyEditor::HasData() {
  // An unset property and an empty drawable both count as having no data.
  auto* drawable = Cast<TKVXDrawable>(GetObjectProp(Owner(), Info()));
  return drawable != nullptr && !drawable->IsEmpty();
}

void TKVXDrawablePropertyEditor::Draw(TCanvas* ACanvas, const TRect& R, const TRect& ATextBounds) {
  if (const auto* color = Cast<TKVXColor>(GetObjectProp(Owner(), Info())))
    DrawColorValue(ACanvas, R, ATextBounds, color->Value()->AsColor(), Value());
  else
    zrDrawAlignedText(ACanvas->Handle(), Value(), ATextBounds, taLeftJustify, taVerticalCenter, true);
}

void TKVXDrawablePropertyEditor::Edit() {
  TKVXDesignDesktop* desktop = Desktop();
  TKVXSkinProject* project = desktop->Project();
  auto* current = Cast<TKVXDrawable>(GetObjectProp(Owner(), Info()));
  // Works on a clone, so cancelling leaves the property's own drawable unchanged. A property
  // without one starts out as a colour.
  TOwned<TKVXDrawable> drawable = current != nullptr ? current->Clone() : MakeOwned<TKVXColor>(project->Skin());
  // The class may change only where the property can be written, since a new object must then take
  // the old one's place.
  if (!TfrmDrawablePropertyEditor::Execute(Name(), drawable, project, Info()->IsWritable())) return;
  // The command frees the property's old drawable once it holds the new one; nothing of this editor
  // is used after it.
  Run(MakeOwned<TKVXModifyViewDrawablePropertyCommand>(desktop, FullName(), drawable.get()).release());
}

void TKVXSkinColorPropertyEditor::Edit() {
  TKVXDesignDesktop* desktop = Desktop();
  TKVXSkinProject* project = desktop->Project();
  auto* current = Cast<TKVXSkinColor>(GetObjectProp(Owner(), Info()));
  // The skin colour is wrapped in a temporary drawable so that the same dialog can edit it. The
  // class is fixed by the last argument of Execute, so the object stays a TKVXColor and the casts
  // here and below hold.
  TOwned<TKVXDrawable> drawable = MakeOwned<TKVXColor>(project->Skin());
  if (current != nullptr) static_cast<TKVXColor*>(drawable.get())->SetValue(current);
  // Noted before editing, to tell afterwards whether the opacity needs a command of its own.
  // Without a colour, full opacity is assumed.
  const int32_t opacity = current != nullptr ? current->Opacity() : 255;
  if (!TfrmDrawablePropertyEditor::Execute(Name(), drawable, project, false)) return;
  const TKVXSkinColor* edited = static_cast<TKVXColor*>(drawable.get())->Value();
  // Read before the first command runs; from then on only local variables are used, not the editor
  // itself.
  const UnicodeString path = FullName();
  TWQBHistoryManager* history = desktop->History();
  // One undo step, named after its first command.
  history->BeginAction(TWQBHistoryAction::StaticClass());
  try {
    history->Run(MakeOwned<TKVXModifyViewPropertyCommand>(desktop, path + u".Value", edited->Value()).release());
    if (edited->Opacity() != opacity)
      history->Run(MakeOwned<TKVXModifyViewPropertyCommand>(desktop, path + u".Opacity", Variant(edited->Opacity())).release());
  } catch (...) {
    // An action that was begun must be ended on this path too, or later commands would land in it.
    // The exception then goes on to the caller.
    history->EndAction(true);
    throw;
  }
  history->EndAction(false);
}

void TKVXSkinColorPropertyEditor::Draw(TCanvas* ACanvas, const TRect& R, const TRect& ATextBounds) {
  // Without a colour the value is still drawn, with a default colour in its place.
  const auto* color = Cast<TKVXSkinColor>(GetObjectProp(Owner(), Info()));
  DrawColorValue(ACanvas, R, ATextBounds, color != nullptr ? color->AsColor() : TAlphaColor{}, Value());
}

// Editors are chosen by the property's type: drawables get the dialog with both pages where the
// class may change, skin colours the variant that edits value and opacity in place.
void RegisterDrawablePropertyEditors() {
  TZRLPropertyEditors::Register(TypeInfo<TKVXDrawable*>(), nullptr, TKVXDrawablePropertyEditor::StaticClass());
  TZRLPropertyEditors::Register(TypeInfo<TKVXSkinColor*>(), nullptr, TKVXSkinColorPropertyEditor::StaticClass());
}
