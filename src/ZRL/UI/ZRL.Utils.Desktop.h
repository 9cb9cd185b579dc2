#pragma once
// The monitors as the window layer lists them, each one's bounds, work area and DPI read afresh on
// every question, and the cursor and screen helpers that forms, popups, hints and controls use.

#include <cstdint>

#include "Platform/System/Object.h"
#include "Platform/System/Types.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"

class TZRLMonitor : public TObject {
  ZRL_CLASS(TZRLMonitor, TObject)

 public:
  TZRLMonitor(HMONITOR AHandle, int32_t AIndex) noexcept : FHandle(AHandle), FIndex(AIndex) {}

  HMONITOR Handle() const noexcept { return FHandle; }
  // The monitor's place in its list.
  int32_t Index() const noexcept { return FIndex; }
  // The empty rectangle when the monitor's information cannot be read (it went away).
  TRect BoundsRect() const;
  TRect WorkareaRect() const;
  bool Primary() const;
  // Whether the information could be read.
  bool HandleIsValid() const;
  // The monitor's effective DPI; the screen's when the monitor gives none.
  int32_t PixelsPerInch() const;

 private:
  HMONITOR FHandle;
  int32_t FIndex;
};

class TZRLScreenHelper : public TObject {
  ZRL_CLASS(TZRLScreenHelper, TObject)

 public:
  TZRLScreenHelper();
  // Lists the monitors and starts listening for display and setting changes.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // nullptr when no listed monitor has the handle, after listing the monitors again once (not for
  // a null handle).
  TZRLMonitor* FindByHandle(HMONITOR AHandle);
  // The monitor nearest to the point, or to the window.
  TZRLMonitor* FindByPoint(const TPoint& P);
  TZRLMonitor* FindByWnd(HWND AWnd);
  // Raises EArgumentOutOfRangeException for an index outside the list.
  TZRLMonitor* GetMonitor(int32_t AIndex) const { return FMonitors->GetItem(AIndex); }
  int32_t MonitorCount() const noexcept { return FMonitors->Count(); }
  // The monitors are listed again once when none is primary; nullptr when still none is.
  TZRLMonitor* PrimaryMonitor();

 private:
  void Refresh();
  void HandleMessage(TMessage& AMessage, bool& AHandled);
  TZRLMonitor* Find(HMONITOR AHandle) const;
  TZRLMonitor* FindPrimary() const;

  TOwned<TZRLObjectList<TZRLMonitor>> FMonitors;
  bool FListening = false;
};

// The shared helper, made on first use and freed with the library.
TZRLScreenHelper* zrScreenHelper();
TZRLMonitor* zrGetPrimaryMonitor();
// The monitor nearest to P; the primary one when none is found.
TZRLMonitor* zrGetMonitorAt(const TPoint& P);
// That monitor's bounds; the empty rectangle without a monitor.
TRect zrGetMonitorBoundsAt(const TPoint& P);
// R moved onto the monitor that holds its centre: down past its top edge, right past its left, then
// left off its right edge and up off its bottom, so that a rectangle larger than the monitor ends on
// its right and bottom edges. R as it is when there is no monitor.
TRect zrMakeRectVisibleOnMonitor(const TRect& R);
// In screen coordinates; (-1, -1) when the pointer's place cannot be read.
TPoint zrGetCursorPos();
// The window under the cursor; nullptr when none of ours is.
HWND zrWindowFromCursor();
TSize zrGetCursorSize();

// The library's end frees the shared helper.
void FinalizeDesktop();
