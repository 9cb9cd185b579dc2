/*
 * Paints areas with a plain colour or with a piece of the skin's atlas image, and keeps such
 * drawables in lists that can be copied, compared and stored. A drawable reads and writes itself
 * as attributes of one XML node under a given prefix; a list adds the class name to each node, so
 * that loading can create the right object. Edits to a drawable's parts come back through their
 * change handlers to Changed, which tells the owner. A texture also turns opacity and tint into a
 * colour matrix, which has to be current before Draw hands the pieces to DrawImagePart.
 */
#include "ThemeEditor/KVX.Skin.Drawables.h"

#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Format.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Unicode.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Gdiplus.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"

ZRL_IMPLEMENT_ENUM(TKVXTextureSizingMode, u"Margins", u"TiledAreasH", u"TiledAreasV")

namespace {
// Builds names such as "v_tint" from "v" and "_tint"; the prefix keeps drawables stored on the
// same node apart.
std::string AttrName(std::string_view APrefix, std::string_view ASuffix) {
  std::string name(APrefix);
  name += ASuffix;
  return name;
}

// A mode stored as an integer; one the type does not have reads as the default, so that a hostile
// file cannot put an unnamed value into the model.
template <class TMode>
TMode ModeFromInteger(int32_t AValue, TMode ALast) {
  // ALast has to be the enum's highest value, with no gaps below it; a negative or larger number
  // gives the enumerator with value 0.
  return AValue >= 0 && AValue <= static_cast<int32_t>(ALast) ? static_cast<TMode>(AValue) : TMode{};
}

}  // namespace

// ---- TKVXDrawable ---------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXDrawable)

void TKVXDrawable::LoadFromStream(TStream* AStream) {
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  document->LoadFromStream(AStream);
  // Just the first top-level node is read, whatever its name; a document without nodes leaves the
  // drawable as it was.
  if (const TZRLXMLNode* node = document->Nodes(0)) Load(node, "v");
}

void TKVXDrawable::SaveToStream(TStream* AStream) const {
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  // The "v" has to match the prefix LoadFromStream reads with.
  Save(document->Add("d"), "v", true);
  document->SaveToStream(AStream, TZRLXMLDocumentFormatSettings::Binary());
}

// A drawable without a skin falls back to the active palette, and callers have to expect null from
// that.
IKVXColorPalette* TKVXDrawable::Palette() const noexcept {
  return FSkin != nullptr ? static_cast<IKVXColorPalette*>(FSkin) : ActiveColorPalette();
}

void TKVXDrawable::Draw(HDC DC, const TRect& R) {
  TZRLGdiplusPaintCanvas* canvas = zrGdiplusPaintCanvas();
  canvas->BeginPaint(DC);
  // Ends the painting on leaving, also when the drawing below raises, because the canvas is not
  // this method's own.
  TScopeExit paintEnd([canvas] { canvas->EndPaint(); });
  Draw(canvas->Handle(), R);
}

void TKVXDrawable::Changed() {
  if (FOnChange.Assigned()) FOnChange(this);
}

// ---- TKVXColor ------------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXColor)

void TKVXColor::PublishProperties(TClassPublisher<TKVXColor>& P) {
  P.Property(u"Value", &TKVXColor::Value, &TKVXColor::SetValue);
}

// The colour object reports to ValueChanged, so editing it directly through Value fires the
// drawable's change event as well. The other two constructors build on this one and then set a
// number or a palette ID.
TKVXColor::TKVXColor(TKVXSkin* ASkin)
    : TKVXDrawable(ASkin), FValue(MakeOwned<TKVXSkinColor>(MethodOf<&TKVXColor::ValueChanged>(this))) {}

TKVXColor::TKVXColor(TKVXSkin* ASkin, TAlphaColor AColor) : TKVXColor(ASkin) {
  FValue->SetValue(Variant(static_cast<uint32_t>(AColor)));
}

TKVXColor::TKVXColor(TKVXSkin* ASkin, std::u16string_view AID) : TKVXColor(ASkin) {
  FValue->SetValue(Variant(UnicodeString(AID)));
}

void TKVXColor::Assign(TPersistent* ASource) {
  if (Is<TKVXColor>(ASource)) {
    // Copies into the existing colour object rather than replacing it, so its link to ValueChanged
    // stays in place.
    FValue->Assign(static_cast<TKVXColor*>(ASource)->FValue.get());
    return;
  }
  inherited::Assign(ASource);
}

