#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>

#include "Platform/Classes/Thread.h"
#include "Platform/System/Waits.h"

namespace {
// Runs a function as its Execute.
class TFunctionThread : public TThread {
  ZRL_CLASS(TFunctionThread, TThread)

 public:
  TFunctionThread(bool ACreateSuspended, std::function<void(TFunctionThread&)> ABody)
      : TThread(ACreateSuspended), FBody(std::move(ABody)) {}
  using TThread::SetReturnValue;

 protected:
  void Execute() override { FBody(*this); }

 private:
  std::function<void(TFunctionThread&)> FBody;
};

// Frees itself when it ends, and counts a latch down when it is gone.
class TSelfFreeing : public TThread {
  ZRL_CLASS(TSelfFreeing, TThread)

 public:
  TSelfFreeing(bool ACreateSuspended, std::latch& AFreed) : TThread(ACreateSuspended), FFreed(AFreed) {
    SetFreeOnTerminate(true);
  }
  ~TSelfFreeing() override { FFreed.count_down(); }

 protected:
  void Execute() override {}

 private:
  std::latch& FFreed;
};

struct TSentCallsGuard {
  TSentCallsGuard() { OpenSentCalls(); }
  ~TSentCallsGuard() { CloseSentCalls(); }
};
}  // namespace

ZRL_IMPLEMENT_CLASS(TFunctionThread)
ZRL_IMPLEMENT_CLASS(TSelfFreeing)

TEST(Thread, RunsExecuteAndAnswersItsResultOrItsError) {
  TOwned<TFunctionThread> thread = MakeOwned<TFunctionThread>(false, [](TFunctionThread& AThread) {
    AThread.SetReturnValue(42);
    throw std::runtime_error("broken");
  });
  EXPECT_EQ(thread->WaitFor(), 42);
  EXPECT_TRUE(thread->Finished());
  ASSERT_TRUE(thread->FatalException());
  EXPECT_THROW(std::rethrow_exception(thread->FatalException()), std::runtime_error);
}

TEST(Thread, ASuspendedThreadRunsOnlyOnceStarted) {
  std::atomic<bool> ran{false};
  TOwned<TFunctionThread> thread = MakeOwned<TFunctionThread>(true, [&](TFunctionThread&) { ran = true; });
  EXPECT_TRUE(thread->Suspended());
  EXPECT_EQ(WaitForHandle(thread->Handle(), 0), wrTimeout);
  thread->Start();
  thread->WaitFor();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(thread->Suspended());
}

TEST(Thread, FreeingANeverStartedThreadEndsIt) {
  bool sawTerminated = false;
  TOwned<TFunctionThread> thread =
      MakeOwned<TFunctionThread>(true, [&](TFunctionThread& AThread) { sawTerminated = AThread.Terminated(); });
  thread.Free();  // terminates, starts and waits: Execute sees Terminated
  EXPECT_TRUE(sawTerminated);
}

TEST(Thread, FreeingOnTheMainThreadServesTheThreadsSends) {
  TSentCallsGuard open;
  std::latch executing(1);
  bool served = false;
  bool terminated = false;
  TOwned<TFunctionThread> thread = MakeOwned<TFunctionThread>(false, [&](TFunctionThread& AThread) {
    executing.count_down();
    while (!AThread.Terminated()) std::this_thread::yield();
    SendToMainThread(&AThread, [&] { served = true; });
  });
  thread->SetOnTerminate(TNotifyEvent::FromCallable([&](TObject*) { terminated = true; }));
  executing.wait();
  thread.Free();  // would hang if the wait did not serve the send
  EXPECT_TRUE(served);
  EXPECT_TRUE(terminated);
}

// Started by its construction or by Start, the thread may end and free itself while the starting
// call is still in progress: that call must not touch the object after letting the thread go. A
// few threads each, so that one of them ends that early.
TEST(Thread, FreeOnTerminateFreesItself) {
  constexpr int32_t kThreads = 16;
  for (const bool suspended : {true, false}) {
    SCOPED_TRACE(suspended ? "created suspended" : "created running");
    std::latch freed(kThreads);
    for (int32_t i = 0; i < kThreads; ++i) {
      TThread* thread = Construct<TSelfFreeing>(suspended, freed);
      if (suspended) thread->Start();
    }
    freed.wait();
  }
}

TEST(Thread, NamesAreCutToWholeCharactersWithinFifteenBytes) {
  struct {
    std::u16string Name;
    std::string Expected;
  } cases[] = {
      {u"Worker", "Worker"},
      {u"HighResolutionTimer", "HighResolutionT"},
      {u"\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4", "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4"},  // 2 bytes each
  };
  for (const auto& c : cases) {
    std::string name;
    std::thread([&] {
      TThread::NameThreadForDebugging(c.Name);
      char buffer[16] = {};
      pthread_getname_np(pthread_self(), buffer, sizeof buffer);
      name = buffer;
    }).join();
    EXPECT_EQ(name, c.Expected);
  }
}
