/*
 * Draws, measures, loads and saves the views that show text: a label with glyphs, state colours
 * and a blurred shadow, a button built on it, an edit and a rich view. Setters store a value and
 * report a change; when a label sized by its text gets a placement change, it measures itself
 * first and then passes the change on. Drawing and measuring both build their font from the same
 * size and styles, so the two must be kept in step. Measuring goes through one replaceable
 * measurer shared by all labels. Loading and saving work by groups of options, and a group that is
 * not asked for is left alone.
 */
#include "ThemeEditor/KVX.Skin.TextViews.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Platform/Graphics/Text.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"

namespace {

// An ordinal of a stored enumeration; one the type does not have reads as ADefault.
template <class E>
E EnumAttribute(const TZRLXMLAttributes* AAttributes, std::string_view AName, E ADefault, E ALast) {
  // The range is checked before the cast, because the switches in GetGlyphRect have no default
  // branch and rely on named values. It assumes ordinals that run from 0 to ALast without gaps.
  const int32_t value = AAttributes->GetValueAsInteger(AName, static_cast<int32_t>(ADefault));
  return value >= 0 && value <= static_cast<int32_t>(ALast) ? static_cast<E>(value) : ADefault;
}

// A span of 0 to 100 with paddings 10 and 20 becomes 10 to 80. Nothing is clamped: paddings wider
// than the rectangle put Right below Left, and callers have to cope with a negative width.
TRect Reduced(const TRect& R, const TRect& APadding) {
  return TRect(R.Left + APadding.Left, R.Top + APadding.Top, R.Right - APadding.Right, R.Bottom - APadding.Bottom);
}

// The measurer that KVXTextMeasurer hands out as long as no other one is set.
class TKVXPangoTextMeasurer : public TKVXTextMeasurer {
  ZRL_CLASS(TKVXPangoTextMeasurer, TKVXTextMeasurer)

 public:
  TSize MeasureText(TFont* AFont, std::u16string_view AText, int32_t AMaxWidth, bool AWordWrap) override {
    TSize size;
    // DT_NOPREFIX makes an ampersand count as an ordinary character instead of an underline mark.
    const uint32_t flags = AWordWrap ? DT_NOPREFIX | DT_WORDBREAK : DT_NOPREFIX;
    // Padding can leave a width of zero or less, so -10 is measured as 1.
    zrCalcTextSize(AFont, AText, flags, std::max(AMaxWidth, 1), size);
    return size;
  }
};

// Returns a reference to the pointer, so the getter and SetKVXTextMeasurer work on the same slot.
// As a local static it is also ready for calls made while other globals are being constructed.
TKVXTextMeasurer*& MeasurerSlot() noexcept {
  static TKVXTextMeasurer* measurer = nullptr;
  return measurer;
}
}  // namespace

ZRL_IMPLEMENT_CLASS(TKVXPangoTextMeasurer)
ZRL_IMPLEMENT_CLASS(TKVXTextMeasurer)

ZRL_IMPLEMENT_ENUM(TKVXTextHorzAlignment, u"Left", u"Center", u"Right")
ZRL_IMPLEMENT_ENUM(TKVXTextVertAlignment, u"Top", u"Center", u"Bottom")
ZRL_IMPLEMENT_ENUM(TKVXSkinnedLabelLayout, u"SingleLine", u"Multiline", u"Marquee")
ZRL_IMPLEMENT_ENUM(TKVXFontStyle, u"Bold", u"Italic", u"Underline")

TOwned<TFont> KVXCreateFont(int32_t ATextSize, TKVXFontStyles AStyles) {
  // A size of 0 or less means no text at all. KVXDrawText and MeasureSize both test for the null
  // font, so a new caller must do so too.
  if (ATextSize <= 0) return nullptr;
  TOwned<TFont> font = MakeOwned<TFont>();
  font->SetName(KVXDefaultFontFace);
  // By the GDI convention a negative height asks for the height of the characters themselves,
  // without the internal leading of the line.
  font->SetHeight(-ATextSize);
  // Translated flag by flag, so the stored ordinals of TKVXFontStyle do not depend on the order of
  // the platform's styles.
  TFontStyles styles;
  if (AStyles.Contains(TKVXFontStyle::Bold)) styles += fsBold;
  if (AStyles.Contains(TKVXFontStyle::Italic)) styles += fsItalic;
  if (AStyles.Contains(TKVXFontStyle::Underline)) styles += fsUnderline;
  font->SetStyle(styles);
  return font;
}

// A measurer that was set wins; the built-in one is constructed on the first call that needs it.
TKVXTextMeasurer* KVXTextMeasurer() {
  if (TKVXTextMeasurer* measurer = MeasurerSlot()) return measurer;
  static TKVXPangoTextMeasurer pango;
  return &pango;
}

// Null brings the built-in measurer back. The slot does not own AValue, so it must stay alive
// until it is replaced.
void SetKVXTextMeasurer(TKVXTextMeasurer* AValue) noexcept { MeasurerSlot() = AValue; }

