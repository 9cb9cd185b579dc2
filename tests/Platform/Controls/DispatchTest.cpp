// Dispatch that survives its handlers, headless, with the input injected through the backend and
// delivered by the application's loop: handlers that free what is handling their message, that
// raise, that free the next listener of a list, and a modal loop whose form goes inside it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "Platform/Controls/Forms.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"

namespace {

class Dispatch : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    FApplication->OnException = TExceptionEvent::FromCallable(
        [this](TObject*, const std::exception& E) { FErrors.push_back(E.what()); });
    FForm = MakeForm({100, 100, 300, 250});
    FForm->Show();
    Pump();
  }

  TForm* FForm = nullptr;
  std::vector<std::string> FErrors;
};

// ---- A handler that frees what handles its message ----

enum class TFreeing { Now, Later };

struct TVictimCase {
  const char* Name;
  const char* Busy;  // how the refusal names the control that handles the message
};

TEST_F(Dispatch, AHandlerThatFreesWhatHandlesItsMessageIsRefusedAndFreeLaterWaitsForTheDispatch) {
  const TVictimCase cases[] = {
      {"a control freed by its own click", "Cannot free a TCustomControl while it handles message 0x0202"},
      {"a panel freed by its graphic child's click", "Cannot free a TCustomControl while it handles message 0x0202"},
      {"the focused control freed by the form's key preview", "Cannot free a TCustomControl while it handles message 0x0100"},
  };
  for (const TFreeing freeing : {TFreeing::Now, TFreeing::Later}) {
    for (size_t index = 0; index < std::size(cases); ++index) {
      const TVictimCase& c = cases[index];
      SCOPED_TRACE(std::string(c.Name) + (freeing == TFreeing::Now ? ", freed now" : ", freed later"));
      FErrors.clear();
      auto* panel = Child<TCustomControl>(FForm, FForm, {10, 10, 110, 60});
      auto* box = Child<TGraphicControl>(FForm, panel, {10, 10, 50, 40});
      panel->SetTabStop(true);
      TComponentLink<TCustomControl> alive(panel);
      bool afterwards = false;  // the handler's caller went on with the control
      const auto free = [freeing, panel] {
        if (freeing == TFreeing::Now)
          Free(panel);
        else
          FreeLater(panel);
      };
      FForm->OnKeyDown = TKeyEvent();
      FForm->SetKeyPreview(false);
      switch (index) {
        case 0:
          panel->OnClick = TNotifyEvent::FromCallable([&](TObject*) { free(); });
          panel->OnMouseUp = TMouseEvent::FromCallable(
              [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { afterwards = true; });
          FBackend->Click({100 + 10 + 80, 100 + 10 + 5});
          break;
        case 1:
          box->OnClick = TNotifyEvent::FromCallable([&](TObject*) { free(); });
          box->OnMouseUp = TMouseEvent::FromCallable(
              [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { afterwards = true; });
          FBackend->Click({100 + 10 + 20, 100 + 10 + 20});
          break;
        default:
          panel->SetFocus();
          Pump();
          FForm->SetKeyPreview(true);
          FForm->OnKeyDown = TKeyEvent::FromCallable([&](TObject*, uint16_t&, TShiftState) { free(); });
          panel->OnKeyDown = TKeyEvent::FromCallable([&](TObject*, uint16_t&, TShiftState) { afterwards = true; });
          FBackend->TypeKey('A', u"a");
          break;
      }
      Pump();
      // A refusal raises out of the handler; a free that waits lets its caller go on.
      EXPECT_EQ(afterwards, freeing == TFreeing::Later);
      if (freeing == TFreeing::Now) {
        ASSERT_EQ(FErrors.size(), 1u);
        EXPECT_EQ(FErrors[0], std::string(c.Busy) + ": free it with FreeLater");
        EXPECT_TRUE(alive);
        Free(panel);
      } else {
        EXPECT_TRUE(FErrors.empty());
        EXPECT_FALSE(alive);  // once the dispatch was over
      }
    }
  }
}

TEST_F(Dispatch, AFormFreedFromItsChildsHandlerWaitsForTheChild) {
  TForm* other = MakeForm({400, 100, 500, 200});
  auto* button = Child<TCustomControl>(other, other, {10, 10, 60, 40});
  other->Show();
  Pump();
  TComponentLink<TForm> alive(other);
  button->OnClick = TNotifyEvent::FromCallable([&](TObject*) { Free(other); });
  FBackend->Click({420, 120});
  Pump();
  ASSERT_EQ(FErrors.size(), 1u);
  EXPECT_EQ(FErrors[0], "Cannot free a TForm while its TCustomControl handles message 0x0202: free it with FreeLater");
  ASSERT_TRUE(alive);
  button->OnClick = TNotifyEvent::FromCallable([&](TObject*) { FreeLater(other); });
  FClock.Advance(1000);  // no double click
  FBackend->Click({420, 120});
  Pump();
  EXPECT_FALSE(alive);
}

// The application frees the forms it owns as it goes: freed from a handler, it would free its busy
// form under the form's dispatch, and itself under its loop. It is busy as they are.
TEST_F(Dispatch, AnApplicationFreedFromAHandlerOfItsFormOrLoopIsRefused) {
  auto* button = Child<TCustomControl>(FForm, FForm, {10, 10, 60, 40});
  TComponentLink<TForm> alive(FForm);
  TApplication* application = FApplication.get();
  const auto freeIt = [application] { Free(application); };
  struct TCase {
    const char* Handler;
    std::function<void()> Run;
    const char* Refusal;
  };
  const TCase cases[] = {
      {"a click on a control of its form",
       [&] {
         button->OnClick = TNotifyEvent::FromCallable([&](TObject*) { freeIt(); });
         FBackend->Click({120, 120});
         Pump();
       },
       "Cannot free a TApplication while its TCustomControl handles message 0x0202: free it with FreeLater"},
      {"its idle step",
       [&] {
         auto* events = MakeOwned<TApplicationEvents>(FForm).release();
         events->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) { freeIt(); });
         IdleStep();
         Free(events);
       },
       "Cannot free a TApplication while its message loop runs: free it with FreeLater"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Handler);
    FErrors.clear();
    c.Run();
    ASSERT_FALSE(FErrors.empty());
    EXPECT_EQ(FErrors[0], c.Refusal);
    ASSERT_TRUE(alive);
    EXPECT_EQ(FForm->Owner(), application);
  }
}

