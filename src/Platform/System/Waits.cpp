/*
 * Lets threads sleep until an event is signaled, and lets other threads run a call on the main
 * thread and wait for its result. Each thread sleeps on its own TWakeup; events and the sent-call
 * queue only wake it, and the woken thread then checks the real state under a lock. Senders queue
 * a pointer to a record on their own stack, and ServeSentCalls, CancelSentCalls or CloseSentCalls
 * finishes it. Calls are refused until OpenSentCalls has run.
 */
#include "Platform/System/Waits.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <exception>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Threads.h"

TWakeup::TWakeup() : FDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (FDescriptor < 0) RaiseLastOSError();
}

TWakeup::~TWakeup() { ::close(FDescriptor); }

// Adds to the eventfd counter, so a wake sent before the thread sleeps is kept and ends its next
// Wait at once.
void TWakeup::Wake() noexcept {
  const uint64_t one = 1;
  // A full counter (never reached in practice) still leaves the descriptor readable.
  [[maybe_unused]] const ssize_t written = ::write(FDescriptor, &one, sizeof one);
}

// May return for a wake, a watched descriptor, the time-out or an interrupted poll, without saying
// which, so callers must check their condition again.
void TWakeup::Wait(uint32_t ATimeout) noexcept {
  pollfd entries[3] = {{FDescriptor, POLLIN, 0}};
  nfds_t count = 1;
  for (const int watched : FWatched)
    if (watched >= 0) entries[count++] = {watched, POLLIN, 0};
  const int timeout = ATimeout == INFINITE ? -1 : static_cast<int>(std::min<uint32_t>(ATimeout, INT32_MAX));
  // Reading sets the counter back to 0, so several wakes end one Wait. Watched descriptors are
  // left unread.
  if (::poll(entries, count, timeout) > 0 && entries[0].revents != 0) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(FDescriptor, &count, sizeof count);
  }
}

TWakeup& MainThreadWakeup() {
  static TWakeup wakeup;
  return wakeup;
}

// The main thread must get the shared wakeup, as that is the one SendToMainThread wakes.
TWakeup& CurrentWakeup() {
  if (GetCurrentThreadId() == MainThreadID()) return MainThreadWakeup();
  thread_local TWakeup wakeup;
  return wakeup;
}

void TWaitableObject::Signal() {
  std::lock_guard guard(FLock);
  FSignaled = true;
  // Waking under FLock keeps RemoveWaiter from returning, and the wakeup from going away, while it
  // is in use.
  for (TWakeup* waiter : FWaiters) waiter->Wake();
}

void TWaitableObject::Reset() {
  std::lock_guard guard(FLock);
  FSignaled = false;
}

// Test and clear happen under one lock, so when several threads wake for an auto-reset event only
// one takes the signal.
bool TWaitableObject::TryTake() {
  std::lock_guard guard(FLock);
  const bool signaled = FSignaled;
  if (!FManualReset) FSignaled = false;
  return signaled;
}

void TWaitableObject::AddWaiter(TWakeup& AWakeup) {
  std::lock_guard guard(FLock);
  FWaiters.push_back(&AWakeup);
}

void TWaitableObject::RemoveWaiter(TWakeup& AWakeup) {
  std::lock_guard guard(FLock);
  // Removes one entry only, so nested waits of one thread on the same handle stay balanced.
  if (const auto found = std::find(FWaiters.begin(), FWaiters.end(), &AWakeup); found != FWaiters.end())
    FWaiters.erase(found);
}

THandle CreateEvent(bool AManualReset, bool AInitialState) { return new TWaitableObject(AManualReset, AInitialState); }

// No wait on the handle may still be running: TWaiterGuard uses it once more on leaving.
void CloseHandle(THandle AHandle) noexcept { delete AHandle; }

void SetEvent(THandle AHandle) { AHandle->Signal(); }

void ResetEvent(THandle AHandle) { AHandle->Reset(); }

namespace {
// Sleeps on AWakeup until AReady answers true (then true) or ATimeout milliseconds of the tick clock
// have passed (then false). AReady is asked at least once, also for a time-out of 0.
template <class F>
bool WaitUntil(TWakeup& AWakeup, uint32_t ATimeout, F&& AReady) {
  TTickClock& clock = TickClock();
  const uint64_t start = clock.Now();
  for (;;) {
    if (AReady()) return true;
    uint32_t left = INFINITE;
    if (ATimeout != INFINITE) {
      const uint64_t elapsed = clock.Now() - start;
      if (elapsed >= ATimeout) return false;
      // Recomputed each round, so early wakes do not lengthen the wait: with a time-out of 100 and
      // 30 elapsed, 70 are left.
      left = ATimeout - static_cast<uint32_t>(elapsed);
    }
    clock.Sleep(AWakeup, left);
  }
}

// Keeps AWakeup among AHandle's waiters for a scope.
class TWaiterGuard {
 public:
  TWaiterGuard(THandle AHandle, TWakeup& AWakeup) : FHandle(AHandle), FWakeup(AWakeup) { FHandle->AddWaiter(FWakeup); }
  ~TWaiterGuard() { FHandle->RemoveWaiter(FWakeup); }
  TWaiterGuard(const TWaiterGuard&) = delete;
  TWaiterGuard& operator=(const TWaiterGuard&) = delete;

