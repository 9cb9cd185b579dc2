/*
 * Converts, computes and compares the values a Variant can hold. Conversions meet in a few common
 * forms: integers and Booleans widen to a signed 128-bit value, floats and dates pass through a
 * double, and Currency through its scaled integer. The typed getters and AsType then narrow that
 * form to the target, with a range test where the target is an integer, Single or Currency. The
 * binary operators enter BinaryOperation, which settles Null, objects and text joining before the
 * operand types choose integer, Currency, float or date arithmetic. Comparison prefers exact forms
 * and falls back to doubles.
 */
#include "Platform/System/Variant.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "Platform/System/Math.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Object.h"
#include "Platform/System/StringUtils.h"

using Int128 = __int128;

// The one place where the free functions below reach FValue and the nested tag types, so they need
// no access of their own.
struct VariantAccess {
  using TStorage = Variant::TStorage;
  using TNull = Variant::TNull;
  using TDate = Variant::TDate;
  static const TStorage& Storage(const Variant& V) noexcept { return V.FValue; }
  template <class T>
  static Variant Make(T AValue) {
    // Assignment picks the alternative from the static type T. A TDate therefore stays apart from
    // a plain double although both carry the same kind of number.
    Variant result;
    result.FValue = std::move(AValue);
    return result;
  }
};

namespace {
using TStorage = VariantAccess::TStorage;
using TNull = VariantAccess::TNull;
using TDate = VariantAccess::TDate;

const TStorage& StorageOf(const Variant& V) noexcept { return VariantAccess::Storage(V); }

// ---- Errors -----------------------------------------------------------------------------------

[[noreturn]] void CastError(TVarType AFrom, TVarType ATo) {
  throw EVariantTypeCastError(u"Could not convert variant of type (" + VarTypeAsText(AFrom) + u") into type (" +
                              VarTypeAsText(ATo) + u")");
}

// For a value that was understood but lies outside the target's range, where CastError stands for
// a value with no reading in the target type. Callers can tell the two apart by exception type.
[[noreturn]] void ConvertOverflow(TVarType AFrom, TVarType ATo) {
  throw EVariantOverflowError(u"Overflow while converting variant of type (" + VarTypeAsText(AFrom) + u") into type (" +
                              VarTypeAsText(ATo) + u")");
}

[[noreturn]] void ArithmeticOverflow() { throw EVariantOverflowError(u"Variant overflow"); }

[[noreturn]] void InvalidOp() { throw EVariantInvalidOpError(u"Invalid variant operation"); }

// ---- Text forms ------------------------------------------------------------------------------

const TFormatSettings& Invariant() {
  // Built on the first call and shared from then on, so repeated conversions do not construct the
  // settings again.
  static const TFormatSettings settings = TFormatSettings::Invariant();
  return settings;
}

std::optional<Int128> TextToInteger(const UnicodeString& AText) {
  int64_t value = 0;
  // Signed is tried first because it also covers negatives. "18446744073709551615" fails here,
  // passes as UInt64 below, and both fit the 128-bit result without a change of sign.
  if (TryStrToInt64(AText, value)) return value;
  uint64_t large = 0;  // the UInt64 values above Int64's range
  if (TryStrToUInt64(AText, large)) return large;
  return std::nullopt;
}

std::optional<double> TextToFloat(const UnicodeString& AText, const TFormatSettings& ASettings) {
  double value = 0;
  if (TryStrToFloat(AText, value, ASettings)) return value;
  return std::nullopt;
}

// "True" and "False" in any case, else a number: not 0 is True.
std::optional<bool> TextToBoolean(const UnicodeString& AText) {
  if (SameText(AText, u"True")) return true;
  if (SameText(AText, u"False")) return false;
  // The number is not rounded first, so "0.5" counts as True although the same text read as an
  // integer gives 0.
  if (const std::optional<double> number = TextToFloat(AText, Invariant())) return *number != 0;
  return std::nullopt;
}

// Reads exactly ACount digits at APosition.
bool ReadDigits(std::u16string_view AText, size_t APosition, size_t ACount, uint16_t& AValue) {
  // The length test comes before any character is read. Callers ask for two or four digits, so the
  // value stays at or below 9999 and fits uint16_t; a larger ACount could wrap. On failure AValue
  // may hold a partial number.
  if (APosition + ACount > AText.size()) return false;
  AValue = 0;
  for (size_t i = APosition; i < APosition + ACount; ++i) {
    if (AText[i] < u'0' || AText[i] > u'9') return false;
    AValue = static_cast<uint16_t>(AValue * 10 + (AText[i] - u'0'));
  }
  return true;
}

// The form DateText writes: "yyyy-mm-dd" or "yyyy-mm-dd hh:nn:ss".
std::optional<double> TextToDate(std::u16string_view AText) {
  // The time parts start at 0 so that the ten-character form means midnight. The date parts have
  // no value until the test below has succeeded.
  uint16_t year, month, day, hour = 0, minute = 0, second = 0;
  // The size test must stay first: it is what makes the fixed positions 4 and 7 valid to index. A
  // length other than 10 or 19 is refused, even with a correct date at the front.
  const bool date = (AText.size() == 10 || AText.size() == 19) && ReadDigits(AText, 0, 4, year) && AText[4] == u'-' &&
                    ReadDigits(AText, 5, 2, month) && AText[7] == u'-' && ReadDigits(AText, 8, 2, day);
  if (!date) return std::nullopt;
  if (AText.size() == 19 &&
      !(AText[10] == u' ' && ReadDigits(AText, 11, 2, hour) && AText[13] == u':' && ReadDigits(AText, 14, 2, minute) &&
        AText[16] == u':' && ReadDigits(AText, 17, 2, second)))
    return std::nullopt;
  TDateTime value = 0;
  // Digits in the right places can still name no real date, such as month 13, so the encoder has
  // the last word.
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, 0, value)) return std::nullopt;
  return value;
}

