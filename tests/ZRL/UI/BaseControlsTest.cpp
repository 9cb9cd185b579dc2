/*
 * Exercises the base classes of windowed and graphic controls along with their helpers: wheel and
 * key routines, margins, mouse tracking, cursors, hints, resource collections, sub-controls and
 * DPI. Probe classes derived from those bases open protected members, and count or log the
 * callbacks they receive. A typical test builds controls, moves the pointer or sends a message
 * through the fixture's backend, pumps the queue, and then compares logs, bounds or window pixels.
 * Work that is queued becomes visible only after Pump, so where Pump stands in a test is part of
 * what it checks. The wheel settings, the application settings and the tracker from
 * MouseTracking() are shared by the whole process.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Controls/ControlCanvas.h"
#include "Platform/Controls/Controls.h"
#include "Platform/Controls/Forms.h"
#include "Platform/Classes/Margins.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/ShiftState.h"
#include "TopLevelFixture.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Hints.h"
#include "TestCollection.h"


// Counts the AutoSize switches of the scale bracket and what it sees inside a scale change.
class TProbeControl : public TZRLContainer {
  ZRL_CLASS(TProbeControl, TZRLContainer)

 public:
  using TZRLContainer::TZRLContainer;

  // Counts calls, not changes, so a bracket that switched AutoSize off twice would show even
  // though the second call alters nothing.
  void SetAutoSize(bool AValue) override {
    ++AutoSizeSets;
    TZRLContainer::SetAutoSize(AValue);
  }
  using TZRLContainer::ResourceChanged;
  // Counts and then passes on, so the control still resolves its styles and a test can check the
  // number of changes and their effect together.
  void ResourceChanged() override {
    ++ResourceChanges;
    TZRLContainer::ResourceChanged();
  }

  int32_t AutoSizeSets = 0;
  int32_t FullRefreshes = 0;
  int32_t ResourceChanges = 0;
  int32_t TargetDPI = 0;
  bool AlignHeldAtTarget = false;

 protected:
  // Counts without running the inherited refresh; the tests need to know when and how often a
  // refresh is asked for.
  void DoFullRefresh() override { ++FullRefreshes; }
  // Records the DPI and whether alignment is held at this very moment. Reading AlignDisabled after
  // the scale change would come too late, as the hold is released by then.
  void SetTargetDPI(int32_t AValue) override {
    TargetDPI = AValue;
    AlignHeldAtTarget = AlignDisabled();
  }
  // A small lime mark that pixel tests can find. With the control at (40, 10) in its form it
  // covers x 44 to 47 and y 14 to 17 of the window.
  void Paint() override {
    Canvas()->Brush()->SetColor(clLime);
    Canvas()->FillRect(TRect(4, 4, 8, 8));
  }
};

// A tracked object without a control: the test decides through At whether the pointer is over it,
// and Log keeps the order of what it was told.
class TTrackedObject : public TZRLUnknownObject, public virtual IZRLMouseTracking {
  ZRL_CLASS(TTrackedObject, TZRLUnknownObject)

 public:
  bool IsMouseAtControl() override { return At; }
  void MouseEnter() override { Log += "enter "; }
  void MouseLeave() override { Log += "leave "; }

  bool At = true;
  std::string Log;
};

// Ticks by hand: the test is the clock.
class TManualTracking : public TZRLMouseTracking {
  ZRL_CLASS(TManualTracking, TZRLMouseTracking)

 public:
  // Runs the protected timer handler directly, so a test steps through the ticks without waiting
  // for the interval.
  void Tick() { Timer(); }
};

// Answers a pointing hand over its left 20 pixels, "no" while disabled and its Cursor elsewhere;
// logs what it hears.
class TCursorProbe : public TZRLCustomControl {
  ZRL_CLASS(TCursorProbe, TZRLCustomControl)

 public:
  using TZRLCustomControl::TZRLCustomControl;
  using TZRLCustomControl::Loaded;
  using TZRLCustomControl::SetDesigning;

  // P is in the control's own coordinates. The disabled state is asked first, so a disabled probe
  // answers crNo over its left part too; from x = 20 on the inherited answer, the Cursor property,
  // applies.
  TControlCursor GetCursor(const TPoint& P) override {
    if (!Enabled()) return crNo;
    return P.X < 20 ? crHandPoint : TZRLCustomControl::GetCursor(P);
  }
  void MouseLeave() override {
    Log += "leave ";
    TZRLCustomControl::MouseLeave();
  }

  std::string Log;

 protected:
  // This and the three overrides after it log one word each and do not call the base, so Log gives
  // the order of the calls exactly.
  void BoundsChanged() override { Log += "bounds "; }
  void DoLoaded() override { Log += "loaded "; }
  void DoFullRefresh() override { Log += "refresh "; }
  void FocusChanged() override { Log += Focused() ? "focused " : "unfocused "; }
};

// A non-windowed control with a style of its own, as a label has.
class TGraphicProbe : public TZRLGraphicControl {
  ZRL_CLASS(TGraphicProbe, TZRLGraphicControl)
  ZRL_PUBLISHED(TGraphicProbe)

 public:
  // The style is created with the control as its owner argument but held by FStyle, so it lives as
  // long as the probe does.
  explicit TGraphicProbe(TComponent* AOwner) : TZRLGraphicControl(AOwner) {
    FStyle = MakeOwned<TZRLStyleBackground>(this);
  }
  TZRLStyleBackground* Style() const noexcept { return FStyle.get(); }
  // Copies the contents into the style the probe owns. The caller keeps its object, and pointers
  // handed out by Style() stay valid.
  void SetStyle(TZRLStyleBackground* AValue) { FStyle->Assign(AValue); }
  using TZRLGraphicControl::UpdateCursor;
  using TZRLGraphicControl::ResourceChanged;
  void ResourceChanged() override {
    ++ResourceChanges;
    TZRLGraphicControl::ResourceChanged();
  }

  int32_t ResourceChanges = 0;

 private:
  TOwned<TZRLStyleBackground> FStyle;
};

// Publishes the style by name with its getter and setter, which makes it reachable as a property
// like those of the library's own controls.
void TGraphicProbe::PublishProperties(TClassPublisher<TGraphicProbe>& P) {
  P.Property(u"Style", &TGraphicProbe::Style, &TGraphicProbe::SetStyle);
}

ZRL_IMPLEMENT_CLASS(TCursorProbe)
ZRL_IMPLEMENT_CLASS(TGraphicProbe)
ZRL_IMPLEMENT_CLASS(TTrackedObject, IZRLMouseTracking)
ZRL_IMPLEMENT_CLASS(TManualTracking)
ZRL_IMPLEMENT_CLASS(TProbeControl)

namespace {

// The virtual key codes of the function keys are consecutive, so F4 lies three after F1.
constexpr uint16_t kF4 = VK_F1 + 3;

// ---- Routines ----

TEST(ControlRoutines, MakeVisibleDeltaScrollsTheLeastAndKeepsATallItemsTop) {
  struct Case {
    int32_t Top, Bottom, VisibleTop, VisibleBottom, Delta;
  };
  // The result is how far to scroll. An item at 30..45 in a view of 20..40 sticks out by 45 - 40 =
  // 5. One at 30..60 sticks out by 20, but its top is just 10 below the view's top, and the
  // smaller distance wins.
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
  // F4 counts with no keyboard modifier, and Down needs Alt with neither Ctrl nor Shift beside it.
  // Up with Alt is listed to show that the direction matters.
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
  // The MK_ flags of mouse messages have no bit for Alt, so it vanishes here and alone gives 0.
  EXPECT_EQ(ShiftStateToKeys({ssShift, ssCtrl, ssLeft, ssRight, ssMiddle, ssAlt}),
            MK_SHIFT | MK_CONTROL | MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
  EXPECT_EQ(ShiftStateToKeys({ssAlt}), 0);
}

TEST(ControlRoutines, IndentAndDragThresholdFollowTheFactor) {
  TZRLScaleFactor factor{TNotifyEvent()};
  // At a factor of 1 the indent is 5, so 20 becomes 25. The rectangle is taken as already scaled:
  // at a factor of 2 further down only the indent doubles, and 20 becomes 30.
  EXPECT_EQ(zrWidthWithIndent(TRect(0, 0, 20, 10), &factor), 25);
  EXPECT_EQ(zrWidthWithIndent(TRect(5, 0, 5, 10), &factor), 0);  // nothing to indent
  EXPECT_TRUE(zrCanStartDragging(-4, 1, &factor));                // the threshold is 4 pixels
  // The axes are judged apart: 3 and -3 stay below 4 although together they make 6. At a factor of
  // 2 the threshold is 8, so 7 does not start a drag and 8 does.
  EXPECT_FALSE(zrCanStartDragging(3, -3, &factor));
  factor.Assign(2, 1);
  EXPECT_EQ(zrWidthWithIndent(TRect(0, 0, 20, 10), &factor), 30);
  EXPECT_FALSE(zrCanStartDragging(7, 0, &factor));
  EXPECT_TRUE(zrCanStartDragging(0, 8, &factor));
}

// ---- Mouse wheel ----

class MouseWheel : public testing::Test {
 protected:
  // These settings are static, and 0 leaves the choice to the system, so each test starts from the
  // state the first check below relies on.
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
  // Shift has no setting of its own and takes the plain one. With Ctrl and Alt together Ctrl is
  // looked at first, which gives 9 and not 5.
  for (const Case& c : std::vector<Case>{{{}, 1}, {{ssShift}, 1}, {{ssAlt}, 5}, {{ssCtrl}, 9}, {{ssCtrl, ssAlt}, 9}}) {
    SCOPED_TRACE(c.Shift.ToOrdinal());
    EXPECT_EQ(TZRLMouseWheel::GetScrollLines(c.Shift), c.Lines);
  }
  TZRLMouseWheel::ScrollLinesWithCtrl = -1;  // chosen but unset: not the next setting, the system's
  EXPECT_EQ(TZRLMouseWheel::GetScrollLines({ssCtrl, ssAlt}), 3);
  EXPECT_EQ(TZRLMouseWheel::GetDirection(-1), mwdUp);
  // Zero falls on the down side; only a negative value was seen to mean up.
  EXPECT_EQ(TZRLMouseWheel::GetDirection(0), mwdDown);
}

TEST_F(MouseWheel, AHorizontalNotchBecomesAVerticalOneWithShiftAndTheOppositeSign) {
  const auto horizontal = [](int16_t ADelta, WPARAM AKeys) {
    // The delta goes in the high word and the keys in the low one. Without the cast to uint16_t a
    // negative delta would be sign-extended and fill the bits above its word: -120 has to go in as
    // 0xFF88.
    return TMessage{WM_MOUSEHWHEEL, (static_cast<WPARAM>(static_cast<uint16_t>(ADelta)) << 16) | AKeys,
                    0x00320064, 7};
  };
  const TMessage right = TZRLMouseWheel::HWheelToVWheel(horizontal(WHEEL_DELTA, MK_LBUTTON));
  EXPECT_EQ(right.Msg, WM_MOUSEWHEEL);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(right.WParam), -WHEEL_DELTA);
  // The button that was held stays in the low word and Shift is added to it, which marks the
  // vertical message as a horizontal scroll.
  EXPECT_EQ(right.WParam & 0xFFFF, MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(right.LParam, 0x00320064);  // the point stays

  // Shift already held is no obstacle: the flag stays set and -120 still turns into 120.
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

  // A fresh TZRLMargins has 3 on every side, which is its default. Storing depends on differing
  // from that default, so nothing needs storing yet.
  EXPECT_EQ(margins.All(), 3);
  EXPECT_FALSE(margins.IsStored());
  margins.SetAll(3);
  EXPECT_EQ(changes, 0);

  margins.SetSide(TZRLPadding::kLeft, 5);
  EXPECT_EQ(changes, 1);
  // With sides that differ there is no common value, and All reads 0. A caller cannot tell this
  // from four sides of 0 by All alone.
  EXPECT_EQ(margins.All(), 0);  // the sides differ
  EXPECT_TRUE(margins.IsStored());
  EXPECT_EQ(margins.Margins(), TRect(5, 3, 3, 3));

  margins.SetAll(4);
  EXPECT_EQ(changes, 2);  // one change for the four sides
  EXPECT_EQ(margins.Margins(), TRect(4, 4, 4, 4));
  EXPECT_TRUE(margins.IsStored());

  // Puts the sides back to the default first, so that Scalable is the one thing left that can make
  // the margins stored.
  margins.SetAll(3);
  margins.SetScalable(false);
  EXPECT_TRUE(margins.IsStored());  // only Scalable differs

  TZRLPadding padding(0);
  padding.SetMargins(TRect(1, 2, 3, 4));
  // Assigning from a padding whose default is 0 takes neither its default nor its scaling flag:
  // the margins keep 3 as the default and stay not scalable.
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
    // 3 at 5/4 is 3.75 and gives 3, and 7 at 3/2 is 10.5 and gives 10. The row with -3 tells
    // truncation from rounding down, which would give -4.
    EXPECT_EQ(padding.GetScaledMargins(&factor), TRect(c.Scaled, c.Scaled, c.Scaled, c.Scaled));
  }
}

// ---- Mouse tracking ----

TEST(MouseTracking, EnterOnTheFirstMoveLeaveOnTheFirstTickOutsideAndNoLeaveOnRemoval) {
  TManualTracking tracking;
  TTrackedObject first, second;
  EXPECT_EQ(tracking.Interval(), 50u);
  EXPECT_FALSE(tracking.Enabled());

  // Adding an object enters it and starts the timer. Controls add themselves again on further
  // moves, so a second Add of the same object must not enter it twice.
  tracking.Add(&first);
  tracking.Add(&first);  // every further move
  EXPECT_EQ(first.Log, "enter ");
  EXPECT_TRUE(tracking.Enabled());
  tracking.Tick();
  EXPECT_EQ(first.Log, "enter ");  // still there

  tracking.Add(&second);
  // The tracker is not told of the pointer; it learns on the next tick, by asking the object, that
  // the pointer has gone. It then reports the leave and drops the object, so the later tick finds
  // nothing to repeat.
  first.At = false;
  tracking.Tick();
  EXPECT_EQ(first.Log, "enter leave ");
  EXPECT_FALSE(tracking.Contains(&first));
  tracking.Tick();
  EXPECT_EQ(first.Log, "enter leave ");  // once

  // Removal by owner reports no leave, since the object may be halfway through its destruction.
  // Being the last one, it also stops the timer.
  tracking.RemoveOwner(&second);  // as a control going away
  EXPECT_EQ(second.Log, "enter ");
  EXPECT_FALSE(tracking.Enabled());  // nothing left to watch
}

// ---- Controls ----

class BaseControls : public TopLevelFixture {
 protected:
  // Left half red, right half blue.
  TTestTopLevel* MakeForm() { return MakeTopLevel(120, clRed, clBlue); }
  // The parent is the owner too, and release() hands the control over to it, so tests use the
  // returned pointer without freeing it.
  TProbeControl* Probe(TWinControl* AParent) {
    auto* control = MakeOwned<TProbeControl>(AParent).release();
    control->SetParent(AParent);
    return control;
  }
};

TEST_F(BaseControls, AGraphicControlHoldingTheCaptureStaysEntered) {
  TTestTopLevel* form = MakeForm();  // at (20, 20) on the screen
  TZRLGraphicControl* label = MakeOwned<TZRLGraphicControl>(form).release();
  label->SetParent(form);
  label->SetBounds(10, 10, 30, 20);
  std::string log;
  label->OnMouseEnter = TNotifyEvent::FromCallable([&log](TObject*) { log += "enter "; });
  label->OnMouseLeave = TNotifyEvent::FromCallable([&log](TObject*) { log += "leave "; });
  Pump();
  TManualTracking tracking;
  // The label covers 30..60 by 30..50 on the screen, its position of (10, 10) plus the form's (20,
  // 20), so (35, 35) lies over it.
  FBackend->MovePointer(TPoint(35, 35));
  EXPECT_TRUE(label->IsMouseAtControl());
  tracking.Add(label);
  EXPECT_TRUE(label->MouseInControl());

  // During a drag the captured control goes on receiving the mouse, so the pointer being elsewhere
  // must not count as a leave. The first tick after the capture ends reports it.
  label->SetMouseCapture(true);
  FBackend->MovePointer(TPoint(300, 300));  // dragging outside
  tracking.Tick();
  EXPECT_EQ(log, "enter ");
  label->SetMouseCapture(false);
  tracking.Tick();
  EXPECT_EQ(log, "enter leave ");
  EXPECT_FALSE(label->MouseInControl());
}

TEST_F(BaseControls, NestedScaleChangesHoldTheLayoutOnceAndMarginsScale) {
  TOwned<TProbeControl> control = MakeOwned<TProbeControl>(nullptr);
  control->SetAutoSize(true);
  // Forgets the switch made by the setup, so that only those of the scale change are counted.
  control->AutoSizeSets = 0;
  // 192 over the base of 96 gives a factor of 2/1. The two brackets are nested, and if the inner
  // one also switched AutoSize the count would be 4, with the layout let loose between the steps.
  control->ScaleForPPI(192);  // runs ChangeScale inside its own bracket
  EXPECT_EQ(control->AutoSizeSets, 2);  // off once at the start, back once at the end
  EXPECT_TRUE(control->AutoSize());
  EXPECT_FALSE(control->AlignDisabled());
  EXPECT_TRUE(control->AlignHeldAtTarget);
  EXPECT_EQ(control->TargetDPI, 192);
  EXPECT_EQ(control->GetScaleFactor()->Numerator(), 2);

  EXPECT_EQ(control->Margins()->All(), 3);  // in 96-DPI pixels
  // The control has two margins objects. Its own holds values for 96 DPI, and the one inherited
  // from TControl, which the aligning uses, gets them scaled: 3 * 2 = 6 here and 5 * 2 = 10 below.
  const TMargins* aligned = control->TControl::Margins();
  EXPECT_EQ(TRect(aligned->Left(), aligned->Top(), aligned->Right(), aligned->Bottom()), TRect(6, 6, 6, 6));
  control->Margins()->SetSide(TZRLPadding::kLeft, 5);
  EXPECT_EQ(control->TControl::Margins()->Left(), 10);
  // What a stream stores is the 96-DPI value, not the scaled one.
  EXPECT_EQ(GetObjectProp(control.get(), FindPropInfo(control.get(), u"Margins")), control->Margins());
  TOwned<TZRLGraphicControl> label = MakeOwned<TZRLGraphicControl>(nullptr);
  EXPECT_EQ(GetObjectProp(label.get(), FindPropInfo(label.get(), u"Margins")), label->Margins());
}

TEST_F(BaseControls, TransparentFollowsCsOpaque) {
  TOwned<TProbeControl> control = MakeOwned<TProbeControl>(nullptr);
  EXPECT_TRUE(control->ControlStyle().Contains(csOpaque));
  // csOpaque promises that the control covers its whole area. A transparent control has to give
  // the flag up, or what lies behind it might not be drawn.
  control->SetTransparent(true);
  EXPECT_EQ(control->GetBackgroundStyle(), bsTransparent);
  EXPECT_FALSE(control->ControlStyle().Contains(csOpaque));
  control->SetTransparent(false);
  EXPECT_TRUE(control->ControlStyle().Contains(csOpaque));
}

TEST_F(BaseControls, ATranslucentContentColourMakesTheContainerSemiTransparent) {
  TOwned<TProbeControl> container = MakeOwned<TProbeControl>(nullptr);
  container->Style()->ColorContent1()->SetValue(TAlphaColor{0xFFFF0000});
  container->Style()->ColorContent2()->SetValue(TAlphaColor{0xFFFF0000});
  EXPECT_TRUE(container->ControlStyle().Contains(csOpaque));
  // One translucent colour of the two is enough: an alpha of 0x80 in the first makes the whole
  // background semi-transparent while the second is still opaque.
  container->Style()->ColorContent1()->SetValue(TAlphaColor{0x80FF0000});
  EXPECT_EQ(container->GetBackgroundStyle(), bsSemiTransparent);
  EXPECT_FALSE(container->ControlStyle().Contains(csOpaque));
  // Explicit transparency outranks what the colours say. Once it is switched off the colours
  // decide again, and an opaque first colour brings csOpaque back.
  container->SetTransparent(true);
  EXPECT_EQ(container->GetBackgroundStyle(), bsTransparent);
  container->SetTransparent(false);
  container->Style()->ColorContent1()->SetValue(TAlphaColor{0xFF00FF00});
  EXPECT_TRUE(container->ControlStyle().Contains(csOpaque));
}

TEST_F(BaseControls, ACollectionChangeReachesTheControlOnceWithItsStylesResolvedAgain) {
  TOwned<TTestCollection> collection = MakeOwned<TTestCollection>(nullptr);
  collection->Add<TZRLResourceColor>(u"Common.Colors.Background1")->SetValue(TAlphaColor{0xFF0000FF});
  TOwned<TProbeControl> container = MakeOwned<TProbeControl>(nullptr);
  container->SetResourceCollection(collection.get());
  // The style has no value of its own, so it takes the colour that the collection holds under this
  // name.
  EXPECT_EQ(container->Style()->ColorContent1()->GetValue(), TAlphaColor{0xFF0000FF});

  collection->Add<TZRLResourceColor>(u"Common.Colors.Background1")->SetValue(TAlphaColor{0x8000FF00});
  // Reset after the new colour is in place, so that the count covers the one announcement that
  // follows.
  container->ResourceChanges = 0;
  collection->ResourceChanged(nullptr);
  EXPECT_EQ(container->ResourceChanges, 1);
  EXPECT_EQ(container->Style()->ColorContent1()->GetValue(), TAlphaColor{0x8000FF00});
  // The new colour has an alpha of 0x80, so the control must also judge its background again; a
  // refreshed colour with a stale csOpaque would leave the parent undrawn beneath it.
  EXPECT_FALSE(container->ControlStyle().Contains(csOpaque));

  // The collection goes while the control still refers to it. The control must end with a null
  // reference instead of one to a freed object.
  collection.Free();  // the control lets it go
  EXPECT_EQ(container->ResourceCollection(), nullptr);
}

TEST_F(BaseControls, BordersOffsetTheContentTwoPixelsOnTheirSidesAtAnyDPI) {
  TOwned<TProbeControl> container = MakeOwned<TProbeControl>(nullptr);
  container->SetBounds(0, 0, 100, 50);
  container->SetBorders({mLeft, mTop});
  TWinControl* child = MakeOwned<TWinControl>(container.get()).release();
  child->SetParent(container.get());
  child->SetAlign(alClient);
  // The left and top borders take 2 pixels each, while the right and bottom sides have none and
  // the child reaches the edge at 100 and 50.
  EXPECT_EQ(child->BoundsRect(), TRect(2, 2, 100, 50));
  container->ScaleForPPI(192);
  EXPECT_EQ(child->BoundsRect(), TRect(2, 2, 200, 100));
  container->Padding()->SetAll(1);  // padding scales, the frame does not
  // At 192 DPI a padding of 1 is 2 pixels on every side. On the left and top it adds to the frame,
  // 2 + 2 = 4; on the right and bottom it stands alone, 200 - 2 = 198 and 100 - 2 = 98.
  EXPECT_EQ(child->BoundsRect(), TRect(4, 4, 198, 98));
}

TEST_F(BaseControls, HintsShowInTheSkinnedWindowUnlessAnotherWasChosen) {
  TOwned<TProbeControl> control = MakeOwned<TProbeControl>(nullptr);
  THintInfo info;
  // The message carries a pointer to the hint record, which the control fills in place, so the
  // answer is read from info afterwards. The class is a function, so choices are compared by
  // address.
  control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.HintWindowClass, &MakeHintWindow<TZRLHintWindow>);
  info.HintWindowClass = &MakeHintWindow<THintWindow>;  // the platform's own: replaced as well
  control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.HintWindowClass, &MakeHintWindow<TZRLHintWindow>);
  // A third function that makes the platform's window too. It is left alone, which shows that the
  // decision rests on the function chosen and not on the kind of window it makes.
  const THintWindowClass chosen = [](TComponent* AOwner) -> TOwned<THintWindow> {
    return MakeOwned<THintWindow>(AOwner);
  };
  info.HintWindowClass = chosen;
  control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.HintWindowClass, chosen);
}

TEST_F(BaseControls, APaddingChangeIsOneResourceChange) {
  TOwned<TProbeControl> control = MakeOwned<TProbeControl>(nullptr);
  // Four sides change in one call. Reporting each would have the control resolve and lay itself
  // out four times.
  control->Padding()->SetAll(4);
  EXPECT_EQ(control->ResourceChanges, 1);
}

TEST_F(BaseControls, TransparentControlsShowTheParentAndBufferedPaintingGivesTheSamePixels) {
  TTestTopLevel* form = MakeForm();
  TProbeControl* control = Probe(form);
  control->SetBounds(40, 10, 40, 30);  // across the red and blue halves
  // Without borders nothing but the parent and the lime mark can show inside the control's area.
  control->SetBorders({});
  control->SetTransparent(true);
  // Over the red half: a framed container whose half-transparent green content blends over it.
  TZRLContainer* blend = MakeOwned<TZRLContainer>(form).release();
  blend->SetParent(form);
  blend->SetBounds(5, 35, 30, 20);
  blend->SetBorders({mLeft, mTop});
  blend->Style()->ColorBorder1()->SetValue(TAlphaColor{0xFF000000});
  blend->Style()->ColorBorder2()->SetValue(TAlphaColor{0xFFFFFFFF});
  blend->Style()->ColorContent1()->SetValue(TAlphaColor{0x8000FF00});
  blend->Style()->ColorContent2()->SetValue(TAlphaColor{0x8000FF00});
  Pump();
  const HWND wnd = form->Handle();
  // Takes the form's 120 by 60 pixels row by row, leaving out the top byte, so two paintings can
  // be compared as a whole.
  const auto pixels = [&] {
    std::vector<uint32_t> result;
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 120; ++x) result.push_back(FBackend->WindowPixel(wnd, x, y) & 0xFFFFFF);
    return result;
  };
  // The form's halves meet at x = 60 and the control spans 40 to 80, so one point on each side
  // shows that the right part of the parent is drawn, not just one of its colours.
  EXPECT_EQ(FBackend->WindowPixel(wnd, 41, 11) & 0xFFFFFF, 0xFF0000u);  // the parent's red shows
  EXPECT_EQ(FBackend->WindowPixel(wnd, 78, 38) & 0xFFFFFF, 0x0000FFu);  // and its blue
  EXPECT_EQ(FBackend->WindowPixel(wnd, 45, 15) & 0xFFFFFF, 0x00FF00u);  // the control's own picture
  EXPECT_EQ(FBackend->WindowPixel(wnd, 5, 45) & 0xFFFFFF, 0x000000u);   // the outer frame
  EXPECT_EQ(FBackend->WindowPixel(wnd, 6, 45) & 0xFFFFFF, 0xFFFFFFu);   // the inner frame
  // The container ends at y = 55 and has no bottom border, so its last row must look like its
  // middle.
  EXPECT_EQ(FBackend->WindowPixel(wnd, 20, 54) & 0xFFFFFF, FBackend->WindowPixel(wnd, 20, 45) & 0xFFFFFF);
  const uint32_t blended = FBackend->WindowPixel(wnd, 20, 45);
  // Green with an alpha of 0x80 over pure red leaves about half of each, near 0x80. The tolerance
  // of 0x10 allows for rounding in the blending.
  EXPECT_NEAR(static_cast<int>((blended >> 16) & 0xFF), 0x80, 0x10) << std::hex << blended;  // red under
  EXPECT_NEAR(static_cast<int>((blended >> 8) & 0xFF), 0x80, 0x10) << std::hex << blended;   // green over
  EXPECT_LT(static_cast<int>(blended & 0xFF), 0x10) << std::hex << blended;
  const std::vector<uint32_t> direct = pixels();

  control->SetDoubleBuffered(true);
  blend->SetDoubleBuffered(true);
  control->Invalidate();
  blend->Invalidate();
  Pump();
  // The repaint must start from the parent's picture again. Blending over the earlier result would
  // halve the red a second time, to about 0x40, and the comparison would fail.
  EXPECT_EQ(pixels(), direct);
}

TEST_F(BaseControls, AControlTakesItsNewParentsScale) {
  TOwned<TProbeControl> parent = MakeOwned<TProbeControl>(nullptr);
  parent->ScaleForPPI(144);
  TProbeControl* child = MakeOwned<TProbeControl>(parent.get()).release();
  // Sized while it has no parent, so 40 counts at the unscaled factor. Joining a parent at 144 DPI
  // scales it by 3/2 to a width of 60.
  child->SetBounds(0, 0, 40, 20);
  child->SetParent(parent.get());
  EXPECT_EQ(child->GetScaleFactor()->Numerator(), 3);
  EXPECT_EQ(child->GetScaleFactor()->Denominator(), 2);
  EXPECT_EQ(child->Width(), 60);
  EXPECT_EQ(child->TargetDPI, 144);
}

// ---- Cursors, hints, bounds, loading and teardown ----

TEST_F(BaseControls, TheCursorIsTheScreensThenTheChildsUnderThePointerThenTheControlsPerPoint) {
  // Provides the Screen whose cursor outranks the controls' own. It is declared first and has to
  // outlive the form.
  TOwned<TApplication> application = MakeOwned<TApplication>(nullptr);
  TTestTopLevel* form = MakeForm();  // at (20, 20) on the screen
  TCursorProbe* control = MakeOwned<TCursorProbe>(form).release();
  control->SetParent(form);
  control->SetBounds(0, 0, 100, 50);
  control->SetCursor(crCross);
  TZRLGraphicControl* beam = MakeOwned<TZRLGraphicControl>(control).release();
  beam->SetParent(control);
  beam->SetBounds(50, 10, 20, 20);
  beam->SetCursor(crIBeam);
  TZRLGraphicControl* plain = MakeOwned<TZRLGraphicControl>(control).release();
  plain->SetParent(control);
  plain->SetBounds(75, 10, 20, 20);
  Pump();
  const HCURSOR unset = nullptr;
  struct Case {
    const char* Name;
    TPoint At;  // in the control
    TControlCursor Screen, Own;
    bool Designing;
    TControlCursor Shown;  // crDefault: the platform's arrow, not handled here
  };
  // The screen's cursor wins, then comes the child under the pointer, then the control's answer
  // for the point. A child without a cursor passes the question on to the control, and a control
  // being designed shows the arrow even over a child that has one.
  for (const Case& c : std::vector<Case>{
           {"per point", {5, 30}, crDefault, crCross, false, crHandPoint},
           {"elsewhere the property", {30, 30}, crDefault, crCross, false, crCross},
           {"the child under the pointer", {55, 15}, crDefault, crCross, false, crIBeam},
           {"a child without one", {80, 15}, crDefault, crCross, false, crCross},
           {"the screen's first", {55, 15}, crHourGlass, crCross, false, crHourGlass},
           {"designed", {55, 15}, crDefault, crCross, true, crArrow},
           {"none at all", {30, 30}, crDefault, crDefault, false, crDefault},
       }) {
    SCOPED_TRACE(c.Name);
    application->Screen()->SetCursor(c.Screen);
    control->SetCursor(c.Own);
    control->SetDesigning(c.Designing);
    FBackend->MovePointer(TPoint(20 + c.At.X, 20 + c.At.Y));
    Pump();
    // Moving the pointer may already have set a cursor. Taking it away makes the check below
    // depend on the message sent by hand.
    SetCursor(unset);
    const LRESULT handled = control->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(control->Handle()), HTCLIENT);
    // With no cursor chosen the control answers 0 and leaves the message to the platform, which
    // shows its arrow. In the other rows it answers 1 to say that the cursor is set.
    if (c.Shown == crDefault) {
      EXPECT_EQ(handled, 0);
      EXPECT_EQ(FBackend->Cursor(), LoadCursor(IDC_ARROW));
    } else {
      EXPECT_EQ(handled, 1);
      EXPECT_EQ(FBackend->Cursor(), SystemCursorOf(c.Shown));
    }
  }
  control->SetDesigning(false);
  application->Screen()->SetCursor(crDefault);
  control->SetCursor(crCross);
  // Minus the form's (20, 20) this is (5, 30) in the control, inside its left 20 pixels. Here the
  // whole path from pointer to cursor runs, without a message sent by the test.
  FBackend->MovePointer(TPoint(25, 50));  // over the per-point area, through the window layer
  Pump();
  EXPECT_EQ(FBackend->Cursor(), SystemCursorOf(crHandPoint));

  // Another window's or the frame's cursor is not the control's to choose.
  TMessage other{WM_SETCURSOR, reinterpret_cast<WPARAM>(form->Handle()), HTCLIENT, 0};
  // The message names the window under the pointer first and the hit area second. A different
  // window has to be passed over, and so does a hit that is not HTCLIENT, as in the next check.
  EXPECT_FALSE(TZRLControlsHelper::ProcessMessage(control, other));
  TMessage frame{WM_SETCURSOR, reinterpret_cast<WPARAM>(control->Handle()), HTCLIENT + 1, 0};
  EXPECT_FALSE(TZRLControlsHelper::ProcessMessage(control, frame));
  FForm.Free();  // before the application
}

TEST_F(BaseControls, AHoveredControlShowsItsCursorOnEnteringAndWhenItsEnabledStateChanges) {
  TTestTopLevel* form = MakeForm();
  TCursorProbe* control = MakeOwned<TCursorProbe>(form).release();
  control->SetParent(form);
  control->SetBounds(0, 0, 100, 50);
  control->SetCursor(crCross);
  Pump();
  // In the control this is (40, 20), right of the 20 pixels with the hand, so the Cursor property
  // decides.
  FBackend->MovePointer(TPoint(60, 40));
  Pump();
  const HCURSOR unset = nullptr;
  SetCursor(unset);
  TManualTracking tracking;
  // Entering shows the cursor by itself: it was taken away just before and the pointer does not
  // move again.
  tracking.Add(control);
  EXPECT_EQ(FBackend->Cursor(), SystemCursorOf(crCross));
  control->SetEnabled(false);
  EXPECT_EQ(FBackend->Cursor(), SystemCursorOf(crNo));
  // Removing the control from the tracker reports no leave, so the test makes the call that ends
  // the hover.
  tracking.RemoveOwner(control);
  control->MouseLeave();
  control->SetEnabled(true);  // no longer hovered: the cursor is not its to change
  EXPECT_EQ(FBackend->Cursor(), SystemCursorOf(crNo));
}

TEST_F(BaseControls, AGraphicControlShowsItsChangedCursorAtOnceThroughItsParentsWindow) {
  TTestTopLevel* form = MakeForm();  // at (20, 20) on the screen
  TProbeControl* parent = Probe(form);
  parent->SetBounds(0, 0, 100, 50);
  TGraphicProbe* label = MakeOwned<TGraphicProbe>(parent).release();
  label->SetParent(parent);
  label->SetBounds(10, 10, 40, 20);
  Pump();
  FBackend->MovePointer(TPoint(40, 40));
  Pump();
  label->SetCursor(crSizeAll);
  // A graphic control has no window of its own to ask for a cursor. The check in this test is that
  // its change shows without a pointer move while the pointer is over it.
  label->UpdateCursor();
  EXPECT_EQ(FBackend->Cursor(), SystemCursorOf(crSizeAll));
  // Still over the parent, which covers 20..120 by 20..70 on the screen, but outside the label at
  // 30..70 by 30..50.
  FBackend->MovePointer(TPoint(110, 60));  // away from it: not its cursor to show
  Pump();
  label->SetCursor(crHelp);
  label->UpdateCursor();
  EXPECT_NE(FBackend->Cursor(), SystemCursorOf(crHelp));
}

TEST_F(BaseControls, ASchemaReachesTheStylesOfBothBases) {
  const TZRLColorSchema schema = TZRLColorSchema::Create(120, 80);
  TOwned<TProbeControl> container = MakeOwned<TProbeControl>(nullptr);
  TOwned<TGraphicProbe> label = MakeOwned<TGraphicProbe>(nullptr);
  for (TZRLStyleBackground* style : {container->Style(), label->Style()})
    style->ColorContent1()->SetValue(TAlphaColor{0xFF3366CC});
  // Reached through the interface, as code that knows neither base class would do it. The same
  // call has to change the style of a container and that of a graphic control.
  Supports<IZRLColorSchema>(container.get())->ApplyColorSchema(schema);
  Supports<IZRLColorSchema>(label.get())->ApplyColorSchema(schema);
  const TAlphaColor expected = TAlphaColorHelper::ApplyColorSchema(TAlphaColor{0xFF3366CC}, schema);
  // Makes sure that the schema alters this colour at all; otherwise the two checks after it would
  // pass without any schema applied.
  ASSERT_NE(expected, TAlphaColor{0xFF3366CC});
  EXPECT_EQ(container->Style()->ColorContent1()->GetValue(), expected);
  EXPECT_EQ(label->Style()->ColorContent1()->GetValue(), expected);
}

TEST_F(BaseControls, OnGetHintSeesThePointAndChangesTheTextInBothBases) {
  TOwned<TCursorProbe> windowed = MakeOwned<TCursorProbe>(nullptr);
  TOwned<TZRLGraphicControl> graphic = MakeOwned<TZRLGraphicControl>(nullptr);
  std::string log;
  const TZRLGetHintEvent handler =
      TZRLGetHintEvent::FromCallable([&log](TObject*, int32_t X, int32_t Y, UnicodeString& AHint) {
        // The text comes by reference and already holds the control's hint, so a handler can
        // extend it as well as replace it. The point is the record's CursorPos, passed on
        // unchanged.
        log += std::to_string(X) + "," + std::to_string(Y) + " ";
        AHint += u" at the point";
      });
  windowed->OnGetHint = handler;
  graphic->OnGetHint = handler;
  for (TControl* control : {static_cast<TControl*>(windowed.get()), static_cast<TControl*>(graphic.get())}) {
    THintInfo info;
    info.CursorPos = TPoint(7, 9);
    info.HintStr = u"Opens";
    control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.HintStr, u"Opens at the point");
    EXPECT_EQ(info.HintWindowClass, &MakeHintWindow<TZRLHintWindow>);  // chosen before the event
  }
  EXPECT_EQ(log, "7,9 7,9 ");
}

TEST_F(BaseControls, AGraphicControlReportsEveryBoundsChangeAlignmentIncluded) {
  TOwned<TProbeControl> parent = MakeOwned<TProbeControl>(nullptr);
  parent->SetBorders({});
  parent->SetBounds(0, 0, 100, 50);
  TZRLGraphicControl* label = MakeOwned<TZRLGraphicControl>(parent.get()).release();
  label->SetParent(parent.get());
  std::vector<TRect> seen;
  label->OnBoundsChanged = TNotifyEvent::FromCallable([&seen, label](TObject*) { seen.push_back(label->BoundsRect()); });
  label->SetBounds(1, 2, 30, 20);
  ASSERT_EQ(seen.size(), 1u);
  // TRect holds edges, not sizes: left 1 plus width 30 is 31, and top 2 plus height 20 is 22.
  // Reading the bounds inside the handler shows that it runs after they are set.
  EXPECT_EQ(seen.back(), TRect(1, 2, 31, 22));  // after the move
  label->SetAlignWithMargins(true);
  label->SetAlign(alClient);
  parent->SetBounds(0, 0, 120, 60);
  ASSERT_FALSE(seen.empty());
  // The alignment may report more than once on the way, so just the last entry is checked: 120 - 3
  // = 117 and 60 - 3 = 57.
  EXPECT_EQ(seen.back(), TRect(3, 3, 117, 57));  // within its margins of 3
}

TEST_F(BaseControls, AGraphicControlFollowsItsCollectionOnceAndLetsItGo) {
  TOwned<TTestCollection> collection = MakeOwned<TTestCollection>(nullptr);
  collection->Add<TZRLResourceColor>(u"Common.Colors.Background1")->SetValue(TAlphaColor{0xFF0000FF});
  TOwned<TGraphicProbe> label = MakeOwned<TGraphicProbe>(nullptr);
  // The colour without any collection, kept to compare with once the collection has gone.
  const TAlphaColor root = label->Style()->ColorContent1()->GetValue();
  label->SetResourceCollection(collection.get());
  EXPECT_EQ(label->Style()->ColorContent1()->GetValue(), TAlphaColor{0xFF0000FF});
  // The interface has to give the same collection as the setter received, because others find it
  // that way.
  EXPECT_EQ(Supports<IZRLResourceCollection>(label.get())->GetCollection(), collection.get());

  collection->Add<TZRLResourceColor>(u"Common.Colors.Background1")->SetValue(TAlphaColor{0xFF00FF00});
  label->ResourceChanges = 0;
  collection->ResourceChanged(nullptr);
  EXPECT_EQ(label->ResourceChanges, 1);
  EXPECT_EQ(label->Style()->ColorContent1()->GetValue(), TAlphaColor{0xFF00FF00});

  collection.Free();  // nothing of it is kept: the style resolves from the root again
  EXPECT_EQ(label->ResourceCollection(), nullptr);
  EXPECT_EQ(label->Style()->ColorContent1()->GetValue(), root);
}

// A control and its collection, one freed while the other lives: the control freed first is never
// reached by the collection's changes again; the collection freed first is let go by the control.
template <class TProbe>
void FreeControlAndCollection(bool AControlFirst) {
  TOwned<TTestCollection> collection = MakeOwned<TTestCollection>(nullptr);
  TOwned<TProbe> control = MakeOwned<TProbe>(nullptr);
  control->SetResourceCollection(collection.get());
  // Takes one of the two orders of destruction. Either object may hold the last link to the other,
  // so both destructors have to undo it.
  if (AControlFirst) {
    control.Free();
    collection->Add<TZRLResourceColor>(u"Common.Colors.Background1")->SetValue(TAlphaColor{0xFF00FF00});
    // Announces a change after the control is gone. A collection that still listed the control
    // would call into freed memory here.
    collection->ResourceChanged(nullptr);
    collection.Free();
  } else {
    collection.Free();
    EXPECT_EQ(control->ResourceCollection(), nullptr);
    control.Free();
  }
}

// Runs both orders for the windowed and the graphic base, four combinations in all.
TEST_F(BaseControls, AControlAndItsCollectionMayGoInEitherOrder) {
  for (const bool controlFirst : {true, false}) {
    SCOPED_TRACE(controlFirst ? "the control first" : "the collection first");
    FreeControlAndCollection<TProbeControl>(controlFirst);
    FreeControlAndCollection<TGraphicProbe>(controlFirst);
  }
}

TEST_F(BaseControls, LoadingLaysTheControlOutAfterDoLoadedAndSizeLaysItOutWithoutAWindow) {
  TOwned<TCursorProbe> control = MakeOwned<TCursorProbe>(nullptr);
  control->SetBounds(0, 0, 40, 20);
  EXPECT_EQ(control->Log, "bounds ");  // no window: Resize lays it out
  EXPECT_EQ(control->ClientRect(), TRect(0, 0, 40, 20));
  control->Log.clear();
  control->Loaded();
  // DoLoaded comes first so that a derived control can finish its setup before it is laid out, and
  // the refresh comes last, when the bounds are known.
  EXPECT_EQ(control->Log, "loaded bounds refresh ");
}

TEST_F(BaseControls, AControlThatGoesLeavesTheTrackingWithoutMouseLeaveAndClearsWeakReferences) {
  TTestTopLevel* form = MakeForm();
  TCursorProbe* windowed = MakeOwned<TCursorProbe>(form).release();
  windowed->SetParent(form);
  TZRLGraphicControl* graphic = MakeOwned<TZRLGraphicControl>(form).release();
  graphic->SetParent(form);
  std::string log;
  graphic->OnMouseLeave = TNotifyEvent::FromCallable([&log](TObject*) { log += "leave "; });
  // Uses the shared tracker and not one of the test's own, as that is the one a control must leave
  // when it is destroyed.
  MouseTracking()->Add(windowed);
  MouseTracking()->Add(graphic);
  EXPECT_TRUE(windowed->IsHovered());
  EXPECT_TRUE(graphic->MouseInControl());
  TZRLWeak<TZRLGraphicControl> weakGraphic = graphic;
  TZRLWeak<TCursorProbe> weakWindowed = windowed;
  IZRLMouseTracking* const trackedGraphic = graphic;  // taken while the objects live
  IZRLMouseTracking* const trackedWindowed = windowed;

  Free(graphic);
  // The freed object is not touched: the pointer kept from before serves as an address to look up.
  EXPECT_FALSE(MouseTracking()->Contains(trackedGraphic));
  EXPECT_EQ(weakGraphic.get(), nullptr);
  // A leave event from a control that is being destroyed would run the handler with a half-gone
  // sender.
  EXPECT_EQ(log, "");
  Free(windowed);
  EXPECT_FALSE(MouseTracking()->Contains(trackedWindowed));
  EXPECT_EQ(weakWindowed.get(), nullptr);
  // Both controls were the tracker's only entries, so it has to stop as well.
  EXPECT_FALSE(MouseTracking()->Enabled());
}

TEST_F(BaseControls, AControlWithAWindowLaysOutOnItsSizeAndHearsItsFocus) {
  TTestTopLevel* form = MakeForm();
  TProbeControl* parent = Probe(form);
  parent->SetBorders({});
  parent->SetBounds(0, 0, 100, 50);
  TCursorProbe* control = MakeOwned<TCursorProbe>(parent).release();
  control->SetParent(parent);
  control->SetBounds(0, 0, 40, 20);
  Pump();
  ASSERT_TRUE(control->HandleAllocated());
  // Makes the parent resize in answer to the child. That second layout must not send the child
  // another bounds call, which the log below would show.
  parent->SetAutoSize(true);  // sizes to its children
  control->Log.clear();
  control->SetBounds(0, 0, 60, 30);
  EXPECT_EQ(control->Log, "bounds ");  // once, from WM_SIZE
  EXPECT_EQ(parent->BoundsRect(), TRect(0, 0, 60, 30));

  control->Log.clear();
  Supports<IZRLFocusableControl>(control)->SetFocus();
  // Moving the focus to the parent is what takes it from the control, giving the second word in
  // the log.
  parent->SetFocus();
  EXPECT_EQ(control->Log, "focused unfocused ");
}

TEST_F(BaseControls, TheLanguageSectionIsComputedOnceAndLocalizeReplacesIt) {
  TOwned<TTestTopLevel> owner = MakeOwned<TTestTopLevel>(nullptr);
  owner->SetName(u"Main");
  TCursorProbe* control = MakeOwned<TCursorProbe>(owner.get()).release();
  control->SetName(u"Box");
  // The first call works the section out from the names as they are now, so the owner and the
  // control are named before it.
  const UnicodeString computed = control->LangSection();
  EXPECT_EQ(computed, zrLocalizationSection(control));
  control->SetName(u"Other");
  // Renaming does not move the control to another section, so its texts are still found under the
  // first name. Localize is what gives it a new one.
  EXPECT_EQ(control->LangSection(), computed);  // kept
  Supports<IZRLLocalizableComponent>(control)->Localize(u"Dialogs.Box");
  EXPECT_EQ(control->LangSection(), u"Dialogs.Box");
}

// ---- Sub-control ----

TEST_F(BaseControls, ASubControlSitsAtItsSideAndTheOwnersRoomShrinks) {
  TTestTopLevel* form = MakeForm();
  TProbeControl* owner = Probe(form);
  owner->SetBounds(10, 10, 100, 31);
  struct Case {
    TZRLBorder Position;
    TZRLBoolean Align;
    TRect Bounds;  // in the parent
    TRect Room;    // what the owner keeps, in its own coordinates
  };
  // The gap between the two is 5. On the right the sub-control starts at 110 - 40 = 70 and the
  // owner keeps 100 - 40 - 5 = 55; at the bottom 31 - 20 - 5 = 6 is left. Default centres it at
  // the left and right sides, as False does, but stretches it at the top and bottom, as True does.
  for (const Case& c : std::vector<Case>{
           {mLeft, TZRLBoolean::Default, {10, 15, 50, 35}, {45, 0, 100, 31}},  // 5 below the top: 11 halved
           {mLeft, TZRLBoolean::True, {10, 10, 50, 41}, {45, 0, 100, 31}},
           {mRight, TZRLBoolean::Default, {70, 15, 110, 35}, {0, 0, 55, 31}},
           {mRight, TZRLBoolean::False, {70, 15, 110, 35}, {0, 0, 55, 31}},
           {mTop, TZRLBoolean::Default, {10, 10, 110, 30}, {0, 25, 100, 31}},
           {mTop, TZRLBoolean::False, {10, 10, 50, 30}, {0, 25, 100, 31}},
           {mBottom, TZRLBoolean::True, {10, 21, 110, 41}, {0, 0, 100, 6}},
           {mBottom, TZRLBoolean::False, {10, 21, 50, 41}, {0, 0, 100, 6}},
       }) {
    SCOPED_TRACE(testing::Message() << int(c.Position) << " " << int(c.Align));
    TOwned<TWinControl> sub = MakeOwned<TWinControl>(nullptr);
    TOwned<TZRLSubControlOptions> options = MakeOwned<TZRLSubControlOptions>(owner);
    sub->SetBounds(0, 0, 40, 20);
    options->SetPosition(c.Position);
    options->SetAlign(c.Align);
    options->SetControl(sub.get());
    // Alignment by the parent would fight with the options over the position, so the sub-control
    // is put on alCustom.
    EXPECT_EQ(sub->Align(), alCustom);
    // Room is in the owner's coordinates and is cut down in place, while the sub-control's bounds
    // are in the parent's, hence the offset of 10 between the two.
    TRect room(0, 0, 100, 31);
    options->AlignControl(room);
    EXPECT_EQ(sub->BoundsRect(), c.Bounds);
    EXPECT_EQ(room, c.Room);
    // Lets go while the sub-control still exists; the next row makes both anew.
    options->SetControl(nullptr);
  }
}

TEST_F(BaseControls, TheOwnerOrItsParentIsRefusedAsSubControl) {
  TTestTopLevel* form = MakeForm();
  TProbeControl* owner = Probe(form);
  TOwned<TZRLSubControlOptions> options = MakeOwned<TZRLSubControlOptions>(owner);
  // Taking its own owner or the form around it would have the owner arrange itself or its
  // container.
  for (TWinControl* refused : {static_cast<TWinControl*>(form), static_cast<TWinControl*>(owner)}) {
    try {
      options->SetControl(refused);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidArgument& e) {
      EXPECT_EQ(e.Message(), u"The control cannot be set as sub-control");
    }
    // The refusal comes before anything is kept, so the options are left as if the call had not
    // been made.
    EXPECT_EQ(options->Control(), nullptr);
  }
  // A control that cannot stay beside an owner without a parent is refused too.
  TOwned<TProbeControl> orphan = MakeOwned<TProbeControl>(nullptr);
  TOwned<TZRLSubControlOptions> orphanOptions = MakeOwned<TZRLSubControlOptions>(orphan.get());
  TWinControl* sub = MakeOwned<TWinControl>(form).release();
  sub->SetParent(form);
  // Attaching watches the sub-control through its window procedure. The value from before is kept
  // to show that a refused attach puts it back.
  const TWndMethod own = sub->WindowProc();
  EXPECT_THROW(orphanOptions->SetControl(sub), EInvalidArgument);
  EXPECT_EQ(orphanOptions->Control(), nullptr);
  EXPECT_TRUE(sub->WindowProc() == own);  // not left hooked
}

TEST_F(BaseControls, ASubControlMovingItselfLaysTheOwnerOutOnceLater) {
  TTestTopLevel* form = MakeForm();
  TProbeControl* owner = Probe(form);
  owner->SetBounds(10, 10, 60, 20);
  TOwned<TZRLSubControlOptions> options = MakeOwned<TZRLSubControlOptions>(owner);
  TWinControl* sub = MakeOwned<TWinControl>(form).release();
  sub->SetBounds(80, 10, 20, 20);
  options->SetControl(sub);
  Pump();
  sub->HandleNeeded();
  // Counted after the pump, so refreshes caused by attaching are not mixed in with those of the
  // moves.
  const int32_t before = owner->FullRefreshes;
  // Two moves before the queue runs must merge into one layout. A refresh inside the move would
  // let the owner reposition the sub-control while it is still moving.
  sub->SetBounds(85, 12, 20, 20);
  sub->SetBounds(90, 14, 20, 20);
  EXPECT_EQ(owner->FullRefreshes, before);  // not inside the move
  Pump();
  EXPECT_EQ(owner->FullRefreshes, before + 1);

  TRect room(0, 0, 60, 20);
  // This moves the sub-control as well. If it were taken for a move of its own, each layout would
  // ask for another and never come to rest.
  options->AlignControl(room);  // its own layout is no self-move
  Pump();
  EXPECT_EQ(owner->FullRefreshes, before + 1);
}

TEST_F(BaseControls, TwoOwnersOfOneSubControlLetItGoInEitherOrder) {
  TTestTopLevel* form = MakeForm();
  TProbeControl* first = Probe(form);
  TProbeControl* second = Probe(form);
  TWinControl* sub = MakeOwned<TWinControl>(form).release();
  sub->SetBounds(80, 10, 20, 20);
  TOwned<TZRLSubControlOptions> firstOptions = MakeOwned<TZRLSubControlOptions>(first);
  TOwned<TZRLSubControlOptions> secondOptions = MakeOwned<TZRLSubControlOptions>(second);
  // Both watch the same control, the second on top of the first. Letting the first go before the
  // second is the harder order, as it has to leave from beneath.
  firstOptions->SetControl(sub);
  secondOptions->SetControl(sub);
  Pump();
  // The first lets go while the second still watches: neither leaves the sub-control calling a
  // watcher that went.
  firstOptions.reset();
  const int32_t before = second->FullRefreshes;
  sub->SetBounds(85, 12, 20, 20);
  Pump();
  // One refresh for the one move: the second owner still hears, and the first one's going has not
  // cut it off.
  EXPECT_EQ(second->FullRefreshes, before + 1);
  secondOptions.reset();
  sub->SetBounds(90, 14, 20, 20);
  Pump();
  // With both gone the move reaches no owner, so the count stays where it was.
  EXPECT_EQ(second->FullRefreshes, before + 1);
}

// ---- DPI of a control ----

class ControlDPI : public UIFixture {};

TEST_F(ControlDPI, TheTargetDPIFollowsTheScreensDPI) {
  TOwned<TWinControl> control = MakeOwned<TWinControl>(nullptr);
  control->SetBounds(100, 100, 50, 20);
  // Goes up and then down again, so a DPI remembered from an earlier step would be noticed.
  for (const int32_t dpi : {96, 144, 120}) {
    SCOPED_TRACE(dpi);
    FBackend->SetDPI(dpi);
    Pump();
    EXPECT_EQ(zrGetDPIOfControl(control.get()), dpi);
    // No DPI is set, so the application's answer for the control has to agree with its monitor's
    // at every step.
    EXPECT_EQ(TZRLApplication::GetTargetDPI(control.get()), dpi);
  }
  TZRLApplication::SetTargetDPI(192);  // a fixed setting wins over the monitor
  EXPECT_EQ(TZRLApplication::GetTargetDPI(control.get()), 192);
}

}  // namespace
