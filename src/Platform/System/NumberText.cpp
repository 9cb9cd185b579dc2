/*
 * Converts integers, booleans and doubles to text and parses integers and doubles back. The Try,
 * Def and raising forms share one parser for integers and one for doubles, and differ in what they
 * do when it answers false. FormatFloat picks a section of the format by the value's sign, has
 * TFloatPicture round the digits, and renders them afterwards, because a value that rounds to zero
 * may have to change section first.
 */
#include "Platform/System/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Platform/System/DecimalDigits.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/StringUtils.h"

namespace {
int DigitValue(Char AChar, unsigned ABase) {
  int value = -1;
  if (AChar >= u'0' && AChar <= u'9')
    value = AChar - u'0';
  else if (AChar >= u'A' && AChar <= u'F')
    value = AChar - u'A' + 10;
  else if (AChar >= u'a' && AChar <= u'f')
    value = AChar - u'a' + 10;
  // The base is tested last: u'A' is 10 in base 16 but no digit in base 10.
  return value >= 0 && static_cast<unsigned>(value) < ABase ? value : -1;
}

// Reads leading spaces, a sign, a hex prefix ($ or 0x) and digits up to the end of the text.
// Trailing spaces are not skipped, so "12 " is refused. AValue is written only on success.
template <typename T>
bool ParseInteger(std::u16string_view AText, T& AValue) {
  using TUnsigned = std::make_unsigned_t<T>;
  const size_t length = AText.size();
  size_t i = 0;
  while (i < length && AText[i] == u' ') ++i;
  bool negative = false;
  if (i < length && (AText[i] == u'-' || AText[i] == u'+')) negative = AText[i++] == u'-';
  // An unsigned target refuses the minus sign itself, so even "-0" fails.
  if (std::is_unsigned_v<T> && negative) return false;
  bool hex = false;
  if (i < length && AText[i] == u'$') {
    hex = true;
    i += 1;
  } else if (i + 1 < length && AText[i] == u'0' && (AText[i + 1] == u'x' || AText[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  // Refuses an empty text and a sign or prefix with no digit after it.
  if (i == length) return false;
  // Hex digits spell the bit pattern, so they may fill the whole unsigned range.
  const TUnsigned limit = hex        ? std::numeric_limits<TUnsigned>::max()
                          : negative ? static_cast<TUnsigned>(std::numeric_limits<T>::max()) + 1
                                     : static_cast<TUnsigned>(std::numeric_limits<T>::max());
  const unsigned base = hex ? 16 : 10;
  TUnsigned magnitude = 0;
  for (; i < length; ++i) {
    const int digit = DigitValue(AText[i], base);
    if (digit < 0) return false;
    // Tested before multiplying, so that magnitude cannot wrap. For int32_t, "2147483648" arrives
    // here with magnitude 214748364 and digit 8; (2147483647 - 8) / 10 is 214748363, which is
    // less, so it is refused. With a minus sign the limit is one higher and the same digits pass.
    if (magnitude > (limit - static_cast<TUnsigned>(digit)) / base) return false;
    magnitude = static_cast<TUnsigned>(magnitude * base + static_cast<TUnsigned>(digit));
  }
  // Negated as unsigned, because the magnitude of the lowest value has no signed counterpart. The
  // cast below then turns the bit pattern into the signed value: "$FFFFFFFF" read as int32_t gives
  // -1.
  if (negative) magnitude = static_cast<TUnsigned>(0 - magnitude);
  AValue = static_cast<T>(magnitude);
  return true;
}

[[noreturn]] void RaiseNotInteger(std::u16string_view AText) {
  throw EConvertError(u"'" + UnicodeString(AText) + u"' is not a valid integer value");
}

// Roughly the power of ten of a number's leading digit: enough to tell a value too small for a
// double from one too large.
int64_t DecimalMagnitude(std::string_view AInteger, std::string_view AFraction, bool ANegativeExponent,
                         std::string_view AExponent) {
  // The value lies from 10^(magnitude - 1) up to, but not including, 10^magnitude before the
  // exponent is applied: "123" gives 3, "0.1" gives 0 and "0.01" gives -1.
  int64_t magnitude;
  const size_t firstInteger = AInteger.find_first_not_of('0');
  if (firstInteger != std::string_view::npos) {
    magnitude = static_cast<int64_t>(AInteger.size() - firstInteger);
  } else {
    const size_t firstFraction = AFraction.find_first_not_of('0');
    magnitude = -static_cast<int64_t>(firstFraction == std::string_view::npos ? AFraction.size() : firstFraction);
  }
  int64_t exponent = 0;
  // Capped at 2^40 so that a long run of exponent digits cannot overflow the sum; the cap is still
  // far outside the range of a double.
  for (const char c : AExponent) exponent = std::min<int64_t>(exponent * 10 + (c - '0'), int64_t{1} << 40);
  return magnitude + (ANegativeExponent ? -exponent : exponent);
}

// The value of a number whose digits (ADigits, the value of ACount of them) fit 53 bits and whose
// power of ten is at most 22: both are exact doubles, so one multiplication or division rounds
// once, to the value from_chars gives. False for any other number.
bool FastDecimal(uint64_t ADigits, size_t ACount, size_t AFractionCount, int64_t AExponent, size_t AExponentCount,
                 bool ANegative, double& AValue) noexcept {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // Nineteen digits stay below 2^64, so ADigits cannot have wrapped; leading zeros count as well.
  // Longer exponents are refused before AExponent is used, since it may have wrapped.
  if (ACount > 19 || AExponentCount > 4) return false;
  const int64_t exponent = AExponent - static_cast<int64_t>(AFractionCount);
  if (ADigits > (uint64_t{1} << 53) || exponent < -22 || exponent > 22) return false;
  double value = static_cast<double>(ADigits);
  // "12.5" arrives as 125 with one fraction digit, so exponent is -1 and the result is 125 / 10.
  // It divides because 0.1 is not an exact double, while 10 is.
  value = exponent < 0 ? value / kPowers[-exponent] : value * kPowers[exponent];
  AValue = ANegative ? -value : value;
  return true;
}

// Trims spaces at both ends, handles INF and NAN, then copies the rest into a plain char spelling
// while collecting the digits as a number. FastDecimal gets the first try with that number;
// from_chars reads the spelling when it declines. AValue is left alone when the answer is false.
bool ParseFloat(std::u16string_view AText, Char ADecimalSeparator, double& AValue) {
  size_t begin = 0;
  size_t end = AText.size();
  while (begin < end && AText[begin] == u' ') ++begin;
  while (end > begin && AText[end - 1] == u' ') --end;
  std::u16string_view text = AText.substr(begin, end - begin);

  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  // Only a text of three letters after the sign can name infinity or NaN.
  const bool named = text.size() - i == 3 && text[i] > u'9';
  if (named && SameText(text.substr(i), u"INF")) {
    AValue = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  if (named && SameText(text.substr(i), u"NAN")) {
    AValue = std::numeric_limits<double>::quiet_NaN();
    return true;
  }

  // Narrowed once into the one spelling from_chars reads: [-]digits[.digits][e[-]digits]. No text
  // that qualifies is longer than the original (plus a leading "0").
  char small[64];
  std::string large;
  char* spelled = small;
  // The writes through out are not bounds-checked and rely on this size. Texts of up to 62
  // characters need no heap memory.
  if (text.size() + 2 > sizeof small) {
    large.resize(text.size() + 2);
    spelled = large.data();
  }
  const Char* p = text.data() + i;
  const Char* const last = text.data() + text.size();
  char* out = spelled;
  // Each run of digits is also read as a number, which wraps when it is too long for the short path.
  const auto takeDigits = [&p, last, &out](uint64_t& AValue) {
    // The view answered below points into the buffer, which therefore must not be resized once
    // spelling has begun.
    const char* start = out;
    for (; p < last && *p >= u'0' && *p <= u'9'; ++p) {
      *out++ = static_cast<char>(*p);
      AValue = AValue * 10 + static_cast<uint64_t>(*p - u'0');
    }
    return std::string_view(start, static_cast<size_t>(out - start));
  };
  if (negative) *out++ = '-';
  // Integer and fraction digits run on into this one number: "12.5" leaves 125.
  uint64_t digits = 0;
  const std::string_view integer = takeDigits(digits);
  // The added zero is not part of integer, which stays empty, so that a lone separator is still
  // refused below.
  if (integer.empty()) *out++ = '0';  // from_chars needs a digit before the point
  std::string_view fraction;
  if (p < last && *p == ADecimalSeparator) {
    ++p;
    *out++ = '.';
    fraction = takeDigits(digits);
    // Takes back a point with no digits after it: "5." is spelled "5" and accepted.
    if (fraction.empty()) --out;
  }
  if (integer.empty() && fraction.empty()) return false;
  std::string_view exponent;
  uint64_t exponentValue = 0;
  bool negativeExponent = false;
  if (p < last && (*p == u'E' || *p == u'e')) {
    ++p;
    *out++ = 'e';
    if (p < last && (*p == u'-' || *p == u'+')) {
      negativeExponent = *p == u'-';
      // A plus sign is read but not copied.
      if (negativeExponent) *out++ = '-';
      ++p;
    }
    exponent = takeDigits(exponentValue);
    // An exponent letter must be followed by digits: "1e" and "1e-" are no numbers.
    if (exponent.empty()) return false;
  }
  // Anything left over makes the whole text invalid, such as a thousand separator or a space
  // between digits.
  if (p != last) return false;
  // The unsigned negation wraps to the bit pattern of the negative number, which the cast
  // restores.
  const auto signedExponent = static_cast<int64_t>(negativeExponent ? 0 - exponentValue : exponentValue);
  if (FastDecimal(digits, integer.size() + fraction.size(), fraction.size(), signedExponent, exponent.size(), negative,
                  AValue))
    return true;
  const size_t length = static_cast<size_t>(out - spelled);

  double value = 0;
  const auto [ptr, error] = std::from_chars(spelled, spelled + length, value);
  if (error == std::errc::result_out_of_range) {
    // Too small rounds to zero and is a number; too large is not.
    if (DecimalMagnitude(integer, fraction, negativeExponent, exponent) > 0) return false;
    // Keeps the sign of what was too small: "-1e-400" gives -0.0.
    value = negative ? -0.0 : 0.0;
  } else if (error != std::errc() || ptr != spelled + length) {
    return false;
  }
  AValue = value;
  return true;
}

[[noreturn]] void RaiseNotFloat(std::u16string_view AText) {
  throw EConvertError(u"'" + UnicodeString(AText) + u"' is not a valid floating point value");
}

// One section of a FormatFloat picture, read into the marks that place digits.
class TFloatPicture {
 public:
  explicit TFloatPicture(std::u16string_view ASection);

  // The digits of AValue (made unsigned) as this picture shows them.
  struct TShownDigits {
    std::string Integer;   // without leading zeros; "" below one
    std::string Fraction;  // without trailing zeros
    int Exponent = 0;      // scientific pictures only
    // Stays true when Digits returns early because the value rounded to nothing; FormatFloat reads
    // it to move to the zero section.
    bool Zero = true;
  };
  TShownDigits Digits(TDecimalDigits AValue) const;
  UnicodeString Render(const TShownDigits& ADigits, const TFormatSettings& ASettings) const;

 private:
  enum class TMark { Literal, IntegerDigit, DecimalPoint, DecimalDigit, Exponent };
  struct TToken {
    TMark Mark;
    UnicodeString Text;  // a literal's text; an exponent's letter
    bool AlwaysSign = false;
    // Counts the "0" marks after the exponent's sign; a "#" there is consumed but asks for no
    // digit.
    int MinDigits = 0;
  };
  std::vector<TToken> FTokens;
  // The "0" and "#" marks before the point, counted together.
  int FIntegerPlaceholders = 0;
  int FMinIntegerDigits = 0;  // the placeholders from the first "0" up to the point
  int FMaxDecimals = 0;
  int FMinDecimals = 0;  // the placeholders up to the last "0" after the point
  bool FGrouped = false;
  bool FScientific = false;
};

// Reads the section once from left to right. Digit marks, the point and the exponent become tokens
// in the order they stand, so that literals between them keep their place, while the counts and
// flags sum up what Digits and Render must know beforehand.
TFloatPicture::TFloatPicture(std::u16string_view ASection) {
  const size_t length = ASection.size();
  int firstZero = -1;
  bool point = false;
  size_t i = 0;
  while (i < length) {
    const Char c = ASection[i];
    if (c == u'\'' || c == u'"') {
      size_t close = ASection.find(c, i + 1);
      // An unclosed quote takes the rest of the section as literal text.
      if (close == std::u16string_view::npos) close = length;
      FTokens.push_back({TMark::Literal, UnicodeString(ASection.substr(i + 1, close - i - 1))});
      i = close + 1;
      continue;
    }
    // Past the exponent every character is literal text.
    if (!FScientific) {
      if (c == u'0' || c == u'#') {
        if (!point) {
          if (c == u'0' && firstZero < 0) firstZero = FIntegerPlaceholders;
          ++FIntegerPlaceholders;
          FTokens.push_back({TMark::IntegerDigit, {}});
        } else {
          ++FMaxDecimals;
          // A "#" before a later "0" counts as required too: "0.0#" needs one decimal, "0.0#0"
          // needs three.
          if (c == u'0') FMinDecimals = FMaxDecimals;
          FTokens.push_back({TMark::DecimalDigit, {}});
        }
        ++i;
        continue;
      }
      if (c == u'.') {
        if (!point) FTokens.push_back({TMark::DecimalPoint, {}});
        point = true;  // only the first point counts; the others vanish
        ++i;
        continue;
      }
      // A comma turns grouping on wherever it stands before the exponent, and is itself not shown.
      if (c == u',') {
        FGrouped = true;
        ++i;
        continue;
      }
      // Without a sign after it the letter is ordinary text and falls through to the literal
      // below.
      if ((c == u'E' || c == u'e') && i + 1 < length && (ASection[i + 1] == u'+' || ASection[i + 1] == u'-')) {
        FScientific = true;
        TToken exponent{TMark::Exponent, UnicodeString(1, c), ASection[i + 1] == u'+'};
        i += 2;
        while (i < length && (ASection[i] == u'0' || ASection[i] == u'#')) {
          if (ASection[i] == u'0') ++exponent.MinDigits;
          ++i;
        }
        // However many zeros the picture has, the exponent is padded to four digits at most.
        exponent.MinDigits = std::min(exponent.MinDigits, 4);
        FTokens.push_back(std::move(exponent));
        continue;
      }
    }
    FTokens.push_back({TMark::Literal, UnicodeString(1, c)});
    ++i;
  }
  // "#,##0" has four placeholders with the first zero at index 3, so at least one digit shows;
  // "0##" has it at index 0, so three do.
  FMinIntegerDigits = firstZero < 0 ? 0 : FIntegerPlaceholders - firstZero;
}

// Takes AValue by copy because rounding changes it. A scientific picture fixes how many digits are
// kept in all, any other picture how many follow the point.
TFloatPicture::TShownDigits TFloatPicture::Digits(TDecimalDigits AValue) const {
  TShownDigits shown;
  if (FScientific) {
    // A picture such as ".00E+0" has no integer placeholder, yet one digit still goes before the
    // point.
    const int integerDigits = std::max(FIntegerPlaceholders, 1);
    AValue.RoundToLength(integerDigits + FMaxDecimals);
    if (AValue.IsZero()) return shown;
    shown.Integer = AValue.Digits.substr(0, static_cast<size_t>(integerDigits));
    // Filled on the right, as the exponent makes up for it: 5 under "00E+0" becomes 50 with
    // exponent -1.
    shown.Integer.append(static_cast<size_t>(integerDigits) - shown.Integer.size(), '0');
    if (AValue.Digits.size() > static_cast<size_t>(integerDigits)) shown.Fraction = AValue.Digits.substr(integerDigits);
    // Moving the point behind integerDigits digits lowers the exponent by as many: 5 becomes 3
    // when two digits stand before the point.
    shown.Exponent = AValue.Exponent - integerDigits;
  } else {
    AValue.RoundToDecimals(FMaxDecimals);
    if (AValue.IsZero()) return shown;
    shown.Integer = AValue.IntegerDigits();
    for (int j = 0; j < AValue.DecimalCount(); ++j) shown.Fraction += AValue.DecimalDigit(j);
  }
  shown.Zero = false;
  return shown;
}

// Walks the tokens in order and fills in digits, counting integer places from the units upwards.
// It writes no minus sign for the number itself; FormatFloat puts that in front.
UnicodeString TFloatPicture::Render(const TShownDigits& ADigits, const TFormatSettings& ASettings) const {
  std::string integer = ADigits.Integer;
  // Required zeros are added to the digits up front, so the loop below treats them like any other
  // digit: 5 under "000" becomes 005.
  if (static_cast<int>(integer.size()) < FMinIntegerDigits) integer.insert(0, FMinIntegerDigits - integer.size(), '0');
  const int integerLength = static_cast<int>(integer.size());
  // Digits cuts the fraction to FMaxDecimals, so this never asks for more decimals than there are
  // placeholders.
  const int shownDecimals = std::max(static_cast<int>(ADigits.Fraction.size()), FMinDecimals);
  const Char separator = FGrouped ? ASettings.ThousandSeparator : u'\0';

  UnicodeString out;
  // The digit at APlace (counted from the units) and the group separator that follows it.
  auto emitIntegerDigit = [&](int APlace) {
    out += static_cast<Char>(integer[integerLength - 1 - APlace]);
    // The separator follows places 3, 6 and so on, but not the units: 1234567 gets one after the 1
    // (place 6) and one after the 4 (place 3).
    if (separator != u'\0' && APlace > 0 && APlace % 3 == 0) out += separator;
  };
  // Digits beyond the placeholders go before the first one (or where the number starts).
  bool integerPlaced = false;
  // Does its work once. Under "0-00" the number 1234 has one digit too many: the first placeholder
  // calls this with 3 and writes the 1, then writes its own 2, and the result is 12-34.
  auto placeLeadingDigits = [&](int AFromPlace) {
    if (integerPlaced) return;
    for (int place = integerLength - 1; place >= AFromPlace; --place) emitIntegerDigit(place);
    integerPlaced = true;
  };
  int integerIndex = 0;
  int decimalIndex = 0;
  for (const TToken& token : FTokens) {
    switch (token.Mark) {
      case TMark::Literal: out += token.Text; break;
      case TMark::IntegerDigit: {
        placeLeadingDigits(FIntegerPlaceholders);
        const int place = FIntegerPlaceholders - 1 - integerIndex++;
        // A place above the number's highest digit writes nothing; this is how "#" leaves out
        // leading zeros.
        if (place < integerLength) emitIntegerDigit(place);
        break;
      }
      case TMark::DecimalPoint:
        // Matters for a picture with no integer placeholder: 12.5 under ".00" writes its 12 here.
        // Otherwise the digits are already placed and the call does nothing.
        placeLeadingDigits(0);
        // With no decimals to show the point goes too: 5 under "0.##" is "5".
        if (shownDecimals > 0) out += ASettings.DecimalSeparator;
        break;
      case TMark::DecimalDigit: {
        const int index = decimalIndex++;
        if (index < shownDecimals) {
          // Past the last fraction digit come the zeros that the picture requires: 1.5 under
          // "0.00" is "1.50".
          out += static_cast<Char>(index < static_cast<int>(ADigits.Fraction.size()) ? ADigits.Fraction[index] : '0');
        }
        break;
      }
      case TMark::Exponent: {
        placeLeadingDigits(0);
        out += token.Text;
        if (ADigits.Exponent < 0)
          out += u'-';
        else if (token.AlwaysSign)
          out += u'+';
        const std::string digits = std::to_string(std::abs(ADigits.Exponent));
        // An exponent of 4 under "E+00" is written as 04; one with more digits than asked for is
        // written in full.
        out.append(static_cast<size_t>(std::max(0, token.MinDigits - static_cast<int>(digits.size()))), u'0');
        AppendDigits(out, digits);
        break;
      }
    }
  }
  return out;
}

// Up to three sections, split at the semicolons outside quotes; the rest is ignored.
std::vector<std::u16string_view> SplitSections(std::u16string_view AFormat) {
  std::vector<std::u16string_view> sections;
  size_t start = 0;
  // Holds the quote character that is open, or 0, so that the other kind of quote inside it is
  // plain text and does not close it.
  Char quote = 0;
  for (size_t i = 0; i < AFormat.size(); ++i) {
    const Char c = AFormat[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == u'\'' || c == u'"') {
      quote = c;
    } else if (c == u';') {
      sections.push_back(AFormat.substr(start, i - start));
      start = i + 1;
      if (sections.size() == 3) return sections;
    }
  }
  // Also runs for an empty format, so the result has at least one section, possibly empty;
  // FormatFloat indexes the first without checking.
  sections.push_back(AFormat.substr(start));
  return sections;
}
}  // namespace

UnicodeString IntToStr(int64_t AValue) {
  // Large enough for the longest value, the 20 characters of -9223372036854775808, so to_chars
  // cannot fail.
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, AValue).ptr;
  return UnicodeString(text, end);
}

UnicodeString BoolToStr(bool AValue, bool AUseBoolStrs) {
  if (AUseBoolStrs) return AValue ? u"True" : u"False";
  return AValue ? u"-1" : u"0";
}

UnicodeString IntToStr(uint64_t AValue) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, AValue).ptr;
  return UnicodeString(text, end);
}

// ADigits is a minimum width: 255 with 4 gives "00FF", while a number with more digits is not cut.
UnicodeString IntToHex(uint64_t AValue, int32_t ADigits) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, AValue, 16).ptr;
  UnicodeString out;
  if (ADigits > end - text) out.assign(static_cast<size_t>(ADigits - (end - text)), u'0');
  // to_chars writes hex letters in lower case; they are raised here.
  for (const char* p = text; p != end; ++p) out += static_cast<Char>(*p >= 'a' ? *p - 'a' + 'A' : *p);
  return out;
}

