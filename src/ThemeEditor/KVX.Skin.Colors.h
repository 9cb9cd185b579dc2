#pragma once
// Colours of a skin: fixed ARGB values or references to a named colour of the skin's palette, the
// palette itself, the interface references are resolved through, and the small text forms the skin
// files use for colours, rectangles and sizes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/Classes/Persistent.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/Types.h"
#include "Platform/System/Variant.h"
#include "ZRL/Base/ZRL.Classes.Collections.Dictionary.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"

// Resolves palette references by name. The open project's skin answers it; so does an editor of a
// palette copy while it is open.
class IKVXColorPalette : public virtual IInterface {
  ZRL_INTERFACE_ID(IKVXColorPalette, "{47A2D1C3-CB13-48BD-AB61-B8755F20400B}")
 public:
  virtual TAlphaColor GetColor(std::u16string_view AName, TAlphaColor ADefault) = 0;
};

// The palette every reference resolves against; nullptr while no project is loaded. The reference
// is borrowed: whoever sets it clears it before its palette goes.
IKVXColorPalette* ActiveColorPalette() noexcept;
void SetActiveColorPalette(IKVXColorPalette* AValue);

// A fixed ARGB colour or a reference to a palette colour, with an opacity that applies to
// references only (a fixed colour carries its own alpha).
class TKVXSkinColor : public TPersistent {
  ZRL_CLASS(TKVXSkinColor, TPersistent)
  ZRL_PUBLISHED(TKVXSkinColor)

 public:
  // Null, opacity 255.
  explicit TKVXSkinColor(TNotifyEvent ANotify = {});

  // Only from another TKVXSkinColor; anything else is ignored. One change event.
  void Assign(TPersistent* ASource) override;
  // A copy without change event.
  TOwned<TKVXSkinColor> Clone() const;
  // The same opacity and the same text of the value (names compared exactly).
  bool Equals(const TObject* AObj) const override;
  // The name, or the colour's hex text; a used opacity follows as ".50%".
  UnicodeString ToString() const override;

  bool IsNull() const noexcept { return FValue.IsNull(); }
  // Null, a reference without a name, or the colour 0.
  bool IsEmpty() const;
  // A reference below full opacity.
  bool IsOpacityUsed() const noexcept { return FValueIsReference && FOpacity < 255; }

  // A reference resolved through the active palette (0 without one), its alpha scaled by a used
  // opacity; a fixed colour as it is, Null as 0.
  TAlphaColor AsColor() const;

  // The attribute AAttrName (absent: Null) and its opacity in AAttrName + "_opacity" (absent: 255).
  void Load(const TZRLXMLNode* ANode, std::string_view AAttrName);
  // With ACheckForDefaults an empty colour writes nothing.
  void Save(TZRLXMLNode* ANode, std::string_view AAttrName, bool ACheckForDefaults) const;

  int32_t Opacity() const noexcept { return FOpacity; }
  // Clamped to 0..255; a change fires the event.
  void SetOpacity(int32_t AValue);
  // Integer 0 while Null; otherwise the ARGB value as a Cardinal, or the referenced name.
  Variant Value() const;
  // Null (or Empty), a number (the ARGB bits) or a text (a palette name). Always fires the event.
  void SetValue(const Variant& AValue);
  bool ValueIsReference() const noexcept { return FValueIsReference; }

  const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
  void SetOnChange(TNotifyEvent AValue) { FOnChange = std::move(AValue); }

 private:
  void Changed();

  int32_t FOpacity = 255;
  Variant FValue = Variant::Null();
  bool FValueIsReference = false;
  TNotifyEvent FOnChange;
};

// Named colours, owning them. Names compare by the comparer given (case-sensitive without one).
class TKVXSkinColorPalette : public TZRLDictionary<UnicodeString, TKVXSkinColor*> {
  ZRL_CLASS(TKVXSkinColorPalette, TZRLDictionary)

 public:
  explicit TKVXSkinColorPalette(IRef<IEqualityComparer<UnicodeString>> AComparer = nullptr);

  // Unless ASource is this palette: empties itself, then adds a copy of each of its colours.
  void Assign(const TKVXSkinColorPalette* ASource);
  // A copy with the same name comparison.
  TOwned<TKVXSkinColorPalette> Clone() const;
  // The same count, and each colour of AObj is here under its name and equal.
  bool Equals(const TObject* AObj) const override;

  // The named colour resolved, or ADefault when absent. A colour met again while it is being
  // resolved (references running in a circle) gives 0.
  TAlphaColor GetColor(std::u16string_view AName, TAlphaColor ADefault) const;

  // Each child element is a colour: its "name", its "value" (and opacity); a name already here is
  // replaced.
  void Append(const TZRLXMLNode* ANode);
  // Empties the palette, then appends.
  void Load(const TZRLXMLNode* ANode);
  // One "color" child per colour, in ordinal name order, so that equal palettes write equal files.
  void Save(TZRLXMLNode* ANode) const;

 private:
  IRef<IEqualityComparer<UnicodeString>> FComparer;
  // The colours being resolved now, innermost last.
  mutable std::vector<const TKVXSkinColor*> FResolving;
};

// Text forms of the skin files. Numbers are decimal, one blank apart; a number that is missing or
// no integer reads as 0.
TAlphaColor SkinStrToColor(std::u16string_view AText);
// "alpha red green blue".
UnicodeString SkinColorToStr(TAlphaColor AColor);
// "@name" is a reference (the name as text); anything else a colour (its ARGB bits as a Cardinal).
Variant SkinStrToColorValue(std::u16string_view AText);
TRect SkinStrToRect(std::u16string_view AText);
// "left top right bottom".
UnicodeString SkinRectToStr(const TRect& ARect);
TSize SkinStrToSize(std::u16string_view AText);
// "width height".
UnicodeString SkinSizeToStr(const TSize& ASize);
// How the texts of colours and drawables show an opacity: "." and its share of 255 as a rounded
// percentage, "%" (".50%" for 128).
UnicodeString SkinOpacityPercentText(int32_t AOpacity);
