#pragma once
// The small shared services of the library: the Windows version the program behaves as, the
// counter and time-zone conversion, the text forms of sizes, rectangles and fonts, display
// formatting of numbers and file sizes, and running other programs with their output captured.

#include <cstdint>
#include <functional>
#include <string_view>

#include "Platform/Classes/Streams.h"
#include "Platform/System/DateTime.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/FormatSettings.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/Process.h"
#include "Platform/System/Sets.h"
#include "Platform/System/TypeInfo.h"
#include "Platform/System/Types.h"
#include "Platform/Windows/ShiftState.h"
#include "Platform/Windows/Messages.h"

class TFont;

// A Boolean property that may also follow a default.
enum class TZRLBoolean : uint8_t { Default, False, True };
ZRL_DECLARE_TYPE_INFO(TZRLBoolean);

using TProcedureRef = std::function<void()>;
using TZRLStringEnumProc = std::function<void(const UnicodeString& S)>;

// Takes texts one by one (string lists add each as an item).
class IStringReceiver : public virtual IInterface {
  ZRL_INTERFACE_ID(IStringReceiver, "{3E0B7F0C-58C4-4A55-9B0E-6F7A3A1C2D41}")
 public:
  virtual void Receive(const UnicodeString& S) = 0;
};

enum TExecuteOption : uint8_t { eoWaitForTerminate, eoShowGUI };
using TExecuteOptions = TSet<TExecuteOption, 8>;

// The Windows version the program behaves as. Linux has none, so the flags are fixed as on
// Windows 10; tests switch them to check the looks that depend on them (Windows 11 draws some
// things differently).
struct TZRLWindowsVersion {
  bool IsWinXP = false;
  bool IsWinVistaOrLater = true;
  bool IsWin7 = false;  // exactly 7, not later
  bool IsWin7OrLater = true;
  bool IsWin8OrLater = true;
  bool IsWin10OrLater = true;
  bool IsWin11OrLater = false;

  // The one instance the program reads, created on first use.
  static TZRLWindowsVersion& Current() noexcept;
};

inline bool IsWinXP() noexcept { return TZRLWindowsVersion::Current().IsWinXP; }
inline bool IsWinVistaOrLater() noexcept { return TZRLWindowsVersion::Current().IsWinVistaOrLater; }
inline bool IsWin7() noexcept { return TZRLWindowsVersion::Current().IsWin7; }
inline bool IsWin7OrLater() noexcept { return TZRLWindowsVersion::Current().IsWin7OrLater; }
inline bool IsWin8OrLater() noexcept { return TZRLWindowsVersion::Current().IsWin8OrLater; }
inline bool IsWin10OrLater() noexcept { return TZRLWindowsVersion::Current().IsWin10OrLater; }
inline bool IsWin11OrLater() noexcept { return TZRLWindowsVersion::Current().IsWin11OrLater; }
// The name the drawing code uses for the same flag.
inline bool IsWin11() noexcept { return IsWin11OrLater(); }

// The settings every number stored as text is written and read with ("." as decimal separator).
const TFormatSettings& InvariantFormatSettings();

// Text forms as the settings files store them.
// "<width>,<height>" and "<left>,<top>,<right>,<bottom>".
UnicodeString zrSizeToString(const TSize& ASize);
UnicodeString zrRectToString(const TRect& ARect);
// The comma-separated integers in order; a missing or invalid one (and any beyond) counts as 0.
TSize zrStringToSize(std::u16string_view AText);
TRect zrStringToRect(std::u16string_view AText);
// "<name>,<colour>,<height>,<style>": the colour as a decimal integer, the style as the sum of
// 1 italic, 2 bold, 4 underline and 8 strike-out.
UnicodeString zrFontToString(const TFont* AFont);
// Name, colour, height and style from the text cut at its first three commas (the fourth part ends
// at a fourth comma); a number that is not an integer counts as 0.
void zrStringToFont(std::u16string_view AText, TFont* AFont);

// The unit names zrFormatFileSize shows; replaceable by translations.
struct TZRLFileSizeUnits {
  UnicodeString Bytes = u"B";
  UnicodeString Kilobytes = u"KB";
  UnicodeString Megabytes = u"MB";
  UnicodeString Gigabytes = u"GB";

  static TZRLFileSizeUnits& Current() noexcept;
};

