#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/System/Clock.h"
#include "Platform/System/Waits.h"
#include "Platform/System/Exceptions.h"
#include "Platform/Windows/Windows.h"
#include "Support/ExpectRaises.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/Base/ZRL.Utils.Common.h"

namespace {
// The timer thread's counter and sleeps on the same manual clock as the window timers.
class TManualTimerClock : public TZRLTimerClock {
 public:
  explicit TManualTimerClock(TManualClock& AClock) : FClock(AClock) {}
  int64_t QueryCounter() noexcept override { return zrMillisecondsToTicks(static_cast<int64_t>(FClock.Now())); }
  void Sleep(TWakeup& AWakeup, uint32_t AMilliseconds) override { FClock.Sleep(AWakeup, AMilliseconds); }

 private:
  TManualClock& FClock;
};

// A manual clock for the loop and a timer manager of its own that reads it.
class Timers : public testing::Test {
 protected:
  void SetUp() override {
    SetTickClock(&FClock);
    FinalizeTimers();
    InitializeTimers(&FTimerClock);
    FNever = CreateEvent(true, false);
  }
  void TearDown() override {
    FinalizeTimers();
    InitializeTimers();
    SetTickClock(nullptr);
    CloseHandle(FNever);
  }

  // Dispatches what waits: the window timers due.
  static void DispatchAll() {
    TMsg message;
    while (PeekMessage(message, nullptr, PM_REMOVE)) DispatchMessage(message);
  }
  // Waits for the timer thread's next send, without serving it.
  void AwaitSend() { ASSERT_EQ(WaitForHandleOrSentCall(FNever, INFINITE), mwSentCall); }
  static void ServeSends() {
    TMsg message;
    PeekMessage(message, nullptr, PM_NOREMOVE);
  }
  // A timer counting its ticks in ACount.
  static TOwned<TZRLTimer> Counting(int& ACount, uint32_t AInterval, bool AHighResolution = false) {
    return TZRLTimer::CreateEx(TNotifyEvent::FromCallable([&ACount](TObject*) { ++ACount; }), AInterval, true,
                               AHighResolution);
  }
  static bool Registered(TZRLTimer* ATimer) { return zrTimerManager()->IsRegistered(ATimer); }

  TManualClock FClock{5000};
  TManualTimerClock FTimerClock{FClock};
  THandle FNever = nullptr;
};

// Ticks each item into a log.
class TTickList : public TZRLTimerList<int> {
  ZRL_CLASS(TTickList, TZRLTimerList<int>)

 public:
  std::vector<std::string> Log;

 protected:
  void DoAdding(const int& AObject) override { Log.push_back("add " + std::to_string(AObject)); }
  void DoRemoving(const int& AObject) override { Log.push_back("remove " + std::to_string(AObject)); }
  void DoTimer(const int& AObject) override { Log.push_back("tick " + std::to_string(AObject)); }
};

// A timer whose disable raises (its check whether to run again fails once Fail is set).
class TFailingTimer : public TZRLTimer {
  ZRL_CLASS(TFailingTimer, TZRLTimer)

 public:
  TFailingTimer(TComponent* AOwner, bool& ADeleted) : TZRLTimer(AOwner), FDeleted(ADeleted) {
    SetOnTimer(TNotifyEvent::FromCallable([](TObject*) {}));
  }
  ~TFailingTimer() override { FDeleted = true; }
  bool Fail = false;

 protected:
  bool CanSetTimer() override {
    if (Fail) throw Exception(u"cannot stop");
    return inherited::CanSetTimer();
  }

 private:
  bool& FDeleted;
};
}  // namespace

ZRL_IMPLEMENT_CLASS(TTickList)
ZRL_IMPLEMENT_CLASS(TFailingTimer)

