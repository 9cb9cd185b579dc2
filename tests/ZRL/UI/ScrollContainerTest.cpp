// The scroll container on a compound control of the headless screen with a manual clock: a content
// of a size the test chooses, the bars it brings (and the one more layout pass each change of them
// costs), the viewport's bounds, the thumb drag with its snap-back, the track's paging and the line
// buttons with their repeat, jumps, the wheel, the scroll codes, the hit tests and the placement at
// two DPIs.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "SkinnedControlFixture.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.ScrollContainer.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.h"

// A content that is only a size, recording the client area of every layout pass.
class TTestScrollViewInfo : public TZRLCompoundControlSubClassScrollContainerViewInfo {
  ZRL_CLASS(TTestScrollViewInfo, TZRLCompoundControlSubClassScrollContainerViewInfo)

 public:
  using TZRLCompoundControlSubClassScrollContainerViewInfo::TZRLCompoundControlSubClassScrollContainerViewInfo;

  TSize Content;
  // When set, the content's size follows the client area.
  std::function<TSize(const TRect& AClient)> ContentFor;
  std::vector<TRect> Layouts;

 protected:
  void CalculateContentLayout() override {
    Layouts.push_back(ClientBounds());
    SetContentSize(ContentFor ? ContentFor(ClientBounds()) : Content);
  }
};

// The wheel and the scroll codes go to the view info.
class TTestScrollController : public TZRLCompoundControlSubClassController {
  ZRL_CLASS(TTestScrollController, TZRLCompoundControlSubClassController)

 public:
  using TZRLCompoundControlSubClassController::TZRLCompoundControlSubClassController;
  void ScrollHorizontally(TScrollCode AScrollCode) override { ViewInfo()->ScrollHorizontally(AScrollCode); }
  void ScrollVertically(TScrollCode AScrollCode) override { ViewInfo()->ScrollVertically(AScrollCode); }

 protected:
  void ProcessMouseWheel(TZRLMouseWheelDirection ADirection, TShiftState AShift) override {
    ViewInfo()->ScrollByMouseWheel(ADirection, AShift);
  }

 private:
  TTestScrollViewInfo* ViewInfo() const { return static_cast<TTestScrollViewInfo*>(SubClass()->ViewInfo()); }
};

class TTestScrollSubClass : public TZRLCompoundControlSubClass {
  ZRL_CLASS(TTestScrollSubClass, TZRLCompoundControlSubClass)

 public:
  using TZRLCompoundControlSubClass::TZRLCompoundControlSubClass;

 protected:
  TOwned<TZRLCompoundControlSubClassController> CreateController() override {
    return MakeOwned<TTestScrollController>(this);
  }
  TOwned<TZRLCompoundControlSubClassCustomViewInfo> CreateViewInfo() override {
    return MakeOwned<TTestScrollViewInfo>(this);
  }
};

class TTestScrollHost : public TZRLCompoundControl {
  ZRL_CLASS(TTestScrollHost, TZRLCompoundControl)

 public:
  using TZRLCompoundControl::TZRLCompoundControl;
  TTestScrollViewInfo* ViewInfo() const { return static_cast<TTestScrollViewInfo*>(SubClass()->ViewInfo()); }

 protected:
  TOwned<TZRLCompoundControlSubClass> CreateSubClass() override { return MakeOwned<TTestScrollSubClass>(this); }
};

ZRL_IMPLEMENT_CLASS(TTestScrollViewInfo)
ZRL_IMPLEMENT_CLASS(TTestScrollController)
ZRL_IMPLEMENT_CLASS(TTestScrollSubClass)
ZRL_IMPLEMENT_CLASS(TTestScrollHost)

namespace {

// Bars 15 thick with buttons of 15 and a thumb picture of 10: in a host of 200 x 150 a vertical
// bar runs down x 185..200, its track from y 15 to y 135 (120 pixels).
constexpr int32_t kBarThickness = 15;
constexpr int32_t kThumbLength = 10;
constexpr TRect kHostBounds{10, 10, 210, 160};

class ScrollContainers : public SkinnedControlFixture {
 protected:
  void SetUp() override {
    SkinnedControlFixture::SetUp();
    AddScrollBoxTextures(kBarThickness, kThumbLength);
    FSavedLines = TZRLMouseWheel::ScrollLines;
  }
  void TearDown() override {
    TZRLMouseWheel::ScrollLines = FSavedLines;
    SkinnedControlFixture::TearDown();
  }