UnicodeString Padded(uint16_t AValue, size_t ADigits) {
  UnicodeString text = IntToStr(AValue);
  // The comparison guards the unsigned subtraction, which would wrap to a huge count for a text
  // longer than ADigits. 7 with four digits gives "0007"; 12345 with four digits stays whole.
  return UnicodeString(ADigits > text.size() ? ADigits - text.size() : 0, u'0') + text;
}

// "yyyy-mm-dd hh:nn:ss", the time left out at midnight: the same whatever the user's locale.
UnicodeString DateText(TDateTime AValue) {
  // Tested before decoding, so a value outside the date range raises an overflow error instead of
  // being broken into meaningless parts.
  if (!IsDateTimeInRange(AValue)) ConvertOverflow(varDate, varUString);
  uint16_t year, month, day, hour, minute, second, millisecond;
  DecodeDateTime(AValue, year, month, day, hour, minute, second, millisecond);
  // Both patterns must keep the lengths of 10 and 19 that TextToDate accepts, or written dates
  // could not be read back. Milliseconds are decoded but not shown, so half a second past midnight
  // prints as the date alone.
  return FormatDateTime(hour || minute || second ? u"yyyy-mm-dd hh:nn:ss" : u"yyyy-mm-dd", AValue);
}

// The shortest text that reads back as the same Single.
UnicodeString SingleText(float AValue, const TFormatSettings& ASettings) {
  // Infinity and NaN have no digits to shorten, so they go straight to FloatToStr.
  if (!std::isfinite(AValue)) return FloatToStr(AValue, ASettings);
  char digits[32];
  // Widening a Single directly would expose its binary error: 0.1 becomes 0.10000000149011612 as a
  // double. Here to_chars writes "0.1", from_chars reads the double nearest to that, and
  // FloatToStr prints "0.1".
  const auto written = std::to_chars(digits, digits + sizeof digits, AValue);
  // The double nearest to those (at most nine) digits prints as them with 15 significant digits.
  double shortest = AValue;
  std::from_chars(digits, written.ptr, shortest);
  return FloatToStr(shortest, ASettings);
}

// Up to four decimals, no trailing zeros.
UnicodeString CurrencyText(Currency AValue, const TFormatSettings& ASettings) {
  // With a Scale of 10000, a Scaled of -12500 gives magnitude 12500, whole part "1" and fraction
  // "2500", which is trimmed to "25" for the result "-1.25".
  const bool negative = AValue.Scaled < 0;
  // Negated as unsigned, because the lowest int64_t has no positive counterpart and negating it as
  // signed would overflow.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(AValue.Scaled) : static_cast<uint64_t>(AValue.Scaled);
  UnicodeString text = (negative ? u"-" : u"") + IntToStr(magnitude / Currency::Scale);
  // The padding keeps the zeros after the separator: a remainder of 500 becomes "0500" and then
  // "05", where an unpadded "5" would read as ten times as much.
  UnicodeString fraction = Padded(static_cast<uint16_t>(magnitude % Currency::Scale), 4);
  while (!fraction.empty() && fraction.back() == u'0') fraction.pop_back();
  // A whole amount has lost all its fraction digits by now and is printed without a separator.
  if (!fraction.empty()) text += ASettings.DecimalSeparator + fraction;
  return text;
}

// ---- Numbers -----------------------------------------------------------------------------------

constexpr double kTwoPow64 = 18446744073709551616.0;

// Both limits are widened to 128 bits, so signed and unsigned types compare by value with no sign
// conversion. Use it before each narrowing cast, which would otherwise drop the high bits
// silently.
template <class T>
constexpr bool Fits(Int128 AValue) noexcept {
  return AValue >= static_cast<Int128>(std::numeric_limits<T>::min()) &&
         AValue <= static_cast<Int128>(std::numeric_limits<T>::max());
}

