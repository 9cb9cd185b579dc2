#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/System/Clock.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Object.h"
#include "Platform/System/Threads.h"
#include "Platform/System/Unicode.h"
#include "Platform/System/Waits.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "Support/SentCalls.h"

namespace {
// One window of a class whose procedure logs each message as "<number>:<wParam>" and hands it to
// the test's handler, under a manual clock.
class MessageQueue : public testing::Test {
 protected:
  void SetUp() override {
    SetTickClock(&FClock);
    InitializeWindows();
    RegisterClass(u"Recorder", TWindowProc::FromCallable([this](HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
                    // Its text is the one it was made with.
                    if (AMsg == WM_GETTEXTLENGTH || AMsg == WM_GETTEXT) return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
                    FLog.push_back(std::to_string(AMsg) + ":" + std::to_string(AWParam));
                    return FOnMessage ? FOnMessage(AMsg, AWParam) : 0;
                  }));
    FWnd = CreateWindow(u"Recorder", u"recorder", true);
    FLog.clear();  // creation's own messages
    FNever = CreateEvent(true, false);
  }
  void TearDown() override {
    FinalizeWindows();
    CloseHandle(FNever);
    SetTickClock(nullptr);
  }

  // Returns once another thread's send waits for the main thread (without serving it).
  void AwaitSend() { ASSERT_EQ(WaitForHandleOrSentCall(FNever, INFINITE), mwSentCall); }
  void DispatchAll() {
    TMsg msg;
    while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
  }

  TManualClock FClock{1000};
  HWND FWnd = nullptr;
  THandle FNever = nullptr;
  std::vector<std::string> FLog;
  std::function<LRESULT(uint32_t AMsg, WPARAM AWParam)> FOnMessage;
};

constexpr uint32_t WM_A = WM_USER + 1;
const std::string A = std::to_string(WM_A);
const std::string Timer = std::to_string(WM_TIMER);
}  // namespace

TEST_F(MessageQueue, SendsAreServedBeforePostsAndPostsComeInOrder) {
  PostMessage(FWnd, WM_A, 1, 0);
  PostMessage(FWnd, WM_A, 2, 0);
  std::thread sender([this] { EXPECT_EQ(SendMessage(FWnd, WM_A, 3, 0), 30); });
  FOnMessage = [](uint32_t, WPARAM AWParam) { return static_cast<LRESULT>(AWParam * 10); };
  AwaitSend();
  DispatchAll();
  sender.join();
  EXPECT_EQ(FLog, (std::vector<std::string>{A + ":3", A + ":1", A + ":2"}));
}

