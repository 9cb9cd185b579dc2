/*
 * Turns the colour texts of a skin file into colours that can be drawn and back again, and
 * resolves named colours through one process-wide active palette. A loaded colour is either 32
 * fixed bits or a name. Names are looked up each time AsColor runs, so a change in the active
 * palette shows without reloading. A name can lead to a colour that is itself a name, and the
 * palette keeps a stack of the colours in progress to stop circles. Texts are read leniently: what
 * cannot be parsed becomes 0 and raises nothing.
 */
#include "ThemeEditor/KVX.Skin.Colors.h"

#include <algorithm>

#include "Platform/System/Format.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Properties.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"

namespace {
// A function-local static is built on first use, so the slot is ready even when another unit's
// static initialisation asks for it. Getter and setter share it through the returned reference.
IRef<IKVXColorPalette>& ActivePaletteSlot() noexcept {
  static IRef<IKVXColorPalette> slot;
  return slot;
}

// Rounded to the nearest integer; the odd divisor leaves no halves.
int32_t ScaleByOpacity(int32_t AValue, int32_t AOpacity) noexcept { return (AValue * AOpacity + 127) / 255; }

std::string OpacityAttrName(std::string_view AAttrName) { return std::string(AAttrName) + "_opacity"; }

// The number up to the first blank (or the end), removed with that blank; 0 when it is no integer.
int32_t ExtractIntToken(std::u16string_view& AText) {
  // Without a blank, find gives npos and substr takes the whole rest. Two blanks in a row enclose
  // an empty token, so "1  2" reads as 1, 0, 2.
  const size_t blank = AText.find(u' ');
  const std::u16string_view token = AText.substr(0, blank);
  AText = blank == std::u16string_view::npos ? std::u16string_view() : AText.substr(blank + 1);
  int32_t value = 0;
  return TryStrToInt(token, value) ? value : 0;
}

uint32_t ColorBits(TAlphaColor AColor) noexcept { return static_cast<uint32_t>(AColor); }
}  // namespace

IKVXColorPalette* ActiveColorPalette() noexcept { return ActivePaletteSlot().get(); }

// Fires no OnChange on any colour, so whoever shows resolved references has to refresh them
// itself. The previous palette is not returned; a caller that wants to restore it reads it first.
void SetActiveColorPalette(IKVXColorPalette* AValue) { ActivePaletteSlot() = IRef<IKVXColorPalette>(AValue); }

// ---- TKVXSkinColor --------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinColor)

void TKVXSkinColor::PublishProperties(TClassPublisher<TKVXSkinColor>& P) {
  P.Property(u"Opacity", &TKVXSkinColor::Opacity, &TKVXSkinColor::SetOpacity).Default(255);
  P.Property(u"Value", &TKVXSkinColor::Value, &TKVXSkinColor::SetValue);
}

TKVXSkinColor::TKVXSkinColor(TNotifyEvent ANotify) : FOnChange(std::move(ANotify)) {}

// The fields are copied directly, since going through the setters could fire twice. FOnChange is
// not copied: the target keeps its own listener.
void TKVXSkinColor::Assign(TPersistent* ASource) {
  const auto* source = Cast<TKVXSkinColor>(ASource);
  if (source == nullptr || source == this) return;
  FValue = source->FValue;
  FValueIsReference = source->FValueIsReference;
  FOpacity = source->FOpacity;
  Changed();
}

TOwned<TKVXSkinColor> TKVXSkinColor::Clone() const {
  TOwned<TKVXSkinColor> clone = MakeOwned<TKVXSkinColor>();
  // Assign takes a non-const source but only reads it, which makes the cast harmless. The clone
  // has no listener yet, so the change event goes nowhere.
  clone->Assign(const_cast<TKVXSkinColor*>(this));
  return clone;
}