// A release step that raises does not keep the timer: it goes, leaves its owner and the manager,
// and the error reaches Free's caller, or the teardown-error hook where nothing can raise.
TEST_F(Timers, ATimerWhoseDisableRaisesStillGoes) {
  bool deleted = false;
  TOwned<TComponent> owner = MakeOwned<TComponent>(nullptr);
  auto* timer = Construct<TFailingTimer>(owner.get(), deleted);
  ASSERT_TRUE(Registered(timer));
  timer->Fail = true;
  ExpectRaises<Exception>([&] { Free(timer); }, u"cannot stop");
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(Registered(timer));
  EXPECT_EQ(owner->ComponentCount(), 0);

  deleted = false;
  EXPECT_NONFATAL_FAILURE(
      {
        TOwned<TFailingTimer> owned = MakeOwned<TFailingTimer>(nullptr, deleted);
        owned->Fail = true;
      },
      "Error during cleanup: cannot stop");
  EXPECT_TRUE(deleted);
}

TEST(TimerInterval, WindowTimersRoundToTensHalfToEven) {
  const std::pair<uint32_t, uint32_t> cases[] = {{1, 10},    {2, 10},     {5, 10},     {6, 10},     {14, 10},
                                                 {15, 20},   {25, 20},    {26, 30},    {35, 40},    {999, 1000},
                                                 {1000, 1000}, {1005, 1000}, {1015, 1020}, {UINT32_MAX, UINT32_MAX}};
  for (const auto& [interval, expected] : cases) EXPECT_EQ(zrWindowTimerInterval(interval), expected) << interval;
}

TEST_F(Timers, AWindowTimerTicksAfterItsRoundedInterval) {
  for (const auto& [interval, rounded] : {std::pair<uint32_t, uint32_t>{1, 10}, {15, 20}, {25, 20}, {26, 30}}) {
    SCOPED_TRACE(interval);
    int ticks = 0;
    TOwned<TZRLTimer> timer = Counting(ticks, interval);
    FClock.Advance(rounded - 1);
    DispatchAll();
    EXPECT_EQ(ticks, 0);
    FClock.Advance(1);
    DispatchAll();
    EXPECT_EQ(ticks, 1);
  }
}

TEST_F(Timers, ATimerRunsOnlyWithAnEventAndEveryChangeRestartsIt) {
  TOwned<TZRLTimer> timer = MakeOwned<TZRLTimer>(nullptr);
  EXPECT_TRUE(timer->Enabled());
  EXPECT_EQ(timer->Interval(), 1000u);
  EXPECT_FALSE(Registered(timer.get()));
  int ticks = 0;
  timer->SetOnTimer(TNotifyEvent::FromCallable([&](TObject* ASender) {
    EXPECT_EQ(ASender, timer.get());
    ++ticks;
  }));
  EXPECT_TRUE(Registered(timer.get()));
  FClock.Advance(1000);
  DispatchAll();
  EXPECT_EQ(ticks, 1);

  timer->SetInterval(0);  // cannot switch it off
  EXPECT_EQ(timer->Interval(), 1u);
  EXPECT_TRUE(Registered(timer.get()));

  timer->SetInterval(100);
  FClock.Advance(60);
  timer->SetInterval(101);  // the same window interval, yet it starts again
  FClock.Advance(60);
  DispatchAll();
  EXPECT_EQ(ticks, 1);
  FClock.Advance(40);
  DispatchAll();
  EXPECT_EQ(ticks, 2);

  FClock.Advance(60);
  timer->Restart();
  FClock.Advance(60);
  DispatchAll();
  EXPECT_EQ(ticks, 2);

  timer->SetEnabled(false);
  EXPECT_FALSE(Registered(timer.get()));
  FClock.Advance(1000);
  DispatchAll();
  EXPECT_EQ(ticks, 2);
}

TEST_F(Timers, HighResolutionServesIntervalsBelowASecondOnTheThread) {
  int slow = 0;
  TOwned<TZRLTimer> second = Counting(slow, 1000, true);  // a window timer
  FClock.Advance(1000);
  DispatchAll();
  EXPECT_EQ(slow, 1);

  int fast = 0;
  TOwned<TZRLTimer> timer = Counting(fast, 16, true);
  AwaitSend();  // the first pass finds the new timer due at once
  ServeSends();
  EXPECT_EQ(fast, 1);
  EXPECT_EQ(FClock.WaitForSleeper(), 16u);
  FClock.Advance(20);  // late: the next due time counts from this pass
  AwaitSend();
  ServeSends();
  EXPECT_EQ(fast, 2);
  EXPECT_EQ(FClock.WaitForSleeper(), 16u);
  DispatchAll();  // the thread's ticks never queue window messages
  EXPECT_EQ(slow, 1);
}

