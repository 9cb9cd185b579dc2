#pragma once
// Runs the main thread's loop until a condition holds, bounded in real time whatever clock drives
// the loop's timers. A timer cannot serve as the loop's alarm: on a manual clock it never comes due,
// and the loop would sleep for good on a condition that never holds. A thread of the helper posts
// to a window of the test instead, so the loop's wait ends now and then in any case, and a condition
// another thread sets without waking the loop is seen too.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <thread>

#include "Platform/Windows/Windows.h"

inline constexpr std::chrono::milliseconds kPumpPatience = std::chrono::seconds(60);

// Posts WM_NULL to a window every 50 ms of real time while it lives.
class TRealTimeTicker {
 public:
  explicit TRealTimeTicker(HWND AWnd)
      : FThread([this, AWnd](std::stop_token AStop) {
          std::unique_lock lock(FLock);
          for (;;) {
            FWake.wait_for(lock, AStop, std::chrono::milliseconds(50), [] { return false; });
            if (AStop.stop_requested()) return;
            PostMessage(AWnd, WM_NULL, 0, 0);
          }
        }) {}

 private:
  std::mutex FLock;
  std::condition_variable_any FWake;
  std::jthread FThread;  // last: stopped and joined first
};

// Waits for the loop's next message and serves what waits (AWaitAndServe) until ADone answers true.
// AWnd is a window of the test the ticker posts to. After APatience the running test fails at the
// caller's line (AFile, ALine: a fixture's default arguments __builtin_FILE() and __builtin_LINE(),
// as std::source_location is missing with the clang of the tree), naming ADescription, and false
// is answered.
inline bool PumpUntil(HWND AWnd, const std::function<bool()>& ADone, const std::function<void()>& AWaitAndServe,
                      std::string_view ADescription, std::chrono::milliseconds APatience, const char* AFile,
                      int ALine) {
  const auto deadline = std::chrono::steady_clock::now() + APatience;
  const TRealTimeTicker ticker(AWnd);
  for (;;) {
    if (ADone()) return true;
    if (std::chrono::steady_clock::now() >= deadline) {
      ADD_FAILURE_AT(AFile, ALine)
          << "Gave up after " << std::chrono::duration<double>(APatience).count() << " s waiting for "
          << (ADescription.empty() ? std::string_view("the condition") : ADescription);
      return false;
    }
    AWaitAndServe();
  }
}
