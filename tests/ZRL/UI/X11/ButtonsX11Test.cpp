// The library's buttons and scroll bar on a display, bare and under the window managers, with
// input through XTest: a press, a move off the button and a release that the program reads in one
// pass give no click and leave no capture; a button held down with Space lets go when another
// program takes the activation; a scroll bar's repeat stops when the mouse button comes up outside
// the window.

#include <gtest/gtest.h>

#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.ScrollBar.h"
// Last: its Xlib macros must not reach the headers above.
#include "UIOnDisplayFixture.h"

namespace {

class ButtonsOnX11 : public ProgramOnDisplayFixture {
 protected:
  void SetUp() override {
    ProgramOnDisplayFixture::SetUp();
    FForm = FApplication->CreateForm<TForm>();
    FForm->SetBounds(100, 100, 320, 200);
    FForm->SetCaption(u"Buttons");
    FForm->OnMouseMove = TMouseMoveEvent::FromCallable([this](TObject*, TShiftState, int32_t, int32_t) { ++FFormMoves; });
    FForm->Show();
    ASSERT_TRUE(PumpUntil([this] { return Active(FForm); })) << "the form did not come up";
  }

  // A point of a control on the root.
  TPoint OnRoot(TControl* AControl, const TPoint& P) {
    const TPoint inForm = AControl->ClientToParent(P, FForm);
    const TPoint origin = RootPosition(FForm);
    return TPoint(origin.X + inForm.X, origin.Y + inForm.Y);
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

  TForm* FForm = nullptr;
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
    ActivateOther(other);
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
