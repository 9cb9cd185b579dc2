#include "Platform/Windows/Windows.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Object.h"
#include "Platform/System/Threads.h"
#include "Platform/System/Unicode.h"
#include "Platform/System/Waits.h"
#include "Platform/Windows/FirstFrame.h"
#include "Platform/Windows/WindowLayer.h"

using namespace WindowLayer;

namespace WindowLayer {

TWindowLayer& Layer() {
  static TWindowLayer layer;
  return layer;
}

bool OnMainThread() noexcept { return GetCurrentThreadId() == MainThreadID(); }

bool MainThreadEntry(const char* AEntry) {
  if (OnMainThread()) return true;
#if SKINEDITOR_CHECK_THREADS
  throw EInvalidOperation(UTF8ToString(AEntry) + u" called from another thread than the main thread");
#else
  (void)AEntry;
  return false;
#endif
}

bool ReportEntry(const char* AEntry) {
  if (!MainThreadEntry(AEntry)) return false;
#if SKINEDITOR_CHECK_THREADS
  if (Layer().InPass)
    throw EInvalidOperation(UTF8ToString(AEntry) +
                            u" called inside a backend's pass: the pass queues the event (QueueBackendEvent) and the "
                            u"loop delivers it");
#endif
  return true;
}

TWindow* Find(HWND AWnd) {
  TWindowLayer& layer = Layer();
  const auto found = layer.Windows.find(AWnd);
  return found == layer.Windows.end() ? nullptr : found->second.get();
}

}  // namespace WindowLayer

bool CheckMainThreadEntry(const char* AEntry) { return WindowLayer::MainThreadEntry(AEntry); }

namespace {
// Under Lock.
TWindow* FindLocked(TWindowLayer& ALayer, HWND AWnd) {
  const auto found = ALayer.Windows.find(AWnd);
  return found == ALayer.Windows.end() ? nullptr : found->second.get();
}

// The window's procedure as it is when the message is delivered; 0 for a window gone.
LRESULT CallWindow(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
  TWindowProc proc;
  {
    TWindowLayer& layer = Layer();
    std::lock_guard guard(layer.Lock);
    const TWindow* window = FindLocked(layer, AWnd);
    if (!window) return 0;
    proc = window->Proc;
  }
  return CallWindowProc(proc, AWnd, AMsg, AWParam, ALParam);
}

// The backends' passes: what the window system said since the last one is queued as records.
void ReadWindowSystem() {
  TWindowLayer& layer = Layer();
  {
    layer.InPass = true;
    const TScopeExit done([&layer] { layer.InPass = false; });
    if (layer.Backend) layer.Backend->ServeEvents();
    ServeDesktopSettings();
  }
}

// Delivers the oldest record a pass queued, as a dispatch of the loop: a handler may run a nested
// loop, which delivers the next ones. False when none waits.
bool DeliverBackendEvent() {
  TWindowLayer& layer = Layer();
  if (layer.BackendEvents.empty()) return false;
  const std::function<void()> record = std::move(layer.BackendEvents.front());
  layer.BackendEvents.pop_front();
  const TDispatchScope dispatch;
  record();
  return true;
}

// One added meanwhile sees the next message; one removed meanwhile does not see this one any more.
void NotifyObservers(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
  Layer().Observers.Walk(
      [&](const TWindowLayer::TObserver& AObserver) { AObserver.Call(AWnd, AMsg, AWParam, ALParam); });
}
}  // namespace

void QueueBackendEvent(std::function<void()> ADeliver) {
  if (!MAIN_THREAD_ENTRY() || !ADeliver) return;
  Layer().BackendEvents.push_back(std::move(ADeliver));
}

void InitializeWindows(TWindowBackend* ABackend) {
  SetMainThread();
  TWindowLayer& layer = Layer();
  {
    std::lock_guard guard(layer.Lock);
    layer.Classes.clear();
    layer.Windows.clear();
    layer.Posted.clear();
    layer.Timers.clear();
    layer.FormWindows = nullptr;
    layer.Open = true;
  }
  layer.Backend = ABackend;
  layer.BackendEvents.clear();
  layer.TopLevels.clear();
  layer.Observers.Clear();
  layer.WindowDCs.clear();
  layer.AfterFirstFrame.clear();
  layer.FramePresented = layer.BackendToldOfFrame = false;
  ResetInput();
  ResetClipboard();
  ResetDragDrop();
  InstallWindowQueries();
  InstallDCHooks();
  OpenSentCalls();
}

