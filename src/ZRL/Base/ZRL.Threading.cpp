#include "ZRL/Base/ZRL.Threading.h"

#include "Platform/System/Exceptions.h"
#include "Platform/System/Threads.h"

ZRL_IMPLEMENT_CLASS(TZRLCriticalSection)

uint8_t zrAtomicCompareExchange(uint8_t ACompare, uint8_t AExchange, uint8_t& ATarget) noexcept {
  std::atomic_ref<uint8_t>(ATarget).compare_exchange_strong(ACompare, AExchange);
  return ACompare;  // on failure compare_exchange stores the value it found
}

bool zrIsMainThread() noexcept { return GetCurrentThreadId() == MainThreadID(); }

TZRLCriticalSection::TZRLCriticalSection(TObject* /*AOwner*/, std::u16string_view /*AName*/) {}

void TZRLCriticalSection::Enter() {
  const uint32_t self = GetCurrentThreadId();
  if (self != FOwningThreadID.load(std::memory_order_relaxed)) {
    bool yieldNext = true;
    while (zrAtomicCompareExchange(0, 1, FLocked) != 0) {
      Sleep(yieldNext ? 0 : 1);
      yieldNext = !yieldNext;
    }
    FOwningThreadID.store(self, std::memory_order_relaxed);
  }
  FRecursionCount.fetch_add(1, std::memory_order_relaxed);
}

bool TZRLCriticalSection::TryEnter(int32_t AMaxTryCount) {
  const uint32_t self = GetCurrentThreadId();
  if (self != FOwningThreadID.load(std::memory_order_relaxed)) {
    while (zrAtomicCompareExchange(0, 1, FLocked) != 0) {
      if (AMaxTryCount <= 0) return false;  // a negative count makes one attempt, never endless ones
      --AMaxTryCount;
      Sleep(1);
    }
    FOwningThreadID.store(self, std::memory_order_relaxed);
  }
  FRecursionCount.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void TZRLCriticalSection::Leave() {
  if (GetCurrentThreadId() != FOwningThreadID.load(std::memory_order_relaxed))
    throw EInvalidOperation(u"Section is not owned");
  const int32_t count = FRecursionCount.fetch_sub(1, std::memory_order_relaxed) - 1;
  if (count < 0) throw EInvalidOperation(u"RecursionCount < 0");
  if (count == 0) {
    FOwningThreadID.store(0, std::memory_order_relaxed);
    std::atomic_ref<uint8_t>(FLocked).store(0, std::memory_order_release);
  }
}