void KVXDrawText(TGpGraphics* ACanvas, std::u16string_view AText, const TRect& R, TAlphaColor AColor, int32_t ATextSize,
                 TKVXFontStyles AStyles, TKVXTextHorzAlignment AHorzAlignment, TKVXTextVertAlignment AVertAlignment,
                 bool AWordWrap) {
  TOwned<TFont> font = KVXCreateFont(ATextSize, AStyles);
  if (!font) return;
  // The alignments travel as plain numbers, so the order of both enumerations must stay in step
  // with what DrawSkinText expects.
  DrawSkinText(ACanvas, AText, R, AColor, font.get(), static_cast<int32_t>(AHorzAlignment),
               static_cast<int32_t>(AVertAlignment), AWordWrap);
}

// ---- TKVXTextShadow -------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXTextShadow)

void TKVXTextShadow::PublishProperties(TClassPublisher<TKVXTextShadow>& P) {
  P.Property(u"Color", &TKVXTextShadow::Color, &TKVXTextShadow::SetColor);
  P.Property(u"OffsetX", &TKVXTextShadow::OffsetX, &TKVXTextShadow::SetOffsetX).Default(0);
  P.Property(u"OffsetY", &TKVXTextShadow::OffsetY, &TKVXTextShadow::SetOffsetY).Default(0);
  P.Property(u"Radius", &TKVXTextShadow::Radius, &TKVXTextShadow::SetRadius).Default(0);
}

TKVXTextShadow::TKVXTextShadow(TNotifyEvent AChangeHandler)
    : FChangeHandler(std::move(AChangeHandler)),
      FColor(MakeOwned<TKVXSkinColor>(MethodOf<&TKVXTextShadow::ColorChanged>(this))) {}

// Decides for the label whether a shadow is drawn, adds to the measured size and is saved. A
// radius of 0 means no shadow, even with a colour and offsets. A colour given by reference counts
// whatever it resolves to, while a literal one equal to Default counts as not set.
bool TKVXTextShadow::IsAssigned() const {
  if (FRadius <= 0 || FColor->IsEmpty()) return false;
  return FColor->ValueIsReference() || FColor->AsColor() != TAlphaColorHelper::Default;
}

void TKVXTextShadow::Load(const TZRLXMLNode* ANode) {
  const TZRLXMLAttributes* attributes = ANode->Attributes();
  // The guard spans the colour, the offsets and the radius, since each of them reports a change
  // and the owner should not act on a half-loaded shadow.
  const auto update = UpdateGuard(*this);
  FColor->Load(ANode, "shadow");
  SetOffsetX(attributes->GetValueAsInteger("shadowX", 0));
  SetOffsetY(attributes->GetValueAsInteger("shadowY", 0));
  SetRadius(attributes->GetValueAsInteger("shadowR", 0));
}

// Writes all of its numbers, zeros included. The label calls it just for an assigned shadow;
// without these attributes Load reads a radius of 0, which again means no shadow.
void TKVXTextShadow::Save(TZRLXMLNode* ANode) const {
  TZRLXMLAttributes* attributes = ANode->Attributes();
  FColor->Save(ANode, "shadow", true);
  attributes->SetValueAsInteger("shadowX", FOffsetX);
  attributes->SetValueAsInteger("shadowY", FOffsetY);
  attributes->SetValueAsInteger("shadowR", FRadius);
}

void TKVXTextShadow::SetOffsetX(int32_t AValue) {
  if (AValue == FOffsetX) return;
  FOffsetX = AValue;
  Changed({apcStruct});
}

void TKVXTextShadow::SetOffsetY(int32_t AValue) {
  if (AValue == FOffsetY) return;
  FOffsetY = AValue;
  Changed({apcStruct});
}

void TKVXTextShadow::SetRadius(int32_t AValue) {
  // Clamped before the comparison, so setting -5 on a radius of 0 is no change and notifies no
  // one.
  AValue = std::max(AValue, 0);
  if (AValue == FRadius) return;
  FRadius = AValue;
  Changed({apcStruct});
}

void TKVXTextShadow::DoAssign(TPersistent* ASource) {
  auto* source = Cast<TKVXTextShadow>(ASource);
  // A source of another class is ignored without an error, and so is assigning the shadow to
  // itself.
  if (source == nullptr || source == this) return;
  SetColor(source->FColor.get());
  SetOffsetX(source->FOffsetX);
  SetOffsetY(source->FOffsetY);
  SetRadius(source->FRadius);
}

// Which kind of change it was is dropped; the handler receives the shadow as sender and has to
// look at the whole of it.
void TKVXTextShadow::DoChanged(TZRLPersistentChanges /*AChanges*/) {
  if (FChangeHandler.Assigned()) FChangeHandler(this);
}

void TKVXTextShadow::ColorChanged(TObject* /*ASender*/) { Changed({apcStruct}); }

// ---- TKVXSkinnedLabel -----------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedLabel)