// Halves go to the even neighbour. Nothing beyond the 64-bit range is needed by any caller.
std::optional<Int128> RoundHalfEven(double AValue) noexcept {
  // Casting a NaN, an infinity or a double too large for the integer type is undefined, so these
  // are refused first. The bounds are wider than any 64-bit type, and callers still test the
  // result with Fits.
  if (!std::isfinite(AValue) || AValue >= kTwoPow64 || AValue < -kTwoPow64) return std::nullopt;
  // The rounding follows the thread's floating-point mode and is half to even in the default one:
  // 2.5 gives 2 and 3.5 gives 4.
  return static_cast<Int128>(std::nearbyint(AValue));
}

// A / ADivisor (ADivisor > 0) with halves going to the even neighbour.
Int128 DivideHalfEven(Int128 A, Int128 ADivisor) noexcept {
  // Integer division truncates toward zero and leaves the remainder with the sign of A, so the
  // correction below must move away from zero in that same direction.
  Int128 quotient = A / ADivisor;
  const Int128 remainder = A % ADivisor;
  const Int128 twice = (remainder < 0 ? -remainder : remainder) * 2;
  // Doubling the remainder compares with half the divisor without losing a bit when it is odd. By
  // 10, -25 gives quotient -2 and an exact half, and stays -2 because that is even; -35 gives -3,
  // which is odd, and moves to -4.
  if (twice > ADivisor || (twice == ADivisor && quotient % 2 != 0)) quotient += remainder < 0 ? -1 : 1;
  return quotient;
}

Int128 RoundCurrency(Currency AValue) noexcept { return DivideHalfEven(AValue.Scaled, Currency::Scale); }

// The exact value of a Boolean or an integer (True is -1); nothing for other types.
std::optional<Int128> OrdinalValue(const TStorage& AValue) noexcept {
  return std::visit(
      [](const auto& v) -> std::optional<Int128> {
        using T = std::decay_t<decltype(v)>;
        // bool is itself an integral type, so it must be tested first or True would become 1. As
        // -1 it has all bits set, which makes a bitwise And with an integer return that integer.
        if constexpr (std::is_same_v<T, bool>)
          return v ? -1 : 0;
        else if constexpr (std::is_integral_v<T>)
          return static_cast<Int128>(v);
        else
          return std::nullopt;
      },
      AValue);
}

// The integer value of V on its way to ATarget: floats rounded half to even, texts read as numbers.
Int128 IntegerValue(const Variant& V, TVarType ATarget) {
  // Integers and Booleans leave here exactly. The branches below are for values that need
  // rounding, parsing or refusal.
  if (const std::optional<Int128> ordinal = OrdinalValue(StorageOf(V))) return *ordinal;
  const TVarType from = V.VarType();
  return std::visit(
      [&](const auto& v) -> Int128 {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          // Empty counts as 0, unlike Null, which ends in the cast error at the bottom.
          return 0;
        } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, TDate>) {
          double d;
          if constexpr (std::is_same_v<T, TDate>)
            d = v.Value;
          else
            d = v;
          // Success only means that the value lies within about 64 bits either side of zero.
          // Whether it suits the actual target is left to the caller.
          if (const std::optional<Int128> rounded = RoundHalfEven(d)) return *rounded;
          ConvertOverflow(from, ATarget);
        } else if constexpr (std::is_same_v<T, Currency>) {
          return RoundCurrency(v);
        } else if constexpr (std::is_same_v<T, UnicodeString>) {
          // Read as an integer first to keep every digit: "9007199254740993" passed through a
          // double would come back ending in 992.
          if (const std::optional<Int128> number = TextToInteger(v)) return *number;
          // A text such as "2.5" arrives here and rounds to 2. One whose number is too large to
          // round, such as "1e30", ends as a cast error, while a Double of that size raises an
          // overflow.
          if (const std::optional<double> number = TextToFloat(v, Invariant()))
            if (const std::optional<Int128> rounded = RoundHalfEven(*number)) return *rounded;
          CastError(from, ATarget);
        } else {
          CastError(from, ATarget);
        }
      },
      StorageOf(V));
}

template <class T>
T IntegralValue(const Variant& V, TVarType ATarget) {
  const Int128 value = IntegerValue(V, ATarget);
  // The range is tested after rounding, so 2147483647.5 fails as an Integer: it goes to its even
  // neighbour 2147483648, one above the limit.
  if (!Fits<T>(value)) ConvertOverflow(V.VarType(), ATarget);
  return static_cast<T>(value);
}

