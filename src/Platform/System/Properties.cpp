/*
 * Reads and writes object properties at run time, by descriptor or by name, and converts their
 * values to and from Variants and texts. Each class gets one table, built on first use from a copy
 * of its parent's table plus what the class itself publishes. A lookup in that table yields a
 * PPropInfo; the access functions check its kind against the request and reach the getter or
 * setter through Read and Write, which check the instance first. Ordinals on their way in pass
 * through WriteOrdinal, which checks the range or masks a set's bits. Tables are built under one
 * lock and kept from then on.
 */
#include "Platform/System/Properties.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

#include "Platform/System/Exceptions.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/StringUtils.h"

using Int128 = __int128;

// ---- Tables ------------------------------------------------------------------------------------

TPropertyTable::TPropertyTable(TClass AClass) : FClass(AClass) {
  // The copy gives an inherited property the same position here as in the parent, and later calls
  // of Add leave the parent's table untouched. The copied pointers still lead to the ancestors'
  // entries, so an ancestor's table must outlive this one.
  if (AClass->Parent) {
    const TPropertyTable& inherited = PropertyTableOf(AClass->Parent);
    FProperties = inherited.FProperties;
    FIndex = inherited.FIndex;
  }
}

PPropInfo TPropertyTable::Find(std::u16string_view AName) const {
  // The index works with positions, not pointers, so the name is compared, ignoring case, with
  // whatever entry holds that position now.
  const size_t position =
      FIndex.Find(AName, [&](size_t APosition) { return SameText(FProperties[APosition]->Name, AName); });
  return position == TNameIndex::npos ? nullptr : FProperties[position];
}

TPropInfo& TPropertyTable::Add(TPropInfo AInfo) {
  AInfo.Owner = FClass;
  const PPropInfo existing = Find(AInfo.Name);
  // A redeclared property takes over the position of the inherited one. If the parent has A at 0
  // and B at 1, a new B goes to 1 and a new C to 2.
  const size_t position = existing ? static_cast<size_t>(existing->NameIndex) : FProperties.size();
  AInfo.NameIndex = static_cast<int32_t>(position);
  // FProperties and the tables of descendants keep the address of this element, so FOwn must not
  // move its elements when it grows.
  TPropInfo& added = FOwn.emplace_back(std::move(AInfo));
  if (existing) {
    // No new index entry is needed: the name already leads to this position, which now holds the
    // new declaration.
    FProperties[position] = &added;
  } else {
    FProperties.push_back(&added);
    FIndex.Add(added.Name, position);
  }
  return added;
}

namespace {
const TPropertyTable& BuildPropertyTable(TClass AClass) {
  // Once per class. Building a table builds its ancestors' tables first, under the same lock.
  static std::recursive_mutex lock;
  std::lock_guard guard(lock);
  const auto& slot = AClass->ClassTypeInfo.PropertyTable;
  // Another thread may have finished the table between the unlocked look in PropertyTableOf and
  // this thread getting the lock.
  if (const TPropertyTable* built = slot.Load()) return *built;
  auto table = std::make_unique<TPropertyTable>(AClass);
  // Publish must not ask for the table of its own class: the slot is still empty and the recursive
  // lock would let the same thread start a second build. If Publish throws, the unfinished table
  // is freed and the slot stays empty, so the next call tries again.
  if (AClass->Publish) AClass->Publish(*table);
  // Stored after Publish has filled the table, because PropertyTableOf reads the slot without the
  // lock and would hand out a half-filled one.
  slot.Store(table.get());
  return *table.release();  // lives as long as the program: PPropInfo values point into it
}
}  // namespace

const TPropertyTable& PropertyTableOf(TClass AClass) {
  if (const TPropertyTable* table = AClass->ClassTypeInfo.PropertyTable.Load()) return *table;
  return BuildPropertyTable(AClass);
}

// ---- Lookup ------------------------------------------------------------------------------------

TPropList GetPropList(TClass AClass, TMemberVisibilities AVisibilities) {
  TPropList list;
  if (!AClass) return list;
  // Inherited properties come first, in their ancestors' order. A redeclared one appears once, at
  // its old place, and is judged by the visibility of its latest declaration.
  for (PPropInfo info : PropertyTableOf(AClass).Properties())
    if (AVisibilities.Contains(info->Visibility)) list.push_back(info);
  return list;
}

TPropList GetPropList(const TObject* AInstance, TMemberVisibilities AVisibilities) {
  return GetPropList(AInstance ? AInstance->ClassType() : nullptr, AVisibilities);
}

