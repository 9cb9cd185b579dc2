#include "ZRL/Base/ZRL.Threading.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

#include "Platform/System/Clock.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/InterfacedObject.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Threads.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.Utils.Common.h"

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

ZRL_IMPLEMENT_CLASS(TZRLEvent)
ZRL_IMPLEMENT_CLASS(TZRLThread, IInterface)
ZRL_IMPLEMENT_CLASS(TZRLPauseableThread)
ZRL_IMPLEMENT_CLASS(TZRLMultithreadedOperation)
ZRL_IMPLEMENT_CLASS(TZRLMainThread)

TWaitResult zrWaitForHandle(THandle AHandle, uint32_t ATimeOut) {
  if (!zrIsMainThread()) return WaitForHandle(AHandle, ATimeOut);
  uint32_t remaining = ATimeOut;
  while (remaining > 0) {
    const uint32_t before = GetTickCount();
    switch (WaitForHandleOrSentCall(AHandle, std::min<uint32_t>(remaining, 100))) {
      case mwHandle: return wrSignaled;
      case mwSentCall: {
        TMsg message;
        PeekMessage(message, nullptr, PM_NOREMOVE);  // serves the sends, takes nothing
        break;
      }
      case mwError: return wrError;
      case mwTimeout: break;
    }
    const uint32_t elapsed = GetTickCount() - before;  // unsigned: right across the wrap
    if (ATimeOut != INFINITE) remaining -= std::min(elapsed, remaining);
  }
  return wrTimeout;
}

void zrCallThreadMethod(TZRLThreadMethodCallMode AMode, const TThreadMethod& AProc) {
  if (!AProc.Assigned()) return;
  switch (AMode) {
    case tmcmAsync: AProc(); break;
    case tmcmSync: TZRLMainThread::Run(AProc, true, nullptr); break;
    case tmcmSyncPostponed: TZRLMainThread::Run(AProc, false, nullptr); break;
  }
}

void zrQueueWorkItem(TWorkFunction AFunction, void* AContext, TWorkLane ALane) {
  if (!QueueUserWorkItem(AFunction, AContext, ALane)) RaiseLastOSError();
}

// TZRLEvent

TZRLEvent::TZRLEvent(bool AManualReset, bool AInitialState) : FHandle(CreateEvent(AManualReset, AInitialState)) {}

TZRLEvent::~TZRLEvent() {
  CloseHandle(FHandle);
  FHandle = nullptr;
}

void TZRLEvent::Signal() { SetEvent(FHandle); }

void TZRLEvent::Reset() { ResetEvent(FHandle); }

bool TZRLEvent::WaitFor(uint32_t ATimeOut) { return zrWaitForHandle(FHandle, ATimeOut) == wrSignaled; }

bool TZRLEvent::WaitForNoSynchronize(uint32_t ATimeOut) { return WaitForHandle(FHandle, ATimeOut) == wrSignaled; }

// TZRLThread

void TZRLThread::BeforeDestruction() {
  Terminate();
  inherited::BeforeDestruction();
}

void TZRLThread::Terminate() {
  if (Terminated()) return;
  Start();
  TThread::Terminate();
}

bool TZRLThread::WaitFor(uint32_t ATimeOut) { return zrWaitForHandle(Handle(), ATimeOut) == wrSignaled; }

// TZRLPauseableThread

TZRLPauseableThread::TZRLPauseableThread(bool ASuspended)
    : TZRLThread(ASuspended), FPauseEvent(MakeOwned<TZRLEvent>(true, true)) {}

void TZRLPauseableThread::BeforeDestruction() {
  SetPaused(false);
  inherited::BeforeDestruction();
}

void TZRLPauseableThread::SetPaused(bool AValue) {
  if (AValue)
    FPauseEvent->Reset();
  else
    FPauseEvent->Signal();
}

bool TZRLPauseableThread::WaitForUnpause(uint32_t ATimeOut) {
  if (Terminated()) return false;
  return FPauseEvent->WaitFor(ATimeOut);
}

// TZRLMultithreadedOperation

