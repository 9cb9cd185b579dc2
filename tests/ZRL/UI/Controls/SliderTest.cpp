// The slider on the headless screen with a manual clock: values and their validation, the value
// under a point, steps by keys and the wheel, a drag with and without ImmediateUpdate, the default
// value by right click and Delete, the labels' geometry, the tick marks' bounded work, a slider
// without a track, the label's mask, the value hint's auto-hide and the stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "ControlsFixture.h"
#include "EditorsFixture.h"
#include "Platform/Controls/SizeConstraints.h"
#include "Platform/Windows/Input.h"
#include "Support/ComponentBytes.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Slider.h"

namespace {

// The thumb is square, so this is its length along the track in both orientations. On a slider 200
// long it leaves a track of 200 - 10 = 190, which starts at half a thumb, 5, and ends at 195. The
// positions expected below follow from this.
constexpr int32_t kThumb = 10;

// SetUp puts the two textures into the skin, then each test makes its sliders with MakeSlider and
// drives them through the headless backend. All sliders of a test count into the same FChanges, so
// a test that sets a starting position in code clears the counter before the step it measures.
class Slider : public EditorsFixture {
 protected:
  void SetUp() override {
    EditorsFixture::SetUp();
    AddTexture(u"Slider.Textures.Background", 4, 8, 2);
    // The thumb's size comes from this texture, so it has to be in place before a slider is laid
    // out.
    AddTexture(u"Slider.Textures.Thumb", kThumb, kThumb, 4);
  }
  // A horizontal slider 200 x 40 (its thumb bar 0..200 across 4..36, its track 190 long) or a
  // vertical one 40 x 200.
  TZRLSlider* MakeSlider(TZRLOrientation AOrientation = oHorizontal) {
    auto* slider = Make<TZRLSlider>(TRect(10, 10, 20, 20));
    slider->SetOrientation(AOrientation);
    // The bounds are set after the orientation, so the size the tests count on stands whatever the
    // change of orientation did to the first rectangle.
    slider->SetBoundsRect(AOrientation == oHorizontal ? TRect(10, 10, 210, 50) : TRect(10, 10, 50, 210));
    slider->OnChange = TNotifyEvent::FromCallable([this](TObject*) { ++FChanges; });
    Pump();
    return slider;
  }
  // The backend takes pointer positions on the screen, while the tests reckon in the slider's own
  // coordinates.
  TPoint Screen(TControl* AControl, int32_t X, int32_t Y) { return AControl->ClientToScreen(TPoint(X, Y)); }

  int32_t FChanges = 0;
};

}  // namespace

// With a page of 10, 45 is 4.5 pages and goes to the even 4, thus 40, while 55 is 5.5 pages and
// goes to 6, thus 60. Values outside the range end at its limits.
TEST_F(Slider, ValuesAreValidatedOnWholePagesHalvesToEvenAndTheRangeKeepsOneApart) {
  TZRLSlider* slider = MakeSlider();
  slider->OptionsValue()->SetPaginate(true);
  const struct {
    float Set, Expected;
  } cases[] = {{44, 40}, {45, 40}, {46, 50}, {55, 60}, {-3, 0}, {140, 100}};
  for (const auto& c : cases) {
    slider->SetPosition(c.Set);
    EXPECT_EQ(slider->Position(), c.Expected) << c.Set;
  }
  slider->OptionsValue()->SetPaginate(false);
  slider->SetPosition(80);
  // The bound being set gives way, not the other one: with Min 0, -5 becomes 1. In the same manner
  // Min 7 below becomes 0, because Max is 1 by then.
  slider->OptionsValue()->SetMax(-5);
  EXPECT_EQ(slider->OptionsValue()->Max(), 1) << "at least Min + 1";
  EXPECT_EQ(slider->Position(), 1) << "clamped at once";
  slider->OptionsValue()->SetMin(7);
  EXPECT_EQ(slider->OptionsValue()->Min(), 0) << "at most Max - 1";
  // A page of zero would give no distance between pages or tick marks, so it is held at 0.01.
  slider->OptionsValue()->SetPage(0);
  EXPECT_FLOAT_EQ(slider->OptionsValue()->Page(), 0.01f);
}

