#pragma once
// What a view property paints: a colour, or a texture (a rectangle of the skin's texture atlas with
// sizing margins, sizing and stretch modes, an opacity and a tint from the palette). Drawables are
// stored as attributes of a view's element under the property's attribute name, and travel as a
// small binary XML stream through the clipboard and the undo commands.

#include <array>
#include <cstdint>
#include <string_view>

#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Types.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"
#include "ZRL/Base/ZRL.Geometry.h"

class TKVXSkin;
class TZRLBitmapLayer;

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
  // Paints into R.
  virtual void Draw(TGpGraphics* ACanvas, const TRect& R) = 0;
  virtual void Load(const TZRLXMLNode* ANode, std::string_view AAttrName) = 0;
  // With ACheckForDefaults, values equal to their defaults (or an empty drawable) are left out.
  virtual void Save(TZRLXMLNode* ANode, std::string_view AAttrName, bool ACheckForDefaults) const = 0;

  // An XML document in any of its forms; the drawable is loaded from its first top-level element
  // with the prefix "v". A document without an element leaves the drawable as it is.
  void LoadFromStream(TStream* AStream);
  // A binary XML document whose one element "d" carries the attributes with the prefix "v",
  // defaults left out.
  void SaveToStream(TStream* AStream) const;
  // Paints into R of DC through the shared paint canvas.
  void Draw(HDC DC, const TRect& R);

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
  using TKVXDrawable::Draw;
  // Fills R with the colour.
  void Draw(TGpGraphics* ACanvas, const TRect& R) override;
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
  using TKVXDrawable::Draw;
  // The place of the skin's atlas: whole when there are no sizing margins or R has the place's
  // size; otherwise in nine parts by the margins, or in five along the tiled areas. Nothing when R
  // cannot be seen or the skin has no atlas.
  void Draw(TGpGraphics* ACanvas, const TRect& R) override;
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

// Drawables of one skin in order, owned: a view's state skins and colours. Its stream (clipboard and
// undo form) is a binary XML document "r" with one "d" per drawable, naming its class in "class" and
// carrying its attributes with the prefix "v".
class TKVXDrawableList : public TZRLObjectList<TKVXDrawable> {
  ZRL_CLASS(TKVXDrawableList, TZRLObjectList)

 public:
  explicit TKVXDrawableList(TKVXSkin* ASkin) : TZRLObjectList<TKVXDrawable>(true), FSkin(ASkin) {}

  using TZRLObjectList<TKVXDrawable>::Add;
  // Appends; nil is ignored.
  int32_t Add(TOwned<TKVXDrawable> ADrawable);
  // Clones of ASource's drawables in place of this list's; nothing for the list itself.
  void Assign(const TKVXDrawableList* ASource);
  // A new list of the same skin with clones of the drawables.
  TOwned<TKVXDrawableList> Clone() const;
  // A drawable list with as many drawables, each equal to the one at its index.
  bool Equals(const TObject* AObj) const override;

  // The list read from a document in any of its forms. A document without "r" on top gives an
  // empty list. A class the registry does not hold raises its class-not-found error, a registered
  // class that is no drawable 'Class "%s" is not valid class'; a failed read leaves the list as it
  // was.
  void LoadFromStream(TStream* AStream);
  void SaveToStream(TStream* AStream) const;

  TKVXSkin* Skin() const noexcept { return FSkin; }

 private:
  TKVXSkin* FSkin;
};

// Colours: Colors(i) reads and writes the item's colour value.
class TKVXTextColorList : public TKVXDrawableList {
  ZRL_CLASS(TKVXTextColorList, TKVXDrawableList)

 public:
  using TKVXDrawableList::TKVXDrawableList;

  using TKVXDrawableList::Add;
  // Appends an empty colour of the list's skin and answers its value for the caller to fill in.
  TKVXSkinColor* Add();
  // Raises the list's range error for an index out of range, and EInvalidCast for an item that is
  // no colour.
  TKVXSkinColor* Colors(int32_t AIndex) const;
  void SetColors(int32_t AIndex, TKVXSkinColor* AValue);
};

class TKVXTextureList : public TKVXDrawableList {
  ZRL_CLASS(TKVXTextureList, TKVXDrawableList)

 public:
  using TKVXDrawableList::TKVXDrawableList;
};

// ---- Drawing helpers of the views ----

// ASourceRect of AImage into ATargetRect: with isTile repeated at its own size from the top left,
// row by row, as often as needed to cover the target and clipped to it (a source without width or
// height draws nothing); otherwise stretched. AAttributes (may be nil) apply to every draw.
void DrawImagePart(TGpGraphics* ACanvas, const TGpImage& AImage, const TRect& ATargetRect,
                   TZRLStretchMode AStretchMode, const TGpImageAttributes* AAttributes, const TRect& ASourceRect);
// The premultiplied layer, whole, stretched into R; its pixels are not copied.
void DrawBitmapLayer(TGpGraphics* ACanvas, TZRLBitmapLayer* ALayer, const TRect& R);
// AText in R in AColor and AFont; alignments 0, 1 and 2 are near, centre and far; trailing spaces
// count; lines wrap only with AWordWrap.
void DrawSkinText(TGpGraphics* ACanvas, std::u16string_view AText, const TRect& R, TAlphaColor AColor, TFont* AFont,
                  int32_t AHorzAlignment, int32_t AVertAlignment, bool AWordWrap);
// AValue times the horizontal scale of the canvas's world transform.
float ScaleByCanvas(const TGpGraphics* ACanvas, float AValue);