PPropInfo GetPropInfo(TClass AClass, std::u16string_view APropName) {
  if (!AClass) return nullptr;
  const PPropInfo info = PropertyTableOf(AClass).Find(APropName);
  // The table also holds properties of other visibilities; they count as not found here. A class
  // that redeclares an inherited property as published makes it findable for itself and its
  // descendants, not for the ancestor.
  return info && info->Visibility == mvPublished ? info : nullptr;
}

PPropInfo GetPropInfo(const TObject* AInstance, std::u16string_view APropName) {
  return GetPropInfo(AInstance ? AInstance->ClassType() : nullptr, APropName);
}

PPropInfo FindPropInfo(const TObject* AInstance, std::u16string_view APropName) {
  // A null instance gives no property either, so it ends in the same EPropertyError as an unknown
  // name.
  PPropInfo info = GetPropInfo(AInstance, APropName);
  if (!info) throw EPropertyError(u"Property " + UnicodeString(APropName) + u" does not exist");
  return info;
}

// ---- Access ------------------------------------------------------------------------------------

namespace {
// The ordinals of a set's elements that have a bit in its 32-bit ordinal (the elements 0..31).
std::pair<int64_t, int64_t> SetBitRange(PTypeInfo ASetType) noexcept {
  const PTypeInfo element = ASetType->CompType;
  // Elements 1..40 give 1..31. A type that starts above 31, say 40..50, gives 40..31, and loops
  // over that range do nothing.
  return {std::max<int64_t>(element->MinValue, 0), std::min<int64_t>(element->MaxValue, 31)};
}

void CheckInstance(const TObject* AInstance, PPropInfo APropInfo) {
  if (!APropInfo) throw EArgumentNilException(u"No property given");
  // Owner is the class that declared this entry. An entry from an ancestor's table therefore fits
  // a descendant's object, but a descendant's redeclaration is refused for an object of the
  // ancestor.
  if (!AInstance || !AInstance->InheritsFrom(APropInfo->Owner)) throw EInvalidCast(u"Invalid class typecast");
}

[[noreturn]] void InvalidPropertyType(PPropInfo APropInfo) {
  throw EPropertyConvertError(u"Invalid property type: " + UnicodeString(APropInfo->PropType->Name));
}

Variant Read(TObject* AInstance, PPropInfo APropInfo) {
  CheckInstance(AInstance, APropInfo);
  if (!APropInfo->IsReadable()) InvalidPropertyType(APropInfo);
  return APropInfo->Getter(AInstance);
}

void Write(TObject* AInstance, PPropInfo APropInfo, const Variant& ACarrier) {
  CheckInstance(AInstance, APropInfo);
  if (!APropInfo->IsWritable()) throw EPropReadOnly(u"Property " + APropInfo->Name + u" is read-only");
  APropInfo->Setter(AInstance, ACarrier);
}

void CheckKind(PPropInfo APropInfo, bool AValid) {
  // Callers pass false for a null property too, so this test has to come first:
  // InvalidPropertyType reads the property's type name.
  if (!APropInfo) throw EArgumentNilException(u"No property given");
  if (!AValid) InvalidPropertyType(APropInfo);
}

bool IsBooleanType(PTypeInfo AType) {
  const PTypeInfo boolean = TypeInfo<bool>();
  return AType == boolean || AType->BaseType == boolean;
}

// The bits of a set's 32-bit ordinal that stand for elements of its type.
uint32_t SetElementBits(PTypeInfo ASetType) {
  uint32_t bits = 0;
  const auto [first, last] = SetBitRange(ASetType);
  // Elements 1..3 give 2 + 4 + 8 = 14.
  for (int64_t i = first; i <= last; ++i) bits |= uint32_t{1} << i;
  return bits;
}

// An ordinal value checked against the property's type; a set keeps only its elements' bits.
void WriteOrdinal(TObject* AInstance, PPropInfo APropInfo, Int128 AValue) {
  const PTypeInfo type = APropInfo->PropType;
  if (type->Kind == tkSet) {
    // Bits that stand for no element are dropped without an error: writing -1 to a set of elements
    // 1..3 stores 14.
    Write(AInstance, APropInfo, static_cast<int64_t>(static_cast<uint32_t>(AValue) & SetElementBits(type)));
    return;
  }
  // The full UInt64 range does not fit the signed 64-bit comparison used for other types, so it
  // has bounds of its own; Int128 holds both ranges without wrapping.
  const bool inRange = type->OrdType == otUQWord ? AValue >= 0 && AValue <= static_cast<Int128>(UINT64_MAX)
                                                 : AValue >= type->MinValue && AValue <= type->MaxValue;
  if (!inRange) throw ERangeError(u"Range check error");
  // A UInt64 above Int64's range travels as the Int64 with the same bits: 18446744073709551615 is
  // passed on as -1.
  Write(AInstance, APropInfo, static_cast<int64_t>(AValue));
}

// A Variant's value as an ordinal: integers and integer texts exactly, everything else read as a
// number and truncated toward zero.
Int128 TruncatedOrdinal(const Variant& AValue, const TFormatSettings& ASettings) {
  // Taken on its own because the upper half of UInt64 does not fit the Int64 used for the other
  // ordinals.
  if (AValue.VarType() == varUInt64) return AValue.AsUInt64();
  if (AValue.IsOrdinal()) return AValue.AsInt64();
  if (AValue.IsStr()) {
    // Integer texts are parsed before the detour over Double, which would lose digits:
    // 9007199254740993 would come back as 9007199254740992.
    const UnicodeString text = AValue.AsString();
    int64_t integer = 0;
    if (TryStrToInt64(text, integer)) return integer;
    uint64_t large = 0;  // the UInt64 values above Int64's range
    if (TryStrToUInt64(text, large)) return large;
  }
  const double number = std::trunc(AValue.AsDouble(ASettings));
  // Written as a negated test so that NaN, for which both comparisons are false, is refused as
  // well. The limits span Int64 and UInt64 together, from -2^63 up to but not including 2^64;
  // WriteOrdinal then applies the range of the property's own type.
  if (!(number >= -9223372036854775808.0 && number < 18446744073709551616.0)) throw ERangeError(u"Range check error");
  return static_cast<Int128>(number);
}
}  // namespace

