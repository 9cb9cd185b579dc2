/*
 * Reseeding Random with the same value must replay the same 100 draws, and a bound of zero or less
 * must give 0 instead of failing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/System/Random.h"

TEST(Random, TheSeedFixesTheSequenceAndTheValuesStayInRange) {
  const auto draw = [] {
    std::vector<double> values;
    for (int i = 0; i < 100; ++i) values.push_back(Random());
    return values;
  };
  RandSeed(42);
  // Nothing may draw between seeding and this call, or the two runs would start at different
  // points.
  const std::vector<double> first = draw();
  RandSeed(42);
  EXPECT_EQ(draw(), first);
  for (const double value : first) {
    EXPECT_GE(value, 0.0);
    EXPECT_LT(value, 1.0);
  }
  RandSeed(7);
  EXPECT_NE(draw(), first);

  for (int i = 0; i < 100; ++i) {
    const int32_t value = Random(3);
    EXPECT_GE(value, 0);
    EXPECT_LT(value, 3);
  }
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-5), 0);
}