// The value of V as a Double on its way to ATarget; false for a value without one (Null, an
// object, a text that is no number). An out parameter, not an optional: hashing calls this for
// every key, and GCC stores an optional<double> in two halves and reloads it whole, which stalls.
bool TryDoubleValue(const Variant& V, TVarType ATarget, const TFormatSettings& ASettings, double& AValue) {
  if (const std::optional<Int128> ordinal = OrdinalValue(StorageOf(V))) {
    // Through the 64-bit types: one instruction instead of the 128-bit library routine, same value.
    if (Fits<int64_t>(*ordinal))
      AValue = static_cast<double>(static_cast<int64_t>(*ordinal));
    else
      AValue = static_cast<double>(static_cast<uint64_t>(*ordinal));
    return true;
  }
  return std::visit(
      [&](const auto& v) -> bool {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          AValue = 0;
        } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
          AValue = v;
        } else if constexpr (std::is_same_v<T, TDate>) {
          AValue = v.Value;
        } else if constexpr (std::is_same_v<T, Currency>) {
          AValue = v.ToDouble();
        } else if constexpr (std::is_same_v<T, UnicodeString>) {
          // The date form is tried only on the way to a date. With any other target the text must
          // be a plain number, so AsDateTime can accept a text that AsDouble refuses.
          if (ATarget == varDate)
            if (const std::optional<double> date = TextToDate(v)) {
              AValue = *date;
              return true;
            }
          // ASettings matters for texts alone; the other types already hold a number.
          return TryStrToFloat(v, AValue, ASettings);
        } else {
          return false;
        }
        return true;
      },
      StorageOf(V));
}

double DoubleValue(const Variant& V, TVarType ATarget, const TFormatSettings& ASettings) {
  double value = 0;
  // ASettings does not show in the error: a text that fails under one decimal separator may
  // succeed under another.
  if (!TryDoubleValue(V, ATarget, ASettings, value)) CastError(V.VarType(), ATarget);
  return value;
}

Currency CurrencyFromInteger(Int128 AValue, TVarType AFrom) {
  // The integer has at most 64 significant bits, so the product cannot overflow 128 bits and can
  // be tested afterwards. With a Scale of 10000, whole amounts up to 922337203685477 fit.
  const Int128 scaled = AValue * Currency::Scale;
  if (!Fits<int64_t>(scaled)) ConvertOverflow(AFrom, varCurrency);
  return Currency::FromScaled(static_cast<int64_t>(scaled));
}

Currency CurrencyFromDouble(double AValue, TVarType AFrom) {
  // Scaled before rounding, so the rounding falls on the last decimal Currency keeps and not on
  // whole units. NaN and infinity yield no value here and are reported as an overflow too.
  const std::optional<Int128> scaled = RoundHalfEven(AValue * Currency::Scale);
  if (!scaled || !Fits<int64_t>(*scaled)) ConvertOverflow(AFrom, varCurrency);
  return Currency::FromScaled(static_cast<int64_t>(*scaled));
}
}  // namespace

// ---- Variant -------------------------------------------------------------------------------------

Variant Variant::Null() noexcept { return VariantAccess::Make(TNull{}); }

Variant Variant::FromDateTime(TDateTime AValue) noexcept { return VariantAccess::Make(TDate{AValue}); }

TVarType Variant::VarType() const noexcept {
  // Indexed by the position of the alternative in TStorage, so the order here must match that
  // declaration. The assertion below checks only the number of entries; two swapped entries would
  // compile and misreport types.
  static constexpr TVarType types[] = {varEmpty,  varNull,     varBoolean,  varShortInt, varByte,   varSmallint,
                                       varWord,   varInteger,  varLongWord, varInt64,    varUInt64, varSingle,
                                       varDouble, varCurrency, varDate,     varUString,  varObject};
  static_assert(std::size(types) == std::variant_size_v<TStorage>);
  return types[FValue.index()];
}

// Booleans count as ordinal, since OrdinalValue gives them a value.
bool Variant::IsOrdinal() const noexcept { return OrdinalValue(FValue).has_value(); }

// Currency counts as a float here although it is stored as an integer; a date does not.
bool Variant::IsFloat() const noexcept {
  return std::holds_alternative<float>(FValue) || std::holds_alternative<double>(FValue) ||
         std::holds_alternative<Currency>(FValue);
}

bool Variant::AsBoolean() const {
  if (const std::optional<Int128> ordinal = OrdinalValue(FValue)) return *ordinal != 0;
  return std::visit(
      [this](const auto& v) -> bool {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return false;
        } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
          // Compared without rounding, so 0.3 is True even though AsInteger gives 0 for it. NaN
          // differs from 0 and is True as well.
          return v != 0;
        } else if constexpr (std::is_same_v<T, TDate>) {
          return v.Value != 0;
        } else if constexpr (std::is_same_v<T, Currency>) {
          return v.Scaled != 0;
        } else if constexpr (std::is_same_v<T, UnicodeString>) {
          if (const std::optional<bool> boolean = TextToBoolean(v)) return *boolean;
          CastError(VarType(), varBoolean);
        } else {
          CastError(VarType(), varBoolean);
        }
      },
      FValue);
}

