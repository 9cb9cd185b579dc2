/*
 * Checks integer scaling and the conversion of doubles to integers against tables of worked
 * results. The rows sit on the edges: exact halves, mixed signs, a zero divisor and results just
 * outside the target type.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Math.h"

// A zero divisor and a result beyond 32 bits both give -1, which is also a normal result: -1 * 1 /
// 2 is -0.5 and rounds to -1.
TEST(Math, MulDivRoundsHalvesAwayFromZero) {
  struct Case {
    int32_t a, b, c, expected;
  } cases[] = {
      {1, 1, 2, 1},
      {-1, 1, 2, -1},
      {1, -1, 2, -1},
      {-1, -1, 2, 1},
      {3, 1, 2, 2},
      {5, 1, 4, 1},
      {6, 1, 4, 2},
      {-6, 1, 4, -2},
      {7, 3, 3, 7},
      {10, 80, 20, 40},
      {1, 1, 0, -1},
      {0, 5, 3, 0},
      {INT32_MAX, 2, 2, INT32_MAX},
      {INT32_MAX, 2, 1, -1},
      {INT32_MIN, 1, 1, INT32_MIN},
      {INT32_MIN, -1, 1, -1},
      {100000, 100000, 3, -1},
      {INT32_MIN, 2, 2, INT32_MIN},
      {2, 3, -4, -2},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

// Zero as divisor gives 0 here, not the -1 of MulDiv.
TEST(Math, MulDivClampedRoundsLikeMulDivOverWideOperandsAndHoldsTheResult) {
  struct Case {
    int64_t a, b, c;
    int32_t expected;
  } cases[] = {
      {5, 1, 4, 1},
      {-6, 1, 4, -2},
      {2, 3, -4, -2},
      {1, 1, 0, 0},                                  // no denominator: nothing
      {int64_t{1} << 40, 3, int64_t{1} << 40, 3},    // beyond 32 bits on the way
      {INT64_MAX, INT64_MAX, INT64_MAX, INT32_MAX},  // held at the top
      {INT64_MIN, INT64_MAX, 1, INT32_MIN},          // and at the bottom
      {int64_t{INT32_MAX} + 1, 1, 1, INT32_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDivClamped(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

// 1e15 + 0.5 is exact in a double, so it is a true half and goes down to the even 10^15.
TEST(Math, RoundIsHalfToEvenAndTruncTowardZero) {
  struct Case {
    double value;
    int64_t round, trunc;
  } cases[] = {{0.5, 0, 0},    {1.5, 2, 1},    {2.5, 2, 2},
               {-0.5, 0, 0},   {-1.5, -2, -1}, {-2.5, -2, -2},
               {2.4999, 2, 2}, {-2.7, -3, -2}, {1e15 + 0.5, 1000000000000000, 1000000000000000}};
  for (const Case& c : cases) {
    EXPECT_EQ(Round(c.value), c.round) << c.value;
    EXPECT_EQ(Trunc(c.value), c.trunc) << c.value;
  }
  // 1e19 lies beyond the int64_t range of about 9.22e18.
  EXPECT_THROW(Round(1e19), EInvalidOp);
  EXPECT_THROW(Trunc(-1e19), EInvalidOp);
  EXPECT_THROW(Round(0.0 / 0.0), EInvalidOp);
}
