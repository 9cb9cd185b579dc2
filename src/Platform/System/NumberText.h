#pragma once
// Numbers to text and back, exactly and without the C locale. The overloads without settings use
// TFormatSettings::Invariant(); pass UserFormatSettings() where the user reads the text.
// docs/number-text.md states every rule.

#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "Platform/System/FormatSettings.h"
#include "Platform/System/Types.h"

// Integers proper: not bool and not the character types.
template <typename T>
concept PlainInteger =
    std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
    !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>;

UnicodeString IntToStr(int64_t AValue);
UnicodeString IntToStr(uint64_t AValue);
template <PlainInteger T>
UnicodeString IntToStr(T AValue) {
  if constexpr (std::is_signed_v<T>) {
    return IntToStr(static_cast<int64_t>(AValue));
  } else {
    return IntToStr(static_cast<uint64_t>(AValue));
  }
}

// "True" or "False" with AUseBoolStrs, else "-1" or "0" (the digits a Boolean has as a number).
UnicodeString BoolToStr(bool AValue, bool AUseBoolStrs = false);

// Upper-case hex digits, at least ADigits of them. A negative value shows its two's complement in
// 32 bits, or in 64 for a 64-bit type.
UnicodeString IntToHex(uint64_t AValue, int32_t ADigits);
template <PlainInteger T>
UnicodeString IntToHex(T AValue, int32_t ADigits) {
  if constexpr (std::is_signed_v<T> && sizeof(T) <= sizeof(int32_t)) {
    return IntToHex(static_cast<uint64_t>(static_cast<uint32_t>(AValue)), ADigits);
  } else {
    return IntToHex(static_cast<uint64_t>(AValue), ADigits);
  }
}

// Decimal, or hex after "$", "0x" or "0X", with an optional sign; spaces may lead but not trail.
// A decimal value must fit the type; hex digits give its bit pattern (so "$FFFFFFFF" is -1).
// The raising forms throw EConvertError "'<text>' is not a valid integer value".
bool TryStrToInt(std::u16string_view AText, int32_t& AValue);
bool TryStrToInt64(std::u16string_view AText, int64_t& AValue);
// The same forms without a minus sign, up to 18446744073709551615.
bool TryStrToUInt64(std::u16string_view AText, uint64_t& AValue);
int32_t StrToInt(std::u16string_view AText);
int64_t StrToInt64(std::u16string_view AText);
int32_t StrToIntDef(std::u16string_view AText, int32_t ADefault);
int64_t StrToInt64Def(std::u16string_view AText, int64_t ADefault);

// The general form with 15 significant digits: "0.1", "1E20", "1.5E-7", "NAN", "INF", "-INF".
UnicodeString FloatToStr(double AValue);
UnicodeString FloatToStr(double AValue, const TFormatSettings& ASettings);

// [sign] digits [separator digits] [E [sign] digits], spaces around; also NAN and [sign]INF.
// The raising forms throw EConvertError "'<text>' is not a valid floating point value".
bool TryStrToFloat(std::u16string_view AText, double& AValue);
bool TryStrToFloat(std::u16string_view AText, double& AValue, const TFormatSettings& ASettings);
double StrToFloat(std::u16string_view AText);
double StrToFloat(std::u16string_view AText, const TFormatSettings& ASettings);
double StrToFloatDef(std::u16string_view AText, double ADefault);
double StrToFloatDef(std::u16string_view AText, double ADefault, const TFormatSettings& ASettings);

// A picture of the number: up to three sections "positive;negative;zero" of "0", "#", ".", ",",
// "E+"/"E-"/"e+"/"e-", quoted text and other literal characters.
UnicodeString FormatFloat(std::u16string_view AFormat, double AValue);
UnicodeString FormatFloat(std::u16string_view AFormat, double AValue, const TFormatSettings& ASettings);