// The value is 100 x (offset - 5) / 190, held to the range: offset 43 gives 38 / 190, thus 20.
// Offsets 0 and 5 both give 0, because the track starts at the middle of the thumb. Reverse turns
// a value v into 100 - v.
TEST_F(Slider, ValueFromPointFollowsTheOrientationAndReverse) {
  for (const TZRLOrientation orientation : {oHorizontal, oVertical}) {
    TZRLSlider* slider = MakeSlider(orientation);
    const auto at = [&](int32_t AOffset) {
      // Only the coordinate along the track counts; the other is kept at 20, the middle of the
      // slider.
      return orientation == oHorizontal ? slider->ValueFromPoint(AOffset, 20) : slider->ValueFromPoint(20, AOffset);
    };
    const struct {
      int32_t Offset;
      float Plain, Reversed;
    } cases[] = {{0, 0, 100}, {kThumb / 2, 0, 100}, {100, 50, 50}, {43, 20, 80}, {195, 100, 0}, {400, 100, 0}};
    for (const auto& c : cases) {
      slider->OptionsValue()->SetReverse(false);
      EXPECT_FLOAT_EQ(at(c.Offset), c.Plain) << orientation << " at " << c.Offset;
      slider->OptionsValue()->SetReverse(true);
      EXPECT_FLOAT_EQ(at(c.Offset), c.Reversed) << orientation << " reversed at " << c.Offset;
    }
    // The slider for the next orientation takes the same place, so this one has to go first.
    FreeControl(slider);
  }
}

TEST_F(Slider, TheMagnetSnapsOnlyWithinRangeSquaredOver200PerTrackPixel) {
  TZRLSlider* slider = MakeSlider();
  // 50.4 is 0.13 away from the value under the point and wins; 50.2 is 0.33 away and doesn't. -1
  // means no default, so there is nothing to snap to.
  slider->Options()->SetMagnetToDefaultValue(true);
  // At x 101 the value is 100 x 96 / 190 = 50.53; the threshold is 100 x 100 / 200 / 190 = 0.26.
  const struct {
    float Default, Expected;
  } cases[] = {{50.4f, 50.4f}, {50.2f, 100.0f * 96 / 190}, {-1, 100.0f * 96 / 190}};
  for (const auto& c : cases) {
    slider->OptionsValue()->SetDefault(c.Default);
    EXPECT_FLOAT_EQ(slider->ValueFromPoint(101, 20), c.Expected) << c.Default;
  }
}

// The arrows along the slider move the thumb the way they point, and Home and End go to the left
// or top end and to the right or bottom end. Reverse therefore changes the value reached, not the
// direction: Right from 50 gives 51, or 49 when reversed. A vertical slider has its minimum at the
// top, so Up gives 49.
TEST_F(Slider, KeysStepAsTheScreenShowsWhateverReverseSays) {
  const struct {
    TZRLOrientation Orientation;
    bool Reverse;
    uint16_t Key;
    float Expected;
  } cases[] = {
      {oHorizontal, false, VK_RIGHT, 51}, {oHorizontal, false, VK_LEFT, 49}, {oHorizontal, false, VK_UP, 51},
      {oHorizontal, false, VK_NEXT, 60},  {oHorizontal, false, VK_PRIOR, 40}, {oHorizontal, false, VK_HOME, 0},
      {oHorizontal, false, VK_END, 100},  {oHorizontal, true, VK_RIGHT, 49},  {oHorizontal, true, VK_HOME, 100},
      {oVertical, false, VK_UP, 49},      {oVertical, false, VK_DOWN, 51},    {oVertical, false, VK_PRIOR, 40},
      {oVertical, true, VK_UP, 51},       {oVertical, true, VK_DOWN, 49},     {oVertical, true, VK_END, 0},
  };
  for (const auto& c : cases) {
    TZRLSlider* slider = MakeSlider(c.Orientation);
    slider->OptionsValue()->SetReverse(c.Reverse);
    slider->SetPosition(50);
    // Setting the position to 50 was itself reported, so the count starts again before the key.
    FChanges = 0;
    // Keys go to the control with the focus.
    slider->SetFocus();
    Pump();
    Type(c.Key);
    EXPECT_FLOAT_EQ(slider->Position(), c.Expected) << c.Orientation << c.Reverse << " key " << c.Key;
    EXPECT_EQ(FChanges, 1) << "keys always report";
    FreeControl(slider);
  }
}