TEST_F(Timers, TheThreadPausesWithoutTimersAndFiresANewOneOnItsFirstPass) {
  int ticks = 0;
  TOwned<TZRLTimer> timer = Counting(ticks, 50, true);
  AwaitSend();
  ServeSends();
  EXPECT_EQ(FClock.WaitForSleeper(), 50u);
  timer.Free();
  FClock.Advance(50);  // ends the sleep; the thread then rests, paused
  int later = 0;
  TOwned<TZRLTimer> next = Counting(later, 30, true);
  AwaitSend();
  ServeSends();
  EXPECT_EQ(later, 1);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(FClock.WaitForSleeper(), 30u);
}

TEST_F(Timers, ATickOnItsWayWhenItsTimerWentDoesNothing) {
  int ticks = 0;
  TOwned<TZRLTimer> timer = Counting(ticks, 16, true);
  AwaitSend();
  timer->SetEnabled(false);
  ServeSends();
  EXPECT_EQ(ticks, 0);

  // The same for a window timer's tick taken from the queue before the kill.
  int windowTicks = 0;
  TOwned<TZRLTimer> window = Counting(windowTicks, 100);
  FClock.Advance(100);
  TMsg message;
  ASSERT_TRUE(PeekMessage(message, nullptr, PM_REMOVE));
  window->SetEnabled(false);
  DispatchMessage(message);
  EXPECT_EQ(windowTicks, 0);
}

TEST_F(Timers, AHandlerMayFreeAnotherTimerOfTheSameDueList) {
  int keeperTicks = 0;
  TOwned<TZRLTimer> keeper = Counting(keeperTicks, 500, true);  // keeps the thread asleep meanwhile
  AwaitSend();
  ServeSends();
  EXPECT_EQ(FClock.WaitForSleeper(), 500u);

  TOwned<TZRLTimer> second;
  int firstTicks = 0, secondTicks = 0;
  TOwned<TZRLTimer> first = TZRLTimer::CreateEx(TNotifyEvent::FromCallable([&](TObject*) {
                                                  ++firstTicks;
                                                  second.Free();
                                                }),
                                                16, true, true);
  second = Counting(secondTicks, 16, true);
  FClock.Advance(500);  // all three are due on this pass, listed in the order registered
  AwaitSend();
  ServeSends();
  EXPECT_EQ(keeperTicks, 2);
  EXPECT_EQ(firstTicks, 1);
  EXPECT_EQ(secondTicks, 0);
  EXPECT_FALSE(second);
}

TEST_F(Timers, HighResolutionTicksArriveDuringAMainThreadWait) {
  TZRLEvent ticked;
  TOwned<TZRLTimer> timer =
      TZRLTimer::CreateEx(TNotifyEvent::FromCallable([&](TObject*) { ticked.Signal(); }), 16, true, true);
  EXPECT_TRUE(ticked.WaitFor(INFINITE));  // signalled by the tick the wait served
}

TEST_F(Timers, ATimerListRunsWhileItHasItemsAndTicksTheLastFirst) {
  TOwned<TTickList> list = MakeOwned<TTickList>();
  list->SetInterval(50);
  EXPECT_TRUE(Registered(list.get()));  // enabled from the start, no event needed
  list->Add(1);
  list->Add(2);
  list->Add(1);
  list->Add(3);
  EXPECT_EQ(list->Count(), 3);
  FClock.Advance(50);
  DispatchAll();
  EXPECT_EQ(list->Log, (std::vector<std::string>{"add 1", "add 2", "add 3", "tick 3", "tick 2", "tick 1"}));

  list->Log.clear();
  for (const int item : {1, 2, 3}) list->Remove(item);
  list->Remove(3);
  EXPECT_FALSE(list->Enabled());
  EXPECT_FALSE(Registered(list.get()));
  list->Add(4);
  EXPECT_TRUE(list->Enabled());
  EXPECT_TRUE(Registered(list.get()));
  EXPECT_TRUE(list->Contains(4));
  EXPECT_EQ(list->Log, (std::vector<std::string>{"remove 1", "remove 2", "remove 3", "add 4"}));
}
