/*
 * Keeps timers registered with one shared manager, whose window messages run their events. A
 * setter that changes a property goes through UpdateTimer, which takes the timer off the manager
 * and puts it back if it may run. The manager then sets a window timer or lists the timer for a
 * background thread, and both ways end in HandleMessage and SafeCallTimer. The thread sends its
 * due timers only after unlocking the high-resolution list. InitializeTimers has to come first,
 * because without a manager the setters only store values.
 */
#include "ZRL/Base/ZRL.Classes.Timer.h"

#include <algorithm>
#include <vector>

#include "Platform/System/Properties.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.Utils.Common.h"

ZRL_IMPLEMENT_CLASS(TZRLTimer)
ZRL_IMPLEMENT_CLASS(TZRLTimerManager)
ZRL_IMPLEMENT_CLASS(TZRLTimerManagerHighResolutionThread)

void TZRLTimer::PublishProperties(TClassPublisher<TZRLTimer>& P) {
  P.Property(u"Enabled", &TZRLTimer::Enabled, &TZRLTimer::SetEnabled).Default(true);
  P.Property(u"HighResolution", &TZRLTimer::HighResolution, &TZRLTimer::SetHighResolution).Default(false);
  P.Property(u"Interval", &TZRLTimer::Interval, &TZRLTimer::SetInterval).Default(1000);
  P.Event<TNotifyEvent>(u"OnTimer");
}

// TZRLTimer

TZRLTimer::TZRLTimer(TComponent* AOwner) : TComponent(AOwner) {}

TOwned<TZRLTimer> TZRLTimer::CreateEx(const TNotifyEvent& ATimerEvent, uint32_t AInterval, bool AEnabled,
                                      bool AHighResolution) {
  TOwned<TZRLTimer> timer = MakeOwned<TZRLTimer>(nullptr);
  timer->SetHighResolution(AHighResolution);
  timer->SetInterval(AInterval);
  timer->SetEnabled(AEnabled);
  // The event comes last: until it is set CanSetTimer is false, so the earlier setters register
  // nothing and the timer is registered at most once, with its final values.
  timer->SetOnTimer(ATimerEvent);
  return timer;
}

void TZRLTimer::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { SetEnabled(false); });
  // Never left registered with the manager once gone, even when the disable raised.
  errors.Run([this] {
    if (TZRLTimerManager* manager = zrTimerManager()) manager->UnregisterTimer(this);
  });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TZRLTimer::SetEnabled(bool AValue) {
  if (AValue == FEnabled) return;
  FEnabled = AValue;
  UpdateTimer();
}

void TZRLTimer::SetHighResolution(bool AValue) {
  if (AValue == FHighResolution) return;
  FHighResolution = AValue;
  UpdateTimer();
}

void TZRLTimer::SetInterval(uint32_t AValue) {
  // An interval of 0 cannot switch a timer off.
  if (AValue < 2) AValue = 1;
  if (AValue == Interval()) return;
  FInterval.store(AValue, std::memory_order_relaxed);
  UpdateTimer();
}

void TZRLTimer::SetOnTimer(const TNotifyEvent& AValue) {
  FOnTimer = AValue;
  UpdateTimer();
}

void TZRLTimer::Restart() {
  // SetEnabled ignores a value it already has, so the way through false is what forces a new
  // registration. A disabled timer comes out enabled.
  SetEnabled(false);
  SetEnabled(true);
}

bool TZRLTimer::CanSetTimer() { return Interval() > 0 && FEnabled && FOnTimer.Assigned(); }

void TZRLTimer::Timer() {
  if (FOnTimer.Assigned()) FOnTimer(this);
}

void TZRLTimer::UpdateTimer() {
  TZRLTimerManager* manager = zrTimerManager();
  if (!manager) return;
  // Removed without asking first, since RegisterTimer does not look for an existing entry and
  // would list the timer twice.
  manager->UnregisterTimer(this);
  if (CanSetTimer()) manager->RegisterTimer(this);
}

// TZRLTimerClock

int64_t TZRLTimerClock::QueryCounter() noexcept { return zrQueryPerformanceCounter(); }