// ImmediateUpdate is on in a new slider, which is why the first change is counted. Switched off,
// the position still changes, but without a report.
TEST_F(Slider, PositionSetInCodeReportsOnlyWithImmediateUpdate) {
  TZRLSlider* slider = MakeSlider();
  slider->SetPosition(10);
  EXPECT_EQ(FChanges, 1);
  slider->Options()->SetImmediateUpdate(false);
  slider->SetPosition(20);
  EXPECT_EQ(FChanges, 1);
  EXPECT_EQ(slider->Position(), 20);
}

TEST_F(Slider, ADragWithoutImmediateUpdateMovesTheThumbAndSetsThePositionOnceAtTheRelease) {
  TZRLSlider* slider = MakeSlider();
  slider->Options()->SetImmediateUpdate(false);
  // The press alone starts the drag; the queue is pumped after each input so that the slider has
  // handled it before the next check.
  FBackend->Press(TPointerButton::Left, Screen(slider, 43, 20));
  Pump();
  EXPECT_TRUE(slider->Moving());
  EXPECT_EQ(slider->ThumbState(), absPressed);
  FBackend->MovePointer(Screen(slider, 100, 20));
  Pump();
  // Far beyond the right end, to see the thumb held at the end of its track.
  FBackend->MovePointer(Screen(slider, 500, 20));
  Pump();
  // Until the release the dragged value lives only in the picture, so a reader of Position still
  // gets the old one.
  EXPECT_EQ(slider->Position(), 0);
  EXPECT_EQ(FChanges, 0);
  EXPECT_EQ(slider->ViewInfo()->ThumbRect().Left, 190) << "the thumb follows the pointer to the end";
  FBackend->Release(TPointerButton::Left, Screen(slider, 500, 20));
  Pump();
  EXPECT_FALSE(slider->Moving());
  EXPECT_EQ(slider->Position(), 100);
  // The release reports even though ImmediateUpdate is off; the two intermediate moves were never
  // reported.
  EXPECT_EQ(FChanges, 1);
}

// The starting position of 70 differs from the default and from the value under the pointer, 50,
// so that a step to either would show. Both ways are tried first without a default and then with
// 30.
TEST_F(Slider, RightClickAndDeleteGoToTheDefaultOnlyWhileItIsInRange) {
  TZRLSlider* slider = MakeSlider();
  slider->SetPosition(70);
  FChanges = 0;
  // The right click needs no focus, but Delete does.
  slider->SetFocus();
  FBackend->Click(Screen(slider, 100, 20), TPointerButton::Right);
  Pump();
  Type(VK_DELETE);
  EXPECT_EQ(slider->Position(), 70) << "Default -1 is no default";
  EXPECT_EQ(FChanges, 0);
  slider->OptionsValue()->SetDefault(30);
  FBackend->Click(Screen(slider, 100, 20), TPointerButton::Right);
  Pump();
  EXPECT_EQ(slider->Position(), 30);
  EXPECT_EQ(FChanges, 1);
  // Moves away from the default again, otherwise Delete would have nothing to change.
  slider->SetPosition(90);
  Type(VK_DELETE);
  EXPECT_EQ(slider->Position(), 30);
}

