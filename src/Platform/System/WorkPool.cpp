#include "Platform/System/WorkPool.h"

#include "Platform/System/Exceptions.h"

#include <sched.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace {
// Enough for every item of the program to block on another at once; beyond it items are refused.
constexpr uint32_t kMaxWorkers = 512;
constexpr auto kIdleRetirement = std::chrono::seconds(30);
// How long a worker that has just finished an item looks for the next one before it sleeps. Items
// often come in bursts (a picture's chunks, one operation after another), and waking a sleeping
// thread costs tens of microseconds each time.
constexpr auto kSpinBeforeSleep = std::chrono::microseconds(50);

struct TWorkItem {
  TWorkFunction Function;
  void* Context;
};

// The items tests have refused, counted over both lanes.
class TRefusals {
 public:
  bool Refuse() {
    std::lock_guard guard(FLock);
    if (FRefusals == 0) return false;
    if (FTakenBeforeRefusals > 0) {
      --FTakenBeforeRefusals;
      return false;
    }
    --FRefusals;
    return true;
  }
  void Set(uint32_t ACount, uint32_t AAfter) {
    std::lock_guard guard(FLock);
    FRefusals = ACount;
    FTakenBeforeRefusals = AAfter;
  }

 private:
  std::mutex FLock;
  uint32_t FRefusals = 0;
  uint32_t FTakenBeforeRefusals = 0;
};

class TWorkPool {
 public:
  explicit TWorkPool(TWorkLane ALane) : FLane(ALane) {}

  bool Queue(TWorkFunction AFunction, void* AContext) {
    {
      std::lock_guard guard(FLock);
      // Each idle worker takes one item; any item beyond them gets a worker of its own.
      if (FItems.size() >= FIdle && !StartWorker()) return false;
      FItems.push_back({AFunction, AContext});
      FQueued.store(FItems.size(), std::memory_order_relaxed);
    }
    FItemQueued.notify_one();
    return true;
  }

 private:
  // Under FLock.
  bool StartWorker() {
    if (FWorkers >= kMaxWorkers) {
      errno = EAGAIN;
      return false;
    }
    try {
      std::thread([this] { Work(); }).detach();
    } catch (const std::system_error& E) {
      errno = E.code().value();
      return false;
    }
    ++FWorkers;
    return true;
  }

  void Work() {
    if (FLane == wlLowPriority) {
      // Best effort: a system that refuses leaves the worker at normal priority.
      const sched_param param{};
      ::sched_setscheduler(0, SCHED_IDLE, &param);
    }
    std::unique_lock guard(FLock);
    for (;;) {
      ++FIdle;
      if (FItems.empty()) {
        guard.unlock();
        SpinForItem();
        guard.lock();
      }
      const bool got = FItemQueued.wait_for(guard, kIdleRetirement, [this] { return !FItems.empty(); });
      --FIdle;
      if (!got) {
        --FWorkers;
        return;
      }
      const TWorkItem item = FItems.front();
      FItems.pop_front();
      FQueued.store(FItems.size(), std::memory_order_relaxed);
      guard.unlock();
      try {
        item.Function(item.Context);
      } catch (...) {
        // Nothing waits for a pool item's result.
        ReportBackgroundError(u"a work-pool item", std::current_exception());
      }
      guard.lock();
    }
  }

  // Counted idle all the while, so Queue hands it an item instead of starting a worker.
  void SpinForItem() const noexcept {
    const auto until = std::chrono::steady_clock::now() + kSpinBeforeSleep;
    while (FQueued.load(std::memory_order_relaxed) == 0 && std::chrono::steady_clock::now() < until) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }

  std::mutex FLock;
  std::condition_variable FItemQueued;
  std::deque<TWorkItem> FItems;
  // FItems.size(), readable without the lock by a spinning worker.
  std::atomic<size_t> FQueued{0};
  uint32_t FWorkers = 0;
  size_t FIdle = 0;
  const TWorkLane FLane;
};

// Never destroyed: detached workers may still use them while the process ends.
TWorkPool& Pool(TWorkLane ALane) {
  static TWorkPool* normal = new TWorkPool(wlNormal);
  static TWorkPool* low = new TWorkPool(wlLowPriority);
  return ALane == wlLowPriority ? *low : *normal;
}

TRefusals& Refusals() {
  static TRefusals refusals;
  return refusals;
}

std::atomic<uint32_t>& FixedProcessorCount() noexcept {
  static std::atomic<uint32_t> count{0};
  return count;
}
}  // namespace

bool QueueUserWorkItem(TWorkFunction AFunction, void* AContext, TWorkLane ALane) {
  if (Refusals().Refuse()) {
    errno = EAGAIN;
    return false;
  }
  return Pool(ALane).Queue(AFunction, AContext);
}

uint32_t ProcessorCount() noexcept {
  if (const uint32_t fixed = FixedProcessorCount().load(std::memory_order_relaxed)) return fixed;
  const uint32_t count = std::thread::hardware_concurrency();
  return count ? count : 1;
}

void SetProcessorCount(uint32_t ACount) noexcept { FixedProcessorCount().store(ACount, std::memory_order_relaxed); }

void RefuseWorkItems(uint32_t ACount, uint32_t AAfter) noexcept { Refusals().Set(ACount, AAfter); }
