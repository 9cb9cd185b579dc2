// The kernel's processor statistics as text: any bytes parse or are refused, and a parsed reading
// never counts more idle time than time in all.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzInput.h"
#include "Platform/System/SystemTimes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const std::string_view text(reinterpret_cast<const char*>(AData), ASize);
  TSystemTimes times;
  if (ParseSystemTimes(text, times)) {
    const int32_t load = CpuUsagePercent({}, times);
    Check(load >= 0 && load <= 100);
  }
  return 0;
}