bool TryStrToInt(std::u16string_view AText, int32_t& AValue) { return ParseInteger(AText, AValue); }

bool TryStrToInt64(std::u16string_view AText, int64_t& AValue) { return ParseInteger(AText, AValue); }

bool TryStrToUInt64(std::u16string_view AText, uint64_t& AValue) { return ParseInteger(AText, AValue); }

int32_t StrToInt(std::u16string_view AText) {
  int32_t value;
  // value is set only when the parse succeeds, and RaiseNotInteger does not return, so it is never
  // read unset.
  if (!TryStrToInt(AText, value)) RaiseNotInteger(AText);
  return value;
}

int64_t StrToInt64(std::u16string_view AText) {
  int64_t value;
  if (!TryStrToInt64(AText, value)) RaiseNotInteger(AText);
  return value;
}

int32_t StrToIntDef(std::u16string_view AText, int32_t ADefault) {
  int32_t value;
  return TryStrToInt(AText, value) ? value : ADefault;
}

int64_t StrToInt64Def(std::u16string_view AText, int64_t ADefault) {
  int64_t value;
  return TryStrToInt64(AText, value) ? value : ADefault;
}

// The forms without settings read the invariant separator directly: building the whole invariant
// settings (some fifty texts) would cost more than the conversion.
constexpr Char kInvariantDecimalSeparator = u'.';