  // A host with a content of AContent, laid out.
  TTestScrollHost* MakeHost(const TSize& AContent, const TRect& ABounds = kHostBounds) {
    auto* host = MakeOwned<TTestScrollHost>(FForm).release();
    host->SetResourceCollection(FCollection.get());
    host->SetParent(FForm);
    host->SetBoundsRect(ABounds);
    SetContent(host, AContent);
    return host;
  }
  static void SetContent(TTestScrollHost* AHost, const TSize& AContent) {
    AHost->ViewInfo()->Content = AContent;
    AHost->ViewInfo()->Layouts.clear();
    AHost->SubClass()->Changed({cckLayout});
  }
  // A point of the host's client area on the screen.
  static TPoint OnHost(const TTestScrollHost* AHost, int32_t X, int32_t Y) {
    return Screen(TPoint(AHost->Left() + X, AHost->Top() + Y));
  }
  static TRect ThumbOf(const TZRLCompoundControlSubClassScrollBarViewInfo* ABar) { return ABar->ThumbRect(); }

  void Press(const TPoint& AScreen, TPointerButton AButton = TPointerButton::Left) {
    FBackend->Press(AButton, AScreen);
    Pump();
  }
  void Move(const TPoint& AScreen) {
    FBackend->MovePointer(AScreen);
    Pump();
  }
  void Release(const TPoint& AScreen, TPointerButton AButton = TPointerButton::Left) {
    FBackend->Release(AButton, AScreen);
    Pump();
  }

  int32_t FSavedLines = 0;
};

}  // namespace

TEST_F(ScrollContainers, AContentThatFitsBringsNoBarAndNoViewport) {
  TTestScrollHost* host = MakeHost(TSize(200, 150));
  TTestScrollViewInfo* view = host->ViewInfo();
  ZRLScrollContainer::TZRLScrollInfo info;
  EXPECT_FALSE(view->GetScrollInfo(sbHorizontal, info));
  EXPECT_FALSE(view->GetScrollInfo(sbVertical, info));
  EXPECT_TRUE(view->VisibleScrollBars().IsEmpty());
  EXPECT_EQ(view->ClientBounds(), TRect(0, 0, 200, 150));
  EXPECT_EQ(view->Layouts.size(), 1u);
  view->SetViewport(TPoint(40, 60));
  EXPECT_EQ(view->Viewport(), TPoint(0, 0));
  // Nothing of a bar is drawn: the content's own background shows in the corner.
  EXPECT_NE(PixelAt(TPoint(kHostBounds.Right - 3, kHostBounds.Bottom - 3)), FrameColor(0));
}

TEST_F(ScrollContainers, ABarThatAppearsOrVanishesCostsExactlyOneMoreLayoutPass) {
  TTestScrollHost* host = MakeHost(TSize(100, 400));
  TTestScrollViewInfo* view = host->ViewInfo();
  // The first pass finds the content too tall; the bar takes its room and the content is laid
  // out once more in what is left.
  EXPECT_EQ(view->Layouts, (std::vector<TRect>{TRect(0, 0, 200, 150), TRect(0, 0, 185, 150)}));
  EXPECT_EQ(view->VisibleScrollBars(), TZRLVisibleScrollBars{sbVertical});
  EXPECT_EQ(view->ScrollBarVert()->Bounds(), TRect(185, 0, 200, 150));
  EXPECT_TRUE(view->ScrollBarHorz()->Bounds().IsEmpty());

  SetContent(host, TSize(100, 100));
  EXPECT_EQ(view->Layouts, (std::vector<TRect>{TRect(0, 0, 185, 150), TRect(0, 0, 200, 150)}));
  EXPECT_TRUE(view->VisibleScrollBars().IsEmpty());

  // Both at once are still one more pass; the size grip fills the corner between them.
  SetContent(host, TSize(300, 400));
  EXPECT_EQ(view->Layouts, (std::vector<TRect>{TRect(0, 0, 200, 150), TRect(0, 0, 185, 135)}));
  EXPECT_EQ(view->ScrollBarHorz()->Bounds(), TRect(0, 135, 185, 150));
  EXPECT_EQ(view->ScrollBarVert()->Bounds(), TRect(185, 0, 200, 135));
  EXPECT_EQ(view->SizeGripArea(), TRect(185, 135, 200, 150));

  // A change that keeps the bars as they are is one pass.
  SetContent(host, TSize(320, 500));
  EXPECT_EQ(view->Layouts.size(), 1u);
}

