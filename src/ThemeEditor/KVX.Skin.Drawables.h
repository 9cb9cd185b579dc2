#pragma once
// What a view property paints: a colour, or a texture (a rectangle of the skin's texture atlas with
// sizing margins, sizing and stretch modes, an opacity and a tint from the palette). Drawables are
// stored as attributes of a view's element under the property's attribute name, and travel as a
// small binary XML stream through the clipboard and the undo commands.

#include <array>
#include <cstdint>
#include <string_view>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Types.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"
#include "ZRL/Base/ZRL.Geometry.h"

class TKVXSkin;

class TKVXDrawable : public TZRLUnknownPersistent {
  ZRL_CLASS(TKVXDrawable, TZRLUnknownPersistent)

 public:
  // The class registry makes every drawable class with its skin.
  using FactorySignature = TFactorySignature<TKVXSkin*>;

  explicit TKVXDrawable(TKVXSkin* ASkin) : FSkin(ASkin) {}

  // A drawable of the same class and skin, assigned from this one.
  virtual TOwned<TKVXDrawable> Clone() const = 0;
  virtual bool IsEmpty() const = 0;
  // The natural size.
  virtual TSize MeasureSize() const = 0;
  virtual void Load(const TZRLXMLNode* ANode, std::string_view AAttrName) = 0;
  // With ACheckForDefaults, values equal to their defaults (or an empty drawable) are left out.
  virtual void Save(TZRLXMLNode* ANode, std::string_view AAttrName, bool ACheckForDefaults) const = 0;

  // An XML document in any of its forms; the drawable is loaded from its first top-level element
  // with the prefix "v". A document without an element leaves the drawable as it is.
  void LoadFromStream(TStream* AStream);
  // A binary XML document whose one element "d" carries the attributes with the prefix "v",
  // defaults left out.
  void SaveToStream(TStream* AStream) const;

  TKVXSkin* Skin() const noexcept { return FSkin; }
  const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
  void SetOnChange(TNotifyEvent AValue) { FOnChange = std::move(AValue); }

 protected:
  virtual void Changed();
  // The palette the drawable's palette names resolve against: its skin's, or the active one for a
  // drawable without a skin.
  IKVXColorPalette* Palette() const noexcept;

  TKVXSkin* FSkin;

 private:
  TNotifyEvent FOnChange;
};

class TKVXColor : public TKVXDrawable {
  ZRL_CLASS(TKVXColor, TKVXDrawable)
  ZRL_PUBLISHED(TKVXColor)

 public:
  // An empty colour.
  explicit TKVXColor(TKVXSkin* ASkin);
  // A fixed colour.
  TKVXColor(TKVXSkin* ASkin, TAlphaColor AColor);
  // A reference to the palette colour AID.
  TKVXColor(TKVXSkin* ASkin, std::u16string_view AID);

  // Only from a TKVXColor.
  void Assign(TPersistent* ASource) override;
  TOwned<TKVXDrawable> Clone() const override;
  bool Equals(const TObject* AObj) const override;
  bool IsEmpty() const override { return FValue->IsEmpty(); }
  TSize MeasureSize() const override { return {}; }
  // "TKVXColor - " and the colour's text.
  UnicodeString ToString() const override;
  void Load(const TZRLXMLNode* ANode, std::string_view AAttrName) override;
  void Save(TZRLXMLNode* ANode, std::string_view AAttrName, bool ACheckForDefaults) const override;

  TKVXSkinColor* Value() const noexcept { return FValue.get(); }
  // Copies AValue into the own colour.
  void SetValue(TKVXSkinColor* AValue);

 private:
  void ValueChanged(TObject* ASender);

  TOwned<TKVXSkinColor> FValue;
};

enum class TKVXTextureSizingMode : uint8_t { Margins, TiledAreasH, TiledAreasV };
ZRL_DECLARE_TYPE_INFO(TKVXTextureSizingMode);

// Rows are the input channels red, green, blue, alpha and a constant; columns the output channels.
using TKVXColorMatrix = std::array<std::array<float, 5>, 5>;

class TKVXTexture : public TKVXDrawable {
  ZRL_CLASS(TKVXTexture, TKVXDrawable)
  ZRL_PUBLISHED(TKVXTexture)

 public:
  // Opacity 255, place and margins zero, Margins, isStretch, no tint.
  explicit TKVXTexture(TKVXSkin* ASkin);

  // Only from a TKVXTexture, through the setters.
  void Assign(TPersistent* ASource) override;
  TOwned<TKVXDrawable> Clone() const override;
  bool Equals(const TObject* AObj) const override;
  // The place is all zero.
  bool IsEmpty() const override { return zrRectIsNull(FPlace->Value()); }
  // The place's width and height.
  TSize MeasureSize() const override;
  // "TKVXTexture 1,2,3,4", then " @ tint" with a tint and ".50%" below full opacity.
  UnicodeString ToString() const override;
  void Load(const TZRLXMLNode* ANode, std::string_view AAttrName) override;
  void Save(TZRLXMLNode* ANode, std::string_view AAttrName, bool ACheckForDefaults) const override;

  // Rebuilds the matrix from the tint's palette colour and the opacity: with a tint every pixel
  // takes its colour, keeping its own alpha scaled by the opacity; without one only the alpha is
  // scaled, and at full opacity no matrix applies.
  void UpdateColorMatrix();
  // nullptr while the texture is drawn unchanged.
  const TKVXColorMatrix* ColorMatrix() const noexcept { return FHasImageAttributes ? &FColorMatrix : nullptr; }

  uint8_t Opacity() const noexcept { return FOpacity; }
  void SetOpacity(uint8_t AValue);
  TZRLRect* Place() const noexcept { return FPlace.get(); }
  void SetPlace(TZRLRect* AValue) { FPlace->Assign(AValue); }
  TZRLRect* SizingMargins() const noexcept { return FSizingMargins.get(); }
  void SetSizingMargins(TZRLRect* AValue) { FSizingMargins->Assign(AValue); }
  TKVXTextureSizingMode SizingMode() const noexcept { return FSizingMode; }
  void SetSizingMode(TKVXTextureSizingMode AValue);
  TZRLStretchMode StretchMode() const noexcept { return FStretchMode; }
  void SetStretchMode(TZRLStretchMode AValue);
  const UnicodeString& TintColorRef() const noexcept { return FTintColorRef; }
  void SetTintColorRef(const UnicodeString& AValue);

 private:
  void PartChanged(TObject* ASender);

  TKVXColorMatrix FColorMatrix{};
  bool FHasImageAttributes = false;
  uint8_t FOpacity = 255;
  TOwned<TZRLRect> FPlace;
  TOwned<TZRLRect> FSizingMargins;
  TKVXTextureSizingMode FSizingMode = TKVXTextureSizingMode::Margins;
  TZRLStretchMode FStretchMode = isStretch;
  UnicodeString FTintColorRef;
};
