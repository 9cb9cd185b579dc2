// The skinned scroll bar on a headless screen with a manual clock: how the scroll parameters are
// normalised, where the thumb goes, the auto-repeat, the thumb drag with its jump and snap-back, the
// owner's say in every step, and what ends a press.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "SkinnedControlFixture.h"
#include "ZRL/UI/ZRL.UI.Controls.ScrollBar.h"

namespace {

// Buttons 15 long, a bar 15 thick, a thumb at least 10 long: a vertical bar 130 high has a track
// of 100 from y 15 to y 115.
constexpr int32_t kThickness = 15;
constexpr int32_t kButton = 15;
// The thumb texture is made this long, and its length is what the bar takes as the minimum.
constexpr int32_t kThumb = 10;
constexpr TRect kVertical{10, 10, 10 + kThickness, 140};

// One call of the bar's OnScroll. The defaulted comparison lets the tests check whole steps and
// sequences of them.
struct TScrollStep {
  TScrollCode Code;
  int32_t Position;
  friend bool operator==(const TScrollStep&, const TScrollStep&) = default;
};

class ScrollBars : public SkinnedControlFixture {
 protected:
  void SetUp() override {
    SkinnedControlFixture::SetUp();
    // Both directions get textures, since tests use bars of either kind and one switches the kind
    // of a living bar.
    for (const char16_t* kind : {u"Horz", u"Vert"}) {
      const UnicodeString prefix = UnicodeString(u"ScrollBox.Textures.") + kind;
      AddTexture(prefix + u".Background", kThickness, kThickness, 1);
      AddTexture(prefix + u".Buttons", kThickness, kButton, 8);
      // A centred picture is not stretched, which gives the thumb a fixed length; a stretched one
      // lets it grow with the page.
      AddTexture(prefix + u".Thumb", kThickness, kThumb, 4, FixedThumb ? isCenter : isStretch);
    }
  }

  TZRLScrollBar* MakeBar(TScrollBarKind AKind, const TRect& ABounds) {
    // The form is passed as the bar's owner, so TOwned gives the pointer up. Tests that make
    // several bars remove each with FreeControl.
    auto* bar = MakeOwned<TZRLScrollBar>(FForm).release();
    bar->SetResourceCollection(FCollection.get());
    bar->SetKind(AKind);
    bar->SetParent(FForm);
    bar->SetBoundsRect(ABounds);
    bar->OnScroll = TScrollEvent::FromCallable([this](TObject*, TScrollCode ACode, int32_t& APosition) {
      // Recorded before the test's own handler runs, so Steps holds the position the bar offered
      // and not the one the handler puts in its place.
      Steps.push_back({ACode, APosition});
      // The position is passed on by reference, so whatever the handler writes goes back to the
      // bar.
      if (OnScroll) OnScroll(ACode, APosition);
    });
    Pump();
    return bar;
  }
  TZRLScrollBar* MakeVertical(int32_t AMin, int32_t AMax, int32_t APosition, int32_t APage) {
    TZRLScrollBar* bar = MakeBar(sbVertical, kVertical);
    bar->SetScrollParams(AMin, AMax, APosition, APage);
    // Leaves in Steps just what the test itself causes from here on.
    Steps.clear();
    return bar;
  }
  // A point in the bar, on the screen.
  static TPoint OnBar(const TZRLScrollBar* ABar, int32_t X, int32_t Y) {
    return Screen(TPoint(ABar->Left() + X, ABar->Top() + Y));
  }
  // In the bar's own coordinates: a vertical thumb at the start has its top at 15, whatever the
  // bar's place on the form.
  static TRect ThumbOf(const TZRLScrollBar* ABar) { return ABar->ViewInfo()->Thumbnail()->Bounds(); }

  // SetUp reads this when it adds the thumb textures, so a derived fixture must set it before it
  // calls the inherited SetUp.
  bool FixedThumb = false;
  std::vector<TScrollStep> Steps;
  std::function<void(TScrollCode, int32_t&)> OnScroll;
};

class FixedThumbScrollBars : public ScrollBars {
 protected:
  void SetUp() override {
    FixedThumb = true;
    ScrollBars::SetUp();
  }
};

}  // namespace

