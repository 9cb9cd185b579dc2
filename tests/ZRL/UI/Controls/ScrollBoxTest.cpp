// The scroll box on the headless screen: the content's size from its children, the children laid
// out in scrolled coordinates, MakeVisible, the bars and the border in the frame (its client area,
// hit test and repaint), the counted redraw lock and the wheel.

#include <gtest/gtest.h>

#include "EditorsFixture.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Panel.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ScrollBox.h"

namespace {

// The bar thickness handed to the textures, and the amount by which the tests expect a bar to
// narrow the client area.
constexpr int32_t kBar = 15;

class ScrollBox : public EditorsFixture {
 protected:
  // The textures are added before the box is made, so its first layout already has them to measure
  // the bars by.
  void SetUp() override {
    EditorsFixture::SetUp();
    AddScrollBoxTextures(kBar, 20);
    // 200 by 150 pixels; the sizes expected in the tests are worked out from these.
    FBox = Make<TZRLScrollBox>(TRect(10, 10, 210, 160));
    Pump();
  }
  // Gives the panel its alignment and anchors once it is in the box, then pumps, so the box has
  // settled before a test measures it.
  TZRLPanel* Child(const TRect& R, TAlign AAlign = alNone, TAnchors AAnchors = DefaultAnchors) {
    auto* panel = Make<TZRLPanel>(R, FBox);
    panel->SetAlign(AAlign);
    panel->SetAnchors(AAnchors);
    Pump();
    return panel;
  }
  // The client area leaves out the border and any bars, which belong to the frame, and its origin
  // is (0, 0).
  TRect Client() {
    TRect r;
    GetClientRect(FBox->Handle(), r);
    return r;
  }
  // Takes a point counted from the window's corner, frame included, as the bars' bounds are.
  // WM_NCHITTEST expects screen coordinates, hence the window's origin is added.
  LRESULT HitAt(const TPoint& AWindowPoint) {
    TRect window;
    GetWindowRect(FBox->Handle(), window);
    return SendMessage(FBox->Handle(), WM_NCHITTEST, 0,
                       MAKELPARAM(window.Left + AWindowPoint.X, window.Top + AWindowPoint.Y));
  }

  TZRLScrollBox* FBox = nullptr;
};

}  // namespace

TEST_F(ScrollBox, TheContentSizeCountsChildrenByTheirAlignmentAndAnchors) {
  // A child anchored left and top counts up to its right and bottom edges, here 60 and 90. One
  // anchored right or bottom follows the box and would make the size depend on itself, so it adds
  // nothing along that axis. An aligned child counts in the direction it takes space from: its
  // width at the left or right, its height at the top or bottom.
  const struct {
    const char* Name;
    TRect Bounds;
    TAlign Align;
    TAnchors Anchors;
    TSize Expected;
  } cases[] = {
      {"anchored left and top", TRect(10, 20, 60, 90), alNone, {akLeft, akTop}, TSize(60, 90)},
      {"anchored right and bottom", TRect(10, 20, 60, 90), alNone, {akRight, akBottom}, TSize(0, 0)},
      {"anchored both ways", TRect(10, 20, 60, 90), alNone, {akLeft, akTop, akRight, akBottom}, TSize(0, 0)},
      {"aligned left", TRect(0, 0, 70, 10), alLeft, {akLeft, akTop}, TSize(70, 0)},
      {"aligned right", TRect(0, 0, 70, 10), alRight, {akLeft, akTop}, TSize(70, 0)},
      {"aligned top", TRect(0, 0, 10, 80), alTop, {akLeft, akTop}, TSize(0, 80)},
      {"aligned bottom", TRect(0, 0, 10, 80), alBottom, {akLeft, akTop}, TSize(0, 80)},
      {"aligned client", TRect(0, 0, 10, 80), alClient, {akLeft, akTop}, TSize(0, 0)},
  };
  for (const auto& c : cases) {
    TZRLPanel* child = Child(c.Bounds, c.Align, c.Anchors);
    const TSize size = FBox->CalculateContentSize();
    EXPECT_EQ(size.cx, c.Expected.cx) << c.Name;
    EXPECT_EQ(size.cy, c.Expected.cy) << c.Name;
    // Each case starts from an empty box, or the sizes would mix.
    FreeControl(child);
  }
  Child(TRect(0, 0, 30, 10), alRight);
  Child(TRect(0, 0, 40, 10), alRight);
  Child(TRect(5, 5, 50, 300), alNone, {akLeft, akTop});
  // The right-aligned widths add up, 30 + 40 = 70, and come on top of the free child's right edge
  // at 50.
  EXPECT_EQ(FBox->CalculateContentSize(), TSize(50 + 70, 300)) << "the right sum beyond the extent";
}