bool TKVXSkinColor::Equals(const TObject* AObj) const {
  if (AObj == nullptr || AObj->ClassType() != ClassType()) return false;
  const auto* other = static_cast<const TKVXSkinColor*>(AObj);
  // The reference flag counts too: the name "5" is no colour 0 0 0 5, though both read "5".
  return FOpacity == other->FOpacity && FValueIsReference == other->FValueIsReference &&
         VarToStr(FValue) == VarToStr(other->FValue);
}

UnicodeString TKVXSkinColor::ToString() const {
  UnicodeString text = FValueIsReference ? FValue.AsString() : TAlphaColorHelper::ToString(TAlphaColor(Value().AsCardinal()));
  if (IsOpacityUsed()) text += SkinOpacityPercentText(FOpacity);
  return text;
}

// All 32 bits count, alpha included: "0 255 0 0" is fully transparent yet not empty, while "0 0 0
// 0" is.
bool TKVXSkinColor::IsEmpty() const {
  if (FValue.IsNull()) return true;
  if (FValueIsReference) return FValue.AsString().empty();
  return FValue.AsCardinal() == 0;
}

TAlphaColor TKVXSkinColor::AsColor() const {
  if (FValue.IsNull()) return TAlphaColor{0};
  if (!FValueIsReference) return TAlphaColor(FValue.AsCardinal());
  IKVXColorPalette* palette = ActiveColorPalette();
  // The palette may call AsColor on another reference, so opacities along a chain multiply. A
  // reference at 128 to one at 128 to an opaque colour gives alpha 128, then (128 * 128 + 127) /
  // 255 = 64.
  TAlphaColor color = palette != nullptr ? palette->GetColor(FValue.AsString(), TAlphaColor{0}) : TAlphaColor{0};
  if (IsOpacityUsed())
    TAlphaColorHelper::SetA(color, static_cast<uint8_t>(ScaleByOpacity(TAlphaColorHelper::GetComponent(color, 3), FOpacity)));
  return color;
}

void TKVXSkinColor::Load(const TZRLXMLNode* ANode, std::string_view AAttrName) {
  UnicodeString text;
  if (ANode->Attributes()->GetValue(AAttrName, text))
    SetValue(SkinStrToColorValue(text));
  else
    SetValue(Variant::Null());
  // A second event follows the one from SetValue when the opacity differs from the current one, so
  // a listener can briefly see the new value with the old opacity.
  SetOpacity(ANode->Attributes()->GetValueAsInteger(OpacityAttrName(AAttrName), 255));
}

// Null has no text of its own. Without ACheckForDefaults it is written as "0 0 0 0" and loads back
// as the fixed colour 0; a reference without a name does the same.
void TKVXSkinColor::Save(TZRLXMLNode* ANode, std::string_view AAttrName, bool ACheckForDefaults) const {
  if (ACheckForDefaults && IsEmpty()) return;
  UnicodeString text;
  if (!FValueIsReference)
    text = SkinColorToStr(TAlphaColor(Value().AsCardinal()));
  else if (const UnicodeString name = FValue.AsString(); !name.empty())
    text = u'@' + name;
  else
    text = SkinColorToStr(TAlphaColor{0});
  ANode->Attributes()->SetValue(AAttrName, text);
  // The opacity of a fixed colour is not written, so it reads back as 255.
  if (IsOpacityUsed()) ANode->Attributes()->SetValueAsInteger(OpacityAttrName(AAttrName), FOpacity);
}

void TKVXSkinColor::SetOpacity(int32_t AValue) {
  // Clamped before the comparison, so setting 300 on a colour already at 255 counts as no change.
  const int32_t value = std::clamp(AValue, 0, 255);
  if (value == FOpacity) return;
  FOpacity = value;
  Changed();
}

Variant TKVXSkinColor::Value() const { return FValue.IsNull() ? Variant(int32_t{0}) : FValue; }