int64_t GetOrdProp(TObject* AInstance, PPropInfo APropInfo) {
  CheckKind(APropInfo, APropInfo && APropInfo->PropType->IsOrdinal());
  return Read(AInstance, APropInfo).AsInt64();
}

void SetOrdProp(TObject* AInstance, PPropInfo APropInfo, int64_t AValue) {
  CheckKind(APropInfo, APropInfo && APropInfo->PropType->IsOrdinal());
  // The reverse of the cast at the end of WriteOrdinal: for an unsigned 64-bit property, -1 means
  // 18446744073709551615. Passed on as a negative number it would fail the range check.
  WriteOrdinal(AInstance, APropInfo,
               APropInfo->PropType->OrdType == otUQWord ? static_cast<Int128>(static_cast<uint64_t>(AValue)) : AValue);
}

TObject* GetObjectProp(TObject* AInstance, PPropInfo APropInfo) {
  CheckKind(APropInfo, APropInfo && APropInfo->PropType->Kind == tkClass);
  return Read(AInstance, APropInfo).AsObject();
}

void SetObjectProp(TObject* AInstance, PPropInfo APropInfo, TObject* AValue) {
  CheckKind(APropInfo, APropInfo && APropInfo->PropType->Kind == tkClass);
  // Null is accepted for a property of any class; another object must be of the property's class
  // or a descendant.
  if (AValue && !AValue->InheritsFrom(APropInfo->PropType->ClassType))
    throw EPropertyConvertError(u"Invalid property value");
  Write(AInstance, APropInfo, AValue);
}

Variant GetPropValue(TObject* AInstance, PPropInfo APropInfo, bool APreferStrings) {
  CheckInstance(AInstance, APropInfo);
  const PTypeInfo type = APropInfo->PropType;
  switch (type->Kind) {
    case tkInteger:
      // The cast picks the Variant's type: 4294967295 stays positive here, while as a signed
      // 32-bit value it would be -1.
      if (type->OrdType == otULong) return static_cast<uint32_t>(GetOrdProp(AInstance, APropInfo));
      return static_cast<int32_t>(GetOrdProp(AInstance, APropInfo));
    case tkChar:
    case tkWChar: return static_cast<int32_t>(GetOrdProp(AInstance, APropInfo));
    case tkEnumeration: {
      const int64_t ordinal = GetOrdProp(AInstance, APropInfo);
      // Comes before the Boolean test, so with APreferStrings a Boolean property also yields its
      // element name instead of a Boolean Variant.
      if (APreferStrings) return GetEnumName(type, ordinal);
      if (IsBooleanType(type)) return ordinal != 0;
      return static_cast<int32_t>(ordinal);
    }
    case tkSet: {
      const auto ordinal = static_cast<uint32_t>(GetOrdProp(AInstance, APropInfo));
      if (APreferStrings) return SetToString(type, ordinal);
      return ordinal;
    }
    case tkInt64:
      // Turns the Int64 carrier back into the unsigned value, so -1 is returned as
      // 18446744073709551615.
      if (type->OrdType == otUQWord) return static_cast<uint64_t>(GetOrdProp(AInstance, APropInfo));
      return GetOrdProp(AInstance, APropInfo);
    case tkFloat:
      if (type->FloatType == ftSingle) return static_cast<float>(Read(AInstance, APropInfo).AsDouble());
      return Read(AInstance, APropInfo).AsDouble();
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
    case tkClass:
    case tkVariant: return Read(AInstance, APropInfo);
    // The getter is not called: an event yields the name of its type, not its handler.
    // SetPropValue refuses this kind.
    case tkMethod: return UnicodeString(type->Name);
    default: InvalidPropertyType(APropInfo);
  }
}