// The copy belongs to the same skin but has no change handler of its own yet, as Assign carries
// over the colour alone. The cast is there because Assign takes a source that is not const.
TOwned<TKVXDrawable> TKVXColor::Clone() const {
  TOwned<TKVXColor> clone = MakeOwned<TKVXColor>(FSkin);
  clone->Assign(const_cast<TKVXColor*>(this));
  return clone;
}

bool TKVXColor::Equals(const TObject* AObj) const {
  // The exact class is compared first, which makes the cast below valid; a descendant with the
  // same colour is not equal.
  return AObj != nullptr && AObj->ClassType() == ClassType() &&
         FValue->Equals(static_cast<const TKVXColor*>(AObj)->FValue.get());
}

void TKVXColor::Draw(TGpGraphics* ACanvas, const TRect& R) {
  const TGpSolidBrush brush(FValue->AsColor());
  ACanvas->FillRectangle(brush, ToRectF(R));
}

UnicodeString TKVXColor::ToString() const { return Format(u"%s - %s", {ClassName(), FValue->ToString()}); }

void TKVXColor::Load(const TZRLXMLNode* ANode, std::string_view AAttrName) { FValue->Load(ANode, AAttrName); }

void TKVXColor::Save(TZRLXMLNode* ANode, std::string_view AAttrName, bool ACheckForDefaults) const {
  FValue->Save(ANode, AAttrName, ACheckForDefaults);
}

// AValue stays the caller's; its content is assigned to the colour this drawable owns.
void TKVXColor::SetValue(TKVXSkinColor* AValue) { FValue->Assign(AValue); }

void TKVXColor::ValueChanged(TObject* /*ASender*/) { Changed(); }

// ---- TKVXTexture ----------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXTexture)

void TKVXTexture::PublishProperties(TClassPublisher<TKVXTexture>& P) {
  // These defaults agree with what Save leaves out and what Load assumes for a missing attribute,
  // so a change to one of them has to be made in all three places.
  P.Property(u"Opacity", &TKVXTexture::Opacity, &TKVXTexture::SetOpacity).Default(255);
  P.Property(u"Place", &TKVXTexture::Place, &TKVXTexture::SetPlace);
  P.Property(u"SizingMargins", &TKVXTexture::SizingMargins, &TKVXTexture::SetSizingMargins);
  P.Property(u"SizingMode", &TKVXTexture::SizingMode, &TKVXTexture::SetSizingMode)
      .Default(TKVXTextureSizingMode::Margins);
  P.Property(u"StretchMode", &TKVXTexture::StretchMode, &TKVXTexture::SetStretchMode).Default(isStretch);
  P.Property(u"TintColorRef", &TKVXTexture::TintColorRef, &TKVXTexture::SetTintColorRef);
}

// Both rectangles report to PartChanged, so editing them in place through their objects is noticed
// like a call of a setter.
TKVXTexture::TKVXTexture(TKVXSkin* ASkin)
    : TKVXDrawable(ASkin),
      FPlace(MakeOwned<TZRLRect>(MethodOf<&TKVXTexture::PartChanged>(this))),
      FSizingMargins(MakeOwned<TZRLRect>(MethodOf<&TKVXTexture::PartChanged>(this))) {}

void TKVXTexture::Assign(TPersistent* ASource) {
  if (!Is<TKVXTexture>(ASource)) {
    inherited::Assign(ASource);
    return;
  }
  // Goes through the setters, which keeps the colour matrix in step. Changed fires for each
  // property that differs, so one Assign may notify several times. The skin is not copied: a tint
  // name is looked up in this texture's own palette.
  const auto* source = static_cast<TKVXTexture*>(ASource);
  SetSizingMargins(source->SizingMargins());
  SetSizingMode(source->SizingMode());
  SetStretchMode(source->StretchMode());
  SetPlace(source->Place());
  SetTintColorRef(source->TintColorRef());
  SetOpacity(source->Opacity());
}

TOwned<TKVXDrawable> TKVXTexture::Clone() const {
  TOwned<TKVXTexture> clone = MakeOwned<TKVXTexture>(FSkin);
  clone->Assign(const_cast<TKVXTexture*>(this));
  return clone;
}

bool TKVXTexture::Equals(const TObject* AObj) const {
  if (AObj == nullptr || AObj->ClassType() != ClassType()) return false;
  const auto* other = static_cast<const TKVXTexture*>(AObj);
  // Tints are compared by name and not by the colour they stand for, and the skin takes no part.
  return FOpacity == other->FOpacity && FSizingMode == other->FSizingMode && FStretchMode == other->FStretchMode &&
         FTintColorRef == other->FTintColorRef && FPlace->Value() == other->FPlace->Value() &&
         FSizingMargins->Value() == other->FSizingMargins->Value();
}

