#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <random>
#include <string>

#include "Platform/System/DecimalDigits.h"

namespace {
// The 15-digit rounding written plainly: the exact decimal expansion, rounded half away from zero.
TDecimalDigits ExactRounding(double AValue) {
  TDecimalDigits result;
  if (AValue == 0) return result;
  result.Negative = AValue < 0;
  char text[1100];
  const char* end = std::to_chars(text, text + sizeof text, std::fabs(AValue), std::chars_format::scientific, 780).ptr;
  const std::string all(static_cast<const char*>(text), end);
  const size_t e = all.find('e');
  result.Digits = all.substr(0, 1) + all.substr(2, e - 2);
  result.Exponent = std::stoi(all.substr(e + 1)) + 1;
  result.RoundToLength(TDecimalDigits::kSignificantDigits);
  return result;
}

void ExpectSameDigits(double AValue) {
  const TDecimalDigits expected = ExactRounding(AValue);
  const TDecimalDigits actual = TDecimalDigits::Of(AValue);
  ASSERT_EQ(actual.Digits, expected.Digits) << std::bit_cast<uint64_t>(AValue);
  ASSERT_EQ(actual.Exponent, expected.Exponent) << std::bit_cast<uint64_t>(AValue);
  ASSERT_EQ(actual.Negative, expected.Negative) << std::bit_cast<uint64_t>(AValue);
}
}  // namespace

TEST(DecimalDigits, FifteenDigitRoundingMatchesTheExactExpansion) {
  std::mt19937_64 random(3);
  // Any bit pattern: normal, subnormal, huge and tiny values.
  for (int n = 0; n < 3000; ++n) {
    const double value = std::bit_cast<double>(random());
    if (std::isfinite(value)) ExpectSameDigits(value);
  }
  // Values read from 15 and 16 significant digits, and computed ones.
  for (int n = 0; n < 3000; ++n) {
    const std::string digits = std::to_string(random() % 9000000000000000u + 1000000000000000u);
    const std::string text =
        digits.substr(0, n % 2 == 0 ? 15 : 16) + "e" + std::to_string(static_cast<int>(random() % 40) - 20);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    ExpectSameDigits(value);
    ExpectSameDigits(value * 3.7);
    // Beside a 16-digit halfway point the shortest text has 16 or 17 digits and must round as the
    // value does.
    const std::string half = digits.substr(0, 15) + "5e" + std::to_string(static_cast<int>(random() % 40) - 20);
    std::from_chars(half.data(), half.data() + half.size(), value);
    for (const double near : {value, std::nextafter(value, 0.0), std::nextafter(value, 1e300)}) ExpectSameDigits(near);
  }
  // Exact halves at the 16th digit round away from zero; just below or above them go their way.
  for (const double value : {1234567890123.125, -1234567890123.125, 1234567890123.375, 0.5, 2.5e-320,
                             std::nextafter(1234567890123.125, 0.0), std::nextafter(1234567890123.125, 1e300),
                             4.9406564584124654e-324, 2.2250738585072014e-308, 1.7976931348623157e308})
    ExpectSameDigits(value);
}
