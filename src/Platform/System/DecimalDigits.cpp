#include "Platform/System/DecimalDigits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>

namespace {
// ASignificant digits of a positive finite value in scientific notation, correctly rounded (an
// exact half goes to even). Answers the digits and the exponent of their first one.
std::string ScientificDigits(double AMagnitude, int ASignificant, int& AExponent) {
  char text[800];  // a double has at most 767 significant decimal digits
  const auto end =
      std::to_chars(text, text + sizeof text, AMagnitude, std::chars_format::scientific, ASignificant - 1).ptr;
  const char* e = std::find(static_cast<const char*>(text), static_cast<const char*>(end), 'e');
  std::string digits(1, text[0]);
  if (e - text > 2) digits.append(static_cast<const char*>(text) + 2, e);
  const char* exponent = e + 1;
  if (*exponent == '+') ++exponent;
  std::from_chars(exponent, end, AExponent);
  return digits;
}

// The shortest digits that read back as the positive finite AMagnitude, and the exponent of their
// first one. Answers how many digits there are.
int ShortestDigits(double AMagnitude, std::string& ADigits, int& AExponent) {
  char text[32];
  const char* end = std::to_chars(text, text + sizeof text, AMagnitude, std::chars_format::scientific).ptr;
  const char* e = std::find(static_cast<const char*>(text), end, 'e');
  ADigits.assign(1, text[0]);
  if (e - text > 2) ADigits.append(static_cast<const char*>(text) + 2, e);
  const char* exponent = e + 1;
  if (*exponent == '+') ++exponent;
  std::from_chars(exponent, end, AExponent);
  return static_cast<int>(ADigits.size());
}

// The 15-digit rounding from the value's correctly rounded wide expansion.
TDecimalDigits WideRounding(double AValue) {
  TDecimalDigits result;
  if (AValue == 0) return result;
  result.Negative = AValue < 0;
  const double magnitude = std::fabs(AValue);
  int exponent = 0;
  // 24 correctly rounded digits tell which side of the 15-digit halfway point the value lies on,
  // unless they show the halfway point itself: then the exact expansion decides (an exact tie rounds
  // away from zero).
  constexpr int kWide = 24;
  result.Digits = ScientificDigits(magnitude, kWide, exponent);
  if (result.Digits.compare(TDecimalDigits::kSignificantDigits, std::string::npos, "500000000") == 0)
    result.Digits = ScientificDigits(magnitude, 780, exponent);
  result.Exponent = exponent + 1;
  result.RoundToLength(TDecimalDigits::kSignificantDigits);
  return result;
}
}  // namespace

// Widened in place: appending a range of chars would build a temporary wide string first.
void AppendDigits(UnicodeString& AOut, std::string_view ADigits) {
  const size_t at = AOut.size();
  AOut.resize(at + ADigits.size());
  std::copy(ADigits.begin(), ADigits.end(), AOut.begin() + static_cast<std::ptrdiff_t>(at));
}

TDecimalDigits TDecimalDigits::Of(double AValue) {
  TDecimalDigits result;
  if (AValue == 0) return result;
  result.Negative = AValue < 0;
  const double magnitude = std::fabs(AValue);
  int exponent = 0;
  // The shortest text that reads back as a normal value: with at most 15 digits it is the value
  // rounded to 15 digits already (15-digit decimals lie farther apart than normal doubles, so no tie
  // is possible). With more, it rounds as the value does unless it is the 15-digit halfway point
  // itself: a halfway point strictly between the two would read back as the value and be shorter
  // (or, as long, nearer to it), so the shortest text would be that point. Subnormals hold fewer
  // digits and take the long way.
  if (magnitude >= std::numeric_limits<double>::min()) {
    const int count = ShortestDigits(magnitude, result.Digits, exponent);
    if (count <= kSignificantDigits || count > kSignificantDigits + 1 || result.Digits[kSignificantDigits] != '5') {
      result.Exponent = exponent + 1;
      result.RoundToLength(kSignificantDigits);
      return result;
    }
  }
  return WideRounding(AValue);
}

void TDecimalDigits::RoundToLength(int ACount) {
  if (ACount < static_cast<int>(Digits.size())) {
    const bool up = ACount >= 0 && Digits[ACount] >= '5';
    Digits.resize(std::max(ACount, 0));
    if (up) {
      while (!Digits.empty() && Digits.back() == '9') Digits.pop_back();
      if (Digits.empty()) {
        // Nothing kept, or only nines: the value carries into a new leading place.
        Digits = "1";
        Exponent += 1;
      } else {
        ++Digits.back();
      }
    }
  }
  while (!Digits.empty() && Digits.back() == '0') Digits.pop_back();
  if (Digits.empty()) Exponent = 0;
}

