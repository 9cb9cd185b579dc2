// Compound controls on a form of the headless screen, driven by the application's loop with a manual
// clock: the update lock and the processing of changes, painting, what makes a click, hit tests, the
// in-control drag with its threshold, refusals, Escape, markers and auto-scroll, the bridge to a drag
// out of the control, hints, and the host's forwarding rules.

#include <gtest/gtest.h>

#include <chrono>
#include <list>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "CompoundProbe.h"
#include "Platform/Classes/ComponentStreams.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "SkinnedControlFixture.h"
#include "Support/ExpectRaises.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/UI/ZRL.UI.Forms.h"
#include "Platform/Graphics/Gdi.h"

// A dialog that closes on Escape, with the probe in it.
class TEscapeDialog : public TZRLForm {
  ZRL_CLASS(TEscapeDialog, TZRLForm)
 public:
  using TZRLForm::TZRLForm;
  // ShowModal can then end with mrCancel on Escape once no drag takes the key first; the modal
  // Escape test needs both halves of that.
  bool CanCloseByEscape() override { return true; }
};

// What the drag object hands the drop source's steps to.
class TCompoundProbeOperation : public TZRLInterfacedObject, public virtual IZRLDropSourceOperation {
  ZRL_CLASS(TCompoundProbeOperation, TZRLInterfacedObject)
 public:
  explicit TCompoundProbeOperation(TCompoundLog* ALog) : FLog(ALog) {}
  void DropSourceBegin() override { FLog->Add("op:begin"); }
  void DropSourceDrop(bool& AAllowDrop) override {
    FLog->Add("op:drop");
    // Allowing the drop does not settle the result: released over nothing, the operation still
    // ends with an empty set of actions, "op:end:0".
    AAllowDrop = true;
  }
  void DropSourceEnd(TZRLDropSourceActions AActions, TShiftState) override {
    // The set is logged as its bit value: no action gives 0, and the set with dsaCopy alone gives
    // 1.
    FLog->Add("op:end:" + std::to_string(AActions.ToOrdinal()));
  }

 private:
  // Not owned. The log has to outlive the operation; here it belongs to the probe, which TearDown
  // frees after the test's local reference is gone.
  TCompoundLog* FLog;
};

ZRL_IMPLEMENT_CLASS(TEscapeDialog)
ZRL_IMPLEMENT_CLASS(TCompoundProbeOperation, IZRLDropSourceOperation)