void FinalizeWindows() {
  TWindowLayer& layer = Layer();
  // A drag under way ends, and the targets and the clipboard's blocks go while the windows exist.
  ResetDragDrop();
  ResetClipboard();
  // Windows still here are dropped without messages: their procedures may belong to objects
  // already gone.
  for (const auto& [handle, window] : layer.Windows) {
    SetWindowRgn(handle, nullptr, false);
    if (window->IsTopLevel()) {
      DropBuffer(window.get());
      if (layer.Backend) layer.Backend->DestroyWindow(handle);
    }
  }
  ResetDesktopSettings();
  RemoveDCHooks();
  RemoveWindowQueries();
  {
    std::lock_guard guard(layer.Lock);
    layer.Open = false;
    layer.Windows.clear();
    layer.Posted.clear();
    layer.Timers.clear();
    layer.Classes.clear();
    layer.FormWindows = nullptr;
  }
  layer.TopLevels.clear();
  layer.Observers.Clear();
  // The cursors go with the input state: the backend must not keep showing one.
  if (layer.Backend) {
    layer.Backend->ShowCursor(nullptr);
    layer.Backend->GrabPointer(false);
    layer.Backend->SetInputFocus(nullptr);
  }
  ResetInput();
  layer.BackendEvents.clear();  // they may point into the backend
  layer.AfterFirstFrame.clear();
  layer.Backend = nullptr;
  CloseSentCalls();
}

bool RegisterClass(std::u16string_view AClassName, const TWindowProc& AProc, uint32_t AStyle) {
  TWindowLayer& layer = Layer();
  std::lock_guard guard(layer.Lock);
  return layer.Classes.emplace(UnicodeString(AClassName), TWindowLayer::TClass{AProc, AStyle}).second;
}

bool UnregisterClass(std::u16string_view AClassName) {
  TWindowLayer& layer = Layer();
  std::lock_guard guard(layer.Lock);
  const auto found = layer.Classes.find(AClassName);
  if (found == layer.Classes.end()) return false;
  for (const auto& [handle, window] : layer.Windows)
    if (window->ClassName == AClassName) return false;
  layer.Classes.erase(found);
  return true;
}

bool GetClassInfo(std::u16string_view AClassName, TWindowProc& AProc) {
  TWindowLayer& layer = Layer();
  std::lock_guard guard(layer.Lock);
  const auto found = layer.Classes.find(AClassName);
  if (found == layer.Classes.end()) return false;
  AProc = found->second.Proc;
  return true;
}

