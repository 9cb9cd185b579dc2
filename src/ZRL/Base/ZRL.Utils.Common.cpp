#include "ZRL/Base/ZRL.Utils.Common.h"

#include <malloc.h>
#include <time.h>

TZRLWindowsVersion& TZRLWindowsVersion::Current() noexcept {
  static TZRLWindowsVersion version;
  return version;
}

int64_t zrQueryPerformanceCounter() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * zrPerformanceFrequency + now.tv_nsec / (1000000000 / zrPerformanceFrequency);
}

// The frequency is a whole multiple of 1,000, so both conversions divide exactly and never need
// a product larger than their result.
int64_t zrMillisecondsToTicks(int64_t AMilliseconds) noexcept { return AMilliseconds * (zrPerformanceFrequency / 1000); }

int64_t zrTicksToMilliseconds(int64_t ATicks) noexcept { return ATicks / (zrPerformanceFrequency / 1000); }

namespace {
constexpr int64_t kMillisecondsPerSecond = 1000;

int64_t FloorDiv(int64_t A, int64_t B) noexcept { return A / B - ((A % B != 0) && ((A < 0) != (B < 0))); }
}  // namespace

TDateTime zrLocalTimeToUTC(TDateTime ADateTime) noexcept {
  uint16_t year, month, day, hour, minute, second, milliSecond;
  DecodeDateTime(ADateTime, year, month, day, hour, minute, second, milliSecond);
  tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;  // the rules of that date decide
  ::mktime(&local);     // fills in the offset in force then
  return UnixMillisecondsToDateTime(DateTimeToUnixMilliseconds(ADateTime) - local.tm_gmtoff * kMillisecondsPerSecond);
}

TDateTime zrUTCToLocalTime(TDateTime ADateTime) noexcept {
  const int64_t milliseconds = DateTimeToUnixMilliseconds(ADateTime);
  const time_t utc = static_cast<time_t>(FloorDiv(milliseconds, kMillisecondsPerSecond));
  tm local{};
  if (!::localtime_r(&utc, &local)) return ADateTime;
  const int64_t offset = local.tm_gmtoff * kMillisecondsPerSecond;
  return UnixMillisecondsToDateTime(milliseconds + offset);
}

void zrTrimWorkingSet() noexcept { ::malloc_trim(0); }
