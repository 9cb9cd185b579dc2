/*
 * Expands format strings with "%" directives into UTF-16 text, and checks whether a format suits a
 * given list of argument kinds. Run copies literal text and hands each directive to Directive,
 * which reads argument index, alignment, width and precision, then lets Convert produce the text
 * and pads it. One argument cursor is shared by values, "*" fields and explicit indexes, so the
 * order of reading matters. Bad formats and unsuitable arguments raise EConvertError, which
 * FormatFits turns into false.
 */
#include "Platform/System/Format.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "Platform/System/DecimalDigits.h"
#include "Platform/System/Exceptions.h"

namespace {
// Widths and precisions beyond this are refused: a translated format must not make the program
// build a text of gigabytes.
constexpr int32_t kMaxFieldSize = 65535;
// Fixed forms show at most this many decimals; the scientific and general forms at most the 15
// significant digits every number is shown with.
constexpr int32_t kMaxDecimals = 18;

// The cast keeps the argument's own width: -1 gives 4294967295 as a 32-bit integer and
// 18446744073709551615 as a 64-bit one.
UnicodeString Unsigned(const TVarRec& AArg) {
  switch (AArg.Kind()) {
    case TVarRec::vtInteger: return IntToStr(static_cast<uint32_t>(AArg.AsInteger()));
    case TVarRec::vtInt64: return IntToStr(static_cast<uint64_t>(AArg.AsInteger()));
    default: return IntToStr(AArg.AsUInt64());
  }
}

UnicodeString Signed(const TVarRec& AArg) {
  return AArg.Kind() == TVarRec::vtUInt64 ? IntToStr(AArg.AsUInt64()) : IntToStr(AArg.AsInteger());
}

UnicodeString Hex(const TVarRec& AArg, int32_t ADigits) {
  switch (AArg.Kind()) {
    // The cast picks the 32-bit overload, so a negative 32-bit value is not widened to 64 bits
    // first.
    case TVarRec::vtInteger: return IntToHex(static_cast<int32_t>(AArg.AsInteger()), ADigits);
    case TVarRec::vtInt64: return IntToHex(AArg.AsInteger(), ADigits);
    default: return IntToHex(AArg.AsUInt64(), ADigits);
  }
}

// Zeros between the sign and the digits up to APrecision digits.
UnicodeString PadDigits(UnicodeString AText, int32_t APrecision) {
  // The sign does not count as a digit: "-42" with precision 5 has 2 digits and gets 3 zeros at
  // position 1, giving "-00042". Longer numbers are not cut.
  const size_t sign = !AText.empty() && AText[0] == u'-' ? 1 : 0;
  const size_t digits = AText.size() - sign;
  if (APrecision > 0 && digits < static_cast<size_t>(APrecision)) AText.insert(sign, APrecision - digits, u'0');
  return AText;
}

// "d.ddd" with APrecision significant digits, then "E", a sign and at least three exponent digits.
UnicodeString ExponentText(const TDecimalDigits& AValue, int32_t APrecision, Char ADecimalSeparator) {
  TDecimalDigits value = AValue;
  // Rounding comes first, since it can change the exponent and can turn the value into zero, which
  // then loses its minus sign. For 1234.5 with precision 3 the digits become 123 and the text is
  // "1.23E+003".
  value.RoundToLength(APrecision);
  std::string digits = value.Digits;
  // Fills up short digit strings. APrecision is at least 1 because FloatText clamps it, so
  // digits[0] exists even for zero.
  digits.resize(static_cast<size_t>(APrecision), '0');
  UnicodeString out = value.Negative && !value.IsZero() ? u"-" : u"";
  out += static_cast<Char>(digits[0]);
  if (APrecision > 1) {
    out += ADecimalSeparator;
    out.append(digits.begin() + 1, digits.end());
  }
  // Exponent counts the digits before the decimal point, while this form keeps one digit there,
  // hence one less: 1234.5 has 4 and prints 3.
  const int exponent = value.IsZero() ? 0 : value.Exponent - 1;
  out += exponent < 0 ? u"E-" : u"E+";
  const std::string exponentDigits = std::to_string(std::abs(exponent));
  out.append(exponentDigits.size() < 3 ? 3 - exponentDigits.size() : 0, u'0');
  out.append(exponentDigits.begin(), exponentDigits.end());
  return out;
}

// The currency layouts: "$" stands for the currency string, "1" for the amount.
UnicodeString CurrencyText(std::u16string_view AAmount, bool ANegative, const TFormatSettings& ASettings) {
  // The layouts bring their own minus sign or parentheses, so AAmount must come without a sign.
  // With NegCurrFormat 5, amount "1.50" and currency "EUR" the result is "-1.50EUR". An index
  // beyond the table falls back to its first entry.
  static constexpr std::u16string_view kPositive[] = {u"$1", u"1$", u"$ 1", u"1 $"};
  static constexpr std::u16string_view kNegative[] = {u"($1)", u"-$1",  u"$-1",   u"$1-",  u"(1$)", u"-1$",
                                                      u"1-$",  u"1$-",  u"-1 $",  u"-$ 1", u"1 $-", u"$ 1-",
                                                      u"$ -1", u"1- $", u"($ 1)", u"(1 $)"};
  const std::u16string_view layout =
      ANegative ? kNegative[ASettings.NegCurrFormat < std::size(kNegative) ? ASettings.NegCurrFormat : 0]
                : kPositive[ASettings.CurrencyFormat < std::size(kPositive) ? ASettings.CurrencyFormat : 0];
  UnicodeString out;
  for (const Char c : layout) {
    if (c == u'$')
      out += ASettings.CurrencyString;
    else if (c == u'1')
      out += AAmount;
    else
      out += c;
  }
  return out;
}

// Holds only views and references, so the format, the arguments and the settings must outlive the
// object. The cursor is not reset, so an object serves for one Run.
class TFormatter {
 public:
  TFormatter(std::u16string_view AFormat, std::span<const TVarRec> AArgs, const TFormatSettings& ASettings,
             std::vector<bool>* AUsed = nullptr)
      : FFormat(AFormat), FArgs(AArgs), FSettings(ASettings), FUsed(AUsed) {}

