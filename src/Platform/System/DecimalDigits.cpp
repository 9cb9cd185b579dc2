#include "Platform/System/DecimalDigits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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
}  // namespace

void AppendDigits(UnicodeString& AOut, std::string_view ADigits) { AOut.append(ADigits.begin(), ADigits.end()); }

TDecimalDigits TDecimalDigits::Of(double AValue) {
  TDecimalDigits result;
  if (AValue == 0) return result;
  result.Negative = AValue < 0;
  const double magnitude = std::fabs(AValue);
  int exponent = 0;
  // The shortest text that reads back as a normal value: with at most 15 digits it is the value
  // rounded to 15 digits already (15-digit decimals lie farther apart than normal doubles, so no tie
  // is possible). Subnormals hold fewer digits and take the long way.
  if (magnitude >= std::numeric_limits<double>::min() &&
      ShortestDigits(magnitude, result.Digits, exponent) <= kSignificantDigits) {
    result.Exponent = exponent + 1;
    result.RoundToLength(kSignificantDigits);
    return result;
  }
  // Otherwise 24 correctly rounded digits tell which side of the 15-digit halfway point the value
  // lies on, unless they show the halfway point itself: then the exact expansion decides (an exact
  // tie rounds away from zero).
  constexpr int kWide = 24;
  result.Digits = ScientificDigits(magnitude, kWide, exponent);
  if (result.Digits.compare(kSignificantDigits, std::string::npos, "500000000") == 0)
    result.Digits = ScientificDigits(magnitude, 780, exponent);
  result.Exponent = exponent + 1;
  result.RoundToLength(kSignificantDigits);
  return result;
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
  UnicodeString out;
  out.reserve(digits.size() + static_cast<size_t>(std::abs(decimal.Exponent)) + 8);
  if (decimal.Negative) out += u'-';
  if (decimal.Exponent > APrecision || decimal.Exponent < -3) {
    out += static_cast<Char>(digits[0]);
    if (digits.size() > 1) {
      out += ADecimalSeparator;
      AppendDigits(out, digits.substr(1));
    }
    const int exponent = decimal.Exponent - 1;
    out += u'E';
    if (exponent < 0) out += u'-';
    char text[8];
    AppendDigits(out, std::string_view(text, std::to_chars(text, text + sizeof text, std::abs(exponent)).ptr));
    return out;
  }
  if (decimal.Exponent <= 0) {
    out += u'0';
  } else {
    // The integer digits, padded with zeros up to the point.
    const size_t integer = static_cast<size_t>(decimal.Exponent);
    AppendDigits(out, digits.substr(0, integer));
    if (integer > digits.size()) out.append(integer - digits.size(), u'0');
  }
  const int decimals = decimal.DecimalCount();
  if (decimals > 0) {
    out += ADecimalSeparator;
    if (decimal.Exponent < 0) out.append(static_cast<size_t>(-decimal.Exponent), u'0');
    AppendDigits(out, digits.substr(static_cast<size_t>(std::max(decimal.Exponent, 0))));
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