 private:
  THandle FHandle;
  TWakeup& FWakeup;
};

// Lives on the sender's stack, and Call points to the sender's function, so both stay valid only
// until the sender sees Done.
struct TSentCall {
  const void* Target;
  const std::function<void()>* Call;
  TWakeup* Sender;
  bool Done = false;
  bool Ran = false;
  std::exception_ptr Error;
};

struct TSentCalls {
  std::mutex Lock;
  std::deque<TSentCall*> Waiting;
  bool Open = false;

  // Under Lock. The sender may leave as soon as Lock is released, so the call is not touched after.
  static void Finish(TSentCall* ACall) {
    ACall->Done = true;
    ACall->Sender->Wake();
  }
};

TSentCalls& SentCalls() {
  static TSentCalls calls;
  return calls;
}
}  // namespace

TWaitResult WaitForHandle(THandle AHandle, uint32_t ATimeout) {
  if (!AHandle) return wrError;
  TWakeup& wakeup = CurrentWakeup();
  // Registered before the first TryTake, so a signal arriving between that check and the sleep
  // still wakes the thread.
  TWaiterGuard waiter(AHandle, wakeup);
  return WaitUntil(wakeup, ATimeout, [AHandle] { return AHandle->TryTake(); }) ? wrSignaled : wrTimeout;
}

// Returns false if the queue is closed or the call was dropped before it ran; an exception from
// ACall is rethrown here.
bool SendToMainThread(const void* ATarget, const std::function<void()>& ACall) {
  if (GetCurrentThreadId() == MainThreadID()) {
    ACall();
    return true;
  }
  TSentCalls& calls = SentCalls();
  TSentCall call{ATarget, &ACall, &CurrentWakeup(), false, false, {}};
  {
    std::lock_guard guard(calls.Lock);
    // Checked under the same lock as the push, so CloseSentCalls either finds the call in the
    // queue or makes it refused here.
    if (!calls.Open) return false;
    calls.Waiting.push_back(&call);
  }
  MainThreadWakeup().Wake();
  for (;;) {
    {
      std::lock_guard guard(calls.Lock);
      if (call.Done) break;
    }
    call.Sender->Wait(INFINITE);
  }
  if (call.Error) std::rethrow_exception(call.Error);
  return call.Ran;
}

bool ServeSentCalls() {
  TSentCalls& calls = SentCalls();
  bool any = false;
  for (;;) {
    TSentCall* call;
    {
      std::lock_guard guard(calls.Lock);
      if (calls.Waiting.empty()) return any;
      call = calls.Waiting.front();
      // Once removed, the call can no longer be finished by CancelSentCalls or CloseSentCalls. It
      // runs without Lock, so it may use the queue itself.
      calls.Waiting.pop_front();
    }
    std::exception_ptr error;
    try {
      (*call->Call)();
    } catch (...) {
      error = std::current_exception();  // raised in the sender
    }
    std::lock_guard guard(calls.Lock);
    call->Error = error;
    call->Ran = true;
    TSentCalls::Finish(call);
    any = true;
  }
}

bool SentCallsWaiting() noexcept {
  TSentCalls& calls = SentCalls();
  std::lock_guard guard(calls.Lock);
  return !calls.Waiting.empty();
}

// Drops only calls still waiting, whose senders then return false; one already taken by
// ServeSentCalls runs to its end.
void CancelSentCalls(const void* ATarget) {
  TSentCalls& calls = SentCalls();
  std::lock_guard guard(calls.Lock);
  std::erase_if(calls.Waiting, [ATarget](TSentCall* ACall) {
    if (ACall->Target != ATarget) return false;
    TSentCalls::Finish(ACall);
    return true;
  });
}

void OpenSentCalls() {
  TSentCalls& calls = SentCalls();
  std::lock_guard guard(calls.Lock);
  calls.Open = true;
}

void CloseSentCalls() {
  TSentCalls& calls = SentCalls();
  std::lock_guard guard(calls.Lock);
  calls.Open = false;
  for (TSentCall* call : calls.Waiting) TSentCalls::Finish(call);
  calls.Waiting.clear();
}

// Only reports a waiting call; running it is left to ServeSentCalls. The handle is tried first, so
// it wins when both are ready.
TMainThreadWaitResult WaitForHandleOrSentCall(THandle AHandle, uint32_t ATimeout) {
  if (!AHandle) return mwError;
  TWakeup& wakeup = CurrentWakeup();
  TWaiterGuard waiter(AHandle, wakeup);
  TMainThreadWaitResult result = mwTimeout;
  WaitUntil(wakeup, ATimeout, [&] {
    if (AHandle->TryTake())
      result = mwHandle;
    else if (SentCallsWaiting())
      result = mwSentCall;
    return result != mwTimeout;
  });
  return result;
}
