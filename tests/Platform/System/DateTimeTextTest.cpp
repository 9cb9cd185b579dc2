/*
 * Checks the way from a date value to text and back under two sets of settings, the Invariant ones
 * and a German user's. The formatting tests expand tokens into digits, names and separators; the
 * reading tests feed such texts, and hand-written ones, to the parser. The last test turns
 * strftime patterns into tokens and then sends a value through both directions with the result.
 */
#include <gtest/gtest.h>

#include "Platform/System/DateTime.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"
#include "Platform/System/Variant.h"
#include "Support/ExpectRaises.h"

namespace {

// An impossible date fails the calling test without ending it, and the caller then gets 0 if the
// encoder left the value alone.
TDateTime At(uint16_t AYear, uint16_t AMonth, uint16_t ADay, uint16_t AHour = 0, uint16_t AMinute = 0,
             uint16_t ASecond = 0, uint16_t AMilliSecond = 0) {
  TDateTime value = 0;
  EXPECT_TRUE(TryEncodeDateTime(AYear, AMonth, ADay, AHour, AMinute, ASecond, AMilliSecond, value));
  return value;
}

// A user who writes day.month.year and a 12-hour clock with their own texts.
TFormatSettings German() {
  // Whatever is not overridden stays Invariant, including the other month and day names. The odd
  // time separator shows at once whether a colon was replaced or copied.
  TFormatSettings settings = TFormatSettings::Invariant();
  settings.DecimalSeparator = u',';
  settings.DateSeparator = u'.';
  settings.TimeSeparator = u'-';
  settings.ShortDateFormat = u"dd/mm/yyyy";
  settings.LongDateFormat = u"dddd, d. mmmm yyyy";
  settings.ShortTimeFormat = u"h:nn ampm";
  settings.LongTimeFormat = u"h:nn:ss ampm";
  settings.TimeAMString = u"vorm.";
  settings.TimePMString = u"nachm.";
  // Months count from 0 for January and days from 0 for Sunday, so index 2 is March and index 1 is
  // Monday.
  settings.LongMonthNames[2] = u"M\u00E4rz";
  settings.ShortDayNames[1] = u"Mo";
  settings.LongDayNames[1] = u"Montag";
  return settings;
}

}  // namespace