// ---- One catch boundary ----

TEST_F(Dispatch, WhatAWindowSystemEventsHandlerRaisesReachesOnExceptionAndTheLoopGoesOn) {
  // The activation the window system reports, and a window manager's resize: WM_SIZE and WM_MOVE
  // still come after the raise in taking the bounds.
  std::vector<uint32_t> sent;
  FApplication->AddSentMessageObserver([&](HWND AWnd, uint32_t AMsg, WPARAM, LPARAM) {
    if (AWnd == FForm->Handle() && (AMsg == WM_SIZE || AMsg == WM_MOVE)) sent.push_back(AMsg);
  });
  FBackend->ActivateOtherProgram();
  Pump();
  FForm->OnActivate = TNotifyEvent::FromCallable([](TObject*) { throw EInvalidOperation(u"activation refused"); });
  FBackend->Activate(FForm->Handle());
  FForm->OnResize = TNotifyEvent::FromCallable([](TObject*) { throw EInvalidOperation(u"resize refused"); });
  FBackend->MoveByWindowManager(FForm->Handle(), {120, 130, 420, 330});
  bool posted = false;
  FBackend->AfterInput([&] { posted = true; });
  for (int turn = 0; turn < 10 && !posted; ++turn) FApplication->HandleMessage();
  EXPECT_TRUE(posted);
  EXPECT_EQ(FErrors, (std::vector<std::string>{"activation refused", "resize refused"}));
  EXPECT_EQ(sent, (std::vector<uint32_t>{WM_SIZE, WM_MOVE}));
  EXPECT_EQ(FForm->BoundsRect(), TRect(120, 130, 420, 330));
  EXPECT_FALSE(FApplication->Terminated());
}

// ---- The forms unit's lists ----

