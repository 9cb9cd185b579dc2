// A compound control on a display, bare and under the window managers, with input through XTest: a
// quick press, a drag out of the window and a release read in one pass end the drag and leave no
// capture; Escape cancels a drag; a drag picture never takes the focus and lets the pointer through
// to the window beneath.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"
#include "ZRL/UI/CompoundProbe.h"
// Last: its Xlib macros must not reach the headers above.
#include "UIOnDisplayFixture.h"

namespace {

class CompoundOnX11 : public ProgramOnDisplayFixture {
 protected:
  void SetUp() override {
    ProgramOnDisplayFixture::SetUp();
    FForm = FApplication->CreateForm<TForm>();
    FForm->SetBounds(100, 100, 360, 200);
    FForm->SetCaption(u"Compound");
    FControl = MakeOwned<TCompoundProbe>(FForm).release();
    FControl->SetParent(FForm);
    FControl->SetBounds(10, 10, 300, 100);
    FControl->SetTabStop(true);
    FControl->Probe()->SetCells({TCellPlan("A", {0, 0, 100, 50}).Drag(), TCellPlan("B", {100, 0, 200, 50}).Drag(),
                                 TCellPlan("C", {200, 0, 300, 50})});
    FForm->SetActiveControl(FControl);
    FForm->Show();
    ASSERT_TRUE(PumpUntil([this] { return Active(FForm) && Viewable(FForm); })) << "the form did not come up";
  }
  void TearDown() override {
    FControl->Probe()->ForgetHandlers();
    ProgramOnDisplayFixture::TearDown();
  }

  // A point of the control on the root.
  TPoint OnRoot(int32_t X, int32_t Y) {
    const TPoint inForm = FControl->ClientToParent(TPoint(X, Y), FForm);
    const TPoint origin = RootPosition(FForm);
    return TPoint(origin.X + inForm.X, origin.Y + inForm.Y);
  }
  void MoveTo(const TPoint& AAt) { XTestFakeMotionEvent(FUser, -1, AAt.X, AAt.Y, CurrentTime); }
  void Button(bool ADown) { XTestFakeButtonEvent(FUser, 1, ADown ? Xlib::TrueValue : Xlib::FalseValue, CurrentTime); }
  bool Logged(const std::string& AEntry) {
    return PumpUntil([&] { return FControl->Log().Has(AEntry); });
  }
  TZRLCompoundControlSubClassController* Controller() { return FControl->Probe()->Controller(); }
  TCompoundProbeCell* Cell(const char* AName) { return FControl->Root()->Cell(AName); }

  TForm* FForm = nullptr;
  TCompoundProbe* FControl = nullptr;
};

}  // namespace

TEST_F(CompoundOnX11, AQuickDragOutOfTheWindowEndsWithItsReleaseAndLeavesNoCapture) {
  const TPoint onA = OnRoot(20, 20);
  const TPoint outside = OnRoot(700, 500);
  // All of it is at the server before the program reads any of it.
  MoveTo(onA);
  Button(true);
  MoveTo(outside);
  Button(false);
  XSync(FUser, Xlib::FalseValue);
  ASSERT_TRUE(Logged("finished:done")) << "the drag did not end";
  EXPECT_TRUE(FControl->Log().Has("start:A"));
  EXPECT_FALSE(FControl->Log().Has("click:A"));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(Controller()->DragAndDropController()->IsActive());
  // The hover follows the pointer again: nothing holds it.
  MoveTo(OnRoot(250, 20));
  EXPECT_TRUE(PumpUntil([&] { return Controller()->HoveredObject() == Cell("C"); }));
}

TEST_F(CompoundOnX11, EscapeCancelsADrag) {
  FControl->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return FControl->Focused(); }));
  MoveTo(OnRoot(20, 20));
  Button(true);
  MoveTo(OnRoot(60, 30));
  ASSERT_TRUE(Logged("start:A"));
  const KeyCode escape = XKeysymToKeycode(FUser, XK_Escape);
  XTestFakeKeyEvent(FUser, escape, Xlib::TrueValue, CurrentTime);
  XTestFakeKeyEvent(FUser, escape, Xlib::FalseValue, CurrentTime);
  ASSERT_TRUE(Logged("finished:canceled"));
  EXPECT_FALSE(Controller()->DragAndDropController()->IsActive());
  Button(false);
  ASSERT_TRUE(Logged("up:A:0"));
  EXPECT_FALSE(FControl->Log().Has("click:A"));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(CompoundOnX11, ADragPictureNeverTakesTheFocusAndThePointerPassesThroughIt) {
  // During a drag: the picture of A follows the pointer; the form stays active.
  TCompoundProbeDrag* drag = nullptr;
  FControl->Probe()->OnDragStart = [&](TCompoundProbeDrag* ADrag) {
    drag = ADrag;
    ADrag->ShowDragWindow(ADrag->Cell());
    return true;
  };
  FControl->Probe()->OnDragMove = [](TCompoundProbeDrag* ADrag, const TPoint&, int32_t& ADeltaX, int32_t& ADeltaY) {
    TZRLCompoundControlSubClassDragWindow* picture = ADrag->DragWindow();
    picture->SetBounds(picture->Left() + ADeltaX, picture->Top() + ADeltaY, picture->Width(), picture->Height());
  };
  MoveTo(OnRoot(20, 20));
  Button(true);
  MoveTo(OnRoot(60, 30));
  ASSERT_TRUE(Logged("start:A"));
  ASSERT_TRUE(PumpUntil([&] { return drag && drag->DragWindow() && Viewable(drag->DragWindow()); }));
  EXPECT_TRUE(Active(FForm));
  Button(false);
  ASSERT_TRUE(Logged("finished:done"));

  // A picture left over B: a move onto it is the control's, which hovers B beneath it.
  TOwned<TZRLCompoundControlSubClassDragWindow> picture = MakeOwned<TZRLCompoundControlSubClassDragWindow>(FControl);
  TZRLBitmap pixels(60, 30, pf24bit);
  pixels.Canvas()->Brush()->SetColor(clGreen);
  pixels.Canvas()->FillRect(TRect(0, 0, 60, 30));
  picture->SetBitmap(&pixels, true);
  const TPoint corner = FControl->ClientToScreen(TPoint(120, 10));
  picture->SetBounds(corner.X, corner.Y, 60, 30);
  picture->SetVisible(true);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(picture.get()); }));
  MoveTo(OnRoot(20, 20));
  ASSERT_TRUE(PumpUntil([&] { return Controller()->HoveredObject() == Cell("A"); }));
  MoveTo(OnRoot(150, 25));
  EXPECT_TRUE(PumpUntil([&] { return Controller()->HoveredObject() == Cell("B"); })) << "the move stayed on the picture";
  EXPECT_TRUE(Active(FForm));
  EXPECT_EQ(GetActiveWindow(), FForm->Handle());
}