TEST(DateTimeText, FormatTokens) {
  // Monday, 2024-03-04 07:05:09.045.
  const TDateTime value = At(2024, 3, 4, 7, 5, 9, 45);
  const TDateTime evening = At(2024, 3, 4, 19, 5, 9, 45);
  // In the table m means minutes after an hour token and the month elsewhere, so MM gives 03 and
  // the later mm gives 05. A slash or colon becomes the user's separator, while a dot or quoted
  // text is copied. The am/pm and a/p markers keep fixed texts in the case of the format, and ampm
  // takes the user's. An empty format acts as c.
  struct TCase {
    const char16_t* Format;
    const char16_t* Invariant;
    const char16_t* User;
  } cases[] = {
      {u"yyyy.MM.dd hh:mm:ss", u"2024.03.04 07:05:09", u"2024.03.04 07-05-09"},
      {u"y yy yyy yyyy", u"24 24 2024 2024", u"24 24 2024 2024"},
      {u"m mm mmm mmmm", u"3 03 Mar March", u"3 03 Mar M\u00E4rz"},
      {u"d dd ddd dddd", u"4 04 Mon Monday", u"4 04 Mo Montag"},
      {u"ddddd", u"03/04/2024", u"04.03.2024"},
      {u"dddddd", u"Monday, 04 March 2024", u"Montag, 4. M\u00E4rz 2024"},
      {u"h:n:s.z", u"7:5:9.45", u"7-5-9.45"},
      {u"hh:nn:ss.zzz", u"07:05:09.045", u"07-05-09.045"},
      {u"H:M", u"7:5", u"7-5"},
      {u"t|tt", u"07:05|07:05:09", u"7-05 vorm.|7-05-09 vorm."},
      {u"c", u"03/04/2024 07:05:09", u"04.03.2024 7-05-09 vorm."},
      {u"h am/pm|h AM/PM|h a/p|h ampm", u"7 am|7 AM|7 a|7 AM", u"7 am|7 AM|7 a|7 vorm."},
      {u"'yyyy' \"mm\" 'at' hh", u"yyyy mm at 07", u"yyyy mm at 07"},
      {u"mm/dd 'mm' hh:mm", u"03/04 mm 07:05", u"03.04 mm 07-05"},
      {u"", u"03/04/2024 07:05:09", u"04.03.2024 7-05-09 vorm."},
  };
  const TFormatSettings german = German();
  for (const TCase& c : cases) {
    EXPECT_EQ(FormatDateTime(c.Format, value), c.Invariant) << UTF8Encode(c.Format);
    EXPECT_EQ(FormatDateTime(c.Format, value, german), c.User) << UTF8Encode(c.Format);
  }
  // A marker switches every hour in the format to the 12-hour clock, even one written before it:
  // 19:05 gives 07 and 7 here, but 19 in the next line.
  EXPECT_EQ(FormatDateTime(u"hh:nn am/pm, h a/p", evening), u"07:05 pm, 7 p");
  EXPECT_EQ(FormatDateTime(u"hh:nn", evening), u"19:05");
  // The 12-hour clock has no hour 0, so 00:30 is shown with 12.
  EXPECT_EQ(FormatDateTime(u"h ampm", At(2024, 3, 4, 0, 30)), u"12 AM");
  // At exactly midnight the general format leaves the time out.
  EXPECT_EQ(DateTimeToStr(At(2024, 3, 4)), u"03/04/2024");
  EXPECT_EQ(DateTimeToStr(At(2024, 3, 4)), FormatDateTime(u"c", At(2024, 3, 4)));
  EXPECT_THROW(FormatDateTime(u"yyyy", 1e10), EConvertError);

  // A format that names itself stops instead of recursing for ever.
  TFormatSettings looping = TFormatSettings::Invariant();
  // c expands to the short date and long time formats, and tt to the long time format, so both
  // settings lead back to themselves.
  looping.ShortDateFormat = u"c";
  looping.LongTimeFormat = u"tt";
  EXPECT_NO_THROW(FormatDateTime(u"c", value, looping));

  // The Variant's date text keeps its fixed form.
  EXPECT_EQ(Variant::FromDateTime(value).AsString(), u"2024-03-04 07:05:09");
  EXPECT_EQ(Variant::FromDateTime(At(2024, 3, 4)).AsString(), u"2024-03-04");
}