TEST_F(Slider, LabelsAndMeasuredSizeByLayout) {
  // The labels are 20, 30 and 25 wide and the gaps 5. After a horizontal bar they stand in one
  // row, 20 + 5 + 30 + 5 + 25 = 85. Around the edges without minimum and maximum the current value
  // stands beside the track: 30 + 5 + 30 = 65. For a vertical slider the widest label stands
  // beside the bar, 25 + 5 + 30 = 60.
  const struct {
    TZRLOrientation Orientation;
    TZRLSliderLabelsLayout Layout;
    bool MinMax;
    // The measured size from the text height h: a + b x h.
    int32_t Width, WidthPerH, Height, HeightPerH;
  } cases[] = {
      // Horizontal: across 6 + 2 x 5 + 2 x 3 + 3 = 25, along 3 x 10 = 30.
      {oHorizontal, sllAfterTrackBar, true, 85, 0, 30, 1},
      {oHorizontal, sllBeforeTrackBar, true, 85, 0, 30, 1},
      {oHorizontal, sllAroundEdges, true, 85, 0, 5, 2},  // max(25, h) + 5 + h with h above 25 below
      {oHorizontal, sllAroundEdges, false, 65, 0, 25, 0},
      {oVertical, sllAfterTrackBar, true, 60, 0, 10, 3},
      {oVertical, sllAroundEdges, true, 60, 0, 40, 2},
      {oVertical, sllAroundEdges, false, 30, 0, 35, 1},
  };
  for (const auto& c : cases) {
    TZRLSlider* slider = MakeSlider(c.Orientation);
    slider->SetPosition(50);
    TZRLSliderOptionsLabels* labels = slider->OptionsLabels();
    labels->SetCurrentValue(u"%.0f");
    labels->SetCurrentValueWidth(30);
    if (c.MinMax) {
      labels->SetMinValue(u"lo");
      labels->SetMinValueWidth(20);
      labels->SetMaxValue(u"hi");
      labels->SetMaxValueWidth(25);
    }
    labels->SetLayout(c.Layout);
    // The expected heights are built from the real text height, so they hold for whatever font the
    // slider has.
    const int32_t h = zrTextHeight(slider->Font());
    const TSize measured = slider->ViewInfo()->MeasureSize();
    const std::string name = std::to_string(c.Orientation) + "/" + std::to_string(c.Layout) + "/" + std::to_string(c.MinMax);
    EXPECT_EQ(measured.cx, c.Width + c.WidthPerH * h) << name;
    // The around-edges row of a horizontal slider takes the larger of the band and the labels.
    const int32_t height = c.Orientation == oHorizontal && c.Layout == sllAroundEdges && c.MinMax
                               ? std::max(25, h) + 5 + h
                           : c.Orientation == oHorizontal && c.Layout == sllAroundEdges ? std::max(25, h)
                           : c.Orientation == oVertical && c.Layout == sllAfterTrackBar ? std::max(30, 3 * h + 10)
                                                                                        : c.Height + c.HeightPerH * h;
    // A height that is the larger of two amounts can't be written as a + b x h, so those cases are
    // worked out above and only the others use the table's columns.
    EXPECT_EQ(measured.cy, height) << name;
    // Every label lies inside the slider, and the thumb bar clear of them.
    slider->SetBounds(10, 10, measured.cx + 40, measured.cy + 40);
    // The layout has to be recalculated for the new bounds before the rectangles are read.
    slider->FullRefresh();
    const TRect client = slider->ClientRect();
    const TZRLSliderViewInfo* info = slider->ViewInfo();
    for (const TZRLSliderTextViewInfo* label : {&info->LabelCurrentValue(), &info->LabelMinValue(), &info->LabelMaxValue()}) {
      // A label without text has no rectangle, so there is no place to check.
      if (label->Bounds.IsEmpty()) continue;
      const TRect& b = label->Bounds;
      const TRect& bar = info->ThumbBarRect();
      EXPECT_TRUE(b.Left >= client.Left && b.Top >= client.Top && b.Right <= client.Right && b.Bottom <= client.Bottom)
          << name << " " << RectText(b);
      // Right and bottom are exclusive, so two rectangles stay apart if one ends where the other
      // begins, on either axis.
      EXPECT_TRUE(b.Right <= bar.Left || b.Left >= bar.Right || b.Bottom <= bar.Top || b.Top >= bar.Bottom)
          << name << " " << RectText(label->Bounds) << " over " << RectText(info->ThumbBarRect());
    }
    EXPECT_EQ(info->LabelCurrentValue().Text, u"50") << name;
    FreeControl(slider);
  }
}