void TKVXSkinnedLabel::PublishProperties(TClassPublisher<TKVXSkinnedLabel>& P) {
  using L = TKVXSkinnedLabel;
  P.Property(u"AnimateGlyphs", &L::AnimateGlyphs, &L::SetAnimateGlyphs).Default(true);
  P.Property(u"AutoSize", &L::AutoSize, &L::SetAutoSize).Default(false);
  // Declared True, though a label made in the editor starts False: such a label is written with 0.
  P.Property(u"ClipToTextPadding", &L::ClipToTextPadding, &L::SetClipToTextPadding).Default(true);
  // Has no setter: the list itself stays and its entries are edited.
  P.Property(u"Glyphs", &L::Glyphs);
  P.Property(u"GlyphAlign", &L::GlyphAlign, &L::SetGlyphAlign);
  P.Property(u"GlyphAlignVert", &L::GlyphAlignVert, &L::SetGlyphAlignVert);
  P.Property(u"Layout", &L::Layout, &L::SetLayout);
  P.Property(u"Text", &L::Text, &L::SetText);
  P.Property(u"TextAlign", &L::TextAlign, &L::SetTextAlign);
  P.Property(u"TextAlignVert", &L::TextAlignVert, &L::SetTextAlignVert);
  P.Property(u"TextColors", &L::TextColors);
  P.Property(u"TextColorDisabled", &L::TextColorDisabled, &L::SetTextColorDisabled);
  P.Property(u"TextPadding", &L::TextPadding, &L::SetTextPadding);
  P.Property(u"TextShadow", &L::TextShadow, &L::SetTextShadow);
  P.Property(u"TypefaceStyle", &L::TypefaceStyle, &L::SetTypefaceStyle).Default(TKVXFontStyles{});
  P.Property(u"TextSize", &L::TextSize, &L::SetTextSize);
  // Read-only, because it is chosen between the text and the demo text and has no field of its
  // own.
  P.Property(u"ActualText", &L::ActualText).Visibility(mvPublic);
  P.Property(u"TextVisible", &L::TextVisible, &L::SetTextVisible).Visibility(mvPublic);
}

// FText starts empty, so ActualText of a new label gives the demo text. The disabled colour, the
// padding and the shadow report to HandleChange, while the two lists receive the skin package.
TKVXSkinnedLabel::TKVXSkinnedLabel(TKVXSkin* ASkinPackage, TKVXActivityController* AController)
    : TKVXSkinnedControl(ASkinPackage, AController),
      FDemoText(u"Some long text in the label"),
      FGlyphs(MakeOwned<TKVXTextureList>(ASkinPackage)),
      FTextColorDisabled(MakeOwned<TKVXSkinColor>(MethodOf<&TKVXSkinnedLabel::HandleChange>(this))),
      FTextColors(MakeOwned<TKVXTextColorList>(ASkinPackage)),
      FTextPlacement(this, MethodOf<&TKVXSkinnedLabel::HandleChange>(this), TKVXTextVertAlignment::Top, 24),
      FTextShadow(MakeOwned<TKVXTextShadow>(MethodOf<&TKVXSkinnedLabel::HandleChange>(this))) {}

void TKVXSkinnedLabel::Changed(uint8_t AChange) {
  // The new size is set before the inherited handling, which can then work with it. The test is
  // for vcPlacement alone, so a setter whose value affects MeasureSize has to report that and not
  // vcState.
  if (FAutoSize && AChange == vcPlacement && !IsDestroying()) PlaceInfo()->Size()->SetValue(MeasureSize());
  inherited::Changed(AChange);
}

void TKVXSkinnedLabel::DrawCore(TGpGraphics* ACanvas) {
  // Painted from back to front: what the base class draws, then the shadow, the text and finally
  // the glyph. The glyph does not depend on the text and appears even when the text is hidden or
  // has size 0.
  inherited::DrawCore(ACanvas);
  if (FTextVisible && FTextPlacement.Size() > 0) {
    const TRect textRect = Reduced(Bounds(), FTextPlacement.Padding()->Value());
    if (FTextShadow->IsAssigned()) DrawShadow(ACanvas, textRect);
    KVXDrawText(ACanvas, ActualText(), textRect, GetActualTextColor(), FTextPlacement.Size(), FTypefaceStyle,
                FTextPlacement.Align(), FTextPlacement.AlignVert(), WordWrap());
  }
  if (TKVXDrawable* glyph = GetActualGlyph()) glyph->Draw(ACanvas, GetGlyphRect(glyph->MeasureSize()));
}