void TKVXSkinColor::SetValue(const Variant& AValue) {
  if (AValue.IsNull() || AValue.IsEmpty()) {
    FValue = Variant::Null();
    FValueIsReference = false;
  } else if (AValue.IsNumeric()) {
    // Kept as the colour's 32 bits, so that equal colours have equal texts.
    const auto bits = AValue.VarType() == varUInt64 ? static_cast<uint32_t>(AValue.AsUInt64())
                                                     : static_cast<uint32_t>(AValue.AsInt64());
    // Stored unsigned whatever type came in: -1 becomes 4294967295, the bits of opaque white, just
    // as the unsigned form does.
    FValue = Variant(bits);
    FValueIsReference = false;
  } else {
    // Any text is taken as a name, even "255 0 0 0", and a leading "@" would stay part of it.
    // Texts from a file go through SkinStrToColorValue first.
    FValue = Variant(AValue.AsString());
    FValueIsReference = true;
  }
  Changed();
}

void TKVXSkinColor::Changed() {
  if (FOnChange.Assigned()) FOnChange(this);
}

// ---- TKVXSkinColorPalette -------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinColorPalette)

TKVXSkinColorPalette::TKVXSkinColorPalette(IRef<IEqualityComparer<UnicodeString>> AComparer)
    : TZRLDictionary(TDictionaryOwnerships{doOwnsValues}, AComparer), FComparer(std::move(AComparer)) {}

void TKVXSkinColorPalette::Assign(const TKVXSkinColorPalette* ASource) {
  // Must come before Clear, which would otherwise destroy the very colours to be copied.
  if (ASource == this) return;
  Clear();
  if (ASource == nullptr) return;
  for (const auto& item : *ASource) {
    TOwned<TKVXSkinColor> clone = item.Value->Clone();
    // The clone stays owned here until the dictionary has taken it, so an exception while adding
    // frees it. Releasing earlier could leak it; not releasing would free it twice.
    AddOrSetValue(item.Key, clone.get());
    clone.release();
  }
}

TOwned<TKVXSkinColorPalette> TKVXSkinColorPalette::Clone() const {
  TOwned<TKVXSkinColorPalette> clone = MakeOwned<TKVXSkinColorPalette>(FComparer);
  clone->Assign(this);
  return clone;
}

bool TKVXSkinColorPalette::Equals(const TObject* AObj) const {
  if (AObj == nullptr || AObj->ClassType() != ClassType()) return false;
  const auto* other = static_cast<const TKVXSkinColorPalette*>(AObj);
  // The loop looks only for the other palette's names in this one, so without equal counts an
  // extra colour here would go unnoticed.
  if (other->Count() != Count()) return false;
  for (const auto& item : *other) {
    TKVXSkinColor* color = nullptr;
    if (!TryGetValue(item.Key, color) || !color->Equals(item.Value)) return false;
  }
  return true;
}

// With A naming B and B naming A in the active palette, A is pushed, B is pushed, and the second
// request for A finds it on the stack and ends with 0. Colours are compared by address, so names
// the comparer treats as equal count as the same colour. Even this const call writes the stack, so
// two threads must not resolve through one palette at once.
TAlphaColor TKVXSkinColorPalette::GetColor(std::u16string_view AName, TAlphaColor ADefault) const {
  TKVXSkinColor* color = nullptr;
  if (!TryGetValue(UnicodeString(AName), color)) return ADefault;
  if (std::find(FResolving.begin(), FResolving.end(), color) != FResolving.end()) return TAlphaColor{0};
  FResolving.push_back(color);
  // Pops on every way out, also when AsColor raises. A colour left on the stack would resolve to 0
  // from then on.
  struct TPop {
    std::vector<const TKVXSkinColor*>& Stack;
    ~TPop() { Stack.pop_back(); }
  } pop{FResolving};
  return color->AsColor();
}

// The element name of a child is not checked. Among children with the same name the last one wins.
void TKVXSkinColorPalette::Append(const TZRLXMLNode* ANode) {
  for (int32_t i = 0; i < ANode->Count(); ++i) {
    const TZRLXMLNode* child = ANode->Nodes(i);
    TOwned<TKVXSkinColor> color = MakeOwned<TKVXSkinColor>();
    color->Load(child, "value");
    AddOrSetValue(child->Attributes()->GetValue("name"), color.get());
    color.release();
  }
}