int32_t Variant::AsInteger() const { return IntegralValue<int32_t>(*this, varInteger); }
// A Boolean True arrives as -1, so the unsigned getters raise an overflow for it while AsInteger
// and AsInt64 return -1.
uint32_t Variant::AsCardinal() const { return IntegralValue<uint32_t>(*this, varLongWord); }
int64_t Variant::AsInt64() const { return IntegralValue<int64_t>(*this, varInt64); }
uint64_t Variant::AsUInt64() const { return IntegralValue<uint64_t>(*this, varUInt64); }
double Variant::AsDouble() const { return DoubleValue(*this, varDouble, Invariant()); }
double Variant::AsDouble(const TFormatSettings& ASettings) const { return DoubleValue(*this, varDouble, ASettings); }
// Returns false for Null, an object or a text that is no number, where AsDouble would throw.
// Comparison relies on this to avoid exceptions.
bool Variant::TryAsDouble(double& AValue) const { return TryDoubleValue(*this, varDouble, Invariant(), AValue); }
TDateTime Variant::AsDateTime() const { return DoubleValue(*this, varDate, Invariant()); }

Currency Variant::AsCurrency() const {
  // Currency and the integers are converted without a double, whose 53 bits of precision could not
  // hold every scaled 64-bit amount. Texts, floats, dates and Empty take the double route below.
  if (const Currency* currency = std::get_if<Currency>(&FValue)) return *currency;
  if (const std::optional<Int128> ordinal = OrdinalValue(FValue)) return CurrencyFromInteger(*ordinal, VarType());
  return CurrencyFromDouble(DoubleValue(*this, varCurrency, Invariant()), VarType());
}

UnicodeString Variant::AsString() const { return AsString(Invariant()); }

UnicodeString Variant::AsString(const TFormatSettings& ASettings) const {
  return std::visit(
      [&](const auto& v) -> UnicodeString {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<T, TNull>) {
          // Null has no text here and raises an error, while Empty gives an empty text. VarToStr
          // is the form that accepts both.
          CastError(varNull, varUString);
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? u"True" : u"False";
        } else if constexpr (std::is_integral_v<T>) {
          return IntToStr(v);
        } else if constexpr (std::is_same_v<T, float>) {
          return SingleText(v, ASettings);
        } else if constexpr (std::is_same_v<T, double>) {
          return FloatToStr(v, ASettings);
        } else if constexpr (std::is_same_v<T, Currency>) {
          return CurrencyText(v, ASettings);
        } else if constexpr (std::is_same_v<T, TDate>) {
          // ASettings is ignored for dates, which keeps their text readable by TextToDate under
          // any settings.
          return DateText(v.Value);
        } else if constexpr (std::is_same_v<T, UnicodeString>) {
          return v;
        } else {
          // An object variant may hold a null pointer, which gives an empty text instead of a call
          // through it.
          return v ? v->ToString() : UnicodeString();
        }
      },
      FValue);
}

TObject* Variant::AsObject() const {
  // Empty is accepted as no object, but Null is not and falls through to the cast error.
  if (IsEmpty()) return nullptr;
  if (TObject* const* object = std::get_if<TObject*>(&FValue)) return *object;
  CastError(VarType(), varObject);
}

Variant Variant::AsType(TVarType AVarType) const {
  // The switch names every target and has no default; a value that matches no case reaches the
  // throw at the end.
  switch (AVarType) {
    case varEmpty: return Variant();
    case varNull: return Null();
    case varBoolean: return AsBoolean();
    case varShortInt: return IntegralValue<int8_t>(*this, AVarType);
    case varByte: return IntegralValue<uint8_t>(*this, AVarType);
    case varSmallint: return IntegralValue<int16_t>(*this, AVarType);
    case varWord: return IntegralValue<uint16_t>(*this, AVarType);
    case varInteger: return AsInteger();
    case varLongWord: return AsCardinal();
    case varInt64: return AsInt64();
    case varUInt64: return AsUInt64();
    case varSingle: {
      const double value = DoubleValue(*this, AVarType, Invariant());
      // A finite double beyond Single's range, such as 1e39, must be stopped before the cast,
      // which is undefined for it. Infinity and NaN have Single forms and pass through.
      if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        ConvertOverflow(VarType(), AVarType);
      return static_cast<float>(value);
    }
    case varDouble: return AsDouble();
    case varCurrency: return AsCurrency();
    case varDate: return FromDateTime(AsDateTime());
    case varUString: return AsString();
    case varObject: return AsObject();
  }
  throw EVariantTypeCastError(u"Invalid variant type conversion");
}

UnicodeString VarTypeAsText(TVarType AVarType) {
  switch (AVarType) {
    case varEmpty: return u"Empty";
    case varNull: return u"Null";
    case varSmallint: return u"Smallint";
    case varInteger: return u"Integer";
    case varSingle: return u"Single";
    case varDouble: return u"Double";
    case varCurrency: return u"Currency";
    case varDate: return u"Date";
    case varBoolean: return u"Boolean";
    case varShortInt: return u"ShortInt";
    case varByte: return u"Byte";
    case varWord: return u"Word";
    case varLongWord: return u"Cardinal";
    case varInt64: return u"Int64";
    case varUInt64: return u"UInt64";
    case varObject: return u"Object";
    case varUString: return u"UnicodeString";
  }
  return u"Unknown";
}

UnicodeString VarToStr(const Variant& AValue) { return VarToStr(AValue, Invariant()); }