  UnicodeString Run() {
    UnicodeString out;
    size_t i = 0;
    while (i < FFormat.size()) {
      const size_t percent = FFormat.find(u'%', i);
      out.append(FFormat.substr(i, percent == std::u16string_view::npos ? std::u16string_view::npos : percent - i));
      if (percent == std::u16string_view::npos) break;
      i = percent + 1;
      // "%%" yields one percent sign and takes no argument.
      if (i < FFormat.size() && FFormat[i] == u'%') {
        out += u'%';
        ++i;
        continue;
      }
      // Directive receives i by reference and leaves it just past the type letter, where the
      // literal text resumes.
      out += Directive(i);
    }
    return out;
  }

 private:
  std::u16string_view FFormat;
  std::span<const TVarRec> FArgs;
  const TFormatSettings& FSettings;
  std::vector<bool>* FUsed;  // the fit check marks the arguments taken
  size_t FNextArg = 0;

  [[noreturn]] void RaiseInvalid() const {
    throw EConvertError(u"Format '" + UnicodeString(FFormat) + u"' invalid or incompatible with argument");
  }

  const TVarRec& TakeArgument() {
    // This is the only bounds check for arguments; an explicit index such as "%9:d" is stored
    // unchecked and caught here.
    if (FNextArg >= FArgs.size()) {
      throw EConvertError(u"No argument for format '" + UnicodeString(FFormat) + u"'");
    }
    if (FUsed) (*FUsed)[FNextArg] = true;
    return FArgs[FNextArg++];
  }