// For the user: "1023 B", "1.50 KB", "2.00 GB" (or "2048.00 MB" without AAllowGigabytes), in the
// user's format settings; a negative size gets a "-" in front.
UnicodeString zrFormatFileSize(int64_t ASize, bool AAllowGigabytes);
// The decimal text, with a "0" in front for 0 .. 9.
UnicodeString zrFormatTwoDigits(int32_t AValue);
// FormatFloat in the user's settings, with ADecimalSeparator in place of theirs.
UnicodeString zrFormatFloat(std::u16string_view AFormat, Char ADecimalSeparator, double AValue);

// A window procedure bound to an object: it handles the message and stores its answer in Result.
using TWndMethod = TMethod<void(TMessage& AMessage)>;

// Hidden windows for the library's own messages, made and destroyed on the main thread only. The
// window's class is named AClassName (registered anew when a class of that name has a procedure of
// its own); AWndProc, when assigned, receives the window's messages. Off the main thread raises
// EInvalidOperation "Cannot create window in non-main thread".
HWND zrCreateUtilityWindow(std::u16string_view AClassName, std::u16string_view ACaption, bool AMessageOnly,
                           const TWndMethod& AWndProc);
// No caption, message-only.
HWND zrCreateUtilityWindow(std::u16string_view AClassName, const TWndMethod& AWndProc);
// Nothing for 0.
void zrDestroyUtilityWindow(HWND AWnd);
// What a window does with a message nobody handled; the answer goes to AMessage.Result.
void zrDefaultWindowProc(HWND AWnd, TMessage& AMessage);

// The high-resolution counter: ticks of a monotonic clock at zrPerformanceFrequency per second.
// Ten million keeps tick arithmetic in milliseconds far from 64-bit overflow.
inline constexpr int64_t zrPerformanceFrequency = 10000000;
int64_t zrQueryPerformanceCounter() noexcept;
int64_t zrMillisecondsToTicks(int64_t AMilliseconds) noexcept;
int64_t zrTicksToMilliseconds(int64_t ATicks) noexcept;

// Conversion by the system's time-zone rules in force on that date (daylight saving included). A
// value that is no date of the years 1..9999 comes back unchanged.
TDateTime zrLocalTimeToUTC(TDateTime ADateTime) noexcept;
TDateTime zrUTCToLocalTime(TDateTime ADateTime) noexcept;

// AIntf is the interface when AObject answers it, else empty; the result says which.
template <class I>
bool zrGetInterface(TObject* AObject, IRef<I>& AIntf) {
  AIntf = Supports<I>(AObject);
  return static_cast<bool>(AIntf);
}

// Hands memory the heap no longer uses back to the system.
void zrTrimWorkingSet() noexcept;

// Shift, Alt, Ctrl and the left, right and middle buttons as the window layer tracks them.
TShiftState zrGetShiftState();

// The window's class name, at most 64 characters of it.
UnicodeString zrGetWindowClassName(HWND AWnd);
// The window's rectangle on the screen; the empty rectangle for a handle that is no window.
TRect zrGetWindowRect(HWND AWnd);

inline constexpr TZRLBoolean zrToZRLBoolean(bool AValue) noexcept {
  return AValue ? TZRLBoolean::True : TZRLBoolean::False;
}

struct TProcessInformation {
  int32_t ProcessId = 0;
};

// Running other programs. The command line is split into arguments by the Windows quoting rules and
// the program started directly, never through a shell. Linux has no wait for a program to become
// ready for input: a started program counts as ready at once, and eoShowGUI changes nothing.
class TProcessHelper {
 public:
  // True when the program was started. With eoWaitForTerminate the call returns when it has ended:
  // its output and error output are written to AOutputData and AErrorData when given, and its exit
  // code is stored in AExitCode (a program ended by a signal gives 128 + the signal number).
  // Without it the program runs on and is reaped when it ends. When the program cannot be started,
  // errno holds the reason.
  static bool Execute(std::u16string_view ACmdLine, TExecuteOptions AOptions, TStream* AOutputData, TStream* AErrorData,
                      TProcessInformation* AProcessInfo = nullptr, int32_t* AExitCode = nullptr);
  // Logs "Executing: " and the command line to ALog (which may be nil), runs it capturing both
  // outputs, then logs the output text and the error text (UTF-8), or the system's reason when the
  // program could not be started. A started program counts as success whatever its exit code.
  static bool Execute(std::u16string_view ACmdLine, IStringReceiver* ALog, TExecuteOptions AOptions);

 private:
  static TProcessResult Run(std::u16string_view ACmdLine, TExecuteOptions AOptions, TStream* AOutputData,
                            TStream* AErrorData);
};