namespace {
TZRLCriticalSection& OperationLock() {
  static TZRLCriticalSection lock;
  return lock;
}

// Set while a thread runs a chunk: a Run there must not wait for the lock its caller holds.
thread_local bool RunningChunk = false;

// A chunk that raises does not stop the others nor the caller; its error goes to the error hook.
void RunChunk(TZRLMultithreadedOperation::TFilterProc AProc, void* const* AChunks, size_t AIndex,
              size_t ACount) noexcept {
  const bool outer = RunningChunk;
  RunningChunk = true;
  try {
    AProc(AChunks[AIndex]);
  } catch (...) {
    ReportBackgroundError(u"chunk " + IntToStr(static_cast<int64_t>(AIndex) + 1) + u" of " +
                              IntToStr(static_cast<int64_t>(ACount)) + u" of a parallel run",
                          std::current_exception());
  }
  RunningChunk = outer;
}

// One Run's state, shared by the caller and the pool items it queued. Every item runs whichever
// chunk nobody has begun yet, and so does the caller once they are queued: a worker that wakes late
// (waking a sleeping thread takes tens of microseconds, more when its processor is busy) finds the
// work already done instead of holding the whole Run back. The caller leaves once every chunk has
// ended; an item that runs after that only finds nothing left and drops its reference, so the state
// lives until the last of them.
class TChunkedOperation : public TInterfacedObject {
  ZRL_CLASS(TChunkedOperation, TInterfacedObject)

 public:
  TChunkedOperation(void* const* AChunks, int32_t ACount, TZRLMultithreadedOperation::TFilterProc AProc)
      : FChunks(AChunks, AChunks + ACount), FProc(AProc), FPending(ACount) {}

  void RunUnclaimedChunks() noexcept {
    for (;;) {
      const size_t next = FNext.fetch_add(1, std::memory_order_relaxed);
      if (next >= FChunks.size()) return;
      RunChunk(FProc, FChunks.data(), next, FChunks.size());
      Finished();
    }
  }

  void WaitForAll() { FDone.WaitForNoSynchronize(INFINITE); }

 private:
  void Finished() noexcept {
    if (FPending.fetch_sub(1, std::memory_order_acq_rel) == 1) FDone.Signal();
  }

  const std::vector<void*> FChunks;
  const TZRLMultithreadedOperation::TFilterProc FProc;
  std::atomic<size_t> FNext{0};
  std::atomic<int32_t> FPending;
  TZRLEvent FDone{true, false};
};
ZRL_IMPLEMENT_CLASS(TChunkedOperation)

uint32_t ChunkWorker(void* AContext) {
  // The reference Run took for this item.
  const IRef<TChunkedOperation> operation = IRef<TChunkedOperation>::Adopt(static_cast<TChunkedOperation*>(AContext));
  operation->RunUnclaimedChunks();
  return 0;
}
}  // namespace

void TZRLMultithreadedOperation::Run(void* const* AChunks, int32_t AChunkCount, TFilterProc AFilterProc) {
  if (AChunkCount <= 0) return;
  if (RunningChunk) {
    for (int32_t i = 0; i < AChunkCount; ++i) RunChunk(AFilterProc, AChunks, static_cast<size_t>(i), static_cast<size_t>(AChunkCount));
    return;
  }
  TZRLCriticalSectionGuard guard(OperationLock());
  if (AChunkCount == 1) {
    RunChunk(AFilterProc, AChunks, 0, 1);
    return;
  }
  const IRef<TChunkedOperation> operation = MakeCounted<TChunkedOperation>(AChunks, AChunkCount, AFilterProc);
  std::exception_ptr refused;
  // The calling thread is one of the hands, so the pool is asked for one fewer.
  for (int32_t i = 1; i < AChunkCount; ++i) {
    operation->_AddRef();  // the item's reference, which its worker adopts
    try {
      zrQueueWorkItem(&ChunkWorker, operation.get());
    } catch (...) {
      operation->_Release();  // the item that was not queued
      refused = std::current_exception();
      break;  // the caller runs what the queued items leave
    }
  }
  operation->RunUnclaimedChunks();
  operation->WaitForAll();
  if (refused) std::rethrow_exception(refused);
}

// TZRLMainThread

