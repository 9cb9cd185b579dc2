/*
 * Checks waiting and cross-thread calls: event handles, the tick clock, calls sent to the main
 * thread, the work pool and descriptor wakeups. The threaded tests play the main thread against a
 * helper thread or pool items, and hand results back through locals or a context pointer that are
 * read only after a join or a latch. Scope guards install the clock, the events and the sent-call
 * queue, and undo them in reverse order. Such a guard must therefore outlive the threads that use
 * it, which is why helpers are joined inside its scope.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

#include "Platform/System/Clock.h"
#include "Platform/System/Waits.h"
#include "Support/SentCalls.h"
#include "Platform/System/WorkPool.h"

namespace {
// Injects a manual clock for one test.
class TManualClockGuard {
 public:
  // The tick clock is handed a pointer into this object, so the destructor has to take it back
  // before FClock goes away.
  explicit TManualClockGuard(uint64_t AStart = 1000) : FClock(AStart) { SetTickClock(&FClock); }
  ~TManualClockGuard() { SetTickClock(nullptr); }
  TManualClock& operator*() { return FClock; }
  TManualClock* operator->() { return &FClock; }

 private:
  TManualClock FClock;
};

// A handle closed at the end of the scope.
struct TEventGuard {
  THandle Handle;
  TEventGuard(bool AManualReset, bool AInitialState) : Handle(CreateEvent(AManualReset, AInitialState)) {}
  ~TEventGuard() { CloseHandle(Handle); }
};

// Sent calls open for one test, closed after (releasing any sender left).
struct TSentCallsGuard {
  TSentCallsGuard() { OpenSentCalls(); }
  ~TSentCallsGuard() { CloseSentCalls(); }
};
}  // namespace

TEST(Events, ResetKindsAndPolling) {
  struct {
    bool ManualReset;
    // Result of the second poll after a single SetEvent.
    TWaitResult Second;
  } cases[] = {{true, wrSignaled}, {false, wrTimeout}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ManualReset ? "manual reset" : "auto reset");
    TEventGuard event(c.ManualReset, false);
    EXPECT_EQ(WaitForHandle(event.Handle, 0), wrTimeout);
    SetEvent(event.Handle);
    EXPECT_EQ(WaitForHandle(event.Handle, 0), wrSignaled);
    EXPECT_EQ(WaitForHandle(event.Handle, 0), c.Second);  // an auto-reset event lets one wait through
    ResetEvent(event.Handle);
    EXPECT_EQ(WaitForHandle(event.Handle, 0), wrTimeout);
  }
  EXPECT_EQ(WaitForHandle(nullptr, 0), wrError);
}

TEST(Events, TimedWaitFollowsTheInjectedClock) {
  TManualClockGuard clock;
  TEventGuard event(true, false);
  TWaitResult timedOut = wrError;
  TWaitResult signaled = wrError;
  std::thread waiter([&] {
    timedOut = WaitForHandle(event.Handle, 250);
    signaled = WaitForHandle(event.Handle, 250);
  });
  // Blocks until the waiter sleeps and gives the milliseconds it has left. Without this step
  // Advance could run before the wait had begun, and the wait would then count its 250 from the
  // later time.
  EXPECT_EQ(clock->WaitForSleeper(), 250u);
  clock->Advance(249);
  // 250 - 249 leaves 1, so the waiter must have gone back to sleep for the rest.
  EXPECT_EQ(clock->WaitForSleeper(), 1u);  // not over yet
  clock->Advance(1);
  EXPECT_EQ(clock->WaitForSleeper(), 250u);  // the second wait
  SetEvent(event.Handle);
  waiter.join();
  EXPECT_EQ(timedOut, wrTimeout);
  EXPECT_EQ(signaled, wrSignaled);
}

TEST(Clock, TickCountWraps) {
  // 0xFFFFFFF0 + 0x20 is 0x100000010, whose low 32 bits are 0x10. The unsigned difference 0x10 -
  // 0xFFFFFFF0 wraps back to 0x20, so elapsed time stays right across the wrap.
  TManualClockGuard clock(0xFFFFFFF0u);
  const uint32_t before = GetTickCount();
  clock->Advance(0x20);
  EXPECT_EQ(GetTickCount(), 0x10u);
  EXPECT_EQ(GetTickCount() - before, 0x20u);
}

TEST(SentCalls, RunOnTheMainThreadAndCarryTheirExceptionBack) {
  TSentCallsGuard open;
  std::thread::id ranOn;
  bool sent = false;
  // An exception of our own: std::runtime_error's message is shared through a reference count
  // that ThreadSanitizer cannot see in the uninstrumented runtime library, so it reports a race.
  struct TRefused {
    int Code;
  };
  int error = 0;
  TEventGuard finished(true, false);
  std::thread sender([&] {
    sent = SendToMainThread(nullptr, [&] { ranOn = std::this_thread::get_id(); });
    try {
      SendToMainThread(nullptr, [] { throw TRefused{7}; });
    } catch (const TRefused& E) {
      error = E.Code;
    }
    // Ends the serving loop on the main thread, so it comes after both sends.
    SetEvent(finished.Handle);
  });
  // Has to run before the join: the sender is blocked until its calls are served here.
  ServeSentCallsUntil(finished.Handle);
  sender.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(error, 7);
}

TEST(SentCalls, CancelledOrClosedSendersReturnWithoutTheCall) {
  TEventGuard never(true, false);
  int target = 0;
  struct {
    const char* Name;
    void (*Release)(const void* ATarget);
  } cases[] = {
      {"cancelled", [](const void* ATarget) { CancelSentCalls(ATarget); }},
      {"closed", [](const void*) { CloseSentCalls(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSentCallsGuard open;
    bool ran = false;
    bool answered = true;
    std::thread sender([&] { answered = SendToMainThread(&target, [&] { ran = true; }); });
    // The event is never set, so this wait can end only because the sender's call has arrived. It
    // reports the call without running it, which leaves it pending for Release.
    ASSERT_EQ(WaitForHandleOrSentCall(never.Handle, INFINITE), mwSentCall);
    c.Release(&target);
    sender.join();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(ServeSentCalls());
  }
  // Closed: a send is refused at once.
  bool answered = true;
  std::thread([&] { answered = SendToMainThread(&target, [] {}); }).join();
  EXPECT_FALSE(answered);
}

TEST(MainThreadWait, AHandleGoesBeforeAWaitingCallAndTimeOutZeroLooksOnce) {
  TSentCallsGuard open;
  TEventGuard event(false, true);
  EXPECT_EQ(WaitForHandleOrSentCall(event.Handle, 0), mwHandle);
  EXPECT_EQ(WaitForHandleOrSentCall(event.Handle, 0), mwTimeout);  // auto reset: taken
  EXPECT_EQ(WaitForHandleOrSentCall(nullptr, 0), mwError);
}

namespace {
struct TRendezvous {
  std::latch AllArrived;
  std::latch AllDone;
};

uint32_t MeetTheOthers(void* AContext) {
  auto* meeting = static_cast<TRendezvous*>(AContext);
  meeting->AllArrived.arrive_and_wait();  // every item blocks until all the others run
  meeting->AllDone.count_down();
  return 0;
}
}  // namespace

TEST(WorkPool, ItemsThatWaitForEachOtherAllRun) {
  SetProcessorCount(2);
  // With 2 processors this is 4 * 2 + 1 = 9 items. A pool that stopped at eight threads would
  // leave them all blocked in AllArrived, and the test would hang.
  const auto count = static_cast<std::ptrdiff_t>(4 * ProcessorCount() + 1);
  TRendezvous meeting{std::latch(count), std::latch(count)};
  for (std::ptrdiff_t i = 0; i < count; ++i) ASSERT_TRUE(QueueUserWorkItem(&MeetTheOthers, &meeting));
  meeting.AllDone.wait();
  SetProcessorCount(0);
  EXPECT_GE(ProcessorCount(), 1u);
}

TEST(WorkPool, ARefusedItemNeverRunsAndTheNextIsTaken) {
  std::latch ran(1);
  const TWorkFunction countDown = [](void* AContext) -> uint32_t {
    static_cast<std::latch*>(AContext)->count_down();
    return 0;
  };
  RefuseWorkItems(1);
  // Cleared first, so that EAGAIN can come only from the refused call.
  errno = 0;
  EXPECT_FALSE(QueueUserWorkItem(countDown, &ran));
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_TRUE(QueueUserWorkItem(countDown, &ran));
  ran.wait();  // counted down once: the refused item would have made it fail below zero
}

namespace {
struct TPolicyProbe {
  std::latch Done{1};
  // Stays -1 until read; sched_getscheduler also returns -1 when it fails, so neither case passes
  // for a real policy.
  int Policy = -1;
};

uint32_t ReadPolicy(void* AContext) {
  auto* probe = static_cast<TPolicyProbe*>(AContext);
  probe->Policy = ::sched_getscheduler(0);
  // Counted down after the write, so the thread that returns from Done.wait() sees Policy.
  probe->Done.count_down();
  return 0;
}
}  // namespace

TEST(WorkPool, LowPriorityItemsRunAtIdlePriorityAndNormalOnesNever) {
  // Low and normal items take turns, so a worker thread reused after a low item would show an idle
  // policy left behind.
  for (int round = 0; round < 3; ++round) {
    TPolicyProbe low, normal;
    ASSERT_TRUE(QueueUserWorkItem(&ReadPolicy, &low, wlLowPriority));
    low.Done.wait();
    EXPECT_EQ(low.Policy, SCHED_IDLE);
    ASSERT_TRUE(QueueUserWorkItem(&ReadPolicy, &normal));
    normal.Done.wait();
    EXPECT_EQ(normal.Policy, SCHED_OTHER);
  }
}

TEST(Wakeups, AWatchedDescriptorEndsAWaitAndKeepsItsData) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  TWakeup wakeup;
  wakeup.Watch(pipeEnds[0]);
  ASSERT_EQ(::write(pipeEnds[1], "x", 1), 1);
  wakeup.Wait(5000);  // returns at once: the pipe is readable (bounded should it not)
  char byte = 0;
  EXPECT_EQ(::read(pipeEnds[0], &byte, 1), 1);  // still there for its owner
  EXPECT_EQ(byte, 'x');
  // Stops watching before the pipe closes, since the system may give a closed descriptor's number
  // to another file.
  wakeup.Watch(-1);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}
