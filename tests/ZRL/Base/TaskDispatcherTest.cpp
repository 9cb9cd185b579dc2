/*
 * Tests a dispatcher that runs tasks on pool threads up to a limit, queues the rest and lets a CPU
 * monitor move that limit. The fixture fixes the processor count and feeds scripted load readings,
 * so limits can be computed in advance. Tasks are held on a gate event, which keeps them running
 * while a test looks at the queue, cancels or ticks the monitor. Work and completions mostly refer
 * to locals of the test, so a test must open its gate and wait for its tasks before those locals
 * go out of scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

#include "Platform/System/Exceptions.h"
#include "Platform/System/SystemTimes.h"
#include "Platform/System/Threads.h"
#include "Platform/System/Waits.h"
#include "Platform/System/WorkPool.h"
#include "Platform/Windows/Windows.h"
#include "Support/CaughtErrors.h"
#include "ZRL/Base/ZRL.Threading.Pool.h"

namespace {
// A task whose work, priority and freeing a test decides and sees.
class TProbeTask : public TZRLTask {
  ZRL_CLASS(TProbeTask, TZRLTask)

 public:
  using TWork = std::function<void(TProbeTask& ATask)>;
  // An empty work function is allowed and does nothing. ANormal = false makes it a low-priority
  // task.
  explicit TProbeTask(TWork AWork, std::atomic<bool>* AFreed = nullptr, bool ANormal = true)
      : FWork(std::move(AWork)), FFreed(AFreed), FNormal(ANormal) {}
  // The dispatcher frees the tasks it is given, so a flag outside the object is the only way for a
  // test to see that this happened.
  ~TProbeTask() override {
    if (FFreed) FFreed->store(true);
  }
  std::atomic<int>* CompletionsSeen = nullptr;

 protected:
  void Execute() override {
    if (FWork) FWork(*this);
  }
  void Complete() override {
    if (CompletionsSeen) ++*CompletionsSeen;
    inherited::Complete();
  }
  bool IsNormalPriority() const override { return FNormal; }

 private:
  TWork FWork;
  std::atomic<bool>* FFreed;
  bool FNormal;
};

// Reaches the monitor's tick.
class TMonitoredDispatcher : public TZRLTaskDispatcher {
  ZRL_CLASS(TMonitoredDispatcher, TZRLTaskDispatcher)

 public:
  void Tick() { CpuUsageMonitorTimer(this); }
};

// Four processors, and a kernel reading whose load is whatever the test says next.
class TaskDispatcher : public testing::Test {
 protected:
  // Must run before a test creates its dispatcher, since the default limit is derived from the
  // processor count.
  void SetUp() override {
    SetProcessorCount(4);
    SetSystemTimesReader([this](TSystemTimes& ATimes) {
      std::lock_guard guard(FLoadLock);
      const int32_t load = FLoads.empty() ? 0 : FLoads.front();
      if (!FLoads.empty()) FLoads.pop_front();
      // The kernel's times are running totals, so the load lies in the difference between two
      // readings. Each call adds 100 to the total and the idle part to Idle: a load of 85 adds 15
      // idle. With no load scripted the machine counts as fully idle.
      FTimes.Total += 100;
      FTimes.Idle += static_cast<uint64_t>(100 - load);
      ATimes = FTimes;
      return true;
    });
  }
  // The reader captures this fixture, so it has to be removed before the fixture is destroyed.
  void TearDown() override {
    SetSystemTimesReader(nullptr);
    SetProcessorCount(0);
    // A postponed completion leaves its wake-up message queued; the next test starts on an empty
    // queue.
    TMsg msg;
    while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
  }

  // One monitor tick that measures ALoad percent.
  void Tick(TMonitoredDispatcher& ADispatcher, int32_t ALoad) {
    {
      // The guard has to end before the tick. The reader that the tick calls locks the same mutex,
      // which is not recursive, so holding it here would block for good.
      std::lock_guard guard(FLoadLock);
      FLoads.push_back(ALoad);
    }
    ADispatcher.Tick();
  }

  // A task that waits for AGate, telling AStarted when it begins.
  static TProbeTask* Blocked(TZRLEvent& AGate, TZRLEvent* AStarted = nullptr) {
    // Holds a reference to the gate, so the gate must outlive the task. Waiting on AStarted makes
    // sure the task really occupies its slot before a test looks at the queue.
    return Construct<TProbeTask>([&AGate, AStarted](TProbeTask&) {
      if (AStarted) AStarted->Signal();
      AGate.WaitForNoSynchronize(INFINITE);
    });
  }

  std::mutex FLoadLock;
  std::deque<int32_t> FLoads;
  TSystemTimes FTimes;
};
}  // namespace

ZRL_IMPLEMENT_CLASS(TProbeTask)
ZRL_IMPLEMENT_CLASS(TMonitoredDispatcher)

TEST_F(TaskDispatcher, TheLimitStartsAtFourPerProcessorAndRisesToEight) {
  TOwned<TMonitoredDispatcher> dispatcher = MakeOwned<TMonitoredDispatcher>();
  // Four processors times four tasks give 16. A configured limit below 1 is raised to 1.
  EXPECT_EQ(dispatcher->MaxActiveTasks(), 16);
  EXPECT_EQ(dispatcher->ActualMaxActiveTasks(), 16);
  EXPECT_TRUE(dispatcher->UseCpuUsageMonitor());
  dispatcher->SetMaxActiveTasks(0);
  EXPECT_EQ(dispatcher->MaxActiveTasks(), 1);
  EXPECT_EQ(dispatcher->ActualMaxActiveTasks(), 1);

  // An idle machine with tasks waiting: one more per ten samples, up to 32.
  TZRLEvent gate;
  dispatcher->SetMaxActiveTasks(31);
  std::vector<uintptr_t> handles;
  // With a limit of 31, three of the 34 tasks are queued, and waiting tasks are what lets the
  // monitor go higher. Ten idle samples add one. Twenty more change nothing because 32, eight per
  // processor, is the ceiling, although two tasks still wait.
  for (int i = 0; i < 34; ++i) handles.push_back(dispatcher->Run(Blocked(gate)));
  EXPECT_EQ(dispatcher->ActiveTaskCount(), 31);
  for (int i = 0; i < 10; ++i) Tick(*dispatcher, 0);
  EXPECT_EQ(dispatcher->ActualMaxActiveTasks(), 32);
  EXPECT_EQ(dispatcher->ActiveTaskCount(), 32);
  for (int i = 0; i < 20; ++i) Tick(*dispatcher, 0);
  EXPECT_EQ(dispatcher->ActualMaxActiveTasks(), 32);
  gate.Signal();
  for (const uintptr_t handle : handles) EXPECT_TRUE(dispatcher->WaitFor(handle));
}

TEST_F(TaskDispatcher, TheMonitorMovesTheLimitByTheAverageOfTenSamples) {
  TOwned<TMonitoredDispatcher> dispatcher = MakeOwned<TMonitoredDispatcher>();
  dispatcher->SetMaxActiveTasks(1);
  TZRLEvent gate;
  std::vector<uintptr_t> handles;
  // The limit of 1 lets one task start and leaves three waiting, enough for the limit to rise
  // twice with work at hand.
  for (int i = 0; i < 4; ++i) handles.push_back(dispatcher->Run(Blocked(gate)));
  ASSERT_EQ(dispatcher->QueuedTaskCount(), 3);

  struct TStep {
    int32_t Load;
    // The limit and the running tasks can differ: lowering the limit to 2 leaves three tasks
    // running until they finish.
    int32_t Limit;  // after the tick
    int32_t Active;
  };
  // The average slides over the last ten samples. Five 80s and five 90s sum to 850; the first 50
  // replaces an 80 and gives 820, or 82 %, and the second replaces a 90 and gives 780, or 78 %,
  // which is low enough for one more task. After a change ten new samples are needed, which is why
  // the longer rows change only in their last step.
  auto run = [&](std::initializer_list<TStep> ASteps) {
    int step = 0;
    for (const TStep& s : ASteps) {
      Tick(*dispatcher, s.Load);
      EXPECT_EQ(dispatcher->ActualMaxActiveTasks(), s.Limit) << "step " << step;
      EXPECT_EQ(dispatcher->ActiveTaskCount(), s.Active) << "step " << step;
      ++step;
    }
  };
  // Ten samples averaging 85 %: unchanged.
  run({{80, 1, 1}, {90, 1, 1}, {80, 1, 1}, {90, 1, 1}, {80, 1, 1}, {90, 1, 1}, {80, 1, 1}, {90, 1, 1}, {80, 1, 1},
       {90, 1, 1}});
  // From now on each sample counts: 82 % still too busy, then 78 % adds one and restarts the count.
  run({{50, 1, 1}, {50, 2, 2}});
  // Nine more samples change nothing however idle; the tenth adds one again.
  run({{50, 2, 2}, {50, 2, 2}, {50, 2, 2}, {50, 2, 2}, {50, 2, 2}, {50, 2, 2}, {50, 2, 2}, {50, 2, 2}, {50, 2, 2},
       {50, 3, 3}});
  // Above 94 %: one less than are running (a running task is never stopped).
  run({{100, 3, 3}, {100, 3, 3}, {100, 3, 3}, {100, 3, 3}, {100, 3, 3}, {100, 3, 3}, {100, 3, 3}, {100, 3, 3},
       {100, 3, 3}, {100, 2, 3}});

  gate.Signal();
  for (const uintptr_t handle : handles) EXPECT_TRUE(dispatcher->WaitFor(handle));
  // Nothing queued: back to the configured limit, however busy.
  run({{100, 2, 0}, {100, 2, 0}, {100, 2, 0}, {100, 2, 0}, {100, 2, 0}, {100, 2, 0}, {100, 2, 0}, {100, 2, 0},
       {100, 2, 0}, {100, 1, 0}});
}

TEST_F(TaskDispatcher, TheMonitorIsSwitchedOnTheMainThreadOnly) {
  TOwned<TZRLTaskDispatcher> dispatcher = MakeOwned<TZRLTaskDispatcher>();
  // The check runs on another thread and is joined at once, so its result is in before the next
  // line. The refused call leaves the monitor switched on.
  std::thread([&] { EXPECT_THROW(dispatcher->SetUseCpuUsageMonitor(false), EInvalidArgument); }).join();
  EXPECT_TRUE(dispatcher->UseCpuUsageMonitor());
  dispatcher->SetUseCpuUsageMonitor(false);
  EXPECT_FALSE(dispatcher->UseCpuUsageMonitor());
}

TEST_F(TaskDispatcher, WaitingForAQueuedTaskStartsItBeyondTheLimit) {
  TOwned<TZRLTaskDispatcher> dispatcher = MakeOwned<TZRLTaskDispatcher>();
  dispatcher->SetMaxActiveTasks(1);
  TZRLEvent gate, started;
  const uintptr_t blocked = dispatcher->Run(Blocked(gate, &started));
  // Without this wait the first task might not be running yet, and the later count of one active
  // task would prove little.
  started.WaitFor(INFINITE);
  std::atomic<bool> ran{false};
  const uintptr_t queued = dispatcher->Run([&](const TZRLTaskCanceledFunc&) { ran = true; });
  EXPECT_EQ(dispatcher->QueuedTaskCount(), 1);
  // The gate is still closed, so the only slot stays taken. Unless the wait started the queued
  // task itself, it would not return.
  EXPECT_TRUE(dispatcher->WaitFor(queued));
  EXPECT_TRUE(ran);
  EXPECT_EQ(dispatcher->ActiveTaskCount(), 1);  // the first still runs
  gate.Signal();
  EXPECT_TRUE(dispatcher->WaitFor(blocked));
}

TEST_F(TaskDispatcher, CancellingAQueuedTaskCompletesAndFreesItAtOnce) {
  TOwned<TZRLTaskDispatcher> dispatcher = MakeOwned<TZRLTaskDispatcher>();
  dispatcher->SetMaxActiveTasks(1);
  TZRLEvent gate, started;
  const uintptr_t blocked = dispatcher->Run(Blocked(gate, &started));
  started.WaitFor(INFINITE);

  std::atomic<bool> executed{false}, freed{false};
  int completed = 0;
  const uintptr_t queued = dispatcher->Run(Construct<TProbeTask>([&](TProbeTask&) { executed = true; }, &freed),
                                           TThreadMethod::FromCallable([&] { ++completed; }), tmcmAsync);
  // Cancelling a task that has not started has nothing to wait for: its completion has run and the
  // object is freed by the time Cancel returns. A second Cancel no longer finds the handle, so the
  // completion is not called again.
  EXPECT_EQ(dispatcher->Cancel(queued, INFINITE), wrSignaled);
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(freed);
  EXPECT_EQ(dispatcher->QueuedTaskCount(), 0);
  EXPECT_EQ(dispatcher->Cancel(queued, INFINITE), wrAbandoned);  // gone
  EXPECT_EQ(completed, 1);
  gate.Signal();
  EXPECT_TRUE(dispatcher->WaitFor(blocked));
  // Checked only after the blocking task has finished, since a wrongly kept task would have got
  // its turn when the slot became free.
  EXPECT_FALSE(executed);
}

TEST_F(TaskDispatcher, CancellingARunningTaskWithoutWaitingLetsItSeeTheCancellation) {
  TOwned<TZRLTaskDispatcher> dispatcher = MakeOwned<TZRLTaskDispatcher>();
  TZRLEvent started;
  // Each flag starts with the opposite of its expected value, so a task that never ran could not
  // pass the checks.
  std::atomic<bool> canceledBefore{true}, currentCanceledBefore{true}, currentCanceledAfter{false};
  const uintptr_t handle = dispatcher->Run([&](const TZRLTaskCanceledFunc& ACanceled) {
    canceledBefore = ACanceled();
    currentCanceledBefore = dispatcher->IsCurrentTaskCanceled();
    started.Signal();
    while (!ACanceled()) std::this_thread::yield();
    currentCanceledAfter = dispatcher->IsCurrentTaskCanceled();
  });
  started.WaitFor(INFINITE);
  // False means not waiting for the end. The task may still be running when Cancel returns, so the
  // flags are read only after WaitFor.
  EXPECT_TRUE(dispatcher->Cancel(handle, false));  // a time-out is no error
  EXPECT_TRUE(dispatcher->WaitFor(handle));
  EXPECT_FALSE(canceledBefore);
  EXPECT_FALSE(currentCanceledBefore);
  EXPECT_TRUE(currentCanceledAfter);
  EXPECT_FALSE(dispatcher->IsCurrentTaskCanceled());  // the main thread runs no task
}

TEST_F(TaskDispatcher, AFinishedTasksHandleNeverReachesALaterTask) {
  TOwned<TZRLTaskDispatcher> dispatcher = MakeOwned<TZRLTaskDispatcher>();
  const uintptr_t finished = dispatcher->Run([](const TZRLTaskCanceledFunc&) {});
  EXPECT_TRUE(dispatcher->WaitFor(finished));
  // The two forms of WaitFor answer differently for a finished task: the plain one says True,
  // because nothing is left to wait for, while the one with a time-out says wrAbandoned.
  EXPECT_EQ(dispatcher->WaitFor(finished, INFINITE), wrAbandoned);

  TZRLEvent gate, started;
  std::atomic<bool> laterCanceled{false};
  const uintptr_t later = dispatcher->Run(Construct<TProbeTask>([&](TProbeTask& ATask) {
    started.Signal();
    gate.WaitForNoSynchronize(INFINITE);
    // Read only after the gate opens, so the Cancel calls with the old handle and with 0 have been
    // made by then. Had either reached this task, the flag would be true.
    laterCanceled = ATask.Canceled();
  }));
  started.WaitFor(INFINITE);
  EXPECT_NE(later, finished);
  EXPECT_NE(later, 0u);
  EXPECT_EQ(dispatcher->Cancel(finished, INFINITE), wrAbandoned);
  EXPECT_TRUE(dispatcher->WaitFor(finished));
  EXPECT_EQ(dispatcher->Cancel(0, INFINITE), wrAbandoned);
  gate.Signal();
  EXPECT_TRUE(dispatcher->WaitFor(later));
  EXPECT_FALSE(laterCanceled);
}

TEST_F(TaskDispatcher, ACancelFromAWorkerCompletesOutsideTheTaskLock) {
  TOwned<TZRLTaskDispatcher> dispatcher = MakeOwned<TZRLTaskDispatcher>();
  dispatcher->SetMaxActiveTasks(1);
  TZRLEvent gate, started;
  const uintptr_t blocked = dispatcher->Run(Blocked(gate, &started));
  started.WaitFor(INFINITE);
  std::atomic<uint32_t> completedOn{0};
  // tmcmSync sends the completion to the main thread, and the cancelling thread waits until it has
  // run there.
  const uintptr_t queued =
      dispatcher->Run([](const TZRLTaskCanceledFunc&) {},
                      TThreadMethod::FromCallable([&] { completedOn = GetCurrentThreadId(); }), tmcmSync);

  std::thread canceller([&] { EXPECT_EQ(dispatcher->Cancel(queued, INFINITE), wrSignaled); });
  // The completion waits for the main thread; the main thread takes the task lock meanwhile.
  const THandle never = CreateEvent(true, false);
  // The event is never signalled, so this wait can only end when a call sent to the main thread is
  // pending. By then the canceller is inside the completion call.
  EXPECT_EQ(WaitForHandleOrSentCall(never, INFINITE), mwSentCall);
  CloseHandle(never);
  // Asking for the count takes the task lock. If the canceller held that lock while waiting for
  // the main thread, both would wait for each other here.
  EXPECT_EQ(dispatcher->QueuedTaskCount(), 0);
  TMsg message;
  PeekMessage(message, nullptr, PM_NOREMOVE);  // serves the completion
  // May come only after the completion has been served. Joining earlier would make the main thread
  // wait for a thread that is waiting for the main thread.
  canceller.join();
  EXPECT_EQ(completedOn, GetCurrentThreadId());
  gate.Signal();
  EXPECT_TRUE(dispatcher->WaitFor(blocked));
}

TEST_F(TaskDispatcher, CompletionsRunInTheirModes) {
  TOwned<TZRLTaskDispatcher> dispatcher = MakeOwned<TZRLTaskDispatcher>();
  const uint32_t mainThread = GetCurrentThreadId();
  struct TRun {
    std::atomic<uint32_t> TaskThread{0};
    // Stays 0 until the completion has run, which is how the postponed case shows that WaitFor
    // returned before it.
    std::atomic<uint32_t> CompletedOn{0};
  };
  auto start = [&](TRun& ARun, TZRLThreadMethodCallMode AMode) {
    return dispatcher->Run([&ARun](const TZRLTaskCanceledFunc&) { ARun.TaskThread = GetCurrentThreadId(); },
                           TThreadMethod::FromCallable([&ARun] { ARun.CompletedOn = GetCurrentThreadId(); }), AMode);
  };
  TRun async, sync, postponed;
  EXPECT_TRUE(dispatcher->WaitFor(start(async, tmcmAsync)));
  // An asynchronous completion runs on the pool thread that ran the task, a synchronous one on the
  // main thread while that thread is inside WaitFor. A postponed one is left until the main thread
  // calls CheckSynchronize.
  EXPECT_EQ(async.CompletedOn, async.TaskThread);
  EXPECT_NE(async.CompletedOn, mainThread);

  EXPECT_TRUE(dispatcher->WaitFor(start(sync, tmcmSync)));  // the wait serves the completion
  EXPECT_EQ(sync.CompletedOn, mainThread);

  EXPECT_TRUE(dispatcher->WaitFor(start(postponed, tmcmSyncPostponed)));
  EXPECT_EQ(postponed.CompletedOn, 0u);
  TZRLMainThread::CheckSynchronize();
  EXPECT_EQ(postponed.CompletedOn, mainThread);
}

TEST_F(TaskDispatcher, TasksOfOnePriorityStartInQueueOrderNormalOnesFirst) {
  TOwned<TZRLTaskDispatcher> dispatcher = MakeOwned<TZRLTaskDispatcher>();
  // With a single slot the tasks run strictly one after another, so the recorded names show the
  // order in which they were started.
  dispatcher->SetMaxActiveTasks(1);
  TZRLEvent gate, started;
  std::vector<uintptr_t> handles{dispatcher->Run(Blocked(gate, &started))};
  started.WaitFor(INFINITE);
  std::mutex lock;
  std::string order;
  int count = 0;
  TZRLEvent allRan;
  for (const char* name : {"n1", "l1", "n2", "n3", "l2", "n4"}) {
    const bool normal = name[0] == 'n';
    handles.push_back(dispatcher->Run(Construct<TProbeTask>(
        [&, name](TProbeTask&) {
          std::lock_guard guard(lock);
          order += std::string(name) + " ";
          // The sixth task reports that all have run. The guard is still held here, so the count
          // and the text change together.
          if (++count == 6) allRan.Signal();
        },
        nullptr, normal)));
  }
  gate.Signal();
  // Not WaitFor of each: that would start a queued one out of turn.
  EXPECT_TRUE(allRan.WaitFor(INFINITE));
  for (const uintptr_t handle : handles) EXPECT_TRUE(dispatcher->WaitFor(handle));
  EXPECT_EQ(order, "n1 n2 n3 n4 l1 l2 ");
}

TEST_F(TaskDispatcher, ALowPriorityTaskLeavesNoPoolThreadAtIdlePriority) {
  TOwned<TZRLTaskDispatcher> dispatcher = MakeOwned<TZRLTaskDispatcher>();
  std::atomic<int> lowPolicy{-1};
  // For a process id of 0 the system call reports the policy of the calling thread, so it has to
  // be made inside the task.
  EXPECT_TRUE(dispatcher->WaitFor(dispatcher->Run(
      Construct<TProbeTask>([&](TProbeTask&) { lowPolicy = ::sched_getscheduler(0); }, nullptr, false))));
  EXPECT_EQ(lowPolicy, SCHED_IDLE);
  // Normal tasks, one after another, land on whatever pool threads are free.
  for (int i = 0; i < 8; ++i) {
    // Each task is waited for before the next starts, so the thread that ran the low-priority task
    // is likely to be reused. A policy left at SCHED_IDLE would then show up.
    std::atomic<int> policy{-1};
    EXPECT_TRUE(dispatcher->WaitFor(
        dispatcher->Run([&](const TZRLTaskCanceledFunc&) { policy = ::sched_getscheduler(0); })));
    EXPECT_EQ(policy, SCHED_OTHER) << i;
  }
}

TEST_F(TaskDispatcher, FailuresInsideATaskAreReportedByTheTaskAndTheTaskStillFinishes) {
  TOwned<TZRLTaskDispatcher> dispatcher = MakeOwned<TZRLTaskDispatcher>();
  dispatcher->SetMaxActiveTasks(1);
  std::atomic<bool> freed{false};
  const TCaughtErrors errors;
  const uintptr_t failing =
      dispatcher->Run(Construct<TProbeTask>([](TProbeTask&) { throw EAbort(u"task"); }, &freed),
                      TThreadMethod::FromCallable([] { throw EAbort(u"completion"); }), tmcmAsync);
  EXPECT_TRUE(dispatcher->WaitFor(failing));
  EXPECT_TRUE(freed);
  const std::string task = "Error in task " + std::to_string(failing);
  // The completion still runs after the work has raised, and its own failure is reported first,
  // the task's error after it. Both reports name the task by its handle.
  EXPECT_EQ(errors.Reports(), (std::vector<std::string>{task + ", its completion: completion", task + ": task"}));
  std::atomic<bool> ran{false};
  // With a limit of 1 this task can only run normally if the failed one gave its slot back.
  EXPECT_TRUE(dispatcher->WaitFor(dispatcher->Run([&](const TZRLTaskCanceledFunc&) { ran = true; })));
  EXPECT_TRUE(ran);
}

TEST_F(TaskDispatcher, RunningInTheCurrentThreadCompletesAndFreesAlsoWhenExecuteRaises) {
  TOwned<TZRLTaskDispatcher> dispatcher = MakeOwned<TZRLTaskDispatcher>();
  std::atomic<bool> freed{false};
  uint32_t ranOn = 0;
  // The work is done when the call returns, so there is no handle to wait for and the answer is 0.
  EXPECT_EQ(dispatcher->RunInCurrentThread(
                Construct<TProbeTask>([&](TProbeTask&) { ranOn = GetCurrentThreadId(); }, &freed)),
            0u);
  EXPECT_EQ(ranOn, GetCurrentThreadId());
  EXPECT_TRUE(freed);

  freed = false;
  std::atomic<int> completions{0};
  TProbeTask* failing = Construct<TProbeTask>([](TProbeTask&) { throw EAbort(u"task"); }, &freed);
  failing->CompletionsSeen = &completions;
  // The exception reaches the caller, unlike one on a pool thread, which is only reported. The
  // completion and the freeing have still taken place before it arrives.
  EXPECT_THROW(dispatcher->RunInCurrentThread(failing), EAbort);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(freed);
}

TEST_F(TaskDispatcher, ARefusedStartLeavesTheTaskQueuedForTheNextStart) {
  TOwned<TZRLTaskDispatcher> dispatcher = MakeOwned<TZRLTaskDispatcher>();
  TZRLEvent ran;
  // Makes the pool turn down the next work item. Run then raises, but the task goes back to
  // waiting and does not count as active, so it takes up no slot.
  RefuseWorkItems(1);
  EXPECT_THROW(dispatcher->Run([&](const TZRLTaskCanceledFunc&) { ran.Signal(); }), EOSError);
  EXPECT_EQ(dispatcher->QueuedTaskCount(), 1);
  EXPECT_EQ(dispatcher->ActiveTaskCount(), 0);
  // The next start takes it, first in the queue.
  EXPECT_TRUE(dispatcher->WaitFor(dispatcher->Run([](const TZRLTaskCanceledFunc&) {})));
  EXPECT_TRUE(ran.WaitFor(INFINITE));
}

TEST_F(TaskDispatcher, FreeingTheDispatcherCancelsAndWaitsForItsRunningTasks) {
  TOwned<TZRLTaskDispatcher> dispatcher = MakeOwned<TZRLTaskDispatcher>();
  // Two slots for the two looping tasks, so the third stays in the queue until the dispatcher is
  // freed.
  dispatcher->SetMaxActiveTasks(2);
  std::atomic<int> finished{0};
  TZRLEvent started;
  std::atomic<int> startedCount{0};
  for (int i = 0; i < 2; ++i)
    dispatcher->Run([&](const TZRLTaskCanceledFunc& ACanceled) {
      // The second task to start signals, so both are surely running when the dispatcher is freed
      // and neither is dropped from the queue instead.
      if (++startedCount == 2) started.Signal();
      while (!ACanceled()) std::this_thread::yield();
      ++finished;
    });
  std::atomic<bool> queuedFreed{false};
  int queuedCompleted = 0;
  dispatcher->Run(Construct<TProbeTask>(nullptr, &queuedFreed), TThreadMethod::FromCallable([&] { ++queuedCompleted; }),
                  tmcmAsync);
  started.WaitFor(INFINITE);
  // Nothing else cancels the two loops, so Free has to do it, and it returns only after both have
  // ended. That wait also protects the locals the tasks refer to.
  dispatcher.Free();
  EXPECT_EQ(finished, 2);
  EXPECT_TRUE(queuedFreed);
  EXPECT_EQ(queuedCompleted, 0);  // never started: freed without its completion
}