TEST_F(MessageQueue, TimersTickOnlyWithNoPostWaitingOnceWhenLateAndNeverAfterKillTimer) {
  ASSERT_EQ(SetTimer(FWnd, 7, 100), 7u);
  TMsg msg;
  EXPECT_FALSE(PeekMessage(msg, nullptr, PM_NOREMOVE));
  FClock.Advance(350);  // three periods late
  PostMessage(FWnd, WM_A, 1, 0);
  EXPECT_EQ(WaitForHandleOrSentCall(FNever, 0), mwTimeout);  // a wait makes no tick
  DispatchAll();
  EXPECT_EQ(FLog, (std::vector<std::string>{A + ":1", Timer + ":7"}));

  FClock.Advance(100);
  ASSERT_TRUE(PeekMessage(msg, nullptr, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_TRUE(KillTimer(FWnd, 7));
  EXPECT_EQ(DispatchMessage(msg), 0);  // taken before the kill: dropped
  FClock.Advance(1000);
  EXPECT_FALSE(PeekMessage(msg, nullptr, PM_REMOVE));
  EXPECT_FALSE(KillTimer(FWnd, 7));
  EXPECT_EQ(FLog.size(), 2u);
}

TEST_F(MessageQueue, TheClocksAdvanceWakesTheLoopForATimer) {
  SetTimer(FWnd, 1, 100);
  std::thread driver([this] {
    EXPECT_EQ(FClock.WaitForSleeper(), 100u);  // the loop sleeps until the timer
    FClock.Advance(100);
  });
  EXPECT_FALSE(RunMessageLoop([this] { return !FLog.empty(); }));
  driver.join();
  EXPECT_EQ(FLog, (std::vector<std::string>{Timer + ":1"}));
}

TEST_F(MessageQueue, ANestedLoopServesTheSameQueueAndPassesQuitOut) {
  std::thread sender;
  FOnMessage = [&](uint32_t, WPARAM AWParam) -> LRESULT {
    if (AWParam == 1) {
      sender = std::thread([this] {
        SendMessage(FWnd, WM_A, 3, 0);
        PostMessage(FWnd, WM_A, 4, 0);
      });
      PostMessage(FWnd, WM_A, 2, 0);
      EXPECT_TRUE(RunMessageLoop());  // ends at WM_QUIT
      FLog.push_back("inner loop ended");
    }
    if (AWParam == 4) PostQuitMessage(5);
    return 0;
  };
  PostMessage(FWnd, WM_A, 1, 0);
  EXPECT_TRUE(RunMessageLoop());  // gets the WM_QUIT the inner loop re-posted
  sender.join();
  ASSERT_EQ(FLog.size(), 5u);
  EXPECT_EQ(FLog.back(), "inner loop ended");
  EXPECT_EQ(FLog.at(3), A + ":4");
  TMsg msg;
  EXPECT_FALSE(PeekMessage(msg, nullptr, PM_REMOVE));  // the outer loop took the quit
}

TEST_F(MessageQueue, AnotherThreadsSendGetsTheResultOrTheException) {
  FOnMessage = [](uint32_t, WPARAM AWParam) -> LRESULT {
    if (AWParam == 0) throw EInvalidOperation(u"not now");
    return static_cast<LRESULT>(AWParam + 1);
  };
  LRESULT result = 0;
  UnicodeString error;
  const THandle finished = CreateEvent(true, false);
  std::thread sender([&] {
    result = SendMessage(FWnd, WM_A, 41, 0);
    try {
      SendMessage(FWnd, WM_A, 0, 0);
    } catch (const EInvalidOperation& E) {
      error = E.Message();
    }
    SetEvent(finished);
  });
  ServeSentCallsUntil(finished);
  sender.join();
  CloseHandle(finished);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(error, u"not now");
}

TEST_F(MessageQueue, ManySendersAtOnce) {
  constexpr int kSenders = 6, kSends = 40;
  FOnMessage = [](uint32_t AMsg, WPARAM AWParam) -> LRESULT { return AMsg == WM_A ? static_cast<LRESULT>(AWParam) : 0; };
  std::atomic<int64_t> total{0};
  int finished = 0;
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s)
    senders.emplace_back([&] {
      for (int i = 1; i <= kSends; ++i) total += SendMessage(FWnd, WM_A, i, 0);
      PostMessage(FWnd, WM_A + 1, 0, 0);
    });
  RunMessageLoop([&] {
    finished = static_cast<int>(std::count(FLog.begin(), FLog.end(), std::to_string(WM_A + 1) + ":0"));
    return finished == kSenders;
  });
  for (auto& sender : senders) sender.join();
  EXPECT_EQ(total, int64_t{kSenders} * kSends * (kSends + 1) / 2);
}

TEST_F(MessageQueue, DestroyingTheWindowOrShuttingDownReleasesItsSenders) {
  struct {
    const char* Name;
    bool Shutdown;
  } cases[] = {{"destroyed", false}, {"shut down", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    InitializeWindows();
    RegisterClass(u"Plain", TWindowProc::FromCallable([](HWND, uint32_t, WPARAM, LPARAM) -> LRESULT { return 7; }));
    const HWND wnd = CreateWindow(u"Plain", u"", true);
    LRESULT result = -1;
    std::thread sender([&] { result = SendMessage(wnd, WM_A, 0, 0); });
    AwaitSend();
    if (c.Shutdown)
      FinalizeWindows();
    else
      EXPECT_TRUE(DestroyWindow(wnd));
    sender.join();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(ServeSentCalls());
    EXPECT_FALSE(PostMessage(wnd, WM_A, 0, 0));
  }
}

TEST_F(MessageQueue, HandlesAndRefusals) {
  EXPECT_EQ(GetClassName(FWnd), u"Recorder");
  EXPECT_EQ(GetWindowText(FWnd), u"recorder");
  EXPECT_TRUE(IsMessageOnlyWindow(FWnd));
  EXPECT_FALSE(RegisterClass(u"Recorder", {}));
  EXPECT_FALSE(UnregisterClass(u"Recorder"));  // a window of it exists
  EXPECT_EQ(CreateWindow(u"Nothing", u"", false), nullptr);

  const HWND first = CreateWindow(u"Recorder", u"", false);
  EXPECT_TRUE(DestroyWindow(first));
  EXPECT_FALSE(DestroyWindow(first));
  EXPECT_NE(CreateWindow(u"Recorder", u"", false), first);  // never reused
  FLog.clear();  // creation's and destruction's own messages
  EXPECT_FALSE(PostMessage(first, WM_A, 0, 0));
  EXPECT_EQ(SendMessage(first, WM_A, 0, 0), 0);
  EXPECT_EQ(SetTimer(first, 1, 10), 0u);
}

TEST_F(MessageQueue, TheMainThreadsEntryPointsRaiseOnAnotherThread) {
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"CreateWindowEx", [] { CreateWindow(u"Recorder", u"", false); }},
      {"DestroyWindow", [this] { DestroyWindow(FWnd); }},
      {"ShowWindow", [this] { ShowWindow(FWnd, SW_SHOW); }},
      {"GetFocus", [] { GetFocus(); }},
      {"GetWindowRect", [this] { TRect r; GetWindowRect(FWnd, r); }},
      {"GetDC", [this] { GetDC(FWnd); }},
      {"BeginPaint", [this] { PAINTSTRUCT ps; BeginPaint(FWnd, ps); }},
      {"SetScrollPos", [this] { SetScrollPos(FWnd, SB_HORZ, 1, false); }},
      {"PeekMessage", [] { TMsg msg; PeekMessage(msg, nullptr, PM_REMOVE); }},
      // The public form, for entry points outside the layer.
      {"TZRLTreeListSubClass::Changed", [] { CheckMainThreadEntry("TZRLTreeListSubClass::Changed"); }},
  };
  for (const auto& [entry, call] : calls) {
    SCOPED_TRACE(entry);
    std::string raised;
    std::thread([&call = call, &raised] {
      try {
        call();
      } catch (const EInvalidOperation& E) {
        raised = UTF8Encode(E.Message());
      }
    }).join();
    EXPECT_EQ(raised, std::string(entry) + " called from another thread than the main thread");
  }
  EXPECT_TRUE(IsWindow(FWnd));
  EXPECT_TRUE(FLog.empty());
  EXPECT_TRUE(CheckMainThreadEntry("here"));
  // What any thread may do still works there.
  std::thread([this] {
    EXPECT_TRUE(IsWindow(FWnd));
    EXPECT_EQ(GetWindowText(FWnd), u"recorder");
    EXPECT_TRUE(PostMessage(FWnd, WM_A, 7, 0));
  }).join();
  DispatchAll();
  EXPECT_EQ(FLog, (std::vector<std::string>{A + ":7"}));
}

