#include "Platform/Windows/Windows.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Platform/System/Object.h"
#include "Platform/System/Threads.h"
#include "Platform/System/Waits.h"

namespace {
struct TWindowRecord {
  UnicodeString ClassName;
  UnicodeString Caption;
  bool MessageOnly = false;
  TWindowProc Proc;
};

struct TTimer {
  HWND Wnd;
  uintptr_t ID;
  uint32_t Elapse;
  uint64_t Due;
};

// The windows, the main thread's queue and its timers. Lock guards what other threads reach (posts,
// sends, the window table); the depths belong to the main thread alone.
struct TWindowLayer {
  std::mutex Lock;
  bool Open = false;
  std::map<UnicodeString, TWindowProc, std::less<>> Classes;
  std::unordered_map<HWND, TWindowRecord> Windows;
  uintptr_t LastHandle = 0;  // kept across restarts: a handle is never reused in a run
  std::deque<TMsg> Posted;
  std::vector<TTimer> Timers;
  int32_t DispatchDepth = 0;
  int32_t LoopDepth = 0;
  TFormWindowsHook FormWindows;
};

TWindowLayer& Layer() {
  static TWindowLayer layer;
  return layer;
}

bool OnMainThread() noexcept { return GetCurrentThreadId() == MainThreadID(); }

// Under Lock.
TWindowRecord* FindWindow(TWindowLayer& ALayer, HWND AWnd) {
  const auto found = ALayer.Windows.find(AWnd);
  return found == ALayer.Windows.end() ? nullptr : &found->second;
}

// The window's procedure as it is when the message is delivered; 0 for a window gone.
LRESULT CallWindow(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
  TWindowProc proc;
  {
    TWindowLayer& layer = Layer();
    std::lock_guard guard(layer.Lock);
    const TWindowRecord* window = FindWindow(layer, AWnd);
    if (!window) return 0;
    proc = window->Proc;
  }
  return proc.Assigned() ? proc(AWnd, AMsg, AWParam, ALParam) : DefWindowProc(AWnd, AMsg, AWParam, ALParam);
}

// Counts a depth up for a scope.
class TDepthGuard {
 public:
  explicit TDepthGuard(int32_t& ADepth) : FDepth(ADepth) { ++FDepth; }
  ~TDepthGuard() { --FDepth; }
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;

 private:
  int32_t& FDepth;
};
}  // namespace

void InitializeWindows() {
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
  OpenSentCalls();
}

void FinalizeWindows() {
  TWindowLayer& layer = Layer();
  {
    std::lock_guard guard(layer.Lock);
    layer.Open = false;
    layer.Windows.clear();
    layer.Posted.clear();
    layer.Timers.clear();
    layer.Classes.clear();
    layer.FormWindows = nullptr;
  }
  CloseSentCalls();
}

bool RegisterClass(std::u16string_view AClassName, const TWindowProc& AProc) {
  TWindowLayer& layer = Layer();
  std::lock_guard guard(layer.Lock);
  return layer.Classes.emplace(UnicodeString(AClassName), AProc).second;
}

bool UnregisterClass(std::u16string_view AClassName) {
  TWindowLayer& layer = Layer();
  std::lock_guard guard(layer.Lock);
  const auto found = layer.Classes.find(AClassName);
  if (found == layer.Classes.end()) return false;
  for (const auto& [handle, window] : layer.Windows)
    if (window.ClassName == AClassName) return false;
  layer.Classes.erase(found);
  return true;
}

bool GetClassInfo(std::u16string_view AClassName, TWindowProc& AProc) {
  TWindowLayer& layer = Layer();
  std::lock_guard guard(layer.Lock);
  const auto found = layer.Classes.find(AClassName);
  if (found == layer.Classes.end()) return false;
  AProc = found->second;
  return true;
}

HWND CreateWindow(std::u16string_view AClassName, std::u16string_view ACaption, bool AMessageOnly) {
  if (!OnMainThread()) return nullptr;
  TWindowLayer& layer = Layer();
  std::lock_guard guard(layer.Lock);
  const auto found = layer.Classes.find(AClassName);
  if (!layer.Open || found == layer.Classes.end()) return nullptr;
  const HWND handle = reinterpret_cast<HWND>(++layer.LastHandle);
  layer.Windows.emplace(handle, TWindowRecord{found->first, UnicodeString(ACaption), AMessageOnly, found->second});
  return handle;
}

bool DestroyWindow(HWND AWnd) {
  if (!OnMainThread()) return false;
  TWindowLayer& layer = Layer();
  {
    std::lock_guard guard(layer.Lock);
    if (layer.Windows.erase(AWnd) == 0) return false;
    std::erase_if(layer.Timers, [AWnd](const TTimer& ATimer) { return ATimer.Wnd == AWnd; });
    std::erase_if(layer.Posted, [AWnd](const TMsg& AMsg) { return AMsg.hwnd == AWnd; });
  }
  CancelSentCalls(AWnd);
  return true;
}

bool IsWindow(HWND AWnd) {
  TWindowLayer& layer = Layer();
  std::lock_guard guard(layer.Lock);
  return FindWindow(layer, AWnd) != nullptr;
}

