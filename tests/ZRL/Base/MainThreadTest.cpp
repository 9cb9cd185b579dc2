/*
 * Exercises the queue of calls for the main thread, the waits that serve worker threads meanwhile,
 * and the message and utility windows. The thread that runs the tests plays the main thread:
 * postponed calls wait until it dispatches messages or calls CheckSynchronize, while a worker's
 * waiting call is served as soon as the main thread waits. The call queue, the message queue and
 * the shared message window are process-wide, so the tests drain what they post, and those that
 * shut the base down start it again.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Platform/System/Clock.h"
#include "Platform/System/Exceptions.h"
#include "Platform/Windows/Windows.h"
#include "Support/ExpectRaises.h"
#include "ZRL/Base/ZRL.Base.h"
#include "ZRL/Base/ZRL.Classes.MessageWindow.h"
#include "ZRL/Base/ZRL.Threading.h"
#include "ZRL/Base/ZRL.Utils.Common.h"

namespace {
using TLog = std::vector<std::string>;

// Logs its calls under its name.
class TCallee : public TObject {
  ZRL_CLASS(TCallee, TObject)

 public:
  TCallee(TLog& ALog, std::string AName) : FLog(ALog), FName(std::move(AName)) {}
  void Tick() { FLog.push_back(FName + ".Tick"); }
  void Tock() { FLog.push_back(FName + ".Tock"); }

 private:
  // One log serves several callees, which makes the order between them visible. It must outlive
  // them.
  TLog& FLog;
  std::string FName;
};

// Dispatches what the queue holds now and what that queues.
void DispatchAll() {
  // PeekMessage returns false on an empty queue instead of blocking, which ends the loop. Messages
  // posted by a dispatched call are met on a later turn, so a call that kept queuing itself would
  // keep this running.
  TMsg msg;
  while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
}

bool QueueEmpty() {
  TMsg msg;
  // PM_NOREMOVE leaves a message where it is, so the check does not disturb a later dispatch.
  return !PeekMessage(msg, nullptr, PM_NOREMOVE);
}
}  // namespace

ZRL_IMPLEMENT_CLASS(TCallee)

TEST(MainThread, AWaitingRunOnTheMainThreadRunsAtOncePostponedOnesOnTheNextPassInOrder) {
  TLog log;
  TCallee a(log, "a");
  TZRLMainThread::RunImmediately(MethodOf<&TCallee::Tick>(&a));
  EXPECT_EQ(log, TLog{"a.Tick"});
  EXPECT_TRUE(QueueEmpty());

  TZRLMainThread::RunPostponed(MethodOf<&TCallee::Tock>(&a), nullptr);
  TZRLMainThread::RunPostponed([&] { log.push_back("proc"); }, nullptr);
  // The inner call joins the queue while the drain is at work, and it must be neither lost nor run
  // ahead of calls queued earlier.
  TZRLMainThread::RunPostponed([&] {
    log.push_back("queues another");
    TZRLMainThread::RunPostponed([&] { log.push_back("queued meanwhile"); }, nullptr);
  }, nullptr);
  // Still just the entry of the immediate run: postponing defers a call even when the main thread
  // itself asks for it.
  EXPECT_EQ(log.size(), 1u);
  DispatchAll();
  EXPECT_EQ(log, (TLog{"a.Tick", "a.Tock", "proc", "queues another", "queued meanwhile"}));
}

TEST(MainThread, UnsubscribeDropsByMethodForEveryObjectOrByReceiver) {
  TLog log;
  TCallee a(log, "a");
  TCallee b(log, "b");
  // Receivers are mere identities here: their addresses are compared, and their values play no
  // part.
  int receiver1 = 0, receiver2 = 0;
  TZRLMainThread::RunPostponed(MethodOf<&TCallee::Tick>(&a), &receiver1);
  TZRLMainThread::RunPostponed(MethodOf<&TCallee::Tock>(&a), &receiver2);
  TZRLMainThread::RunPostponed(MethodOf<&TCallee::Tick>(&b), &receiver2);
  TZRLMainThread::RunPostponed(MethodOf<&TCallee::Tock>(&b), &receiver1);
  TZRLMainThread::RunPostponed([&] { log.push_back("proc"); }, &receiver1);
  TZRLMainThread::RunPostponed([&] { log.push_back("no receiver"); }, nullptr);

  TZRLMainThread::Unsubscribe(MethodOf<&TCallee::Tick>(&b));  // a's Tick goes too
  // A null receiver is a receiver like the others: it drops the calls queued with nullptr and
  // leaves the rest.
  TZRLMainThread::Unsubscribe(nullptr);
  DispatchAll();
  // Of six calls, both Ticks went by method and the last one by its null receiver. The remaining
  // three keep their order.
  EXPECT_EQ(log, (TLog{"a.Tock", "b.Tock", "proc"}));

  log.clear();
  TZRLMainThread::RunPostponed(MethodOf<&TCallee::Tick>(&a), &receiver1);
  TZRLMainThread::RunPostponed(MethodOf<&TCallee::Tock>(&a), &receiver2);
  TZRLMainThread::RunPostponed(MethodOf<&TCallee::Tock>(&b), &receiver1);
  TZRLMainThread::RunPostponed(MethodOf<&TCallee::Tick>(&b), &receiver2);
  TZRLMainThread::Unsubscribe(&receiver1);
  DispatchAll();
  // Removing receiver1 took a's Tick and b's Tock, so methods do not matter when a receiver is
  // named.
  EXPECT_EQ(log, (TLog{"a.Tock", "b.Tick"}));
}

TEST(MainThread, ARaisingPostponedCallEndsItsDrainAndTheRestRunOnTheNextPass) {
  TLog log;
  // The two ways to drain the queue have to treat an error alike, so the same three calls go
  // through both.
  for (const bool byCheckSynchronize : {false, true}) {
    SCOPED_TRACE(byCheckSynchronize ? "CheckSynchronize" : "message loop");
    log.clear();
    TZRLMainThread::RunPostponed([&] { log.push_back("first"); }, nullptr);
    TZRLMainThread::RunPostponed([] { throw EAbort(u"stop"); }, nullptr);
    TZRLMainThread::RunPostponed([&] { log.push_back("third"); }, nullptr);
    if (byCheckSynchronize) {
      ExpectRaises<EAbort>([] { TZRLMainThread::CheckSynchronize(); }, u"stop");
    } else {
      TMsg msg;
      // Takes a single message, so that the exception comes out of this one dispatch and the
      // remaining messages stay for DispatchAll.
      ASSERT_TRUE(PeekMessage(msg, nullptr, PM_REMOVE));
      ExpectRaises<EAbort>([&] { DispatchMessage(msg); }, u"stop");
    }
    // The failing call is already off the queue and does not run again, while "third" is still
    // waiting.
    EXPECT_EQ(log, TLog{"first"});
    DispatchAll();  // the messages left and the one the failed drain posted
    EXPECT_EQ(log, (TLog{"first", "third"}));
    EXPECT_TRUE(QueueEmpty());
  }
}

TEST(MainThread, CheckSynchronizeRunsTheQueueOnTheMainThreadOnly) {
  bool ran = false;
  TZRLMainThread::RunPostponed([&] { ran = true; }, nullptr);
  UnicodeString error;
  std::thread([&] {
    // An exception that left the thread function would end the process, so the message is kept in
    // a variable. Reading it after join needs no lock.
    try {
      TZRLMainThread::CheckSynchronize();
    } catch (const EInvalidArgument& E) {
      error = E.Message();
    }
  }).join();
  EXPECT_EQ(error, u"TZRLMainThread");
  EXPECT_FALSE(ran);
  TZRLMainThread::CheckSynchronize();
  EXPECT_TRUE(ran);
  DispatchAll();  // the WM_USER that finds the queue drained does nothing
}

TEST(MainThread, AWorkersWaitingRunIsServedByAMainThreadWaitAndHandsBackItsException) {
  TOwned<TZRLEvent> done = MakeOwned<TZRLEvent>();
  std::thread::id ranOn;
  UnicodeString error;
  std::thread worker([&] {
    TZRLMainThread::RunImmediately([&] { ranOn = std::this_thread::get_id(); });
    try {
      TZRLMainThread::RunImmediately([] { throw EInvalidOperation(u"refused on the main thread"); });
    } catch (const EInvalidOperation& E) {
      error = E.Message();
    }
    // Signals after both calls have returned, so the main thread keeps waiting, and serving, until
    // the second one is done.
    done->Signal();
  });
  // This wait is what runs the worker's calls. It has to come before join, which serves nothing:
  // the worker would wait for the main thread and the main thread for the worker.
  EXPECT_TRUE(done->WaitFor(INFINITE));
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(error, u"refused on the main thread");
  EXPECT_TRUE(QueueEmpty());  // nothing posted on the way
}

TEST(MainThread, ShutdownFreesQueuedCallsUncalledRaisesAndIgnoresLaterCalls) {
  bool ran = false;
  TZRLMainThread::RunPostponed([&] { ran = true; }, nullptr);
  TZRLMainThread::RunPostponed([] {}, nullptr);
  // The calls still queued make the shutdown raise, with the name of the list as its message. The
  // checks below show that it is carried through all the same.
  ExpectRaises<EInvalidOperation>([] { FinalizeZRLBase(); }, u"TList<ZRL.Threading.TZRLMainThread.PSynchronizeRecord>");
  EXPECT_EQ(zrMessageWindow(), nullptr);
  EXPECT_TRUE(QueueEmpty());  // the call window went first, and its message with it

  bool late = false;
  TZRLMainThread::RunPostponed([&] { late = true; }, nullptr);
  // The join returns only if a waiting call made after the shutdown comes back at once instead of
  // blocking for a main thread that no longer serves it.
  std::thread([&] { TZRLMainThread::RunImmediately([&] { late = true; }); }).join();
  DispatchAll();
  EXPECT_FALSE(ran);
  EXPECT_FALSE(late);
  // Starts the base again, because later tests use the shared window and the queue.
  InitializeZRLBase();
}

TEST(MainThread, ShuttingDownReleasesAWorkerBlockedInAWaitingCall) {
  bool ran = false;
  std::thread worker([&] { TZRLMainThread::RunImmediately([&] { ran = true; }); });
  TOwned<TZRLEvent> never = MakeOwned<TZRLEvent>();
  // Returns once the worker's call has arrived, without running it. The shutdown below therefore
  // surely meets a worker that is already blocked.
  ASSERT_EQ(WaitForHandleOrSentCall(never->Handle(), INFINITE), mwSentCall);
  FinalizeZRLBase();
  // Ends only when the shutdown lets the worker go; ran then shows that its call was dropped and
  // not run.
  worker.join();
  EXPECT_FALSE(ran);
  InitializeZRLBase();
}

TEST(MainThreadWait, SlicesOfAtMostAHundredMillisecondsServeAWorkerMeanwhile) {
  TManualClock clock(0xFFFFFF00u);  // the wait crosses the tick count's wrap
  SetTickClock(&clock);
  TOwned<TZRLEvent> never = MakeOwned<TZRLEvent>();
  std::vector<uint32_t> slices;
  bool served = false;
  bool postponedRan = false;
  TZRLMainThread::RunPostponed([&] { postponedRan = true; }, nullptr);
  // Moves the clock from a second thread, since the main thread is inside the wait. WaitForSleeper
  // yields the length of the sleep the main thread has entered, so each step starts when the wait
  // is really sleeping.
  std::thread driver([&] {
    slices.push_back(clock.WaitForSleeper());
    clock.Advance(100);
    slices.push_back(clock.WaitForSleeper());
    // The join completes once the main thread has run the call, which interrupts the slice without
    // the clock moving.
    std::thread([&] { TZRLMainThread::RunImmediately([&] { served = true; }); }).join();
    slices.push_back(clock.WaitForSleeper());  // the same slice again after serving
    clock.Advance(100);
    slices.push_back(clock.WaitForSleeper());
    clock.Advance(50);
  });
  EXPECT_EQ(zrWaitForHandle(never->Handle(), 250), wrTimeout);
  driver.join();
  // The clock is a local variable, so it is unhooked before it goes out of scope.
  SetTickClock(nullptr);
  EXPECT_TRUE(served);
  EXPECT_FALSE(postponedRan);  // only the loop runs those
  // A wait of 250 is cut into 100, 100 and 50. The third entry is the second slice begun afresh at
  // its full length, because no time passed while the worker was served.
  EXPECT_EQ(slices, (std::vector<uint32_t>{100, 100, 100, 50}));
  DispatchAll();
  EXPECT_TRUE(postponedRan);
}

TEST(MainThreadWait, TimeOutZeroLooksOnlyOffTheMainThread) {
  TOwned<TZRLEvent> signaled = MakeOwned<TZRLEvent>(true, true);
  // On the main thread a time-out of zero reports wrTimeout even for a signaled event.
  // WaitForNoSynchronize does look at it, and so does the same function on another thread.
  EXPECT_EQ(zrWaitForHandle(signaled->Handle(), 0), wrTimeout);
  EXPECT_FALSE(signaled->WaitFor(0));
  EXPECT_TRUE(signaled->WaitForNoSynchronize(0));
  TWaitResult offMain = wrError;
  std::thread([&] { offMain = zrWaitForHandle(signaled->Handle(), 0); }).join();
  EXPECT_EQ(offMain, wrSignaled);
}

namespace {
// Logs the handlers offered a message; a handler can handle it or remove itself.
struct THandlers {
  TLog Log;
  TZRLMessageWindow* Window = nullptr;
  void Make(const std::string& AName, TZRLMessageWindowHandler& AHandler, bool AHandles, bool ARemoves = false) {
    // Captures the handler variable by reference, because it is assigned only after the lambda is
    // made and is needed for the removal. The variable and this struct must stay alive for as long
    // as the window holds the handler.
    AHandler = TZRLMessageWindowHandler::FromCallable([=, this, &AHandler](TMessage& AMessage, bool& AHandled) {
      Log.push_back(AName);
      if (AHandles) {
        // Differs from the 0 of default handling, so the sender can see who answered.
        AMessage.Result = 5;
        AHandled = true;
      }
      if (ARemoves) Window->HandlerRemove(AHandler);
    });
  }
};
}  // namespace

TEST(MessageWindow, HandlersAreOfferedTheMessageLastAddedFirstUntilOneHandlesIt) {
  TZRLMessageWindow* window = zrMessageWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetClassName(window->Handle()), u"TZRLMessageWindow");
  EXPECT_TRUE(IsMessageOnlyWindow(window->Handle()));
  THandlers handlers{{}, window};
  TZRLMessageWindowHandler a, b, c, removesItself;
  handlers.Make("A", a, false);
  handlers.Make("B", b, true);
  handlers.Make("C", c, false);
  handlers.Make("R", removesItself, false, true);
  // The same handler is added twice on purpose: the list keeps duplicates, and one removal takes
  // out one entry.
  for (const auto* handler : {&a, &b, &c, &removesItself, &removesItself}) window->HandlerAdd(*handler);

  EXPECT_EQ(SendMessage(window->Handle(), WM_USER + 50, 0, 0), 5);  // B's result, not the default's
  // R, offered first as the last added, removes the first equal entry: the other R, not yet offered.
  EXPECT_EQ(handlers.Log, (TLog{"R", "C", "B"}));

  handlers.Log.clear();
  window->HandlerRemove(b);
  window->HandlerRemove(b);  // nothing: gone already
  EXPECT_EQ(SendMessage(window->Handle(), WM_USER + 50, 0, 0), 0);
  EXPECT_EQ(handlers.Log, (TLog{"R", "C", "A"}));  // the R left removes itself
  // The window is shared and outlives this test, while the handlers are local, so the remaining
  // ones are taken out. B is gone already, and both entries of R removed themselves.
  window->HandlerRemove(a);
  window->HandlerRemove(c);
}

TEST(MessageWindow, RegisteredMessagesKeepTheirNumbers) {
  TOwned<TZRLMessageWindow> window = MakeOwned<TZRLMessageWindow>();
  // Numbering begins at WM_USER + 1, that is 1024 + 1. Asking for a known name returns its number
  // and uses up no new one.
  EXPECT_EQ(window->RegisterMessage(u"First"), 1025u);
  EXPECT_EQ(window->RegisterMessage(u"Second"), 1026u);
  EXPECT_EQ(window->RegisterMessage(u"First"), 1025u);
}

TEST(MessageWindow, AWindowIsMadeOnTheMainThreadOnly) {
  TOwned<TZRLMessageWindow> own = MakeOwned<TZRLMessageWindow>();
  EXPECT_TRUE(IsWindow(own->Handle()));
  // Copied beforehand, because the window object is gone after Free while its handle is still to
  // be checked.
  const HWND handle = own->Handle();
  own.Free();
  EXPECT_FALSE(IsWindow(handle));

  UnicodeString error;
  std::thread([&] {
    try {
      MakeOwned<TZRLMessageWindow>();
    } catch (const EInvalidOperation& E) {
      error = E.Message();
    }
  }).join();
  EXPECT_EQ(error, u"Cannot create window in non-main thread");
}

TEST(UtilityWindows, BothFormsAndAClassWithItsOwnProcedure) {
  // The 9 is a marker: had the utility window kept this procedure, the message sent to it below
  // would return 9 and not 0.
  RegisterClass(u"Utility.Owned", TWindowProc::FromCallable([](HWND, uint32_t, WPARAM, LPARAM) -> LRESULT { return 9; }));
  int received = 0;
  const TWndMethod proc = TWndMethod::FromCallable([&](TMessage& AMessage) {
    ++received;
    AMessage.Result = 3;
  });
  const HWND shown = zrCreateUtilityWindow(u"Utility.Owned", u"caption", false, {});
  const HWND hidden = zrCreateUtilityWindow(u"Utility.Owned", proc);
  EXPECT_EQ(GetWindowText(shown), u"caption");
  EXPECT_FALSE(IsMessageOnlyWindow(shown));
  EXPECT_TRUE(IsMessageOnlyWindow(hidden));
  EXPECT_EQ(SendMessage(shown, WM_USER, 0, 0), 0);  // the class was registered anew with the default procedure
  EXPECT_EQ(SendMessage(hidden, WM_USER, 0, 0), 3);
  // Creating the hidden window does not count, and neither does the message sent to the other one:
  // the procedure is called for the message sent to its own window.
  EXPECT_EQ(received, 1);

  // Starts with 77 in the result, so the 0 afterwards shows that the default procedure wrote it.
  TMessage message{WM_USER, 0, 0, 77};
  zrDefaultWindowProc(hidden, message);
  EXPECT_EQ(message.Result, 0);
  zrDestroyUtilityWindow(shown);
  zrDestroyUtilityWindow(hidden);
  // Destroying a null handle is accepted and does nothing that the test would notice.
  zrDestroyUtilityWindow(nullptr);
  EXPECT_FALSE(IsWindow(hidden));
}