TEST_F(ScrollBars, ScrollParametersAreNormalisedBeforeTheyAreStored) {
  struct Case {
    const char* Name;
    int32_t Min, Max, Position, Page;
    TZRLScrollInfo Stored;  // Max, Min, Page, Position
    // The expected answer of SetScrollParams: whether the position differs from the one stored
    // before.
    bool PositionChanged;
  };
  // The rows share this bar and run in order, so each is compared with what the row before left.
  // The last one finds 12 already stored and answers false.
  TZRLScrollBar* bar = MakeBar(sbVertical, kVertical);
  for (const Case& c : std::vector<Case>{
           {"as given", 0, 99, 40, 10, {99, 0, 10, 40}, true},
           {"a page larger than the range is cut to it", 0, 20, 0, 50, {20, 0, 20, 0}, true},
           {"a position below Min becomes Min", 5, 50, -3, 0, {50, 5, 0, 5}, true},
           {"the last position is Max - Page + 1", 0, 99, 500, 10, {99, 0, 10, 90}, true},
           {"without a page the position may reach Max + 1", 0, 99, 500, 0, {99, 0, 0, 100}, true},
           {"Max below Min is raised to it", 10, 3, 7, 0, {10, 10, 0, 10}, true},
           {"a negative page is none", 0, 99, 12, -5, {99, 0, 0, 12}, true},
           {"the same position again", 0, 99, 12, 0, {99, 0, 0, 12}, false},
       }) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(bar->ViewInfo()->SetScrollParams(c.Min, c.Max, c.Position, c.Page, true), c.PositionChanged);
    // The last position follows one formula in the rows above: 99 - 10 + 1 = 90 with a page of 10,
    // and 99 + 1 = 100 without a page.
    EXPECT_EQ(bar->ScrollInfo(), c.Stored);
  }
}

TEST_F(FixedThumbScrollBars, AThumbOfFixedLengthFoldsThePageIntoTheRange) {
  TZRLScrollBar* bar = MakeBar(sbVertical, kVertical);
  bar->SetScrollParams(0, 99, 95, 10);
  // Max becomes 99 - (10 - 1) = 89 and the page 0. The 95 asked for is then cut to 89 + 1 = 90,
  // the same last position that a page of 10 would allow.
  EXPECT_EQ(bar->ScrollInfo(), (TZRLScrollInfo{89, 0, 0, 90}));  // the position may stand at Max + 1
  bar->SetScrollParams(0, 99, 0, 1);  // a page of 1 leaves the range as it is
  EXPECT_EQ(bar->ScrollInfo(), (TZRLScrollInfo{99, 0, 0, 0}));
}

TEST_F(ScrollBars, TheThumbShowsThePagesShareAndTouchesTheLineDownButtonAtTheEnd) {
  TZRLScrollBar* bar = MakeVertical(0, 99, 0, 10);
  const int32_t lineDownTop = bar->ViewInfo()->ButtonDown()->Bounds().Top;
  EXPECT_EQ(bar->ViewInfo()->TrackLength(), 100);
  EXPECT_EQ(ThumbOf(bar), TRect(0, kButton, kThickness, kButton + 10));  // 10 x 100 / 100
  bar->SetScrollParams(0, 99, 90, 10);
  EXPECT_EQ(ThumbOf(bar).Bottom, lineDownTop);
  bar->SetScrollParams(0, 99, 45, 10);
  // The thumb travels 100 - 10 = 90 pixels over 90 positions. One pixel is thus one position,
  // which the drag tests below rely on.
  EXPECT_EQ(ThumbOf(bar).Top, kButton + 45);  // 90 x 45 / 90
  bar->SetScrollParams(0, 99, 0, 50);
  EXPECT_EQ(ThumbOf(bar).Height(), 50);
  bar->SetScrollParams(0, 999, 0, 1);  // a share below the minimum length takes the minimum
  EXPECT_EQ(ThumbOf(bar).Height(), kThumb);
  bar->SetEnabled(false);  // no thumb while disabled
  EXPECT_TRUE(ThumbOf(bar).IsEmpty());
  EXPECT_TRUE(bar->ViewInfo()->PageDownRect().IsEmpty());
  bar->SetEnabled(true);
  // The height is 2 x 15 + 10 - 1 = 39, which leaves a track of 9, one pixel less than the
  // shortest thumb.
  bar->SetBounds(kVertical.Left, kVertical.Top, kThickness, 2 * kButton + kThumb - 1);  // nor on a short track
  EXPECT_TRUE(ThumbOf(bar).IsEmpty());
}

