// The formatted label on a display, bare and under the window managers, with input through XTest:
// the wheel scrolls the label by the wheel's lines and never reaches the form under it, also when
// the label has nothing left to scroll; a thumb dragged out of the window and released there ends
// the drag and leaves no capture behind.

#include <gtest/gtest.h>

#include "Platform/Controls/Forms.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/UI/ZRL.UI.Controls.FormattedLabel.h"
// Last: its Xlib macros must not reach the headers above.
#include "UIOnDisplayFixture.h"

namespace {

class FormattedLabelOnX11 : public ProgramOnDisplayFixture {
 protected:
  void SetUp() override {
    ProgramOnDisplayFixture::SetUp();
    FSavedLines = TZRLMouseWheel::ScrollLines;
    TZRLMouseWheel::ScrollLines = 3;
    FForm = FApplication->CreateForm<TForm>();
    FForm->SetBounds(100, 100, 320, 220);
    FForm->SetCaption(u"Formatted label");
    FForm->OnMouseWheel =
        TMouseWheelEvent::FromCallable([this](TObject*, TShiftState, int32_t, TPoint, bool&) { ++FFormWheels; });
    FForm->OnMouseMove =
        TMouseMoveEvent::FromCallable([this](TObject*, TShiftState, int32_t, int32_t) { ++FFormMoves; });
    FLabel = MakeOwned<TZRLFormattedLabel>(FForm).release();
    FLabel->SetParent(FForm);
    FLabel->SetBounds(10, 10, 200, 120);
    UnicodeString text;
    for (int32_t i = 0; i < 60; ++i) text += u"Row " + IntToStr(i) + u" of [URL=example.com]the text[/URL]\n";
    FLabel->SetCaption(text);
    FForm->Show();
    ASSERT_TRUE(PumpUntil([this] {
      return Active(FForm) && FLabel->HandleAllocated() && IsWindowVisible(FLabel->Handle());
    })) << "the form did not come up";
  }
  void TearDown() override {
    TZRLMouseWheel::ScrollLines = FSavedLines;
    ProgramOnDisplayFixture::TearDown();
  }

  TPoint OnRoot(TControl* AControl, const TPoint& P) {
    const TPoint inForm = AControl->ClientToParent(P, FForm);
    const TPoint origin = RootPosition(FForm);
    return TPoint(origin.X + inForm.X, origin.Y + inForm.Y);
  }
  // One notch: button 4 turns the wheel up, 5 down.
  void Wheel(const TPoint& AAt, bool ADown) {
    XTestFakeMotionEvent(FUser, -1, AAt.X, AAt.Y, CurrentTime);
    const unsigned button = ADown ? 5 : 4;
    XTestFakeButtonEvent(FUser, button, Xlib::TrueValue, CurrentTime);
    XTestFakeButtonEvent(FUser, button, Xlib::FalseValue, CurrentTime);
    XFlush(FUser);
  }
  // The mouse moves over the form after whatever was sent before: once the form has seen it, the
  // program has read everything before it.
  bool ReadUpTo() {
    const int32_t moves = FFormMoves;
    const TPoint at = OnRoot(FForm, TPoint(300, 200));
    XTestFakeMotionEvent(FUser, -1, at.X, at.Y, CurrentTime);
    XTestFakeMotionEvent(FUser, -1, at.X + 1, at.Y, CurrentTime);
    return PumpUntil([&] { return FFormMoves > moves; });
  }
  TZRLFormattedLabelSubClassViewInfo* View() const { return FLabel->SubClass()->ViewInfo(); }

  TForm* FForm = nullptr;
  TZRLFormattedLabel* FLabel = nullptr;
  int32_t FFormWheels = 0;
  int32_t FFormMoves = 0;
  int32_t FSavedLines = 0;
};

}  // namespace

TEST_F(FormattedLabelOnX11, TheWheelScrollsTheLabelByItsLinesAndNeverTheForm) {
  const TPoint over = OnRoot(FLabel, TPoint(60, 60));
  Wheel(over, true);
  ASSERT_TRUE(PumpUntil([&] { return View()->ViewportY() != 0; })) << "the wheel did not scroll the label";
  EXPECT_EQ(View()->ViewportY(), 3 * zrScrollContainerLineSize);
  Wheel(over, true);
  ASSERT_TRUE(PumpUntil([&] { return View()->ViewportY() == 6 * zrScrollContainerLineSize; }));
  Wheel(over, false);
  ASSERT_TRUE(PumpUntil([&] { return View()->ViewportY() == 3 * zrScrollContainerLineSize; }));

  // At the end there is nothing left to scroll: the notch still stays with the label.
  View()->SetViewportY(1 << 20);
  const int32_t bottom = View()->ViewportY();
  Wheel(over, true);
  ASSERT_TRUE(ReadUpTo());
  EXPECT_EQ(View()->ViewportY(), bottom);
  EXPECT_EQ(FFormWheels, 0);
}

TEST_F(FormattedLabelOnX11, AThumbDraggedOutOfTheWindowAndReleasedThereLeavesNoCapture) {
  TZRLCompoundControlSubClassScrollBarViewInfo* bar = View()->ScrollBarVert();
  ASSERT_TRUE(bar->Visible());
  const TRect thumb = bar->ThumbRect();
  const TPoint grip = OnRoot(FLabel, TPoint((thumb.Left + thumb.Right) / 2, thumb.Top + 3));
  XTestFakeMotionEvent(FUser, -1, grip.X, grip.Y, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::TrueValue, CurrentTime);
  XTestFakeMotionEvent(FUser, -1, grip.X, grip.Y + 10, CurrentTime);
  XTestFakeMotionEvent(FUser, -1, grip.X, grip.Y + 30, CurrentTime);
  XFlush(FUser);
  ASSERT_TRUE(PumpUntil([&] { return View()->ViewportY() > 0; })) << "the thumb did not drag the text";

  // Far out of the window, and released there: the drag ends, the text goes back.
  const TPoint away = OnRoot(FForm, TPoint(700, 500));
  XTestFakeMotionEvent(FUser, -1, away.X, away.Y, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::FalseValue, CurrentTime);
  XFlush(FUser);
  TZRLCompoundControlSubClassController* controller = FLabel->SubClass()->Controller();
  ASSERT_TRUE(PumpUntil([&] { return !controller->IsDragActive() && GetCapture() == nullptr; }))
      << "the drag did not end";
  EXPECT_EQ(View()->ViewportY(), 0);
  EXPECT_EQ(controller->PressedObject(), nullptr);

  // A move over the label later drags nothing.
  const TPoint later = OnRoot(FLabel, TPoint(60, 100));
  XTestFakeMotionEvent(FUser, -1, later.X, later.Y, CurrentTime);
  ASSERT_TRUE(ReadUpTo());
  EXPECT_EQ(View()->ViewportY(), 0);
  EXPECT_EQ(GetCapture(), nullptr);
}