// The slider is 300 x 80 here. The view info is fetched once and read again after each change of
// layout, so the setters alone have to bring its rectangles up to date.
TEST_F(Slider, LabelsSitWhereTheLayoutPutsThem) {
  TZRLSlider* slider = MakeSlider();
  slider->SetBounds(10, 10, 300, 80);
  TZRLSliderOptionsLabels* labels = slider->OptionsLabels();
  labels->SetMinValue(u"lo");
  labels->SetMinValueWidth(20);
  labels->SetMaxValue(u"hi");
  labels->SetMaxValueWidth(25);
  labels->SetCurrentValue(u"now");
  labels->SetCurrentValueWidth(30);
  const int32_t h = zrTextHeight(slider->Font());
  const TZRLSliderViewInfo* info = slider->ViewInfo();
  labels->SetLayout(sllAfterTrackBar);
  EXPECT_EQ(info->LabelMinValue().Bounds, TRect(0, 80 - h, 20, 80));
  EXPECT_EQ(info->LabelMaxValue().Bounds, TRect(275, 80 - h, 300, 80));
  // Centred in the width: (300 - 30) / 2 = 135. The maximum ends at the right edge, 300 - 25 =
  // 275.
  EXPECT_EQ(info->LabelCurrentValue().Bounds, TRect(135, 80 - h, 165, 80));
  // Above the labels come the gap of 5 and then 4 for the tick marks on the lower side.
  EXPECT_EQ(info->ThumbBarRect().Bottom, 80 - h - 5 - 4);
  labels->SetLayout(sllAroundEdges);
  EXPECT_EQ(info->LabelCurrentValue().Bounds, TRect(0, 80 - h, 300, 80));
  EXPECT_EQ(info->LabelMinValue().HorzAlignment, taRightJustify) << "towards the track";
  // The minimum's 20 and the gap of 5. On the other side 300 - 25 - 5 = 270.
  EXPECT_EQ(info->ThumbBarRect().Left, 25);
  EXPECT_EQ(info->ThumbBarRect().Right, 270);
  slider->OptionsValue()->SetReverse(true);
  // Reverse exchanges the texts and leaves the places as they are.
  EXPECT_EQ(info->LabelMinValue().Text, u"hi") << "the maximum's text at the minimum's end";
}

// The marks come in pairs, one on each side of the bar, so eleven positions give 22 and index 20
// is the last position, 5 + 10 x 19 = 195.
TEST_F(Slider, TickMarksSitAPageApartAndCloserOnesShareTheirPixel) {
  TZRLSlider* slider = MakeSlider();
  const TZRLSliderViewInfo* info = slider->ViewInfo();
  // Track 190, page 10 of 100: a step of 19 from 5 to the limit 196.
  ASSERT_EQ(info->TickMarks().size(), 22u);
  EXPECT_EQ(info->TickMarks()[0], TRect(5, 0, 6, 3));
  EXPECT_EQ(info->TickMarks()[1], TRect(5, 37, 6, 40));
  EXPECT_EQ(info->TickMarks()[20].Left, 195);
  // A step of 0.5: what summing the positions drew, pixel for pixel.
  slider->OptionsValue()->SetMax(3800);
  std::set<int32_t> summed;
  // 0.5 has an exact binary form, so this sum doesn't drift. The cast cuts off the fraction, and
  // the set keeps each pixel once.
  for (double position = 5; position <= 196; position += 0.5) summed.insert(static_cast<int32_t>(position));
  std::set<int32_t> drawn;
  for (const TRect& R : info->TickMarks()) drawn.insert(R.Left);
  EXPECT_EQ(drawn, summed);
  // A step far below a position's precision: the layout ends, one mark a pixel.
  slider->OptionsValue()->SetMax(1e9f);
  slider->OptionsValue()->SetPage(0.01f);
  EXPECT_GE(info->TickMarks().size(), 2u * 190);
  EXPECT_LE(info->TickMarks().size(), 2u * 193);
  for (const TRect& R : info->TickMarks()) {
    EXPECT_GE(R.Left, 5);
    EXPECT_LE(R.Left, 196);
  }
  slider->Options()->SetMarkVisible(false);
  EXPECT_TRUE(info->TickMarks().empty());
  // The bar began at 4 with the marks; it gains their 3 pixels on each side and keeps a margin of
  // 1.
  EXPECT_EQ(info->ThumbBarRect(), TRect(0, 1, 200, 39)) << "the bar takes the marks' room";
}