UnicodeString FloatToStr(double AValue) {
  return GeneralFloatText(AValue, TDecimalDigits::kSignificantDigits, kInvariantDecimalSeparator);
}

UnicodeString FloatToStr(double AValue, const TFormatSettings& ASettings) {
  return GeneralFloatText(AValue, TDecimalDigits::kSignificantDigits, ASettings.DecimalSeparator);
}

bool TryStrToFloat(std::u16string_view AText, double& AValue) {
  return ParseFloat(AText, kInvariantDecimalSeparator, AValue);
}

bool TryStrToFloat(std::u16string_view AText, double& AValue, const TFormatSettings& ASettings) {
  return ParseFloat(AText, ASettings.DecimalSeparator, AValue);
}

double StrToFloat(std::u16string_view AText) {
  double value;
  if (!ParseFloat(AText, kInvariantDecimalSeparator, value)) RaiseNotFloat(AText);
  return value;
}

double StrToFloat(std::u16string_view AText, const TFormatSettings& ASettings) {
  double value;
  if (!TryStrToFloat(AText, value, ASettings)) RaiseNotFloat(AText);
  return value;
}

// INF and NAN parse as numbers and do not give ADefault; a number too large for a double, such as
// "1e400", does.
double StrToFloatDef(std::u16string_view AText, double ADefault) {
  double value;
  return ParseFloat(AText, kInvariantDecimalSeparator, value) ? value : ADefault;
}

