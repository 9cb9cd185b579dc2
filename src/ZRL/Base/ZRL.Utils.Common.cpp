/*
 * Converts sizes, rectangles and fonts to and from comma-separated text, formats file sizes and
 * numbers, reads a steady clock, moves times between local time and UTC, starts programs and
 * creates utility windows. The text readers share one splitter and one number rule, so incomplete
 * text gives zeros rather than an error. Both time conversions shift a date by the offset the C
 * library reports for it. Both forms of TProcessHelper::Execute go through Run, and the short form
 * of zrCreateUtilityWindow goes through the long one.
 */
#include "ZRL/Base/ZRL.Utils.Common.h"

#include <malloc.h>
#include <time.h>

#include <cerrno>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Platform/Graphics/Font.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.Threading.h"

ZRL_IMPLEMENT_ENUM(TZRLBoolean, u"Default", u"False", u"True")

TZRLWindowsVersion& TZRLWindowsVersion::Current() noexcept {
  static TZRLWindowsVersion version;
  return version;
}

const TFormatSettings& InvariantFormatSettings() {
  static const TFormatSettings settings = TFormatSettings::Invariant();
  return settings;
}

namespace {

// The parts of AText between commas, at most AMaxParts of them: text after the last one's comma
// is dropped.
std::vector<std::u16string_view> SplitAtCommas(std::u16string_view AText, size_t AMaxParts) {
  // Even empty text gives one part when AMaxParts is above 0, and zrStringToFont relies on that
  // for parts[0]. With AMaxParts 2, "1,2,3" gives "1" and "2". The parts are views into the
  // caller's text and last no longer than it.
  std::vector<std::u16string_view> parts;
  while (parts.size() < AMaxParts) {
    const size_t comma = AText.find(u',');
    parts.push_back(AText.substr(0, comma));
    if (comma == std::u16string_view::npos) break;
    AText.remove_prefix(comma + 1);
  }
  return parts;
}

// The integers of a text form, AMaxParts of them; missing or invalid ones are 0.
std::vector<int32_t> ReadIntegers(std::u16string_view AText, size_t AMaxParts) {
  // Sized beforehand, so that callers may index each value unchecked: "10" read as a size gives 10
  // and 0.
  std::vector<int32_t> values(AMaxParts, 0);
  const std::vector<std::u16string_view> parts = SplitAtCommas(AText, AMaxParts);
  for (size_t i = 0; i < parts.size(); ++i) values[i] = StrToIntDef(parts[i], 0);
  return values;
}

UnicodeString JoinIntegers(std::initializer_list<int32_t> AValues) {
  UnicodeString text;
  for (int32_t value : AValues) {
    if (!text.empty()) text += u',';
    text += IntToStr(value);
  }
  return text;
}

// The style bits of the text form, in their own order (not the set's).
constexpr std::pair<TFontStyle, int32_t> kStyleBits[] = {
    {fsItalic, 1}, {fsBold, 2}, {fsUnderline, 4}, {fsStrikeOut, 8}};

}  // namespace

UnicodeString zrSizeToString(const TSize& ASize) { return JoinIntegers({ASize.cx, ASize.cy}); }

UnicodeString zrRectToString(const TRect& ARect) {
  return JoinIntegers({ARect.Left, ARect.Top, ARect.Right, ARect.Bottom});
}

TSize zrStringToSize(std::u16string_view AText) {
  const std::vector<int32_t> v = ReadIntegers(AText, 2);
  return {v[0], v[1]};
}

TRect zrStringToRect(std::u16string_view AText) {
  const std::vector<int32_t> v = ReadIntegers(AText, 4);
  return {v[0], v[1], v[2], v[3]};
}

// Bold and underlined gives 2 | 4 = 6 as the last field. zrStringToFont reads the bits through the
// same table, so a new style needs one row there, with a bit of its own.
UnicodeString zrFontToString(const TFont* AFont) {
  int32_t style = 0;
  for (const auto& [element, bit] : kStyleBits)
    if (AFont->Style().Contains(element)) style |= bit;
  return AFont->Name() + u',' + JoinIntegers({static_cast<int32_t>(AFont->Color()), AFont->Height(), style});
}

