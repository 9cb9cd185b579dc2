/*
 * Supplies the time in milliseconds and timed sleeps, from the system's monotonic clock or an
 * injected one. TickClock picks the clock at each call, so a swap does not reach a sleep already
 * begun. The manual clock lists its timed sleepers for Advance to wake, with FLock guarding both
 * time and list.
 */
#include "Platform/System/Clock.h"

#include <time.h>

#include <algorithm>
#include <atomic>

#include "Platform/System/Waits.h"

namespace {
class TSystemClock final : public TTickClock {
 public:
  uint64_t Now() noexcept override {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // 5 s and 250,999,999 ns give 5250: the part below a millisecond is dropped.
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
  }
  void Sleep(TWakeup& AWakeup, uint32_t ATimeout) override { AWakeup.Wait(ATimeout); }
};

TSystemClock& SystemClock() noexcept {
  static TSystemClock clock;
  return clock;
}

std::atomic<TTickClock*>& InjectedClock() noexcept {
  static std::atomic<TTickClock*> clock{nullptr};
  return clock;
}
}  // namespace

TTickClock& TickClock() noexcept {
  TTickClock* injected = InjectedClock().load(std::memory_order_acquire);
  return injected ? *injected : SystemClock();
}

void SetTickClock(TTickClock* AClock) noexcept { InjectedClock().store(AClock, std::memory_order_release); }

uint32_t GetTickCount() noexcept { return static_cast<uint32_t>(TickClock().Now()); }

uint64_t TManualClock::Now() noexcept {
  std::lock_guard guard(FLock);
  return FNow;
}

void TManualClock::Sleep(TWakeup& AWakeup, uint32_t ATimeout) {
  if (ATimeout == 0) return;
  // Not listed: no Advance can end it, and WaitForSleeper counts only timed sleeps.
  if (ATimeout == INFINITE) {
    AWakeup.Wait(INFINITE);
    return;
  }
  TSleeper sleeper{&AWakeup, 0};
  {
    std::lock_guard guard(FLock);
    // Read and listed under one lock, so no Advance can slip in between and be missed.
    sleeper.Deadline = FNow + ATimeout;
    FSleepers.push_back(&sleeper);
  }
  FSleepersChanged.notify_all();
  AWakeup.Wait(INFINITE);
  std::lock_guard guard(FLock);
  // The entry points into this stack frame, so it must be gone before returning; if Advance
  // removed it, nothing is found.
  std::erase(FSleepers, &sleeper);
}

void TManualClock::Advance(uint32_t AMilliseconds) {
  std::lock_guard guard(FLock);
  FNow += AMilliseconds;
  // Those woken leave the list at once, so that WaitForSleeper sees only sleeps still to come.
  std::erase_if(FSleepers, [this](TSleeper* ASleeper) {
    if (ASleeper->Deadline > FNow) return false;
    ASleeper->Wakeup->Wake();
    return true;
  });
}

uint32_t TManualClock::WaitForSleeper() {
  std::unique_lock guard(FLock);
  FSleepersChanged.wait(guard, [this] { return !FSleepers.empty(); });
  uint64_t nearest = FSleepers.front()->Deadline;
  for (const TSleeper* sleeper : FSleepers) nearest = std::min(nearest, sleeper->Deadline);
  return static_cast<uint32_t>(nearest - FNow);
}