TSize TKVXTexture::MeasureSize() const { return {zrRectWidth(FPlace->Value()), zrRectHeight(FPlace->Value())}; }

UnicodeString TKVXTexture::ToString() const {
  UnicodeString text = Format(u"%s %s", {ClassName(), FPlace->ToString()});
  if (!FTintColorRef.empty()) text = Format(u"%s %s %s", {text, u"@", FTintColorRef});
  if (FOpacity != 255) text += SkinOpacityPercentText(FOpacity);
  return text;
}

// Missing modes read as 0 and a missing opacity as 255, so loading into a texture already in use
// resets them instead of keeping the old values.
void TKVXTexture::Load(const TZRLXMLNode* ANode, std::string_view AAttrName) {
  const TZRLXMLAttributes* attributes = ANode->Attributes();
  FPlace->SetValue(SkinStrToRect(attributes->GetValue(AAttrName)));
  FSizingMargins->SetValue(SkinStrToRect(attributes->GetValue(AttrName(AAttrName, "_sizing_margins"))));
  SetSizingMode(ModeFromInteger(attributes->GetValueAsInteger(AttrName(AAttrName, "_sizing_mode"), 0),
                                TKVXTextureSizingMode::TiledAreasV));
  SetStretchMode(ModeFromInteger(attributes->GetValueAsInteger(AttrName(AAttrName, "_stretch_mode"), 0), isCenter));
  // Stored as a byte: 300 reads as 44.
  SetOpacity(static_cast<uint8_t>(attributes->GetValueAsInteger(AttrName(AAttrName, "_opacity"), 255)));
  // The "@" in front of the name is dropped.
  const UnicodeString tint = attributes->GetValue(AttrName(AAttrName, "_tint"));
  // An empty value has no first character to drop and is passed on as it is; "@Accent" becomes
  // "Accent".
  SetTintColorRef(tint.empty() ? tint : tint.substr(1));
}

void TKVXTexture::Save(TZRLXMLNode* ANode, std::string_view AAttrName, bool ACheckForDefaults) const {
  // ACheckForDefaults decides just whether an empty texture writes anything. The properties below
  // are left out at their defaults either way, and attributes already on the node are not removed,
  // so ANode should be a new one.
  if (ACheckForDefaults && IsEmpty()) return;
  TZRLXMLAttributes* attributes = ANode->Attributes();
  attributes->SetValue(AAttrName, SkinRectToStr(FPlace->Value()));
  if (FOpacity != 255) attributes->SetValueAsInteger(AttrName(AAttrName, "_opacity"), FOpacity);
  if (!zrRectIsNull(FSizingMargins->Value()))
    attributes->SetValue(AttrName(AAttrName, "_sizing_margins"), SkinRectToStr(FSizingMargins->Value()));
  if (FSizingMode != TKVXTextureSizingMode::Margins)
    attributes->SetValueAsInteger(AttrName(AAttrName, "_sizing_mode"), static_cast<int32_t>(FSizingMode));
  if (FStretchMode != isStretch)
    attributes->SetValueAsInteger(AttrName(AAttrName, "_stretch_mode"), static_cast<int32_t>(FStretchMode));
  if (!FTintColorRef.empty()) attributes->SetValue(AttrName(AAttrName, "_tint"), u'@' + FTintColorRef);
}

