#include "Platform/System/DateTime.h"

#include <cmath>

#include "Platform/System/Exceptions.h"
#include "Platform/System/NumberText.h"

namespace {

constexpr int64_t FloorDiv(int64_t A, int64_t B) noexcept { return A / B - ((A % B != 0) && ((A < 0) != (B < 0))); }

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar, and back.
constexpr int64_t DaysFromCivil(int64_t AYear, unsigned AMonth, unsigned ADay) noexcept {
  AYear -= AMonth <= 2;
  const int64_t era = FloorDiv(AYear, 400);
  const unsigned yearOfEra = static_cast<unsigned>(AYear - era * 400);
  const unsigned dayOfYear = (153 * (AMonth + (AMonth > 2 ? -3 : 9)) + 2) / 5 + ADay - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

constexpr void CivilFromDays(int64_t ADays, int64_t& AYear, unsigned& AMonth, unsigned& ADay) noexcept {
  ADays += 719468;
  const int64_t era = FloorDiv(ADays, 146097);
  const unsigned dayOfEra = static_cast<unsigned>(ADays - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  ADay = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  AMonth = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  AYear = static_cast<int64_t>(yearOfEra) + era * 400 + (AMonth <= 2);
}

bool IsLeapYear(unsigned AYear) noexcept { return AYear % 4 == 0 && (AYear % 100 != 0 || AYear % 400 == 0); }

unsigned DaysInMonth(unsigned AYear, unsigned AMonth) noexcept {
  static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return AMonth == 2 && IsLeapYear(AYear) ? 29 : days[AMonth - 1];
}

// The days of 0001-01-01 and of 10000-01-01.
constexpr double kFirstDay = -693593;
constexpr double kEndDay = 2958466;

// Milliseconds since 1899-12-30 00:00 on a plain time line, and back.
int64_t ToMilliseconds(TDateTime AValue) {
  // Outside the years 1..9999 (or NaN) the day would not even fit the integer arithmetic below.
  if (!IsDateTimeInRange(AValue)) throw EConvertError(u"'" + FloatToStr(AValue) + u"' is not a valid date and time");
  const double day = std::trunc(AValue);
  const auto time = static_cast<int64_t>(std::llround(std::fabs(AValue - day) * MSecsPerDay));
  return static_cast<int64_t>(day) * MSecsPerDay + time;
}

// ADayOffset days are added apart, so that a time near the ends of the int64 range cannot overflow.
TDateTime FromMilliseconds(int64_t AMilliseconds, int64_t ADayOffset = 0) noexcept {
  const int64_t wholeDays = FloorDiv(AMilliseconds, MSecsPerDay);
  const double time = static_cast<double>(AMilliseconds - wholeDays * MSecsPerDay) / MSecsPerDay;
  const int64_t day = wholeDays + ADayOffset;
  return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

}  // namespace

bool IsDateTimeInRange(TDateTime AValue) noexcept { return AValue > kFirstDay - 1 && AValue < kEndDay; }

bool TryEncodeDateTime(uint16_t AYear, uint16_t AMonth, uint16_t ADay, uint16_t AHour, uint16_t AMinute,
                       uint16_t ASecond, uint16_t AMilliSecond, TDateTime& ADateTime) noexcept {
  if (AYear < 1 || AYear > 9999 || AMonth < 1 || AMonth > 12 || ADay < 1 || ADay > DaysInMonth(AYear, AMonth) ||
      AHour > 23 || AMinute > 59 || ASecond > 59 || AMilliSecond > 999)
    return false;
  const int64_t days = DaysFromCivil(AYear, AMonth, ADay) + UnixDateDelta;
  const int64_t time = ((AHour * 60 + AMinute) * 60 + ASecond) * int64_t{1000} + AMilliSecond;
  ADateTime = FromMilliseconds(days * MSecsPerDay + time);
  return true;
}

void DecodeDateTime(TDateTime AValue, uint16_t& AYear, uint16_t& AMonth, uint16_t& ADay, uint16_t& AHour,
                    uint16_t& AMinute, uint16_t& ASecond, uint16_t& AMilliSecond) {
  const int64_t milliseconds = ToMilliseconds(AValue);
  const int64_t days = FloorDiv(milliseconds, MSecsPerDay);
  int64_t time = milliseconds - days * MSecsPerDay;
  int64_t year;
  unsigned month;
  unsigned day;
  CivilFromDays(days - UnixDateDelta, year, month, day);
  AYear = static_cast<uint16_t>(year);
  AMonth = static_cast<uint16_t>(month);
  ADay = static_cast<uint16_t>(day);
  AMilliSecond = static_cast<uint16_t>(time % 1000);
  time /= 1000;
  ASecond = static_cast<uint16_t>(time % 60);
  time /= 60;
  AMinute = static_cast<uint16_t>(time % 60);
  AHour = static_cast<uint16_t>(time / 60);
}

int64_t DateTimeToUnixMilliseconds(TDateTime AValue) { return ToMilliseconds(AValue) - UnixDateDelta * MSecsPerDay; }

TDateTime UnixMillisecondsToDateTime(int64_t AMilliseconds) noexcept {
  return FromMilliseconds(AMilliseconds, UnixDateDelta);
}
