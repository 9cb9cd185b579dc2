/*
 * Checks the common helpers: conversion between UTC and local time, performance ticks, text forms
 * of sizes, rectangles and fonts, number display, child processes and window queries. Many tests
 * hold a table of cases that one loop runs through the functions. Several change state shared by
 * the whole process, such as the Windows version, the user's format settings or the size units, so
 * they copy it first and put it back at the end. The process tests start a helper program named by
 * PROCESS_PROBE, and the window tests feed input to the backend and dispatch the queued messages
 * before they read the result.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "Platform/Graphics/Font.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Backend.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "Support/TimeZone.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Base/ZRL.Utils.Common.h"

namespace {

// A date that cannot be encoded is reported as a failure of the calling test, so a mistyped case
// does not pass as a valid expectation. Seconds are fixed at 0; only milliseconds can be added.
TDateTime At(uint16_t AYear, uint16_t AMonth, uint16_t ADay, uint16_t AHour, uint16_t AMinute,
             uint16_t AMilliSecond = 0) {
  TDateTime value = 0;
  EXPECT_TRUE(TryEncodeDateTime(AYear, AMonth, ADay, AHour, AMinute, 0, AMilliSecond, value));
  return value;
}

}  // namespace

TEST(TimeZones, LocalAndUTCFollowTheDaylightSavingRulesOfTheDate) {
  // Central European time: +1 in winter, +2 from the last Sunday of March 01:00 UTC.
  TTimeZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct TCase {
    TDateTime UTC;
    TDateTime Local;
  };
  // Each pair is checked in both directions, so the local times must be unambiguous. On 27 October
  // 2024 the local hour from 02:00 occurs twice, which is why the cases there are 01:00 and 03:00.
  const TCase cases[] = {
      {At(2024, 1, 15, 12, 0), At(2024, 1, 15, 13, 0)},
      {At(2024, 3, 31, 0, 59, 500), At(2024, 3, 31, 1, 59, 500)},  // just before the change
      {At(2024, 3, 31, 1, 0), At(2024, 3, 31, 3, 0)},              // the change itself
      {At(2024, 7, 1, 22, 30), At(2024, 7, 2, 0, 30)},             // across midnight
      {At(2024, 10, 26, 23, 0), At(2024, 10, 27, 1, 0)},           // summer time, on the last day
      {At(2024, 10, 27, 2, 0), At(2024, 10, 27, 3, 0)},            // back to winter time
  };
  for (const TCase& c : cases) {
    EXPECT_DOUBLE_EQ(zrUTCToLocalTime(c.UTC), c.Local);
    EXPECT_DOUBLE_EQ(zrLocalTimeToUTC(c.Local), c.UTC);
  }
  for (TDateTime outside : {1e300, -1e7, 3e6}) {  // no calendar date: unchanged, never a crash
    // Compared exactly and not with a tolerance, because the value has to come back untouched.
    EXPECT_EQ(zrUTCToLocalTime(outside), outside);
    EXPECT_EQ(zrLocalTimeToUTC(outside), outside);
  }
}

TEST(PerformanceCounter, ConvertsWithoutOverflowForLongUptimes) {
  EXPECT_EQ(zrMillisecondsToTicks(1), zrPerformanceFrequency / 1000);
  // 500 days are 43,200,000,000 ms. At a frequency of 1e9, for example, that is 4.32e16 ticks, and
  // multiplying those by 1000 before dividing would pass the int64_t limit of about 9.22e18.
  const int64_t fiveHundredDays = int64_t{500} * 86400 * 1000;
  EXPECT_EQ(zrTicksToMilliseconds(zrMillisecondsToTicks(fiveHundredDays)), fiveHundredDays);
  const int64_t first = zrQueryPerformanceCounter();
  // Two calls may fall on the same tick, so equality is accepted; only going backwards is an
  // error.
  EXPECT_GE(zrQueryPerformanceCounter(), first);
}

TEST(WindowsVersion, BehavesAsWindows10AndTestsCanSwitchToWindows11) {
  EXPECT_TRUE(IsWinVistaOrLater() && IsWin7OrLater() && IsWin8OrLater() && IsWin10OrLater());
  EXPECT_FALSE(IsWinXP() || IsWin7() || IsWin11());
  // Current() hands out the shared record itself, so this has to be a copy: the next line changes
  // what every IsWin function sees.
  const TZRLWindowsVersion saved = TZRLWindowsVersion::Current();
  TZRLWindowsVersion::Current().IsWin11OrLater = true;
  EXPECT_TRUE(IsWin11());
  TZRLWindowsVersion::Current() = saved;
}

TEST(TextForms, SizeAndRect) {
  EXPECT_EQ(zrSizeToString({640, -480}), u"640,-480");
  EXPECT_EQ(zrRectToString({1, 2, 30, 40}), u"1,2,30,40");
  struct TCase {
    std::u16string_view Text;
    TRect Rect;
    TSize Size;
  };
  // Each text goes through both parsers; a size takes just the first two parts. "$10" is
  // hexadecimal, hence 16.
  const TCase cases[] = {
      {u"1,2,30,40", {1, 2, 30, 40}, {1, 2}},
      {u"1,2", {1, 2, 0, 0}, {1, 2}},  // missing parts are 0
      {u"5", {5, 0, 0, 0}, {5, 0}},
      {u"", {}, {}},
      {u"1,x,3,4.5", {1, 0, 3, 0}, {1, 0}},          // invalid parts are 0
      {u"-7,$10,3,4,99", {-7, 16, 3, 4}, {-7, 16}},  // parts beyond the last are ignored
      {u",,,8", {0, 0, 0, 8}, {0, 0}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(zrStringToRect(c.Text), c.Rect) << UTF8Encode(c.Text);
    EXPECT_EQ(zrStringToSize(c.Text), c.Size) << UTF8Encode(c.Text);
  }
}

TEST(TextForms, Font) {
  TFont font;
  font.SetName(u"Segoe UI");
  font.SetColor(TColor{0});
  font.SetHeight(-12);
  font.SetStyle({fsBold, fsUnderline});
  // The last number is a sum of style bits: italic 1, bold 2, underline 4, strike-out 8. Bold with
  // underline gives 6, and italic with strike-out gives 9 below.
  EXPECT_EQ(zrFontToString(&font), u"Segoe UI,0,-12,6");
  font.SetStyle({fsItalic, fsStrikeOut});
  font.SetColor(TColor{0x0000FF});
  EXPECT_EQ(zrFontToString(&font), u"Segoe UI,255,-12,9");

  struct TCase {
    std::u16string_view Text;
    UnicodeString Name;
    int32_t Color, Height;
    TFontStyles Style;
  };
  const TCase cases[] = {
      {u"Arial,255,-13,3", u"Arial", 255, -13, {fsItalic, fsBold}},
      {u"Arial,12,14,15,junk", u"Arial", 12, 14, {fsBold, fsItalic, fsUnderline, fsStrikeOut}},
      {u"Arial,red,1.5,x", u"Arial", 0, 0, {}},  // not integers
      {u"Courier New", u"Courier New", 0, 0, {}},
      {u"Tahoma,1,2,20", u"Tahoma", 1, 2, {fsUnderline}},  // bits above 8 mean nothing
  };
  for (const TCase& c : cases) {
    TFont parsed;
    // Starting from bold shows that a missing or malformed style part clears the style and does
    // not leave the old one in place.
    parsed.SetStyle({fsBold});
    zrStringToFont(c.Text, &parsed);
    EXPECT_EQ(parsed.Name(), c.Name) << UTF8Encode(c.Text);
    EXPECT_EQ(static_cast<int32_t>(parsed.Color()), c.Color) << UTF8Encode(c.Text);
    EXPECT_EQ(parsed.Height(), c.Height) << UTF8Encode(c.Text);
    EXPECT_EQ(parsed.Style(), c.Style) << UTF8Encode(c.Text);
  }
}

TEST(NumberDisplay, FileSizesInTheUsersSettings) {
  const TFormatSettings saved = UserFormatSettings();
  // Starting from the invariant settings and swapping the separators keeps the expected texts
  // independent of the machine's locale. The thousand separator is set too, yet the results show
  // no grouping.
  TFormatSettings user = TFormatSettings::Invariant();
  user.DecimalSeparator = u',';
  user.ThousandSeparator = u'.';
  SetUserFormatSettingsForTesting(user);
  struct TCase {
    int64_t Size;
    bool AllowGigabytes;
    std::u16string_view Expected;
  };
  // The unit is chosen from the exact size, before rounding: 1048575 is still below 1 MB, so
  // 1023.999 KB is shown as 1024,00 KB. Negative sizes pick the unit by magnitude. INT64_MIN has
  // no positive counterpart in int64_t, so plain negation would overflow; 2^63 / 2^30 gives
  // 8589934592 GB.
  const TCase cases[] = {
      {0, true, u"0 B"},
      {1023, true, u"1023 B"},
      {1024, true, u"1,00 KB"},
      {1536, true, u"1,50 KB"},
      {1048575, true, u"1024,00 KB"},
      {1048576, true, u"1,00 MB"},
      {1073741823, true, u"1024,00 MB"},
      {1073741824, true, u"1,00 GB"},
      {2147483648, true, u"2,00 GB"},
      {2147483648, false, u"2048,00 MB"},
      {-2048, true, u"-2,00 KB"},
      {INT64_MIN, true, u"-8589934592,00 GB"},
  };
  for (const TCase& c : cases) EXPECT_EQ(zrFormatFileSize(c.Size, c.AllowGigabytes), c.Expected) << c.Size;

  // A reference to the shared units, so the change below reaches zrFormatFileSize; the copy after
  // it is what restores them.
  TZRLFileSizeUnits& units = TZRLFileSizeUnits::Current();
  const TZRLFileSizeUnits english = units;
  units.Kilobytes = u"Ko";
  EXPECT_EQ(zrFormatFileSize(2048, true), u"2,00 Ko");
  units = english;

  // The separator passed in wins over the user's comma, and 3.14159 is rounded to the three places
  // of the pattern.
  EXPECT_EQ(zrFormatFloat(u"0.000", u'|', 3.14159), u"3|142");
  SetUserFormatSettingsForTesting(saved);
}

TEST(NumberDisplay, TwoDigitsAndThreeStateBooleans) {
  EXPECT_EQ(zrFormatTwoDigits(7), u"07");
  EXPECT_EQ(zrFormatTwoDigits(0), u"00");
  EXPECT_EQ(zrFormatTwoDigits(10), u"10");
  // A negative number gets no padding zero.
  EXPECT_EQ(zrFormatTwoDigits(-3), u"-3");
  EXPECT_EQ(zrToZRLBoolean(false), TZRLBoolean::False);
  EXPECT_EQ(zrToZRLBoolean(true), TZRLBoolean::True);
  EXPECT_EQ(InvariantFormatSettings().DecimalSeparator, u'.');
}

namespace {
const UnicodeString kProbe = UTF8ToString(PROCESS_PROBE);

// Keeps the received lines in order, so that a test can compare the whole log at once.
class TLog : public TZRLUnknownObject, public IStringReceiver {
 public:
  void Receive(const UnicodeString& S) override { Lines.push_back(S); }
  std::vector<UnicodeString> Lines;
};

// The length is passed explicitly, so a zero byte in the output would not cut the text short.
std::string Text(TBytesStream& AStream) {
  return std::string(reinterpret_cast<const char*>(AStream.Bytes().data()), static_cast<size_t>(AStream.Size()));
}
}  // namespace

TEST(ProcessHelper, CapturesBothOutputsAndTheExitCode) {
  TBytesStream output;
  TBytesStream error;
  TProcessInformation info;
  int32_t exitCode = -1;
  // 70000 bytes are more than a Linux pipe holds by default (65536), so the output has to be
  // drained while the child runs; waiting for its end first would block both sides. The quoted
  // arguments check that spaces, ";" and "|" reach the program as plain text.
  ASSERT_TRUE(TProcessHelper::Execute(u"\"" + kProbe + u"\" out 70000 err 5 echo \"a b\" \"x;y|z\"",
                                      {eoWaitForTerminate}, &output, &error, &info, &exitCode));
  EXPECT_EQ(Text(output), std::string(70000, 'o') + "a b\nx;y|z\n");
  EXPECT_EQ(Text(error), "eeeee");
  EXPECT_EQ(exitCode, 0);
  EXPECT_GT(info.ProcessId, 0);

  ASSERT_TRUE(TProcessHelper::Execute(u"\"" + kProbe + u"\" exit 7", {eoWaitForTerminate}, nullptr, nullptr, nullptr,
                                      &exitCode));
  // The result of Execute tells whether the program was started and not whether it succeeded: exit
  // code 7 still comes with True.
  EXPECT_EQ(exitCode, 7);
  EXPECT_FALSE(TProcessHelper::Execute(u"no-such-program-of-ours --help", {eoWaitForTerminate}, &output, nullptr));
  // The cause of the failed start is left in errno, so no other call may come between that could
  // overwrite it.
  EXPECT_EQ(errno, ENOENT);
}

TEST(ProcessHelper, LogsTheCommandAndItsOutput) {
  TLog log;
  EXPECT_TRUE(TProcessHelper::Execute(u"\"" + kProbe + u"\" out 2 err 2 exit 3", &log, {eoWaitForTerminate}));
  // The command comes first, then standard output, then standard error. The exit code 3 is neither
  // logged nor treated as a failure.
  EXPECT_EQ(log.Lines,
            (std::vector<UnicodeString>{u"Executing: \"" + kProbe + u"\" out 2 err 2 exit 3", u"oo", u"ee"}));

  TLog failed;
  EXPECT_FALSE(TProcessHelper::Execute(u"no-such-program-of-ours", &failed, {eoWaitForTerminate}));
  EXPECT_EQ(failed.Lines,
            (std::vector<UnicodeString>{u"Executing: no-such-program-of-ours", u"No such file or directory"}));
  EXPECT_TRUE(TProcessHelper::Execute(u"\"" + kProbe + u"\"", nullptr, {eoWaitForTerminate}));
}

TEST(WindowUtilities, ShiftStateFromTheKeysAndButtonsHeld) {
  ASSERT_TRUE(RegisterClass(u"ShiftState", {}));
  // The window covers x 10 to 40 and y 20 to 60, so the pointer events at (20, 30) fall inside it.
  // The focus set next gives the key events a target.
  const HWND form = CreateWindowEx(0, u"ShiftState", u"", WS_POPUP | WS_VISIBLE, 10, 20, 30, 40, nullptr);
  SetFocus(form);
  const auto pump = [] {
    TMsg msg;
    while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
  };
  BackendKey(VK_SHIFT, true, u"");
  BackendKey(VK_RMENU, true, u"");
  BackendPointerButton(TPointerButton::Left, true, TPoint(20, 30));
  BackendPointerButton(TPointerButton::Middle, true, TPoint(20, 30));
  pump();
  // The right Alt key alone is enough for ssAlt.
  EXPECT_TRUE(zrGetShiftState() == (TShiftState{ssShift, ssAlt, ssLeft, ssMiddle}));
  BackendKey(VK_SHIFT, false, u"");
  BackendKey(VK_RMENU, false, u"");
  BackendKey(VK_CONTROL, true, u"");
  BackendPointerButton(TPointerButton::Left, false, TPoint(20, 30));
  BackendPointerButton(TPointerButton::Middle, false, TPoint(20, 30));
  BackendPointerButton(TPointerButton::Right, true, TPoint(20, 30));
  pump();
  EXPECT_TRUE(zrGetShiftState() == (TShiftState{ssCtrl, ssRight}));
  BackendKey(VK_CONTROL, false, u"");
  BackendPointerButton(TPointerButton::Right, false, TPoint(20, 30));
  pump();
  EXPECT_TRUE(zrGetShiftState() == TShiftState());
  DestroyWindow(form);
  EXPECT_TRUE(UnregisterClass(u"ShiftState"));
}

TEST(WindowUtilities, ClassNameOfAtMost64CharactersRectanglesAndMappingOrEmptyForNoWindow) {
  const UnicodeString longName(70, u'W');
  ASSERT_TRUE(RegisterClass(longName, {}));
  const HWND form = CreateWindowEx(0, longName, u"", WS_POPUP, 10, 20, 30, 40, nullptr);
  const HWND child = CreateWindowEx(0, longName, u"", WS_CHILD, 1, 2, 3, 4, form);
  EXPECT_EQ(zrGetWindowClassName(form), longName.substr(0, 64));
  EXPECT_EQ(zrGetWindowRect(form), TRect(10, 20, 40, 60));
  // The child's position is relative to its parent: (1, 2) inside a form at (10, 20) gives (11,
  // 22), and its size of 3 by 4 gives the far corner (14, 26).
  EXPECT_EQ(zrGetWindowRect(child), TRect(11, 22, 14, 26));
  EXPECT_EQ(zrMapWindowRect(child, form, TRect(0, 0, 3, 4)), TRect(1, 2, 4, 6));
  // A null target window stands for the screen, so the result equals the child's window rectangle.
  EXPECT_EQ(zrMapWindowRect(child, nullptr, TRect(0, 0, 3, 4)), TRect(11, 22, 14, 26));
  DestroyWindow(form);
  EXPECT_EQ(zrGetWindowRect(form), TRect());
  // Destroying the form destroyed its child as well, so the child's handle no longer names a
  // window. With both gone, the class can be unregistered.
  EXPECT_EQ(zrGetWindowClassName(child), u"");
  EXPECT_TRUE(UnregisterClass(longName));
}
