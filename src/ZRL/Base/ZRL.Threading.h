#pragma once
// Threading primitives of the library. So far the recursive lock that guards every structure shared
// between threads.

#include <atomic>
#include <cstdint>
#include <string_view>

#include "Platform/System/Object.h"

// A recursive spin lock: owned by one thread at a time and re-entered by its owner. Waiting threads
// pause between attempts (a yield, then a 1 ms sleep, alternately); there is no fairness.
class TZRLCriticalSection : public TObject {
  ZRL_CLASS(TZRLCriticalSection, TObject)

 public:
  // Both arguments are accepted for the callers' readability and otherwise ignored.
  explicit TZRLCriticalSection(TObject* AOwner = nullptr, std::u16string_view AName = {});

  void Enter();
  // As Enter, but gives up after AMaxTryCount further attempts, 1 ms apart, and answers False.
  bool TryEnter(int32_t AMaxTryCount);
  // Raises EInvalidOperation "Section is not owned" when the calling thread does not own the lock.
  void Leave();

 private:
  uint8_t FLocked = 0;  // taken only by a compare-exchange, freed by a release store
  std::atomic<uint32_t> FOwningThreadID{0};
  std::atomic<int32_t> FRecursionCount{0};
};

// Enter in the constructor, Leave in the destructor: for (almost) every guarded block.
class TZRLCriticalSectionGuard {
 public:
  explicit TZRLCriticalSectionGuard(TZRLCriticalSection& ALock) : FLock(ALock) { FLock.Enter(); }
  ~TZRLCriticalSectionGuard() { FLock.Leave(); }  // cannot fail: the guard owns the lock
  TZRLCriticalSectionGuard(const TZRLCriticalSectionGuard&) = delete;
  TZRLCriticalSectionGuard& operator=(const TZRLCriticalSectionGuard&) = delete;

 private:
  TZRLCriticalSection& FLock;
};

// One locked compare-exchange on a byte; answers the byte's previous value.
uint8_t zrAtomicCompareExchange(uint8_t ACompare, uint8_t AExchange, uint8_t& ATarget) noexcept;

bool zrIsMainThread() noexcept;