void TKVXSkinColorPalette::Load(const TZRLXMLNode* ANode) {
  Clear();
  Append(ANode);
}

void TKVXSkinColorPalette::Save(TZRLXMLNode* ANode) const {
  // Iteration hands out views of the slots, so the order is kept as the names' and colours' places.
  std::vector<std::pair<const UnicodeString*, const TKVXSkinColor*>> items;
  items.reserve(static_cast<size_t>(Count()));
  for (const auto& item : *this) items.emplace_back(&item.Key, item.Value);
  std::sort(items.begin(), items.end(), [](const auto& A, const auto& B) { return *A.first < *B.first; });
  for (const auto& [name, color] : items) {
    TZRLXMLNode* child = ANode->Add("color");
    child->Attributes()->Add("name", *name);
    // False, so that an empty colour still writes its value and the entry keeps its name in the
    // file.
    color->Save(child, "value", false);
  }
}

// ---- Text forms -----------------------------------------------------------------------------------

TAlphaColor SkinStrToColor(std::u16string_view AText) {
  // Each call consumes its number from AText, so the four must run in this order. As arguments of
  // one call their evaluation order would not be fixed. The casts below keep the low 8 bits: 256
  // becomes 0 and -1 becomes 255.
  const int32_t a = ExtractIntToken(AText);
  const int32_t r = ExtractIntToken(AText);
  const int32_t g = ExtractIntToken(AText);
  const int32_t b = ExtractIntToken(AText);
  return TAlphaColorHelper::FromARGB(static_cast<uint8_t>(a), static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                     static_cast<uint8_t>(b));
}

UnicodeString SkinColorToStr(TAlphaColor AColor) {
  return Format(u"%d %d %d %d", {TAlphaColorHelper::GetComponent(AColor, 3), TAlphaColorHelper::R(AColor),
                                  TAlphaColorHelper::G(AColor), TAlphaColorHelper::B(AColor)});
}

Variant SkinStrToColorValue(std::u16string_view AText) {
  // The variant's type carries the decision to SetValue: text makes a reference, a number a fixed
  // colour. "@" alone gives an empty name, and an empty text gives the colour 0, not Null.
  if (!AText.empty() && AText.front() == u'@') return Variant(UnicodeString(AText.substr(1)));
  return Variant(ColorBits(SkinStrToColor(AText)));
}

// "1 2 3" leaves Bottom at 0, and anything after the fourth number is ignored. Neither the order
// of the edges nor their sign is checked.
TRect SkinStrToRect(std::u16string_view AText) {
  TRect rect;
  rect.Left = ExtractIntToken(AText);
  rect.Top = ExtractIntToken(AText);
  rect.Right = ExtractIntToken(AText);
  rect.Bottom = ExtractIntToken(AText);
  return rect;
}

UnicodeString SkinRectToStr(const TRect& ARect) {
  return Format(u"%d %d %d %d", {ARect.Left, ARect.Top, ARect.Right, ARect.Bottom});
}

TSize SkinStrToSize(std::u16string_view AText) {
  const int32_t width = ExtractIntToken(AText);
  const int32_t height = ExtractIntToken(AText);
  return TSize(width, height);
}

UnicodeString SkinSizeToStr(const TSize& ASize) { return Format(u"%d %d", {ASize.cx, ASize.cy}); }

UnicodeString SkinOpacityPercentText(int32_t AOpacity) {
  // For 128 this is (100 * 128 + 127) / 255 = 50. Rounding reaches both ends: 254 shows as ".100%"
  // and 1 as ".0%", so the text cannot be turned back into the exact opacity.
  return u'.' + IntToStr(ScaleByOpacity(100, AOpacity)) + u'%';
}
