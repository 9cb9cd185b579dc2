/*
 * Parses the processor line of the kernel's statistics text into idle and total time, turns two
 * such readings into a load percentage, and swaps the source of the readings for a function of the
 * test's own.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "Platform/System/SystemTimes.h"

TEST(SystemTimes, TheCpuLineGivesIdleAndTotalTime) {
  struct TCase {
    std::string_view Text;
    bool Valid;
    uint64_t Idle, Total;
  };
  // In the first row the first eight fields add up to 100, and idle is the fourth plus the fifth,
  // 70 + 5 = 75.
  const TCase cases[] = {
      {"cpu  10 2 8 70 5 1 3 1 9 9\ncpu0 5 1 4 35 2 0 1 0 0 0\n", true, 75, 100},  // guest times left out
      {"intr 5\ncpu  1 2 3 4\n", true, 4, 10},                                      // older kernels: four fields
      {"cpu  1 2 3", false, 0, 0},                                                  // no idle time
      {"cpu0 1 2 3 4 5\n", false, 0, 0},                                            // one processor only
      {"cpu  1 x 3 4\n", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // Starting from 7 shows that a failed parse leaves both fields untouched.
    TSystemTimes times{7, 7};
    EXPECT_EQ(ParseSystemTimes(c.Text, times), c.Valid);
    EXPECT_EQ(times.Idle, c.Valid ? c.Idle : 7);
    EXPECT_EQ(times.Total, c.Valid ? c.Total : 7);
  }
}

TEST(SystemTimes, TheLoadIsTheBusyShareBetweenTwoReadings) {
  // Total grew by 100 and idle by 30, so 70 of 100 were busy.
  EXPECT_EQ(CpuUsagePercent({100, 200}, {130, 300}), 70);
  EXPECT_EQ(CpuUsagePercent({100, 200}, {200, 300}), 0);
  EXPECT_EQ(CpuUsagePercent({100, 200}, {100, 300}), 100);
  EXPECT_EQ(CpuUsagePercent({100, 200}, {100, 200}), 0);  // no time passed
  EXPECT_EQ(CpuUsagePercent({100, 200}, {50, 100}), 0);   // counters went back
}

TEST(SystemTimes, TheKernelsReadingCanBeReplaced) {
  TSystemTimes times;
  EXPECT_TRUE(GetSystemTimes(times));  // this machine's
  EXPECT_GE(times.Total, times.Idle);
  SetSystemTimesReader([](TSystemTimes& ATimes) {
    ATimes = {1, 2};
    return true;
  });
  EXPECT_TRUE(GetSystemTimes(times));
  EXPECT_EQ(times.Total, 2u);
  SetSystemTimesReader([](TSystemTimes&) { return false; });
  EXPECT_FALSE(GetSystemTimes(times));
  // The reader stays set between calls, so the lambda must not be left in place for later tests.
  SetSystemTimesReader(nullptr);
}
