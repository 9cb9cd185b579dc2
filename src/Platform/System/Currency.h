#pragma once
// Currency: a fixed-point number with four decimals, held as a 64-bit integer scaled by 10,000, so
// that sums of money never pick up binary rounding.

#include <cstdint>

struct Currency {
  static constexpr int64_t Scale = 10000;

  int64_t Scaled = 0;  // the value times 10,000

  static constexpr Currency FromScaled(int64_t AScaled) noexcept { return Currency{AScaled}; }
  constexpr double ToDouble() const noexcept { return static_cast<double>(Scaled) / Scale; }
  friend constexpr auto operator<=>(const Currency&, const Currency&) = default;
};
