#pragma once
// The millisecond clock that tick counts, timed waits and timers read. The system's monotonic clock
// serves unless another is injected; tests inject a manual clock that moves only when told to, and
// whose moves wake whoever sleeps on it.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class TWakeup;

inline constexpr uint32_t INFINITE = 0xFFFFFFFFu;

class TTickClock {
 public:
  virtual ~TTickClock() = default;
  virtual uint64_t Now() noexcept = 0;
  // Returns when AWakeup is woken or ATimeout milliseconds of this clock have passed (INFINITE: only
  // the wake-up ends it). May return early; callers check their condition and time again.
  virtual void Sleep(TWakeup& AWakeup, uint32_t ATimeout) = 0;
};

// The clock in force: the injected one, else the system's monotonic clock.
TTickClock& TickClock() noexcept;
// Injects AClock (nullptr puts the system's clock back). The caller keeps it alive while injected.
void SetTickClock(TTickClock* AClock) noexcept;

// Milliseconds of the clock in force, wrapping at 32 bits; differences taken as unsigned 32-bit
// numbers stay right across the wrap.
uint32_t GetTickCount() noexcept;

// A clock that moves only by Advance. A sleep on it waits for its wake-up or for Advance to reach
// its deadline; WaitForSleeper lets a test see the timed sleeps the code under test enters.
class TManualClock : public TTickClock {
 public:
  explicit TManualClock(uint64_t AStart = 0) : FNow(AStart) {}
  uint64_t Now() noexcept override;
  void Sleep(TWakeup& AWakeup, uint32_t ATimeout) override;
  // Moves the clock on and wakes every sleeper whose deadline it reaches.
  void Advance(uint32_t AMilliseconds);
  // Blocks until some thread sleeps on this clock with a time limit; answers the time left to the
  // nearest such deadline.
  uint32_t WaitForSleeper();

 private:
  struct TSleeper {
    TWakeup* Wakeup;
    uint64_t Deadline;
  };
  std::mutex FLock;
  std::condition_variable FSleepersChanged;
  uint64_t FNow;
  std::vector<TSleeper*> FSleepers;
};