double StrToFloatDef(std::u16string_view AText, double ADefault, const TFormatSettings& ASettings) {
  double value;
  return TryStrToFloat(AText, value, ASettings) ? value : ADefault;
}

UnicodeString FormatFloat(std::u16string_view AFormat, double AValue) {
  return FormatFloat(AFormat, AValue, TFormatSettings::Invariant());
}

UnicodeString FormatFloat(std::u16string_view AFormat, double AValue, const TFormatSettings& ASettings) {
  // Infinities and NaN have no digits to lay out, so the format is not consulted for them.
  if (!std::isfinite(AValue)) return NonFiniteText(AValue);
  const std::vector<std::u16string_view> sections = SplitSections(AFormat);
  // A missing or empty negative or zero section falls back to the first.
  auto sectionFor = [&](size_t AIndex) { return AIndex < sections.size() && !sections[AIndex].empty() ? AIndex : 0; };

  TDecimalDigits value = TDecimalDigits::Of(AValue);
  // Zero is tested before the sign, so a negative zero takes the zero section and not the negative
  // one.
  size_t section = sectionFor(value.IsZero() ? 2 : value.Negative ? 1 : 0);
  // sectionFor answers an empty section only when it is the first, so an empty text here means
  // there is no picture to follow.
  if (sections[section].empty())
    return GeneralFloatText(AValue, TDecimalDigits::kSignificantDigits, ASettings.DecimalSeparator);
  TFloatPicture picture(sections[section]);
  TFloatPicture::TShownDigits digits = picture.Digits(value);
  // -0.001 under "0.00;(0.00)" starts in the negative section and rounds to zero. There is no
  // third section, so the first is used and the result is "0.00", without brackets.
  if (digits.Zero && !value.IsZero()) {
    // What rounds to zero shows as zero: the zero section, and never a minus sign.
    value = {};
    const size_t zeroSection = sectionFor(2);
    // Reached when the first section is empty and a negative value chose the second, as with
    // ";(0.0)".
    if (sections[zeroSection].empty()) return u"0";
    if (zeroSection != section) {
      section = zeroSection;
      picture = TFloatPicture(sections[section]);
      digits = picture.Digits(value);
    }
  }
  // Only the first section gets an automatic minus; a negative section brings its own marks. -5 is
  // "-5" under "0" and "(5)" under "0;(0)".
  UnicodeString out = section == 0 && value.Negative ? u"-" : u"";
  out += picture.Render(digits, ASettings);
  return out;
}
