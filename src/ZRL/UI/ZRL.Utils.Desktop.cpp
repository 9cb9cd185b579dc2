/*
 * Answers questions about monitors and the cursor through one shared helper that caches the list
 * of monitors. A monitor object keeps only its handle and index and asks the system for the rest.
 * The list is rebuilt on display or setting messages and when a lookup misses, which replaces all
 * monitor objects, so a TZRLMonitor pointer should be used at once and not kept. The free routines
 * at the end build on the helper.
 */
#include "ZRL/UI/ZRL.Utils.Desktop.h"

#include "Platform/Graphics/Gdi.h"
#include "ZRL/Base/ZRL.Classes.MessageWindow.h"

ZRL_IMPLEMENT_CLASS(TZRLMonitor)
ZRL_IMPLEMENT_CLASS(TZRLScreenHelper)

namespace {
// The monitor's information; false when it cannot be read (a raise counts as that too).
bool ReadInfo(HMONITOR AHandle, MONITORINFO& AInfo) noexcept {
  // The function is noexcept, so a raise that got out would end the program.
  try {
    return GetMonitorInfo(AHandle, AInfo);
  } catch (...) {
    return false;
  }
}

TOwned<TZRLScreenHelper>& SharedHelper() {
  // The holder itself is never destroyed: FinalizeDesktop frees the helper, and it may run from an
  // exit handler registered before the holder was made, after such later statics have ended.
  static auto* const helper = new TOwned<TZRLScreenHelper>();
  return *helper;
}
}  // namespace

// ---- TZRLMonitor ----

TRect TZRLMonitor::BoundsRect() const {
  MONITORINFO info;
  return ReadInfo(FHandle, info) ? info.rcMonitor : TRect();
}

TRect TZRLMonitor::WorkareaRect() const {
  MONITORINFO info;
  return ReadInfo(FHandle, info) ? info.rcWork : TRect();
}