Variant GetPropValue(TObject* AInstance, std::u16string_view APropName, bool APreferStrings) {
  return GetPropValue(AInstance, FindPropInfo(AInstance, APropName), APreferStrings);
}

void SetPropValue(TObject* AInstance, PPropInfo APropInfo, const Variant& AValue) {
  // Fixed settings keep the conversion between numbers and texts independent of the user's locale.
  SetPropValue(AInstance, APropInfo, AValue, TFormatSettings::Invariant());
}

void SetPropValue(TObject* AInstance, PPropInfo APropInfo, const Variant& AValue, const TFormatSettings& ASettings) {
  CheckInstance(AInstance, APropInfo);
  const PTypeInfo type = APropInfo->PropType;
  switch (type->Kind) {
    case tkInteger:
    case tkInt64: WriteOrdinal(AInstance, APropInfo, TruncatedOrdinal(AValue, ASettings)); break;
    case tkChar:
    case tkWChar: {
      // A text of one character is that character, even a digit: "7" stores the character 7,
      // ordinal 55, while the number 7 stores ordinal 7. Longer texts are read as numbers, so "65"
      // stores the letter A.
      const UnicodeString text = AValue.IsStr() ? AValue.AsString() : UnicodeString();
      if (text.size() == 1)
        WriteOrdinal(AInstance, APropInfo, text[0]);
      else
        WriteOrdinal(AInstance, APropInfo, TruncatedOrdinal(AValue, ASettings));
      break;
    }
    case tkEnumeration:
      // A text is taken as an element name. A Boolean is mapped to 1 or 0 here, so the result does
      // not depend on which number a Boolean Variant converts to.
      if (AValue.IsStr())
        SetEnumProp(AInstance, APropInfo, AValue.AsString());
      else if (AValue.VarType() == varBoolean)
        WriteOrdinal(AInstance, APropInfo, AValue.AsBoolean() ? 1 : 0);
      else
        WriteOrdinal(AInstance, APropInfo, TruncatedOrdinal(AValue, ASettings));
      break;
    case tkSet:
      if (AValue.IsStr())
        SetSetProp(AInstance, APropInfo, AValue.AsString());
      else
        WriteOrdinal(AInstance, APropInfo, TruncatedOrdinal(AValue, ASettings));
      break;
    case tkFloat:
      // Rounding to Single and back hands the setter a value the property can hold exactly: 0.1
      // arrives as about 0.10000000149.
      if (type->FloatType == ftSingle)
        Write(AInstance, APropInfo, Variant(AValue.AsDouble(ASettings)).AsType(varSingle).AsDouble());
      else
        Write(AInstance, APropInfo, AValue.AsDouble(ASettings));
      break;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: Write(AInstance, APropInfo, VarToStr(AValue, ASettings)); break;
    case tkClass: SetObjectProp(AInstance, APropInfo, AValue.AsObject()); break;
    case tkVariant: Write(AInstance, APropInfo, AValue); break;
    default: InvalidPropertyType(APropInfo);
  }
}

void SetPropValue(TObject* AInstance, std::u16string_view APropName, const Variant& AValue) {
  SetPropValue(AInstance, FindPropInfo(AInstance, APropName), AValue);
}

UnicodeString GetEnumProp(TObject* AInstance, PPropInfo APropInfo) {
  CheckKind(APropInfo, APropInfo && APropInfo->PropType->Kind == tkEnumeration);
  return GetEnumName(APropInfo->PropType, GetOrdProp(AInstance, APropInfo));
}