void zrStringToFont(std::u16string_view AText, TFont* AFont) {
  const std::vector<std::u16string_view> parts = SplitAtCommas(AText, 4);
  // A missing field counts as 0, like one that is not a number: a bare font name sets color 0,
  // height 0 and no style.
  const auto number = [&](size_t AIndex) { return AIndex < parts.size() ? StrToIntDef(parts[AIndex], 0) : 0; };
  TFontStyles style;
  for (const auto& [element, bit] : kStyleBits)
    if ((number(3) & bit) != 0) style += element;
  AFont->SetName(parts[0]);
  AFont->SetColor(static_cast<TColor>(number(1)));
  AFont->SetHeight(number(2));
  AFont->SetStyle(style);
}

// One set of unit names for the process, handed out by reference: a change made through it shows
// in later zrFormatFileSize calls.
TZRLFileSizeUnits& TZRLFileSizeUnits::Current() noexcept {
  static TZRLFileSizeUnits units;
  return units;
}

UnicodeString zrFormatFileSize(int64_t ASize, bool AAllowGigabytes) {
  constexpr uint64_t kKilobyte = 1024;
  constexpr uint64_t kMegabyte = kKilobyte * 1024;
  constexpr uint64_t kGigabyte = kMegabyte * 1024;
  // The magnitude in unsigned arithmetic, so that even the most negative size has one.
  const uint64_t size = ASize < 0 ? 0 - static_cast<uint64_t>(ASize) : static_cast<uint64_t>(ASize);
  const UnicodeString sign = ASize < 0 ? u"-" : u"";
  const TZRLFileSizeUnits& units = TZRLFileSizeUnits::Current();
  if (size < kKilobyte) return sign + IntToStr(size) + u' ' + units.Bytes;
  // 1536 bytes give 1536 / 1024, shown as 1.50 with the user's decimal separator.
  const auto scaled = [&](uint64_t AUnit, const UnicodeString& AName) {
    return sign + FormatFloat(u"0.00", static_cast<double>(size) / static_cast<double>(AUnit), UserFormatSettings()) +
           u' ' + AName;
  };
  // The tests go from the smallest unit up, so each needs only one limit. Without AAllowGigabytes
  // large sizes stay in megabytes: 2,684,354,560 bytes come out as 2560.00 rather than 2.50.
  if (size < kMegabyte) return scaled(kKilobyte, units.Kilobytes);
  if (size >= kGigabyte && AAllowGigabytes) return scaled(kGigabyte, units.Gigabytes);
  return scaled(kMegabyte, units.Megabytes);
}

// 7 gives "07", while 12, 100 and -3 are converted as they are.
UnicodeString zrFormatTwoDigits(int32_t AValue) {
  return AValue >= 0 && AValue <= 9 ? u"0" + IntToStr(AValue) : IntToStr(AValue);
}

UnicodeString zrFormatFloat(std::u16string_view AFormat, Char ADecimalSeparator, double AValue) {
  // A copy, so that the new separator does not reach the user's own settings.
  TFormatSettings settings = UserFormatSettings();
  settings.DecimalSeparator = ADecimalSeparator;
  return FormatFloat(AFormat, AValue, settings);
}

int64_t zrQueryPerformanceCounter() noexcept {
  // The monotonic clock does not follow changes to the time of day, so the difference of two
  // readings is an elapsed time; a single reading is no date.
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // The divisor is the number of nanoseconds in a tick. It is a whole number, so the frequency
  // must divide 1,000,000,000 evenly, or the count would be uneven where the second changes.
  return static_cast<int64_t>(now.tv_sec) * zrPerformanceFrequency +
         now.tv_nsec / (1000000000 / zrPerformanceFrequency);
}

