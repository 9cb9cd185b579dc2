/*
 * Converts date-times between a day number with a time fraction, calendar fields, Unix
 * milliseconds and text. The numeric routes go through whole milliseconds on a plain time line,
 * because below day 0 the fraction of a TDateTime still counts forward from midnight. Formatting
 * splits the value into parts, then expands the format token by token, calling itself for the
 * formats that the settings hold. Parsing scans an optional date and then an optional time, and
 * leaves the calendar check to TryEncodeDateTime.
 */
#include "Platform/System/DateTime.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Platform/System/Exceptions.h"
#include "Platform/System/NumberText.h"

namespace {

// Rounds down where plain division rounds towards zero: FloorDiv(-1, 400) is -1, not 0. With a
// positive B the remainder left over is then never negative, which the unsigned casts below rely
// on.
constexpr int64_t FloorDiv(int64_t A, int64_t B) noexcept { return A / B - ((A % B != 0) && ((A < 0) != (B < 0))); }

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar, and back.
constexpr int64_t DaysFromCivil(int64_t AYear, unsigned AMonth, unsigned ADay) noexcept {
  // Years are counted from March, so that the leap day comes last and shifts no other month;
  // January and February belong to the year before.
  AYear -= AMonth <= 2;
  const int64_t era = FloorDiv(AYear, 400);
  const unsigned yearOfEra = static_cast<unsigned>(AYear - era * 400);
  // The month runs from 0 for March to 11 for February, and (153 * month + 2) / 5 is the number of
  // days before it. 1 January is month 10, so day 1532 / 5 = 306.
  const unsigned dayOfYear = (153 * (AMonth + (AMonth > 2 ? -3 : 9)) + 2) / 5 + ADay - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era of 400 years has 146097 days. For 1970-01-01, era 4 gives 584388 and the day of the era
  // is 135080; less 719468 that is 0.
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

constexpr void CivilFromDays(int64_t ADays, int64_t& AYear, unsigned& AMonth, unsigned& ADay) noexcept {
  ADays += 719468;
  const int64_t era = FloorDiv(ADays, 146097);
  const unsigned dayOfEra = static_cast<unsigned>(ADays - era * 146097);
  // Takes out the leap days before dividing by 365. On the last day of an era, 146096 - 100 + 4 -
  // 1 = 145999 gives year 399; without the last term it would be 400.
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // The inverse of the month formula above: day 306 gives 1532 / 153 = 10, which is January, and
  // its day is 306 - 306 + 1 = 1.
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  ADay = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  AMonth = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  AYear = static_cast<int64_t>(yearOfEra) + era * 400 + (AMonth <= 2);
}

bool IsLeapYear(unsigned AYear) noexcept { return AYear % 4 == 0 && (AYear % 100 != 0 || AYear % 400 == 0); }

unsigned DaysInMonth(unsigned AYear, unsigned AMonth) noexcept {
  static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // AMonth must be 1 to 12, since it indexes the table unchecked.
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
  // The fraction counts forward even below day 0: -1.25 is day -1 at 06:00, so a quarter day is
  // added to -1 day. A time that rounds up to a full day carries into the next one through the
  // sum.
  const auto time = static_cast<int64_t>(std::llround(std::fabs(AValue - day) * MSecsPerDay));
  return static_cast<int64_t>(day) * MSecsPerDay + time;
}

// ADayOffset days are added apart, so that a time near the ends of the int64 range cannot overflow.
TDateTime FromMilliseconds(int64_t AMilliseconds, int64_t ADayOffset = 0) noexcept {
  const int64_t wholeDays = FloorDiv(AMilliseconds, MSecsPerDay);
  const double time = static_cast<double>(AMilliseconds - wholeDays * MSecsPerDay) / MSecsPerDay;
  const int64_t day = wholeDays + ADayOffset;
  // Puts the time back on the far side of zero for negative days: day -1 at 06:00 becomes -1.25,
  // not -0.75.
  return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

}  // namespace

bool IsDateTimeInRange(TDateTime AValue) noexcept { return AValue > kFirstDay - 1 && AValue < kEndDay; }

bool TryEncodeDateTime(uint16_t AYear, uint16_t AMonth, uint16_t ADay, uint16_t AHour, uint16_t AMinute,
                       uint16_t ASecond, uint16_t AMilliSecond, TDateTime& ADateTime) noexcept {
  // The month is tested before DaysInMonth uses it as an index. On failure ADateTime stays as it
  // was.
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
  // Throws for a value out of range before any of the results is written.
  const int64_t milliseconds = ToMilliseconds(AValue);
  const int64_t days = FloorDiv(milliseconds, MSecsPerDay);
  // Never negative, thanks to FloorDiv, so the divisions below yield proper clock fields for dates
  // before day 0 too.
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
  // Checks no range: a result outside the years 1 to 9999 is refused only when it is decoded or
  // converted back.
  return FromMilliseconds(AMilliseconds, UnixDateDelta);
}

namespace {
// NaN while the system's clock serves.
std::atomic<double>& FixedNow() noexcept {
  static std::atomic<double> value{std::nan("")};
  return value;
}
}  // namespace

TDateTime Now() {
  const double fixed = FixedNow().load(std::memory_order_relaxed);
  // Any number, 0 included, counts as a fixed time, so only NaN can stand for none.
  if (!std::isnan(fixed)) return fixed;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  // The offset from UTC is added so that the UTC conversion below yields local clock time: at
  // +7200 seconds, 12:00 UTC comes out as 14:00.
  const int64_t localSeconds = static_cast<int64_t>(now.tv_sec) + local.tm_gmtoff;
  return UnixMillisecondsToDateTime(localSeconds * 1000 + now.tv_nsec / 1000000);
}

// Passing NaN puts the system's clock back.
void SetNowForTesting(TDateTime AValue) noexcept { FixedNow().store(AValue, std::memory_order_relaxed); }

// ---- Date and time text ----

namespace {

struct TDateParts {
  uint16_t Year, Month, Day, Hour, Minute, Second, MilliSecond;
  int32_t DayOfWeek;  // 0 = Sunday
  bool HasTime;
};

TDateParts PartsOf(TDateTime AValue) {
  TDateParts parts{};
  DecodeDateTime(AValue, parts.Year, parts.Month, parts.Day, parts.Hour, parts.Minute, parts.Second, parts.MilliSecond);
  const int64_t days = FloorDiv(DateTimeToUnixMilliseconds(AValue), MSecsPerDay);
  // The remainder takes the sign of the dividend, hence the second step: day -5 gives -1, then 6,
  // a Saturday.
  parts.DayOfWeek = static_cast<int32_t>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
  parts.HasTime = parts.Hour || parts.Minute || parts.Second || parts.MilliSecond;
  return parts;
}

Char Lower(Char C) noexcept { return C >= u'A' && C <= u'Z' ? static_cast<Char>(C + 32) : C; }

bool StartsWithText(std::u16string_view AText, size_t AIndex, std::u16string_view APrefix) noexcept {
  // AIndex must not exceed the text's length, or the unsigned subtraction would wrap and let the
  // loop read past the end.
  if (AText.size() - AIndex < APrefix.size()) return false;
  for (size_t i = 0; i < APrefix.size(); ++i)
    if (Lower(AText[AIndex + i]) != Lower(APrefix[i])) return false;
  return true;
}

void AppendNumber(UnicodeString& AResult, unsigned AValue, size_t ADigits) {
  const UnicodeString text = IntToStr(AValue);
  // Pads but never cuts: 7 in three digits is 007, while 12 in one digit stays 12.
  if (text.size() < ADigits) AResult.append(ADigits - text.size(), u'0');
  AResult += text;
}

// Whether the format shows the hour on the 12-hour clock (it holds an AM/PM token).
bool UsesTwelveHours(std::u16string_view AFormat) noexcept {
  // The whole format is searched in advance because the hour usually stands before the AM/PM
  // token. Quoted text is skipped, and after an unclosed quote the rest is literal, so nothing
  // more can be found.
  for (size_t i = 0; i < AFormat.size(); ++i) {
    const Char c = AFormat[i];
    if (c == u'"' || c == u'\'') {
      const size_t end = AFormat.find(c, i + 1);
      if (end == std::u16string_view::npos) return false;
      i = end;
    } else if (StartsWithText(AFormat, i, u"am/pm") || StartsWithText(AFormat, i, u"a/p") ||
               StartsWithText(AFormat, i, u"ampm")) {
      return true;
    }
  }
  return false;
}

void FormatInto(UnicodeString& AResult, std::u16string_view AFormat, const TDateParts& AParts,
                const TFormatSettings& ASettings, int32_t ADepth) {
  // The settings' own formats are expanded once; a format naming itself stops there.
  if (ADepth > 2) return;
  // This and last belong to one level: a nested format chooses its own clock, and an hour outside
  // it does not turn its months into minutes.
  const bool twelveHours = UsesTwelveHours(AFormat);
  Char last = 0;
  size_t i = 0;
  while (i < AFormat.size()) {
    const Char c = AFormat[i];
    Char token = Lower(c);
    if (token == u'"' || token == u'\'') {
      // Only the same mark closes the text, so an apostrophe may stand inside double quotes.
      // Without a closing mark the rest of the format is copied.
      const size_t end = AFormat.find(c, i + 1);
      const size_t stop = end == std::u16string_view::npos ? AFormat.size() : end;
      AResult.append(AFormat.substr(i + 1, stop - i - 1));
      i = stop + 1;
      continue;
    }
    if (token == u'/') {
      AResult += ASettings.DateSeparator;
      ++i;
      continue;
    }
    if (token == u':') {
      AResult += ASettings.TimeSeparator;
      ++i;
      continue;
    }
    if (token < u'a' || token > u'z') {
      AResult += c;
      ++i;
      continue;
    }
    if (token == u'a') {
      last = token;
      if (StartsWithText(AFormat, i, u"am/pm")) {
        // Copied from the format itself, so its case is kept: at 15:00 am/pm gives pm and AM/PM
        // gives PM.
        AResult.append(AFormat.substr(AParts.Hour >= 12 ? i + 3 : i, 2));
        i += 5;
      } else if (StartsWithText(AFormat, i, u"a/p")) {
        AResult += AFormat[AParts.Hour >= 12 ? i + 2 : i];
        i += 3;
      } else if (StartsWithText(AFormat, i, u"ampm")) {
        AResult += AParts.Hour >= 12 ? ASettings.TimePMString : ASettings.TimeAMString;
        i += 4;
      } else {
        AResult += c;
        ++i;
      }
      continue;
    }
    // Right after an hour, m means minutes: in hh:mm the mm is read as nn. Separators and quoted
    // text leave last alone, so they may stand between the two.
    if (token == u'm' && last == u'h') token = u'n';
    last = token;
    // The run is compared with c and not with token, which may just have changed from m to n.
    size_t count = 1;
    while (i + count < AFormat.size() && Lower(AFormat[i + count]) == Lower(c)) ++count;
    i += count;
    switch (token) {
      case u'y':
        // One or two letters give 05 for 2005, three or more give 2005.
        if (count <= 2)
          AppendNumber(AResult, AParts.Year % 100u, 2);
        else
          AppendNumber(AResult, AParts.Year, 4);
        break;
      case u'm':
        if (count <= 2)
          AppendNumber(AResult, AParts.Month, count);
        else
          AResult += (count == 3 ? ASettings.ShortMonthNames : ASettings.LongMonthNames)[AParts.Month - 1u];
        break;
      case u'd':
        // One or two letters give the number, three the short day name and four the long one; five
        // expand the short date format and six or more the long one.
        if (count <= 2)
          AppendNumber(AResult, AParts.Day, count);
        else if (count == 3)
          AResult += ASettings.ShortDayNames[static_cast<size_t>(AParts.DayOfWeek)];
        else if (count == 4)
          AResult += ASettings.LongDayNames[static_cast<size_t>(AParts.DayOfWeek)];
        else
          FormatInto(AResult, count == 5 ? ASettings.ShortDateFormat : ASettings.LongDateFormat, AParts, ASettings,
                     ADepth + 1);
        break;
      case u'h': {
        unsigned hour = AParts.Hour;
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        if (twelveHours) hour = hour % 12 == 0 ? 12 : hour % 12;
        AppendNumber(AResult, hour, std::min<size_t>(count, 2));
        break;
      }
      case u'n':
        AppendNumber(AResult, AParts.Minute, std::min<size_t>(count, 2));
        break;
      case u's':
        AppendNumber(AResult, AParts.Second, std::min<size_t>(count, 2));
        break;
      case u'z':
        // A single z leaves 7 ms as 7; longer runs give 007.
        AppendNumber(AResult, AParts.MilliSecond, count == 1 ? 1 : 3);
        break;
      case u't':
        FormatInto(AResult, count == 1 ? ASettings.ShortTimeFormat : ASettings.LongTimeFormat, AParts, ASettings,
                   ADepth + 1);
        break;
      case u'c':
        FormatInto(AResult, ASettings.ShortDateFormat, AParts, ASettings, ADepth + 1);
        // At exactly midnight only the date is written.
        if (AParts.HasTime) {
          AResult += u' ';
          FormatInto(AResult, ASettings.LongTimeFormat, AParts, ASettings, ADepth + 1);
        }
        break;
      default:
        // Letters without a meaning are copied as they stand; i is already past the run.
        AResult.append(AFormat.substr(i - count, count));
        break;
    }
  }
}

[[noreturn]] void RaiseInvalidDateTime(std::u16string_view AText) {
  throw EConvertError(u"'" + UnicodeString(AText) + u"' is not a valid date and time");
}

// Reads what the short formats write; see TryStrToDateTime.
class TDateTimeScanner {
 public:
  TDateTimeScanner(std::u16string_view AText, const TFormatSettings& ASettings) : FText(AText), FSettings(ASettings) {}

  bool Scan(TDateTime& AValue) {
    double date = 0;
    // A failed date may have consumed text, so the scan starts over and reads everything as a
    // time: in 12:30 the 12 is first taken for a date's number.
    const bool hasDate = ScanDate(date);
    if (!hasDate) FPos = 0;
    SkipSpaces();
    double time = 0;
    if (FPos < FText.size() && !ScanTime(time)) return false;
    SkipSpaces();
    // Text left over is an error, and so is text with neither date nor time; a date alone means
    // midnight.
    if (FPos != FText.size() || (!hasDate && FText.find_first_not_of(u' ') == std::u16string_view::npos)) return false;
    // Below day 0 the time is subtracted, to match what FromMilliseconds builds: day -1 at 06:00
    // is -1.25.
    AValue = date >= 0 ? date + time : date - time;
    return true;
  }

 private:
  void SkipSpaces() {
    while (FPos < FText.size() && FText[FPos] == u' ') ++FPos;
  }
  // Digits, at most ADigits of them counted in ACount; false when there are none or the number
  // is too large for any field.
  bool Number(uint32_t& AValue, size_t& ACount) {
    SkipSpaces();
    AValue = 0;
    ACount = 0;
    while (FPos < FText.size() && FText[FPos] >= u'0' && FText[FPos] <= u'9') {
      AValue = AValue * 10 + (FText[FPos++] - u'0');
      // Nine digits reach at most 999,999,999, which fits 32 bits; a tenth could overflow and is
      // refused.
      if (++ACount > 9) return false;
    }
    return ACount > 0;
  }
  bool Separator(Char ASeparator) {
    SkipSpaces();
    if (FPos < FText.size() && FText[FPos] == ASeparator) {
      ++FPos;
      return true;
    }
    return false;
  }
  // The order of year, month and day in the short date format.
  std::u16string Order() const {
    std::u16string order;
    for (Char c : FSettings.ShortDateFormat) {
      const Char token = Lower(c);
      // Only the first of each letter counts, so yyyy-mm-dd gives ymd. A format lacking one of the
      // three falls back to mdy.
      if ((token == u'y' || token == u'm' || token == u'd') && order.find(token) == std::u16string::npos) order += token;
    }
    return order.size() == 3 ? order : u"mdy";
  }
  bool ScanDate(double& ADate) {
    uint32_t numbers[3];
    size_t digits[3];
    // All three numbers are required, with a separator before the second and third.
    for (size_t i = 0; i < 3; ++i)
      if ((i > 0 && !Separator(FSettings.DateSeparator)) || !Number(numbers[i], digits[i])) return false;
    const std::u16string order = Order();
    uint32_t year = 0, month = 0, day = 0;
    size_t yearDigits = 0;
    for (size_t i = 0; i < 3; ++i) {
      if (order[i] == u'y') {
        year = numbers[i];
        yearDigits = digits[i];
      } else if (order[i] == u'm') {
        month = numbers[i];
      } else {
        day = numbers[i];
      }
    }
    // Decided by the digits typed, not the value: 05 is a recent or coming year, 0005 is the year
    // 5.
    if (yearDigits <= 2) year = NearestYear(year);
    TDateTime value;
    // The bounds come before the casts to 16 bits, which would turn 65537 into 1. Zeros and days
    // beyond the month's end are left to TryEncodeDateTime.
    if (year > 9999 || month > 12 || day > 31 ||
        !TryEncodeDateTime(static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day), 0, 0,
                           0, 0, value))
      return false;
    ADate = value;
    return true;
  }
  // A two-digit year is the one nearest to now: at most 50 years back, 49 ahead.
  static uint32_t NearestYear(uint32_t AYear) {
    const time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    const int32_t current = local.tm_year + 1900;
    // Starts in the current century, then moves by one if too far off: in 2024, 80 gives 2080,
    // beyond 2073, so 1980; in 2060, 5 gives 2005, before 2010, so 2105.
    int32_t year = current / 100 * 100 + static_cast<int32_t>(AYear);
    if (year > current + 49) year -= 100;
    if (year < current - 50) year += 100;
    return static_cast<uint32_t>(year);
  }
  // An AM or PM text here; 0 for none, 1 AM, 2 PM.
  int32_t AmPm() {
    SkipSpaces();
    // AM and PM texts must alternate, as i % 2 tells them apart. The settings' own come first;
    // empty ones are skipped because they would match anywhere.
    const std::u16string_view candidates[] = {FSettings.TimeAMString, FSettings.TimePMString, u"AM", u"PM"};
    for (size_t i = 0; i < 4; ++i)
      if (!candidates[i].empty() && StartsWithText(FText, FPos, candidates[i])) {
        FPos += candidates[i].size();
        return static_cast<int32_t>(i % 2) + 1;
      }
    return 0;
  }
  bool ScanTime(double& ATime) {
    // The AM or PM text may stand before the hour or after the time; the second place is tried
    // only if the first held none.
    int32_t half = AmPm();
    uint32_t hour, minute = 0, second = 0, millisecond = 0;
    size_t digits;
    if (!Number(hour, digits)) return false;
    if (Separator(FSettings.TimeSeparator)) {
      if (!Number(minute, digits)) return false;
      if (Separator(FSettings.TimeSeparator)) {
        if (!Number(second, digits)) return false;
        if (Separator(FSettings.DecimalSeparator) && !Number(millisecond, digits)) return false;
      }
    } else if (half == 0 && FPos < FText.size() && FText[FPos] != u' ') {
      // Keeps a refused date from passing as an hour: 2/30/2024 comes back here as hour 2 followed
      // by a slash.
      return false;
    }
    if (half == 0) half = AmPm();
    if (half != 0) {
      // With AM or PM the hour must be 1 to 12: 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes
      // 13.
      if (hour == 0 || hour > 12) return false;
      hour = hour % 12 + (half == 2 ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59 || millisecond > 999) return false;
    // At most 86,399,999 ms after the checks above, so the 32-bit sum cannot overflow.
    ATime = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) / MSecsPerDay;
    return true;
  }

  std::u16string_view FText;
  // Held by reference, as the text is by view, so both must outlive the scanner; TryStrToDateTime
  // uses it within a single expression.
  const TFormatSettings& FSettings;
  size_t FPos = 0;
};

}  // namespace

UnicodeString FormatDateTime(std::u16string_view AFormat, TDateTime AValue) {
  return FormatDateTime(AFormat, AValue, TFormatSettings::Invariant());
}

UnicodeString FormatDateTime(std::u16string_view AFormat, TDateTime AValue, const TFormatSettings& ASettings) {
  // Throws for a value out of range before any text is built.
  const TDateParts parts = PartsOf(AValue);
  UnicodeString result;
  // An empty format means c: the short date, then the long time unless it is midnight.
  FormatInto(result, AFormat.empty() ? std::u16string_view(u"c") : AFormat, parts, ASettings, 0);
  return result;
}

UnicodeString DateTimeToStr(TDateTime AValue) { return FormatDateTime(u"c", AValue); }

UnicodeString DateTimeToStr(TDateTime AValue, const TFormatSettings& ASettings) {
  return FormatDateTime(u"c", AValue, ASettings);
}

bool TryStrToDateTime(std::u16string_view AText, TDateTime& AValue) {
  return TryStrToDateTime(AText, AValue, TFormatSettings::Invariant());
}

bool TryStrToDateTime(std::u16string_view AText, TDateTime& AValue, const TFormatSettings& ASettings) {
  return TDateTimeScanner(AText, ASettings).Scan(AValue);
}

TDateTime StrToDateTime(std::u16string_view AText) { return StrToDateTime(AText, TFormatSettings::Invariant()); }

TDateTime StrToDateTime(std::u16string_view AText, const TFormatSettings& ASettings) {
  TDateTime value;
  // value is set only on success, so it must not be read before this check.
  if (!TryStrToDateTime(AText, value, ASettings)) RaiseInvalidDateTime(AText);
  return value;
}
