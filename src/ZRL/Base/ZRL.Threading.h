#pragma once
// Threading primitives of the library: the recursive lock that guards every structure shared between
// threads, events whose waits keep the main thread serving other threads, the thread classes, a
// parallel loop over the work pool, and the calls other threads have run on the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "Platform/Classes/Thread.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/Object.h"
#include "Platform/System/Waits.h"
#include "Platform/System/WorkPool.h"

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

using TThreadMethod = TMethod<void()>;

// How a completion method is called: at once in the calling thread; on the main thread, waiting for
// it; on the main thread, postponed.
enum TZRLThreadMethodCallMode : uint8_t { tmcmAsync, tmcmSync, tmcmSyncPostponed };

// Waits for AHandle for ATimeOut milliseconds (INFINITE: no limit). On the main thread the wait goes
// in slices of at most 100 ms and serves the calls and messages other threads send meanwhile (never
// posted messages, timers or postponed calls); there a time-out of 0 answers wrTimeout without
// looking at the handle. Elsewhere it is a plain wait.
TWaitResult zrWaitForHandle(THandle AHandle, uint32_t ATimeOut);

// Nothing when AProc is unassigned.
void zrCallThreadMethod(TZRLThreadMethodCallMode AMode, const TThreadMethod& AProc);

// Hands AFunction(AContext) to the work pool's lane; raises EOSError when the pool refuses it.
void zrQueueWorkItem(TWorkFunction AFunction, void* AContext, TWorkLane ALane = wlNormal);

class TZRLEvent : public TObject {
  ZRL_CLASS(TZRLEvent, TObject)

 public:
  explicit TZRLEvent(bool AManualReset = true, bool AInitialState = false);
  ~TZRLEvent() override;

  void Signal();
  void Reset();
  // True when signalled in time; on the main thread serves other threads' sends meanwhile.
  bool WaitFor(uint32_t ATimeOut);
  // A plain wait that serves nothing, also on the main thread.
  bool WaitForNoSynchronize(uint32_t ATimeOut);
  THandle Handle() const noexcept { return FHandle; }

 private:
  THandle FHandle;
};

// A thread that answers IInterface without counting and whose Terminate starts it when suspended.
class TZRLThread : public TNoRefCount<TThread> {
  ZRL_CLASS(TZRLThread, TThread)

 public:
  using TNoRefCount::TNoRefCount;
  // Terminates (see Terminate) before the wait for the end.
  void BeforeDestruction() override;
  // Nothing once Terminated; otherwise starts a suspended thread, so that it sees Terminated, and
  // sets Terminated.
  void Terminate() override;
  using TThread::WaitFor;
  // True when the thread ended within ATimeOut (see zrWaitForHandle).
  bool WaitFor(uint32_t ATimeOut);
};

// A thread whose loop can be paused from outside: the loop calls WaitForUnpause where it may rest.
class TZRLPauseableThread : public TZRLThread {
  ZRL_CLASS(TZRLPauseableThread, TZRLThread)

 public:
  explicit TZRLPauseableThread(bool ASuspended);
  // Unpauses first, so that a paused loop wakes, sees Terminated and ends.
  void BeforeDestruction() override;
  virtual void SetPaused(bool AValue);

 protected:
  // False at once when Terminated; otherwise True when not paused or unpaused within ATimeOut.
  bool WaitForUnpause(uint32_t ATimeOut);

 private:
  TOwned<TZRLEvent> FPauseEvent;
};

// One parallel loop at a time in the process, its chunks spread over the work pool and the calling
// thread. Chunks must not wait for the main thread: the caller's wait serves nothing.
class TZRLMultithreadedOperation : public TObject {
  ZRL_CLASS(TZRLMultithreadedOperation, TObject)

 public:
  using TFilterProc = void (*)(void* AChunk);
  // Calls AFilterProc for each of the AChunkCount chunks. An exception of a chunk goes, with the
  // chunk named, to the error hook (ReportBackgroundError); the other chunks still run. The
  // calling thread and pool items (one fewer than the chunks) take the chunks in turn, and Run
  // returns when all have ended. A single chunk, and every chunk of a Run made inside a chunk, runs
  // in the calling thread. When the pool refuses an item, Run queues no more, still runs every chunk
  // and then raises EOSError.
  static void Run(void* const* AChunks, int32_t AChunkCount, TFilterProc AFilterProc);
};

// Work other threads have run on the main thread, through its hidden call window: waiting for it (a
// send) or postponed (a queue and a posted message, run by the message loop or CheckSynchronize).
class TZRLMainThread : public TObject {
  ZRL_CLASS(TZRLMainThread, TObject)

 public:
  struct TSynchronizeRecord {
    TThreadMethod Method;
    std::function<void()> Proc;
    void* Receiver = nullptr;
  };
  using PSynchronizeRecord = TSynchronizeRecord*;

  // A waiting call on the main thread runs at once. A waiting call from another thread blocks until
  // the main thread has run it, and raises what the call raised. A postponed call runs later on the
  // main thread, never inside the caller. Calls after shutdown are ignored.
  static void Run(const TThreadMethod& AProc, bool AWaitFor, void* AReceiver);
  static void Run(const std::function<void()>& AProc, bool AWaitFor, void* AReceiver);
  static void RunImmediately(const TThreadMethod& AProc) { Run(AProc, true, nullptr); }
  static void RunImmediately(const std::function<void()>& AProc) { Run(AProc, true, nullptr); }
  static void RunPostponed(const TThreadMethod& AProc, void* AReceiver) { Run(AProc, false, AReceiver); }
  static void RunPostponed(const std::function<void()>& AProc, void* AReceiver) { Run(AProc, false, AReceiver); }
  // Drops the postponed calls of the method, for whatever object they were queued.
  static void Unsubscribe(const TThreadMethod& AProc);
  // Drops the postponed calls queued for AReceiver (nullptr: those queued without one).
  static void Unsubscribe(void* AReceiver);
  // Main thread only (else EInvalidArgument "TZRLMainThread"): runs the postponed calls.
  static void CheckSynchronize();

  // The unit's start and end: the call window and the queue. Shutdown with calls still queued frees
  // them uncalled and raises EInvalidOperation.
  static void Initialize();
  static void Finalize();
};
