#include <gtest/gtest.h>

#include <vector>

#include "Platform/Controls/Controls.h"
#include "Platform/Windows/ShiftState.h"
#include "UIFixture.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"

namespace {

constexpr uint16_t kF4 = VK_F1 + 3;

// ---- Routines ----

TEST(ControlRoutines, MakeVisibleDeltaScrollsTheLeastAndKeepsATallItemsTop) {
  struct Case {
    int32_t Top, Bottom, VisibleTop, VisibleBottom, Delta;
  };
  for (const Case& c : std::vector<Case>{
           {10, 50, 20, 40, -10},  // above the view: its top comes to the view's top
           {30, 60, 20, 40, 10},   // taller than what is left: the top stays visible
           {30, 45, 20, 40, 5},    // below: its bottom comes to the view's bottom
           {25, 35, 20, 40, 0},    // inside
           {20, 40, 20, 40, 0},    // exactly the view
       }) {
    SCOPED_TRACE(testing::Message() << c.Top << ".." << c.Bottom);
    EXPECT_EQ(zrCalculateMakeVisibleDelta(c.Top, c.Bottom, c.VisibleTop, c.VisibleBottom), c.Delta);
  }
}

TEST(ControlRoutines, DropDownCommandIsPlainF4OrAltDown) {
  struct Case {
    uint16_t Key;
    TShiftState Shift;
    bool DropDown;
  };
  for (const Case& c : std::vector<Case>{
           {kF4, {}, true},
           {kF4, {ssLeft}, true},  // buttons held do not matter
           {kF4, {ssShift}, false},
           {kF4, {ssAlt}, false},
           {kF4, {ssCtrl}, false},
           {VK_DOWN, {ssAlt}, true},
           {VK_DOWN, {}, false},
           {VK_DOWN, {ssCtrl, ssAlt}, false},
           {VK_DOWN, {ssShift, ssAlt}, false},
           {VK_UP, {ssAlt}, false},
       }) {
    SCOPED_TRACE(testing::Message() << c.Key << " " << c.Shift.ToOrdinal());
    EXPECT_EQ(zrIsDropDownCommand(c.Key, c.Shift), c.DropDown);
  }
}

TEST(ControlRoutines, ShiftStateToKeysDropsAlt) {
  EXPECT_EQ(ShiftStateToKeys({ssShift, ssCtrl, ssLeft, ssRight, ssMiddle, ssAlt}),
            MK_SHIFT | MK_CONTROL | MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
  EXPECT_EQ(ShiftStateToKeys({ssAlt}), 0);
}

TEST(ControlRoutines, IndentAndDragThresholdFollowTheFactor) {
  TZRLScaleFactor factor{TNotifyEvent()};
  EXPECT_EQ(zrWidthWithIndent(TRect(0, 0, 20, 10), &factor), 25);
  EXPECT_EQ(zrWidthWithIndent(TRect(5, 0, 5, 10), &factor), 0);  // nothing to indent
  EXPECT_TRUE(zrCanStartDragging(-4, 1, &factor));                // the threshold is 4 pixels
  EXPECT_FALSE(zrCanStartDragging(3, -3, &factor));
  factor.Assign(2, 1);
  EXPECT_EQ(zrWidthWithIndent(TRect(0, 0, 20, 10), &factor), 30);
  EXPECT_FALSE(zrCanStartDragging(7, 0, &factor));
  EXPECT_TRUE(zrCanStartDragging(0, 8, &factor));
}

// ---- Mouse wheel ----

class MouseWheel : public testing::Test {
 protected:
  void TearDown() override {
    TZRLMouseWheel::ScrollLines = 0;
    TZRLMouseWheel::ScrollLinesWithAlt = 0;
    TZRLMouseWheel::ScrollLinesWithCtrl = 0;
  }
};

TEST_F(MouseWheel, CtrlBeforeAltBeforePlainAndTheSystemForUnset) {
  EXPECT_EQ(TZRLMouseWheel::GetScrollLines({}), 3);  // the system's setting
  TZRLMouseWheel::ScrollLines = 1;
  TZRLMouseWheel::ScrollLinesWithAlt = 5;
  TZRLMouseWheel::ScrollLinesWithCtrl = 9;
  struct Case {
    TShiftState Shift;
    int32_t Lines;
  };
  for (const Case& c : std::vector<Case>{{{}, 1}, {{ssShift}, 1}, {{ssAlt}, 5}, {{ssCtrl}, 9}, {{ssCtrl, ssAlt}, 9}}) {
    SCOPED_TRACE(c.Shift.ToOrdinal());
    EXPECT_EQ(TZRLMouseWheel::GetScrollLines(c.Shift), c.Lines);
  }
  TZRLMouseWheel::ScrollLinesWithCtrl = -1;  // chosen but unset: not the next setting, the system's
  EXPECT_EQ(TZRLMouseWheel::GetScrollLines({ssCtrl, ssAlt}), 3);
  EXPECT_EQ(TZRLMouseWheel::GetDirection(-1), mwdUp);
  EXPECT_EQ(TZRLMouseWheel::GetDirection(0), mwdDown);
}

TEST_F(MouseWheel, AHorizontalNotchBecomesAVerticalOneWithShiftAndTheOppositeSign) {
  const auto horizontal = [](int16_t ADelta, WPARAM AKeys) {
    return TMessage{WM_MOUSEHWHEEL, (static_cast<WPARAM>(static_cast<uint16_t>(ADelta)) << 16) | AKeys,
                    0x00320064, 7};
  };
  const TMessage right = TZRLMouseWheel::HWheelToVWheel(horizontal(WHEEL_DELTA, MK_LBUTTON));
  EXPECT_EQ(right.Msg, WM_MOUSEWHEEL);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(right.WParam), -WHEEL_DELTA);
  EXPECT_EQ(right.WParam & 0xFFFF, MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(right.LParam, 0x00320064);  // the point stays

  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(TZRLMouseWheel::HWheelToVWheel(horizontal(-WHEEL_DELTA, MK_SHIFT)).WParam),
            WHEEL_DELTA);
  // The most negative word has no opposite: it must not wrap back to the same direction.
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(TZRLMouseWheel::HWheelToVWheel(horizontal(INT16_MIN, 0)).WParam), INT16_MAX);
}

