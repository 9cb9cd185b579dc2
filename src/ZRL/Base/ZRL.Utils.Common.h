#pragma once
// The small shared services of the library: the Windows version the program behaves as, the
// counter and time-zone conversion, the text forms of sizes, rectangles and fonts, display
// formatting of numbers and file sizes, and running other programs with their output captured.

#include <cstdint>
#include <functional>

#include "Platform/System/DateTime.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/Sets.h"
#include "Platform/System/Types.h"

// A Boolean property that may also follow a default.
enum class TZRLBoolean : uint8_t { Default, False, True };

using TProcedureRef = std::function<void()>;
using TZRLStringEnumProc = std::function<void(const UnicodeString& S)>;

// Takes texts one by one (string lists add each as an item).
class IStringReceiver : public virtual IInterface {
  ZRL_INTERFACE_ID("{3E0B7F0C-58C4-4A55-9B0E-6F7A3A1C2D41}")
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

// The high-resolution counter: ticks of a monotonic clock at zrPerformanceFrequency per second.
// Ten million keeps tick arithmetic in milliseconds far from 64-bit overflow.
inline constexpr int64_t zrPerformanceFrequency = 10000000;
int64_t zrQueryPerformanceCounter() noexcept;
int64_t zrMillisecondsToTicks(int64_t AMilliseconds) noexcept;
int64_t zrTicksToMilliseconds(int64_t ATicks) noexcept;

// Conversion by the system's time-zone rules in force on that date (daylight saving included).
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

inline constexpr TZRLBoolean zrToZRLBoolean(bool AValue) noexcept { return AValue ? TZRLBoolean::True : TZRLBoolean::False; }
