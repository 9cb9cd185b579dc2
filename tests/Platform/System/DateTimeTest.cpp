/*
 * Checks that calendar parts, day-number values and Unix milliseconds convert into each other
 * without loss, and that values outside years 1 to 9999 are refused. Day 0 is 1899-12-30 and 25569
 * is 1970-01-01, so the expected numbers can be worked out by hand. The last test runs in a fixed
 * time zone and then replaces the clock, which it must hand back at its end.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <limits>

#include "Platform/System/DateTime.h"
#include "Platform/System/Exceptions.h"
#include "Support/TimeZone.h"

TEST(DateTime, EncodesAndDecodesAcrossTheEpochs) {
  struct TCase {
    uint16_t Year, Month, Day, Hour, Minute, Second, MilliSecond;
    TDateTime Value;
  };
  // The whole part counts days and the size of the fraction is the time of day, also below zero:
  // -1.25 is day -1 at 06:00, not a quarter day before it.
  const TCase cases[] = {
      {1899, 12, 30, 0, 0, 0, 0, 0.0},
      {1899, 12, 30, 6, 0, 0, 0, 0.25},
      {1899, 12, 29, 6, 0, 0, 0, -1.25},  // before the base day the time still runs forward
      {1, 1, 1, 12, 0, 0, 0, -693593.5},
      {9999, 12, 31, 12, 0, 0, 0, 2958465.5},
      {1970, 1, 1, 0, 0, 0, 0, 25569.0},
      {2000, 2, 29, 12, 0, 0, 0, 36585.5},
      {2024, 3, 31, 23, 59, 59, 999, 45382.0 + 86399999.0 / 86400000.0},
  };
  for (const TCase& c : cases) {
    TDateTime value = -99;
    ASSERT_TRUE(TryEncodeDateTime(c.Year, c.Month, c.Day, c.Hour, c.Minute, c.Second, c.MilliSecond, value));
    EXPECT_DOUBLE_EQ(value, c.Value) << c.Year << "-" << c.Month << "-" << c.Day;
    uint16_t y, mo, d, h, mi, s, ms;
    // Decoding starts from the table's value, not from the encoded one, so an error made in both
    // directions cannot cancel out.
    DecodeDateTime(c.Value, y, mo, d, h, mi, s, ms);
    EXPECT_EQ((std::array<uint16_t, 7>{y, mo, d, h, mi, s, ms}),
              (std::array<uint16_t, 7>{c.Year, c.Month, c.Day, c.Hour, c.Minute, c.Second, c.MilliSecond}));
  }
}

TEST(DateTime, RejectsPartsOutOfRange) {
  // The 7 must survive all five calls: a refused encode leaves its output alone.
  TDateTime value = 7;
  EXPECT_FALSE(TryEncodeDateTime(1900, 2, 29, 0, 0, 0, 0, value));  // not a leap year
  EXPECT_FALSE(TryEncodeDateTime(2023, 13, 1, 0, 0, 0, 0, value));
  EXPECT_FALSE(TryEncodeDateTime(0, 1, 1, 0, 0, 0, 0, value));
  EXPECT_FALSE(TryEncodeDateTime(2023, 1, 1, 24, 0, 0, 0, value));
  EXPECT_FALSE(TryEncodeDateTime(2023, 1, 1, 0, 0, 0, 1000, value));
  EXPECT_EQ(value, 7);
}

TEST(DateTime, UnixMillisecondsRoundTrip) {
  EXPECT_EQ(DateTimeToUnixMilliseconds(25569.5), 43200000);
  // -2209161600000 is day 0 (25569 * 86400000), so the last two inputs fall on negative days,
  // where the fraction runs against the sign; the last is -2.5.
  for (int64_t ms :
       {int64_t{0}, int64_t{1711846800123}, int64_t{-2209161600000} - 1, int64_t{-2209161600000} - 86400000 * 3 / 2})
    EXPECT_EQ(DateTimeToUnixMilliseconds(UnixMillisecondsToDateTime(ms)), ms);
}

TEST(DateTime, ValuesOutsideYears1To9999AreRefused) {
  for (const TDateTime value : {-693594.0, 2958466.0, 1e300, -1e300, std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(IsDateTimeInRange(value));
    uint16_t y, mo, d, h, mi, s, ms;
    EXPECT_THROW(DecodeDateTime(value, y, mo, d, h, mi, s, ms), EConvertError);
    EXPECT_THROW(DateTimeToUnixMilliseconds(value), EConvertError);
  }
  EXPECT_TRUE(IsDateTimeInRange(-693593.99));  // still the first day, late in the evening
  // The last millisecond of the int64 range is still a day number, not an overflow.
  EXPECT_DOUBLE_EQ(UnixMillisecondsToDateTime(std::numeric_limits<int64_t>::max()),
                   106751991167.0 + 25569 + 25975807.0 / MSecsPerDay);
}

TEST(DateTime, NowIsTheLocalTimeUnlessFixed) {
  // POSIX zone texts count hours west of UTC, hence the minus for a zone that is ahead.
  const TTimeZoneGuard zone("XYZ-3");  // three hours east of UTC all year
  const auto unixMilliseconds = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  constexpr int64_t kOffset = 3 * 3600 * 1000;
  // Reading the clock on both sides of Now() gives bounds that hold however slowly the test runs.
  const int64_t before = unixMilliseconds();
  const TDateTime now = Now();
  const int64_t after = unixMilliseconds();
  EXPECT_GE(DateTimeToUnixMilliseconds(now), before + kOffset);
  EXPECT_LE(DateTimeToUnixMilliseconds(now), after + kOffset);

  SetNowForTesting(45000.25);
  EXPECT_EQ(Now(), 45000.25);
  // NaN takes the fixed time off again; otherwise it would reach later tests.
  SetNowForTesting(std::numeric_limits<double>::quiet_NaN());
  EXPECT_NE(Now(), 45000.25);
}