TEST_F(MessageQueue, TheThreadThatStartsTheLayerIsTheMainThread) {
  uint32_t otherId = 0;
  bool otherMakesWindows = false;
  std::thread([&] {
    InitializeWindows();
    otherId = GetCurrentThreadId();
    RegisterClass(u"Other", {});
    otherMakesWindows = CreateWindow(u"Other", u"", true) != nullptr;
  }).join();
  EXPECT_EQ(MainThreadID(), otherId);
  EXPECT_NE(otherId, 0u);
  EXPECT_TRUE(otherMakesWindows);
  EXPECT_THROW(CreateWindow(u"Other", u"", true), EInvalidOperation);  // not here any more
  InitializeWindows();
  EXPECT_EQ(MainThreadID(), GetCurrentThreadId());
}

namespace {
class TLoose : public TObject {
  ZRL_CLASS(TLoose, TObject)

 public:
  explicit TLoose(bool& AFreed) : FFreed(AFreed) {}
  ~TLoose() override { FFreed = true; }

 private:
  bool& FFreed;
};
}  // namespace

ZRL_IMPLEMENT_CLASS(TLoose)

TEST_F(MessageQueue, ObjectsFreedLaterGoAfterTheOutermostDispatch) {
  bool freed = false;
  bool freedInsideNestedDispatch = false;
  FOnMessage = [&](uint32_t, WPARAM AWParam) -> LRESULT {
    if (AWParam == 1) {
      FreeLater(Construct<TLoose>(freed));
      PostMessage(FWnd, WM_A, 2, 0);
      TMsg msg;
      while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);  // a nested dispatch
      freedInsideNestedDispatch = freed;
    }
    return 0;
  };
  PostMessage(FWnd, WM_A, 1, 0);
  TMsg msg;
  ASSERT_TRUE(GetMessage(msg));
  DispatchMessage(msg);
  EXPECT_FALSE(freedInsideNestedDispatch);
  EXPECT_TRUE(freed);
}

