/*
 * Exercises the re-entrant lock, the pauseable thread, calls handed to the main thread and the
 * parallel chunk runner. The thread running the tests plays the main thread, so work meant for it
 * needs it to wait or to pump messages. Latches, joins and events fix the order of steps between
 * threads, and plain result variables are read once the worker that wrote them has finished or
 * reported back. Chunks log themselves into a TChunkLog in an order that varies from run to run,
 * so it is sorted before it is compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <latch>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/Windows/Windows.h"
#include "Support/CaughtErrors.h"
#include "ZRL/Base/ZRL.Threading.h"

namespace {
// Turns the outcome of Leave into a value: the message of the EInvalidOperation it raised, or
// empty text when it succeeded. Worker threads need this form, because an exception that escapes a
// std::thread function ends the process.
UnicodeString LeaveError(TZRLCriticalSection& ALock) {
  try {
    ALock.Leave();
  } catch (const EInvalidOperation& E) {
    return E.Message();
  }
  return u"";
}
}  // namespace

TEST(CriticalSection, RecursionFreesAtTheLastLeave) {
  TOwned<TZRLCriticalSection> lock = MakeOwned<TZRLCriticalSection>(nullptr, u"test");
  lock->Enter();
  lock->Enter();
  EXPECT_TRUE(lock->TryEnter(0));  // the owner re-enters at once
  lock->Leave();
  lock->Leave();
  // Starts as true, so the check below holds only if the worker ran and was refused. The probe
  // needs another thread, since the owner's own TryEnter succeeds by recursion.
  bool otherGotIt = true;
  std::thread([&] { otherGotIt = lock->TryEnter(0); }).join();
  EXPECT_FALSE(otherGotIt);  // still held after two of three leaves
  lock->Leave();
  EXPECT_EQ(LeaveError(*lock), u"Section is not owned");  // the owner was cleared by the third leave
  std::thread([&] {
    otherGotIt = lock->TryEnter(2);
    // Only the thread that entered may leave, so the worker gives the lock back itself before it
    // ends.
    if (otherGotIt) lock->Leave();
  }).join();
  EXPECT_TRUE(otherGotIt);
}

TEST(CriticalSection, AForeignLeaveRaisesAndTheOwnerKeepsTheLock) {
  TOwned<TZRLCriticalSection> lock = MakeOwned<TZRLCriticalSection>();
  lock->Enter();
  UnicodeString error;
  std::thread([&] { error = LeaveError(*lock); }).join();
  EXPECT_EQ(error, u"Section is not owned");
  bool otherGotIt = true;
  std::thread([&] { otherGotIt = lock->TryEnter(0); }).join();
  // The depth was one, so a foreign Leave that lowered it before raising would have let this
  // attempt in.
  EXPECT_FALSE(otherGotIt);
  lock->Leave();
}

TEST(CriticalSection, GuardsAConcurrentCounter) {
  TOwned<TZRLCriticalSection> lock = MakeOwned<TZRLCriticalSection>();
  int64_t counter = 0;  // a plain variable: only the lock keeps it consistent
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        TZRLCriticalSectionGuard guard(*lock);
        // Enters the lock a second time in the same thread. The guards go in reverse order, and
        // the inner one must only lower the depth: were the lock freed there, the outer guard
        // would leave a section it no longer owns. Each round adds one, so 4 threads of 2000
        // rounds give 8000.
        TZRLCriticalSectionGuard nested(*lock);
        ++counter;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 8000);
}

TEST(Threading, MainThreadAndCompareExchange) {
  EXPECT_TRUE(zrIsMainThread());
  bool onWorker = true;
  std::thread([&] { onWorker = zrIsMainThread(); }).join();
  EXPECT_FALSE(onWorker);

  uint8_t target = 0;
  // Takes the expected value, then the new one, and answers what the target held before: finding
  // the expected 0 means that the 1 was stored.
  EXPECT_EQ(zrAtomicCompareExchange(0, 1, target), 0);
  EXPECT_EQ(target, 1);
  EXPECT_EQ(zrAtomicCompareExchange(0, 1, target), 1);  // lost: answers what it found
  EXPECT_EQ(target, 1);
}

namespace {
// Runs a function as its Execute; the pauseable one rests where the loop asks.
class TLoopThread : public TZRLPauseableThread {
  ZRL_CLASS(TLoopThread, TZRLPauseableThread)

 public:
  // The body gets the thread as an argument because an unsuspended thread may start before the
  // test's own variable has been assigned.
  TLoopThread(bool ASuspended, std::function<void(TLoopThread&)> ABody)
      : TZRLPauseableThread(ASuspended), FBody(std::move(ABody)) {}
  using TZRLPauseableThread::WaitForUnpause;

 protected:
  void Execute() override { FBody(*this); }

 private:
  std::function<void(TLoopThread&)> FBody;
};
}  // namespace

ZRL_IMPLEMENT_CLASS(TLoopThread)

TEST(ZRLThread, TerminateStartsASuspendedThreadOnce) {
  std::atomic<int> runs{0};
  // The body spins until it sees Terminated, so the count reaches one only if Terminate both sets
  // the flag and starts the suspended thread.
  TOwned<TLoopThread> thread = MakeOwned<TLoopThread>(true, [&](TLoopThread& AThread) {
    while (!AThread.Terminated()) std::this_thread::yield();
    ++runs;
  });
  EXPECT_TRUE(thread->Suspended());
  thread->Terminate();
  EXPECT_TRUE(thread->WaitFor(INFINITE));
  thread->Terminate();  // nothing: already terminated
  EXPECT_EQ(runs, 1);
  // Both counting calls answer -1 and the thread stays with its TOwned. The reference is declared
  // after the thread, so it lets go before the thread is freed.
  IRef<IInterface> uncounted = Supports<IInterface>(thread.get());
  EXPECT_EQ(uncounted->_AddRef(), -1);
  EXPECT_EQ(uncounted->_Release(), -1);
}

TEST(ZRLThread, FreeingAPausedThreadEndsItsLoop) {
  std::latch paused(1);
  bool ended = false;
  TOwned<TLoopThread> thread = MakeOwned<TLoopThread>(false, [&](TLoopThread& AThread) {
    // Paused before the latch opens, so Free below always meets a thread whose pause is already
    // set.
    AThread.SetPaused(true);
    paused.count_down();
    // The loop ends when WaitForUnpause answers false, so Free has to wake the paused thread with
    // that answer and wait for it to finish before ended is read.
    while (AThread.WaitForUnpause(INFINITE)) {
    }
    ended = true;
  });
  paused.wait();
  thread.Free();
  EXPECT_TRUE(ended);
}

TEST(ZRLThread, FreeingAThreadThatWaitsForTheMainThreadDoesNotHang) {
  std::latch executing(1);
  bool served = false;
  TOwned<TLoopThread> thread = MakeOwned<TLoopThread>(false, [&](TLoopThread& AThread) {
    executing.count_down();
    while (!AThread.Terminated()) std::this_thread::yield();
    // Reached only after termination was requested, when the main thread is already inside Free
    // and waiting for this thread. Free must serve the call meanwhile, or each would wait for the
    // other.
    TZRLMainThread::RunImmediately([&] { served = true; });
  });
  executing.wait();
  thread.Free();
  EXPECT_TRUE(served);
}

TEST(Threading, CallThreadMethodModes) {
  struct TCalls {
    std::thread::id Thread;
    int Count = 0;
    void Call() {
      Thread = std::this_thread::get_id();
      ++Count;
    }
  };
  const std::thread::id mainThread = std::this_thread::get_id();
  // OnMain tells which thread must run the method, BeforeLoop whether it has run by the time the
  // worker gets control back. For tmcmSyncPostponed the count is 0 at that point and becomes 1
  // when the queue is pumped.
  struct {
    TZRLThreadMethodCallMode Mode;
    bool OnMain;
    bool BeforeLoop;
  } cases[] = {{tmcmAsync, false, true}, {tmcmSync, true, true}, {tmcmSyncPostponed, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Mode));
    TCalls calls;
    const TThreadMethod method = TThreadMethod::FromCallable([&] { calls.Call(); });
    TOwned<TZRLEvent> returned = MakeOwned<TZRLEvent>();
    std::thread caller([&] {
      zrCallThreadMethod(c.Mode, method);
      zrCallThreadMethod(c.Mode, nullptr);  // nothing
      returned->Signal();
    });
    // Waits on the event before joining: tmcmSync needs the main thread to serve the call during
    // this wait, which a plain join would not do.
    EXPECT_TRUE(returned->WaitFor(INFINITE));
    caller.join();
    EXPECT_EQ(calls.Count, c.BeforeLoop ? 1 : 0);
    TMsg msg;
    while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
    // Also shows that pumping does not repeat a call already made in the first two modes.
    EXPECT_EQ(calls.Count, 1);
    EXPECT_EQ(calls.Thread == mainThread, c.OnMain);
  }
}

namespace {
// Lock guards both vectors while chunks run; the tests read them without it after Run has returned
// or its thread was joined.
struct TChunkLog {
  std::mutex Lock;
  std::vector<int> Done;
  std::vector<std::thread::id> Threads;
};

struct TChunkData {
  TChunkLog* Log;
  int Index;
  bool Raises = false;
  std::latch* Hold = nullptr;
};

// Waits for Hold before taking the lock, so a held chunk does not keep others from logging. It
// logs before it raises, so a failing chunk still counts as run.
void FilterChunk(void* AChunk) {
  auto* chunk = static_cast<TChunkData*>(AChunk);
  if (chunk->Hold) chunk->Hold->wait();
  {
    std::lock_guard guard(chunk->Log->Lock);
    chunk->Log->Done.push_back(chunk->Index);
    chunk->Log->Threads.push_back(std::this_thread::get_id());
  }
  if (chunk->Raises) throw EAbort(u"chunk failed");
}

// Chunks for Run: Count of them, logging into ALog.
struct TChunks {
  // Sized once in the constructor, because Pointers keeps the addresses of its elements. Resizing
  // it would leave them dangling, and a copied TChunks would still point into the original's Data.
  std::vector<TChunkData> Data;
  std::vector<void*> Pointers;
  TChunks(TChunkLog& ALog, int ACount, bool ARaise = false) : Data(static_cast<size_t>(ACount)) {
    for (int i = 0; i < ACount; ++i) {
      Data[i] = {&ALog, i, ARaise};
      Pointers.push_back(&Data[i]);
    }
  }
  void Run() { TZRLMultithreadedOperation::Run(Pointers.data(), static_cast<int32_t>(Pointers.size()), &FilterChunk); }
};
}  // namespace

TEST(MultithreadedOperation, RunsEveryChunkOnceAndReportsTheirExceptions) {
  struct {
    int Count;
    bool Raise;
    bool CallerOnly;  // every chunk in the calling thread
  } cases[] = {{0, false, true}, {1, false, true}, {1, true, true}, {9, false, false}, {9, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Count << " chunks" << (c.Raise ? ", raising" : ""));
    TChunkLog log;
    TChunks chunks(log, c.Count, c.Raise);
    // Has to be in place before Run, since chunk errors arrive as reports and not as exceptions
    // from Run.
    const TCaughtErrors errors;
    chunks.Run();  // returns normally, raising chunks or not
    // Each failing chunk is reported once, by its number.
    std::vector<std::string> expectedReports;
    // Reports count chunks from 1 while Index counts from 0: a single raising chunk gives "Error
    // in chunk 1 of 1 of a parallel run: chunk failed".
    for (int i = 1; c.Raise && i <= c.Count; ++i)
      expectedReports.push_back("Error in chunk " + std::to_string(i) + " of " + std::to_string(c.Count) +
                                " of a parallel run: chunk failed");
    std::sort(expectedReports.begin(), expectedReports.end());
    EXPECT_EQ(errors.Reports(), expectedReports);
    std::sort(log.Done.begin(), log.Done.end());
    std::vector<int> expected(static_cast<size_t>(c.Count));
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(log.Done, expected);
    if (c.CallerOnly) {
      for (const auto& id : log.Threads) EXPECT_EQ(id, std::this_thread::get_id());
    }
  }
}

TEST(MultithreadedOperation, BackToBackRunsEachRunEveryChunkOnce) {
  // Chunks this short end before most pool items wake: those items find the Run over and must
  // leave its state alone (the sanitizers watch), and no chunk may run twice or be lost.
  for (int run = 0; run < 200; ++run) {
    // These counters belong to one pass of the loop, so Run must not return while a chunk can
    // still reach them. A count of 0 means a lost chunk, 2 a repeated one.
    std::atomic<int> counts[8] = {};
    void* pointers[8];
    for (int i = 0; i < 8; ++i) pointers[i] = &counts[i];
    TZRLMultithreadedOperation::Run(pointers, 8,
                                    [](void* AChunk) { static_cast<std::atomic<int>*>(AChunk)->fetch_add(1); });
    for (const auto& count : counts) ASSERT_EQ(count.load(), 1) << "run " << run;
  }
}

TEST(MultithreadedOperation, NoChunksTakeNoLock) {
  // Another thread holds the operation for as long as this Run takes.
  std::latch held(1), release(1);
  TChunkLog log;
  TChunks blocking(log, 2);
  // Keeps the first chunk blocked until release opens, which happens after the empty Run has
  // returned. If that Run waited for this one, the test would hang rather than fail a check.
  blocking.Data[0].Hold = &release;
  std::thread other([&] {
    held.count_down();
    blocking.Run();
  });
  held.wait();
  TChunks none(log, 0);
  none.Run();  // would wait for the other Run if it took the lock
  release.count_down();
  other.join();
  EXPECT_EQ(log.Done.size(), 2u);
}

TEST(MultithreadedOperation, ARefusedChunkStillRunsThenRunRaisesAndTheNextRunWorks) {
  TChunkLog log;
  TChunks first(log, 5);
  RefuseWorkItems(1, 2);  // the third item queued is refused
  bool raised = false;
  try {
    first.Run();
  } catch (const EOSError&) {
    raised = true;
  }
  EXPECT_TRUE(raised);
  std::sort(log.Done.begin(), log.Done.end());
  EXPECT_EQ(log.Done, (std::vector<int>{0, 1, 2, 3, 4}));  // every chunk ended before Run raised

  // A fresh log and a further Run show that the refusal left nothing held or half counted for
  // later callers.
  TChunkLog next;
  TChunks second(next, 3);
  second.Run();
  EXPECT_EQ(next.Done.size(), 3u);
}

TEST(MultithreadedOperation, ARunInsideAChunkRunsItsChunksInThatThread) {
  TChunkLog inner;
  struct TOuter {
    TChunkLog* Inner;
    std::thread::id Thread;
    std::vector<std::thread::id> InnerThreads;
  };
  TOuter outers[2] = {{&inner, {}, {}}, {&inner, {}, {}}};
  void* pointers[2] = {&outers[0], &outers[1]};
  TZRLMultithreadedOperation::Run(pointers, 2, [](void* AChunk) {
    auto* outer = static_cast<TOuter*>(AChunk);
    outer->Thread = std::this_thread::get_id();
    // Each outer chunk has its own log, so the thread ids of two nested runs going on at once do
    // not mix.
    TChunkLog own;
    TChunks chunks(own, 3);
    chunks.Run();
    outer->InnerThreads = own.Threads;
  });
  for (const TOuter& outer : outers) {
    ASSERT_EQ(outer.InnerThreads.size(), 3u);
    // Compared with the thread of the outer chunk, not of the test, since an outer chunk may
    // itself run on a pool thread.
    for (const auto& id : outer.InnerThreads) EXPECT_EQ(id, outer.Thread);
  }
}
