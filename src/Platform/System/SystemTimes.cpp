#include "Platform/System/SystemTimes.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

namespace {
struct TReaderSlot {
  std::mutex Lock;
  TSystemTimesReader Reader;
};

TReaderSlot& ReaderSlot() {
  static TReaderSlot slot;
  return slot;
}

bool ReadKernelTimes(TSystemTimes& ATimes) {
  std::ifstream file("/proc/stat");
  if (!file) return false;
  std::string line;
  // The first line sums every processor; it is all we need.
  if (!std::getline(file, line)) return false;
  return ParseSystemTimes(line, ATimes);
}
}  // namespace

bool GetSystemTimes(TSystemTimes& ATimes) {
  TSystemTimesReader reader;
  {
    TReaderSlot& slot = ReaderSlot();
    std::lock_guard guard(slot.Lock);
    reader = slot.Reader;
  }
  return reader ? reader(ATimes) : ReadKernelTimes(ATimes);
}

bool ParseSystemTimes(std::string_view AText, TSystemTimes& ATimes) {
  for (;;) {
    const size_t end = AText.find('\n');
    std::string_view line = AText.substr(0, end);
    if (line.starts_with("cpu ")) {
      // user nice system idle iowait irq softirq steal; guest times are already inside user and nice.
      constexpr int kIdle = 3, kIOWait = 4, kFields = 8;
      TSystemTimes times;
      line.remove_prefix(4);
      int field = 0;
      for (; field < kFields; ++field) {
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        line.remove_prefix(start);
        uint64_t value = 0;
        const auto [next, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        if (error != std::errc{}) break;
        line.remove_prefix(static_cast<size_t>(next - line.data()));
        // Wraps only after centuries of ticks; a hostile text cannot make it trap.
        times.Total += value;
        if (field == kIdle || field == kIOWait) times.Idle += value;
      }
      if (field <= kIdle) return false;
      ATimes = times;
      return true;
    }
    if (end == std::string_view::npos) return false;
    AText.remove_prefix(end + 1);
  }
}

int32_t CpuUsagePercent(const TSystemTimes& APrevious, const TSystemTimes& ACurrent) noexcept {
  // A counter that went back (a reset reader, a new boot) counts as no time passed.
  if (ACurrent.Total <= APrevious.Total || ACurrent.Idle < APrevious.Idle) return 0;
  const uint64_t total = ACurrent.Total - APrevious.Total;
  const uint64_t idle = ACurrent.Idle - APrevious.Idle;
  if (idle >= total) return 0;
  return static_cast<int32_t>((total - idle) * 100 / total);
}

void SetSystemTimesReader(TSystemTimesReader AReader) {
  TReaderSlot& slot = ReaderSlot();
  std::lock_guard guard(slot.Lock);
  slot.Reader = std::move(AReader);
}
