// Forms on the fixture's display, bare and under the window managers: a modal dialog over its owner
// takes the keyboard, the owner takes no clicks, and the activation settles without a loop.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Exceptions.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "X11Fixture.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/XlibWrapper.h"

// Takes Enter through CM_DIALOGCHAR and closes its form with mrOk: a default button.
class TDefaultProbe : public TCustomControl {
  ZRL_CLASS(TDefaultProbe, TCustomControl)

 public:
  using TCustomControl::TCustomControl;
  void Dispatch(TMessage& AMessage) override {
    if (AMessage.Msg == CM_DIALOGCHAR && AMessage.WParam == 13) {
      if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(mrOk);
      AMessage.Result = 1;
      return;
    }
    inherited::Dispatch(AMessage);
  }
};
ZRL_IMPLEMENT_CLASS(TDefaultProbe)

namespace {

class X11Forms : public TX11BackendFixture {
 protected:
  void SetUp() override {
    TX11BackendFixture::SetUp();
    FApplication = MakeOwned<TApplication>(nullptr);
  }
  void TearDown() override {
    FApplication.reset();
    TX11BackendFixture::TearDown();
  }
  void ServeQueue() override {
    FApplication->ProcessMessages();
    ASSERT_FALSE(FApplication->Terminated());
  }
  // Serves the loop for an idle second: what comes meanwhile is what a settled program still does.
  void PumpIdleSecond() {
    const auto end = TClock::now() + std::chrono::seconds(1);
    PumpUntil([&] { return TClock::now() >= end; });
  }
  bool Viewable(TWinControl* AControl) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(FUser, FBackend->NativeWindow(AControl->Handle()), &attributes) &&
           attributes.map_state == IsViewable;
  }
  bool XFocusIs(TWinControl* AControl) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(FUser, &focus, &revert);
    return focus == FBackend->NativeWindow(AControl->Handle());
  }
  bool Settled(TCustomForm* AForm) {
    return Viewable(AForm) && XFocusIs(AForm) && GetActiveWindow() == AForm->Handle() && AForm->Active();
  }

  TOwned<TApplication> FApplication;
};

