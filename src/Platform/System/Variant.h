#pragma once
// Variant: a value that carries its own type, as expressions compute with it, property paths read
// and write it and commands keep it for undo. Its conversions, arithmetic and comparison follow
// one set of rules, written down with their test table in docs/variant.md.
//
//   Variant a = 2, b = u"3.5";
//   Variant sum = a + b;                  // Double 5.5: a text operand is read as a number
//   Variant text = Variant(u"ab") + u"c";  // UnicodeString "abc": two texts are joined
//   if (VarCompareValue(a, b) == vrLessThan) ...

#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <variant>

#include "Platform/System/Currency.h"
#include "Platform/System/DateTime.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/FormatSettings.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Types.h"

class TObject;

// The type of a variant's value. The numbers are those of the runtime the stored data comes from.
enum TVarType : uint16_t {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varSmallint = 0x0002,
  varInteger = 0x0003,
  varSingle = 0x0004,
  varDouble = 0x0005,
  varCurrency = 0x0006,
  varDate = 0x0007,
  varBoolean = 0x000B,
  varShortInt = 0x0010,
  varByte = 0x0011,
  varWord = 0x0012,
  varLongWord = 0x0013,
  varInt64 = 0x0014,
  varUInt64 = 0x0015,
  varObject = 0x0049,
  varUString = 0x0102
};

enum TVariantRelationship : uint8_t { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

// A value cannot be converted to the type asked for ("Could not convert variant of type (Null)
// into type (Integer)").
ZRL_EXCEPTION_CLASS(EVariantTypeCastError, EVariantError);
// A value does not fit the type asked for, or a result does not fit any integer type.
ZRL_EXCEPTION_CLASS(EVariantOverflowError, EVariantError);
// An operation is not defined for its operands' types (arithmetic on an object reference).
ZRL_EXCEPTION_CLASS(EVariantInvalidOpError, EVariantError);

class Variant {
 public:
  // Empty.
  Variant() noexcept = default;
  static Variant Null() noexcept;
  static Variant FromDateTime(TDateTime AValue) noexcept;

  template <class B>
  requires std::same_as<B, bool> Variant(B AValue)
  noexcept : FValue(AValue) {}
  // Integers keep their size and signedness: int8_t is ShortInt, uint32_t is LongWord...
  template <PlainInteger I>
  Variant(I AValue) noexcept : FValue(Exact(AValue)) {}
  Variant(float AValue) noexcept : FValue(AValue) {}
  Variant(double AValue) noexcept : FValue(AValue) {}
  Variant(Currency AValue) noexcept : FValue(AValue) {}
  Variant(UnicodeString AValue) noexcept : FValue(std::move(AValue)) {}
  Variant(const char16_t* AValue) : FValue(UnicodeString(AValue)) {}
  Variant(std::nullptr_t) = delete;  // say which: Variant() or Variant(static_cast<TObject*>(nullptr))
  // A reference to an object (not owned); nullptr is an object reference to no object.
  template <class T>
  requires std::is_base_of_v<TObject, T> Variant(T* AObject)
  noexcept : FValue(static_cast<TObject*>(AObject)) {}

  TVarType VarType() const noexcept;
  bool IsEmpty() const noexcept { return FValue.index() == 0; }
  bool IsNull() const noexcept { return std::holds_alternative<TNull>(FValue); }
  // Boolean or an integer of any size.
  bool IsOrdinal() const noexcept;
  // Single, Double or Currency.
  bool IsFloat() const noexcept;
  bool IsNumeric() const noexcept { return IsOrdinal() || IsFloat(); }
  bool IsStr() const noexcept { return std::holds_alternative<UnicodeString>(FValue); }
  bool IsObject() const noexcept { return std::holds_alternative<TObject*>(FValue); }

  // Conversions. Each raises EVariantTypeCastError for a value that has no such form (Null, an
  // object, a text that is no number) and EVariantOverflowError for one outside the target's range.
  // Texts and numbers meet with the invariant format settings unless settings are given.
  bool AsBoolean() const;
  int32_t AsInteger() const;
  uint32_t AsCardinal() const;
  int64_t AsInt64() const;
  uint64_t AsUInt64() const;
  double AsDouble() const;
  double AsDouble(const TFormatSettings& ASettings) const;
  // As AsDouble, without raising: false for a value that has no number (Null, an object, a text
  // that is no number). Hashing and sorting ask it of every text they meet.
  bool TryAsDouble(double& AValue) const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  UnicodeString AsString() const;
  UnicodeString AsString(const TFormatSettings& ASettings) const;
  // The object referred to; nullptr for Empty.
  TObject* AsObject() const;
  // The value converted to AVarType.
  Variant AsType(TVarType AVarType) const;

 private:
  struct TNull {};
  struct TDate {
    double Value;
  };
  // The alternatives in the order of their index; VarType() maps them.
  using TStorage = std::variant<std::monostate, TNull, bool, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t,
                                int64_t, uint64_t, float, double, Currency, TDate, UnicodeString, TObject*>;

  // The fixed-size type of an integer (long long and long are both int64_t here).
  template <class I>
  static auto Exact(I AValue) noexcept {
    if constexpr (std::is_signed_v<I>) {
      if constexpr (sizeof(I) == 1)
        return static_cast<int8_t>(AValue);
      else if constexpr (sizeof(I) == 2)
        return static_cast<int16_t>(AValue);
      else if constexpr (sizeof(I) == 4)
        return static_cast<int32_t>(AValue);
      else
        return static_cast<int64_t>(AValue);
    } else {
      if constexpr (sizeof(I) == 1)
        return static_cast<uint8_t>(AValue);
      else if constexpr (sizeof(I) == 2)
        return static_cast<uint16_t>(AValue);
      else if constexpr (sizeof(I) == 4)
        return static_cast<uint32_t>(AValue);
      else
        return static_cast<uint64_t>(AValue);
    }
  }

  friend struct VariantAccess;
  TStorage FValue;
};

// The type's name as the error messages show it: "Integer", "UnicodeString", "Null"...
UnicodeString VarTypeAsText(TVarType AVarType);
// The value as text, with Null giving an empty text instead of an error.
UnicodeString VarToStr(const Variant& AValue);
UnicodeString VarToStr(const Variant& AValue, const TFormatSettings& ASettings);

// Arithmetic. Null in, Null out; two texts joined by +; the result type by the rules of
// docs/variant.md.
Variant operator+(const Variant& A, const Variant& B);
Variant operator-(const Variant& A, const Variant& B);
Variant operator*(const Variant& A, const Variant& B);
// Always a Double.
Variant operator/(const Variant& A, const Variant& B);
Variant operator-(const Variant& A);
// Integer quotient and remainder (truncated toward zero) of the operands' integer values.
Variant VarIntDiv(const Variant& A, const Variant& B);
Variant VarMod(const Variant& A, const Variant& B);
// Two Booleans give a Boolean; anything else the bitwise result of the integer values.
Variant VarAnd(const Variant& A, const Variant& B);
Variant VarOr(const Variant& A, const Variant& B);
Variant VarXor(const Variant& A, const Variant& B);
Variant VarNot(const Variant& A);

// Empty equals only Empty and Null only Null; either against any other value is vrNotEqual.
// Otherwise texts compare ordinally, a text against a number is read as a number, numbers compare
// by value, object references by identity.
TVariantRelationship VarCompareValue(const Variant& A, const Variant& B);
// As VarCompareValue, answering nothing where it raises (an object against another value, a text
// that is no number against a number).
std::optional<TVariantRelationship> VarTryCompareValue(const Variant& A, const Variant& B);