TEST_F(Slider, WithoutATrackTheProgressIsZeroAndNeitherMagnetNorWheelAct) {
  TZRLSlider* slider = MakeSlider();
  // A skin whose thumb is wider than the slider already laid out: no track is left.
  slider->Constraints()->SetMaxWidth(200);
  TOwned<TBitmap> wide = MakeOwned<TBitmap>();
  wide->SetSize(400, kThumb);
  slider->Style()->TextureThumb()->ImportFromImage(wide.get(), 96);
  // Lays the slider out with the new thumb: 200 - 400 leaves less than nothing for the track.
  slider->FullRefresh();
  ASSERT_LE(slider->ViewInfo()->GetTrackLength(), 0);
  // A default in the middle of the range and the magnet switched on, so that a snap would show as
  // 50.
  slider->OptionsValue()->SetDefault(50);
  slider->Options()->SetMagnetToDefaultValue(true);
  const float value = slider->ValueFromPoint(3, 20);
  // Dividing by the missing track could give a NaN; this check names that case before the value is
  // compared.
  EXPECT_FALSE(std::isnan(value));
  EXPECT_EQ(value, 0) << "progress 0, no snap to the default";
  slider->OptionsValue()->SetSmallChange(0);
  // Away from both ends of the range, so that a wheel step in either direction would be seen.
  slider->SetPosition(20);
  FBackend->Wheel(120, Screen(slider, 3, 20));
  Pump();
  EXPECT_EQ(slider->Position(), 20);
  FBackend->Press(TPointerButton::Left, Screen(slider, 3, 20));
  FBackend->Release(TPointerButton::Left, Screen(slider, 3, 20));
  Pump();
  // A left click still acts: progress 0 takes the position from 20 to the minimum.
  EXPECT_EQ(slider->Position(), 0);
}

// A mask is used for formatting only if it asks for exactly one floating point number; %% is a
// plain percent sign and doesn't count. A lone %, an integer conversion or a second number makes
// the mask appear unchanged, so no conversion ever runs without a fitting value.
TEST_F(Slider, TheCurrentValueMaskFormatsOneNumberElseShowsAsItStands) {
  TZRLSlider* slider = MakeSlider();
  // 12.25 is exact in binary, so one decimal is a true tie, and it goes up to 12.3.
  slider->SetPosition(12.25f);
  const struct {
    const char16_t* Mask;
    const char16_t* Shown;
  } cases[] = {{u"%.1f", u"12.3"}, {u"%.0f %%", u"12 %"}, {u"100%", u"100%"}, {u"%d", u"%d"},
               {u"%f %f", u"%f %f"}, {u"plain", u"plain"}};
  for (const auto& c : cases) {
    slider->OptionsLabels()->SetCurrentValue(c.Mask);
    slider->Repaint();
    EXPECT_EQ(slider->ViewInfo()->LabelCurrentValue().Text, c.Shown) << std::u16string(c.Mask).size();
  }
}