std::string TDecimalDigits::IntegerDigits() const {
  if (Exponent <= 0) return {};
  std::string result = Digits.substr(0, static_cast<size_t>(Exponent));
  result.append(static_cast<size_t>(Exponent) - result.size(), '0');
  return result;
}

char TDecimalDigits::DecimalDigit(int AIndex) const {
  const int place = Exponent + AIndex;
  return place >= 0 && place < static_cast<int>(Digits.size()) ? Digits[place] : '0';
}

int TDecimalDigits::DecimalCount() const { return std::max(0, static_cast<int>(Digits.size()) - Exponent); }

UnicodeString NonFiniteText(double AValue) {
  if (std::isnan(AValue)) return u"NAN";
  if (std::isinf(AValue)) return AValue < 0 ? u"-INF" : u"INF";
  return {};
}

UnicodeString GeneralFloatText(double AValue, int APrecision, Char ADecimalSeparator) {
  if (!std::isfinite(AValue)) return NonFiniteText(AValue);
  TDecimalDigits decimal = TDecimalDigits::Of(AValue);
  decimal.RoundToLength(APrecision);
  if (decimal.IsZero()) return u"0";
  const std::string_view digits = decimal.Digits;
  const size_t count = digits.size();
  const size_t sign = decimal.Negative ? 1 : 0;
  // Every text is sized first and written through a pointer, so that it is allocated once.
  UnicodeString out;
  if (decimal.Exponent > APrecision || decimal.Exponent < -3) {
    const int power = decimal.Exponent - 1;
    char text[8];
    const std::string_view powerDigits(text, std::to_chars(text, text + sizeof text, std::abs(power)).ptr);
    out.resize(sign + count + (count > 1 ? 1 : 0) + 1 + (power < 0 ? 1 : 0) + powerDigits.size());
    Char* p = out.data();
    if (sign) *p++ = u'-';
    *p++ = static_cast<Char>(digits[0]);
    if (count > 1) {
      *p++ = ADecimalSeparator;
      p = std::copy(digits.begin() + 1, digits.end(), p);
    }
    *p++ = u'E';
    if (power < 0) *p++ = u'-';
    std::copy(powerDigits.begin(), powerDigits.end(), p);
    return out;
  }
  // The integer places (the digits padded with zeros up to the point, or a single 0), then the
  // zeros after the point and the remaining digits.
  const size_t integer = decimal.Exponent > 0 ? static_cast<size_t>(decimal.Exponent) : 0;
  const size_t zeros = decimal.Exponent < 0 ? static_cast<size_t>(-decimal.Exponent) : 0;
  const size_t decimals = count > integer ? count - integer : 0;
  out.resize(sign + std::max<size_t>(integer, 1) + (decimals > 0 ? 1 + zeros + decimals : 0));
  Char* p = out.data();
  if (sign) *p++ = u'-';
  if (integer == 0) {
    *p++ = u'0';
  } else {
    const size_t written = std::min(integer, count);
    p = std::copy(digits.begin(), digits.begin() + static_cast<std::ptrdiff_t>(written), p);
    p = std::fill_n(p, integer - written, u'0');
  }
  if (decimals > 0) {
    *p++ = ADecimalSeparator;
    p = std::fill_n(p, zeros, u'0');
    std::copy(digits.begin() + static_cast<std::ptrdiff_t>(integer), digits.end(), p);
  }
  return out;
}

UnicodeString GroupedDigits(std::string_view ADigits, Char AThousandSeparator) {
  UnicodeString out;
  out.reserve(ADigits.size() + ADigits.size() / 3);
  for (size_t i = 0; i < ADigits.size(); ++i) {
    if (i > 0 && AThousandSeparator != u'\0' && (ADigits.size() - i) % 3 == 0) out += AThousandSeparator;
    out += static_cast<Char>(ADigits[i]);
  }
  return out;
}

UnicodeString FixedDigitsText(const TDecimalDigits& ADecimal, int ADecimals, Char ADecimalSeparator,
                              Char AThousandSeparator) {
  const std::string integer = ADecimal.IntegerDigits();
  UnicodeString out =
      GroupedDigits(integer.empty() ? std::string_view("0") : std::string_view(integer), AThousandSeparator);
  if (ADecimals > 0) {
    out += ADecimalSeparator;
    for (int i = 0; i < ADecimals; ++i) out += static_cast<Char>(ADecimal.DecimalDigit(i));
  }
  return out;
}
