#pragma once
// Date-time values as the program stores them: days since 1899-12-30 with the time of day as the
// fraction. Before that day the integer part counts back while the fraction still runs forward
// from midnight (-1.25 is 1899-12-29 06:00).

#include <cstdint>

using TDateTime = double;

inline constexpr int64_t MSecsPerDay = 86400000;
// Days from 1899-12-30 to 1970-01-01.
inline constexpr int64_t UnixDateDelta = 25569;

// False (and ADateTime untouched) when a part is out of range: year 1..9999, a real day of the
// month, hour 0..23, minute and second 0..59, millisecond 0..999.
bool TryEncodeDateTime(uint16_t AYear, uint16_t AMonth, uint16_t ADay, uint16_t AHour, uint16_t AMinute,
                       uint16_t ASecond, uint16_t AMilliSecond, TDateTime& ADateTime) noexcept;
// Whether AValue is a date of the years 1..9999 (NaN and infinities are not).
bool IsDateTimeInRange(TDateTime AValue) noexcept;
// The parts of a value, its time rounded to the millisecond. Raises EConvertError for a value that
// is not in range (IsDateTimeInRange).
void DecodeDateTime(TDateTime AValue, uint16_t& AYear, uint16_t& AMonth, uint16_t& ADay, uint16_t& AHour,
                    uint16_t& AMinute, uint16_t& ASecond, uint16_t& AMilliSecond);

// Milliseconds since 1970-01-01 00:00 and back (no time zone involved). The first raises
// EConvertError for a value that is not in range.
int64_t DateTimeToUnixMilliseconds(TDateTime AValue);
TDateTime UnixMillisecondsToDateTime(int64_t AMilliseconds) noexcept;