  // Digits or "*" at AIndex; -1 when there are none.
  int32_t Number(size_t& AIndex) {
    if (AIndex < FFormat.size() && FFormat[AIndex] == u'*') {
      ++AIndex;
      const TVarRec& arg = TakeArgument();
      if (!arg.IsInteger()) RaiseInvalid();
      // An unsigned 64-bit argument is compared through its own accessor, and the signed kinds are
      // also refused when negative.
      const bool inRange = arg.Kind() == TVarRec::vtUInt64 ? arg.AsUInt64() <= kMaxFieldSize
                                                           : arg.AsInteger() >= 0 && arg.AsInteger() <= kMaxFieldSize;
      if (!inRange) RaiseInvalid();
      return static_cast<int32_t>(arg.Kind() == TVarRec::vtUInt64 ? arg.AsUInt64() : arg.AsInteger());
    }
    // Starting at -1 tells "no digits" from an explicit 0; std::max turns it into 0 when the first
    // digit arrives.
    int32_t value = -1;
    while (AIndex < FFormat.size() && FFormat[AIndex] >= u'0' && FFormat[AIndex] <= u'9') {
      value = std::max(value, 0) * 10 + (FFormat[AIndex++] - u'0');
      // Checked after each digit, so value never exceeds 655359 and cannot overflow, however many
      // digits follow.
      if (value > kMaxFieldSize) RaiseInvalid();
    }
    return value;
  }

  // One directive after its "%": the text it stands for, padded to its width.
  UnicodeString Directive(size_t& AIndex) {
    // The first number may be a width or an argument index; only a following ":" decides. In
    // "%1:8.2f" the 1 becomes the index, width goes back to -1, and 8 and 2 are then read as width
    // and precision.
    int32_t width = Number(AIndex);
    if (AIndex < FFormat.size() && FFormat[AIndex] == u':') {
      if (width < 0) RaiseInvalid();
      // Later directives continue from here: "%1:s %s" takes arguments 1 and 2, counted from 0.
      FNextArg = static_cast<size_t>(width);
      ++AIndex;
      width = -1;
    }
    bool leftJustify = false;
    // "-" is accepted only before the width. In "%8-d" it is taken for the type letter and
    // refused.
    if (width < 0 && AIndex < FFormat.size() && FFormat[AIndex] == u'-') {
      leftJustify = true;
      ++AIndex;
    }
    if (width < 0) width = Number(AIndex);
    int32_t precision = -1;
    if (AIndex < FFormat.size() && FFormat[AIndex] == u'.') {
      ++AIndex;
      // A point without digits means precision 0, while no point at all leaves -1, "not given".
      precision = std::max(Number(AIndex), 0);
    }
    if (AIndex >= FFormat.size()) RaiseInvalid();
    const Char type = FFormat[AIndex++];
    // The value is taken after width and precision, so "%*.*f" uses three arguments in that order.
    // Subtracting 32 makes the type letter upper case, "d" (100) to "D" (68).
    UnicodeString text =
        Convert(type >= u'a' && type <= u'z' ? static_cast<Char>(type - 32) : type, TakeArgument(), precision);
    // The width is a minimum; longer text is never cut.
    if (width > 0 && text.size() < static_cast<size_t>(width)) {
      text.insert(leftJustify ? text.size() : 0, width - text.size(), u' ');
    }
    return text;
  }

  UnicodeString Convert(Char AType, const TVarRec& AArg, int32_t APrecision) {
    switch (AType) {
      case u'D':
        if (!AArg.IsInteger()) RaiseInvalid();
        return PadDigits(Signed(AArg), APrecision);
      case u'U':
        if (!AArg.IsInteger()) RaiseInvalid();
        return PadDigits(Unsigned(AArg), APrecision);
      case u'X':
        if (!AArg.IsInteger()) RaiseInvalid();
        return Hex(AArg, APrecision);
      case u'E':
      case u'F':
      case u'G':
      case u'N':
      case u'M':
        // There is no implicit conversion: an integer argument for a floating-point directive
        // raises.
        if (AArg.Kind() != TVarRec::vtExtended) RaiseInvalid();
        return FloatText(AType, AArg.AsFloat(), APrecision);
      case u'P':
        if (AArg.Kind() != TVarRec::vtPointer) RaiseInvalid();
        return IntToHex(reinterpret_cast<uintptr_t>(AArg.AsPointer()), 2 * sizeof(void*));
      case u'S': {
        UnicodeString text;
        if (AArg.Kind() == TVarRec::vtUnicodeString)
          text = AArg.AsText();
        else if (AArg.Kind() == TVarRec::vtWideChar)
          text = UnicodeString(1, AArg.AsChar());
        else
          RaiseInvalid();
        // For strings the precision is a maximum length, counted in UTF-16 units: "%.3s" makes
        // "abc" of "abcdef".
        if (APrecision >= 0 && text.size() > static_cast<size_t>(APrecision)) text.resize(APrecision);
        return text;
      }
      default: RaiseInvalid();
    }
  }