void TKVXSkinnedLabel::DrawShadow(TGpGraphics* ACanvas, const TRect& ATextRect) {
  // The text goes into a layer of the text rectangle's size, moved in by the radius so that the
  // blur has room on the top and left; what lands beyond the layer is cut off.
  TZRLBitmapLayer layer(ATextRect.Width(), ATextRect.Height());
  // Happens when the padding leaves no room for text; there is nothing to blur then.
  if (layer.Empty()) return;
  layer.Reset();
  const int32_t radius = FTextShadow->Radius();
  {
    // The image draws straight into the layer's pixels, four bytes each, so a row takes Width * 4
    // bytes. The inner block ends the canvas and the image before the blur works on the same
    // memory. A failure in here leaves out the shadow, and DrawCore goes on to draw the text.
    TGpImage image;
    if (TGpImage::Create(layer.Width(), layer.Height(), layer.Width() * 4, reinterpret_cast<uint8_t*>(layer.Colors()),
                         TAlphaRepresentation::Premultiplied, image) != TGpStatus::Ok)
      return;
    TOwned<TGpGraphics> canvas;
    if (GpCreateFromImage(image, canvas) != TGpStatus::Ok) return;
    // The rectangle is moved by the radius but keeps the layer's width and height, so the shadow
    // wraps and aligns exactly as the text does.
    KVXDrawText(canvas.get(), ActualText(), TRect(radius, radius, layer.Width() + radius, layer.Height() + radius),
                FTextShadow->Color()->AsColor(), FTextPlacement.Size(), FTypefaceStyle, FTextPlacement.Align(),
                FTextPlacement.AlignVert(), WordWrap());
  }
  TZRLBlurFilter blur;
  blur.SetRadius(radius);
  blur.Apply(&layer);
  // Takes back the inward move by the radius. With radius 4 and offset 2, dx is -2: a glyph that
  // lies at 4 in the layer lands at 2 from the left of the text rectangle, which is the offset
  // asked for.
  const int32_t dx = FTextShadow->OffsetX() - radius;
  const int32_t dy = FTextShadow->OffsetY() - radius;
  DrawBitmapLayer(ACanvas, &layer,
                  TRect(ATextRect.Left + dx, ATextRect.Top + dy, ATextRect.Right + dx, ATextRect.Bottom + dy));
}

void TKVXSkinnedLabel::LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  // The stored size stands as it was saved: the setters below measure nothing while the label
  // loads, or a wrapped label would change its width on every load. A label sized by its text
  // whose file holds no size is measured once, at the end.
  bool autoSize = std::exchange(FAutoSize, false);
  // Runs on every way out, also when loading throws. It captures autoSize by reference, so a value
  // read from the file below is what ends up in FAutoSize; when that group is not loaded, the
  // former value returns.
  TScopeExit restore([&] { FAutoSize = autoSize; });
  inherited::LoadProperties(AFiler, ANode);
  const TZRLXMLAttributes* attributes = ANode->Attributes();
  if (HasOption(AFiler, TKVXStoringOption::Fonts)) {
    FTextShadow->Load(ANode);
    // A missing size reads as 0 and the label then draws no text, unlike the edit, which falls
    // back to KVXDefaultTextSize.
    SetTextSize(attributes->GetValueAsInteger("text_size", 0));
    // The mask keeps the three known styles and drops other bits: 13 is read as 5, the first and
    // the third style.
    SetTypefaceStyle(
        TKVXFontStyles::FromOrdinal(static_cast<uint64_t>(attributes->GetValueAsInteger("typeface", 0)) & 7));
  }
  if (HasOption(AFiler, TKVXStoringOption::AllOther)) {
    // Missing means true for these two, which matches SaveProperties writing them just when they
    // are false.
    FAnimateGlyphs = attributes->GetValueAsBoolean("animate_glyphs", true);
    FClipToTextPadding = attributes->GetValueAsBoolean("clip_to_padding", true);
    SetTextAlign(EnumAttribute(attributes, "text_align", TKVXTextHorzAlignment::Left, TKVXTextHorzAlignment::Right));
    FTextPlacement.Padding()->SetValue(SkinStrToRect(attributes->GetValue("text_padding")));
    // Stored as they are, without notifications.
    autoSize = attributes->GetValueAsBoolean("autosize", false);
    // Going past SetText also avoids its RefreshData call, through which the controller could act
    // on a label that is still loading.
    FText = attributes->GetValue("text");
    SetTextVisible(attributes->GetValueAsBoolean("text_visible", true));
    // Word wrap wins when both flags are set. SaveProperties never writes both as true, since a
    // label has one layout.
    if (attributes->GetValueAsBoolean("wordwrap", false))
      SetLayout(TKVXSkinnedLabelLayout::Multiline);
    else if (attributes->GetValueAsBoolean("marquee", false))
      SetLayout(TKVXSkinnedLabelLayout::Marquee);
    else
      SetLayout(TKVXSkinnedLabelLayout::SingleLine);
    // Without an alignment, many lines start at the top and one line is centred.
    const TKVXTextVertAlignment byLayout =
        FLayout == TKVXSkinnedLabelLayout::Multiline ? TKVXTextVertAlignment::Top : TKVXTextVertAlignment::Center;
    // The -1 stands for a missing attribute, so a missing and an unknown alignment both end in
    // byLayout. This has to follow SetLayout, because byLayout reads FLayout.
    const int32_t vert = attributes->GetValueAsInteger("text_align_vert", -1);
    SetTextAlignVert(vert >= 0 && vert <= static_cast<int32_t>(TKVXTextVertAlignment::Bottom)
                         ? static_cast<TKVXTextVertAlignment>(vert)
                         : byLayout);
  }
  if (HasOption(AFiler, TKVXStoringOption::Colors)) {
    // Emptied first, so loading twice replaces the colours instead of appending to them.
    FTextColors->Clear();
    // Indexes must be consecutive from 0: with 0, 1 and 3 in the file, only 0 and 1 are loaded.
    for (int32_t i = 0; attributes->Contains(Numbered("text_color", i)); ++i)
      FTextColors->Add()->Load(ANode, Numbered("text_color", i));
    // Older files have one colour without an index.
    if (FTextColors->Count() == 0 && attributes->Contains("text_color")) FTextColors->Add()->Load(ANode, "text_color");
    FTextColorDisabled->Load(ANode, "text_color_disabled");
  }
  if (HasOption(AFiler, TKVXStoringOption::Drawables)) {
    // Glyphs are textures only: a colour has no size to place by.
    FGlyphs->Clear();
    for (int32_t i = 0; attributes->Contains(Numbered("glyph", i)); ++i) {
      // Loaded while it is still a TKVXTexture of its own, then moved into the list, which owns it
      // from there on.
      TOwned<TKVXTexture> glyph = MakeOwned<TKVXTexture>(SkinPackage());
      glyph->Load(ANode, Numbered("glyph", i));
      FGlyphs->Add(TOwned<TKVXDrawable>(std::move(glyph)));
    }
    // The same fallback as for the colours: a glyph without an index counts only when no indexed
    // one was found.
    if (FGlyphs->Count() == 0 && attributes->Contains("glyph")) {
      TOwned<TKVXTexture> glyph = MakeOwned<TKVXTexture>(SkinPackage());
      glyph->Load(ANode, "glyph");
      FGlyphs->Add(TOwned<TKVXDrawable>(std::move(glyph)));
    }
  }
  if (HasOption(AFiler, TKVXStoringOption::AllOther)) {
    SetGlyphAlign(
        EnumAttribute(attributes, "glyph_align", TKVXTextHorzAlignment::Center, TKVXTextHorzAlignment::Right));
    SetGlyphAlignVert(
        EnumAttribute(attributes, "glyph_align_vert", TKVXTextVertAlignment::Center, TKVXTextVertAlignment::Bottom));
  }
  // Tests the local autoSize because FAutoSize is still false here, which also keeps the new size
  // from triggering another measurement in Changed. It has to stay last: MeasureSize reads the
  // text, font, padding, layout and shadow loaded above.
  if (autoSize && PlaceInfo()->Size()->Value() == TSize()) PlaceInfo()->Size()->SetValue(MeasureSize());
}

