// Forms on the fixture's display, bare and under the window managers: a modal dialog over its owner
// takes the keyboard, the owner takes no clicks, and the activation settles without a loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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

bool Has(const std::vector<std::string>& ANames, const std::string& AName) {
  return std::find(ANames.begin(), ANames.end(), AName) != ANames.end();
}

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

  // The atoms' names in a window's property of atoms.
  std::vector<std::string> AtomNames(TWinControl* AControl, const char* AProperty) {
    std::vector<std::string> names;
    for (const long atom : Longs(AControl, AProperty)) {
      char* name = XGetAtomName(FUser, static_cast<Atom>(atom));
      names.emplace_back(name ? name : "");
      if (name) XFree(name);
    }
    return names;
  }
  std::vector<long> Longs(TWinControl* AControl, const char* AProperty) {
    return LongsOf(FBackend->NativeWindow(AControl->Handle()), AProperty);
  }
  std::vector<long> RootLongs(const char* AProperty) { return LongsOf(DefaultRootWindow(FUser), AProperty); }
  std::vector<long> LongsOf(Window AWindow, const char* AProperty) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(FUser, AWindow, XInternAtom(FUser, AProperty, Xlib::FalseValue),
                           0, 64, Xlib::FalseValue, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Xlib::SuccessValue &&
        data && format == 32)
      values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data) XFree(data);
    return values;
  }
  // The window manager the fixture started ("openbox", "metacity"); empty on a bare display.
  static std::string WindowManager() {
    const char* name = std::getenv("SKINEDITOR_TEST_WM");
    return name ? name : "";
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
    // What window managers keep a modal dialog above its owner by: transient for it, and modal.
    const Window dialogWindow = FBackend->NativeWindow(dialog->Handle());
    Window transientFor = 0;
    XGetTransientForHint(FUser, dialogWindow, &transientFor);
    EXPECT_EQ(transientFor, FBackend->NativeWindow(main->Handle()));
    EXPECT_TRUE(Has(AtomNames(dialog, "_NET_WM_STATE"), "_NET_WM_STATE_MODAL"));
    activations = 0;
    PumpIdleSecond();
    EXPECT_EQ(activations, 0) << "the activation went round while the dialog was open";

    // A click on the owner, outside the dialog, reaches no control of it; a window manager that
    // gave the owner its focus for it sees the activation handed to the dialog.
    XTestFakeMotionEvent(FUser, -1, 120, 120, CurrentTime);
    XTestFakeButtonEvent(FUser, 1, Xlib::TrueValue, CurrentTime);
    XTestFakeButtonEvent(FUser, 1, Xlib::FalseValue, CurrentTime);
    if (!WindowManager().empty()) {
      EXPECT_TRUE(PumpUntil([&] {
        const std::vector<long> active = RootLongs("_NET_ACTIVE_WINDOW");
        return XFocusIs(dialog) && active.size() == 1 && static_cast<Window>(active.front()) == dialogWindow;
      })) << "the window manager's activation stayed off the dialog";
    }
    PumpIdleSecond();
    EXPECT_EQ(ownerClicks, 0);
    // Settled: the program's activation and its keyboard stay with the dialog, and nothing goes
    // round.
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


// What each border style tells a window manager: the window's type, and Motif hints that keep the
// minimise and maximise buttons off dialogs and tool windows; a window manager's own list of the
// actions it allows agrees.
TEST_F(X11Forms, BorderStylesGiveTheirWindowTypesAndMotifHints) {
  struct TCase {
    TFormBorderStyle Style;
    const char* Type;
    bool MinimizeAndMaximize;
  };
  const TCase cases[] = {
      {bsSizeable, "_NET_WM_WINDOW_TYPE_NORMAL", true},
      {bsDialog, "_NET_WM_WINDOW_TYPE_DIALOG", false},
      {bsToolWindow, "_NET_WM_WINDOW_TYPE_UTILITY", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Style));
    TOwned<TForm> form = MakeOwned<TForm>(nullptr);
    form->SetBorderStyle(c.Style);
    form->SetBounds(100, 100, 300, 200);
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return Viewable(form.get()); }));
    EXPECT_EQ(AtomNames(form.get(), "_NET_WM_WINDOW_TYPE"), std::vector<std::string>{c.Type});
    // Flags, functions, decorations: minimise 8 and maximise 16 among the functions, 32 and 64
    // among the decorations.
    const std::vector<long> motif = Longs(form.get(), "_MOTIF_WM_HINTS");
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_EQ((motif[1] & (8 | 16)) != 0, c.MinimizeAndMaximize);
    EXPECT_EQ((motif[2] & (32 | 64)) != 0, c.MinimizeAndMaximize);
    if (!WindowManager().empty()) {
      std::vector<std::string> allowed;
      ASSERT_TRUE(PumpUntil([&] { return !(allowed = AtomNames(form.get(), "_NET_WM_ALLOWED_ACTIONS")).empty(); }));
      EXPECT_EQ(Has(allowed, "_NET_WM_ACTION_MAXIMIZE_HORZ"), c.MinimizeAndMaximize);
      EXPECT_EQ(Has(allowed, "_NET_WM_ACTION_MAXIMIZE_VERT"), c.MinimizeAndMaximize);
      // Openbox keeps minimising for every window but menus, toolbars and the like, whatever the
      // Motif hints say (its own choice): a dialog or tool window there still minimises.
      if (WindowManager() != "openbox") {
        EXPECT_EQ(Has(allowed, "_NET_WM_ACTION_MINIMIZE"), c.MinimizeAndMaximize);
      }
    }
  }
}