  UnicodeString FloatText(Char AType, double AValue, int32_t APrecision) const {
    if (!std::isfinite(AValue)) return NonFiniteText(AValue);
    // Used by E and G only: precision 0 becomes 1 and larger ones stop at the limit. F, N and M
    // work with decimals instead.
    const int32_t significant = APrecision < 0 ? TDecimalDigits::kSignificantDigits
                                               : std::clamp(APrecision, 1, TDecimalDigits::kSignificantDigits);
    if (AType == u'G') return GeneralFloatText(AValue, significant, FSettings.DecimalSeparator);
    TDecimalDigits value = TDecimalDigits::Of(AValue);
    if (AType == u'E') return ExponentText(value, significant, FSettings.DecimalSeparator);

    const int32_t defaultDecimals = AType == u'M' ? FSettings.CurrencyDecimals : 2;
    const int32_t decimals =
        APrecision < 0 ? std::min(defaultDecimals, kMaxDecimals) : std::min(APrecision, kMaxDecimals);
    value.RoundToDecimals(decimals);
    // Tested after rounding, so -0.001 with two decimals shows as zero without a minus sign, and M
    // takes the positive layout.
    const bool negative = value.Negative && !value.IsZero();
    const Char separator = AType == u'F' ? u'\0' : FSettings.ThousandSeparator;
    const UnicodeString amount = FixedDigitsText(value, decimals, FSettings.DecimalSeparator, separator);
    if (AType == u'M') return CurrencyText(amount, negative, FSettings);
    return negative ? u"-" + amount : amount;
  }
};
}  // namespace

UnicodeString Format(std::u16string_view AFormat, std::initializer_list<TVarRec> AArgs) {
  // Made once: its month and day names are a dozen strings, which every call would build again.
  static const TFormatSettings invariant = TFormatSettings::Invariant();
  return Format(AFormat, AArgs, invariant);
}

UnicodeString Format(std::u16string_view AFormat, std::initializer_list<TVarRec> AArgs,
                     const TFormatSettings& ASettings) {
  // The span points into the initializer list, which stays valid because Run finishes before the
  // call returns. Arguments left over are ignored here; only FormatFits looks for them.
  return TFormatter(AFormat, std::span<const TVarRec>(AArgs.begin(), AArgs.size()), ASettings).Run();
}

bool FormatFits(std::u16string_view AFormat, std::initializer_list<TVarRec::TKind> AKinds) {
  // The mask fits when Format accepts it with a value of each kind and takes every one of them.
  std::vector<TVarRec> args;
  args.reserve(AKinds.size());
  for (const TVarRec::TKind kind : AKinds) {
    switch (kind) {
      // Zero is also valid for a "*" field, so an integer kind may stand for a width or a
      // precision.
      case TVarRec::vtInteger: args.emplace_back(int32_t{0}); break;
      case TVarRec::vtInt64: args.emplace_back(int64_t{0}); break;
      case TVarRec::vtUInt64: args.emplace_back(uint64_t{0}); break;
      case TVarRec::vtExtended: args.emplace_back(0.0); break;
      case TVarRec::vtUnicodeString: args.emplace_back(std::u16string_view()); break;
      case TVarRec::vtWideChar: args.emplace_back(u' '); break;
      case TVarRec::vtBoolean: args.emplace_back(false); break;
      case TVarRec::vtPointer: args.emplace_back(nullptr); break;
    }
  }
  std::vector<bool> used(args.size(), false);
  try {
    // The temporary settings live until the end of this statement, long enough for the reference
    // TFormatter keeps.
    TFormatter(AFormat, args, TFormatSettings::Invariant(), &used).Run();
  } catch (const EConvertError&) {
    return false;
  }
  // An argument nobody took makes the format unfit: "%d" with two integer kinds gives false. No
  // kinds and no directives give true.
  return std::find(used.begin(), used.end(), false) == used.end();
}