UnicodeString VarToStr(const Variant& AValue, const TFormatSettings& ASettings) {
  // The Null test has to come first, because AsString throws for it.
  return AValue.IsNull() ? UnicodeString() : AValue.AsString(ASettings);
}

// ---- Arithmetic ------------------------------------------------------------------------------------

namespace {
enum class TOperator { Add, Subtract, Multiply, Divide, IntDivide, Modulus, And, Or, Xor };

// What an operand computes as. Empty and Boolean count as Integer, a text as Float (it is read as
// a number); the larger rank of the two operands decides the result type.
enum class TRank { Integer, Int64, UInt64, Currency, Float, Date };

TRank RankOf(const Variant& V) noexcept {
  switch (V.VarType()) {
    case varInt64: return TRank::Int64;
    case varUInt64: return TRank::UInt64;
    case varCurrency: return TRank::Currency;
    case varSingle:
    case varDouble:
    case varUString: return TRank::Float;
    case varDate: return TRank::Date;
    // Empty, Boolean and the integers narrower than 64 bits land here. Null and objects would too,
    // so callers turn those away before asking for a rank.
    default: return TRank::Integer;
  }
}

// The integer width of a result: 64 bits when an operand has them, else Integer (growing to Int64
// on overflow).
TRank IntegerWidth(TRank A, TRank B) noexcept {
  // UInt64 wins over Int64 in a mixed pair; IntegerResult still switches to Int64 when the result
  // is negative.
  if (A == TRank::UInt64 || B == TRank::UInt64) return TRank::UInt64;
  if (A == TRank::Int64 || B == TRank::Int64) return TRank::Int64;
  return TRank::Integer;
}

Variant IntegerResult(Int128 AValue, TRank AWidth) {
  // A negative result of unsigned operands falls through to Int64: UInt64 3 minus 5 gives Int64
  // -2.
  if (AWidth == TRank::UInt64 && AValue >= 0 && Fits<uint64_t>(AValue)) return static_cast<uint64_t>(AValue);
  if (AWidth == TRank::Integer && Fits<int32_t>(AValue)) return static_cast<int32_t>(AValue);
  // Integer results that outgrow 32 bits arrive here, so 2147483647 + 1 becomes Int64 2147483648.
  // With Int64 operands, one above the Int64 maximum raises an overflow even though UInt64 could
  // hold it.
  if (Fits<int64_t>(AValue)) return static_cast<int64_t>(AValue);
  ArithmeticOverflow();
}

// The quotient is a Double whatever the operands are, so 6 / 2 is a floating 3 and Currency
// operands lose their type.
Variant DivideAsDouble(const Variant& A, const Variant& B) { return CheckedDivide(A.AsDouble(), B.AsDouble()); }

// A float + - * of checked operands, itself checked: no infinity or NaN leaves the arithmetic.
double FloatOperation(TOperator AOperator, double A, double B) {
  // The operands are checked before the operation so that an infinity or NaN already present is
  // not mistaken for an overflow of this result.
  FiniteOperand(A);
  FiniteOperand(B);
  switch (AOperator) {
    case TOperator::Add: return CheckedFloatResult(A + B);
    case TOperator::Subtract: return CheckedFloatResult(A - B);
    default: return CheckedFloatResult(A * B);
  }
}

Variant IntegerOperation(TOperator AOperator, const Variant& A, const Variant& B) {
  const TRank width = IntegerWidth(RankOf(A), RankOf(B));
  // Floats and texts are accepted and rounded before the operation, so an integer division of 7.5
  // by 2 computes 8 / 2 and gives 4.
  const Int128 a = IntegerValue(A, varInt64);
  const Int128 b = IntegerValue(B, varInt64);
  Int128 result = 0;
  switch (AOperator) {
    // Each operand lies within about 64 bits, so neither a sum nor a difference can overflow 128
    // bits; IntegerResult does the range test.
    case TOperator::Add: result = a + b; break;
    case TOperator::Subtract: result = a - b; break;
    case TOperator::Multiply:
      // Two large UInt64 values can multiply to nearly 2 to the power 128, beyond the signed
      // range, so the product alone needs a checked operation.
      if (__builtin_mul_overflow(a, b, &result)) ArithmeticOverflow();
      break;
    case TOperator::IntDivide:
    case TOperator::Modulus:
      if (b == 0) throw EDivByZero(u"Division by zero");
      // Both truncate toward zero: -7 by 2 gives quotient -3 and remainder -1. The lowest Int64
      // divided by -1 is computed exactly in 128 bits and then refused by the range test.
      result = AOperator == TOperator::IntDivide ? a / b : a % b;
      break;
    case TOperator::And: result = a & b; break;
    case TOperator::Or: result = a | b; break;
    case TOperator::Xor: result = a ^ b; break;
    // BinaryOperation sends Divide to DivideAsDouble, so this case only completes the switch.
    case TOperator::Divide: break;
  }
  return IntegerResult(result, width);
}

Variant CurrencyOperation(TOperator AOperator, const Variant& A, const Variant& B) {
  const Int128 a = A.AsCurrency().Scaled;
  const Int128 b = B.AsCurrency().Scaled;
  Int128 scaled = 0;
  switch (AOperator) {
    case TOperator::Add: scaled = a + b; break;
    case TOperator::Subtract: scaled = a - b; break;
    default: {
      // The product carries the scale twice; dropping one rounds half to even.
      Int128 product;
      if (__builtin_mul_overflow(a, b, &product)) ArithmeticOverflow();
      // With a Scale of 10000, 1.5 * 2.5 is 15000 * 25000 = 375000000, and dividing by the scale
      // leaves 37500, which is 3.75.
      scaled = DivideHalfEven(product, Currency::Scale);
    }
  }
  if (!Fits<int64_t>(scaled)) ArithmeticOverflow();
  return Currency::FromScaled(static_cast<int64_t>(scaled));
}

Variant BinaryOperation(TOperator AOperator, const Variant& A, const Variant& B) {
  // Null is tested before objects, so Null combined with an object gives Null and no error.
  if (A.IsNull() || B.IsNull()) return Variant::Null();
  if (A.IsObject() || B.IsObject()) InvalidOp();
  // Plus joins only when one side is a text and the other is a text or Empty: "1" + "2" is "12".
  // With a number on either side the text is read as a number, so "1" + 2 is 3.
  if (AOperator == TOperator::Add && (A.IsStr() || B.IsStr()) && (A.IsStr() || A.IsEmpty()) &&
      (B.IsStr() || B.IsEmpty()))
    return A.AsString() + B.AsString();

  switch (AOperator) {
    case TOperator::Divide: return DivideAsDouble(A, B);
    // Chosen before the ranks are looked at, because these operators work on integers even when
    // the operands are floats, dates or Currency.
    case TOperator::IntDivide:
    case TOperator::Modulus: return IntegerOperation(AOperator, A, B);
    case TOperator::And:
    case TOperator::Or:
    case TOperator::Xor:
      // Two Booleans keep a Boolean result. Mixed with a number, True takes part as -1, so True
      // And 6 is the integer 6.
      if (A.VarType() == varBoolean && B.VarType() == varBoolean) {
        const bool a = A.AsBoolean(), b = B.AsBoolean();
        return AOperator == TOperator::And ? (a && b) : AOperator == TOperator::Or ? (a || b) : (a != b);
      }
      return IntegerOperation(AOperator, A, B);
    default: break;
  }

  const TRank rankA = RankOf(A), rankB = RankOf(B);
  // The order of these tests is the promotion order: date, then float, then Currency, then
  // integer. A Currency times a Double is therefore computed as a Double.
  if (rankA == TRank::Date || rankB == TRank::Date) {
    const double result = FloatOperation(AOperator, A.AsDouble(), B.AsDouble());
    switch (AOperator) {
      case TOperator::Add: return Variant::FromDateTime(result);
      case TOperator::Subtract:
        // A date minus a number is a date, but a date minus a date is a Double counting days. A
        // number minus a date is a Double as well, since only the right operand decides here.
        if (rankB != TRank::Date) return Variant::FromDateTime(result);
        return result;
      default: return result;
    }
  }
  if (rankA == TRank::Float || rankB == TRank::Float) return FloatOperation(AOperator, A.AsDouble(), B.AsDouble());
  if (rankA == TRank::Currency || rankB == TRank::Currency) return CurrencyOperation(AOperator, A, B);
  return IntegerOperation(AOperator, A, B);
}
}  // namespace

