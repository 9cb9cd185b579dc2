#pragma once
// How busy the machine's processors are: the time they spent so far, read from the kernel's
// statistics, and the load in percent between two readings. Tests put a reader of their own in place
// of the kernel's.

#include <cstdint>
#include <functional>
#include <string_view>

// Time of all processors together since boot, in the kernel's clock ticks.
struct TSystemTimes {
  uint64_t Idle = 0;   // idle and waiting for input or output
  uint64_t Total = 0;  // everything, idle included
};

// Reads the times through the reader in force; false, with ATimes untouched, when they cannot be read.
bool GetSystemTimes(TSystemTimes& ATimes);
// The "cpu" line of /proc/stat; false when the text has no such line with at least the idle field.
bool ParseSystemTimes(std::string_view AText, TSystemTimes& ATimes);
// The busy share of the time between two readings, 0 to 100; 0 when no time passed between them.
int32_t CpuUsagePercent(const TSystemTimes& APrevious, const TSystemTimes& ACurrent) noexcept;

using TSystemTimesReader = std::function<bool(TSystemTimes& ATimes)>;
// For tests: reads through AReader instead of the kernel (an empty one puts the kernel's back).
void SetSystemTimesReader(TSystemTimesReader AReader);