bool TZRLMonitor::Primary() const {
  MONITORINFO info;
  return ReadInfo(FHandle, info) && (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
}

bool TZRLMonitor::HandleIsValid() const {
  MONITORINFO info;
  return ReadInfo(FHandle, info);
}

int32_t TZRLMonitor::PixelsPerInch() const {
  // Zero or less counts as no answer and falls back to the screen's DPI.
  const int32_t dpi = GetDpiForMonitor(FHandle);
  return dpi > 0 ? dpi : ScreenDPI();
}

// ---- TZRLScreenHelper ----

TZRLScreenHelper::TZRLScreenHelper() : FMonitors(MakeOwned<TZRLObjectList<TZRLMonitor>>(true)) {}

void TZRLScreenHelper::AfterConstruction() {
  TObject::AfterConstruction();
  // Listed before listening, so the helper has its monitors even when there is no message window.
  Refresh();
  if (TZRLMessageWindow* window = zrMessageWindow()) {
    window->HandlerAdd(TZRLMessageWindowHandler::Bind<&TZRLScreenHelper::HandleMessage>(this));
    // Set only once the handler is really added, so BeforeDestruction removes nothing that never
    // joined.
    FListening = true;
  }
}

void TZRLScreenHelper::BeforeDestruction() {
  // The shared window may be gone already when the library ends in another order.
  if (TZRLMessageWindow* window = zrMessageWindow(); window && FListening)
    window->HandlerRemove(TZRLMessageWindowHandler::Bind<&TZRLScreenHelper::HandleMessage>(this));
  FListening = false;
  TObject::BeforeDestruction();
}

void TZRLScreenHelper::Refresh() {
  // The list owns its monitors, so this ends every pointer handed out before.
  FMonitors->Clear();
  // Count is read before the new monitor joins, so two monitors get the indexes 0 and 1.
  for (HMONITOR handle : EnumDisplayMonitors()) FMonitors->Add(MakeOwned<TZRLMonitor>(handle, FMonitors->Count()));
}

void TZRLScreenHelper::HandleMessage(TMessage& AMessage, bool& /*AHandled*/) {
  // Others hear of these too: the message stays unhandled.
  if (AMessage.Msg == WM_SETTINGCHANGE || AMessage.Msg == WM_DISPLAYCHANGE) Refresh();
}

TZRLMonitor* TZRLScreenHelper::Find(HMONITOR AHandle) const {
  for (int32_t i = 0; i < FMonitors->Count(); ++i)
    if (TZRLMonitor* monitor = FMonitors->GetItem(i); monitor->Handle() == AHandle) return monitor;
  return nullptr;
}

TZRLMonitor* TZRLScreenHelper::FindPrimary() const {
  for (int32_t i = 0; i < FMonitors->Count(); ++i)
    if (TZRLMonitor* monitor = FMonitors->GetItem(i); monitor->Primary()) return monitor;
  return nullptr;
}

TZRLMonitor* TZRLScreenHelper::FindByHandle(HMONITOR AHandle) {
  TZRLMonitor* found = Find(AHandle);
  // The system can name a monitor that was connected after the last listing; one new listing picks
  // it up.
  if (!found && AHandle) {
    Refresh();
    found = Find(AHandle);
  }
  return found;
}

TZRLMonitor* TZRLScreenHelper::FindByPoint(const TPoint& P) {
  // The nearest-monitor flag gives a handle even for a point in a gap between monitors or off the
  // desktop.
  return FindByHandle(MonitorFromPoint(P, MONITOR_DEFAULTTONEAREST));
}

TZRLMonitor* TZRLScreenHelper::FindByWnd(HWND AWnd) {
  return FindByHandle(MonitorFromWindow(AWnd, MONITOR_DEFAULTTONEAREST));
}

TZRLMonitor* TZRLScreenHelper::PrimaryMonitor() {
  // Primary asks the system each time, so a switch between listed monitors is seen without a new
  // listing; only a primary missing from the list needs one.
  TZRLMonitor* found = FindPrimary();
  if (!found) {
    Refresh();
    found = FindPrimary();
  }
  return found;
}

// ---- Routines ----

TZRLScreenHelper* zrScreenHelper() {
  // Taken by reference, so the helper made below stays in the shared holder for the next caller.
  TOwned<TZRLScreenHelper>& helper = SharedHelper();
  if (!helper) helper = MakeOwned<TZRLScreenHelper>();
  return helper.get();
}

TZRLMonitor* zrGetPrimaryMonitor() { return zrScreenHelper()->PrimaryMonitor(); }

TZRLMonitor* zrGetMonitorAt(const TPoint& P) {
  if (TZRLMonitor* monitor = zrScreenHelper()->FindByPoint(P)) return monitor;
  return zrGetPrimaryMonitor();
}

TRect zrGetMonitorBoundsAt(const TPoint& P) {
  const TZRLMonitor* monitor = zrGetMonitorAt(P);
  return monitor ? monitor->BoundsRect() : TRect();
}

TRect zrMakeRectVisibleOnMonitor(const TRect& R) {
  // Summed in 64 bits: edges of 2,000,000,000 and 2,000,000,100 would overflow 32 bits before the
  // halving.
  const TPoint centre(static_cast<int32_t>((int64_t{R.Left} + R.Right) / 2),
                      static_cast<int32_t>((int64_t{R.Top} + R.Bottom) / 2));
  const TRect B = zrGetMonitorBoundsAt(centre);
  // Without a monitor there is nothing to move onto: an empty bounds rectangle would drag R to 0,0.
  if (B.IsEmpty()) return R;
  TRect result = R;
  // Shifts opposite edges by the same amount, so the size never changes.
  const auto move = [&result](int32_t DX, int32_t DY) {
    result = TRect(result.Left + DX, result.Top + DY, result.Right + DX, result.Bottom + DY);
  };
  // On a monitor of 0,0,1920,1080 the rectangle 1800,-50,2000,150 first moves down 50 to
  // 1800,0,2000,200, then left 80 to 1720,0,1920,200. Each test reads the result of the moves
  // before it, so the right and bottom edges have the last word.
  if (result.Top < B.Top) move(0, B.Top - result.Top);
  if (result.Left < B.Left) move(B.Left - result.Left, 0);
  if (result.Right > B.Right) move(B.Right - result.Right, 0);
  if (result.Bottom > B.Bottom) move(0, B.Bottom - result.Bottom);
  return result;
}

TPoint zrGetCursorPos() {
  TPoint p;
  return GetCursorPos(p) ? p : TPoint(-1, -1);
}

HWND zrWindowFromCursor() {
  TPoint p;
  return GetCursorPos(p) ? WindowFromPoint(p) : nullptr;
}

TSize zrGetCursorSize() { return TSize(GetSystemMetrics(SM_CXCURSOR), GetSystemMetrics(SM_CYCURSOR)); }

// Goes to the holder and not through zrScreenHelper, which would make a helper just to free it.
void FinalizeDesktop() { SharedHelper().Free(); }