TEST_F(ScrollContainers, AContentThatSwingsWithTheClientAreaStopsAfterTwoMorePasses) {
  TTestScrollHost* host = MakeHost(TSize(100, 100));
  TTestScrollViewInfo* view = host->ViewInfo();
  // Too tall beside no bar, short beside one: the bar would come and go for ever.
  view->ContentFor = [](const TRect& AClient) { return AClient.Width() < 200 ? TSize(100, 100) : TSize(100, 400); };
  SetContent(host, TSize());
  EXPECT_EQ(view->Layouts.size(), 3u);
  // A bar wider than the control leaves an empty client area.
  view->ContentFor = nullptr;
  SetContent(host, TSize(100, 400));
  host->SetBounds(10, 10, 10, 150);
  Pump();
  EXPECT_EQ(view->ClientBounds(), TRect(0, 0, 0, 135));  // and the content, wider than none, brings the other bar
}

TEST_F(ScrollContainers, TheViewportIsHeldWithinTheContentAtBothEnds) {
  TTestScrollHost* host = MakeHost(TSize(100, 400));  // 250 pixels to scroll down, none across
  TTestScrollViewInfo* view = host->ViewInfo();
  struct Case {
    TPoint Asked, Held;
  };
  for (const Case& c : std::vector<Case>{{{0, 100}, {0, 100}},
                                         {{0, -10}, {0, 0}},
                                         {{0, 1000}, {0, 250}},
                                         {{30, 20}, {0, 20}},
                                         {{-5, 250}, {0, 250}}}) {
    view->SetViewport(c.Asked);
    EXPECT_EQ(view->Viewport(), c.Held) << c.Asked.X << ", " << c.Asked.Y;
  }
  // A content that shrinks takes the viewport back with it.
  SetContent(host, TSize(100, 300));
  EXPECT_EQ(view->ViewportY(), 150);
  EXPECT_EQ(view->ScrollBarVert()->ScrollInfo().Position, 150);
}