TWindowProc SetWindowProc(HWND AWnd, const TWindowProc& AProc) {
  if (!OnMainThread()) return {};
  TWindowLayer& layer = Layer();
  std::lock_guard guard(layer.Lock);
  TWindowRecord* window = FindWindow(layer, AWnd);
  if (!window) return {};
  return std::exchange(window->Proc, AProc);
}

UnicodeString GetClassName(HWND AWnd) {
  TWindowLayer& layer = Layer();
  std::lock_guard guard(layer.Lock);
  const TWindowRecord* window = FindWindow(layer, AWnd);
  return window ? window->ClassName : UnicodeString();
}

UnicodeString GetWindowText(HWND AWnd) {
  TWindowLayer& layer = Layer();
  std::lock_guard guard(layer.Lock);
  const TWindowRecord* window = FindWindow(layer, AWnd);
  return window ? window->Caption : UnicodeString();
}

bool IsMessageOnlyWindow(HWND AWnd) {
  TWindowLayer& layer = Layer();
  std::lock_guard guard(layer.Lock);
  const TWindowRecord* window = FindWindow(layer, AWnd);
  return window && window->MessageOnly;
}

LRESULT DefWindowProc(HWND /*AWnd*/, uint32_t /*AMsg*/, WPARAM /*AWParam*/, LPARAM /*ALParam*/) { return 0; }

bool PostMessage(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
  TWindowLayer& layer = Layer();
  {
    std::lock_guard guard(layer.Lock);
    if (!layer.Open || !FindWindow(layer, AWnd)) return false;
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
  if (OnMainThread()) return CallWindow(AWnd, AMsg, AWParam, ALParam);
  if (!IsWindow(AWnd)) return 0;
  LRESULT result = 0;
  SendToMainThread(AWnd, [&] { result = CallWindow(AWnd, AMsg, AWParam, ALParam); });
  return result;
}

bool PeekMessage(TMsg& AMsg, HWND AWnd, uint32_t ARemoveMsg) {
  if (!OnMainThread()) return false;
  ServeSentCalls();
  TWindowLayer& layer = Layer();
  std::lock_guard guard(layer.Lock);
  const bool remove = (ARemoveMsg & PM_REMOVE) != 0;
  for (auto posted = layer.Posted.begin(); posted != layer.Posted.end(); ++posted) {
    if (AWnd && posted->hwnd != AWnd) continue;
    AMsg = *posted;
    if (remove) layer.Posted.erase(posted);
    return true;
  }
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

void WaitMessage() {
  if (!OnMainThread()) return;
  TWindowLayer& layer = Layer();
  TTickClock& clock = TickClock();
  for (;;) {
    ServeSentCalls();
    uint32_t timeout = INFINITE;
    {
      std::lock_guard guard(layer.Lock);
      if (!layer.Posted.empty()) return;
      const uint64_t now = clock.Now();
      for (const TTimer& timer : layer.Timers) {
        if (timer.Due <= now) return;
        timeout = static_cast<uint32_t>(std::min<uint64_t>(timeout, timer.Due - now));
      }
    }
    clock.Sleep(MainThreadWakeup(), timeout);
  }
}

bool GetMessage(TMsg& AMsg) {
  while (!PeekMessage(AMsg, nullptr, PM_REMOVE)) WaitMessage();
  return AMsg.message != WM_QUIT;
}

LRESULT DispatchMessage(const TMsg& AMsg) {
  if (!OnMainThread()) return 0;
  TWindowLayer& layer = Layer();
  if (AMsg.message == WM_TIMER) {
    std::lock_guard guard(layer.Lock);
    const bool alive = std::any_of(layer.Timers.begin(), layer.Timers.end(), [&AMsg](const TTimer& ATimer) {
      return ATimer.Wnd == AMsg.hwnd && ATimer.ID == AMsg.wParam;
    });
    if (!alive) return 0;
  }
  // Objects freed later go once no dispatch is under way: a handler further out may still hold them.
  struct TDrainAfter {
    int32_t& Depth;
    ~TDrainAfter() {
      if (--Depth == 0) DrainDeferredFrees();
    }
  } drain{++layer.DispatchDepth};
  return CallWindow(AMsg.hwnd, AMsg.message, AMsg.wParam, AMsg.lParam);
}

bool RunMessageLoop(const std::function<bool()>& AUntil) {
  TWindowLayer& layer = Layer();
  TDepthGuard depth(layer.LoopDepth);
  TMsg msg;
  for (;;) {
    if (AUntil && AUntil()) return false;
    if (!GetMessage(msg)) {
      if (layer.LoopDepth > 1) PostQuitMessage(static_cast<int32_t>(msg.wParam));
      return true;
    }
    DispatchMessage(msg);
  }
}

uintptr_t SetTimer(HWND AWnd, uintptr_t AIDEvent, uint32_t AElapse) {
  TWindowLayer& layer = Layer();
  {
    std::lock_guard guard(layer.Lock);
    if (!FindWindow(layer, AWnd)) return 0;
    const uint64_t due = TickClock().Now() + AElapse;
    const auto found = std::find_if(layer.Timers.begin(), layer.Timers.end(), [&](const TTimer& ATimer) {
      return ATimer.Wnd == AWnd && ATimer.ID == AIDEvent;
    });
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
  return std::erase_if(layer.Timers, [&](const TTimer& ATimer) { return ATimer.Wnd == AWnd && ATimer.ID == AIDEvent; }) > 0;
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
