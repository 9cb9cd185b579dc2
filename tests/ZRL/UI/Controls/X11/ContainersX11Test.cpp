// The containers on a display, bare and under the window managers, used as a person uses them
// (XTest from a second connection): a drag of the scroll box's thumb in its frame scrolls its
// children; Ctrl+Tab, Ctrl+Shift+Tab and Ctrl+Page Down from a focused child switch pages past a
// hidden one; the pointer shows the hand over an inactive tab; a drag of the slider's thumb past its
// end stops at the maximum, and without ImmediateUpdate the release reports once.

#include <gtest/gtest.h>

#include "Platform/Controls/Forms.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Panel.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ScrollBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Slider.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"
// Last: their Xlib macros must not reach the headers above.
#include "EditorsOnDisplay.h"
#include <X11/Xcursor/Xcursor.h>
#include <X11/extensions/Xfixes.h>

namespace {

// Every test follows the same order: build the controls with Make, call ShowAndActivate, then send
// pointer or key input over FUser and wait with PumpUntil for the program to react. Input is only
// queued to the X server, so a result must be waited for before it is checked.
class ContainersOnX11 : public EditorsOnDisplayFixture {
 protected:
  void SetUp() override {
    EditorsOnDisplayFixture::SetUp();
    FSkin = MakeOwned<TZRLResourceCollection>(nullptr);
    // Loaded before any control exists, because Make hands this collection's raw pointer to each
    // one.
    FSkin->LoadFromResource(HInstance(), u"ZRLDEFAULTSKIN");
    FForm = FApplication->CreateForm<TForm>();
    FForm->SetBounds(120, 120, 360, 300);
    FForm->SetCaption(u"Containers");
  }
  void TearDown() override {
    FSkin.Free();
    EditorsOnDisplayFixture::TearDown();
  }
  // The form owns the new control whatever AParent is, hence the release(): a test must not delete
  // the result. R is in the parent's client coordinates.
  template <class T>
  T* Make(TWinControl* AParent, const TRect& R) {
    auto* control = MakeOwned<T>(FForm).release();
    control->SetResourceCollection(FSkin.get());
    control->SetParent(AParent);
    control->SetBoundsRect(R);
    return control;
  }
  // The form shown and active, with the user's first click on it over.
  void ShowAndActivate(const TPoint& AFreeSpot) {
    FForm->Show();
    ASSERT_TRUE(PumpUntil([&] { return Viewable(FForm); })) << "the form did not come up";
    // AFreeSpot is in client coordinates and must lie clear of every control, since only a release
    // that lands on the form itself raises the count.
    int32_t clicks = 0;
    FForm->OnMouseUp = TMouseEvent::FromCallable([&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++clicks; });
    Click(FForm->ClientToScreen(AFreeSpot));
    ASSERT_TRUE(PumpUntil([&] { return Active(FForm) && clicks > 0; })) << "the form never became active";
    // The handler refers to the local count, so a later release on the form would write to a
    // variable that is gone.
    FForm->OnMouseUp = {};
  }
  void MoveTo(const TPoint& P) {
    // P is in root coordinates. Screen -1 means the one the pointer is on, and CurrentTime is
    // zero, so the move has no delay.
    XTestFakeMotionEvent(FUser, -1, P.X, P.Y, CurrentTime);
    XFlush(FUser);
  }
  static TPoint Centre(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

  TOwned<TZRLResourceCollection> FSkin;
  TForm* FForm = nullptr;
};

}  // namespace

TEST_F(ContainersOnX11, DraggingTheScrollBoxThumbInItsFrameScrollsItsChildren) {
  auto* box = Make<TZRLScrollBox>(FForm, TRect(10, 10, 210, 160));
  // 600 pixels of panel in a box 150 high, so there is something to scroll vertically.
  auto* tall = Make<TZRLPanel>(box, TRect(0, 0, 100, 600));
  ShowAndActivate(TPoint(300, 250));
  const TRect thumb = box->SubClass()->ViewInfo()->ScrollBarVert()->ThumbRect();
  ASSERT_FALSE(thumb.IsEmpty());
  // The thumb is in the box's frame: window coordinates, from the client area's place on the root.
  const TPoint client = box->ClientToScreen(TPoint(0, 0));
  const TPoint offset = box->ClientOffset();
  // ThumbRect counts from the window's corner, which lies ClientOffset before the client area's.
  // With the client area at (132, 152) and an offset of (2, 2), the window starts at (130, 150),
  // and a thumb centre of (190, 30) is at (320, 180) on the root.
  const TPoint from(client.X - offset.X + Centre(thumb).X, client.Y - offset.Y + Centre(thumb).Y);
  MoveTo(from);
  // The thumb turns hot first: the frame's moves reach the bar.
  ASSERT_TRUE(PumpUntil([&] {
    return box->SubClass()->Controller()->HoveredObject() == box->SubClass()->ViewInfo()->ScrollBarVert()->Thumbnail();
  })) << "the frame's moves never reached the thumb";
  // Only queued here; the flush in the first MoveTo sends it. The six moves end 48 pixels below
  // the start.
  XTestFakeButtonEvent(FUser, 1, Xlib::TrueValue, CurrentTime);
  for (int32_t step = 1; step <= 6; ++step) MoveTo(TPoint(from.X, from.Y + 8 * step));
  XTestFakeButtonEvent(FUser, 1, Xlib::FalseValue, CurrentTime);
  XFlush(FUser);
  // Waiting for the drag to end as well keeps the checks below from reading a position that is
  // still changing.
  ASSERT_TRUE(PumpUntil([&] { return box->ViewPoint().Y > 0 && !box->SubClass()->Controller()->IsDragActive(); }))
      << "the drag scrolled nothing within 60 s";
  // Scrolling moves the child itself: a view point of 120 puts the panel's top at -120.
  EXPECT_EQ(tall->Top(), -box->ViewPoint().Y);
  EXPECT_GT(box->SubClass()->ViewInfo()->ScrollBarVert()->ThumbRect().Top, thumb.Top);
}

TEST_F(ContainersOnX11, CtrlTabAndCtrlPageDownFromAFocusedChildSwitchPagesPastAHiddenOne) {
  auto* pages = Make<TZRLPageControl>(FForm, TRect(10, 10, 340, 200));
  TZRLPageControlPage* first = pages->AddPage(u"First");
  // The hidden page keeps index 1, so a switch that skips it goes between 0 and 2.
  pages->AddPage(u"Hidden")->SetPageVisible(false);
  TZRLPageControlPage* third = pages->AddPage(u"Third");
  auto* firstEdit = Make<TZRLEdit>(first, TRect(8, 8, 200, 31));
  auto* thirdEdit = Make<TZRLEdit>(third, TRect(8, 8, 200, 31));
  ShowAndActivate(TPoint(300, 250));
  Click(firstEdit->ClientToScreen(TPoint(20, 10)));
  ASSERT_TRUE(PumpUntil([&] { return firstEdit->Focused(); })) << "the first page's edit took no focus";
  const KeyCode control = Key(XK_Control_L);
  Type(Key(XK_Tab), {control});
  // The focus is part of the wait because the next keys must come from the third page's edit.
  ASSERT_TRUE(PumpUntil([&] { return pages->ActiveIndex() == 2 && thirdEdit->Focused(); }))
      << "Ctrl+Tab did not reach the third page's edit: " << pages->ActiveIndex();
  EXPECT_TRUE(third->Visible());
  Type(Key(XK_Tab), {control, Key(XK_Shift_L)});
  ASSERT_TRUE(PumpUntil([&] { return pages->ActiveIndex() == 0 && firstEdit->Focused(); }))
      << "Ctrl+Shift+Tab did not come back: " << pages->ActiveIndex();
  // XK_Next is the keysym of Page Down.
  Type(Key(XK_Next), {control});
  ASSERT_TRUE(PumpUntil([&] { return pages->ActiveIndex() == 2; })) << "Ctrl+Page Down did nothing";
}

TEST_F(ContainersOnX11, ThePointerShowsTheHandOverAnInactiveTab) {
  auto* tabs = Make<TZRLTabControl>(FForm, TRect(10, 10, 340, 200));
  tabs->Tabs()->Add(u"Active", nullptr);
  tabs->Tabs()->Add(u"Inactive", nullptr);
  ShowAndActivate(TPoint(300, 250));
  XcursorImage* hand = XcursorLibraryLoadImage("hand2", "DMZ-White", 32);
  ASSERT_NE(hand, nullptr) << "the DMZ cursor theme is missing (dmz-cursor-theme)";
  // Size and hot spot are compared first, so the pixel loop never runs past either image. XFixes
  // keeps each 32-bit pixel in an unsigned long, hence the cast. When no image comes back the
  // answer is false.
  const auto showsHand = [&] {
    XFixesCursorImage* shown = XFixesGetCursorImage(FUser);
    bool same = shown && shown->width == hand->width && shown->height == hand->height && shown->xhot == hand->xhot &&
                shown->yhot == hand->yhot;
    for (uint32_t i = 0; same && i < hand->width * hand->height; ++i)
      same = static_cast<uint32_t>(shown->pixels[i]) == hand->pixels[i];
    if (shown) XFree(shown);
    return same;
  };
  MoveTo(tabs->ClientToScreen(Centre((*tabs->ViewItems())[1]->Bounds)));
  // Both results are kept and checked only after the image is destroyed; an ASSERT here would
  // return without freeing it.
  const bool overInactive = PumpUntil(showsHand);
  MoveTo(tabs->ClientToScreen(Centre((*tabs->ViewItems())[0]->Bounds)));
  const bool leftIt = PumpUntil([&] { return !showsHand(); });
  XcursorImageDestroy(hand);
  EXPECT_TRUE(overInactive) << "no hand over the inactive tab";
  EXPECT_TRUE(leftIt) << "the hand stayed over the active tab";
}

TEST_F(ContainersOnX11, AThumbDraggedPastTheEndStopsAtTheMaximumAndReportsOnceAtTheRelease) {
  auto* slider = Make<TZRLSlider>(FForm, TRect(10, 10, 20, 20));
  slider->SetOrientation(oHorizontal);
  // The final bounds come after the orientation, so the size does not depend on what changing it
  // does to the first ones.
  slider->SetBoundsRect(TRect(20, 40, 300, 80));
  slider->Options()->SetImmediateUpdate(false);
  // Set before OnChange is assigned, so this change is not counted.
  slider->SetPosition(20);
  int32_t changes = 0;
  slider->OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
  ShowAndActivate(TPoint(300, 250));
  const TRect thumb = slider->ViewInfo()->ThumbRect();
  const TPoint from = slider->ClientToScreen(Centre(thumb));
  MoveTo(from);
  XTestFakeButtonEvent(FUser, 1, Xlib::TrueValue, CurrentTime);
  // Ten steps of 40 make 400 pixels, more than the slider's width of 280, so the pointer passes
  // the end wherever the thumb began.
  for (int32_t step = 1; step <= 10; ++step) MoveTo(TPoint(from.X + 40 * step, from.Y));
  XFlush(FUser);
  // The thumb's left edge at the stop: with the bar ending at 270 and a thumb 10 wide, 260.
  const int32_t end = slider->ViewInfo()->ThumbBarRect().Right - thumb.Width();
  // Moving() shows the button is still held, which the two checks below rely on.
  ASSERT_TRUE(PumpUntil([&] { return slider->Moving() && slider->ViewInfo()->ThumbRect().Left == end; }))
      << "the thumb did not follow to the end";
  EXPECT_EQ(slider->Position(), 20) << "without ImmediateUpdate the position waits for the release";
  EXPECT_EQ(changes, 0);
  XTestFakeButtonEvent(FUser, 1, Xlib::FalseValue, CurrentTime);
  XFlush(FUser);
  ASSERT_TRUE(PumpUntil([&] { return !slider->Moving() && changes > 0; })) << "the release reported nothing";
  // The test sets no range, so 100 is the slider's own default maximum.
  EXPECT_EQ(slider->Position(), 100);
  EXPECT_EQ(changes, 1);
}