TEST_F(ScrollBars, AThumbAsLongAsTheTrackStandsForMin) {
  // A bar 40 high: a track of 10, the thumb's minimum length.
  TZRLScrollBar* bar = MakeBar(sbVertical, TRect(10, 10, 25, 50));
  bar->SetScrollParams(20, 99, 20, 1);
  ASSERT_EQ(ThumbOf(bar).Height(), bar->ViewInfo()->TrackLength());
  // The thumb has 10 - 10 = 0 pixels to travel, so no share of the way can be worked out and Min
  // is the answer.
  EXPECT_EQ(bar->ViewInfo()->PositionFromThumbnail(), 20);
  // Dragging it has nowhere to go and stays in the range.
  FBackend->Press(TPointerButton::Left, OnBar(bar, 7, 20));
  Pump();
  FBackend->MovePointer(OnBar(bar, 7, 30));
  Pump();
  FBackend->Release(TPointerButton::Left, OnBar(bar, 7, 30));
  Pump();
  EXPECT_EQ(bar->ScrollInfo().Position, 20);
  // Looks at the steps offered on the way too, as a position out of range could be offered and
  // then corrected.
  for (const TScrollStep& step : Steps) EXPECT_EQ(step.Position, 20) << "code " << step.Code;
}

TEST_F(FixedThumbScrollBars, AFixedThumbPastMaxStillEndsAtTheLineDownButton) {
  TZRLScrollBar* bar = MakeVertical(0, 99, 100, 0);
  ASSERT_EQ(bar->ScrollInfo().Position, 100);  // Max + 1
  EXPECT_EQ(ThumbOf(bar).Bottom, bar->ViewInfo()->ButtonDown()->Bounds().Top);
  EXPECT_EQ(ThumbOf(bar).Height(), kThumb);
  // Max already puts the thumb at the end of the track, and Max + 1 is held at the same place
  // instead of running into the button.
  bar->SetScrollParams(0, 99, 99, 0);
  EXPECT_EQ(ThumbOf(bar).Bottom, bar->ViewInfo()->ButtonDown()->Bounds().Top);
}

TEST_F(ScrollBars, HoldingALineButtonRepeatsAfter400MsThenEvery60WhileThePointerStaysOnIt) {
  TZRLScrollBar* bar = MakeVertical(0, 99, 0, 10);
  // Seven pixels above the bar's lower end, that is y 123, inside the button that covers 115 to
  // 130.
  const TPoint lineDown = OnBar(bar, 7, kVertical.Height() - 7);
  FBackend->Press(TPointerButton::Left, lineDown);
  Pump();
  EXPECT_EQ(bar->ScrollInfo().Position, 1);  // one step at once
  EXPECT_EQ(bar->ViewInfo()->ButtonDown()->State(), absPressed);
  // Stops just short of the first repeat; the 10 ms after it complete the 400.
  Advance(390);
  EXPECT_EQ(bar->ScrollInfo().Position, 1);
  Advance(10);
  EXPECT_EQ(bar->ScrollInfo().Position, 2);  // after 400 ms
  Advance(60);
  EXPECT_EQ(bar->ScrollInfo().Position, 3);
  Advance(60);
  EXPECT_EQ(bar->ScrollInfo().Position, 4);

  FBackend->MovePointer(OnBar(bar, 7, 60));  // off the button, still pressed
  Pump();
  // Time for ten repeats passes without a step. Leaving the button suspends the repeat but does
  // not end the press, so the part stays pressed.
  Advance(600);
  EXPECT_EQ(bar->ScrollInfo().Position, 4);
  EXPECT_EQ(bar->ViewInfo()->PressedPart(), sbpLineDown);
  EXPECT_EQ(bar->ViewInfo()->ButtonDown()->State(), absPressed);

  FBackend->MovePointer(lineDown);  // back on it: the repeat goes on
  Pump();
  Advance(60);
  EXPECT_EQ(bar->ScrollInfo().Position, 5);

  FBackend->Release(TPointerButton::Left, lineDown);
  Pump();
  EXPECT_EQ(bar->ViewInfo()->PressedPart(), sbpNone);
  // The pointer is still over the button after the release, so it goes to hover and not to normal.
  EXPECT_EQ(bar->ViewInfo()->ButtonDown()->State(), absHover);
  EXPECT_FALSE(bar->Controller()->Timer()->Enabled());
  Advance(1000);
  EXPECT_EQ(bar->ScrollInfo().Position, 5);
  // The closing step repeats the position reached and moves nothing.
  EXPECT_EQ(Steps.back(), (TScrollStep{scEndScroll, 5}));
}