// Works out the matrix Draw applies to the atlas pixels. Rows are the source's red, green, blue,
// alpha and a constant; columns are the resulting components. Whoever changes opacity or tint has
// to call this, as Draw refreshes the matrix for tinted textures alone.
void TKVXTexture::UpdateColorMatrix() {
  TAlphaColor tint{0};
  // Without a palette, or with a name the palette does not know, the tint stays 0 and the texture
  // is drawn untinted.
  if (!FTintColorRef.empty())
    if (IKVXColorPalette* palette = Palette()) tint = palette->GetColor(FTintColorRef, TAlphaColor{0});
  const float opacity = static_cast<float>(FOpacity) / 255;
  FColorMatrix = {};
  if (tint != TAlphaColor{0}) {
    // The red, green and blue rows stay zero, so the picture's own colours drop out and the
    // constant row supplies the tint's. What remains of the picture is its alpha, scaled by the
    // opacity: with a pure red tint each pixel turns red and keeps its shape.
    FColorMatrix[3][3] = opacity;
    FColorMatrix[4][0] = static_cast<float>(TAlphaColorHelper::R(tint)) / 255;
    FColorMatrix[4][1] = static_cast<float>(TAlphaColorHelper::G(tint)) / 255;
    FColorMatrix[4][2] = static_cast<float>(TAlphaColorHelper::B(tint)) / 255;
    FColorMatrix[4][4] = static_cast<float>(TAlphaColorHelper::GetComponent(tint, 3)) / 255;
    FHasImageAttributes = true;
  } else if (FOpacity == 255) {
    // An opaque texture without a tint needs no matrix, and Draw then passes no attributes.
    FHasImageAttributes = false;
  } else {
    // The identity matrix keeps the colours, and the alpha cell alone is scaled: an opacity of 128
    // gives 128 / 255, about 0.5.
    for (size_t i = 0; i < 5; ++i) FColorMatrix[i][i] = 1;
    FColorMatrix[3][3] = opacity;
    FHasImageAttributes = true;
  }
}

void TKVXTexture::Draw(TGpGraphics* ACanvas, const TRect& R) {
  if (!ACanvas->IsVisible(ToRectF(R))) return;
  // The palette colour may have changed since the last draw.
  if (!FTintColorRef.empty()) UpdateColorMatrix();
  // The picture lives in the skin's atlas, so a texture without a skin draws nothing.
  if (FSkin == nullptr) return;
  const TGpImage& atlas = FSkin->Texture()->DrawingImage();
  if (atlas.Empty()) return;
  TGpImageAttributes attributes;
  if (FHasImageAttributes)
    for (size_t row = 0; row < 5; ++row)
      for (size_t column = 0; column < 5; ++column) attributes.ColorMatrix.M[row][column] = FColorMatrix[row][column];
  // Points at the local object above, so it must not outlive this call.
  const TGpImageAttributes* applied = FHasImageAttributes ? &attributes : nullptr;

  const TRect& place = FPlace->Value();
  const TRect& margins = FSizingMargins->Value();
  // Without margins, or when the target has the size of the source piece, one call draws the whole
  // piece; splitting would gain nothing at a scale of 1.
  if (zrRectIsNull(margins) || (zrRectWidth(R) == zrRectWidth(place) && zrRectHeight(R) == zrRectHeight(place))) {
    DrawImagePart(ACanvas, atlas, R, FStretchMode, applied, place);
  } else if (FSizingMode == TKVXTextureSizingMode::Margins) {
    TZRLRectParts targets, sources;
    zrRectSplitByMargins(R, margins, place, targets, FStretchMode);
    // Target and source are split by the same margins, so that parts with the same index belong
    // together in the loop below.
    zrRectSplitByMargins(place, margins, place, sources, FStretchMode);
    for (size_t i = 0; i < targets.size(); ++i) DrawImagePart(ACanvas, atlas, targets[i], FStretchMode, applied, sources[i]);
  } else {
    // In the tiled modes the four margin values describe the tiled areas instead of the borders.
    const TZRLSkinImageTiledAreas areas = TZRLSkinImageTiledAreas::FormRect(margins);
    const TZRLSkinImageTiledAreasMode mode =
        FSizingMode == TKVXTextureSizingMode::TiledAreasH ? tpmHorizontal : tpmVertical;
    TZRLSkinImageTiledParts targets, sources;
    zrCalculateTiledAreaParts(R, areas, zrRectWidth(place), zrRectHeight(place), mode, targets);
    zrCalculateTiledAreaParts(place, areas, zrRectWidth(place), zrRectHeight(place), mode, sources);
    // Parts are stretched here whatever FStretchMode says; that property counts in the other two
    // branches.
    for (size_t i = 0; i < targets.size(); ++i) DrawImagePart(ACanvas, atlas, targets[i], isStretch, applied, sources[i]);
  }
}

void TKVXTexture::SetOpacity(uint8_t AValue) {
  if (AValue == FOpacity) return;
  FOpacity = AValue;
  // Has to run before Changed, because a handler may redraw at once and Draw does not refresh the
  // matrix of an untinted texture.
  UpdateColorMatrix();
  Changed();
}

void TKVXTexture::SetSizingMode(TKVXTextureSizingMode AValue) {
  if (AValue == FSizingMode) return;
  FSizingMode = AValue;
  Changed();
}

void TKVXTexture::SetStretchMode(TZRLStretchMode AValue) {
  if (AValue == FStretchMode) return;
  FStretchMode = AValue;
  Changed();
}