void TKVXSkinnedLabel::SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  inherited::SaveProperties(AFiler, ANode);
  TZRLXMLAttributes* attributes = ANode->Attributes();
  const bool allOther = HasOption(AFiler, TKVXStoringOption::AllOther);
  const bool fonts = HasOption(AFiler, TKVXStoringOption::Fonts);
  if (allOther) {
    if (!FAnimateGlyphs) attributes->SetValueAsBoolean("animate_glyphs", false);
    if (!FClipToTextPadding) attributes->SetValueAsBoolean("clip_to_padding", false);
    // Saves FText and not ActualText, so the demo text never reaches the file.
    if (!FText.empty()) attributes->SetValue("text", FText);
  }
  if (fonts && !FTypefaceStyle.IsEmpty())
    attributes->SetValueAsInteger("typeface", static_cast<int32_t>(FTypefaceStyle.ToOrdinal()));
  if (allOther) {
    attributes->SetValue("text_padding", SkinRectToStr(FTextPlacement.Padding()->Value()));
    attributes->SetValueAsInteger("text_align", static_cast<int32_t>(FTextPlacement.Align()));
    // Written every time, so the choice by layout in LoadProperties applies just to files that
    // lack it.
    attributes->SetValueAsInteger("text_align_vert", static_cast<int32_t>(FTextPlacement.AlignVert()));
  }
  if (fonts) attributes->SetValueAsInteger("text_size", FTextPlacement.Size());
  if (allOther) {
    if (FLayout == TKVXSkinnedLabelLayout::Marquee) attributes->SetValueAsBoolean("marquee", true);
    if (!FTextVisible) attributes->SetValueAsBoolean("text_visible", false);
    attributes->SetValueAsBoolean("wordwrap", FLayout == TKVXSkinnedLabelLayout::Multiline);
    attributes->SetValueAsBoolean("autosize", FAutoSize);
  }
  if (HasOption(AFiler, TKVXStoringOption::Colors)) {
    // Reading stops at the first index missing, so an empty colour before a set one is written
    // too; only empty colours at the end are left out.
    int32_t last = FTextColors->Count() - 1;
    while (last >= 0 && FTextColors->Colors(last)->IsEmpty()) --last;
    // With colours set, empty, set, empty, last stops at 2 and the indexes 0 to 2 are written.
    for (int32_t i = 0; i <= last; ++i) FTextColors->Colors(i)->Save(ANode, Numbered("text_color", i), false);
    FTextColorDisabled->Save(ANode, "text_color_disabled", true);
  }
  if (fonts && FTextShadow->IsAssigned()) FTextShadow->Save(ANode);
  if (HasOption(AFiler, TKVXStoringOption::Drawables))
    for (int32_t i = 0; i < FGlyphs->Count(); ++i)
      SaveDrawable(ANode, Numbered("glyph", i), false, FGlyphs->GetItem(i));
  if (allOther) {
    // Center is left out because it is what LoadProperties assumes for a missing glyph alignment;
    // the two defaults must change together.
    if (FGlyphAlign != TKVXTextHorzAlignment::Center)
      attributes->SetValueAsInteger("glyph_align", static_cast<int32_t>(FGlyphAlign));
    if (FGlyphAlignVert != TKVXTextVertAlignment::Center)
      attributes->SetValueAsInteger("glyph_align_vert", static_cast<int32_t>(FGlyphAlignVert));
  }
}