TEST_F(Dispatch, ListenersFreedOrRemovedByAnEarlierOneAreNotCalled) {
  // Application events: an OnIdle frees the next one.
  auto* first = MakeOwned<TApplicationEvents>(FForm).release();
  auto* second = MakeOwned<TApplicationEvents>(FForm).release();
  bool secondIdle = false;
  first->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) { Free(second); });
  second->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) { secondIdle = true; });
  IdleStep();
  EXPECT_FALSE(secondIdle);

  // Shortcut handlers: the first removes the second.
  uint32_t removed = 0;
  bool secondShortCut = false;
  FForm->AddShortCutHandler([&](uint16_t, TShiftState) {
    FForm->RemoveShortCutHandler(removed);
    return false;
  });
  removed = FForm->AddShortCutHandler([&](uint16_t, TShiftState) { return secondShortCut = true; });
  Type('K', {VK_CONTROL});
  EXPECT_FALSE(secondShortCut);

  // A broadcast: the second child frees the first, and the third still hears it.
  auto* a = Child<TCustomControl>(FForm, FForm, {0, 0, 10, 10});
  auto* b = Child<TCustomControl>(FForm, FForm, {20, 0, 30, 10});
  auto* c = Child<TCustomControl>(FForm, FForm, {40, 0, 50, 10});
  bool cHeard = false;
  b->AddMessageFilter(TMessageFilter::FromCallable([&](TControl*, TMessage& AMessage, bool&) {
    if (AMessage.Msg == CM_DIALOGCHAR) Free(a);
  }));
  c->AddMessageFilter(TMessageFilter::FromCallable([&](TControl*, TMessage& AMessage, bool&) {
    if (AMessage.Msg == CM_DIALOGCHAR) cHeard = true;
  }));
  EXPECT_EQ(FForm->Perform(CM_DIALOGCHAR, 'x', 0), 0);
  EXPECT_TRUE(cHeard);
  EXPECT_TRUE(FErrors.empty());
}

// ---- Focus ----

TEST_F(Dispatch, TheScreenForgetsAFocusedControlThatWent) {
  auto* edit = Child<TCustomControl>(FForm, FForm, {10, 10, 60, 30});
  edit->SetTabStop(true);
  edit->SetFocus();
  Pump();
  ASSERT_EQ(FApplication->Screen()->ActiveControl(), edit);
  ASSERT_EQ(FForm->ActiveControl(), edit);
  Free(edit);
  EXPECT_EQ(FApplication->Screen()->ActiveControl(), nullptr);
  EXPECT_EQ(FForm->ActiveControl(), nullptr);
  Free(FForm);  // the screen reads nothing of the control that went
}

// ---- Message filters ----

TEST_F(Dispatch, MessageFiltersSeeMessagesFirstMayEndThemAndGoInAnyOrder) {
  auto* control = Child<TCustomControl>(FForm, FForm, {10, 10, 60, 30});
  std::vector<std::string> seen;
  struct TFilter {
    std::vector<std::string>* Seen;
    std::string Name;
    bool Ends = false;
    void Filter(TControl*, TMessage& AMessage, bool& AHandled) {
      if (AMessage.Msg != CM_HITTEST) return;
      Seen->push_back(Name);
      AHandled = Ends;
    }
  } one{&seen, "one"}, two{&seen, "two", true}, three{&seen, "three"};
  const auto filter = [](TFilter& F) { return MethodOf<&TFilter::Filter>(&F); };
  control->AddMessageFilter(filter(one));
  control->AddMessageFilter(filter(two));
  control->AddMessageFilter(filter(three));
  EXPECT_EQ(control->Perform(CM_HITTEST), 0);  // ended by "two": the control's own answer never came
  EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));
  seen.clear();
  control->RemoveMessageFilter(filter(one));
  control->RemoveMessageFilter(filter(two));
  EXPECT_EQ(control->Perform(CM_HITTEST), HTCLIENT);
  EXPECT_EQ(seen, (std::vector<std::string>{"three"}));
  control->RemoveMessageFilter(filter(three));
}

// ---- A modal loop whose form goes ----

TEST_F(Dispatch, AModalFormReleasedInsideItsLoopOutsideAnyDispatchEndsItWithCancel) {
  // A start-up dialog: ShowModal runs outside any dispatch.
  auto* dialog = MakeOwned<TForm>(nullptr).release();
  dialog->SetBounds(10, 10, 100, 80);
  bool destroyed = false;
  dialog->OnDestroy = TNotifyEvent::FromCallable([&](TObject*) { destroyed = true; });
  dialog->OnShow = TNotifyEvent::FromCallable([&](TObject*) { FBackend->AfterInput([dialog] { dialog->Release(); }); });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(IsWindowEnabled(FForm->Handle()));
  EXPECT_EQ(FApplication->ModalLevel(), 0);
}

}  // namespace