namespace {

// One pixel of a bitmap, and a mark of the test's own put into one.
TColor BitmapPixel(TBitmap* ABitmap, int32_t X, int32_t Y) {
  // The whole bitmap is read for each pixel asked for, so a later call sees changes made to the
  // picture in between.
  const std::vector<TRGBQuad> pixels = ReadBitmapPixels(ABitmap->Handle(), ABitmap->Width(), ABitmap->Height());
  // Rows lie one after another: in a picture 100 wide, the pixel (5, 5) is entry 5 * 100 + 5 =
  // 505. X and Y must lie inside the bitmap; nothing checks them here.
  const TRGBQuad& q = pixels[static_cast<size_t>(Y) * ABitmap->Width() + X];
  return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}
void MarkBitmap(TBitmap* ABitmap) {
  std::vector<TRGBQuad> pixels = ReadBitmapPixels(ABitmap->Handle(), ABitmap->Width(), ABitmap->Height());
  // Opaque pure green, which BitmapPixel gives back as clLime. The bitmap needs at least one
  // pixel, as the first one is written without a check.
  pixels[0] = TRGBQuad{0, 255, 0, 255};
  WriteBitmapPixels(ABitmap->Handle(), ABitmap->Width(), ABitmap->Height(), pixels.data());
}

using Log = std::vector<std::string>;

// 300 wide and 200 high. The tests give their points relative to this rectangle's top left corner,
// so (299, 199) is the last point inside.
constexpr TRect kControl{10, 10, 310, 210};  // in the form's client area
// Three cells side by side and a fourth lying over the right half of the second.
const std::vector<TCellPlan> kCells{
    TCellPlan("A", {0, 0, 100, 50}).Drag().WithHint(u"Cell A"),
    TCellPlan("B", {100, 0, 200, 50}).Drag(),
    TCellPlan("C", {200, 0, 300, 50}),
    TCellPlan("Top", {150, 0, 200, 25}),
};

// Tests make a control, send input through the backend at screen points and compare the probe's
// log. Press, Release and Move each run the loop before they return, so the log is complete for
// that step. A test that must queue several inputs, or press twice without time passing, calls the
// backend directly.
class CompoundControls : public SkinnedControlFixture {
 protected:
  // The controls go before the fixture's collection and forms, and their handlers with them: the
  // tests' handlers hold the tests' locals.
  void TearDown() override {
    // The references are weak because some tests free their control themselves; such an entry is
    // null by now and is skipped.
    for (TZRLWeak<TCompoundProbe>& control : FControls)
      if (control) {
        // Before the control is freed: the handlers captured locals of a test body that has
        // already returned, and one called during destruction would touch them.
        control->Probe()->ForgetHandlers();
        FreeControl(control.get());
      }
    FControls.clear();
    // Last, because the controls were given the fixture's collection and must be gone before it.
    SkinnedControlFixture::TearDown();
  }
  // Returns a probe that is laid out and has an empty log. Without arguments it gets its own copy
  // of the four standard cells and sits on the fixture's form.
  TCompoundProbe* MakeControl(std::vector<TCellPlan> ACells = kCells, TWinControl* AParent = nullptr) {
    TWinControl* parent = AParent ? AParent : FForm;
    // The parent is the component owner too, so the smart pointer gives the control up at once;
    // TearDown or the test frees it earlier than the owner would.
    auto* control = MakeOwned<TCompoundProbe>(parent).release();
    control->SetResourceCollection(FCollection.get());
    control->SetParent(parent);
    control->SetBoundsRect(kControl);
    control->Probe()->SetCells(std::move(ACells));
    // Creation, layout and first painting are worked off before the log is cleared, so a test's
    // expected entries begin with its own actions.
    Pump();
    control->Log().Clear();
    FControls.emplace_back(control);
    return control;
  }
  // A point of the control's client area on the screen.
  TPoint On(const TControl* AControl, int32_t X, int32_t Y) const {
    // Input goes to the backend in screen coordinates while the cells are planned in client ones.
    // The control needs a window for the conversion to mean anything.
    return AControl->ClientToScreen(TPoint(X, Y));
  }
  // Long enough after any press before that it is no double click.
  void Press(const TPoint& AScreen, TPointerButton AButton = TPointerButton::Left) {
    // The manual clock moves here, so timers that fall due run as well; that matters to a test
    // that has a timer going.
    Advance(kAfterDoubleClickTime);
    FBackend->Press(AButton, AScreen);
    Pump();
  }
  void Release(const TPoint& AScreen, TPointerButton AButton = TPointerButton::Left) {
    FBackend->Release(AButton, AScreen);
    Pump();
  }
  void Move(const TPoint& AScreen) {
    FBackend->MovePointer(AScreen);
    Pump();
  }
  // Only the entries that start with one of the prefixes.
  static Log Only(const TCompoundLog& ALog, std::initializer_list<std::string> APrefixes) {
    Log kept;
    // Walks the log, not the prefixes, so the entries keep the order in which they happened. A
    // prefix need not be a whole word: "down" keeps "down:A:0".
    for (const std::string& entry : ALog.Entries)
      for (const std::string& prefix : APrefixes)
        if (entry.rfind(prefix, 0) == 0) {
          kept.push_back(entry);
          // An entry that starts with two of the prefixes is still kept once.
          break;
        }
    return kept;
  }
  // Runs the loop until ADone while another thread (a drag's worker) calls on the main thread;
  // false after 60 s. The manual clock stands still meanwhile, so the loop is polled, not waited on.
  bool PumpWhileWorking(const std::function<bool()>& ADone) {
    // Real time, not the manual clock: that one does not move here, and a deadline on it would
    // never pass.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ADone()) {
      // ADone is asked before the deadline, so a condition met by the last Pump still counts as
      // success.
      if (std::chrono::steady_clock::now() > deadline) return false;
      Pump();
      // Gives the worker time to reach its next call, without the loop taking a whole processor.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  static constexpr uint32_t kAfterDoubleClickTime = 600;
  // TearDown's list of what is still to be freed. It holds no control alive.
  std::list<TZRLWeak<TCompoundProbe>> FControls;
  // The system's drag distance at 96 DPI, scaled by whole-number division: a metric of 4 would
  // give 4 * 144 / 96 = 6 at 144 DPI. The horizontal metric serves both directions.
  static int32_t Threshold(int32_t ADpi) { return GetSystemMetrics(SM_CXDRAG) * ADpi / 96; }
};

// ---- Changes and the update lock ----------------------------------------------------------------

TEST_F(CompoundControls, ChangesWhileLockedAccumulateAndTheLastUnlockProcessesTheirUnionOnce) {
  TCompoundProbe* control = MakeControl();
  TCompoundProbeSubClass* probe = control->Probe();
  // The handler logs whether the lock is held at the moment of the call, which shows on which side
  // of the change the event comes.
  probe->OnUpdateState = TNotifyEvent::FromCallable([&](TObject*) {
    probe->Log.Add(std::string("state:") + (probe->IsUpdateLocked() ? "locked" : "free"));
  });
  probe->BeginUpdate();
  probe->Changed({cckContent});
  // The nested pair must be silent: its EndUpdate leaves the outer lock in place, so it neither
  // processes the layout change nor reports a state.
  probe->BeginUpdate();
  probe->Changed({cckLayout});
  probe->EndUpdate();
  probe->Changed({cckViewport});
  EXPECT_EQ(probe->Log.Entries, (Log{"state:locked"}));
  probe->EndUpdate();
  // The 7 is the union of three bits: layout is 4, and content and viewport make up the other 3.
  // Processing comes before the event that reports the lock as gone.
  EXPECT_EQ(probe->Log.Entries, (Log{"state:locked", "process:7", "state:free"}));
  EXPECT_TRUE(probe->PendingChanges().IsEmpty());
}

TEST_F(CompoundControls, AChangeRaisedWhileProcessingIsProcessedByTheRelease) {
  TCompoundProbe* control = MakeControl();
  TCompoundProbeSubClass* probe = control->Probe();
  // Making the control has calculated already, so the test compares with a starting count and not
  // with zero.
  const int32_t calculations = control->Root()->Calculations;
  int32_t calculated = 0;
  probe->OnCalculated = TNotifyEvent::FromCallable([&](TObject*) { ++calculated; });
  probe->OnProcess = [&](TZRLCompoundControlChanges AChanges) {
    // The condition ends the chain. The second pass carries layout only and raises nothing;
    // without the test for cckStructure each pass would raise another.
    if (AChanges.Contains(cckStructure)) probe->Changed({cckLayout});
  };
  probe->Changed({cckStructure});
  // Structure is 8 and layout is 4. The raised change is neither merged into the running pass nor
  // lost: it gets a pass of its own.
  EXPECT_EQ(probe->Log.Entries, (Log{"process:8", "process:4"}));
  EXPECT_EQ(calculated, 1);  // after the last processing only, when nothing is left
  // Both passes calculate, although OnCalculated was heard only once.
  EXPECT_EQ(control->Root()->Calculations, calculations + 2);
}

TEST_F(CompoundControls, OnCalculatedFollowsLayoutOrStructureOnlyAndNeverWhileTheHostIsRead) {
  TCompoundProbe* control = MakeControl();
  TCompoundProbeSubClass* probe = control->Probe();
  std::vector<bool> calculatedWhileReading;
  probe->OnCalculated = TNotifyEvent::FromCallable([&](TObject*) {
    // Each call adds one entry, so the length of the list counts the calls and the values tell
    // whether the control was being read at the time.
    calculatedWhileReading.push_back(control->ComponentState().Contains(csReading));
  });
  for (const auto& [kinds, fires] : std::vector<std::pair<TZRLCompoundControlChanges, bool>>{
           {{cckContent}, false}, {{cckViewport}, false}, {{cckLayout}, true}, {{cckStructure}, true}}) {
    calculatedWhileReading.clear();
    probe->Changed(kinds);
    // Exactly one call for layout or structure and none for content or viewport; the message names
    // the set by its bit value.
    EXPECT_EQ(calculatedWhileReading.size(), fires ? 1u : 0u) << kinds.ToOrdinal();
  }
  // A stream that changes the control's size while it is read.
  TMemoryStream stream;
  // The stream keeps 250 while the control goes back to 300 below, so reading really changes the
  // width and gives a layout change a reason to arise in mid-read.
  control->SetWidth(250);
  TWriter(&stream).WriteComponent(control);
  control->SetWidth(300);
  // Writing has left the position at the end, where a reader would find nothing.
  stream.SetPosition(0);
  // Drops the calls that the two SetWidth lines caused; only those made by reading are judged.
  calculatedWhileReading.clear();
  TReader(&stream).ReadComponent(control);
  EXPECT_EQ(control->Width(), 250);
  // Without an entry the loop below would check nothing and still pass.
  ASSERT_FALSE(calculatedWhileReading.empty());  // Loaded's full refresh
  for (const bool reading : calculatedWhileReading) EXPECT_FALSE(reading);
}

TEST_F(CompoundControls, AContentChangeOnlyRepaintsAndNeverMovesTheHover) {
  TCompoundProbe* control = MakeControl();
  Move(On(control, 50, 20));
  ASSERT_EQ(control->Probe()->Controller()->HoveredObject(), control->Root()->Cell("A"));
  const int32_t calculations = control->Root()->Calculations;
  const int32_t paintings = control->Root()->Paintings;
  // The cells move under the still pointer; a content change does not notice.
  control->Probe()->Plans[0].Place = TRect(0, 100, 100, 150);
  // The probe's plan and the cell's own are changed alike, so both name the same new place for the
  // calculation that follows later.
  control->Root()->Cell("A")->Plan.Place = TRect(0, 100, 100, 150);
  control->Probe()->Changed({cckContent});
  Pump();
  EXPECT_EQ(control->Root()->Calculations, calculations);
  // Only "more than before" is asked: how many paintings the loop needs for one change is left
  // open.
  EXPECT_GT(control->Root()->Paintings, paintings);
  EXPECT_EQ(control->Probe()->Controller()->HoveredObject(), control->Root()->Cell("A"));
  // A layout change calculates, and the hit test follows; the hover waits for the pointer.
  control->Probe()->Changed({cckLayout});
  EXPECT_EQ(control->Root()->Calculations, calculations + 1);
  // The pointer still stands at (50, 20). With A now at 100 to 150 down, only the root is left
  // there, while the hovered object stays A until a move comes.
  EXPECT_EQ(control->Probe()->Controller()->HitTest()->HitObject(), control->Root());
  EXPECT_EQ(control->Probe()->Controller()->HoveredObject(), control->Root()->Cell("A"));
}

TEST_F(CompoundControls, PaintingWhileLockedDrawsOnlyWhenNothingButContentWaits) {
  TCompoundProbe* control = MakeControl();
  TCompoundProbeSubClass* probe = control->Probe();
  struct TCase {
    const char* Name;
    TZRLCompoundControlChanges Pending;
    bool Draws;
  };
  for (const TCase& c : {TCase{"content", {cckContent}, true}, TCase{"layout", {cckLayout}, false},
                         TCase{"viewport", {cckViewport}, false}}) {
    SCOPED_TRACE(c.Name);
    // The lock keeps the change pending, so the painting below meets it unprocessed. Each case
    // ends with EndUpdate, which leaves nothing over for the next one.
    probe->BeginUpdate();
    probe->Changed(c.Pending);
    const int32_t paintings = control->Root()->Paintings;
    control->Invalidate();
    // Update paints at once, inside the lock, where Pump would run the rest of the loop as well.
    control->Update();
    // A waiting layout or viewport change means the calculated places may be out of date, so
    // nothing is drawn from them.
    EXPECT_EQ(control->Root()->Paintings > paintings, c.Draws);
    EXPECT_EQ(probe->PendingChanges().Contains(cckContent), false);  // the paint showed the content
    probe->EndUpdate();
  }
}

TEST_F(CompoundControls, AnOwnerWithoutTheContainerInterfaceIsRefused) {
  TOwned<TComponent> owner = MakeOwned<TComponent>(nullptr);
  ExpectRaises<Exception>([&] { MakeOwned<TCompoundProbeSubClass>(owner.get()); },
                          u"IZRLCompoundControlSubClassContainer is not supported by specified owner");
  // The refusal comes out of the constructor; the half-made sub-class must not stay in its owner's
  // list of components.
  EXPECT_EQ(owner->ComponentCount(), 0);
}

TEST_F(CompoundControls, ALongOperationShowsTheHourglassUntilItsLastEnd) {
  TCompoundProbe* control = MakeControl({TCellPlan("A", {0, 0, 100, 50}).WithCursor(crHandPoint)});
  EXPECT_EQ(control->GetCursor(TPoint(10, 10)), crHandPoint);
  control->BeginLongOperation();
  // The operations nest: after two begins the first end still leaves one open, and the hourglass
  // stays.
  control->BeginLongOperation();
  EXPECT_EQ(control->GetCursor(TPoint(10, 10)), crHourGlass);
  control->EndLongOperation();
  EXPECT_EQ(control->GetCursor(TPoint(10, 10)), crHourGlass);
  control->EndLongOperation();
  EXPECT_EQ(control->GetCursor(TPoint(10, 10)), crHandPoint);
  control->EndLongOperation();  // one too many changes nothing
  EXPECT_EQ(control->GetCursor(TPoint(10, 10)), crHandPoint);
}

// ---- Hit tests -----------------------------------------------------------------------------------

TEST_F(CompoundControls, TheLastChildWinsAndTheRightAndBottomEdgesAreOutside) {
  TCompoundProbe* control = MakeControl();
  TZRLCompoundControlSubClassController* controller = control->Probe()->Controller();
  struct TCase {
    TPoint P;
    const char* Hit;  // nullptr: the root; "": nothing
  };
  // The points lie on both sides of each edge. A covers 0 to 99 across, so 99 is A and 100 is B.
  // Top covers 150 to 199 across and 0 to 24 down, so (199, 24) is Top and (199, 25) is B again.
  // The control is 300 by 200, so (299, 199) is still the root.
  for (const TCase& c : {TCase{{0, 0}, "A"}, TCase{{99, 49}, "A"}, TCase{{100, 0}, "B"}, TCase{{149, 10}, "B"},
                         TCase{{150, 10}, "Top"}, TCase{{199, 24}, "Top"}, TCase{{199, 25}, "B"},
                         TCase{{50, 50}, nullptr}, TCase{{299, 199}, nullptr}, TCase{{300, 100}, ""},
                         TCase{{100, 200}, ""}}) {
    // Asked directly with a client point; no pointer moves, so hover and capture play no part.
    controller->UpdateHitTest(c.P);
    TObject* hit = controller->HitTest()->HitObject();
    // Null has to be told from the empty string first, since the test after it reads the first
    // character.
    const TObject* expected = !c.Hit ? static_cast<TObject*>(control->Root())
                              : *c.Hit ? static_cast<TObject*>(control->Root()->Cell(c.Hit))
                                       : nullptr;
    EXPECT_EQ(hit, expected) << c.P.X << "," << c.P.Y;
  }
}

TEST_F(CompoundControls, HitDataKeysDifferingInCaseAreOneEntry) {
  TZRLHitTestInfo info;
  // They live on the stack, so the info can hold them only as plain pointers and must not free
  // them.
  TObject first, second;
  info.SetHitData(u"ViewInfo", &first);
  EXPECT_EQ(info.GetHitData(u"VIEWINFO"), &first);
  // A key in another case replaces the value. Two entries would let the next line find the old
  // object.
  info.SetHitData(u"viewinfo", &second);
  EXPECT_EQ(info.GetHitData(u"ViewInfo"), &second);
  info.SetHitData(u"ÄRGER", &first);  // beyond ASCII too
  EXPECT_EQ(info.GetHitData(u"ärger"), &first);
  // Storing null reads back the same as a key that was never set.
  info.SetHitData(u"VIEWINFO", nullptr);
  EXPECT_EQ(info.GetHitData(u"viewinfo"), nullptr);
  info.SetIsCheckable(true);
  // Set twice and cleared once below: the mark is on or off and does not count. Clearing it leaves
  // the scroll bar mark alone.
  info.SetIsCheckable(true);
  info.SetIsScrollBarArea(true);
  info.SetIsCheckable(false);
  EXPECT_FALSE(info.IsCheckable());
  EXPECT_TRUE(info.IsScrollBarArea());
  // Clears the marks and the stored data together, so nothing from one point is left for the next.
  info.Reset();
  EXPECT_FALSE(info.IsScrollBarArea());
  EXPECT_EQ(info.GetHitData(u"ärger"), nullptr);
}

// ---- Clicks ---------------------------------------------------------------------------------------

TEST_F(CompoundControls, AClickNeedsThePressAndTheReleaseOnOneObjectAndNoDragBetween) {
  TCompoundProbe* control = MakeControl();
  struct TCase {
    const char* Name;
    TPoint Down, Up;
    Log Expected;
  };
  // Surely beyond the threshold, yet small enough that the pointer stays within the cell it was
  // pressed on.
  const int32_t far = Threshold(96) + 5;
  // The number after the cell is the button, 0 for left. In the case from A to B the release is
  // still reported for A, where the press was, and a drag that started takes the place of the
  // click even when it ends on A.
  for (const TCase& c : {
           TCase{"on A, a move below the threshold", {10, 10}, {12, 11}, {"down:A:0", "click:A", "up:A:0"}},
           TCase{"from A to B", {10, 10}, {120, 10}, {"down:A:0", "start:A", "finished:done", "up:A:0"}},
           TCase{"from C to C, a drag that never starts (C is not draggable)", {210, 10}, {210 + far, 10},
                 {"down:C:0", "click:C", "up:C:0"}},
           TCase{"a drag within A", {10, 10}, {10 + far, 10}, {"down:A:0", "start:A", "finished:done", "up:A:0"}},
       }) {
    SCOPED_TRACE(c.Name);
    control->Log().Clear();
    Press(On(control, c.Down.X, c.Down.Y));
    Move(On(control, c.Up.X, c.Up.Y));
    Release(On(control, c.Up.X, c.Up.Y));
    // Enter, leave and move entries are filtered out; they depend on the pointer's way and not on
    // what makes a click.
    EXPECT_EQ(Only(control->Log(), {"down", "up", "click", "start", "finished"}), c.Expected);
  }
  // The right button presses and releases but clicks nothing.
  control->Log().Clear();
  Press(On(control, 10, 10), TPointerButton::Right);
  Release(On(control, 10, 10), TPointerButton::Right);
  EXPECT_EQ(Only(control->Log(), {"down", "up", "click"}), (Log{"down:A:1", "up:A:1"}));
}

TEST_F(CompoundControls, ADoubleClickIsHandledOnceAndSuppressesTheClickOfItsRelease) {
  std::vector<TCellPlan> cells = kCells;
  // On a copy: kCells is shared by the other tests.
  cells[0].Expandable = true;
  cells[0].Checkable = true;
  TCompoundProbe* control = MakeControl(cells);
  const TPoint at = On(control, 10, 10);
  Press(at);
  Release(at);
  // Straight to the backend, as Press would first move the clock on and make this a second single
  // click.
  FBackend->Press(TPointerButton::Left, at);  // the same place at once: a double click
  Release(at);
  // The second press alone brings a whole click, down and up, and both toggles: expanded becomes
  // 1, and checked goes from 1 back to 0. If the release clicked too, checked would turn to 1
  // again. For a checkable cell the toggle is logged and no "click" entry.
  EXPECT_EQ(Only(control->Log(), {"down", "up", "click", "checked", "expanded", "dblclick"}),
            (Log{"down:A:0", "checked:A=1", "up:A:0",                      // the first click checks
                 "dblclick", "down:A:0", "up:A:0", "expanded:A=1", "checked:A=0",  // the double click
                 "up:A:0"}));  // its release: no click
}

TEST_F(CompoundControls, APressedObjectFreedBeforeTheReleaseGivesNoClick) {
  TCompoundProbe* control = MakeControl();
  Press(On(control, 10, 10));
  // The cells are made again without a structure change: the pressed cell is gone.
  control->Root()->ClearChildren();
  control->Probe()->Changed({cckLayout});  // the root lays out nothing
  control->Probe()->Plans = kCells;
  // The new A could even get the old one's address, so comparing pointers at the release would not
  // be enough to tell them apart.
  control->Probe()->Changed({cckStructure});  // a new A lies where the old one was
  control->Log().Clear();
  Release(On(control, 10, 10));
  EXPECT_EQ(Only(control->Log(), {"down", "up", "click"}), Log{});
  EXPECT_EQ(control->Probe()->Controller()->PressedObject(), nullptr);
  // The hovered cell goes the same way: it hears no Leave, and the new one under the pointer is
  // entered at the next move.
  Move(On(control, 120, 10));
  // The second half means nothing unless B is really hovered before it is destroyed.
  ASSERT_EQ(control->Probe()->Controller()->HoveredObject(), control->Root()->Cell("B"));
  control->Root()->ClearChildren();
  control->Probe()->Changed({cckStructure});
  EXPECT_EQ(control->Probe()->Controller()->HoveredObject(), nullptr);
  control->Log().Clear();
  Move(On(control, 122, 12));
  // No "leave:B": the object that would have heard it no longer exists.
  EXPECT_EQ(Only(control->Log(), {"enter", "leave"}), (Log{"enter:B"}));
}

TEST_F(CompoundControls, WithoutEnabledContentClicksAndKeysAreIgnoredButTheWheelArrives) {
  TCompoundProbe* control = MakeControl({TCellPlan("A", {0, 0, 100, 50}).WithCursor(crHandPoint)});
  FBackend->Activate(FForm->Handle());
  control->SetTabStop(true);
  control->SetFocus();
  Pump();
  // Disabled after it has the focus, so that the focus alone is not what keeps keys out.
  control->SetEnabled(false);
  Pump();
  EXPECT_FALSE(control->Probe()->EnabledContent());
  EXPECT_FALSE(control->Root()->PaintedEnabled);  // disabling repainted the content
  // A disabled window takes no input at all: the sub-class is asked directly, as the host would.
  control->Probe()->MouseDown(mbLeft, {ssLeft}, 10, 10);
  control->Probe()->MouseUp(mbLeft, {}, 10, 10);
  uint16_t key = VK_DELETE;
  control->Probe()->KeyDown(key, {});
  control->Probe()->MouseWheel(mwdUp, {});
  // Presses, clicks and keys are dropped before anything is logged for them; only the wheel gets
  // through, as content that cannot be edited may still be scrolled.
  EXPECT_EQ(Only(control->Log(), {"down", "up", "click", "key", "wheel", "sub"}), (Log{"wheel:up"}));
  // The cell's hand cursor would promise a click that is not taken.
  EXPECT_EQ(control->GetCursor(TPoint(10, 10)), crDefault);
  control->SetEnabled(true);
  Pump();
  EXPECT_TRUE(control->Root()->PaintedEnabled);
  EXPECT_EQ(control->GetCursor(TPoint(10, 10)), crHandPoint);
}

// ---- Drags inside the control ------------------------------------------------------------------------

TEST_F(CompoundControls, ADragStartsExactlyAtTheThresholdAt96And144DPI) {
  for (const int32_t dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    TCompoundProbe* control = MakeControl();
    if (dpi != 96) control->ScaleForPPI(dpi);
    // Scaling may change the control's size and place; setting them again gives both DPI values
    // the same geometry, and only the threshold differs.
    control->SetBoundsRect(kControl);
    Pump();
    const int32_t threshold = Threshold(dpi);
    for (const bool vertical : {false, true}) {
      control->Log().Clear();
      Press(On(control, 20, 10));
      // One step function for both directions: ADelta is added to x or to y, and the other
      // coordinate stays that of the press.
      const auto to = [&](int32_t ADelta) { return vertical ? On(control, 20, 10 + ADelta) : On(control, 20 + ADelta, 10); };
      // One pixel short must not start the drag; exactly the threshold, below, must.
      Move(to(threshold - 1));
      EXPECT_FALSE(control->Log().Has("start:A"));
      Move(to(threshold));
      EXPECT_TRUE(control->Log().Has("start:A"));
      EXPECT_TRUE(control->Probe()->Controller()->DragAndDropController()->IsActive());
      // Ends this drag, so that the vertical round starts from an idle controller.
      Release(to(threshold));
    }
    // The next DPI value puts its own control at the same place on the form. The list's weak
    // reference turns null, and TearDown passes over it.
    FreeControl(control);
  }
}

TEST_F(CompoundControls, NoDragStartsWithTheRightOrMiddleButtonOrForAnotherObjectAtThePressPoint) {
  TCompoundProbe* control = MakeControl();
  // Three thresholds, so that distance cannot be the reason why no drag starts.
  const int32_t far = Threshold(96) * 3;
  for (const TPointerButton button : {TPointerButton::Right, TPointerButton::Middle}) {
    Press(On(control, 20, 10), button);
    Move(On(control, 20 + far, 10));
    Release(On(control, 20 + far, 10), button);
  }
  // The press was on A; before the threshold B comes to lie under the press point.
  Press(On(control, 20, 10));
  // The press point (20, 10) now belongs to B, and A lies below it. A layout change keeps the
  // cells themselves, so the pressed A still exists but is no longer what is found there.
  control->Root()->Cell("B")->Plan.Place = TRect(0, 0, 100, 50);
  control->Root()->Cell("A")->Plan.Place = TRect(0, 60, 100, 110);
  control->Probe()->Changed({cckLayout});
  Move(On(control, 20 + far, 10));
  Release(On(control, 20 + far, 10));
  // The log was never cleared, so the one check covers both buttons and the exchanged cells.
  EXPECT_EQ(Only(control->Log(), {"start"}), Log{});
}

TEST_F(CompoundControls, ARefusedDragBlocksDragsUntilTheNextPress) {
  TCompoundProbe* control = MakeControl();
  control->Probe()->OnDragStart = [](TCompoundProbeDrag*) { return false; };
  const int32_t step = Threshold(96);
  Press(On(control, 20, 10));
  // Each of the three moves is at or past the threshold. Without the block each of them would ask
  // again and log another "start:A".
  for (int32_t i = 1; i <= 3; ++i) Move(On(control, 20 + i * step, 10));
  EXPECT_EQ(Only(control->Log(), {"start"}), (Log{"start:A"}));
  EXPECT_FALSE(control->Probe()->Controller()->DragAndDropController()->IsActive());
  Release(On(control, 20 + 3 * step, 10));
  control->Probe()->OnDragStart = nullptr;
  Press(On(control, 20, 10));
  Move(On(control, 20 + step, 10));
  // The first entry is the refused drag's, the second comes from the new press: the refusal ended
  // with it.
  EXPECT_EQ(Only(control->Log(), {"start"}), (Log{"start:A", "start:A"}));
  Release(On(control, 20 + step, 10));
}

TEST_F(CompoundControls, AnActiveDragFeedsTheObjectItsMovesWhichMayHoldThemBack) {
  TCompoundProbe* control = MakeControl();
  // The object takes only half of every horizontal move and none of the vertical ones.
  control->Probe()->OnDragMove = [](TCompoundProbeDrag*, const TPoint&, int32_t& ADeltaX, int32_t& ADeltaY) {
    ADeltaX /= 2;
    ADeltaY = 0;
  };
  const int32_t t = Threshold(96);
  Press(On(control, 20, 10));
  Move(On(control, 20 + t, 10));
  Move(On(control, 20 + t + 10, 20));
  Release(On(control, 20 + t + 10, 20));
  const std::string first = "move:" + std::to_string(20 + t) + ",10:" + std::to_string(t) + ",0";
  // With t = 4 the first move offers 4 and 2 are taken, so 2 are left over. The second goes 10
  // further and offers 10 + 4 - 2 = 12. The log shows what was offered, before the handler halves
  // it. Writing t - t / 2 keeps an odd threshold right.
  const std::string second = "move:" + std::to_string(30 + t) + ",20:" + std::to_string(10 + t - t / 2) + ",10";
  EXPECT_EQ(Only(control->Log(), {"start", "move", "finished"}), (Log{"start:A", first, second, "finished:done"}));
  // The hover was dropped when the drag began and follows the pointer again after it.
  EXPECT_TRUE(control->Log().Has("leave:A"));
  Move(On(control, 250, 10));
  EXPECT_EQ(control->Probe()->Controller()->HoveredObject(), control->Root()->Cell("C"));
}

TEST_F(CompoundControls, EscapeCancelsADragAndBringsTheDefaultCursorBack) {
  TCompoundProbe* control = MakeControl();
  control->Probe()->OnDragMove = [](TCompoundProbeDrag* ADrag, const TPoint&, int32_t&, int32_t&) {
    ADrag->SetCursor(crDrag);
  };
  FBackend->Activate(FForm->Handle());
  control->SetTabStop(true);
  // Escape is a key and reaches the control only with the focus, in an active form.
  control->SetFocus();
  Press(On(control, 20, 10));
  Move(On(control, 20 + Threshold(96), 10));
  EXPECT_EQ(control->GetCursor(TPoint(30, 10)), crDrag);
  FBackend->TypeKey(VK_ESCAPE);
  Pump();
  // The drag is cancelled first, and the key (27 is Escape) still reaches the control's key
  // handling.
  EXPECT_EQ(Only(control->Log(), {"finished", "key"}), (Log{"finished:canceled", "key:27"}));
  EXPECT_FALSE(control->Probe()->Controller()->DragAndDropController()->IsActive());
  EXPECT_EQ(control->Probe()->Controller()->DragAndDropController()->Cursor(), crDefault);
  // The button was still down when the drag was cancelled; its release must neither click A nor
  // finish the drag again.
  Release(On(control, 40, 10));
  EXPECT_EQ(Only(control->Log(), {"click", "finished"}), (Log{"finished:canceled"}));  // no click, no second end
}

TEST_F(CompoundControls, EscapeInAModalDialogCancelsTheDragAndLeavesTheDialogOpen) {
  TOwned<TEscapeDialog> dialog = MakeOwned<TEscapeDialog>(FApplication.get());
  dialog->SetBounds(100, 100, 400, 300);
  TCompoundProbe* control = MakeControl(kCells, dialog.get());
  control->SetTabStop(true);
  // When the dialog opens, the first Escape then goes to the probe, which can keep it for its
  // drag.
  dialog->SetActiveControl(control);
  // The windows must exist now, because the points for the input queued below are converted to the
  // screen before ShowModal runs.
  dialog->HandleNeeded();
  Log seen;
  bool openAfterEscape = false;
  // All of it waits for the dialog's modal loop.
  FBackend->Press(TPointerButton::Left, On(control, 20, 10));
  FBackend->MovePointer(On(control, 20 + Threshold(96), 10));
  FBackend->TypeKey(VK_ESCAPE);
  // Runs between the first Escape and the rest of the input, the one moment that shows what that
  // key alone has done. The captured locals are still there, since ShowModal does not return
  // earlier.
  FBackend->AfterInput([&] {
    openAfterEscape = dialog->Visible() && dialog->ModalResult() == mrNone;
    seen = Only(control->Log(), {"start", "finished"});
  });
  FBackend->Release(TPointerButton::Left, On(control, 30, 10));
  FBackend->TypeKey(VK_ESCAPE);  // without a drag Escape is the dialog's: it closes
  // Works off everything queued above and returns after the second Escape. Had the first one
  // closed the dialog, openAfterEscape would be false.
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_TRUE(openAfterEscape);
  EXPECT_EQ(seen, (Log{"start:A", "finished:canceled"}));
  FreeControl(control);  // before the dialog, which would free it still holding the collection
}

TEST_F(CompoundControls, TheAutoScrollTimerTurnsTheWheelPerTickInItsDirection) {
  TCompoundProbe* control = MakeControl();
  TCompoundProbeDrag* drag = nullptr;
  control->Probe()->OnDragStart = [&](TCompoundProbeDrag* ADrag) {
    // Kept for the steps below. The object belongs to the drag, so it may be used only until the
    // release.
    drag = ADrag;
    ADrag->CreateAutoScrollTimer();
    return true;
  };
  Press(On(control, 20, 10));
  Move(On(control, 20 + Threshold(96), 10));
  ASSERT_TRUE(drag);
  // The top edge is 20 and the bottom edge 180: 19 turns up, 181 turns down, and 180 itself still
  // counts as inside.
  const TRect area(0, 20, 300, 180);
  struct TCase {
    const char* Name;
    std::function<void()> Set;
    Log Ticks;  // what two ticks do
  };
  for (const TCase& c : {
           TCase{"above the area: up", [&] { drag->UpdateAutoScrollDirection(TPoint(50, 19), area); },
                 {"wheel:up", "wheel:up"}},
           TCase{"below it: down", [&] { drag->UpdateAutoScrollDirection(TPoint(50, 181), area); },
                 {"wheel:down", "wheel:down"}},
           TCase{"on its edges: still", [&] { drag->UpdateAutoScrollDirection(TPoint(50, 180), area); }, {}},
           TCase{"two steps a tick, down", [&] { drag->UpdateAutoScrollDirection(-2); },
                 {"wheel:down", "wheel:down", "wheel:down", "wheel:down"}},
       }) {
    SCOPED_TRACE(c.Name);
    c.Set();
    control->Log().Clear();
    // One short of the interval of 100: nothing may turn yet. The next unit brings the first tick
    // and the 100 after it the second. As each case ends on a tick, the next one's 99 is counted
    // from there.
    Advance(99);
    EXPECT_EQ(Only(control->Log(), {"wheel"}), Log{});
    Advance(1);
    Advance(100);
    EXPECT_EQ(Only(control->Log(), {"wheel"}), c.Ticks);
  }
  // Leaves the timer a direction other than zero; standing still, it would log nothing even if it
  // outlived the drag.
  drag->UpdateAutoScrollDirection(1);
  Release(On(control, 40, 10));  // the timer goes with the drag
  control->Log().Clear();
  // Time for five ticks, if the timer were still there.
  Advance(500);
  EXPECT_EQ(Only(control->Log(), {"wheel"}), Log{});
}

// ---- Drag pictures and drop-zone markers ---------------------------------------------------------------

class CompoundDragWindows : public CompoundControls {
 protected:
  // Each test of this class starts in the middle of a drag of cell A, with the button held and the
  // pointer one threshold to the right of the press.
  void SetUp() override {
    CompoundControls::SetUp();
    FForm->SetColor(clWhite);
    Control = MakeControl();
    // Stores the drag for the tests. It goes with the drag, so nothing may use it after a release.
    Control->Probe()->OnDragStart = [this](TCompoundProbeDrag* ADrag) {
      Drag = ADrag;
      return true;
    };
    Press(On(Control, 20, 10));
    Move(On(Control, 20 + Threshold(96), 10));
    // A fatal failure in SetUp keeps the test body from running, so the tests can use Drag without
    // checking it.
    ASSERT_TRUE(Drag);
  }
  TZRLCompoundControlSubClassDragWindow* Marker() const { return Drag->DragTargetZoneWindow(); }
  uint32_t ScreenAt(const TPoint& P) {
    // Paintings that still wait must reach the screen before a pixel is read.
    Pump();
    return FBackend->ScreenPixel(P.X, P.Y);
  }