void TZRLTimerClock::Sleep(TWakeup& AWakeup, uint32_t AMilliseconds) { AWakeup.Wait(AMilliseconds); }

uint32_t zrWindowTimerInterval(uint32_t AInterval) noexcept {
  uint64_t tens = AInterval / 10;
  const uint32_t rest = AInterval % 10;
  // Halves go to the even ten: 15 has one ten and becomes 20, 25 has two and stays at 20. 4 has
  // none and is lifted to 10 below.
  if (rest > 5 || (rest == 5 && tens % 2 == 1)) ++tens;
  // Worked in 64 bits, as UINT32_MAX rounds up to 4294967300 and has to be capped before the cast.
  return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(tens, 1) * 10, UINT32_MAX));
}

// TZRLTimerManager

namespace {
constexpr uint32_t kHighResolutionLimit = 1000;  // from here on a window timer serves

// The high-resolution list, write-locked for the scope.
class TLockedTimers {
 public:
  explicit TLockedTimers(TZRLThreadList<TZRLTimer*>& AList) : FOwner(AList), FList(*AList.LockList()) {}
  ~TLockedTimers() { FOwner.UnlockList(); }
  TLockedTimers(const TLockedTimers&) = delete;
  TLockedTimers& operator=(const TLockedTimers&) = delete;
  TZRLList<TZRLTimer*>* operator->() const noexcept { return &FList; }

 private:
  TZRLThreadList<TZRLTimer*>& FOwner;
  TZRLList<TZRLTimer*>& FList;
};

TZRLTimerClock& PerformanceCounterClock() {
  static TZRLTimerClock clock;  // stateless
  return clock;
}
}  // namespace

// A clock passed in must outlive the manager, whose thread reads it on each pass.
TZRLTimerManager::TZRLTimerManager(TZRLTimerClock* AClock)
    : FClock(AClock ? AClock : &PerformanceCounterClock()),
      FTimers(MakeOwned<TZRLList<TZRLTimer*>>()),
      FHighResolutionTimers(MakeOwned<TZRLThreadList<TZRLTimer*>>()) {}

TZRLTimerManager::~TZRLTimerManager() = default;

void TZRLTimerManager::BeforeDestruction() {
  // The thread may be sending its due list: its wait serves the send while the lists still exist.
  FHighResolutionThread.Free();
  inherited::BeforeDestruction();
}

void TZRLTimerManager::RegisterTimer(TZRLTimer* ATimer) {
  TZRLCriticalSectionGuard guard(Lock());
  FTimers->Add(ATimer);
  if (ATimer->HighResolution() && ATimer->Interval() < kHighResolutionLimit) {
    FHighResolutionTimers->Add(ATimer);
    UpdateHighResolutionThread();
  } else {
    // The timer's address is the window timer's id, which WM_TIMER hands back as WParam.
    SetTimer(Handle(), reinterpret_cast<uintptr_t>(ATimer), zrWindowTimerInterval(ATimer->Interval()));
  }
}

void TZRLTimerManager::UnregisterTimer(TZRLTimer* ATimer) {
  TZRLCriticalSectionGuard guard(Lock());
  const int32_t index = FTimers->IndexOf(ATimer);
  if (index >= 0) {
    FTimers->Delete(index);
    // Runs for high-resolution timers too and finds nothing there. A WM_TIMER already queued
    // survives KillTimer, which is why SafeCallTimer looks the timer up.
    KillTimer(Handle(), reinterpret_cast<uintptr_t>(ATimer));
  }
  // Searched whatever the timer's properties say: the setters store the new value before they
  // unregister, so HighResolution and Interval no longer tell where the timer was put.
  const TLockedTimers list(*FHighResolutionTimers);
  const int32_t highResolutionIndex = list->IndexOf(ATimer);
  if (highResolutionIndex >= 0) {
    list->Delete(highResolutionIndex);
    UpdateHighResolutionThread();
  }
}

bool TZRLTimerManager::IsRegistered(TZRLTimer* ATimer) {
  TZRLCriticalSectionGuard guard(Lock());
  return FTimers->Contains(ATimer);
}