TEST_F(X11Forms, AModalDialogHoldsTheKeyboardAndItsOwnerTakesNoClicks) {
  TForm* main = FApplication->CreateForm<TForm>();
  main->SetBounds(100, 100, 400, 300);
  main->SetCaption(u"Owner");
  int32_t ownerClicks = 0;
  main->OnMouseDown = TMouseEvent::FromCallable(
      [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++ownerClicks; });
  main->Show();
  ASSERT_TRUE(PumpUntil([&] { return Settled(main); }));

  auto* dialog = MakeOwned<TForm>(main).release();
  dialog->SetBorderStyle(bsDialog);
  dialog->SetPosition(poOwnerFormCenter);
  dialog->SetBounds(0, 0, 200, 100);
  auto* probe = MakeOwned<TDefaultProbe>(dialog).release();
  probe->SetParent(dialog);
  probe->SetBounds(10, 10, 80, 30);
  probe->SetTabStop(true);

  int32_t activations = 0;
  const uint32_t observer = FApplication->AddSentMessageObserver([&](HWND, uint32_t AMsg, WPARAM, LPARAM) {
    if (AMsg == WM_ACTIVATE || AMsg == WM_NCACTIVATE || AMsg == WM_SETFOCUS || AMsg == WM_KILLFOCUS) ++activations;
  });
  bool checked = false;
  TModalResult result = mrNone;
  // The checks run inside the modal loop, the first time it is idle.
  FApplication->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool& ADone) {
    if (checked || !dialog->Modal()) return;
    checked = true;
    ADone = false;
    ASSERT_TRUE(PumpUntil([&] { return Settled(dialog) && probe->Focused(); }));
    // Centred on its owner.
    EXPECT_EQ(dialog->BoundsRect(), TRect(200, 200, 400, 300));
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(FUser, FBackend->NativeWindow(dialog->Handle()), DefaultRootWindow(FUser), 0, 0, &x, &y,
                          &child);
    EXPECT_EQ(TPoint(x, y), TPoint(200, 200));
    EXPECT_FALSE(IsWindowEnabled(main->Handle()));
    activations = 0;
    PumpIdleSecond();
    EXPECT_EQ(activations, 0) << "the activation went round while the dialog was open";

    // A click on the owner, outside the dialog, changes nothing.
    XTestFakeMotionEvent(FUser, -1, 120, 120, CurrentTime);
    XTestFakeButtonEvent(FUser, 1, Xlib::TrueValue, CurrentTime);
    XTestFakeButtonEvent(FUser, 1, Xlib::FalseValue, CurrentTime);
    PumpIdleSecond();
    EXPECT_EQ(ownerClicks, 0);
    // A window manager may give the server's focus to the owner; the program's activation and its
    // keyboard stay with the dialog, and nothing goes round.
    activations = 0;
    PumpIdleSecond();
    EXPECT_EQ(activations, 0);
    EXPECT_EQ(GetActiveWindow(), dialog->Handle());
    EXPECT_TRUE(dialog->Active());
    EXPECT_TRUE(probe->Focused());

    // Enter reaches the dialog's default control.
    const KeyCode enter = XKeysymToKeycode(FUser, XK_Return);
    XTestFakeKeyEvent(FUser, enter, Xlib::TrueValue, CurrentTime);
    XTestFakeKeyEvent(FUser, enter, Xlib::FalseValue, CurrentTime);
    ASSERT_TRUE(PumpUntil([&] { return dialog->ModalResult() == mrOk; }));
  });
  result = dialog->ShowModal();
  EXPECT_EQ(result, mrOk);
  EXPECT_TRUE(checked);
  EXPECT_FALSE(dialog->Visible());
  EXPECT_TRUE(IsWindowEnabled(main->Handle()));
  ASSERT_TRUE(PumpUntil([&] { return Settled(main); }));
  activations = 0;
  PumpIdleSecond();
  EXPECT_EQ(activations, 0);
  EXPECT_TRUE(Settled(main));
  FApplication->OnIdle = {};
  FApplication->RemoveSentMessageObserver(observer);
  main->OnMouseDown = {};
}

TEST_F(X11Forms, ARaiseInOnResizeAfterAnotherClientsResizeReachesOnExceptionAndTheLoopGoesOn) {
  TForm* main = FApplication->CreateForm<TForm>();
  main->SetBounds(100, 100, 300, 200);
  std::vector<std::string> errors;
  FApplication->OnException =
      TExceptionEvent::FromCallable([&](TObject*, const std::exception& E) { errors.push_back(E.what()); });
  int32_t clicks = 0;
  main->OnMouseDown = TMouseEvent::FromCallable([&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++clicks; });
  main->Show();
  ASSERT_TRUE(PumpUntil([&] { return Viewable(main); }));
  main->OnResize = TNotifyEvent::FromCallable([](TObject*) { throw EInvalidOperation(u"resize refused"); });
  XResizeWindow(FUser, FBackend->NativeWindow(main->Handle()), 360, 250);
  ASSERT_TRUE(PumpUntil([&] { return !errors.empty() && main->Width() == 360; }));
  EXPECT_EQ(errors.front(), "resize refused");
  EXPECT_EQ(main->Height(), 250);
  // The loop goes on: a click still comes.
  main->OnResize = TNotifyEvent();
  XTestFakeMotionEvent(FUser, -1, main->Left() + 50, main->Top() + 50, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::TrueValue, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::FalseValue, CurrentTime);
  EXPECT_TRUE(PumpUntil([&] { return clicks > 0; }));
  EXPECT_FALSE(FApplication->Terminated());
}

}  // namespace