TEST_F(ScrollBars, PageAreasRepeatUntilTheThumbReachesThePointer) {
  TZRLScrollBar* bar = MakeVertical(0, 99, 0, 10);
  const TPoint pageDown = OnBar(bar, 7, kButton + 35);  // below the thumb, 35 into the track
  FBackend->Press(TPointerButton::Left, pageDown);
  Pump();
  EXPECT_EQ(bar->ScrollInfo().Position, 10);  // a page
  Advance(400);
  // At 20 the thumb covers 20 to 30 of the track and the pointer at 35 is still below it. One more
  // page brings it to 30 to 40, over the pointer.
  EXPECT_EQ(bar->ScrollInfo().Position, 20);
  Advance(60);  // the thumb now covers the pointer
  EXPECT_EQ(bar->ScrollInfo().Position, 30);
  EXPECT_EQ(bar->ViewInfo()->HitTest(TPoint(7, kButton + 35)), sbpThumbnail);
  Advance(600);
  // With the thumb under the pointer the repeat has no page area left to act on, although the
  // button is still held.
  EXPECT_EQ(bar->ScrollInfo().Position, 30);
  FBackend->Release(TPointerButton::Left, pageDown);
  Pump();
}

TEST_F(ScrollBars, ShiftOrTheMiddleButtonJumpsTheThumbUnderThePointerAndDragsOn) {
  for (const bool middle : {false, true}) {
    SCOPED_TRACE(middle ? "middle button" : "Shift and the left button");
    TZRLScrollBar* bar = MakeVertical(0, 99, 0, 10);
    if (!middle) FBackend->KeyDown(VK_SHIFT);
    const TPointerButton button = middle ? TPointerButton::Middle : TPointerButton::Left;
    FBackend->Press(button, OnBar(bar, 7, kButton + 60));  // on the page-down area
    Pump();
    // Shift matters at the moment of the press; letting it go here must not end the drag.
    if (!middle) FBackend->KeyUp(VK_SHIFT);
    EXPECT_EQ(bar->ViewInfo()->PressedPart(), sbpThumbnail);
    // The pointer is 60 into the track and the thumb is 10 long, so its top goes to 60 - 5 = 55.
    EXPECT_EQ(ThumbOf(bar).Top, kButton + 55);  // its centre under the pointer
    EXPECT_EQ(bar->ScrollInfo().Position, 55);  // 90 x 55 / 90
    // Taking hold of the thumb first reports the position it still has, 0; the jump to 55 is
    // reported after that.
    EXPECT_EQ(Steps.front(), (TScrollStep{scTrack, 0}));
    EXPECT_EQ(Steps.back(), (TScrollStep{scTrack, 55}));

    FBackend->MovePointer(OnBar(bar, 7, kButton + 70));  // goes on as a drag
    Pump();
    EXPECT_EQ(ThumbOf(bar).Top, kButton + 65);
    EXPECT_EQ(bar->ScrollInfo().Position, 65);
    FBackend->Release(button, OnBar(bar, 7, kButton + 70));
    Pump();
    EXPECT_EQ(bar->ViewInfo()->PressedPart(), sbpNone);
    EXPECT_EQ(Steps.back(), (TScrollStep{scEndScroll, 65}));
    EXPECT_EQ(GetCapture(), nullptr);
    // The next round puts a new bar in the same place, so this one and its recorded steps have to
    // go first.
    FreeControl(bar);
    Steps.clear();
  }
}

TEST_F(ScrollBars, ADragBeyond120PixelsSnapsTheThumbBackAndComingBackResumesIt) {
  TZRLScrollBar* bar = MakeVertical(0, 99, 20, 10);
  ASSERT_EQ(ThumbOf(bar).Top, kButton + 20);
  // The press lands 5 pixels below the thumb's top, and the drag keeps that distance: a pointer at
  // 55 puts the top at 50.
  FBackend->Press(TPointerButton::Left, OnBar(bar, 7, kButton + 25));
  Pump();
  FBackend->MovePointer(OnBar(bar, 7, kButton + 55));
  Pump();
  EXPECT_EQ(ThumbOf(bar).Top, kButton + 50);
  EXPECT_EQ(bar->ScrollInfo().Position, 50);

  // 120 pixels right of the bar's last column the drag holds; 121 snaps it back.
  FBackend->MovePointer(OnBar(bar, kThickness - 1 + 120, kButton + 55));
  Pump();
  EXPECT_EQ(ThumbOf(bar).Top, kButton + 50);
  FBackend->MovePointer(OnBar(bar, kThickness - 1 + 121, kButton + 55));
  Pump();
  // The thumb returns to where it stood at the press, and the return is reported as a tracking
  // step. The press itself goes on.
  EXPECT_EQ(ThumbOf(bar).Top, kButton + 20);
  EXPECT_EQ(bar->ScrollInfo().Position, 20);
  EXPECT_EQ(Steps.back(), (TScrollStep{scTrack, 20}));

  // The grip of 5 pixels survives the snap-back: 45 - 5 = 40.
  FBackend->MovePointer(OnBar(bar, 7, kButton + 45));  // back near the bar: the drag resumes
  Pump();
  EXPECT_EQ(ThumbOf(bar).Top, kButton + 40);
  EXPECT_EQ(bar->ScrollInfo().Position, 40);
  FBackend->Release(TPointerButton::Left, OnBar(bar, 7, kButton + 45));
  Pump();
  EXPECT_EQ(Steps.back(), (TScrollStep{scEndScroll, 40}));
  EXPECT_EQ(ThumbOf(bar).Top, kButton + 40);
}