void TKVXTexture::SetTintColorRef(const UnicodeString& AValue) {
  if (AValue == FTintColorRef) return;
  FTintColorRef = AValue;
  // Needed above all when the tint is cleared: Draw skips the refresh for an empty name and would
  // go on using the old tint's matrix.
  UpdateColorMatrix();
  Changed();
}

// Place and margins do not enter the colour matrix, so telling the owner is enough.
void TKVXTexture::PartChanged(TObject* /*ASender*/) { Changed(); }

// ---- TKVXDrawableList -----------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXDrawableList)

int32_t TKVXDrawableList::Add(TOwned<TKVXDrawable> ADrawable) {
  // Null is not stored; -1 tells the caller that nothing was added.
  if (!ADrawable) return -1;
  return TZRLObjectList<TKVXDrawable>::Add(std::move(ADrawable));
}

void TKVXDrawableList::Assign(const TKVXDrawableList* ASource) {
  // Clearing first would empty the source when a list is assigned to itself. A null source leaves
  // this list empty.
  if (ASource == this) return;
  Clear();
  if (ASource == nullptr) return;
  // Each item is cloned, so the two lists share no drawables. Colours and textures keep the skin
  // of the source's items, not this list's.
  for (TKVXDrawable* item : *ASource) Add(item->Clone());
}

TOwned<TKVXDrawableList> TKVXDrawableList::Clone() const {
  TOwned<TKVXDrawableList> clone = MakeOwned<TKVXDrawableList>(FSkin);
  clone->Assign(this);
  return clone;
}

bool TKVXDrawableList::Equals(const TObject* AObj) const {
  const auto* other = Cast<TKVXDrawableList>(AObj);
  if (other == nullptr || other->Count() != Count()) return false;
  // Order counts: the same drawables in another order make unequal lists.
  for (int32_t i = 0; i < Count(); ++i)
    if (!GetItem(i)->Equals(other->GetItem(i))) return false;
  return true;
}

void TKVXDrawableList::LoadFromStream(TStream* AStream) {
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  document->LoadFromStream(AStream);
  // Read aside, so that a stream that fails halfway leaves the list as it was.
  std::vector<TOwned<TKVXDrawable>> items;
  const TZRLXMLNode* root = document->Nodes(0);
  // A document with no root, or with a root of another name, raises nothing and ends in an empty
  // list.
  if (root != nullptr && root->NodeName() == "r") {
    for (int32_t i = 0; i < root->Count(); ++i) {
      const TZRLXMLNode* node = root->Nodes(i);
      const UnicodeString className = node->Attributes()->GetValue("class");
      TClass drawableClass = FindClass(className);
      // The class name comes from the stream, so it has to be checked before CreateObject makes an
      // object that is then treated as a drawable.
      if (!drawableClass->InheritsFrom(TKVXDrawable::StaticClass()))
        throw EInvalidCast(Format(u"Class \"%s\" is not valid class", {className}));
      TOwned<TKVXDrawable> drawable(CreateObject<TKVXDrawable>(drawableClass, FSkin));
      drawable->Load(node, "v");
      items.push_back(std::move(drawable));
    }
  }
  // All reading is over by now, so the old items can go.
  Clear();
  for (TOwned<TKVXDrawable>& item : items) Add(std::move(item));
}

void TKVXDrawableList::SaveToStream(TStream* AStream) const {
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  TZRLXMLNode* root = document->Add("r");
  for (TKVXDrawable* item : *this) {
    TZRLXMLNode* node = root->Add("d");
    // LoadFromStream finds the class to create by this name, so renaming a drawable class makes
    // streams written earlier unreadable.
    node->Attributes()->SetValue("class", item->ClassName());
    item->Save(node, "v", true);
  }
  document->SaveToStream(AStream, TZRLXMLDocumentFormatSettings::Binary());
}

ZRL_IMPLEMENT_CLASS(TKVXTextColorList)

TKVXSkinColor* TKVXTextColorList::Add() {
  TOwned<TKVXColor> color = MakeOwned<TKVXColor>(Skin());
  // Fetched before the move below empties color. The colour object then lives on in the list, and
  // the returned pointer is good as long as its item stays there.
  TKVXSkinColor* value = color->Value();
  // The conversion to the base owner selects the Add that takes a drawable, not this method again.
  Add(TOwned<TKVXDrawable>(std::move(color)));
  return value;
}

