#pragma once
// Timers whose events run on the main thread. Ordinary timers are window timers of the manager's
// hidden window, their intervals rounded to tens of milliseconds; a high-resolution timer with an
// interval below a second is served by one background thread that reads the performance counter and
// has the main thread fire whatever is due.

#include <atomic>
#include <cstdint>

#include "Platform/Classes/CalloutList.h"
#include "Platform/Classes/Component.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Object.h"
#include "Platform/System/Waits.h"
#include "ZRL/Base/ZRL.Classes.Collections.List.h"
#include "ZRL/Base/ZRL.Classes.Collections.ThreadList.h"
#include "ZRL/Base/ZRL.Classes.MessageWindow.h"
#include "ZRL/Base/ZRL.Threading.h"

class TZRLTimer : public TComponent {
  ZRL_CLASS(TZRLTimer, TComponent)
  ZRL_PUBLISHED(TZRLTimer)

 public:
  // Enabled, 1000 ms, no event: nothing is registered until OnTimer is set.
  explicit TZRLTimer(TComponent* AOwner);
  // A timer without owner, its properties set in this order through their setters.
  static TOwned<TZRLTimer> CreateEx(const TNotifyEvent& ATimerEvent, uint32_t AInterval, bool AEnabled,
                                    bool AHighResolution);
  // Disables the timer (unregistering it), then the component's steps.
  void BeforeDestruction() override;

  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool AValue);
  bool HighResolution() const noexcept { return FHighResolution; }
  void SetHighResolution(bool AValue);
  // Milliseconds; values below 2 are stored as 1.
  uint32_t Interval() const noexcept { return FInterval.load(std::memory_order_relaxed); }
  void SetInterval(uint32_t AValue);
  const TNotifyEvent& OnTimer() const noexcept { return FOnTimer; }
  // Always stores and restarts.
  void SetOnTimer(const TNotifyEvent& AValue);

  // Starts the interval again.
  void Restart();

 protected:
  // Whether the timer should run: an interval, Enabled and an event.
  virtual bool CanSetTimer();
  // One tick: the event with this timer as Sender.
  virtual void Timer();
  // Unregisters, then registers again when CanSetTimer says so.
  void UpdateTimer();

 private:
  friend class TZRLTimerManager;
  friend class TZRLTimerManagerHighResolutionThread;

  bool FEnabled = true;
  bool FHighResolution = false;
  // Read by the timer thread while the main thread may change it.
  std::atomic<uint32_t> FInterval{1000};
  TNotifyEvent FOnTimer;
  // The next due time of a high-resolution timer, in counter ticks; only the timer thread touches it.
  int64_t FHighResolutionCounter = 0;
};

// What the timer thread reads the time by and sleeps on: the performance counter and real time, unless
// a test puts a clock of its own in place.
class TZRLTimerClock {
 public:
  virtual ~TZRLTimerClock() = default;
  virtual int64_t QueryCounter() noexcept;
  // Returns after AMilliseconds, or earlier when AWakeup is woken.
  virtual void Sleep(TWakeup& AWakeup, uint32_t AMilliseconds);
};

// A window timer's interval: tens of milliseconds, rounded half to even, at least ten.
uint32_t zrWindowTimerInterval(uint32_t AInterval) noexcept;

class TZRLTimerManagerHighResolutionThread;

class TZRLTimerManager : public TZRLCustomMessageWindow {
  ZRL_CLASS(TZRLTimerManager, TZRLCustomMessageWindow)

 public:
  // The clock is kept, not owned; nullptr: the performance counter.
  explicit TZRLTimerManager(TZRLTimerClock* AClock = nullptr);
  ~TZRLTimerManager() override;
  // Frees the timer thread, then the window.
  void BeforeDestruction() override;

  void RegisterTimer(TZRLTimer* ATimer);
  void UnregisterTimer(TZRLTimer* ATimer);
  bool IsRegistered(TZRLTimer* ATimer);

 protected:
  // WM_TIMER fires the timer whose address is WParam; WM_USER fires the timer thread's due list.
  bool HandleMessage(TMessage& AMessage) override;

 private:
  friend class TZRLTimerManagerHighResolutionThread;

  void UpdateHighResolutionThread();
  // Fires the timer only while it is registered: a tick on its way when it went does nothing.
  void SafeCallTimer(TZRLTimer* ATimer);

  TZRLTimerClock* FClock;
  TOwned<TZRLList<TZRLTimer*>> FTimers;
  TOwned<TZRLThreadList<TZRLTimer*>> FHighResolutionTimers;
  TOwned<TZRLTimerManagerHighResolutionThread> FHighResolutionThread;
};

// Serves the high-resolution timers: each pass finds the due ones, has the main thread fire them and
// sleeps until the next is due. Paused while there are none.
class TZRLTimerManagerHighResolutionThread : public TZRLPauseableThread {
  ZRL_CLASS(TZRLTimerManagerHighResolutionThread, TZRLPauseableThread)

 public:
  explicit TZRLTimerManagerHighResolutionThread(TZRLTimerManager* AOwner);
  // Also ends a sleep, so that the loop sees it at once.
  void Terminate() override;

 protected:
  void Execute() override;

 private:
  TZRLTimerManager* FOwner;
  TWakeup FWakeup;
};

// The process's manager; nullptr outside the library's start and end.
TZRLTimerManager* zrTimerManager() noexcept;
// The unit's start and end, on the main thread. AClock is for tests (see TZRLTimerClock).
void InitializeTimers(TZRLTimerClock* AClock = nullptr);
void FinalizeTimers();

// A timer that ticks each of a list of objects, running while the list is not empty (and, before the
// first removal, while Enabled says so).
template <class T>
class TZRLTimerList : public TZRLTimer {
 public:
  using inherited = TZRLTimer;
  ZRL_TEMPLATE_CLASS(TZRLTimerList)

 public:
  TZRLTimerList() : TZRLTimer(nullptr) {}

  // Once: an object already listed is not added again. An object added during a tick is ticked
  // from the next tick on.
  void Add(const T& AObject) {
    if (FList.Contains(AObject)) return;
    DoAdding(AObject);
    FList.Add(AObject);
    SetEnabled(FList.Count() > 0);
  }
  // An object removed during a tick is not ticked any more, in that tick either.
  void Remove(const T& AObject) {
    const int32_t index = FList.IndexOf(AObject);
    if (index < 0) return;
    DoRemoving(AObject);
    FList.Delete(index);
    SetEnabled(FList.Count() > 0);
  }
  bool Contains(const T& AObject) const { return FList.Contains(AObject); }
  int32_t Count() const noexcept { return FList.Count(); }

 protected:
  virtual void DoAdding(const T& /*AObject*/) {}
  virtual void DoRemoving(const T& /*AObject*/) {}
  virtual void DoTimer(const T& AObject) = 0;
  // The objects in the order added, for descendants that search them or walk them themselves.
  TCalloutList<T, caWaitForNextWalk>& List() noexcept { return FList; }
  const TCalloutList<T, caWaitForNextWalk>& List() const noexcept { return FList; }

  // No event needed.
  bool CanSetTimer() override { return Enabled() && Interval() > 0; }
  // The last item first.
  void Timer() override {
    FList.WalkBackward([this](const T& AObject) { DoTimer(AObject); });
  }

 private:
  TCalloutList<T, caWaitForNextWalk> FList;
};