TEST_F(ScrollBox, ATallChildBringsTheBarIntoTheFrameAndGoingTakesItAway) {
  EXPECT_EQ(Client(), TRect(0, 0, 196, 146)) << "the border's 2 pixels each side";
  TZRLPanel* tall = Child(TRect(0, 0, 100, 400), alNone, {akLeft, akTop});
  // 400 pixels of height do not fit in 146, but 100 of width fit in the remaining 181, so there is
  // no horizontal bar.
  EXPECT_EQ(Client(), TRect(0, 0, 196 - kBar, 146));
  // In window coordinates, inside the border: from 2 + 181 = 183 to 198 across, and from 2 to 148
  // down.
  EXPECT_EQ(FBox->SubClass()->ViewInfo()->ScrollBarVert()->Bounds(), TRect(2 + 196 - kBar, 2, 198, 148));
  tall->SetVisible(false);
  Pump();
  EXPECT_EQ(Client(), TRect(0, 0, 196, 146)) << "the bar went with the child that stood out";
  FBox->SetBorders({});
  Pump();
  EXPECT_EQ(Client(), TRect(0, 0, 200, 150));
  tall->SetVisible(true);
  Pump();
  EXPECT_EQ(Client(), TRect(0, 0, 200 - kBar, 150)) << "up to the window's edge but for the bar";
}

TEST_F(ScrollBox, ChildrenAreLaidOutInScrolledCoordinates) {
  Child(TRect(0, 0, 100, 400), alNone, {akLeft, akTop});
  TZRLPanel* top = Child(TRect(0, 0, 10, 30), alTop);
  // The tall child gives a range of 400 - 146 = 254 pixels, so 50 is a position the box can take.
  FBox->SetViewPoint(TPoint(0, 50));
  Pump();
  TRect area;
  FBox->AdjustClientRect(area);
  // The client rectangle moved up by the scroll position with its size kept: (0, -50, 181, 96).
  EXPECT_EQ(area, TRect(0, -50, 196 - kBar, 146 - 50));
  EXPECT_EQ(top->Top(), -50);
  FBox->Realign();
  // Aligning again must not subtract the scroll position a second time, which would give -100, nor
  // bring the child back to 0.
  EXPECT_EQ(top->Top(), -50) << "aligned again where the viewport has it";
  EXPECT_EQ(FBox->ViewPoint(), TPoint(0, 50));
}

TEST_F(ScrollBox, MakeVisibleScrollsAlongAnAxisOnlyWhereTheRectangleFits) {
  TZRLPanel* wide = Child(TRect(0, 300, 500, 340), alNone, {akLeft, akTop});
  Child(TRect(0, 0, 10, 600), alNone, {akLeft, akTop});
  FBox->MakeVisible(wide);
  EXPECT_EQ(FBox->ViewPoint().X, 0) << "wider than the client area: not scrolled across";
  // The 500-pixel child also brings in the horizontal bar, leaving 146 - 15 = 131 pixels of
  // height, so the view moves to 340 - 131 = 209.
  EXPECT_EQ(FBox->ViewPoint().Y, 340 - Client().Height()) << "still brought into view downwards";
  EXPECT_EQ(wide->Top() + wide->Height(), Client().Height());
  TZRLPanel* small = Child(TRect(0, 0, 20, 20), alNone, {akLeft, akTop});
  // Bounds are in scrolled coordinates: -100 puts the child above the visible part, while across
  // it ends at 170, inside the 181 pixels.
  small->SetBounds(150, -100, 20, 20);
  FBox->MakeVisible(small);
  EXPECT_EQ(small->Top(), 0) << "up by the least that shows it";
}

TEST_F(ScrollBox, AFocusedChildComesIntoView) {
  Child(TRect(0, 0, 10, 600), alNone, {akLeft, akTop});
  auto* deep = Make<TZRLPanel>(TRect(0, 500, 50, 540), FBox);
  deep->SetTabStop(true);
  Pump();
  // Nothing calls MakeVisible here; the box follows the focus by itself.
  deep->SetFocus();
  Pump();
  // The child's bottom edge at 540 comes to rest on the lower edge of the client area.
  EXPECT_EQ(deep->Top() + deep->Height(), Client().Height());
}

TEST_F(ScrollBox, TheFrameAnswersObjectOverTheBarsAndClientOverTheContent) {
  // Too large both ways, so both bars appear.
  Child(TRect(0, 0, 400, 400), alNone, {akLeft, akTop});
  const TRect vert = FBox->SubClass()->ViewInfo()->ScrollBarVert()->Bounds();
  const TRect horz = FBox->SubClass()->ViewInfo()->ScrollBarHorz()->Bounds();
  ASSERT_FALSE(vert.IsEmpty());
  ASSERT_FALSE(horz.IsEmpty());
  EXPECT_EQ(HitAt(TPoint(vert.Left + 3, vert.Top + 40)), HTOBJECT);
  EXPECT_EQ(HitAt(TPoint(horz.Left + 40, horz.Top + 3)), HTOBJECT);
  EXPECT_EQ(HitAt(TPoint(50, 50)), HTCLIENT);
  // Column 0 lies in the 2-pixel border.
  EXPECT_EQ(HitAt(TPoint(0, 50)), HTBORDER);
}

