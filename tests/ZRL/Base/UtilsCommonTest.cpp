#include "ZRL/Base/ZRL.Utils.Common.h"

#include <gtest/gtest.h>

#include "Support/TimeZone.h"

namespace {

TDateTime At(uint16_t AYear, uint16_t AMonth, uint16_t ADay, uint16_t AHour, uint16_t AMinute, uint16_t AMilliSecond = 0) {
  TDateTime value = 0;
  EXPECT_TRUE(TryEncodeDateTime(AYear, AMonth, ADay, AHour, AMinute, 0, AMilliSecond, value));
  return value;
}

}  // namespace

TEST(TimeZones, LocalAndUTCFollowTheDaylightSavingRulesOfTheDate) {
  // Central European time: +1 in winter, +2 from the last Sunday of March 01:00 UTC.
  TTimeZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct TCase {
    TDateTime UTC;
    TDateTime Local;
  };
  const TCase cases[] = {
      {At(2024, 1, 15, 12, 0), At(2024, 1, 15, 13, 0)},
      {At(2024, 3, 31, 0, 59, 500), At(2024, 3, 31, 1, 59, 500)},  // just before the change
      {At(2024, 3, 31, 1, 0), At(2024, 3, 31, 3, 0)},              // the change itself
      {At(2024, 7, 1, 22, 30), At(2024, 7, 2, 0, 30)},             // across midnight
      {At(2024, 10, 26, 23, 0), At(2024, 10, 27, 1, 0)},           // summer time, on the last day
      {At(2024, 10, 27, 2, 0), At(2024, 10, 27, 3, 0)},            // back to winter time
  };
  for (const TCase& c : cases) {
    EXPECT_DOUBLE_EQ(zrUTCToLocalTime(c.UTC), c.Local);
    EXPECT_DOUBLE_EQ(zrLocalTimeToUTC(c.Local), c.UTC);
  }
}

TEST(PerformanceCounter, ConvertsWithoutOverflowForLongUptimes) {
  EXPECT_EQ(zrMillisecondsToTicks(1), zrPerformanceFrequency / 1000);
  const int64_t fiveHundredDays = int64_t{500} * 86400 * 1000;
  EXPECT_EQ(zrTicksToMilliseconds(zrMillisecondsToTicks(fiveHundredDays)), fiveHundredDays);
  const int64_t first = zrQueryPerformanceCounter();
  EXPECT_GE(zrQueryPerformanceCounter(), first);
}

TEST(WindowsVersion, BehavesAsWindows10AndTestsCanSwitchToWindows11) {
  EXPECT_TRUE(IsWinVistaOrLater() && IsWin7OrLater() && IsWin8OrLater() && IsWin10OrLater());
  EXPECT_FALSE(IsWinXP() || IsWin7() || IsWin11());
  const TZRLWindowsVersion saved = TZRLWindowsVersion::Current();
  TZRLWindowsVersion::Current().IsWin11OrLater = true;
  EXPECT_TRUE(IsWin11());
  TZRLWindowsVersion::Current() = saved;
}