// The frequency is a whole multiple of 1,000, so both conversions divide exactly and never need
// a product larger than their result.
int64_t zrMillisecondsToTicks(int64_t AMilliseconds) noexcept {
  return AMilliseconds * (zrPerformanceFrequency / 1000);
}

// A remainder of less than a millisecond is cut off toward zero.
int64_t zrTicksToMilliseconds(int64_t ATicks) noexcept { return ATicks / (zrPerformanceFrequency / 1000); }

namespace {
constexpr int64_t kMillisecondsPerSecond = 1000;

// Rounds down where "/" rounds toward zero: -1500 by 1000 gives -1 with the remainder -500, the
// signs differ, so one more is taken off and the result is -2. B must not be 0.
int64_t FloorDiv(int64_t A, int64_t B) noexcept { return A / B - ((A % B != 0) && ((A < 0) != (B < 0))); }
}  // namespace

TDateTime zrLocalTimeToUTC(TDateTime ADateTime) noexcept {
  if (!IsDateTimeInRange(ADateTime)) return ADateTime;  // no calendar date: nothing to convert
  uint16_t year, month, day, hour, minute, second, milliSecond;
  DecodeDateTime(ADateTime, year, month, day, hour, minute, second, milliSecond);
  tm local{};
  // tm counts years from 1900 and months from 0: March 2024 is 124 and 2.
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;  // the rules of that date decide
  ::mktime(&local);     // fills in the offset in force then
  // Only the offset is taken from tm, which has no milliseconds; those survive because the sum
  // starts from ADateTime. With an offset of 3600 seconds, 12:00:00.250 becomes 11:00:00.250.
  return UnixMillisecondsToDateTime(DateTimeToUnixMilliseconds(ADateTime) - local.tm_gmtoff * kMillisecondsPerSecond);
}

TDateTime zrUTCToLocalTime(TDateTime ADateTime) noexcept {
  if (!IsDateTimeInRange(ADateTime)) return ADateTime;
  const int64_t milliseconds = DateTimeToUnixMilliseconds(ADateTime);
  // Half a second before 1970 is -500 ms and lies in second -1; plain division would give 0, one
  // second too late.
  const time_t utc = static_cast<time_t>(FloorDiv(milliseconds, kMillisecondsPerSecond));
  tm local{};
  if (!::localtime_r(&utc, &local)) return ADateTime;
  const int64_t offset = local.tm_gmtoff * kMillisecondsPerSecond;
  return UnixMillisecondsToDateTime(milliseconds + offset);
}

// Returns free heap memory to the system; blocks in use are not touched.
void zrTrimWorkingSet() noexcept { ::malloc_trim(0); }

TShiftState zrGetShiftState() { return GetShiftState(); }

UnicodeString zrGetWindowClassName(HWND AWnd) {
  UnicodeString name = GetClassName(AWnd);
  // Longer names are cut, so a comparison can count on the first 64 characters only.
  if (name.size() > 64) name.resize(64);
  return name;
}

TRect zrGetWindowRect(HWND AWnd) {
  TRect rect;
  if (!GetWindowRect(AWnd, rect)) rect = TRect();
  return rect;
}

TProcessResult TProcessHelper::Run(std::u16string_view ACmdLine, TExecuteOptions AOptions, TStream* AOutputData,
                                   TStream* AErrorData) {
  TProcessOptions options;
  options.WaitForExit = AOptions.Contains(eoWaitForTerminate);
  // Without a stream the event stays unassigned. With one, the event keeps only the pointer, so
  // the stream must live as long as the event may be called.
  const auto into = [](TStream* AStream) -> TProcessDataEvent {
    if (!AStream) return nullptr;
    return
        [AStream](const uint8_t* AData, size_t ACount) { AStream->WriteBuffer(AData, static_cast<int64_t>(ACount)); };
  };
  options.OnOutput = into(AOutputData);
  options.OnError = into(AErrorData);
  return ExecuteProcess(SplitCommandLine(ACmdLine), options);
}