TEST_F(ScrollBox, InvalidationLeavesOpaqueChildrenOutAndWaitsForAsManyRedrawsOnAsOff) {
  TZRLPanel* opaque = Child(TRect(10, 10, 60, 60), alNone, {akLeft, akTop});
  ASSERT_EQ(opaque->GetBackgroundStyle(), bsOpaque);
  // Tells whether a point is waiting to be painted. GetUpdateRgn copies into a region that must
  // already exist, and passing false keeps it from erasing the background.
  const auto waiting = [&](const TPoint& P) {
    const TGdiHandle<HRGN> region(CreateRectRgn(0, 0, 0, 0));
    GetUpdateRgn(FBox->Handle(), region.Get(), false);
    return PtInRegion(region.Get(), P.X, P.Y);
  };
  // Paints what is still pending, so the region read next comes from the one InvalidateRect call.
  Pump();
  FBox->InvalidateRect(TRect(0, 0, 100, 100));
  EXPECT_TRUE(waiting(TPoint(80, 80)));
  EXPECT_FALSE(waiting(TPoint(30, 30))) << "the opaque child paints itself";
  Pump();

  // One True too many must not wrap the count round to a lock that never ends.
  SendMessage(FBox->Handle(), WM_SETREDRAW, 1, 0);
  // The count stops at 0 instead of going below it.
  EXPECT_EQ(FBox->RedrawLockCount(), 0);
  // Two locks need two releases. The rectangle is invalidated anew after each step, because the
  // calls made under the lock are expected to leave nothing waiting.
  SendMessage(FBox->Handle(), WM_SETREDRAW, 0, 0);
  SendMessage(FBox->Handle(), WM_SETREDRAW, 0, 0);
  FBox->InvalidateRect(TRect(0, 0, 100, 100));
  EXPECT_FALSE(waiting(TPoint(80, 80))) << "locked";
  SendMessage(FBox->Handle(), WM_SETREDRAW, 1, 0);
  FBox->InvalidateRect(TRect(0, 0, 100, 100));
  EXPECT_FALSE(waiting(TPoint(80, 80))) << "still locked once";
  SendMessage(FBox->Handle(), WM_SETREDRAW, 1, 0);
  FBox->InvalidateRect(TRect(0, 0, 100, 100));
  EXPECT_TRUE(waiting(TPoint(80, 80)));
}

TEST_F(ScrollBox, TheWheelScrollsTheChildrenByLinesAndTheBarsFollow) {
  TZRLPanel* tall = Child(TRect(0, 0, 100, 600), alNone, {akLeft, akTop});
  const int32_t thumbTop = FBox->SubClass()->ViewInfo()->ScrollBarVert()->ThumbRect().Top;
  // -120 is one notch of the wheel towards the user. The point is to the right of the 100-pixel
  // child, over the box itself.
  FBackend->Wheel(-120, FBox->ClientToScreen(TPoint(120, 50)));
  Pump();
  EXPECT_LT(tall->Top(), 0);
  // The child started at 0, so its top is exactly the negative of the scroll position.
  EXPECT_EQ(tall->Top(), -FBox->ViewPoint().Y);
  EXPECT_GT(FBox->SubClass()->ViewInfo()->ScrollBarVert()->ThumbRect().Top, thumbTop);
}

TEST_F(ScrollBox, DraggingTheThumbInTheFrameScrollsTheChildren) {
  TZRLPanel* tall = Child(TRect(0, 0, 100, 600), alNone, {akLeft, akTop});
  const TRect thumb = FBox->SubClass()->ViewInfo()->ScrollBarVert()->ThumbRect();
  TRect window;
  GetWindowRect(FBox->Handle(), window);
  // The thumb's rectangle is relative to the window, frame included, while the pointer works in
  // screen coordinates. The middle of the thumb is pressed.
  const TPoint start(window.Left + (thumb.Left + thumb.Right) / 2, window.Top + (thumb.Top + thumb.Bottom) / 2);
  FBackend->MovePointer(start);
  Pump();
  FBackend->Press(TPointerButton::Left, start);
  Pump();
  // Four moves of 10 pixels, pumped one by one as a real drag would arrive; the release is at the
  // last point, 40 down.
  for (int32_t step = 1; step <= 4; ++step) {
    FBackend->MovePointer(TPoint(start.X, start.Y + 10 * step));
    Pump();
  }
  FBackend->Release(TPointerButton::Left, TPoint(start.X, start.Y + 40));
  Pump();
  EXPECT_GT(FBox->ViewPoint().Y, 0);
  EXPECT_EQ(tall->Top(), -FBox->ViewPoint().Y);
  EXPECT_GT(FBox->SubClass()->ViewInfo()->ScrollBarVert()->ThumbRect().Top, thumb.Top);
}