// Text, room for the shadow and padding are added up. A text of 100 by 20 with shadow radius 3 and
// padding 5 on each side gives 100 + 7 + 10 = 117 by 20 + 7 + 10 = 37. Without a font only the
// padding remains. The visibility of the text plays no part.
TSize TKVXSkinnedLabel::MeasureSize() {
  TSize result;
  const TRect padding = FTextPlacement.Padding()->Value();
  if (TOwned<TFont> font = KVXCreateFont(FTextPlacement.Size(), FTypefaceStyle)) {
    const TRect textRect = Reduced(Bounds(), padding);
    // One line runs as far as it needs; many lines wrap at the text rectangle's width.
    const int32_t maxWidth = WordWrap() ? textRect.Width() : 65535 - textRect.Left;
    result = KVXTextMeasurer()->MeasureText(font.get(), ActualText(), maxWidth, WordWrap());
    if (FTextShadow->IsAssigned()) {
      result.cx += 2 * FTextShadow->Radius() + 1;
      result.cy += 2 * FTextShadow->Radius() + 1;
    }
  }
  result.cx += padding.Left + padding.Right;
  result.cy += padding.Top + padding.Bottom;
  return result;
}

// The state picks the glyph and the last one serves all higher states: with two glyphs, state 3
// uses index 1. The empty list must return early, since std::clamp needs an upper bound that is
// not below the lower one.
TKVXDrawable* TKVXSkinnedLabel::GetActualGlyph() const {
  const int32_t count = FGlyphs->Count();
  if (count == 0) return nullptr;
  return FGlyphs->GetItem(std::clamp(StateIndex(), 0, count - 1));
}

// The glyph keeps its own size and is placed within the whole bounds, not within the text padding,
// so a large one can reach outside.
TRect TKVXSkinnedLabel::GetGlyphRect(const TSize& AGlyphSize) const {
  TRect R = Bounds();
  const int32_t w = AGlyphSize.cx;
  const int32_t h = AGlyphSize.cy;
  const auto floorHalf = [](int32_t AValue) { return AValue >= 0 ? AValue / 2 : -((1 - AValue) / 2); };
  // A glyph centred both ways would cover visible text, so it moves to the left edge. In bounds
  // from 0 to 100 a glyph 20 wide sits at 40 to 60 without text and at 0 to 20 with it.
  const bool besideText = FTextVisible && !ActualText().empty() && FGlyphAlignVert == TKVXTextVertAlignment::Center;
  switch (FGlyphAlign) {
    case TKVXTextHorzAlignment::Right: R.Left = R.Right - w; break;
    case TKVXTextHorzAlignment::Center:
      if (!besideText) {
        R.Left = floorHalf(R.Left + R.Right - w);
        R.Right = R.Left + w;
        break;
      }
      [[fallthrough]];
    case TKVXTextHorzAlignment::Left: R.Right = R.Left + w; break;
  }
  switch (FGlyphAlignVert) {
    case TKVXTextVertAlignment::Top: R.Bottom = R.Top + h; break;
    case TKVXTextVertAlignment::Bottom: R.Top = R.Bottom - h; break;
    case TKVXTextVertAlignment::Center:
      // Rounds down for negative sums too: a glyph 25 high in bounds from 0 to 20 gives -5, halved
      // to -3, and runs from -3 to 22.
      R.Top = floorHalf(R.Top + R.Bottom - h);
      R.Bottom = R.Top + h;
      break;
  }
  return R;
}

TAlphaColor TKVXSkinnedLabel::GetActualTextColor() const {
  // A disabled label without a disabled colour falls through to the state colours, which are
  // clamped in the same way as the glyphs.
  if (!Enabled() && !FTextColorDisabled->IsEmpty()) return FTextColorDisabled->AsColor();
  const int32_t count = FTextColors->Count();
  if (count == 0) return TAlphaColorHelper::None;
  return FTextColors->Colors(std::clamp(StateIndex(), 0, count - 1))->AsColor();
}