TEST(DateTimeText, ReadingBackWhatTheShortFormatsWrite) {
  const TFormatSettings german = German();
  const TFormatSettings invariant = TFormatSettings::Invariant();
  for (const TDateTime value : {At(2024, 3, 4, 7, 5, 9), At(1999, 12, 31, 23, 59, 59), At(2024, 2, 29), At(1, 1, 1, 12),
                                At(9999, 12, 31, 0, 0, 1)}) {
    // Exact equality holds because the values are whole seconds: these formats write no
    // milliseconds, which would be lost on the way.
    EXPECT_EQ(StrToDateTime(DateTimeToStr(value)), value) << UTF8Encode(DateTimeToStr(value));
    EXPECT_EQ(StrToDateTime(DateTimeToStr(value, german), german), value) << UTF8Encode(DateTimeToStr(value, german));
  }

  // Accepted input is looser than what is written: short years, spaces around the parts, a marker
  // before the time. A time without a date lands on day 0, so 7:05 is about 0.295.
  struct TCase {
    const char16_t* Text;
    TDateTime Value;
  } cases[] = {
      {u"3/4/24", At(2024, 3, 4)},
      {u" 03 / 04 / 2024  7:05 PM ", At(2024, 3, 4, 19, 5)},
      {u"03/04/2024 12:00 AM", At(2024, 3, 4, 0, 0)},
      {u"03/04/2024 12:30:15.250", At(2024, 3, 4, 12, 30, 15, 250)},
      {u"7:05", 7.0 / 24 + 5.0 / 1440},
      {u"PM 1:00", 13.0 / 24},
  };
  for (const TCase& c : cases) {
    TDateTime value = -1;
    EXPECT_TRUE(TryStrToDateTime(c.Text, value, invariant)) << UTF8Encode(c.Text);
    // The tolerance of 1e-9 days is about 0.09 milliseconds, enough for the rounding of the
    // fractions but below one millisecond.
    EXPECT_NEAR(value, c.Value, 1e-9) << UTF8Encode(c.Text);
  }
  EXPECT_NEAR(StrToDateTime(u"04.03.2024 7-05 nachm.", german), At(2024, 3, 4, 19, 5), 1e-9);

  // Each text breaks one rule, such as a missing year, hour 24, minute 60, 13 with PM, a year
  // beyond 32 bits, leftover text or the wrong separator.
  for (const char16_t* text : {u"", u"  ", u"garbage", u"02/30/2024", u"13/01/2024", u"03/04", u"03/04/2024 24:00",
                               u"03/04/2024 7:60", u"03/04/2024 13:00 PM", u"03/04/2024 x", u"3/4/99999999999",
                               u"03/04/2024 7:05 7", u"03-04-2024"}) {
    TDateTime value;
    EXPECT_FALSE(TryStrToDateTime(text, value)) << UTF8Encode(text);
  }
  ExpectRaises<EConvertError>([] { StrToDateTime(u"garbage"); }, u"'garbage' is not a valid date and time");
}

TEST(DateTimeText, LocaleFormatsBecomeTokens) {
  struct TCase {
    const char* DateFormat;
    const char* TimeFormat;
    // The separator found in the pattern goes into its own field, and the tokens carry the neutral
    // slash or colon instead. So %Y-%m-%d becomes yyyy/mm/dd with a hyphen, and the letter h
    // between %H and %M becomes the time separator.
    Char DateSeparator, TimeSeparator;
    const char16_t* ShortDate;
    const char16_t* ShortTime;
    const char16_t* LongTime;
    const char16_t* Shown;
  } cases[] = {
      {"%d.%m.%Y", "%H:%M:%S", u'.', u':', u"dd/mm/yyyy", u"hh:nn", u"hh:nn:ss", u"04.03.2024 19:05:09"},
      {"%m/%d/%y", "%r", u'/', u':', u"mm/dd/yy", u"hh:nn ampm", u"hh:nn:ss ampm", u"03/04/24 07:05:09 PM"},
      {"%Y-%m-%d", "%Hh%M", u'-', u'h', u"yyyy/mm/dd", u"hh:nn", u"hh:nn", u"2024-03-04 19h05"},
  };
  for (const TCase& c : cases) {
    TFormatSettings settings = TFormatSettings::Invariant();
    TFormatSettings::TLocaleDateTexts texts;
    texts.DateFormat = c.DateFormat;
    texts.TimeFormat = c.TimeFormat;
    settings.SetDateTexts(texts);
    EXPECT_EQ(settings.DateSeparator, c.DateSeparator);
    EXPECT_EQ(settings.TimeSeparator, c.TimeSeparator);
    EXPECT_EQ(settings.ShortDateFormat, c.ShortDate);
    EXPECT_EQ(settings.ShortTimeFormat, c.ShortTime);
    EXPECT_EQ(settings.LongTimeFormat, c.LongTime);
    const TDateTime value = At(2024, 3, 4, 19, 5, 9);
    EXPECT_EQ(DateTimeToStr(value, settings), c.Shown);
    // The third pattern has no seconds, so 19:05:09 is written as 19h05 and can only come back as
    // 19:05:00.
    const bool seconds = settings.LongTimeFormat.find(u"ss") != UnicodeString::npos;
    EXPECT_EQ(StrToDateTime(DateTimeToStr(value, settings), settings), At(2024, 3, 4, 19, 5, seconds ? 9 : 0));
  }
}