Variant operator+(const Variant& A, const Variant& B) { return BinaryOperation(TOperator::Add, A, B); }
Variant operator-(const Variant& A, const Variant& B) { return BinaryOperation(TOperator::Subtract, A, B); }
Variant operator*(const Variant& A, const Variant& B) { return BinaryOperation(TOperator::Multiply, A, B); }
Variant operator/(const Variant& A, const Variant& B) { return BinaryOperation(TOperator::Divide, A, B); }
Variant VarIntDiv(const Variant& A, const Variant& B) { return BinaryOperation(TOperator::IntDivide, A, B); }
Variant VarMod(const Variant& A, const Variant& B) { return BinaryOperation(TOperator::Modulus, A, B); }
Variant VarAnd(const Variant& A, const Variant& B) { return BinaryOperation(TOperator::And, A, B); }
Variant VarOr(const Variant& A, const Variant& B) { return BinaryOperation(TOperator::Or, A, B); }
Variant VarXor(const Variant& A, const Variant& B) { return BinaryOperation(TOperator::Xor, A, B); }

Variant operator-(const Variant& A) {
  switch (A.VarType()) {
    case varNull: return A;
    case varObject: InvalidOp();
    // Cast back to float so that negating a Single keeps its type.
    case varSingle: return -static_cast<float>(FiniteOperand(std::get<float>(StorageOf(A))));
    case varDouble:
    case varUString: return -FiniteOperand(A.AsDouble());
    case varDate: return Variant::FromDateTime(-FiniteOperand(A.AsDateTime()));
    // Written as a subtraction to share its range test: the lowest amount has no positive
    // counterpart and raises an overflow instead of wrapping.
    case varCurrency: return CurrencyOperation(TOperator::Subtract, Currency(), A);
    // The 128-bit negation is exact and may change the type: the Integer -2147483648 becomes an
    // Int64, and a UInt64 5 becomes Int64 -5. True gives 1.
    default: return IntegerResult(-IntegerValue(A, varInt64), IntegerWidth(RankOf(A), TRank::Integer));
  }
}