// A formatted demo text replaces even a text that is set, while an unformatted one shows only as
// long as FText is empty. It counts as a placement change because a label sized by its text must
// follow it.
void TKVXSkinnedLabel::SetDemoText(const UnicodeString& AValue, bool AIsFormatted) {
  if (AValue == FDemoText && AIsFormatted == FDemoTextIsFormatted) return;
  FDemoText = AValue;
  FDemoTextIsFormatted = AIsFormatted;
  Changed(vcPlacement);
}

// Reports no change, unlike SetDemoText; a caller that needs a new size or a redraw has to ask for
// it.
void TKVXSkinnedLabel::ClearDemoText() {
  FDemoText.clear();
  FDemoTextIsFormatted = false;
}

// Returns a reference to one of the two fields, so it follows later changes of that field but not
// a switch to the other one.
const UnicodeString& TKVXSkinnedLabel::ActualText() const noexcept {
  return FDemoTextIsFormatted || FText.empty() ? FDemoText : FText;
}

void TKVXSkinnedLabel::SetAutoSize(bool AValue) {
  if (AValue == FAutoSize) return;
  // Stored before Changed, so switching it on measures at once. Switching it off leaves the last
  // measured size standing.
  FAutoSize = AValue;
  Changed(vcPlacement);
}

void TKVXSkinnedLabel::SetGlyphAlign(TKVXTextHorzAlignment AValue) {
  if (AValue == FGlyphAlign) return;
  FGlyphAlign = AValue;
  Changed(vcPlacement);
}

void TKVXSkinnedLabel::SetGlyphAlignVert(TKVXTextVertAlignment AValue) {
  if (AValue == FGlyphAlignVert) return;
  FGlyphAlignVert = AValue;
  Changed(vcPlacement);
}

void TKVXSkinnedLabel::SetLayout(TKVXSkinnedLabelLayout AValue) {
  if (AValue == FLayout) return;
  FLayout = AValue;
  Changed(vcPlacement);
}

void TKVXSkinnedLabel::SetText(const UnicodeString& AValue) {
  if (AValue == FText) return;
  FText = AValue;
  Changed(vcPlacement);
  // The controller may put its sample back.
  RefreshData();
}

void TKVXSkinnedLabel::SetTextVisible(bool AValue) {
  if (AValue == FTextVisible) return;
  FTextVisible = AValue;
  // A state change is enough: MeasureSize counts the text whether it is visible or not, so hiding
  // it does not shrink the label.
  Changed(vcState);
}

void TKVXSkinnedLabel::SetTypefaceStyle(TKVXFontStyles AValue) {
  if (AValue == FTypefaceStyle) return;
  FTypefaceStyle = AValue;
  Changed(vcPlacement);
}

// ---- TKVXTextPlacement ---------------------------------------------------------------------------

TKVXTextPlacement::TKVXTextPlacement(TKVXBaseControl* AView, const TNotifyEvent& APaddingChange,
                                     TKVXTextVertAlignment AAlignVert, int32_t ASize)
    : FView(AView), FAlignVert(AAlignVert), FPadding(MakeOwned<TZRLRect>(APaddingChange)), FSize(ASize) {}

// ---- TKVXSkinnedButton ----------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedButton)

void TKVXSkinnedButton::PublishProperties(TClassPublisher<TKVXSkinnedButton>& P) {
  P.Property(u"TextVisible", &TKVXSkinnedButton::TextVisible, &TKVXSkinnedButton::SetTextVisible).Default(true);
}

void TKVXSkinnedButton::AfterConstruction() {
  inherited::AfterConstruction();
  // Drops the label's sample text, so a button without a text shows none. This happens before
  // anyone can use the button, so the missing notification does no harm.
  ClearDemoText();
}

// State 1 selects the second glyph and text colour; with a single entry the clamping keeps the
// first, and the button's glyph and text colour stay as they are.
void TKVXSkinnedButton::MouseDown() { SetStateIndex(1); }

void TKVXSkinnedButton::MouseUp() {
  // The inherited handling runs first and still finds the button in state 1.
  inherited::MouseUp();
  SetStateIndex(0);
}

// ---- TKVXSkinnedEdit ------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedEdit)

void TKVXSkinnedEdit::PublishProperties(TClassPublisher<TKVXSkinnedEdit>& P) {
  using E = TKVXSkinnedEdit;
  P.Property(u"SelectionColor", &E::SelectionColor, &E::SetSelectionColor);
  P.Property(u"TextAlign", &E::TextAlign, &E::SetTextAlign);
  P.Property(u"TextAlignVert", &E::TextAlignVert, &E::SetTextAlignVert);
  P.Property(u"TextColor", &E::TextColor, &E::SetTextColor);
  P.Property(u"TextPadding", &E::TextPadding, &E::SetTextPadding);
  P.Property(u"TextSize", &E::TextSize, &E::SetTextSize);
  P.Property(u"Text", &E::Text, &E::SetText).Visibility(mvPublic);
}