TEST_F(ScrollBars, AnOnScrollHandlerMayVetoOrRedirectAStep) {
  TZRLScrollBar* bar = MakeVertical(0, 99, 30, 10);
  OnScroll = [bar](TScrollCode ACode, int32_t& APosition) {
    // Writing the current position back turns the step into no move at all.
    if (ACode == scLineDown) APosition = bar->ScrollInfo().Position;  // vetoed
    if (ACode == scPageUp) APosition = 5;                             // redirected
  };
  bar->Controller()->Scroll(scLineDown);
  EXPECT_EQ(bar->ScrollInfo().Position, 30);
  EXPECT_EQ(Steps.back(), (TScrollStep{scLineDown, 31}));  // offered before the veto
  bar->Controller()->Scroll(scPageUp);
  EXPECT_EQ(bar->ScrollInfo().Position, 5);
  EXPECT_EQ(ThumbOf(bar).Top, kButton + 5);
  OnScroll = [](TScrollCode, int32_t& APosition) { APosition = 1000; };  // clamped to the range
  bar->Controller()->Scroll(scLineUp);
  // The handler's 1000 goes through the same limit as other positions: 99 - 10 + 1 = 90.
  EXPECT_EQ(bar->ScrollInfo().Position, 90);
  OnScroll = nullptr;
  bar->Controller()->Scroll(scTop);
  EXPECT_EQ(bar->ScrollInfo().Position, 0);
  bar->Perform(CN_VSCROLL, scBottom);  // the scroll messages step the same way
  EXPECT_EQ(bar->ScrollInfo().Position, 90);
}

TEST_F(ScrollBars, DisablingHidingOrCancelModeEndsAPressAndItsRepeat) {
  struct Case {
    const char* Name;
    // The way the press is ended; a row that does not act on the bar itself ignores the argument.
    std::function<void(TZRLScrollBar*)> End;
  };
  for (const Case& c : std::vector<Case>{
           {"disabled", [](TZRLScrollBar* ABar) { ABar->SetEnabled(false); }},
           {"hidden", [](TZRLScrollBar* ABar) { ABar->SetVisible(false); }},
           {"cancel mode", [](TZRLScrollBar* ABar) { ABar->Perform(WM_CANCELMODE); }},
           {"the capture lost", [](TZRLScrollBar*) { ReleaseCapture(); }},
       }) {
    SCOPED_TRACE(c.Name);
    TZRLScrollBar* bar = MakeVertical(0, 99, 0, 10);
    const TPoint lineDown = OnBar(bar, 7, kVertical.Height() - 7);
    FBackend->Press(TPointerButton::Left, lineDown);
    Pump();
    // The press has already made one line step, which is why the checks below expect position 1
    // and not 0.
    ASSERT_EQ(bar->ViewInfo()->PressedPart(), sbpLineDown);
    c.End(bar);
    // This is the delay before the first repeat, so the tick falls due here. With the capture gone
    // it ends the press instead of making a step.
    Advance(400);  // a lost capture ends the press at the next tick
    EXPECT_EQ(bar->ViewInfo()->PressedPart(), sbpNone);
    EXPECT_FALSE(bar->Controller()->Timer()->Enabled());
    EXPECT_EQ(Steps.back(), (TScrollStep{scEndScroll, 1}));
    Advance(1000);
    EXPECT_EQ(bar->ScrollInfo().Position, 1);
    // The simulated button is still down although the bar's press has ended. Releasing it lets the
    // next row press anew.
    FBackend->Release(TPointerButton::Left, lineDown);
    Pump();
    FreeControl(bar);
    Steps.clear();
  }
}