TEST_F(MessageQueue, ANestedLoopFreesWhatItsOwnHandlersQueuedAsItTurns) {
  // A handler of the outer loop queues one object and runs a loop; that loop's handler queues
  // another. The inner one goes as the nested loop turns, the outer one only after its handler.
  bool outer = false, inner = false;
  bool innerFreedInside = false, outerFreedInside = false;
  FOnMessage = [&](uint32_t, WPARAM AWParam) -> LRESULT {
    if (AWParam == 1) {
      FreeLater(Construct<TLoose>(outer));
      PostMessage(FWnd, WM_A, 2, 0);
      DispatchAll();  // the nested loop
      innerFreedInside = inner;
      outerFreedInside = outer;
    } else if (AWParam == 2) {
      FreeLater(Construct<TLoose>(inner));
    }
    return 0;
  };
  PostMessage(FWnd, WM_A, 1, 0);
  DispatchAll();
  EXPECT_TRUE(innerFreedInside);
  EXPECT_FALSE(outerFreedInside);
  EXPECT_TRUE(outer);
}

// A backend that calls the layer from inside its pass, as the X11 backend once did.
class TReportingInItsPass : public THeadlessBackend {
 public:
  void ServeEvents() override {
    if (std::exchange(FReport, false)) BackendPointerMoved(TPoint(5, 5));
  }
  bool FReport = true;
};

TEST(BackendPass, AReportMadeInsideThePassRaisesInTheTestBuild) {
  TReportingInItsPass backend;
  InitializeWindows(&backend);
  TMsg msg;
  try {
    PeekMessage(msg, nullptr, PM_REMOVE);
    ADD_FAILURE() << "the report was taken";
  } catch (const EInvalidOperation& E) {
    EXPECT_EQ(E.Message(),
              u"BackendPointerMoved called inside a backend's pass: the pass queues the event (QueueBackendEvent) "
              u"and the loop delivers it");
  }
  FinalizeWindows();
}

TEST(MessageNumbers, TheControlMessagesAreDistinctAndKeepToTheirRanges) {
  // A number given twice would reach the wrong handler; one outside the range would be taken for
  // a window message or a notification.
  const uint32_t control[] = {
      CM_DIALOGKEY,      CM_DIALOGCHAR,    CM_FOCUSCHANGED,          CM_HITTEST,        CM_VISIBLECHANGED,
      CM_ENABLEDCHANGED, CM_FONTCHANGED,   CM_TEXTCHANGED,           CM_SHOWINGCHANGED, CM_ENTER,
      CM_EXIT,           CM_DESIGNHITTEST, CM_WANTSPECIALKEY,        CM_RELEASE,        CM_CHILDKEY,
      CM_HINTSHOW,       CM_RECREATEWND,   CM_PARENTBIDIMODECHANGED, CM_MOUSEWHEEL,     CM_GESTURE};
  std::set<uint32_t> seen;
  for (const uint32_t message : control) {
    EXPECT_TRUE(seen.insert(message).second) << message;
    EXPECT_GT(message, CM_BASE);
    EXPECT_LT(message, CN_BASE);
  }
  // A notification is the window message it hands back, in its own range.
  for (const auto& [notification, message] : {std::pair{CN_HSCROLL, WM_HSCROLL}, std::pair{CN_VSCROLL, WM_VSCROLL}}) {
    EXPECT_EQ(notification - CN_BASE, message);
    EXPECT_LT(message, WM_USER);
  }
}

namespace {
// A backend that, after its first pass, holds an event it read while waiting on its own, and
// serves it (a posted message) on the next pass.
class TReadAheadBackend : public THeadlessBackend {
 public:
  HWND Target = nullptr;
  int32_t Passes = 0;
  bool EventsWaiting() override { return Passes == 1; }
  void ServeEvents() override {
    if (++Passes == 2) PostMessage(Target, WM_A, 0, 0);
  }
};
}  // namespace

TEST(MessageLoop, EventsTheBackendHoldsAreServedBeforeTheLoopSleeps) {
  TReadAheadBackend backend;
  InitializeWindows(&backend);
  RegisterClass(u"Quiet", TWindowProc::FromCallable([](HWND, uint32_t, WPARAM, LPARAM) -> LRESULT { return 0; }));
  backend.Target = CreateWindow(u"Quiet", u"quiet", true);
  // The bound of the wait: with the held event missed, the loop sleeps until this timer.
  SetTimer(backend.Target, 1, 60'000);
  MainThreadWakeup().Wait(0);  // the wakes so far (the timer's, the window's) would end a sleep at once
  WaitMessage();
  TMsg msg;
  ASSERT_TRUE(PeekMessage(msg, nullptr, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_A);
  EXPECT_FALSE(PeekMessage(msg, nullptr, PM_REMOVE)) << "the loop slept until the timer";
  FinalizeWindows();
}