void TZRLTimerManager::UpdateHighResolutionThread() {
  // UnregisterTimer calls this with the same list already locked, so that lock has to let its own
  // thread in again.
  const TLockedTimers list(*FHighResolutionTimers);
  if (list->Count() > 0) {
    if (!FHighResolutionThread) FHighResolutionThread = MakeOwned<TZRLTimerManagerHighResolutionThread>(this);
    FHighResolutionThread->SetPaused(false);
  } else if (FHighResolutionThread) {
    FHighResolutionThread->SetPaused(true);
  }
}

bool TZRLTimerManager::HandleMessage(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case WM_TIMER:
      SafeCallTimer(reinterpret_cast<TZRLTimer*>(AMessage.WParam));
      return true;
    case WM_USER:
      // The thread's list: it waits for this send, so the list stays as it is meanwhile.
      for (TZRLTimer* timer : *reinterpret_cast<const std::vector<TZRLTimer*>*>(AMessage.LParam)) SafeCallTimer(timer);
      return true;
    default:
      return false;
  }
}

void TZRLTimerManager::SafeCallTimer(TZRLTimer* ATimer) {
  // Looked up before anything touches it: a handler may have freed it.
  if (FTimers->Contains(ATimer)) ATimer->Timer();
}

// TZRLTimerManagerHighResolutionThread

TZRLTimerManagerHighResolutionThread::TZRLTimerManagerHighResolutionThread(TZRLTimerManager* AOwner)
    : TZRLPauseableThread(false), FOwner(AOwner) {}

void TZRLTimerManagerHighResolutionThread::Terminate() {
  // Terminated first, then woken: the other way round the loop could wake, see no reason to stop
  // and sleep again.
  inherited::Terminate();
  FWakeup.Wake();
}

void TZRLTimerManagerHighResolutionThread::Execute() {
  NameThreadForDebugging(u"HighResolutionTimer");
  TZRLTimerClock& clock = *FOwner->FClock;
  std::vector<TZRLTimer*> due;
  while (!Terminated()) {
    due.clear();
    int64_t now = clock.QueryCounter();
    int64_t next = now + zrMillisecondsToTicks(1000);
    {
      const TLockedTimers list(*FOwner->FHighResolutionTimers);
      for (int32_t i = 0; i < list->Count(); ++i) {
        TZRLTimer* timer = list->GetItem(i);
        if (now >= timer->FHighResolutionCounter) {
          // Counted from now, not from the missed due time, so a late pass is not made up by extra
          // ticks: with 10 ms, a tick due at 100 but seen at 113 is next due at 123.
          timer->FHighResolutionCounter = now + zrMillisecondsToTicks(timer->Interval());
          due.push_back(timer);
        }
        next = std::min(next, timer->FHighResolutionCounter);
      }
    }
    if (!due.empty()) {
      // Never under the list's lock: the handlers register and unregister timers.
      FOwner->SendMessage(WM_USER, 0, reinterpret_cast<LPARAM>(&due));
      // The send lasts as long as the handlers do, and their time comes off the sleep: 7 ms spent
      // of a 10 ms interval leave 3.
      now = clock.QueryCounter();
    }
    // An overdue timer makes the difference negative; the floor of 1 ms keeps the loop from
    // spinning.
    const int64_t wait = std::max<int64_t>(zrTicksToMilliseconds(next - now), 1);
    clock.Sleep(FWakeup, static_cast<uint32_t>(std::min<int64_t>(wait, INFINITE - 1)));
    WaitForUnpause(INFINITE);
  }
}

// The unit's manager

namespace {
TOwned<TZRLTimerManager>& SharedTimerManager() {
  static TOwned<TZRLTimerManager> manager;
  return manager;
}
}  // namespace

TZRLTimerManager* zrTimerManager() noexcept { return SharedTimerManager().get(); }

void InitializeTimers(TZRLTimerClock* AClock) { SharedTimerManager() = MakeOwned<TZRLTimerManager>(AClock); }

void FinalizeTimers() { SharedTimerManager().Free(); }