  TCompoundProbe* Control = nullptr;
  TCompoundProbeDrag* Drag = nullptr;
};

TEST_F(CompoundDragWindows, TheMarkerIsMadeAgainOnlyWhenItsRectangleChangesAndAnEmptyOneHidesIt) {
  // One pixel wide and 50 high, on the border between A and B. Zones are given in screen
  // coordinates, as the marker is a window of its own.
  const TRect zone(Control->ClientToScreen(TPoint(100, 0)), Control->ClientToScreen(TPoint(101, 50)));
  Drag->UpdateDragTargetZoneWindow(zone, true);
  ASSERT_TRUE(Marker());
  EXPECT_TRUE(IsWindowVisible(Marker()->Handle()));
  TBitmap* picture = Marker()->Bitmap();
  const int32_t width = picture->Width();
  EXPECT_GT(picture->Height(), zone.Height());  // the arrows above and below the zone
  // Centred on the zone: from 110 to 111 with a picture 11 wide gives (110 + 111 - 11) / 2 = 105.
  EXPECT_EQ(Marker()->Left(), (zone.Left + zone.Right - width) / 2);
  // A mark of the test's own in the picture shows whether it was made again.
  MarkBitmap(picture);
  Drag->UpdateDragTargetZoneWindow(zone, true);
  // The same rectangle leaves the picture as it is, so the mark is still there.
  EXPECT_EQ(BitmapPixel(Marker()->Bitmap(), 0, 0), clLime);
  const TRect lower = zrRectOffset(zone, 0, 60);
  Drag->UpdateDragTargetZoneWindow(lower, true);
  // The zone has only moved and has the same size, and still the picture is made again: the whole
  // rectangle is compared.
  EXPECT_NE(BitmapPixel(Marker()->Bitmap(), 0, 0), clLime);
  EXPECT_EQ(Marker()->Top(), (lower.Top + lower.Bottom - Marker()->Height()) / 2);
  // The window is hidden and not destroyed, so its handle can still be asked, and the next zone
  // shows it again.
  Drag->UpdateDragTargetZoneWindow(TRect(), true);
  EXPECT_FALSE(IsWindowVisible(Marker()->Handle()));
  // A horizontal zone turns the marker on its side.
  const TRect across(zone.Left, zone.Top, zone.Left + 80, zone.Top + 1);
  Drag->UpdateDragTargetZoneWindow(across, false);
  EXPECT_TRUE(IsWindowVisible(Marker()->Handle()));
  EXPECT_GT(Marker()->Width(), across.Width());
  // The lying marker is as high as the standing one is wide.
  EXPECT_EQ(Marker()->Height(), width);
}

TEST_F(CompoundDragWindows, TheMarkersMagentaIsLeftOutAndThePointerPassesThroughIt) {
  const TRect zone(Control->ClientToScreen(TPoint(150, 60)), Control->ClientToScreen(TPoint(151, 120)));
  Drag->UpdateDragTargetZoneWindow(zone, true);
  const TRect window = Marker()->BoundsRect();
  int32_t magenta = 0, covered = 0;
  for (int32_t y = window.Top; y < window.Bottom; ++y)
    for (int32_t x = window.Left; x < window.Right; ++x) {
      // Red and blue are tested alike and green is the middle byte, so the check does not depend
      // on which end of the value red is at.
      const uint32_t pixel = ScreenAt(TPoint(x, y));
      // Compared with a point of the same row three pixels left of the marker, where the control
      // shows alone. Only the colour bits count.
      if ((pixel & 0xFFFFFF) != (ScreenAt(TPoint(window.Left - 3, y)) & 0xFFFFFF)) ++covered;
      // Magenta at any opacity: red and blue high, green low.
      if (((pixel >> 16) & 0xFF) > 0x80 && (pixel & 0xFF) > 0x80 && ((pixel >> 8) & 0xFF) < 0x40) ++magenta;
    }
  EXPECT_EQ(magenta, 0);
  EXPECT_GT(covered, 0);  // the arrows show
  // Under the marker the pointer reaches the control.
  EXPECT_EQ(WindowFromPoint(zone.TopLeft()), Control->Handle());
  // With this style a click or showing the window does not activate it, so the form stays active
  // during the drag.
  EXPECT_EQ(GetWindowLong(Marker()->Handle(), GWL_EXSTYLE) & WS_EX_NOACTIVATE, WS_EX_NOACTIVATE);
}

TEST_F(CompoundDragWindows, TheDragPictureShowsTheCellOverItsPlaceAndGoesWithTheDrag) {
  TCompoundProbeCell* cell = Control->Root()->Cell("A");
  Drag->ShowDragWindow(cell);
  TZRLCompoundControlSubClassDragWindow* window = Drag->DragWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->BoundsRect(), TRect(Control->ClientToScreen(cell->Bounds().TopLeft()),
                                        Control->ClientToScreen(cell->Bounds().BottomRight())));
  // A point well inside the picture, in the colour in which the probe paints A.
  EXPECT_EQ(BitmapPixel(window->Bitmap(), 5, 5), clGreen);
  EXPECT_TRUE(IsWindowVisible(window->Handle()));
  EXPECT_EQ(GetActiveWindow(), FForm->Handle());  // the picture never takes the activation
  // Read before the release, because the window object is destroyed with the drag and only the
  // bare handle can be asked afterwards.
  const HWND handle = window->Handle();
  Release(On(Control, 40, 10));
  EXPECT_FALSE(IsWindow(handle));
}

// ---- The drag out of the control ------------------------------------------------------------------------

TEST_F(CompoundControls, TheDropSourceBridgeAsksTheOwnerThenHearsBeginAndEndOnTheMainThread) {
  TCompoundProbe* control = MakeControl();
  TCompoundProbeSubClass* probe = control->Probe();
  IRef<IZRLDropSourceOperation> operation = MakeCounted<TCompoundProbeOperation, IZRLDropSourceOperation>(&probe->Log);
  // The handlers hold this by reference, so changing it later switches them from refusing to
  // allowing.
  bool veto = true;
  probe->OnDropSourceStart = TZRLCompoundControlDropSourceStartEvent::FromCallable(
      [&](TObject*, bool& AHandled, TZRLDropSourceActions& AActions) {
        probe->Log.Add("owner:start");
        // True says that the owner has dealt with the request, and no drop source is started.
        AHandled = veto;
        // The owner may narrow the actions: copy and move lose move, so the data event below
        // reports 1, copy alone.
        AActions -= dsaMove;
      });
  probe->OnDropSourceData =
      TZRLCompoundControlDropSourceDataEvent::FromCallable([&](TObject*, TZRLDropSource* ASource) {
        probe->Log.Add("owner:data:" + std::to_string(ASource->AllowedActions().ToOrdinal()));
      });
  probe->OnDropSourceFinish = TZRLCompoundControlDropSourceFinishEvent::FromCallable(
      [&](TObject*, bool ACanceled, TShiftState) { probe->Log.Add(std::string("owner:finish:") + (ACanceled ? "1" : "0")); });
  TZRLCompoundControlSubClassDragAndDropController* drags = probe->Controller()->DragAndDropController();
  probe->OnDragStart = [&](TCompoundProbeDrag* ADrag) {
    ADrag->StartDropSource({dsaCopy, dsaMove}, operation.get(), ADrag->Cell());
    // The drag is accepted whatever became of the drop source, so a vetoed one goes on as a drag
    // inside the control.
    return true;
  };
  // Vetoed: the drag stays inside.
  Press(On(control, 20, 10));
  Move(On(control, 20 + Threshold(96), 10));
  EXPECT_FALSE(drags->IsDropSourceOperation());
  Release(On(control, 40, 10));
  // After the veto neither the data event nor the operation hears anything, and the release ends
  // an ordinary drag.
  EXPECT_EQ(Only(probe->Log, {"owner", "op", "finished"}), (Log{"owner:start", "finished:done"}));
  // Allowed: the drop source runs on its worker; released over nothing, it ends with no action.
  probe->Log.Clear();
  veto = false;
  Press(On(control, 20, 10));
  Move(On(control, 20 + Threshold(96), 10));
  ASSERT_TRUE(drags->IsDropSourceOperation());
  EXPECT_EQ(drags->DropSourceObject(), control->Root()->Cell("A"));
  // The drag's loop holds the keyboard once it reads input (the pointer is held from the press on).
  ASSERT_TRUE(PumpWhileWorking([&] { return probe->Log.Has("op:begin") && FBackend->KeyboardGrabbed(); }));
  EXPECT_EQ(probe->Controller()->HitTest()->HitPoint(), drags->LastPoint());  // begin made a hit test there
  // Directly to the backend: the drag's own loop takes this input, and the main loop is run by the
  // wait below.
  FBackend->MovePointer(TPoint(900, 700));
  FBackend->Release(TPointerButton::Left, TPoint(900, 700));
  ASSERT_TRUE(PumpWhileWorking([&] { return probe->Log.Has("owner:finish:1"); }));
  // The owner is asked, then supplies the data, and only then does the operation begin. An end
  // without an action counts as cancelled for the drag and for the owner, who hears of it last,
  // when everything else is over.
  EXPECT_EQ(Only(probe->Log, {"owner", "op", "finished"}),
            (Log{"owner:start", "owner:data:1", "op:begin", "op:drop", "op:end:0", "finished:canceled", "owner:finish:1"}));
  EXPECT_FALSE(drags->IsActive());
  EXPECT_FALSE(drags->IsDropSourceOperation());
  EXPECT_EQ(drags->DropSourceObject(), nullptr);
}

// ---- Hints ---------------------------------------------------------------------------------------------

TEST_F(CompoundControls, HintsFollowMovesWithoutCaptureAndGoWithAPressOrTheProgramsDeactivation) {
  FApplication->SetShowHint(true);
  TCompoundProbe* control = MakeControl();
  FBackend->Activate(FForm->Handle());
  Pump();
  TZRLCompoundControlSubClassHintController* hints = control->Probe()->Controller()->HintController();
  // The hint window may not exist yet, so it is tested before its handle is asked for.
  const auto shown = [&] { return hints->HintWindow() && IsWindowVisible(hints->HintWindow()->Handle()); };
  Move(On(control, 20, 10));
  // Just past the pause. The clock is manual, so the hint appears here without any real waiting.
  Advance(FApplication->HintPause() + 10);
  ASSERT_TRUE(shown());
  EXPECT_EQ(hints->HintWindow()->Caption(), u"Cell A");
  Press(On(control, 20, 10));
  EXPECT_FALSE(shown());
  // With the capture held, moves feed no hint.
  Move(On(control, 30, 12));
  Advance(FApplication->HintPause() + 10);
  EXPECT_FALSE(shown());
  Release(On(control, 30, 12));
  Move(On(control, 22, 14));
  // The same wait as with the button down, now with the capture gone: the hint comes back, so the
  // capture was what held it off.
  Advance(FApplication->HintPause() + 10);
  ASSERT_TRUE(shown());
  // Another program takes the activation: the hint goes at once, the clock standing still.
  FBackend->ActivateOtherProgram();
  Pump();
  EXPECT_FALSE(shown());
}

// ---- The host ------------------------------------------------------------------------------------------

TEST_F(CompoundControls, AWheelNotchNeverReachesTheParent) {
  auto* panel = MakeOwned<TCustomControl>(FForm).release();
  panel->SetParent(FForm);
  panel->SetBounds(0, 0, 400, 300);
  int32_t parentWheels = 0;
  // Leaves the notch unhandled and only counts, so each notch passed on by the control would show
  // up.
  panel->OnMouseWheel = TMouseWheelEvent::FromCallable(
      [&](TObject*, TShiftState, int32_t, TPoint, bool&) { ++parentWheels; });
  TCompoundProbe* control = MakeControl(kCells, panel);
  // The control must keep the notch both when its own event handles it and when the sub-class gets
  // it.
  for (const bool handledByEvent : {false, true}) {
    control->OnMouseWheel = TMouseWheelEvent::FromCallable(
        [&](TObject*, TShiftState, int32_t, TPoint, bool& AHandled) { AHandled = handledByEvent; });
    control->Log().Clear();
    // One notch is 120, negative for down.
    FBackend->Wheel(-120, On(control, 50, 50));
    FBackend->Wheel(120, On(control, 50, 50));
    Pump();
    // An event that reports the notch as handled comes before the sub-class, which then sees
    // nothing of it.
    EXPECT_EQ(Only(control->Log(), {"wheel"}), handledByEvent ? Log{} : (Log{"wheel:down", "wheel:up"}));
  }
  // Covers both rounds, four notches in all.
  EXPECT_EQ(parentWheels, 0);
}

TEST_F(CompoundControls, ConversionsBeforeTheWindowExistsReturnThePoint) {
  // Neither owner nor parent, so nothing has made a window, and the smart pointer frees the
  // control instead of TearDown.
  TOwned<TCompoundProbe> control = MakeOwned<TCompoundProbe>(nullptr);
  EXPECT_FALSE(control->HandleAllocated());
  EXPECT_EQ(control->Probe()->ClientToScreen(TPoint(7, 9)), TPoint(7, 9));
  EXPECT_EQ(control->Probe()->ScreenToClient(TPoint(-3, 4)), TPoint(-3, 4));
  EXPECT_EQ(control->Probe()->ClientToScreen(TRect(1, 2, 3, 4)), TRect(1, 2, 3, 4));
  // Must be answered without creating a window for the purpose.
  EXPECT_FALSE(control->Focused());
}

TEST_F(CompoundControls, ARightClickOnAScrollBarAreaShowsNoMenu) {
  std::vector<TCellPlan> cells = kCells;
  // Cell C, from 200 to 300 across; the first right click goes into it.
  cells[2].ScrollBarArea = true;
  TCompoundProbe* control = MakeControl(cells);
  int32_t menus = 0;
  control->OnContextPopup = TContextPopupEvent::FromCallable([&](TObject*, TPoint, bool&) { ++menus; });
  FBackend->Click(On(control, 250, 10), TPointerButton::Right);
  Pump();
  EXPECT_EQ(menus, 0);
  // The counter-check on an ordinary cell: without it the test would also pass if no right click
  // ever reached the event.
  FBackend->Click(On(control, 20, 10), TPointerButton::Right);
  Pump();
  EXPECT_EQ(menus, 1);
}

TEST_F(CompoundControls, AnAutoSizedControlGrowsByItsPaddingAroundTheContent) {
  TCompoundProbe* control = MakeControl();
  control->Probe()->AutoSize = TSize(120, 40);
  // Left 3, top 4, right 5, bottom 6: the width becomes 120 + 8 = 128 and the height 40 + 10 = 50.
  control->Padding()->SetMargins(TRect(3, 4, 5, 6));
  control->SetAutoSize(true);
  Pump();
  EXPECT_EQ(control->Width(), 120 + 3 + 5);
  EXPECT_EQ(control->Height(), 40 + 4 + 6);
  // The content keeps its own size and is only shifted by the left and top padding: 3 + 120 = 123
  // and 4 + 40 = 44.
  EXPECT_EQ(control->Probe()->Bounds(), TRect(3, 4, 123, 44));
  // Locked, it keeps its size.
  control->Probe()->AutoSize = TSize(200, 90);
  control->BeginUpdate();
  // Asked for during the lock, the new size is not taken, and the width stays at 128.
  control->AdjustSize();
  EXPECT_EQ(control->Width(), 128);
  control->EndUpdate();
  // Asked again after the unlock, the size follows: 200 + 3 + 5 = 208.
  control->AdjustSize();
  EXPECT_EQ(control->Width(), 208);
}

TEST_F(CompoundControls, KeysGoToTheControlFirstAndTheMouseToTheSubClassFirst) {
  TCompoundProbe* control = MakeControl();
  control->SetTabStop(true);
  control->OnKeyDown = TKeyEvent::FromCallable([&](TObject*, uint16_t&, TShiftState) { control->Log().Add("base:key"); });
  control->OnMouseDown = TMouseEvent::FromCallable(
      [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { control->Log().Add("base:down"); });
  FBackend->Activate(FForm->Handle());
  control->SetFocus();
  FBackend->TypeKey(VK_DELETE);  // no dialog key
  Pump();
  Press(On(control, 250, 10));
  Release(On(control, 250, 10));
  // The key passes the control's own event before the sub-class (46 is Delete); the mouse press
  // takes the opposite way.
  EXPECT_EQ(Only(control->Log(), {"base", "key", "sub"}), (Log{"base:key", "key:46", "sub:down", "base:down"}));
}

TEST_F(CompoundControls, TheSubClassAnswersTheHostsInterfacesAndFollowsItsFontAndDPI) {
  TCompoundProbe* control = MakeControl();
  // The pointers must be the same: the sub-class hands on the host's interface and not one of its
  // own.
  EXPECT_EQ(Supports<IZRLFocusableControl>(control->Probe()).get(),
            static_cast<IZRLFocusableControl*>(control));  // asked of the host
  EXPECT_EQ(control->Probe()->ScaleFactor(), control->GetScaleFactor());
  EXPECT_EQ(control->Probe()->ResourceCollection(), FCollection.get());
  // A collection set on the host reaches the sub-class's styles, and so does letting it go.
  const TColor before = control->StyleHint()->ColorBorder()->AsColor();
  // Lives only as long as this test body, while the control stays until TearDown, so the control
  // must be back on the fixture's collection before the end.
  TOwned<TTestCollection> other = MakeOwned<TTestCollection>(nullptr);
  other->Add<TZRLResourceColor>(u"Hint.Colors.Border")->SetAsColor(clBlue);
  control->SetResourceCollection(other.get());
  EXPECT_EQ(control->StyleHint()->ColorBorder()->AsColor(), clBlue);
  control->SetResourceCollection(FCollection.get());
  // The styles read the collection anew after each change; a colour kept from the other one would
  // still be blue.
  EXPECT_EQ(control->StyleHint()->ColorBorder()->AsColor(), before);
  const int32_t calculations = control->Root()->Calculations;
  control->ScaleForPPI(144);
  EXPECT_EQ(control->Probe()->StyleHint()->TargetDPI(), 144);
  EXPECT_EQ(control->Probe()->StyleScrollBox()->TargetDPI(), 144);
  // New metrics make the old places invalid, so scaling has to calculate again without being told
  // to.
  EXPECT_GT(control->Root()->Calculations, calculations);
}

}  // namespace
