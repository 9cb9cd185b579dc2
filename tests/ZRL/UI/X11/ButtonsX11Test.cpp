// The library's buttons and scroll bar on a display, bare and under the window managers, with
// input through XTest: a press, a move off the button and a release that the program reads in one
// pass give no click and leave no capture; a button held down with Space lets go when another
// program takes the activation; a scroll bar's repeat stops when the mouse button comes up outside
// the window.

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "Platform/Windows/X11/X11Backend.h"
#include "Support/Environment.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.ScrollBar.h"
#include "ZRL/UI/ZRL.UILibrary.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/XlibWrapper.h"

namespace {

using TClock = std::chrono::steady_clock;

class ButtonsOnX11 : public testing::Test {
 protected:
  void SetUp() override {
    FinalizeZRLUI();
    FBackend = std::make_unique<TX11Backend>();
    InitializeZRLUI(FBackend.get());
    FUser = XOpenDisplay(nullptr);
    ASSERT_NE(FUser, nullptr);
    FApplication = MakeOwned<TApplication>(nullptr);
    FForm = FApplication->CreateForm<TForm>();
    FForm->SetBounds(100, 100, 320, 200);
    FForm->SetCaption(u"Buttons");
    FForm->OnMouseMove = TMouseMoveEvent::FromCallable([this](TObject*, TShiftState, int32_t, int32_t) { ++FFormMoves; });
    FForm->Show();
    ASSERT_TRUE(PumpUntil([this] { return Active(FForm); })) << "the form did not come up";
  }
  void TearDown() override {
    for (Window window : FOtherWindows) XDestroyWindow(FUser, window);
    FApplication.reset();
    FinalizeZRLUI();
    FBackend.reset();
    if (FUser) XCloseDisplay(FUser);
    InitializeZRLUI();
  }

  bool UnderWindowManager() const { return std::getenv("SKINEDITOR_TEST_WM") != nullptr; }

  // Serves the program's loop and the other client's events until ADone answers true; false after
  // 60 s. The poll wakes for either connection.
  bool PumpUntil(const std::function<bool()>& ADone) {
    const auto deadline = TClock::now() + std::chrono::seconds(60);
    XFlush(FUser);
    while (TClock::now() < deadline) {
      FApplication->ProcessMessages();
      while (XPending(FUser) > 0) {
        XEvent event;
        XNextEvent(FUser, &event);
      }
      if (ADone()) return true;
      pollfd entries[] = {{FBackend->EventDescriptor(), POLLIN, 0}, {ConnectionNumber(FUser), POLLIN, 0}};
      ::poll(entries, 2, 10);
    }
    return false;
  }

  // Another program's window, placed where asked.
  Window OtherWindow(const TRect& R) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x808080;
    attributes.event_mask = StructureNotifyMask;
    const Window window =
        XCreateWindow(FUser, DefaultRootWindow(FUser), R.Left, R.Top, static_cast<unsigned>(R.Width()),
                      static_cast<unsigned>(R.Height()), 0, CopyFromParent, InputOutput, nullptr,
                      CWBackPixel | CWEventMask, &attributes);
    XStoreName(FUser, window, "Another program");
    XSizeHints hints{};
    hints.flags = USPosition | PPosition;
    hints.x = R.Left;
    hints.y = R.Top;
    XSetWMNormalHints(FUser, window, &hints);
    XMapWindow(FUser, window);
    FOtherWindows.push_back(window);
    return window;
  }
  bool OtherViewable(Window AWindow) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(FUser, AWindow, &attributes) && attributes.map_state == IsViewable;
  }
  // Another program takes the activation: through the window manager where one runs.
  void Activate(Window AWindow) {
    if (UnderWindowManager()) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = AWindow;
      event.xclient.message_type = XInternAtom(FUser, "_NET_ACTIVE_WINDOW", Xlib::FalseValue);
      event.xclient.format = 32;
      event.xclient.data.l[0] = 2;
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(FUser, DefaultRootWindow(FUser), Xlib::FalseValue, SubstructureRedirectMask | SubstructureNotifyMask,
                 &event);
    } else {
      XSetInputFocus(FUser, AWindow, RevertToParent, CurrentTime);
    }
    XFlush(FUser);
  }

  Window Native(TWinControl* AControl) { return FBackend->NativeWindow(AControl->Handle()); }
  bool Active(TCustomForm* AForm) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(FUser, &focus, &revert);
    return AForm->HandleAllocated() && OtherViewable(Native(AForm)) && focus == Native(AForm) &&
           GetActiveWindow() == AForm->Handle();
  }
  // A point of a control on the root.
  TPoint OnRoot(TControl* AControl, const TPoint& P) {
    Window child = 0;
    int x = 0, y = 0;
    const TPoint inForm = AControl->ClientToParent(P, FForm);
    XTranslateCoordinates(FUser, Native(FForm), DefaultRootWindow(FUser), inForm.X, inForm.Y, &x, &y, &child);
    return TPoint(x, y);
  }
  // The mouse moves over the form after whatever was sent before: once the form has seen it, the
  // program has read everything before it.
  bool ReadUpTo() {
    const int32_t moves = FFormMoves;
    const TPoint at = OnRoot(FForm, TPoint(300, 180));
    XTestFakeMotionEvent(FUser, -1, at.X, at.Y, CurrentTime);
    XTestFakeMotionEvent(FUser, -1, at.X + 1, at.Y, CurrentTime);
    return PumpUntil([&] { return FFormMoves > moves; });
  }

  TEnvironmentGuard FNoBus{"DBUS_SESSION_BUS_ADDRESS", ""};
  std::unique_ptr<TX11Backend> FBackend;
  Display* FUser = nullptr;
  TOwned<TApplication> FApplication;
  TForm* FForm = nullptr;
  std::vector<Window> FOtherWindows;
  int32_t FFormMoves = 0;
};