// The text size starts at 0 and DrawCore draws no text below 1, so a new edit shows its text only
// after a size is set or loaded.
TKVXSkinnedEdit::TKVXSkinnedEdit(TKVXSkin* ASkinPackage, TKVXActivityController* AController)
    : TKVXSkinnedSimpleControl(ASkinPackage, AController),
      FSelectionColor(MakeOwned<TKVXSkinColor>(MethodOf<&TKVXSkinnedEdit::HandleChange>(this))),
      FTextColor(MakeOwned<TKVXSkinColor>(MethodOf<&TKVXSkinnedEdit::HandleChange>(this))),
      FTextPlacement(this, MethodOf<&TKVXSkinnedEdit::HandleChange>(this), TKVXTextVertAlignment::Center, 0) {}

void TKVXSkinnedEdit::DrawCore(TGpGraphics* ACanvas) {
  inherited::DrawCore(ACanvas);
  if (FTextPlacement.Size() >= 1)
    KVXDrawText(ACanvas, FText, Reduced(Bounds(), FTextPlacement.Padding()->Value()), FTextColor->AsColor(),
                FTextPlacement.Size(), {}, FTextPlacement.Align(), FTextPlacement.AlignVert(), GetWordWrap());
}

void TKVXSkinnedEdit::LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  inherited::LoadProperties(AFiler, ANode);
  const TZRLXMLAttributes* attributes = ANode->Attributes();
  if (HasOption(AFiler, TKVXStoringOption::Colors)) {
    FTextColor->Load(ANode, "text_color");
    FSelectionColor->Load(ANode, "selection_color");
  }
  if (HasOption(AFiler, TKVXStoringOption::AllOther)) {
    SetTextAlign(EnumAttribute(attributes, "text_align", TKVXTextHorzAlignment::Left, TKVXTextHorzAlignment::Right));
    SetTextAlignVert(
        EnumAttribute(attributes, "text_align_vert", TKVXTextVertAlignment::Center, TKVXTextVertAlignment::Bottom));
    FTextPlacement.Padding()->SetValue(SkinStrToRect(attributes->GetValue("text_padding")));
  }
  if (HasOption(AFiler, TKVXStoringOption::Fonts))
    SetTextSize(attributes->GetValueAsInteger("text_size", KVXDefaultTextSize));
}

void TKVXSkinnedEdit::SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  inherited::SaveProperties(AFiler, ANode);
  TZRLXMLAttributes* attributes = ANode->Attributes();
  if (HasOption(AFiler, TKVXStoringOption::Colors)) {
    FTextColor->Save(ANode, "text_color", true);
    FSelectionColor->Save(ANode, "selection_color", true);
  }
  if (HasOption(AFiler, TKVXStoringOption::AllOther)) {
    attributes->SetValue("text_padding", SkinRectToStr(FTextPlacement.Padding()->Value()));
    attributes->SetValueAsInteger("text_align", static_cast<int32_t>(FTextPlacement.Align()));
    attributes->SetValueAsInteger("text_align_vert", static_cast<int32_t>(FTextPlacement.AlignVert()));
  }
  if (HasOption(AFiler, TKVXStoringOption::Fonts)) attributes->SetValueAsInteger("text_size", FTextPlacement.Size());
}

// The text belongs to the running view: neither LoadProperties nor SaveProperties touches it.
void TKVXSkinnedEdit::SetText(const UnicodeString& AValue) {
  if (AValue == FText) return;
  FText = AValue;
  Changed(vcPlacement);
}

// ---- TKVXSkinnedRichView --------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedRichView)

void TKVXSkinnedRichView::PublishProperties(TClassPublisher<TKVXSkinnedRichView>& P) {
  P.Property(u"WordWrap", &TKVXSkinnedRichView::WordWrap, &TKVXSkinnedRichView::SetWordWrap).Default(true);
}

void TKVXSkinnedRichView::LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  inherited::LoadProperties(AFiler, ANode);
  // A missing attribute means wrapping here, while a label reads the same missing attribute as
  // false.
  if (HasOption(AFiler, TKVXStoringOption::AllOther))
    SetWordWrap(ANode->Attributes()->GetValueAsBoolean("wordwrap", true));
}

void TKVXSkinnedRichView::SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  inherited::SaveProperties(AFiler, ANode);
  if (HasOption(AFiler, TKVXStoringOption::AllOther)) ANode->Attributes()->SetValueAsBoolean("wordwrap", FWordWrap);
}

void TKVXSkinnedRichView::SetWordWrap(bool AValue) {
  if (AValue == FWordWrap) return;
  FWordWrap = AValue;
  // No size is measured from the text here, so a state change does, where the label's SetLayout
  // needs a placement change.
  Changed(vcState);
}
