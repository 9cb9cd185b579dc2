/*
 * Finds properties through the platform's run-time type information and moves their values in and
 * out as text or Variants. Text reads go through a Variant first and are then formatted. Writes by
 * name look the property up and pass it to the overload taking a property pointer, which ignores
 * nil, refuses a property without a setter and only then converts the value. No state is kept
 * between calls, so a dotted path has to be resolved to its owning object before the last name is
 * read or written.
 */
#include "ZRL/Base/ZRL.Utils.RTTI.h"

#include <cmath>

#include "Platform/System/Exceptions.h"
#include "Platform/System/NumberText.h"
#include "ZRL/Base/ZRL.Utils.Common.h"

namespace {
// Dereferences APropInfo unconditionally, so callers test for nil first. Running it before any
// conversion means a read-only property is reported as such even when the value would not convert
// either.
void CheckWritable(PPropInfo APropInfo) {
  if (!APropInfo->IsWritable()) throw EPropReadOnly(u"The " + APropInfo->Name + u" is read only");
}
}  // namespace

TRttiType TRTTI::GetType(const TObject* AObject) {
  if (!AObject) throw EInvalidOperation(u"The nil has no RTTI info");
  return AObject->ClassType();
}

bool TRTTI::GetProperties(const TObject* AObject, TPropList& AList, int32_t& ACount) {
  // A nil object becomes a nil class, leaving the class overload to produce the empty result.
  return GetProperties(AObject ? AObject->ClassType() : nullptr, AList, ACount);
}

bool TRTTI::GetProperties(TClass AClass, TPropList& AList, int32_t& ACount) {
  AList = GetPropList(AClass);
  ACount = static_cast<int32_t>(AList.size());
  return ACount > 0;
}

bool TRTTI::FindPropertyByName(TRttiType AType, std::u16string_view AName, TRttiProperty& AProperty) {
  // A class has one property per name ignoring case, so the index finds the only candidate.
  const PPropInfo property = AType ? PropertyTableOf(AType).Find(AName) : nullptr;
  // The table lookup ignores case, so the exact comparison is still needed: "caption" finds
  // Caption but ends as nullptr.
  AProperty = property && property->Name == AName ? property : nullptr;
  return AProperty != nullptr;
}

bool TRTTI::FindPropertyByName(std::span<const TRttiProperty> AProperties, std::u16string_view AName,
                               TRttiProperty& AProperty) {
  for (TRttiProperty property : AProperties)
    if (property->Name == AName) {
      AProperty = property;
      return true;
    }
  AProperty = nullptr;
  return false;
}

PPropInfo TRTTI::GetPropInfo(const TObject* AObject, std::u16string_view AName, TMemberVisibilities AVisibility) {
  if (!AObject) return nullptr;
  if (AVisibility.Contains(mvPublished))
    if (PPropInfo published = ::GetPropInfo(AObject, AName)) return published;
  // With only mvPublished requested, or nothing at all, the search ends here. Otherwise the second
  // lookup matches case exactly and checks the visibility of what it found.
  if ((AVisibility - TMemberVisibilities{mvPublished}).IsEmpty()) return nullptr;
  TRttiProperty property = nullptr;
  if (FindPropertyByName(AObject->ClassType(), AName, property) && AVisibility.Contains(property->Visibility))
    return property;
  return nullptr;
}

// Works on local copies and assigns both arguments only after the loop, which keeps them unchanged
// when a part raises. For "Font.Size" the loop follows Font and leaves "Size". The last name is
// not looked up, and a path without a dot comes back as it was.
void TRTTI::ResolvePath(TObject*& AObject, UnicodeString& ANamePath, TMemberVisibilities AVisibility) {
  TObject* object = AObject;
  std::u16string_view path = ANamePath;
  for (size_t dot = path.find(u'.'); dot != std::u16string_view::npos; dot = path.find(u'.')) {
    const std::u16string_view part = path.substr(0, dot);
    PPropInfo property = GetPropInfo(object, part, AVisibility);
    // A part that holds no object cannot be followed either.
    TObject* next = property && property->PropType->Kind == tkClass ? GetObjectProp(object, property) : nullptr;
    if (!next) throw EPropertyError(u"Invalid property type: " + UnicodeString(part));
    object = next;
    path.remove_prefix(dot + 1);
  }
  AObject = object;
  // The view points into ANamePath itself, so the remainder is copied to a new string before the
  // old text is replaced.
  ANamePath = UnicodeString(path);
}

bool TRTTI::IsBoolean(PPropInfo APropInfo) {
  if (!APropInfo) return false;
  const PTypeInfo boolean = TypeInfo<bool>();
  // The base type is compared too, so a type derived from bool also counts.
  return APropInfo->PropType == boolean || APropInfo->PropType->BaseType == boolean;
}

bool TRTTI::IsFloat(PPropInfo APropInfo) { return APropInfo && APropInfo->PropType->Kind == tkFloat; }