TZRLSimpleButton* MakeButton(TForm* AForm, int32_t& AClicks) {
  auto* button = MakeOwned<TZRLSimpleButton>(AForm).release();
  button->SetParent(AForm);
  button->SetCaption(u"OK");
  button->SetBounds(20, 20, 100, 25);
  button->OnClick = TNotifyEvent::FromCallable([&AClicks](TObject*) { ++AClicks; });
  return button;
}

}  // namespace

TEST_F(ButtonsOnX11, APressAMoveOffAndAReleaseReadInOnePassGiveNoClickAndLeaveNoCapture) {
  int32_t clicks = 0;
  int32_t releases = 0;
  TZRLSimpleButton* button = MakeButton(FForm, clicks);
  button->OnMouseUp = TMouseEvent::FromCallable(
      [&releases](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++releases; });
  ASSERT_TRUE(PumpUntil([&] { return button->HandleAllocated() && IsWindowVisible(button->Handle()); }));
  const TPoint inside = OnRoot(button, TPoint(50, 12));
  const TPoint outside = OnRoot(FForm, TPoint(600, 400));
  // All four are at the server before the program reads any of them.
  XTestFakeMotionEvent(FUser, -1, inside.X, inside.Y, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::TrueValue, CurrentTime);
  XTestFakeMotionEvent(FUser, -1, outside.X, outside.Y, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::FalseValue, CurrentTime);
  XSync(FUser, Xlib::FalseValue);
  ASSERT_TRUE(PumpUntil([&] { return releases == 1; })) << "the release did not reach the button";
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(button->ViewInfo()->IsPressed());

  // The same press and release inside click.
  XTestFakeMotionEvent(FUser, -1, inside.X, inside.Y, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::TrueValue, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::FalseValue, CurrentTime);
  EXPECT_TRUE(PumpUntil([&] { return clicks == 1; }));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ButtonsOnX11, AButtonHeldWithSpaceLetsGoWhenAnotherProgramTakesTheActivation) {
  int32_t clicks = 0;
  TZRLSimpleButton* button = MakeButton(FForm, clicks);
  button->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return button->Focused() && Active(FForm); }));
  const KeyCode space = XKeysymToKeycode(FUser, XK_space);
  XTestFakeKeyEvent(FUser, space, Xlib::TrueValue, CurrentTime);
  ASSERT_TRUE(PumpUntil([&] { return button->ViewInfo()->State() == absPressed; })) << "Space did not press it";

  const Window other = OtherWindow(TRect(500, 500, 620, 600));
  ASSERT_TRUE(PumpUntil([&] { return OtherViewable(other); }));
  EXPECT_TRUE(PumpUntil([&] {
    // Until it is viewable and the window manager has taken it in, a request may go unheard.
    Activate(other);
    return GetActiveWindow() != FForm->Handle();
  })) << "the program kept the activation";
  EXPECT_TRUE(PumpUntil([&] { return !button->ViewInfo()->IsPressed(); })) << "still pressed";
  EXPECT_NE(button->ViewInfo()->State(), absPressed);

  // Space comes up in the other program's window: no click here, now or later.
  XTestFakeKeyEvent(FUser, space, Xlib::FalseValue, CurrentTime);
  ASSERT_TRUE(ReadUpTo());
  EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonsOnX11, AScrollBarsRepeatStopsWhenTheButtonComesUpOutsideTheWindow) {
  auto* bar = MakeOwned<TZRLScrollBar>(FForm).release();
  bar->SetKind(sbVertical);
  bar->SetParent(FForm);
  bar->SetBounds(280, 10, 15, 170);
  bar->SetScrollParams(0, 1000, 0, 10);
  std::vector<TScrollCode> steps;
  bar->OnScroll = TScrollEvent::FromCallable([&steps](TObject*, TScrollCode ACode, int32_t&) { steps.push_back(ACode); });
  const TPoint lineDown = OnRoot(bar, TPoint(7, bar->Height() - 5));
  XTestFakeMotionEvent(FUser, -1, lineDown.X, lineDown.Y, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::TrueValue, CurrentTime);
  // Once at once, after 400 ms and every 60 ms on.
  ASSERT_TRUE(PumpUntil([&] { return steps.size() >= 3; })) << "the line-down button did not repeat";
  EXPECT_EQ(steps[0], scLineDown);
  EXPECT_EQ(bar->ViewInfo()->PressedPart(), sbpLineDown);

  const TPoint outside = OnRoot(FForm, TPoint(600, 400));
  XTestFakeMotionEvent(FUser, -1, outside.X, outside.Y, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::FalseValue, CurrentTime);
  ASSERT_TRUE(PumpUntil([&] { return !steps.empty() && steps.back() == scEndScroll; })) << "the press did not end";
  EXPECT_EQ(bar->ViewInfo()->PressedPart(), sbpNone);
  EXPECT_FALSE(bar->Controller()->Timer()->Enabled());
  EXPECT_EQ(GetCapture(), nullptr);
}
