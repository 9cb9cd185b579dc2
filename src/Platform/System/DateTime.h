#pragma once
// Date-time values as the program stores them: days since 1899-12-30 with the time of day as the
// fraction. Before that day the integer part counts back while the fraction still runs forward
// from midnight (-1.25 is 1899-12-29 06:00).

#include <cstdint>
#include <string_view>

#include "Platform/System/FormatSettings.h"
#include "Platform/System/Types.h"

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

// The current date and time in the local time zone, to the millisecond.
TDateTime Now();
// Test only: Now answers AValue from now on, until NaN gives the system's clock back.
void SetNowForTesting(TDateTime AValue) noexcept;

// Date and time text. The forms without settings use the invariant ones; pass UserFormatSettings()
// for text the user reads. docs/number-text.md states the tokens:
//   y yy (two digits) yyy yyyy (four)   m mm mmm (short name) mmmm (long name)
//   d dd ddd (short day name) dddd (long day name) ddddd (short date) dddddd (long date)
//   h hh  n nn  s ss  z (milliseconds) zzz (three digits)   c (short date, long time unless 00:00)
//   t (short time) tt (long time)   am/pm a/p (as written) ampm (the settings' texts)
//   / : (the separators)   "text" 'text' (as it stands)
// Capitals read as lower case; "m" right after an hour is minutes. Raises EConvertError for a
// value that is no date of the years 1 .. 9999.
UnicodeString FormatDateTime(std::u16string_view AFormat, TDateTime AValue);
UnicodeString FormatDateTime(std::u16string_view AFormat, TDateTime AValue, const TFormatSettings& ASettings);
// FormatDateTime("c").
UnicodeString DateTimeToStr(TDateTime AValue);
UnicodeString DateTimeToStr(TDateTime AValue, const TFormatSettings& ASettings);
// What the short formats write: the date's three numbers in the short date format's order (a year
// of one or two digits is the nearest to now), then an optional time: hours, minutes, seconds and
// milliseconds after the decimal separator, with the AM or PM text before or after; or a time
// alone. The raising forms throw EConvertError "'%s' is not a valid date and time".
bool TryStrToDateTime(std::u16string_view AText, TDateTime& AValue);
bool TryStrToDateTime(std::u16string_view AText, TDateTime& AValue, const TFormatSettings& ASettings);
TDateTime StrToDateTime(std::u16string_view AText);
TDateTime StrToDateTime(std::u16string_view AText, const TFormatSettings& ASettings);
