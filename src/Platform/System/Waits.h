#pragma once
// Waitable handles (events and threads), the timed waits on them, and the calls other threads send
// to the main thread and block on until it has run them.
//
// Every thread sleeps on its own wake-up (an eventfd); the main thread's is the one its message loop
// polls, so a post, a sent call, a signalled handle and the injected clock's advance all reach it
// through one descriptor.

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "Platform/System/Clock.h"

// One thread's means of being woken. Wakes are counted, not lost: a wake before the wait ends it.
class TWakeup {
 public:
  TWakeup();
  ~TWakeup();
  TWakeup(const TWakeup&) = delete;
  TWakeup& operator=(const TWakeup&) = delete;

  void Wake() noexcept;
  // Returns when woken (consuming the wakes so far) or after ATimeout real milliseconds (INFINITE:
  // no limit). May return early.
  void Wait(uint32_t ATimeout) noexcept;
  int Descriptor() const noexcept { return FDescriptor; }
  // Waits also end while ADescriptor or AOther is readable (-1: none). For the owning thread only:
  // the main loop watches a display's connection and the session bus's while it sleeps.
  void Watch(int ADescriptor, int AOther = -1) noexcept {
    FWatched[0] = ADescriptor;
    FWatched[1] = AOther;
  }

 private:
  int FDescriptor;
  int FWatched[2] = {-1, -1};
};

// The calling thread's wake-up; on the main thread, the main thread's.
TWakeup& CurrentWakeup();
// The main thread's wake-up, from any thread.
TWakeup& MainThreadWakeup();

enum TWaitResult : uint8_t { wrSignaled, wrTimeout, wrAbandoned, wrError };

// What events and threads have in common: a state that waits wait for. An auto-reset object lets
// one wait through per signal and resets itself; a manual-reset one stays signalled until reset.
class TWaitableObject {
 public:
  TWaitableObject(bool AManualReset, bool AInitialState) : FManualReset(AManualReset), FSignaled(AInitialState) {}
  TWaitableObject(const TWaitableObject&) = delete;
  TWaitableObject& operator=(const TWaitableObject&) = delete;

  void Signal();
  void Reset();
  // True when signalled; an auto-reset object is reset by the answer.
  bool TryTake();
  void AddWaiter(TWakeup& AWakeup);
  void RemoveWaiter(TWakeup& AWakeup);

 private:
  std::mutex FLock;
  const bool FManualReset;
  bool FSignaled;
  std::vector<TWakeup*> FWaiters;
};

using THandle = TWaitableObject*;

THandle CreateEvent(bool AManualReset, bool AInitialState);
// Frees a handle made by CreateEvent. Nothing for nullptr. No thread may still wait on it.
void CloseHandle(THandle AHandle) noexcept;
void SetEvent(THandle AHandle);
void ResetEvent(THandle AHandle);

// Waits for AHandle for ATimeout milliseconds of the tick clock (INFINITE: no limit; 0: looks once).
// Serves nothing meanwhile, also on the main thread. wrError for nullptr.
TWaitResult WaitForHandle(THandle AHandle, uint32_t ATimeout);

// Calls sent to the main thread. A sender blocks until the main thread has run its call; the main
// thread runs them in its message loop and in its waits, nowhere else.

// Runs ACall on the main thread and returns when it has run; on the main thread it runs at once.
// An exception of the call is raised in the sender. Answers false, the call not run, when sent
// calls are closed or the call was cancelled (its target went) before it ran. ATarget only names
// what the call is for, so that CancelSentCalls can release its sender.
bool SendToMainThread(const void* ATarget, const std::function<void()>& ACall);
// Main thread: runs the calls waiting, in the order sent, and those sent meanwhile. True when any ran.
bool ServeSentCalls();
bool SentCallsWaiting() noexcept;
// Releases the senders of the calls for ATarget that have not started, without running them.
void CancelSentCalls(const void* ATarget);
// Sends are refused until opened; closing releases every waiting sender and refuses new sends.
void OpenSentCalls();
void CloseSentCalls();

enum TMainThreadWaitResult : uint8_t { mwHandle, mwSentCall, mwTimeout, mwError };
// The main thread's wait: returns when AHandle is signalled (taking it), when a sent call waits
// (not run: the caller serves it) or after ATimeout milliseconds of the tick clock.
TMainThreadWaitResult WaitForHandleOrSentCall(THandle AHandle, uint32_t ATimeout);