TKVXSkinColor* TKVXTextColorList::Colors(int32_t AIndex) const { return As<TKVXColor>(GetItem(AIndex))->Value(); }

void TKVXTextColorList::SetColors(int32_t AIndex, TKVXSkinColor* AValue) {
  As<TKVXColor>(GetItem(AIndex))->SetValue(AValue);
}

ZRL_IMPLEMENT_CLASS(TKVXTextureList)

// ---- Drawing helpers ------------------------------------------------------------------------------

void DrawImagePart(TGpGraphics* ACanvas, const TGpImage& AImage, const TRect& ATargetRect,
                   TZRLStretchMode AStretchMode, const TGpImageAttributes* AAttributes, const TRect& ASourceRect) {
  if (ATargetRect.IsEmpty()) return;
  // A part the picture does not hold draws nothing, as the canvas answers for it.
  if (AStretchMode != isTile) {
    ACanvas->DrawImage(AImage, ToRectF(ATargetRect), ASourceRect, AAttributes);
    return;
  }
  const int32_t width = zrRectWidth(ASourceRect);
  const int32_t height = zrRectHeight(ASourceRect);
  // Tiles without a width or height could not cover anything and would make the divisions below
  // divide by zero.
  if (width <= 0 || height <= 0) return;
  // Rounded up so that the last tile covers the rest: a target 100 wide with tiles of 30 takes 4
  // columns, and the clip cuts off the 20 pixels beyond its edge.
  const int32_t columns = zrCeilDiv(zrRectWidth(ATargetRect), width);
  const int32_t rows = zrCeilDiv(zrRectHeight(ATargetRect), height);
  ACanvas->SaveClip();
  TScopeExit clipRestore([ACanvas] { ACanvas->RestoreClip(); });
  // Intersecting rather than replacing keeps the caller's own clip in force.
  ACanvas->IntersectClip(ToRectF(ATargetRect));
  for (int32_t row = 0; row < rows; ++row) {
    const int32_t top = ATargetRect.Top + row * height;
    for (int32_t column = 0; column < columns; ++column) {
      const int32_t left = ATargetRect.Left + column * width;
      ACanvas->DrawImage(AImage, ToRectF(TRect(left, top, left + width, top + height)), ASourceRect, AAttributes);
    }
  }
}

void DrawBitmapLayer(TGpGraphics* ACanvas, TZRLBitmapLayer* ALayer, const TRect& R) {
  if (ALayer == nullptr || ALayer->Empty()) return;
  TGpImage image;
  // The row length is four bytes per pixel, and the layer's colours are handed over as already
  // multiplied by their alpha. If no image can be made, nothing is drawn.
  if (TGpImage::Create(ALayer->Width(), ALayer->Height(), ALayer->Width() * 4,
                       reinterpret_cast<uint8_t*>(ALayer->Colors()), TAlphaRepresentation::Premultiplied,
                       image) != TGpStatus::Ok)
    return;
  ACanvas->DrawImage(image, ToRectF(R), ALayer->ClientRect());
}

// Alignments are 0 for near, 1 for centre and 2 for far; other numbers count as near. Trailing
// spaces are measured, so they shift centred and far-aligned text.
void DrawSkinText(TGpGraphics* ACanvas, std::u16string_view AText, const TRect& R, TAlphaColor AColor, TFont* AFont,
                  int32_t AHorzAlignment, int32_t AVertAlignment, bool AWordWrap) {
  static constexpr TGpStringAlignment kAlignments[] = {saNear, saCenter, saFar};
  const auto alignment = [](int32_t AValue) {
    return AValue >= 0 && AValue <= 2 ? kAlignments[AValue] : saNear;
  };
  TGpStringFormat format;
  format.Flags = sffMeasureTrailingSpaces;
  if (!AWordWrap) format.Flags |= sffNoWrap;
  format.Alignment = alignment(AHorzAlignment);
  format.LineAlignment = alignment(AVertAlignment);
  ACanvas->DrawString(AText, AFont->Handle(), ToRectF(R), format, AColor);
}

float ScaleByCanvas(const TGpGraphics* ACanvas, float AValue) {
  const TGpMatrix& transform = ACanvas->Transform();
  // Subtracting the mapped origin removes the canvas's offset: with a scale of 1.5 and an offset
  // of 40, 41.5 - 40 = 1.5, so a value of 10 becomes 15. Just the horizontal direction is
  // measured.
  const float scale = transform.TransformPoint(TPointF{1, 0}).X - transform.TransformPoint(TPointF{0, 0}).X;
  return AValue * scale;
}