bool TProcessHelper::Execute(std::u16string_view ACmdLine, TExecuteOptions AOptions, TStream* AOutputData,
                             TStream* AErrorData, TProcessInformation* AProcessInfo, int32_t* AExitCode) {
  const TProcessResult result = Run(ACmdLine, AOptions, AOutputData, AErrorData);
  if (!result.Started) {
    // The caller finds the cause in errno; AProcessInfo and AExitCode are left as they were.
    errno = result.ErrorCode;
    return false;
  }
  if (AProcessInfo) AProcessInfo->ProcessId = result.ProcessId;
  // Without eoWaitForTerminate the caller's variable is not written.
  if (AExitCode && AOptions.Contains(eoWaitForTerminate)) *AExitCode = result.ExitCode;
  return true;
}

bool TProcessHelper::Execute(std::u16string_view ACmdLine, IStringReceiver* ALog, TExecuteOptions AOptions) {
  if (ALog) ALog->Receive(UnicodeString(u"Executing: ").append(ACmdLine));
  TBytesStream output;
  TBytesStream error;
  const TProcessResult result = Run(ACmdLine, AOptions, &output, &error);
  if (ALog) {
    // The bytes are decoded in one go after Run, because a UTF-8 character may be split between
    // two pieces of output.
    const auto text = [](TBytesStream& AStream) {
      return UTF8ToString(
          std::string_view(reinterpret_cast<const char*>(AStream.Bytes().data()), static_cast<size_t>(AStream.Size())));
    };
    if (result.Started) {
      // All output is logged before all error text, whatever order the program wrote them in.
      ALog->Receive(text(output));
      ALog->Receive(text(error));
    } else {
      ALog->Receive(SysErrorMessage(result.ErrorCode));
    }
  }
  // True tells that the program started, not that it succeeded: the exit code is not looked at.
  return result.Started;
}

HWND zrCreateUtilityWindow(std::u16string_view AClassName, std::u16string_view ACaption, bool AMessageOnly,
                           const TWndMethod& AWndProc) {
  if (!zrIsMainThread()) throw EInvalidOperation(u"Cannot create window in non-main thread");
  TWindowProc classProc;
  if (GetClassInfo(AClassName, classProc)) {
    // A class with a procedure of its own is registered anew without one, as the procedure is set
    // for each window below. When UnregisterClass refuses, the class is used as it stands.
    if (classProc.Assigned() && UnregisterClass(AClassName)) RegisterClass(AClassName, {});
  } else {
    RegisterClass(AClassName, {});
  }
  const HWND window = CreateWindow(AClassName, ACaption, AMessageOnly);
  if (!window) throw EInvalidOperation(u"Cannot create window: the window layer is not running");
  // Set once the window exists, so messages sent while CreateWindow runs do not reach AWndProc.
  // The lambda holds its own copy of AWndProc, so the caller's variable may go away.
  if (AWndProc.Assigned())
    SetWindowProc(window, TWindowProc::FromCallable([AWndProc](HWND, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
                    // The sender gets 0 unless AWndProc sets Result, for instance by passing the
                    // message on to zrDefaultWindowProc.
                    TMessage message{AMsg, AWParam, ALParam, 0};
                    AWndProc(message);
                    return message.Result;
                  }));
  return window;
}

HWND zrCreateUtilityWindow(std::u16string_view AClassName, const TWndMethod& AWndProc) {
  return zrCreateUtilityWindow(AClassName, u"", true, AWndProc);
}

void zrDestroyUtilityWindow(HWND AWnd) {
  // A null handle is accepted, so callers need not check whether the window was ever created.
  if (AWnd) DestroyWindow(AWnd);
}

void zrDefaultWindowProc(HWND AWnd, TMessage& AMessage) {
  // The default answer replaces whatever Result held, so a handler that wants its own answer sets
  // it afterwards.
  AMessage.Result = DefWindowProc(AWnd, AMessage.Msg, AMessage.WParam, AMessage.LParam);
}