TEST_F(ScrollBars, ADragEndedByCancelModeLeavesThePositionOfTheThumb) {
  TZRLScrollBar* bar = MakeVertical(0, 99, 0, 10);
  FBackend->Press(TPointerButton::Left, OnBar(bar, 7, kButton + 5));
  Pump();
  FBackend->MovePointer(OnBar(bar, 7, kButton + 35));
  Pump();
  bar->Perform(WM_CANCELMODE);
  EXPECT_EQ(bar->ViewInfo()->PressedPart(), sbpNone);
  // The grip is 5 pixels into the thumb, so the pointer at 35 means 35 - 5 = 30. Cancel mode keeps
  // that position instead of going back to 0.
  EXPECT_EQ(bar->ScrollInfo().Position, 30);
  const std::vector<TScrollStep> tail(Steps.end() - 2, Steps.end());
  // A cancelled drag closes like a finished one: the final position first, then the end of
  // scrolling.
  EXPECT_EQ(tail, (std::vector<TScrollStep>{{scPosition, 30}, {scEndScroll, 30}}));
  FBackend->Release(TPointerButton::Left, OnBar(bar, 7, kButton + 35));
  Pump();
}

TEST_F(ScrollBars, TheThicknessIsTheBackgroundTexturesWhateverTheBoundsSay) {
  TZRLScrollBar* bar = MakeBar(sbHorizontal, TRect(0, 0, 200, 50));
  EXPECT_EQ(bar->Width(), 200);
  EXPECT_EQ(bar->Height(), kThickness);
  // Turning the bar makes the thickness apply to the width, taken from the other direction's
  // texture without new bounds being set.
  bar->SetKind(sbVertical);
  EXPECT_EQ(bar->Width(), kThickness);
  bar->SetBounds(0, 0, 80, 150);
  EXPECT_EQ(bar->Width(), kThickness);
  EXPECT_EQ(bar->Height(), 150);
  TOwned<TZRLScrollBar> fresh = MakeOwned<TZRLScrollBar>(nullptr);  // the root's skin: 15 pixels
  EXPECT_EQ(fresh->Width(), TZRLScrollBar::kDefaultWidth);
  EXPECT_EQ(fresh->Height(), 15);
}

TEST_F(ScrollBars, ItemsShowTheirStateAndTheHorizontalBarLaysOutAlongX) {
  TZRLScrollBar* bar = MakeBar(sbHorizontal, TRect(10, 200, 210, 230));
  bar->SetScrollParams(0, 99, 0, 10);  // track 170: a thumb of 17
  EXPECT_EQ(bar->ViewInfo()->ButtonUp()->Bounds(), TRect(0, 0, kButton, kThickness));
  EXPECT_EQ(bar->ViewInfo()->ButtonDown()->Bounds(), TRect(200 - kButton, 0, 200, kThickness));
  // The track is 200 - 2 x 15 = 170 and the page 10 of 100 values, so the thumb is 17 long and
  // starts right after the first button.
  EXPECT_EQ(ThumbOf(bar), TRect(kButton, 0, kButton + 17, kThickness));
  // The buttons texture: line up in frames 0 to 3, line down in 4 to 7; the thumb: a frame a state.
  EXPECT_EQ(PixelAt(TPoint(10 + 3, 205)), FrameColor(0));
  // These points are on the form: the bar spans x 10 to 210 and, being 15 thick, y 200 to 215, so
  // y 205 lies inside it.
  EXPECT_EQ(PixelAt(TPoint(210 - 3, 205)), FrameColor(4));
  EXPECT_EQ(PixelAt(TPoint(10 + kButton + 3, 205)), FrameColor(0));
  FBackend->MovePointer(Screen(TPoint(10 + 3, 205)));
  Pump();
  EXPECT_EQ(bar->ViewInfo()->HotPart(), sbpLineUp);
  EXPECT_EQ(PixelAt(TPoint(10 + 3, 205)), FrameColor(1));
  bar->SetEnabled(false);
  // The frame is the button's first frame plus the number of its state.
  EXPECT_EQ(PixelAt(TPoint(210 - 3, 205)), FrameColor(4 + absDisabled));
  EXPECT_EQ(bar->ViewInfo()->ButtonUp()->State(), absDisabled);
}
