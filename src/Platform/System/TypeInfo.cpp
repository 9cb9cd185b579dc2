/*
 * Builds type descriptions and hands out pointers to them that stay valid and the same, so that
 * types can be compared by address. Built-in types get theirs from small factories, each result
 * held in a static of its own ZRLTypeInfo overload. Set types are made on demand and found again
 * by their element type. The enumeration lookups translate between ordinals and names through the
 * description's name table, within its bounds.
 */
#include "Platform/System/TypeInfo.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <mutex>

#include "Platform/System/ColorTypes.h"
#include "Platform/System/Object.h"
#include "Platform/System/StringUtils.h"

bool TTypeInfo::IsOrdinal() const noexcept {
  switch (Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
    case tkInt64: return true;
    default: return false;
  }
}

bool TTypeInfo::InRange(int64_t AValue) const noexcept {
  // The bounds of such a type read 0 and -1 as signed numbers, so the comparison below would
  // refuse even 0.
  if (OrdType == otUQWord) return true;  // every 64-bit pattern is a value
  return AValue >= MinValue && AValue <= MaxValue;
}

UnicodeString GetEnumName(PTypeInfo ATypeInfo, int64_t AValue) {
  if (!ATypeInfo || ATypeInfo->Kind != tkEnumeration || !ATypeInfo->InRange(AValue)) return {};
  // The bounds and the name table are separate fields, so the index is checked against the table
  // as well.
  if (AValue < 0 || static_cast<uint64_t>(AValue) >= ATypeInfo->EnumNames.size()) return {};
  return ATypeInfo->EnumNames[static_cast<size_t>(AValue)];
}

int64_t GetEnumValue(PTypeInfo ATypeInfo, std::u16string_view AName) {
  if (!ATypeInfo || ATypeInfo->Kind != tkEnumeration) return -1;
  // A subrange shares its base's names: only those of its own range count.
  const auto size = static_cast<int64_t>(ATypeInfo->EnumNames.size());
  // Names sit at their ordinals, so i is both index and answer: a subrange 1..2 of four names
  // tries indexes 1 and 2, and the name at 0 gives -1.
  for (int64_t i = std::max<int64_t>(ATypeInfo->MinValue, 0); i <= ATypeInfo->MaxValue && i < size; ++i)
    if (SameText(ATypeInfo->EnumNames[static_cast<size_t>(i)], AName)) return i;
  return -1;
}

namespace {
template <class T>
TTypeInfo Ordinal(TTypeKind AKind, const char16_t* AName) {
  // T supplies only storage and bounds, uint8_t giving otUByte and 0..255; kind and name come
  // separately, which lets TColor use int32_t's range under its own name.
  TTypeInfo info;
  info.Kind = AKind;
  info.Name = AName;
  info.OrdType = TypeInfoDetail::OrdTypeOf(sizeof(T), std::is_signed_v<T>);
  info.MinValue = static_cast<int64_t>(std::numeric_limits<T>::min());
  info.MaxValue = static_cast<int64_t>(std::numeric_limits<T>::max());
  return info;
}

TTypeInfo Float(const char16_t* AName, TFloatType AFloatType) {
  TTypeInfo info;
  info.Kind = tkFloat;
  info.Name = AName;
  info.FloatType = AFloatType;
  return info;
}

TTypeInfo Plain(TTypeKind AKind, const char16_t* AName) {
  TTypeInfo info;
  info.Kind = AKind;
  info.Name = AName;
  return info;
}
}  // namespace

// The pointer parameter only selects the overload and is not read, so callers pass null. The local
// static is initialised once, even when threads race to the first call.
#define ZRL_BUILTIN_TYPE(Type, Make)    \
  PTypeInfo ZRLTypeInfo(Type*) {        \
    static const TTypeInfo info = Make; \
    return &info;                       \
  }

ZRL_BUILTIN_TYPE(int8_t, Ordinal<int8_t>(tkInteger, u"ShortInt"))
ZRL_BUILTIN_TYPE(uint8_t, Ordinal<uint8_t>(tkInteger, u"Byte"))
ZRL_BUILTIN_TYPE(int16_t, Ordinal<int16_t>(tkInteger, u"SmallInt"))
ZRL_BUILTIN_TYPE(uint16_t, Ordinal<uint16_t>(tkInteger, u"Word"))
ZRL_BUILTIN_TYPE(int32_t, Ordinal<int32_t>(tkInteger, u"Integer"))
ZRL_BUILTIN_TYPE(uint32_t, Ordinal<uint32_t>(tkInteger, u"Cardinal"))
ZRL_BUILTIN_TYPE(int64_t, Ordinal<int64_t>(tkInt64, u"Int64"))
ZRL_BUILTIN_TYPE(uint64_t, Ordinal<uint64_t>(tkInt64, u"UInt64"))
ZRL_BUILTIN_TYPE(char16_t, Ordinal<char16_t>(tkWChar, u"Char"))
ZRL_BUILTIN_TYPE(TColor, Ordinal<int32_t>(tkInteger, u"TColor"))
ZRL_BUILTIN_TYPE(TAlphaColor, Ordinal<uint32_t>(tkInteger, u"TAlphaColor"))
ZRL_BUILTIN_TYPE(float, Float(u"Single", ftSingle))
ZRL_BUILTIN_TYPE(double, Float(u"Double", ftDouble))
ZRL_BUILTIN_TYPE(UnicodeString, Plain(tkUString, u"string"))

PTypeInfo ZRLTypeInfo(bool*) {
  static constexpr const char16_t* names[] = {u"False", u"True"};
  static const TTypeInfo info = [] {
    TTypeInfo boolean = Plain(tkEnumeration, u"Boolean");
    boolean.OrdType = otUByte;
    boolean.MaxValue = 1;
    boolean.EnumNames = names;
    return boolean;
  }();
  return &info;
}

namespace TypeInfoDetail {
PTypeInfo MakeSetTypeInfo(PTypeInfo AElementType) {
  // One set type per element type, whatever the capacity of the TSet instance that asks: TSet<E>
  // and TSet<E, 8> are one type to reflection. Set types live as long as the program, as every
  // other type information does.
  static std::mutex lock;
  // A deque leaves its elements in place when it grows at the end. The pointers handed out, and
  // the Name pointers into these strings, rely on that; a vector would move them.
  static std::deque<UnicodeString> names;
  static std::deque<TTypeInfo> sets;
  std::lock_guard guard(lock);
  for (const TTypeInfo& set : sets)
    if (set.CompType == AElementType) return &set;
  const UnicodeString& name = names.emplace_back(u"set of " + UnicodeString(AElementType->Name));
  TTypeInfo& info = sets.emplace_back(Plain(tkSet, name.c_str()));
  info.OrdType = otULong;
  info.MaxValue = UINT32_MAX;
  info.CompType = AElementType;
  return &info;
}

PTypeInfo MethodTypeInfo() {
  static const TTypeInfo info = Plain(tkMethod, u"TMethod");
  return &info;
}

PTypeInfo VariantTypeInfo() {
  static const TTypeInfo info = Plain(tkVariant, u"Variant");
  return &info;
}

// The description is a member of the class's own record, so one class gives one address; AClass
// must not be null.
PTypeInfo ClassTypeInfo(TClass AClass) { return &AClass->ClassTypeInfo; }
}  // namespace TypeInfoDetail