HWND CreateWindowEx(uint32_t AExStyle, std::u16string_view AClassName, std::u16string_view ACaption, uint32_t AStyle,
                    int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight, HWND AParent, void* AParam) {
  if (!MAIN_THREAD_ENTRY()) return nullptr;
  TWindowLayer& layer = Layer();
  const bool messageOnly = AParent == HWND_MESSAGE;
  if (!messageOnly && AParent && !Find(AParent)) return nullptr;
  if ((AStyle & WS_CHILD) && !messageOnly && !AParent) return nullptr;  // a child needs its parent
  HWND handle;
  TWindow* window;
  {
    std::lock_guard guard(layer.Lock);
    const auto found = layer.Classes.find(AClassName);
    if (!layer.Open || found == layer.Classes.end()) return nullptr;
    handle = reinterpret_cast<HWND>(++layer.LastHandle);
    auto record = std::make_unique<TWindow>();
    window = record.get();
    window->Handle = handle;
    window->ClassName = found->first;
    window->Text = UnicodeString(ACaption);
    window->MessageOnly = messageOnly;
    window->Proc = found->second.Proc;
    window->ClassStyle = found->second.Style;
    layer.Windows.emplace(handle, std::move(record));
  }
  window->Style = AStyle & ~WS_VISIBLE;
  window->ExStyle = AExStyle;
  if (messageOnly) {
    window->Style &= ~WS_CHILD;
  } else {
    if (AStyle & WS_CHILD)
      window->Parent = AParent;
    else
      window->Owner = AParent;
    window->Rect = TRect(X, Y, X + std::max(AWidth, 0), Y + std::max(AHeight, 0));
    window->Client = TRect(0, 0, window->Rect.Width(), window->Rect.Height());
    window->NormalRect = window->Rect;
    LinkWindow(window);
  }
  const UnicodeString className(AClassName), caption(ACaption);
  CREATESTRUCT create{
      AParam,  messageOnly ? nullptr : AParent, AHeight, AWidth, Y, X, AStyle, caption.c_str(), className.c_str(),
      AExStyle};
  const auto refuse = [handle] {
    DestroyWindow(handle);
    return nullptr;
  };
  // Only WM_CREATE may refuse: procedures here need not pass WM_NCCREATE on to DefWindowProc.
  SendMessage(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create));
  if (!Find(handle)) return nullptr;
  if (!messageOnly)
    SetWindowPos(
        handle, nullptr, 0, 0, 0, 0,
        SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOSENDCHANGING);
  if (SendMessage(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1 || !Find(handle)) return refuse();
  window->Created = true;
  if (!messageOnly) {
    TRect client;
    GetClientRect(handle, client);
    SendMessage(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
    TPoint origin;
    MapWindowPoints(handle, window->IsChild() ? window->Parent : nullptr, &origin, 1);
    SendMessage(handle, WM_MOVE, 0, MAKELPARAM(origin.X, origin.Y));
    if (Find(handle) && (AStyle & WS_VISIBLE)) ShowWindow(handle, SW_SHOW);
  }
  return Find(handle) ? handle : nullptr;
}

HWND CreateWindow(std::u16string_view AClassName, std::u16string_view ACaption, bool AMessageOnly) {
  return CreateWindowEx(AMessageOnly ? 0 : WS_EX_TOOLWINDOW, AClassName, ACaption, WS_POPUP, 0, 0, 0, 0,
                        AMessageOnly ? HWND_MESSAGE : nullptr);
}

namespace {
// WM_DESTROY to the window, then to its children; the owned windows go first.
void SendDestroy(TWindow* AWindow, std::vector<HWND>& ADone) {
  AWindow->Destroying = true;
  const HWND handle = AWindow->Handle;
  std::vector<HWND> owned;
  for (const auto& [other, record] : Layer().Windows)
    if (record->Owner == handle && !record->Destroying) owned.push_back(other);
  for (HWND other : owned) DestroyWindow(other);
  if (!Find(handle)) return;
  if (AWindow->Created) SendMessage(handle, WM_DESTROY, 0, 0);
  if (!Find(handle)) return;
  const std::vector<HWND> children = AWindow->Children;
  for (HWND child : children)
    if (TWindow* record = Find(child); record && !record->Destroying) SendDestroy(record, ADone);
  ADone.push_back(handle);
}
}  // namespace

bool DestroyWindow(HWND AWnd) {
  if (!MAIN_THREAD_ENTRY()) return false;
  TWindow* window = Find(AWnd);
  if (!window || window->Destroying) return false;
  // Hidden first, so that what it covered is repainted.
  if (!window->MessageOnly && (window->Style & WS_VISIBLE))
    SetWindowPos(AWnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
  if (!(window = Find(AWnd)) || window->Destroying) return false;
  std::vector<HWND> done;
  SendDestroy(window, done);
  // WM_NCDESTROY from the innermost out (the order SendDestroy finished them in), then the records go.
  TWindowLayer& layer = Layer();
  // The focus, the activation, the capture and the caret leave the windows before they go.
  for (HWND handle : done)
    if (Find(handle)) InputWindowGone(handle);
  for (HWND handle : done) {
    TWindow* record = Find(handle);
    if (!record) continue;
    if (record->Created) SendMessage(handle, WM_NCDESTROY, 0, 0);
    if (!(record = Find(handle))) continue;
    SetWindowRgn(handle, nullptr, false);
    if (!record->MessageOnly) UnlinkWindow(record);
    std::unique_ptr<TWindow> gone;
    {
      std::lock_guard guard(layer.Lock);
      const auto found = layer.Windows.find(handle);
      gone = std::move(found->second);
      layer.Windows.erase(found);
      std::erase_if(layer.Timers, [handle](const TTimer& ATimer) { return ATimer.Wnd == handle; });
      std::erase_if(layer.Posted, [handle](const TMsg& AMsg) { return AMsg.hwnd == handle; });
    }
    CancelSentCalls(handle);
  }
  return true;
}

bool IsWindow(HWND AWnd) {
  TWindowLayer& layer = Layer();
  std::lock_guard guard(layer.Lock);
  return FindLocked(layer, AWnd) != nullptr;
}

TWindowProc SetWindowProc(HWND AWnd, const TWindowProc& AProc) {
  if (!MAIN_THREAD_ENTRY()) return {};
  TWindowLayer& layer = Layer();
  std::lock_guard guard(layer.Lock);
  TWindow* window = FindLocked(layer, AWnd);
  if (!window) return {};
  return std::exchange(window->Proc, AProc);
}

LRESULT CallWindowProc(const TWindowProc& AProc, HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
  return AProc.Assigned() ? AProc(AWnd, AMsg, AWParam, ALParam) : DefWindowProc(AWnd, AMsg, AWParam, ALParam);
}

UnicodeString GetClassName(HWND AWnd) {
  TWindowLayer& layer = Layer();
  std::lock_guard guard(layer.Lock);
  const TWindow* window = FindLocked(layer, AWnd);
  return window ? window->ClassName : UnicodeString();
}

UnicodeString GetWindowText(HWND AWnd) {
  // Another thread cannot ask: the main thread may be waiting for it.
  if (!OnMainThread()) {
    TWindowLayer& layer = Layer();
    std::lock_guard guard(layer.Lock);
    const TWindow* window = FindLocked(layer, AWnd);
    return window ? window->Text : UnicodeString();
  }
  // The window answers for its text, as it does for WM_GETTEXT: an edit control's is what was typed
  // into it, not the text last assigned.
  const LRESULT length = SendMessage(AWnd, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return {};
  UnicodeString text(static_cast<size_t>(length) + 1, u'\0');
  const LRESULT copied = SendMessage(AWnd, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, length)));
  return text;
}

bool SetWindowText(HWND AWnd, std::u16string_view AText) {
  if (!IsWindow(AWnd)) return false;
  const UnicodeString text(AText);
  return SendMessage(AWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) != 0;
}

bool IsMessageOnlyWindow(HWND AWnd) {
  TWindowLayer& layer = Layer();
  std::lock_guard guard(layer.Lock);
  const TWindow* window = FindLocked(layer, AWnd);
  return window && window->MessageOnly;
}

uint32_t AddSentMessageObserver(TSentMessageObserver AObserver) {
  if (!MAIN_THREAD_ENTRY() || !AObserver) return 0;
  TWindowLayer& layer = Layer();
  layer.Observers.Add({++layer.LastObserver, std::move(AObserver)});
  return layer.LastObserver;
}

bool RemoveSentMessageObserver(uint32_t AObserver) {
  if (!MAIN_THREAD_ENTRY()) return false;
  TWindowLayer& layer = Layer();
  const int32_t index =
      layer.Observers.IndexOfIf([&](const TWindowLayer::TObserver& AItem) { return AItem.ID == AObserver; });
  if (index < 0) return false;
  layer.Observers.Delete(index);
  return true;
}

bool PostMessage(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
  TWindowLayer& layer = Layer();
  {
    std::lock_guard guard(layer.Lock);
    if (!layer.Open || !FindLocked(layer, AWnd)) return false;
    layer.Posted.push_back({AWnd, AMsg, AWParam, ALParam});
  }
  MainThreadWakeup().Wake();
  return true;
}

void PostQuitMessage(int32_t AExitCode) {
  TWindowLayer& layer = Layer();
  {
    std::lock_guard guard(layer.Lock);
    if (!layer.Open) return;
    layer.Posted.push_back({nullptr, WM_QUIT, static_cast<WPARAM>(AExitCode), 0});
  }
  MainThreadWakeup().Wake();
}

LRESULT SendMessage(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
  const auto deliver = [&] {
    if (!IsWindow(AWnd)) return LRESULT(0);
    NotifyObservers(AWnd, AMsg, AWParam, ALParam);
    return CallWindow(AWnd, AMsg, AWParam, ALParam);
  };
  if (OnMainThread()) return deliver();
  if (!IsWindow(AWnd)) return 0;
  LRESULT result = 0;
  SendToMainThread(AWnd, [&] { result = deliver(); });
  return result;
}

bool PeekMessage(TMsg& AMsg, HWND AWnd, uint32_t ARemoveMsg) {
  if (!MAIN_THREAD_ENTRY()) return false;
  ServeSentCalls();
  TWindowLayer& layer = Layer();
  ReadWindowSystem();
  const bool remove = (ARemoveMsg & PM_REMOVE) != 0;
  // Posted messages first; once none waits, the oldest window-system event a pass queued. A look
  // that takes nothing (a wait serving sent calls) runs no handler of them.
  for (bool delivered = false;; delivered = true) {
    {
      std::lock_guard guard(layer.Lock);
      for (auto posted = layer.Posted.begin(); posted != layer.Posted.end(); ++posted) {
        if (AWnd && posted->hwnd != AWnd) continue;
        AMsg = *posted;
        if (remove) {
          layer.Posted.erase(posted);
          InputMessageTaken(AMsg);
        }
        return true;
      }
    }
    if (delivered) {
      // The event posted nothing (an activation, a move, a drag's step): the turn still counts,
      // so that the loop looks at its own state before the next one.
      AMsg = {nullptr, WM_NULL, 0, 0};
      return true;
    }
    if (!remove || !DeliverBackendEvent()) break;
  }
  // Painting comes once no posted message waits and before timers; it stays queued until the
  // window is validated. Once nothing is left to paint, what was painted is shown.
  if (const HWND paint = NextWindowToPaint(AWnd)) {
    AMsg = {paint, WM_PAINT, 0, 0};
    return true;
  }
  PresentDamage();
  ServeCaret();
  std::lock_guard guard(layer.Lock);
  // Timers come only when no posted message waits; the one due longest goes first.
  const uint64_t now = TickClock().Now();
  TTimer* due = nullptr;
  for (TTimer& timer : layer.Timers)
    if ((!AWnd || timer.Wnd == AWnd) && timer.Due <= now && (!due || timer.Due < due->Due)) due = &timer;
  if (!due) return false;
  AMsg = {due->Wnd, WM_TIMER, due->ID, 0};
  if (remove) due->Due = now + due->Elapse;  // the periods missed are not made up
  return true;
}

namespace {

// True when some ran (it may have posted, drawn or read the display's events).
bool RunFirstFrameWork() {
  TWindowLayer& layer = Layer();
  if (!layer.FramePresented) return false;
  bool ran = false;
  if (!layer.BackendToldOfFrame) {
    layer.BackendToldOfFrame = true;
    if (layer.Backend) layer.Backend->FirstFrameShown();
    ran = true;
  }
  // One at a time: work that raises leaves the rest for the next wait.
  while (!layer.AfterFirstFrame.empty()) {
    const std::function<void()> work = std::move(layer.AfterFirstFrame.front().second);
    layer.AfterFirstFrame.erase(layer.AfterFirstFrame.begin());
    ran = true;
    work();
  }
  return ran;
}

}  // namespace

void RunAfterFirstFrame(std::function<void()> AWork, const void* AOwner) {
  if (!MAIN_THREAD_ENTRY()) return;
  Layer().AfterFirstFrame.emplace_back(AOwner, std::move(AWork));
}

void CancelAfterFirstFrame(const void* AOwner) {
  if (!MAIN_THREAD_ENTRY()) return;
  std::erase_if(Layer().AfterFirstFrame, [AOwner](const auto& AWork) { return AWork.first == AOwner; });
}

void WaitMessage() {
  if (!MAIN_THREAD_ENTRY()) return;
  TWindowLayer& layer = Layer();
  TTickClock& clock = TickClock();
  for (;;) {
    ServeSentCalls();
    ReadWindowSystem();
    if (!layer.BackendEvents.empty()) return;
    uint32_t timeout = ServeCaret();  // the caret blinks while the loop waits
    {
      std::lock_guard guard(layer.Lock);
      if (!layer.Posted.empty()) return;
      if (NextWindowToPaint(nullptr)) return;
      const uint64_t now = clock.Now();
      for (const TTimer& timer : layer.Timers) {
        if (timer.Due <= now) return;
        timeout = static_cast<uint32_t>(std::min<uint64_t>(timeout, timer.Due - now));
      }
    }
    if (layer.Backend) timeout = std::min(timeout, layer.Backend->PassDueIn());
    // Drawing since the pass above (the caret, a settings change) may have waited on the display
    // and read events the descriptor will not announce again.
    if (layer.Backend && layer.Backend->EventsWaiting()) continue;
    // What the first frame did not need runs once it is on the screen, before the loop first sleeps.
    if (RunFirstFrameWork()) continue;
    // The display's events and the session bus's messages wake the loop too; only this sleep
    // watches them, as only the loop serves them.
    TWakeup& wakeup = MainThreadWakeup();
    wakeup.Watch(layer.Backend ? layer.Backend->EventDescriptor() : -1, DesktopSettingsDescriptor());
    const TScopeExit unwatch([&wakeup] { wakeup.Watch(-1); });
    clock.Sleep(wakeup, timeout);
  }
}

bool GetMessage(TMsg& AMsg) {
  while (!PeekMessage(AMsg, nullptr, PM_REMOVE)) WaitMessage();
  return AMsg.message != WM_QUIT;
}

LRESULT DispatchMessage(const TMsg& AMsg) {
  if (!MAIN_THREAD_ENTRY()) return 0;
  TWindowLayer& layer = Layer();
  if (AMsg.message == WM_TIMER) {
    std::lock_guard guard(layer.Lock);
    const bool alive = std::any_of(layer.Timers.begin(), layer.Timers.end(), [&AMsg](const TTimer& ATimer) {
      return ATimer.Wnd == AMsg.hwnd && ATimer.ID == AMsg.wParam;
    });
    if (!alive) return 0;
  }
  // When it ends, its loop turns: the objects freed later at that loop's level go.
  const TDispatchScope dispatch;
  if (AMsg.message == WM_PAINT)
    return DeliverPaintMessage(AMsg.hwnd,
                               [&AMsg] { return CallWindow(AMsg.hwnd, AMsg.message, AMsg.wParam, AMsg.lParam); });
  return CallWindow(AMsg.hwnd, AMsg.message, AMsg.wParam, AMsg.lParam);
}

bool RunMessageLoop(const std::function<bool()>& AUntil) {
  TWindowLayer& layer = Layer();
  ++layer.LoopDepth;
  const TScopeExit depth([&layer] { --layer.LoopDepth; });
  TMsg msg;
  for (;;) {
    if (AUntil && AUntil()) return false;
    if (!GetMessage(msg)) {
      if (layer.LoopDepth > 1) PostQuitMessage(static_cast<int32_t>(msg.wParam));
      return true;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
  }
}

uintptr_t SetTimer(HWND AWnd, uintptr_t AIDEvent, uint32_t AElapse) {
  TWindowLayer& layer = Layer();
  {
    std::lock_guard guard(layer.Lock);
    if (!FindLocked(layer, AWnd)) return 0;
    const uint64_t due = TickClock().Now() + AElapse;
    const auto found = std::find_if(layer.Timers.begin(), layer.Timers.end(),
                                    [&](const TTimer& ATimer) { return ATimer.Wnd == AWnd && ATimer.ID == AIDEvent; });
    if (found != layer.Timers.end())
      *found = {AWnd, AIDEvent, AElapse, due};
    else
      layer.Timers.push_back({AWnd, AIDEvent, AElapse, due});
  }
  MainThreadWakeup().Wake();  // a loop asleep recomputes its time-out
  return AIDEvent;
}

bool KillTimer(HWND AWnd, uintptr_t AIDEvent) {
  TWindowLayer& layer = Layer();
  std::lock_guard guard(layer.Lock);
  return std::erase_if(layer.Timers,
                       [&](const TTimer& ATimer) { return ATimer.Wnd == AWnd && ATimer.ID == AIDEvent; }) > 0;
}

void SetFormWindowsHook(TFormWindowsHook AHook) {
  TWindowLayer& layer = Layer();
  std::lock_guard guard(layer.Lock);
  layer.FormWindows = std::move(AHook);
}

TFormWindows GetFormWindows() {
  TFormWindowsHook hook;
  {
    TWindowLayer& layer = Layer();
    std::lock_guard guard(layer.Lock);
    hook = layer.FormWindows;
  }
  // Called outside the lock: the framework may ask the layer about its windows.
  return hook ? hook() : TFormWindows{};
}