Variant VarNot(const Variant& A) {
  if (A.IsNull()) return A;
  if (A.IsObject()) InvalidOp();
  if (A.VarType() == varBoolean) return !A.AsBoolean();
  const TRank width = IntegerWidth(RankOf(A), TRank::Integer);
  // The complement is taken in 128 bits, so Integer 5 gives -6. For a UInt64 0 it gives -1, which
  // the mask below turns into the highest UInt64; unmasked it would come back as an Int64 -1.
  Int128 result = ~IntegerValue(A, varInt64);
  // The complement of an unsigned 64-bit value stays within its 64 bits.
  if (width == TRank::UInt64) result &= static_cast<Int128>(std::numeric_limits<uint64_t>::max());
  return IntegerResult(result, width);
}

// ---- Comparison ------------------------------------------------------------------------------------

namespace {
template <class T>
TVariantRelationship Relate(const T& A, const T& B) {
  // Needs only equality and less-than from T. The order of two values is tested from both sides,
  // since a failed less-than does not prove greater-than for floats.
  if (A == B) return vrEqual;
  if (A < B) return vrLessThan;
  if (B < A) return vrGreaterThan;
  return vrNotEqual;  // NaN
}
}  // namespace

std::optional<TVariantRelationship> VarTryCompareValue(const Variant& A, const Variant& B) {
  // Empty equals nothing but Empty, not even 0 or an empty text, although it converts to both.
  // Against Null it is unequal too.
  if (A.IsEmpty() || B.IsEmpty()) return A.IsEmpty() && B.IsEmpty() ? vrEqual : vrNotEqual;
  if (A.IsNull() || B.IsNull()) return A.IsNull() && B.IsNull() ? vrEqual : vrNotEqual;
  if (A.IsObject() || B.IsObject()) {
    // An object has no common form with a number or text, so there is no answer. Two objects are
    // compared by address and have no order.
    if (!A.IsObject() || !B.IsObject()) return std::nullopt;
    return A.AsObject() == B.AsObject() ? vrEqual : vrNotEqual;
  }
  // Two texts compare as texts even when both look like numbers, so "10" is less than "9".
  if (A.IsStr() && B.IsStr())
    return Relate(std::get<UnicodeString>(StorageOf(A)), std::get<UnicodeString>(StorageOf(B)));
  // A text against a Boolean is read as a Boolean, against any other value as a number.
  if ((A.VarType() == varBoolean || B.VarType() == varBoolean) && (A.IsStr() || B.IsStr())) {
    // Only the text side is parsed. A text that is neither a truth word nor a number leaves no
    // answer instead of throwing.
    const std::optional<bool> a = A.IsStr() ? TextToBoolean(std::get<UnicodeString>(StorageOf(A))) : A.AsBoolean();
    const std::optional<bool> b = B.IsStr() ? TextToBoolean(std::get<UnicodeString>(StorageOf(B))) : B.AsBoolean();
    if (!a || !b) return std::nullopt;
    return Relate(*a ? -1 : 0, *b ? -1 : 0);  // True is -1
  }
  const std::optional<Int128> a = OrdinalValue(StorageOf(A));
  const std::optional<Int128> b = OrdinalValue(StorageOf(B));
  // Compared in 128 bits, so a negative Int64 is below every UInt64, and neighbours above 2 to the
  // power 53 stay distinct. Two Booleans arrive here as well, with True below False.
  if (a && b) return Relate(*a, *b);
  if (A.VarType() == varCurrency && B.VarType() == varCurrency) return Relate(A.AsCurrency(), B.AsCurrency());
  double x = 0, y = 0;
  // Mixed types meet as doubles, so large integers lose digits: the Int64 9007199254740993 equals
  // the Double 9007199254740992. A text in date form is not read as a date here, even against a
  // date.
  if (!A.TryAsDouble(x) || !B.TryAsDouble(y)) return std::nullopt;
  return Relate(x, y);
}

TVariantRelationship VarCompareValue(const Variant& A, const Variant& B) {
  if (const std::optional<TVariantRelationship> relationship = VarTryCompareValue(A, B)) return *relationship;
  // Objects are reported first as an invalid operation. Empty and Null have had an answer by now,
  // so any other failure comes from a text that could not be read.
  if (A.IsObject() || B.IsObject()) InvalidOp();
  // A text that has no form to compare by.
  const bool boolean = A.VarType() == varBoolean || B.VarType() == varBoolean;
  CastError(varUString, boolean ? varBoolean : varDouble);
}
