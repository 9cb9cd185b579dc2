#pragma once
// Reading and writing published properties by name, as the object inspector, the property editors
// and the design commands do: values as text (always with InvariantFormatSettings, passed to each
// conversion, so they never depend on the user's locale and no process-wide setting changes) or as
// Variants, and dotted paths such as "Font.Size".

#include <span>
#include <string_view>

#include "Platform/System/Properties.h"

// The type and property objects of the platform's run-time type information.
using TRttiType = TClass;
using TRttiProperty = PPropInfo;

class TRTTI {
 public:
  TRTTI() = delete;

  // The class information of AObject; EInvalidOperation "The %s has no RTTI info" for none.
  static TRttiType GetType(const TObject* AObject);

  // The published properties, ancestors' first; False (and an empty list) for nil or a class
  // without any.
  static bool GetProperties(const TObject* AObject, TPropList& AList, int32_t& ACount);
  static bool GetProperties(TClass AClass, TPropList& AList, int32_t& ACount);

  // The first property of that exact name (case-sensitive), of any visibility.
  static bool FindPropertyByName(TRttiType AType, std::u16string_view AName, TRttiProperty& AProperty);
  static bool FindPropertyByName(std::span<const TRttiProperty> AProperties, std::u16string_view AName,
                                 TRttiProperty& AProperty);

  // With mvPublished in AVisibility, the published property of that name; failing that, with
  // another visibility in AVisibility, a property of that exact name and one of those visibilities.
  // nullptr otherwise.
  static PPropInfo GetPropInfo(const TObject* AObject, std::u16string_view AName, TMemberVisibilities AVisibility);

  // Follows the dotted path through object properties: AObject becomes the object that owns the
  // last name, ANamePath that name. A part that is no object property, or holds no object, raises
  // EPropertyError "Invalid property type: %s"; both arguments are then unchanged.
  static void ResolvePath(TObject*& AObject, UnicodeString& ANamePath, TMemberVisibilities AVisibility);

  static bool IsBoolean(PPropInfo APropInfo);
  static bool IsFloat(PPropInfo APropInfo);
  static bool IsString(PPropInfo APropInfo);
  // An integer type whose minimum is not below its maximum when both are read as signed 32-bit
  // values: the unsigned 32-bit types (Cardinal, TAlphaColor).
  static bool IsUnsignedInt(PPropInfo APropInfo);
  static bool IsSameType(PPropInfo APropInfo, PTypeInfo ATypeInfo);
  // Stored, not an event, and not at its default value.
  static bool IsStored(TObject* AObject, PPropInfo APropInfo);

  // The value (enumerations and sets by name with APreferStrings); Empty for a nil object.
  static Variant GetPropValueAsVariant(TObject* AObject, PPropInfo APropInfo, bool APreferStrings);
  static Variant GetPropValueAsVariant(TObject* AObject, std::u16string_view AName, bool APreferStrings);

  // The value as text; False (and an empty text) when APropInfo is nil.
  static bool GetPropValue(TObject* AObject, PPropInfo APropInfo, UnicodeString& AValue);
  static UnicodeString GetPropValue(TObject* AObject, PPropInfo APropInfo);
  // Empty for a nil object.
  static UnicodeString GetPropValue(TObject* AObject, std::u16string_view AName);

  // The enumeration value named AValue, else AValue as an ordinal within the type's range, else
  // EPropertyConvertError "Can't set "<value>" to "<property>"". Nothing for a nil APropInfo.
  static void SetEnumPropValue(TObject* AObject, PPropInfo APropInfo, std::u16string_view AValue);
  // Nothing for a nil APropInfo; EPropReadOnly "The %s is read only" without a setter.
  static void SetPropValue(TObject* AObject, PPropInfo APropInfo, const UnicodeString& AValue);
  static void SetPropValue(TObject* AObject, std::u16string_view AName, const UnicodeString& AValue);
  // A Boolean property given a number becomes True when the number truncated toward zero is not 0
  // (0.7 is False, 1.5 True). Nothing for a nil APropInfo; "The %s is read only" without a setter.
  static void SetPropValueAsVariant(TObject* AObject, PPropInfo APropInfo, const Variant& AValue);
  static void SetPropValueAsVariant(TObject* AObject, std::u16string_view AName, const Variant& AValue);
};