// Each key starts the hint's second anew. After 600 + 600 the first key is 1200 back but the
// second only 600, so the hint stays; 420 more makes 1020 and it goes.
TEST_F(Slider, TheValueHintHidesASecondAfterAKey) {
  TZRLSlider* slider = MakeSlider();
  // The handler supplies the hint's text, built from the value the slider hands it.
  slider->OnGetHint = TZRLSliderGetHintEvent::FromCallable(
      [](TObject*, float AValue, UnicodeString& AHint) { AHint = u"value " + IntToStr(static_cast<int32_t>(AValue)); });
  slider->SetFocus();
  Type(VK_RIGHT);
  ASSERT_TRUE(slider->ValueHintShowing());
  Advance(600);
  Type(VK_RIGHT);
  Advance(600);
  EXPECT_TRUE(slider->ValueHintShowing()) << "the second key started the second again";
  Advance(420);
  EXPECT_FALSE(slider->ValueHintShowing());
  // While dragging the hint stays.
  FBackend->Press(TPointerButton::Left, Screen(slider, 100, 20));
  Pump();
  Advance(3000);
  EXPECT_TRUE(slider->ValueHintShowing());
  FBackend->Release(TPointerButton::Left, Screen(slider, 100, 20));
  Pump();
  EXPECT_FALSE(slider->ValueHintShowing());
}

// Zero is a real default and has to come back as one, not as a missing value. The minimum is -10
// so that 0 lies inside the range and isn't its end.
TEST_F(Slider, ADefaultOfZeroSurvivesTheStreamAndABadOneIsClampedAfterLoading) {
  TZRLSlider* source = MakeSlider();
  source->OptionsValue()->SetMin(-10);
  source->OptionsValue()->SetDefault(0);
  source->SetPosition(-4);
  TZRLSlider* read = MakeSlider();
  // Saves the source and reads the bytes into a fresh slider, so what is checked afterwards can
  // only have come through the stream.
  LoadFromBytes(SaveToBytes(source), read);
  EXPECT_EQ(read->OptionsValue()->Default(), 0);
  EXPECT_TRUE(read->OptionsValue()->HasDefault());
  EXPECT_EQ(read->Position(), -4);
  EXPECT_EQ(read->Orientation(), oHorizontal);

  source->OptionsValue()->SetDefault(500);
  TZRLSlider* clamped = MakeSlider();
  LoadFromBytes(SaveToBytes(source), clamped);
  // 500 is outside the range that was read and ends at its maximum, 100.
  EXPECT_EQ(clamped->OptionsValue()->Default(), 100);
  // A NaN compares with nothing, so clamping can't place it; it counts as no default. The target
  // still has 100 from the load before, which shows that the old value is replaced.
  source->OptionsValue()->SetDefault(std::nanf(""));
  LoadFromBytes(SaveToBytes(source), clamped);
  EXPECT_EQ(clamped->OptionsValue()->Default(), TZRLSliderOptionsValue::kNoDefault);
  // Painting has to work in the state the bad value left behind.
  clamped->Repaint();
}

// Taken one by one, Max -10 against a Min still at 0 would be raised to 1, and the range would be
// lost. While loading, the limits therefore can't be held against each other until both have been
// read.
TEST_F(Slider, AStreamMayNameMaxBeforeANegativeMinAndBoundsMustBeNumbers) {
  TZRLSlider* source = MakeSlider();
  source->OptionsValue()->SetMin(-50);
  source->OptionsValue()->SetMax(-10);
  // Set after the range, because a new slider starts at 0 to 100 and would clamp -20 to 0.
  source->SetPosition(-20);
  TZRLSlider* read = MakeSlider();
  LoadFromBytes(SaveToBytes(source), read);
  EXPECT_EQ(read->OptionsValue()->Min(), -50);
  EXPECT_EQ(read->OptionsValue()->Max(), -10) << "Max came first in the stream";
  EXPECT_EQ(read->Position(), -20);
  // Infinity and NaN are refused with an exception instead of being clamped, and the last check
  // shows that the refused maximum left the old one in place.
  EXPECT_THROW(read->OptionsValue()->SetMax(std::numeric_limits<float>::infinity()), EInvalidArgument);
  EXPECT_THROW(read->OptionsValue()->SetPage(std::nanf("")), EInvalidArgument);
  EXPECT_EQ(read->OptionsValue()->Max(), -10);
}