TEST_F(ScrollContainers, AVeryLongContentKeepsAThumbAsLongAsItsPicture) {
  TTestScrollHost* host = MakeHost(TSize(100, 2'000'000'000));
  TZRLCompoundControlSubClassScrollBarViewInfo* bar = host->ViewInfo()->ScrollBarVert();
  EXPECT_EQ(ThumbOf(bar), TRect(185, 15, 200, 15 + kThumbLength));
  host->ViewInfo()->SetViewportY(2'000'000'000);
  EXPECT_EQ(ThumbOf(bar), TRect(185, 135 - kThumbLength, 200, 135));
}

TEST_F(ScrollContainers, TheThumbDragsTheContentAndSnapsBackBeyond120Pixels) {
  // 400 in 150: the thumb is 45 long and its top travels y 15..90 for positions 0..250.
  TTestScrollHost* host = MakeHost(TSize(100, 400));
  TTestScrollViewInfo* view = host->ViewInfo();
  TZRLCompoundControlSubClassScrollBarViewInfo* bar = view->ScrollBarVert();
  ASSERT_EQ(ThumbOf(bar), TRect(185, 15, 200, 60));
  Press(OnHost(host, 192, 30));
  EXPECT_EQ(bar->Thumbnail()->State(), absPressed);
  Move(OnHost(host, 192, 60));
  EXPECT_EQ(ThumbOf(bar).Top, 45);
  EXPECT_EQ(view->ViewportY(), 100);  // 250 x 30 / 75

  // 120 pixels right of the bar's last column the drag holds; 121 takes thumb and content back.
  Move(OnHost(host, 199 + 120, 60));
  EXPECT_EQ(view->ViewportY(), 100);
  Move(OnHost(host, 199 + 121, 60));
  EXPECT_EQ(ThumbOf(bar).Top, 15);
  EXPECT_EQ(view->ViewportY(), 0);

  Move(OnHost(host, 192, 50));  // back near the bar: the drag goes on from where it began
  EXPECT_EQ(ThumbOf(bar).Top, 35);
  EXPECT_EQ(view->ViewportY(), 67);
  Release(OnHost(host, 192, 50));
  EXPECT_EQ(ThumbOf(bar).Top, 35);
  EXPECT_EQ(view->ViewportY(), 67);
  EXPECT_EQ(GetCapture(), nullptr);
  // The drag took the hover away; the next move gives it back.
  EXPECT_EQ(bar->Thumbnail()->State(), absNormal);
  Move(OnHost(host, 193, 50));
  EXPECT_EQ(bar->Thumbnail()->State(), absHover);
}

TEST_F(ScrollContainers, EscapeDuringAThumbDragPutsTheContentBack) {
  TTestScrollHost* host = MakeHost(TSize(100, 400));
  TTestScrollViewInfo* view = host->ViewInfo();
  view->SetViewportY(40);
  host->SetFocus();
  const int32_t top = ThumbOf(view->ScrollBarVert()).Top;
  Press(OnHost(host, 192, top + 5));
  Move(OnHost(host, 192, top + 35));
  ASSERT_GT(view->ViewportY(), 40);
  FBackend->TypeKey(VK_ESCAPE);
  Pump();
  EXPECT_EQ(view->ViewportY(), 40);
  Release(OnHost(host, 192, top + 35));
  EXPECT_EQ(view->ViewportY(), 40);
}

TEST_F(ScrollContainers, HoldingTheTrackPagesTowardThePointerAndStopsThere) {
  // 1000 in 150: a thumb of 18 whose top travels y 15..117 for positions 0..850.
  TTestScrollHost* host = MakeHost(TSize(100, 1000));
  TTestScrollViewInfo* view = host->ViewInfo();
  TZRLCompoundControlSubClassScrollBarViewInfo* bar = view->ScrollBarVert();
  ASSERT_EQ(ThumbOf(bar), TRect(185, 15, 200, 33));
  const TPoint track = OnHost(host, 192, 80);
  Press(track);
  EXPECT_EQ(ThumbOf(bar).Top, 33);  // one page of 18 pixels at once
  EXPECT_EQ(view->ViewportY(), 150);
  Advance(390);
  EXPECT_EQ(view->ViewportY(), 150);
  Advance(10);  // 400 ms
  EXPECT_EQ(view->ViewportY(), 300);
  Advance(60);  // then every 60: this step brings the thumb under the pointer
  EXPECT_EQ(ThumbOf(bar).Top, 69);
  EXPECT_EQ(view->ViewportY(), 450);
  Advance(600);
  EXPECT_EQ(view->ViewportY(), 450);
  Release(track);
  EXPECT_EQ(bar->RepeatTimer(), nullptr);

  // Above the thumb it pages back, by no more than the distance to the pointer.
  const TPoint above = OnHost(host, 192, 50);
  Press(above);
  EXPECT_EQ(ThumbOf(bar).Top, 51);
  Advance(400);
  EXPECT_EQ(ThumbOf(bar).Top, 41);  // 10: its centre reached the pointer's row
  Advance(600);
  EXPECT_EQ(ThumbOf(bar).Top, 41);
  Release(above);
}

TEST_F(ScrollContainers, LineButtonsScrollALineAndRepeatUntilTheButtonComesUp) {
  TTestScrollHost* host = MakeHost(TSize(100, 400));
  TTestScrollViewInfo* view = host->ViewInfo();
  const TPoint lineDown = OnHost(host, 192, 142);
  Press(lineDown);
  EXPECT_EQ(view->ViewportY(), 5);
  EXPECT_EQ(view->ScrollBarVert()->LineDown()->State(), absPressed);
  Advance(400);
  EXPECT_EQ(view->ViewportY(), 10);
  Advance(60);
  Advance(60);
  EXPECT_EQ(view->ViewportY(), 20);
  Release(lineDown);
  Advance(600);
  EXPECT_EQ(view->ViewportY(), 20);
  Press(OnHost(host, 192, 7));  // line up
  EXPECT_EQ(view->ViewportY(), 15);
  Release(OnHost(host, 192, 7));

  // A release the control never hears (the capture went elsewhere) still ends the repeat.
  Press(lineDown);
  ReleaseCapture();
  Release(Screen(TPoint(400, 300)));
  const int32_t stopped = view->ViewportY();
  Advance(1000);
  EXPECT_EQ(view->ViewportY(), stopped);
}

TEST_F(ScrollContainers, ShiftOrTheMiddleButtonJumpsTheThumbsCentreToThePointer) {
  for (const bool middle : {false, true}) {
    SCOPED_TRACE(middle ? "middle button" : "Shift and the left button");
    TTestScrollHost* host = MakeHost(TSize(100, 1000));
    TTestScrollViewInfo* view = host->ViewInfo();
    if (!middle) FBackend->KeyDown(VK_SHIFT);
    const TPointerButton button = middle ? TPointerButton::Middle : TPointerButton::Left;
    Press(OnHost(host, 192, 100), button);
    if (!middle) FBackend->KeyUp(VK_SHIFT);
    EXPECT_EQ(zrCentreAlongBar(sbVertical, ThumbOf(view->ScrollBarVert())), 100);
    EXPECT_EQ(view->ViewportY(), 633);  // 850 x 76 / 102
    Advance(1000);                      // a jump does not repeat
    EXPECT_EQ(view->ViewportY(), 633);
    Release(OnHost(host, 192, 100), button);
    FreeControl(host);
  }
}

TEST_F(ScrollContainers, TheWheelScrollsItsLinesDownOrAcrossWithShift) {
  TTestScrollHost* host = MakeHost(TSize(400, 400));
  TTestScrollViewInfo* view = host->ViewInfo();
  const TPoint middle = OnHost(host, 80, 60);
  TZRLMouseWheel::ScrollLines = 3;
  FBackend->Wheel(-120, middle);
  Pump();
  EXPECT_EQ(view->Viewport(), TPoint(0, 15));  // 3 lines of 5
  FBackend->KeyDown(VK_SHIFT);
  FBackend->Wheel(-120, middle);
  Pump();
  FBackend->KeyUp(VK_SHIFT);
  EXPECT_EQ(view->Viewport(), TPoint(15, 15));
  TZRLMouseWheel::ScrollLines = 7;
  FBackend->Wheel(120, middle);
  Pump();
  EXPECT_EQ(view->Viewport(), TPoint(15, 0));  // 7 lines up, held at the top
  // Directly, as the controllers call it.
  view->ScrollByMouseWheel(mwdDown, {});
  EXPECT_EQ(view->ViewportY(), 35);
  view->ScrollByMouseWheel(mwdUp, {ssShift});
  EXPECT_EQ(view->ViewportX(), 0);
}

TEST_F(ScrollContainers, ScrollCodesMoveTheViewportAndTheThumbsCodesLeaveIt) {
  TTestScrollHost* host = MakeHost(TSize(100, 400));
  TTestScrollViewInfo* view = host->ViewInfo();
  view->SetViewportY(120);
  struct Case {
    uint32_t Code;
    int32_t Viewport;
  };
  // SB_THUMBPOSITION, SB_THUMBTRACK and SB_ENDSCROLL carry no position of their own here.
  for (const Case& c :
       std::vector<Case>{{4, 120}, {5, 120}, {8, 120}, {0, 115}, {1, 120}, {3, 250}, {2, 100}, {6, 0}, {7, 250}}) {
    host->Perform(WM_VSCROLL, c.Code);
    EXPECT_EQ(view->ViewportY(), c.Viewport) << "code " << c.Code;
  }
  // Across there is nothing to scroll: every moving code gives 0.
  host->Perform(WM_HSCROLL, 3);
  EXPECT_EQ(view->ViewportX(), 0);
}

TEST_F(ScrollContainers, OnATrackWithNoRoomTheThumbDragKeepsThePosition) {
  // 40 high: a track of 10 that the thumb's picture fills.
  TTestScrollHost* host = MakeHost(TSize(100, 400), TRect(10, 10, 210, 50));
  TTestScrollViewInfo* view = host->ViewInfo();
  TZRLCompoundControlSubClassScrollBarViewInfo* bar = view->ScrollBarVert();
  ASSERT_TRUE(bar->TrackArea().IsEmpty());
  view->SetViewportY(200);
  Press(OnHost(host, 192, 20));
  Move(OnHost(host, 192, 34));
  Move(OnHost(host, 192, 5));
  EXPECT_EQ(view->ViewportY(), 200);
  Release(OnHost(host, 192, 5));
  EXPECT_EQ(view->ViewportY(), 200);
  EXPECT_EQ(ThumbOf(bar), TRect(185, 15, 200, 25));
}

TEST_F(ScrollContainers, HitTestsOnTheBarsMarkAScrollBarArea) {
  TTestScrollHost* host = MakeHost(TSize(300, 400));
  TTestScrollViewInfo* view = host->ViewInfo();
  TZRLCompoundControlSubClassScrollBarViewInfo* vert = view->ScrollBarVert();
  struct Case {
    const char* Name;
    TPoint Point;
    TObject* Object;
    bool ScrollBarArea;
  };
  for (const Case& c : std::vector<Case>{
           {"the content", {50, 50}, view, false},
           {"the track", {192, 100}, vert, true},
           {"the thumb", {192, 20}, vert->Thumbnail(), true},
           {"the line-up button", {192, 5}, vert->LineUp(), true},
           {"the line-down button", {192, 130}, vert->LineDown(), true},
           {"the horizontal bar", {140, 140}, view->ScrollBarHorz(), true},
           {"the size grip", {192, 142}, view, false},
       }) {
    SCOPED_TRACE(c.Name);
    host->UpdateHitTest(c.Point);
    TZRLHitTestInfo* hit = host->SubClass()->Controller()->HitTest();
    EXPECT_EQ(hit->HitObject(), c.Object);
    EXPECT_EQ(hit->IsScrollBarArea(), c.ScrollBarArea);
  }
}

TEST_F(ScrollContainers, BarsAndTheSizeGripAreLaidOutAtTheirPicturesSizeAt96And144DPI) {
  TTestScrollHost* host = MakeHost(TSize(1000, 1000), TRect(10, 10, 310, 210));
  TTestScrollViewInfo* view = host->ViewInfo();
  struct Case {
    int32_t DPI, Thickness, Button;
  };
  for (const Case& c : std::vector<Case>{{96, 15, 15}, {144, 23, 23}}) {
    SCOPED_TRACE(c.DPI);
    host->ScaleForPPI(c.DPI);
    host->SetBounds(10, 10, 300, 200);
    Pump();
    const int32_t t = c.Thickness;
    EXPECT_EQ(view->ScrollBarVert()->Bounds(), TRect(300 - t, 0, 300, 200 - t));
    EXPECT_EQ(view->ScrollBarHorz()->Bounds(), TRect(0, 200 - t, 300 - t, 200));
    EXPECT_EQ(view->SizeGripArea(), TRect(300 - t, 200 - t, 300, 200));
    EXPECT_EQ(view->ClientBounds(), TRect(0, 0, 300 - t, 200 - t));
    EXPECT_EQ(view->ScrollBarVert()->LineUp()->Bounds(), TRect(300 - t, 0, 300, c.Button));
    EXPECT_EQ(view->ScrollBarHorz()->LineDown()->Bounds(), TRect(300 - t - c.Button, 200 - t, 300 - t, 200));
    // The corner shows the size grip's picture, the bars their backgrounds.
    EXPECT_EQ(PixelAt(TPoint(10 + 300 - 2, 10 + 200 - 2)), FrameColor(0));
  }
}

TEST_F(ScrollContainers, APartIsHoveredPressedAndFadesBackToNormal) {
  TTestScrollHost* host = MakeHost(TSize(100, 400));
  TZRLCompoundControlSubClassScrollBarButtonViewInfo* lineDown = host->ViewInfo()->ScrollBarVert()->LineDown();
  Move(OnHost(host, 192, 142));
  EXPECT_EQ(lineDown->State(), absHover);
  Press(OnHost(host, 192, 142));
  EXPECT_EQ(lineDown->State(), absPressed);
  Release(OnHost(host, 192, 142));
  EXPECT_EQ(lineDown->State(), absHover);
  Move(OnHost(host, 50, 50));
  EXPECT_EQ(lineDown->State(), absNormal);
  TZRLAnimation* fade = nullptr;
  EXPECT_TRUE(AnimationManager()->Find(lineDown, fade));
  AnimationManager()->RemoveOwner(lineDown);
  host->SetEnabled(false);  // drawn disabled while the content is
  const TRect r = lineDown->Bounds();
  EXPECT_EQ(PixelAt(TPoint(10 + r.Left + 3, 10 + r.Top + 3)), FrameColor(4 + absDisabled));
}