namespace {
using TRecordPtr = std::unique_ptr<TZRLMainThread::TSynchronizeRecord>;

// The call window and the postponed calls. Lock guards both; it is never held while a call runs.
struct TMainThreadState {
  std::mutex Lock;
  HWND Window = nullptr;
  std::deque<TZRLMainThread::PSynchronizeRecord> Queue;
};

TMainThreadState& MainThreadState() {
  static TMainThreadState state;
  return state;
}

void Execute(const TZRLMainThread::TSynchronizeRecord& ARecord) {
  if (ARecord.Method.Assigned()) ARecord.Method();
  if (ARecord.Proc) ARecord.Proc();
}

void PostDrain(TMainThreadState& AState) {
  HWND window;
  {
    std::lock_guard guard(AState.Lock);
    if (AState.Queue.empty()) return;
    window = AState.Window;
  }
  if (window) PostMessage(window, WM_USER, 0, 0);
}

// Runs the queue until it is empty, also what the calls queue meanwhile. A call that raises ends the
// drain; the records behind it get a message of their own, so that they do not wait for another.
void Drain() {
  TMainThreadState& state = MainThreadState();
  for (;;) {
    TRecordPtr record;
    {
      std::lock_guard guard(state.Lock);
      if (state.Queue.empty()) return;
      record.reset(state.Queue.front());
      state.Queue.pop_front();
    }
    try {
      Execute(*record);
    } catch (...) {
      PostDrain(state);
      throw;
    }
  }
}

void CallWindowMessage(TMessage& AMessage) {
  if (AMessage.Msg == WM_USER) {
    if (AMessage.LParam != 0)
      Execute(*reinterpret_cast<const TZRLMainThread::TSynchronizeRecord*>(AMessage.LParam));
    else
      Drain();
  }
  zrDefaultWindowProc(MainThreadState().Window, AMessage);
}

void Deliver(TRecordPtr ARecord, bool AWaitFor) {
  if (AWaitFor && zrIsMainThread()) {
    Execute(*ARecord);
    return;
  }
  TMainThreadState& state = MainThreadState();
  HWND window;
  {
    std::lock_guard guard(state.Lock);
    window = state.Window;
    if (!window) return;  // shut down: ignored
    if (!AWaitFor) state.Queue.push_back(ARecord.release());
  }
  if (AWaitFor)
    // The sender keeps the record: it goes when the send returns, whether the call ran or not.
    SendMessage(window, WM_USER, 0, reinterpret_cast<LPARAM>(ARecord.get()));
  else
    PostMessage(window, WM_USER, 0, 0);
}

// Frees the records that ARemove picks, uncalled.
template <class F>
void RemoveQueued(F&& ARemove) {
  std::vector<TRecordPtr> removed;  // freed outside the lock: a Proc's captures may do anything
  TMainThreadState& state = MainThreadState();
  std::lock_guard guard(state.Lock);
  std::erase_if(state.Queue, [&](TZRLMainThread::PSynchronizeRecord ARecord) {
    if (!ARemove(*ARecord)) return false;
    removed.emplace_back(ARecord);
    return true;
  });
}
}  // namespace

void TZRLMainThread::Run(const TThreadMethod& AProc, bool AWaitFor, void* AReceiver) {
  Deliver(TRecordPtr(new TSynchronizeRecord{AProc, nullptr, AReceiver}), AWaitFor);
}

void TZRLMainThread::Run(const std::function<void()>& AProc, bool AWaitFor, void* AReceiver) {
  Deliver(TRecordPtr(new TSynchronizeRecord{nullptr, AProc, AReceiver}), AWaitFor);
}

void TZRLMainThread::Unsubscribe(const TThreadMethod& AProc) {
  RemoveQueued(
      [&](const TSynchronizeRecord& ARecord) { return ARecord.Method.Assigned() && ARecord.Method.SameCode(AProc); });
}

void TZRLMainThread::Unsubscribe(void* AReceiver) {
  RemoveQueued([&](const TSynchronizeRecord& ARecord) { return ARecord.Receiver == AReceiver; });
}

void TZRLMainThread::CheckSynchronize() {
  if (!zrIsMainThread()) throw EInvalidArgument(u"TZRLMainThread");
  Drain();
}

void TZRLMainThread::Initialize() {
  const HWND window = zrCreateUtilityWindow(u"TZRLMainThread", TWndMethod::FromCallable(&CallWindowMessage));
  TMainThreadState& state = MainThreadState();
  std::lock_guard guard(state.Lock);
  state.Window = window;
}

void TZRLMainThread::Finalize() {
  TMainThreadState& state = MainThreadState();
  HWND window;
  std::deque<PSynchronizeRecord> left;
  {
    std::lock_guard guard(state.Lock);
    window = std::exchange(state.Window, nullptr);
    left.swap(state.Queue);
  }
  zrDestroyUtilityWindow(window);  // releases the waiting senders
  if (left.empty()) return;
  for (PSynchronizeRecord record : left) delete record;
  throw EInvalidOperation(u"TList<ZRL.Threading.TZRLMainThread.PSynchronizeRecord>");
}
