/*
 * Scales integers and turns doubles into integers, with floating-point errors raised as
 * exceptions. The integer functions work on magnitudes in a wider type and put the sign back last,
 * so that rounding is the same on both sides of zero. Round and Trunc share one range check, and
 * CheckedDivide is built from the two checks on operands and results.
 */
#include "Platform/System/Math.h"

#include <cmath>

#include "Platform/System/Exceptions.h"

int32_t MulDiv(int32_t ANumber, int32_t ANumerator, int32_t ADenominator) noexcept {
  if (ADenominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(ANumber) * ANumerator;
  const bool negative = (product < 0) != (ADenominator < 0);
  const uint64_t magnitude = product < 0 ? 0 - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
  // Widened before negating, since 2^31, the magnitude of INT32_MIN, does not fit into int32_t.
  const uint64_t divisor = ADenominator < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(ADenominator))
                                            : static_cast<uint64_t>(ADenominator);
  // Adding half the divisor before dividing rounds halves away from zero on the magnitude.
  const uint64_t quotient = (magnitude + divisor / 2) / divisor;
  if (negative) {
    // The negative side reaches one further than the positive: a quotient of exactly 2^31 is
    // INT32_MIN.
    if (quotient > uint64_t{1} << 31) return -1;
    return static_cast<int32_t>(0 - static_cast<int64_t>(quotient));
  }
  if (quotient > static_cast<uint64_t>(INT32_MAX)) return -1;
  return static_cast<int32_t>(quotient);
}

int32_t MulDivClamped(int64_t ANumber, int64_t ANumerator, int64_t ADenominator) noexcept {
  if (ADenominator == 0) return 0;
  // Two 64-bit operands give a product of up to 126 bits; the quotient is held in 128 bits too.
  const __int128 product = static_cast<__int128>(ANumber) * ANumerator;
  const bool negative = (product < 0) != (ADenominator < 0);
  const __int128 magnitude = product < 0 ? -product : product;
  const __int128 divisor = ADenominator < 0 ? -static_cast<__int128>(ADenominator) : ADenominator;
  // Halves go away from zero: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 * 1 / 2 gives -4.
  const __int128 quotient = (magnitude + divisor / 2) / divisor;
  if (negative) return quotient > (__int128{1} << 31) ? INT32_MIN : static_cast<int32_t>(-quotient);
  return quotient > INT32_MAX ? INT32_MAX : static_cast<int32_t>(quotient);
}

namespace {
[[noreturn]] void RaiseInvalidOp() { throw EInvalidOp(u"Invalid floating point operation"); }

// 2^63 is exactly representable; every double below it in magnitude fits into int64_t.
constexpr double kInt64Limit = 9223372036854775808.0;

int64_t CheckedToInt64(double AValue) {
  // Written as a negated range test so that NaN, which fails both comparisons, raises too. -2^63
  // fits into int64_t and 2^63 does not, hence >= below and < above.
  if (!(AValue >= -kInt64Limit && AValue < kInt64Limit)) RaiseInvalidOp();
  return static_cast<int64_t>(AValue);
}
}  // namespace

// nearbyint follows the current rounding mode; under the default one 2.5 gives 2 and 3.5 gives 4.
int64_t Round(double AValue) { return CheckedToInt64(std::nearbyint(AValue)); }

int64_t Trunc(double AValue) { return CheckedToInt64(std::trunc(AValue)); }

double FiniteOperand(double AValue) {
  if (!std::isfinite(AValue)) RaiseInvalidOp();
  return AValue;
}

double CheckedFloatResult(double AValue) {
  if (std::isnan(AValue)) RaiseInvalidOp();
  if (std::isinf(AValue)) throw EOverflow(u"Floating point overflow");
  return AValue;
}

double CheckedDivide(double ADividend, double ADivisor) {
  FiniteOperand(ADividend);
  FiniteOperand(ADivisor);
  if (ADivisor == 0) {
    if (ADividend == 0) RaiseInvalidOp();
    throw EZeroDivide(u"Floating point division by zero");
  }
  // Finite operands can still overflow: 1e308 / 1e-10 raises EOverflow here.
  return CheckedFloatResult(ADividend / ADivisor);
}
