#pragma once
// A counter for the animations (TZRLAnimationManager::SetClock) that reads a test's manual clock.

#include <cstdint>

#include "Platform/System/Clock.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/Base/ZRL.Utils.Common.h"

// The animations' counter reads the loop's manual clock, which may move on by itself at every
// query (as real time does while RunImmediate computes its frames).
class TManualCounter : public TZRLTimerClock {
 public:
  explicit TManualCounter(TManualClock& AClock) : FClock(AClock) {}
  int64_t QueryCounter() noexcept override {
    if (StepPerQuery > 0) FClock.Advance(StepPerQuery);
    return zrMillisecondsToTicks(static_cast<int64_t>(FClock.Now()));
  }
  uint32_t StepPerQuery = 0;

 private:
  TManualClock& FClock;
};
