#include "ThemeEditor/KVX.Skin.Drawables.h"

#include "Platform/System/Format.h"
#include "Platform/System/Properties.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"

ZRL_IMPLEMENT_ENUM(TKVXTextureSizingMode, u"Margins", u"TiledAreasH", u"TiledAreasV")

namespace {
std::string AttrName(std::string_view APrefix, std::string_view ASuffix) {
  std::string name(APrefix);
  name += ASuffix;
  return name;
}

// A mode stored as an integer; one the type does not have reads as the default, so that a hostile
// file cannot put an unnamed value into the model.
template <class TMode>
TMode ModeFromInteger(int32_t AValue, TMode ALast) {
  return AValue >= 0 && AValue <= static_cast<int32_t>(ALast) ? static_cast<TMode>(AValue) : TMode{};
}
}  // namespace

// ---- TKVXDrawable ---------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXDrawable)

void TKVXDrawable::LoadFromStream(TStream* AStream) {
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  document->LoadFromStream(AStream);
  if (const TZRLXMLNode* node = document->Nodes(0)) Load(node, "v");
}

void TKVXDrawable::SaveToStream(TStream* AStream) const {
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  Save(document->Add("d"), "v", true);
  document->SaveToStream(AStream, TZRLXMLDocumentFormatSettings::Binary());
}

IKVXColorPalette* TKVXDrawable::Palette() const noexcept {
  return FSkin != nullptr ? static_cast<IKVXColorPalette*>(FSkin) : ActiveColorPalette();
}

void TKVXDrawable::Changed() {
  if (FOnChange.Assigned()) FOnChange(this);
}

// ---- TKVXColor ------------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXColor)

void TKVXColor::PublishProperties(TClassPublisher<TKVXColor>& P) {
  P.Property(u"Value", &TKVXColor::Value, &TKVXColor::SetValue);
}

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
    FValue->Assign(static_cast<TKVXColor*>(ASource)->FValue.get());
    return;
  }
  inherited::Assign(ASource);
}

TOwned<TKVXDrawable> TKVXColor::Clone() const {
  TOwned<TKVXColor> clone = MakeOwned<TKVXColor>(FSkin);
  clone->Assign(const_cast<TKVXColor*>(this));
  return clone;
}

bool TKVXColor::Equals(const TObject* AObj) const {
  return AObj != nullptr && AObj->ClassType() == ClassType() &&
         FValue->Equals(static_cast<const TKVXColor*>(AObj)->FValue.get());
}

UnicodeString TKVXColor::ToString() const { return Format(u"%s - %s", {ClassName(), FValue->ToString()}); }

void TKVXColor::Load(const TZRLXMLNode* ANode, std::string_view AAttrName) { FValue->Load(ANode, AAttrName); }

void TKVXColor::Save(TZRLXMLNode* ANode, std::string_view AAttrName, bool ACheckForDefaults) const {
  FValue->Save(ANode, AAttrName, ACheckForDefaults);
}

void TKVXColor::SetValue(TKVXSkinColor* AValue) { FValue->Assign(AValue); }

void TKVXColor::ValueChanged(TObject* /*ASender*/) { Changed(); }

// ---- TKVXTexture ----------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXTexture)

void TKVXTexture::PublishProperties(TClassPublisher<TKVXTexture>& P) {
  P.Property(u"Opacity", &TKVXTexture::Opacity, &TKVXTexture::SetOpacity).Default(255);
  P.Property(u"Place", &TKVXTexture::Place, &TKVXTexture::SetPlace);
  P.Property(u"SizingMargins", &TKVXTexture::SizingMargins, &TKVXTexture::SetSizingMargins);
  P.Property(u"SizingMode", &TKVXTexture::SizingMode, &TKVXTexture::SetSizingMode)
      .Default(TKVXTextureSizingMode::Margins);
  P.Property(u"StretchMode", &TKVXTexture::StretchMode, &TKVXTexture::SetStretchMode).Default(isStretch);
  P.Property(u"TintColorRef", &TKVXTexture::TintColorRef, &TKVXTexture::SetTintColorRef);
}

TKVXTexture::TKVXTexture(TKVXSkin* ASkin)
    : TKVXDrawable(ASkin),
      FPlace(MakeOwned<TZRLRect>(MethodOf<&TKVXTexture::PartChanged>(this))),
      FSizingMargins(MakeOwned<TZRLRect>(MethodOf<&TKVXTexture::PartChanged>(this))) {}

void TKVXTexture::Assign(TPersistent* ASource) {
  if (!Is<TKVXTexture>(ASource)) {
    inherited::Assign(ASource);
    return;
  }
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
  SetTintColorRef(tint.empty() ? tint : tint.substr(1));
}

void TKVXTexture::Save(TZRLXMLNode* ANode, std::string_view AAttrName, bool ACheckForDefaults) const {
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

void TKVXTexture::UpdateColorMatrix() {
  TAlphaColor tint{0};
  if (!FTintColorRef.empty())
    if (IKVXColorPalette* palette = Palette()) tint = palette->GetColor(FTintColorRef, TAlphaColor{0});
  const float opacity = static_cast<float>(FOpacity) / 255;
  FColorMatrix = {};
  if (tint != TAlphaColor{0}) {
    FColorMatrix[3][3] = opacity;
    FColorMatrix[4][0] = static_cast<float>(TAlphaColorHelper::R(tint)) / 255;
    FColorMatrix[4][1] = static_cast<float>(TAlphaColorHelper::G(tint)) / 255;
    FColorMatrix[4][2] = static_cast<float>(TAlphaColorHelper::B(tint)) / 255;
    FColorMatrix[4][4] = static_cast<float>(TAlphaColorHelper::GetComponent(tint, 3)) / 255;
    FHasImageAttributes = true;
  } else if (FOpacity == 255) {
    FHasImageAttributes = false;
  } else {
    for (size_t i = 0; i < 5; ++i) FColorMatrix[i][i] = 1;
    FColorMatrix[3][3] = opacity;
    FHasImageAttributes = true;
  }
}

void TKVXTexture::SetOpacity(uint8_t AValue) {
  if (AValue == FOpacity) return;
  FOpacity = AValue;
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
  UpdateColorMatrix();
  Changed();
}

void TKVXTexture::PartChanged(TObject* /*ASender*/) { Changed(); }