void SetEnumProp(TObject* AInstance, PPropInfo APropInfo, std::u16string_view AValue) {
  CheckKind(APropInfo, APropInfo && APropInfo->PropType->Kind == tkEnumeration);
  const int64_t ordinal = GetEnumValue(APropInfo->PropType, AValue);
  // A negative ordinal is the sign for an unknown name, so nothing is written in that case.
  if (ordinal < 0) throw EPropertyConvertError(u"Invalid property element: " + UnicodeString(AValue));
  WriteOrdinal(AInstance, APropInfo, ordinal);
}

UnicodeString SetToString(PTypeInfo ASetType, uint32_t AValue, bool ABrackets) {
  UnicodeString text;
  const auto [first, last] = SetBitRange(ASetType);
  for (int64_t i = first; i <= last; ++i) {
    // Bits outside the element range are never looked at, so they leave no trace in the text. With
    // elements A, B, C at 0..2, the value 5 gives "A,C"; the empty set gives an empty text, or
    // "[]" with brackets.
    if (!(AValue >> i & 1)) continue;
    if (!text.empty()) text += u',';
    text += GetEnumName(ASetType->CompType, i);
  }
  return ABrackets ? u"[" + text + u"]" : text;
}

uint32_t StringToSet(PTypeInfo ASetType, std::u16string_view AValue) {
  uint32_t result = 0;
  size_t position = 0;
  // Brackets count as separators wherever they stand, so "[A, C]", "A,C" and "A C" give the same
  // set, and an empty text or "[]" gives 0.
  const auto isSeparator = [](char16_t c) { return c == u',' || c == u' ' || c == u'\t' || c == u'[' || c == u']'; };
  while (position < AValue.size()) {
    while (position < AValue.size() && isSeparator(AValue[position])) ++position;
    const size_t start = position;
    while (position < AValue.size() && !isSeparator(AValue[position])) ++position;
    // Reached when separators end the text, as the bracket does in "[A]"; without it an empty name
    // would be looked up.
    if (start == position) break;
    const std::u16string_view name = AValue.substr(start, position - start);
    const int64_t ordinal = GetEnumValue(ASetType->CompType, name);
    if (ordinal < 0) throw EPropertyConvertError(u"Invalid property element: " + UnicodeString(name));
    // A shift by 32 or more is undefined for a 32-bit value, and such an element has no bit in the
    // ordinal. A name given twice sets the same bit again.
    if (ordinal < 32) result |= uint32_t{1} << ordinal;
  }
  return result;
}

UnicodeString GetSetProp(TObject* AInstance, PPropInfo APropInfo, bool ABrackets) {
  CheckKind(APropInfo, APropInfo && APropInfo->PropType->Kind == tkSet);
  return SetToString(APropInfo->PropType, static_cast<uint32_t>(GetOrdProp(AInstance, APropInfo)), ABrackets);
}

void SetSetProp(TObject* AInstance, PPropInfo APropInfo, std::u16string_view AValue) {
  CheckKind(APropInfo, APropInfo && APropInfo->PropType->Kind == tkSet);
  WriteOrdinal(AInstance, APropInfo, StringToSet(APropInfo->PropType, AValue));
}

bool IsStoredProp(TObject* AInstance, PPropInfo APropInfo) {
  CheckInstance(AInstance, APropInfo);
  // A stored function, when there is one, decides alone; the constant counts only without it.
  return APropInfo->StoredFunction ? APropInfo->StoredFunction(AInstance) : APropInfo->StoredConstant;
}

bool IsDefaultPropValue(TObject* AInstance, PPropInfo APropInfo) {
  CheckInstance(AInstance, APropInfo);
  const PTypeInfo type = APropInfo->PropType;
  switch (type->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    // Without a declared default no value counts as default, not even 0. The next case differs: an
    // Int64 property without one is compared with 0.
    case tkSet: return APropInfo->Default && GetOrdProp(AInstance, APropInfo) == *APropInfo->Default;
    case tkInt64: return GetOrdProp(AInstance, APropInfo) == APropInfo->Default.value_or(0);
    // A declared default is not consulted for floats. Negative zero equals 0 and counts as
    // default; NaN does not.
    case tkFloat: return Read(AInstance, APropInfo).AsDouble() == 0;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: return Read(AInstance, APropInfo).AsString().empty();
    case tkVariant: return Read(AInstance, APropInfo).IsEmpty();
    case tkClass: return GetObjectProp(AInstance, APropInfo) == nullptr;
    default: return true;  // events and kinds without a value hold nothing to store
  }
}