bool TRTTI::IsString(PPropInfo APropInfo) {
  if (!APropInfo) return false;
  switch (APropInfo->PropType->Kind) {
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: return true;
    default: return false;
  }
}

bool TRTTI::IsUnsignedInt(PPropInfo APropInfo) {
  // For 0 to 4294967295 the test is 0 >= -1, which is true; for 0 to 255 it is 0 >= 255, which is
  // false.
  if (!APropInfo || APropInfo->PropType->Kind != tkInteger) return false;
  // Read as signed 32-bit values, the maximum of an unsigned 32-bit type is -1.
  return static_cast<int32_t>(APropInfo->PropType->MinValue) >= static_cast<int32_t>(APropInfo->PropType->MaxValue);
}

bool TRTTI::IsSameType(PPropInfo APropInfo, PTypeInfo ATypeInfo) {
  return APropInfo && APropInfo->PropType == ATypeInfo;
}

bool TRTTI::IsStored(TObject* AObject, PPropInfo APropInfo) {
  // Events are ruled out before the default value is compared.
  return IsStoredProp(AObject, APropInfo) && APropInfo->PropType->Kind != tkMethod &&
         !IsDefaultPropValue(AObject, APropInfo);
}

Variant TRTTI::GetPropValueAsVariant(TObject* AObject, PPropInfo APropInfo, bool APreferStrings) {
  if (!AObject) return Variant();
  // The "::" is needed because the class's own GetPropValue overloads hide the platform function.
  return ::GetPropValue(AObject, APropInfo, APreferStrings);
}

Variant TRTTI::GetPropValueAsVariant(TObject* AObject, std::u16string_view AName, bool APreferStrings) {
  if (!AObject) return Variant();
  return ::GetPropValue(AObject, AName, APreferStrings);
}

bool TRTTI::GetPropValue(TObject* AObject, PPropInfo APropInfo, UnicodeString& AValue) {
  AValue.clear();
  if (!APropInfo) return false;
  // A nil object with a valid property still answers True, with the text of an empty Variant.
  AValue = VarToStr(GetPropValueAsVariant(AObject, APropInfo, true), InvariantFormatSettings());
  return true;
}

UnicodeString TRTTI::GetPropValue(TObject* AObject, PPropInfo APropInfo) {
  UnicodeString value;
  GetPropValue(AObject, APropInfo, value);
  return value;
}

UnicodeString TRTTI::GetPropValue(TObject* AObject, std::u16string_view AName) {
  if (!AObject) return {};
  return VarToStr(GetPropValueAsVariant(AObject, AName, true), InvariantFormatSettings());
}

void TRTTI::SetEnumPropValue(TObject* AObject, PPropInfo APropInfo, std::u16string_view AValue) {
  if (!APropInfo) return;
  const PTypeInfo type = APropInfo->PropType;
  int64_t ordinal = GetEnumValue(type, AValue);
  // A negative result means no value has that name. With a range of 0 to 3, the text "2" is then
  // taken as ordinal 2, while "7" raises.
  if (ordinal < 0) {
    int32_t number = 0;
    if (!TryStrToInt(AValue, number) || !type->InRange(number))
      throw EPropertyConvertError(u"Can't set \"" + UnicodeString(AValue) + u"\" to \"" + APropInfo->Name + u"\"");
    ordinal = number;
  }
  SetOrdProp(AObject, APropInfo, ordinal);
}

void TRTTI::SetPropValue(TObject* AObject, PPropInfo APropInfo, const UnicodeString& AValue) {
  if (!APropInfo) return;
  CheckWritable(APropInfo);
  // Enumerations take their own route so that a number in text form is accepted as well as a name.
  if (APropInfo->PropType->Kind == tkEnumeration)
    SetEnumPropValue(AObject, APropInfo, AValue);
  else
    ::SetPropValue(AObject, APropInfo, AValue, InvariantFormatSettings());
}

void TRTTI::SetPropValue(TObject* AObject, std::u16string_view AName, const UnicodeString& AValue) {
  SetPropValue(AObject, FindPropInfo(AObject, AName), AValue);
}

void TRTTI::SetPropValueAsVariant(TObject* AObject, PPropInfo APropInfo, const Variant& AValue) {
  if (!APropInfo) return;
  CheckWritable(APropInfo);
  if (IsBoolean(APropInfo) && AValue.IsNumeric()) {
    // Fractions are cut off before the test, so -0.5 gives False and -1.5 True. The property
    // receives only 1 or 0, never the number itself.
    const bool truth = AValue.IsOrdinal() ? AValue.AsBoolean() : std::trunc(AValue.AsDouble()) != 0;
    SetOrdProp(AObject, APropInfo, truth ? 1 : 0);
  } else {
    ::SetPropValue(AObject, APropInfo, AValue, InvariantFormatSettings());
  }
}

void TRTTI::SetPropValueAsVariant(TObject* AObject, std::u16string_view AName, const Variant& AValue) {
  SetPropValueAsVariant(AObject, FindPropInfo(AObject, AName), AValue);
}