// ---- Padding and margins ----

TEST(Padding, AllReadsTheCommonValueAndStoresAsTheDefaultAllows) {
  TZRLMargins margins;
  int32_t changes = 0;
  margins.SetOnChanged(TNotifyEvent::FromCallable([&changes](TObject*) { ++changes; }));

  EXPECT_EQ(margins.All(), 3);
  EXPECT_FALSE(margins.IsStored());
  margins.SetAll(3);
  EXPECT_EQ(changes, 0);

  margins.SetSide(TZRLPadding::kLeft, 5);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(margins.All(), 0);  // the sides differ
  EXPECT_TRUE(margins.IsStored());
  EXPECT_EQ(margins.Margins(), TRect(5, 3, 3, 3));

  margins.SetAll(4);
  EXPECT_EQ(changes, 2);  // one change for the four sides
  EXPECT_EQ(margins.Margins(), TRect(4, 4, 4, 4));
  EXPECT_TRUE(margins.IsStored());

  margins.SetAll(3);
  margins.SetScalable(false);
  EXPECT_TRUE(margins.IsStored());  // only Scalable differs

  TZRLPadding padding(0);
  padding.SetMargins(TRect(1, 2, 3, 4));
  margins.Assign(&padding);
  EXPECT_EQ(margins.Margins(), TRect(1, 2, 3, 4));
  EXPECT_FALSE(margins.Scalable());  // the sides only
  EXPECT_EQ(margins.DefaultValue(), 3);
}

TEST(Padding, ScaledMarginsTruncateAndStayWhenNotScalable) {
  struct Case {
    int32_t Value, Numerator, Denominator;
    bool Scalable;
    int32_t Scaled;
  };
  for (const Case& c : std::vector<Case>{
           {3, 5, 4, true, 3},    // 125 %: 3.75 is truncated
           {3, 2, 1, true, 6},    // margins of 3 at 192 DPI
           {7, 3, 2, true, 10},   // 150 %: 10.5
           {-3, 5, 4, true, -3},  // toward zero
           {3, 2, 1, false, 3},   // not scalable: unchanged at 200 %
           {3, 1, 1, true, 3},
       }) {
    SCOPED_TRACE(testing::Message() << c.Value << " at " << c.Numerator << "/" << c.Denominator);
    TZRLPadding padding(0);
    padding.SetAll(c.Value);
    padding.SetScalable(c.Scalable);
    TZRLScaleFactor factor{TNotifyEvent()};
    factor.Assign(c.Numerator, c.Denominator);
    EXPECT_EQ(padding.GetScaledMargins(&factor), TRect(c.Scaled, c.Scaled, c.Scaled, c.Scaled));
  }
}

// ---- DPI of a control ----

class ControlDPI : public UIFixture {};

TEST_F(ControlDPI, TheTargetDPIFollowsTheScreensDPI) {
  TOwned<TWinControl> control = MakeOwned<TWinControl>(nullptr);
  control->SetBounds(100, 100, 50, 20);
  for (const int32_t dpi : {96, 144, 120}) {
    SCOPED_TRACE(dpi);
    FBackend->SetDPI(dpi);
    Pump();
    EXPECT_EQ(zrGetDPIOfControl(control.get()), dpi);
    EXPECT_EQ(TZRLApplication::GetTargetDPI(control.get()), dpi);
  }
  TZRLApplication::SetTargetDPI(192);  // a fixed setting wins over the monitor
  EXPECT_EQ(TZRLApplication::GetTargetDPI(control.get()), 192);
}

}  // namespace
