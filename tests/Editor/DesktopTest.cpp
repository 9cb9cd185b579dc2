// The custom design desktop over the tests' content: coordinate maps and zoom, the selection frame's
// hit test, cursors and drags (the accumulator, refusals, an object freed mid-drag), the keys, the
// painting steps and the settings.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "DesktopTestContent.h"
#include "EditorFixture.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"

namespace {
constexpr TAlphaColor kRed = static_cast<TAlphaColor>(0xFFD04040);
constexpr TAlphaColor kBlue = static_cast<TAlphaColor>(0xFF4060D0);
}  // namespace

// Builds one desktop of 400 x 300 at kOrigin with a shape nested in another, and offers helpers
// that speak in client points. The input helpers turn those into screen points for the backend and
// then pump, so a test can check the result right after the call.
class Desktop : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // The form is passed as the owner, so release() gives up the smart pointer and the fixture
    // keeps a plain pointer.
    FDesktop = MakeOwned<TTestDesktop>(FForm).release();
    FDesktop->SetParent(FForm);
    FDesktop->SetBounds(kOrigin.X, kOrigin.Y, 400, 300);
    FParent = FDesktop->AddShape(nullptr, TRect(40, 40, 600, 500), kBlue);
    // Both rectangles are in content units from the same origin, not relative to the parent. The
    // inner shape is added last, so it is painted over its parent and found first by the hit test.
    FShape = FDesktop->AddShape(FParent, TRect(100, 80, 220, 160), kRed);
    // AddShape only creates the shape; the desktop is told here that its content is different now.
    FDesktop->Changed();
    Pump();
  }

  TDesignDesktopSubClassViewInfo* ViewInfo() const { return FDesktop->SubClass()->ViewInfo(); }
  TZRLCompoundControlSubClassDragAndDropController* Drags() const {
    return FDesktop->SubClass()->Controller()->DragAndDropController();
  }
  TPoint ScreenOf(const TPoint& AClient) const { return Screen(TPoint(kOrigin.X + AClient.X, kOrigin.Y + AClient.Y)); }
  void Select(TComponent* AObject) {
    FDesktop->SetSelectedObject(AObject);
    Pump();
  }
  // A client point of the frame round the selected object where the frame's hit test gives
  // AElement.
  TPoint PointOf(TZRLSelectionFrameHitTestCode AElement) {
    // The frame must be laid out for the current selection before its bounds are read.
    Pump();
    TDesignDesktopSelectionFrame* frame = ViewInfo()->Selection();
    // The frame's line is not an element with bounds of its own, so the whole frame is searched
    // for sfeFrame. Elsewhere the bounds only narrow the search: the hit test decides, as a point
    // in one element's bounds may be answered as another.
    const TRect area = AElement == sfeFrame ? frame->Bounds() : frame->Element(AElement)->Bounds();
    for (int32_t y = area.Top; y < area.Bottom; ++y)
      for (int32_t x = area.Left; x < area.Right; ++x)
        if (frame->CalculateHitTest(TPoint(x, y)) == AElement) return TPoint(x, y);
    // ADD_FAILURE does not stop the test, so the caller goes on with the point (0, 0).
    ADD_FAILURE() << "no point of element " << static_cast<int>(AElement);
    return TPoint();
  }
  void Press(const TPoint& AClient) {
    FBackend->Press(TPointerButton::Left, ScreenOf(AClient));
    Pump();
  }
  void MoveTo(const TPoint& AClient) {
    FBackend->MovePointer(ScreenOf(AClient));
    Pump();
  }
  void Release(const TPoint& AClient) {
    FBackend->Release(TPointerButton::Left, ScreenOf(AClient));
    Pump();
  }
  // A press at AFrom, moves by the steps (the first one past the drag threshold), and the release.
  void Drag(const TPoint& AFrom, const std::vector<TPoint>& ASteps) {
    Press(AFrom);
    TPoint p = AFrom;
    for (const TPoint& step : ASteps) {
      // Steps are relative to the point before, not to the press: {(6, 0), (6, 0)} ends 12 pixels
      // to the right.
      p = TPoint(p.X + step.X, p.Y + step.Y);
      MoveTo(p);
    }
    Release(p);
  }
  // The modifiers go down before the key and come up after it, so the key is typed while they are
  // held.
  void Keys(std::initializer_list<uint16_t> AModifiers, uint16_t AKey) {
    for (uint16_t modifier : AModifiers) FBackend->KeyDown(modifier);
    FBackend->TypeKey(AKey);
    for (uint16_t modifier : AModifiers) FBackend->KeyUp(modifier);
    Pump();
  }
  void CtrlWheel(int32_t ADelta, const TPoint& AClient) {
    FBackend->KeyDown(VK_CONTROL);
    FBackend->Wheel(ADelta, ScreenOf(AClient));
    FBackend->KeyUp(VK_CONTROL);
    Pump();
  }

  // Not zero, so that client coordinates mixed up with those of the form show up as a wrong hit.
  static constexpr TPoint kOrigin{10, 10};
  TTestDesktop* FDesktop = nullptr;
  TTestShape* FParent = nullptr;
  // Plain pointers to shapes owned inside the desktop. A test that frees one sets its pointer to
  // nullptr, as it would dangle otherwise.
  TTestShape* FShape = nullptr;
};

// ---- Coordinates and zoom ----

TEST_F(Desktop, MapsContentToTheControlAndBack) {
  // The order is scaling, offsets, zoom, and then minus the viewport. With zoom 150, scaling 1 and
  // offsets 12 and 40, x is (100 + 12) x 1.5 = 168 and y is (60 + 40) x 1.5 = 150. A viewport of
  // (50, 70) turns (130, 128) into (80, 58).
  const struct {
    int32_t Zoom;
    float Scaling;
    TRect Offsets;
    TPoint Viewport;
    TPoint Expected;  // of the content point (100, 60)
  } cases[] = {
      {100, 1, {}, {}, {100, 60}},
      {10, 1, {}, {}, {10, 6}},
      {200, 1, {}, {}, {200, 120}},
      {150, 1, {12, 40, 12, 40}, {}, {168, 150}},
      // 100 x 0.75 = 75, + 12 = 87, x 1.5 = 130.5, rounded to even; 45 + 40 = 85, x 1.5 = 127.5.
      {150, 0.75f, {12, 40, 12, 40}, {}, {130, 128}},
      {200, 0.75f, {12, 40, 12, 40}, {}, {174, 170}},
      {100, 1, {12, 40, 12, 40}, {30, 20}, {82, 80}},
      {150, 0.75f, {12, 40, 12, 40}, {50, 70}, {80, 58}},
      {200, 1, {}, {150, 90}, {50, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.Zoom << ", scaling " << c.Scaling << ", offset " << c.Offsets.Left
                                    << ", viewport " << c.Viewport.X);
    FDesktop->Scaling = c.Scaling;
    FDesktop->Offsets = c.Offsets;
    FDesktop->Changed();
    FDesktop->SetZoom(c.Zoom);
    ViewInfo()->SetViewport(c.Viewport);
    // The expected point counts on this exact viewport, so the test stops here if the desktop held
    // it to another value.
    ASSERT_EQ(ViewInfo()->Viewport(), c.Viewport);
    EXPECT_EQ(ViewInfo()->ContentToControl(TPoint(100, 60)), c.Expected);
    // Every client pixel maps to content and back to itself, or to its neighbour where a content
    // unit is smaller than a pixel.
    const double unit = c.Zoom / 100.0 * c.Scaling;
    // A sample of 9 x 7 pixels; the odd steps make the coordinates fall differently against the
    // zoom's rounding.
    for (int32_t x = 0; x < 300; x += 37)
      for (int32_t y = 0; y < 250; y += 41) {
        const TPoint there = ViewInfo()->ContentToControl(ViewInfo()->ControlToContent(TPoint(x, y)));
        EXPECT_LE(std::abs(there.X - x), unit > 1 ? static_cast<int32_t>(unit) : 1) << x << ", " << y;
        EXPECT_LE(std::abs(there.Y - y), unit > 1 ? static_cast<int32_t>(unit) : 1) << x << ", " << y;
      }
    // A content point comes back within one content unit where a pixel is no larger than one.
    if (unit >= 1)
      for (const TPoint p : {TPoint(0, 0), TPoint(100, 60), TPoint(333, 251), TPoint(17, 499)}) {
        const TPoint back = ViewInfo()->ControlToContent(ViewInfo()->ContentToControl(p));
        EXPECT_LE(std::abs(back.X - p.X), 1);
        EXPECT_LE(std::abs(back.Y - p.Y), 1);
      }
  }
}

// Compares the transform the canvas really had while the content was drawn with the integer maps
// used for hit testing. If the two drifted apart, clicks would land beside what is seen.
TEST_F(Desktop, PaintsTheContentWhereTheMapsPutIt) {
  FDesktop->Scaling = 0.75f;
  FDesktop->Offsets = TRect(12, 40, 12, 40);
  FDesktop->Changed();
  FDesktop->SetZoom(150);
  ViewInfo()->SetViewport(TPoint(50, 70));
  // Cleared after the setup, so that the count and the logged transform come from a paint with the
  // new zoom and viewport.
  FDesktop->Log.ContentDrawn = 0;
  FDesktop->Invalidate();
  Pump();
  ASSERT_GT(FDesktop->Log.ContentDrawn, 0);
  for (const TPoint p : {TPoint(0, 0), TPoint(100, 60), TPoint(640, 400)}) {
    const TPointF drawn =
        FDesktop->Log.ContentTransform.TransformPoint(TPointF{static_cast<float>(p.X), static_cast<float>(p.Y)});
    const TPoint mapped = ViewInfo()->ContentToControl(p);
    // The map rounds and the transform need not: (100, 60) lies at (80.5, 57.5) before rounding
    // and maps to (80, 58).
    EXPECT_NEAR(drawn.X, mapped.X, 1.0);
    EXPECT_NEAR(drawn.Y, mapped.Y, 1.0);
  }
  // Laid out in content units; the scrollable size is the content with its offsets, zoomed.
  EXPECT_EQ(FDesktop->Log.Calculated, TRect(0, 0, 1000, 800));
  // The content of 1000 x 800 scaled by 0.75 is 750 x 600. With 12 + 12 and 40 + 40 round it that
  // is 774 x 680, and at 150 % it is 1161 x 1020.
  EXPECT_EQ(ViewInfo()->ContentSize(), TSize((750 + 24) * 3 / 2, (600 + 80) * 3 / 2));
}

TEST_F(Desktop, ZoomIsHeldBetweenTenAndTwoHundred) {
  int32_t zooms = 0;
  FDesktop->OnZoom = TNotifyEvent::FromCallable([&zooms](TObject*) { ++zooms; });
  FDesktop->SetZoom(5);
  EXPECT_EQ(FDesktop->Zoom(), 10);
  EXPECT_EQ(ViewInfo()->ZoomMatrix().ScaleX(), 0.1);
  EXPECT_DOUBLE_EQ(ViewInfo()->ZoomMatrixInv().ScaleX(), 10.0);
  // The zoom is 10 already after the 5 was raised to it, so this call must not fire OnZoom again.
  FDesktop->SetZoom(10);
  EXPECT_EQ(zooms, 1);
  // Ctrl + wheel down at 10 % stays there.
  CtrlWheel(-WHEEL_DELTA, TPoint(100, 100));
  EXPECT_EQ(FDesktop->Zoom(), 10);
  FDesktop->SetZoom(250);
  EXPECT_EQ(FDesktop->Zoom(), 200);
  // One event for the 5 held to 10 and one for the 250 held to 200. The wheel turn at the lower
  // limit changed nothing and so raised none.
  EXPECT_EQ(zooms, 2);
}

TEST_F(Desktop, CtrlWheelZoomsAroundThePointer) {
  const struct {
    int32_t Zoom;
    int32_t Delta;
    TPoint Viewport;
    TPoint Pointer;
  } cases[] = {
      {100, WHEEL_DELTA, {100, 100}, {200, 150}},
      {100, -WHEEL_DELTA, {200, 150}, {50, 60}},
      {150, WHEEL_DELTA, {300, 200}, {120, 200}},
      {180, -WHEEL_DELTA, {500, 400}, {300, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.Zoom << " at " << c.Pointer.X << ", " << c.Pointer.Y);
    FDesktop->SetZoom(c.Zoom);
    ViewInfo()->SetViewport(c.Viewport);
    ASSERT_EQ(ViewInfo()->Viewport(), c.Viewport);
    // The content point under the pointer is what must stay put. With scaling 1 and no offsets,
    // the first case has (300, 250) there; at 105 % that is x 315, so the viewport has to move
    // from 100 to 115 to keep it at pointer x 200.
    const TPoint before = ViewInfo()->ControlToContent(c.Pointer);
    CtrlWheel(c.Delta, c.Pointer);
    // One notch is five percentage points, whatever the zoom was before.
    EXPECT_EQ(FDesktop->Zoom(), c.Zoom + (c.Delta > 0 ? 5 : -5));
    const TPoint after = ViewInfo()->ControlToContent(c.Pointer);
    // Viewport and maps are whole numbers, so the point may slip by one content unit.
    EXPECT_LE(std::abs(after.X - before.X), 1);
    EXPECT_LE(std::abs(after.Y - before.Y), 1);
  }
}

TEST_F(Desktop, TheWheelScrollsFifteenPixelsANotch) {
  // Far enough from the edge that scrolling up or left is not stopped at zero.
  ViewInfo()->SetViewport(TPoint(100, 100));
  FBackend->Wheel(-WHEEL_DELTA, ScreenOf(TPoint(100, 100)));
  Pump();
  EXPECT_EQ(ViewInfo()->Viewport(), TPoint(100, 115));
  // Two notches in one message count twice: 115 - 2 x 15 = 85.
  FBackend->Wheel(2 * WHEEL_DELTA, ScreenOf(TPoint(100, 100)));
  Pump();
  EXPECT_EQ(ViewInfo()->Viewport(), TPoint(100, 85));
  // With Shift across; up moves left.
  FBackend->KeyDown(VK_SHIFT);
  FBackend->Wheel(WHEEL_DELTA, ScreenOf(TPoint(100, 100)));
  FBackend->KeyUp(VK_SHIFT);
  Pump();
  EXPECT_EQ(ViewInfo()->Viewport(), TPoint(85, 85));
}

// ---- The frame, its cursors and its drags ----

TEST_F(Desktop, EachElementOfTheFrameHasItsCursor) {
  Select(FShape);
  const struct {
    TZRLSelectionFrameHitTestCode Element;
    TControlCursor Cursor;
  } cases[] = {
      {sfeFrame, crSizeAll},
      {sfeLeft, crSizeWE},
      {sfeRight, crSizeWE},
      {sfeTop, crSizeNS},
      {sfeBottom, crSizeNS},
      {sfeCornerLeftTop, crSizeNWSE},
      {sfeCornerRightBottom, crSizeNWSE},
      {sfeCornerRightTop, crSizeNESW},
      {sfeCornerLeftBottom, crSizeNESW},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Element));
    MoveTo(PointOf(c.Element));
    // The hit object is the frame as a whole; which of its elements is meant is told by the
    // controller's HotSelector.
    EXPECT_EQ(FDesktop->HitTest()->HitObject(), ViewInfo()->Selection());
    EXPECT_EQ(FDesktop->HitTest()->Cursor(), c.Cursor);
    EXPECT_EQ(FDesktop->SubClass()->Controller()->HotSelector(), c.Element);
  }
  // Inside the frame lies the object itself, beside it the content.
  MoveTo(ViewInfo()->ContentToControl(TPoint(160, 120)));
  EXPECT_EQ(FDesktop->HitTest()->HitObject(), FShape);
  EXPECT_EQ(FDesktop->SubClass()->Controller()->HotSelector(), sfeNone);
  MoveTo(ViewInfo()->ContentToControl(TPoint(60, 60)));
  EXPECT_EQ(FDesktop->HitTest()->HitObject(), FParent);
}

// A side moves with the pointer only along its own axis, and a corner moves its two sides.
// Dragging the right top corner by (6, 9) adds 9 to Top and 6 to Right.
TEST_F(Desktop, EachElementDragsItsSides) {
  const struct {
    TZRLSelectionFrameHitTestCode Element;
    TRect Change;  // of the object's sides, for a move of (6, 9)
  } cases[] = {
      {sfeFrame, {6, 9, 6, 9}},          {sfeLeft, {6, 0, 0, 0}},           {sfeTop, {0, 9, 0, 0}},
      {sfeRight, {0, 0, 6, 0}},          {sfeBottom, {0, 0, 0, 9}},         {sfeCornerLeftTop, {6, 9, 0, 0}},
      {sfeCornerRightTop, {0, 9, 6, 0}}, {sfeCornerLeftBottom, {6, 0, 0, 9}}, {sfeCornerRightBottom, {0, 0, 6, 9}},
  };
  Select(FShape);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Element));
    // Read anew for each case, as the shape keeps the changes of the drags before. PointOf
    // likewise searches the frame where it lies now.
    const TRect before = FShape->Bounds;
    Drag(PointOf(c.Element), {TPoint(6, 9)});
    const TRect& after = FShape->Bounds;
    EXPECT_EQ(TRect(after.Left - before.Left, after.Top - before.Top, after.Right - before.Right,
                    after.Bottom - before.Bottom),
              c.Change);
    ASSERT_FALSE(FDesktop->Log.PlacementChanged.empty());
    // The log grows over the cases, so its last entry belongs to this drag.
    EXPECT_EQ(FDesktop->Log.PlacementChanged.back().Component, FShape);
    EXPECT_FALSE(FDesktop->Log.PlacementChanged.back().Canceled);
  }
  // Every drag's state went after it.
  EXPECT_EQ(FDesktop->Log.StatesFreed, FDesktop->Log.PlacementChanging);
}

// The adapter writes back into the offsets what it really applied, and the drag object keeps the
// difference for the next move. Without that, small moves would be lost and the side would fall
// behind the pointer.
TEST_F(Desktop, AnAdapterThatAppliesOnlyPartOfAMoveGetsTheRestLater) {
  FDesktop->Granularity = 3;
  Select(FShape);
  const int32_t right = FShape->Bounds.Right;
  Press(PointOf(sfeRight));
  // The press alone moves nothing, so the search finds the pressed point again.
  const TPoint start = PointOf(sfeRight);
  // 5 pixels: 3 applied, 2 kept; 2 more: 4, 3 applied, 1 kept; 1 more: 2, nothing applied.
  const struct {
    int32_t X;
    int32_t Applied;
    int32_t Kept;
  } steps[] = {{5, 3, 2}, {7, 3, 1}, {8, 0, 2}, {9, 3, 0}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.X);
    MoveTo(TPoint(start.X + step.X, start.Y));
    ASSERT_TRUE(Drags()->IsActive());
    // The third step expects 0 here, so the adapter is called and logs even when no whole step has
    // come together.
    EXPECT_EQ(FDesktop->Log.Applied.back().Right, step.Applied);
    auto* drag = As<TDesignDesktopSelectionFrameDragObject>(Drags()->DragObject());
    EXPECT_EQ(drag->Offsets(), TRect(0, 0, step.Kept, 0));
  }
  Release(TPoint(start.X + 9, start.Y));
  EXPECT_EQ(FShape->Bounds.Right, right + 9);
}

TEST_F(Desktop, ARefusedDragChangesNothingAndShowsNoDragCursor) {
  FDesktop->AllowDrag = false;
  Select(FShape);
  const TRect before = FShape->Bounds;
  const TPoint from = PointOf(sfeCornerRightBottom);
  Press(from);
  MoveTo(TPoint(from.X + 10, from.Y + 10));
  // The adapter is asked once and fills in a state before it refuses, which is why there is a
  // state to free below.
  EXPECT_EQ(FDesktop->Log.PlacementChanging, 1);
  EXPECT_FALSE(Drags()->IsActive());
  EXPECT_EQ(Drags()->Cursor(), crDefault);
  Release(TPoint(from.X + 10, from.Y + 10));
  EXPECT_EQ(FShape->Bounds, before);
  EXPECT_TRUE(FDesktop->Log.Applied.empty());
  // A refused drag never began, so its end is not reported either.
  EXPECT_TRUE(FDesktop->Log.PlacementChanged.empty());
  // Its state went at once.
  EXPECT_EQ(FDesktop->Log.StatesFreed, 1);
}

TEST_F(Desktop, APressOnTheFrameOutsideItsElementsStartsNoDrag) {
  // Only the corners may be dragged: the frame's line and sides are no elements.
  FDesktop->Selectors = {sfeCornerLeftTop, sfeCornerRightTop, sfeCornerLeftBottom, sfeCornerRightBottom};
  Select(FShape);
  const TRect frame = ViewInfo()->Selection()->Bounds();
  // The middle of the top edge, one pixel inside, where the top element would be if it were among
  // the selectors.
  const TPoint onTheLine((frame.Left + frame.Right) / 2, frame.Top + 1);
  // The line still answers sfeFrame, so a hit alone must not be enough to start a drag; the
  // selectors decide.
  EXPECT_EQ(ViewInfo()->Selection()->CalculateHitTest(onTheLine), sfeFrame);
  EXPECT_TRUE(ViewInfo()->Selection()->Element(sfeTop)->Bounds().IsEmpty());
  const TRect before = FShape->Bounds;
  for (const TPoint from : {onTheLine, ViewInfo()->ContentToControl(TPoint(160, 120))}) {
    Drag(from, {TPoint(10, 10)});
    EXPECT_FALSE(Drags()->IsActive());
  }
  // Unlike a refused drag, the adapter is not even asked.
  EXPECT_EQ(FDesktop->Log.PlacementChanging, 0);
  EXPECT_EQ(FShape->Bounds, before);
}

TEST_F(Desktop, AnObjectFreedDuringADragEndsItAsCancelled) {
  Select(FShape);
  const TPoint from = PointOf(sfeFrame);
  Press(from);
  MoveTo(TPoint(from.X + 6, from.Y));
  ASSERT_TRUE(Drags()->IsActive());
  ASSERT_EQ(FDesktop->Log.Applied.size(), 1u);
  // A command run by a shortcut while the button is held frees the object.
  Free(FShape);
  FShape = nullptr;
  EXPECT_EQ(FDesktop->SelectedObject(), nullptr);
  // By this move at the latest the drag must notice that its object is gone, and must not pass it
  // to the adapter again.
  MoveTo(TPoint(from.X + 12, from.Y));
  EXPECT_FALSE(Drags()->IsActive());
  EXPECT_EQ(FDesktop->Log.Applied.size(), 1u);
  ASSERT_EQ(FDesktop->Log.PlacementChanged.size(), 1u);
  // The end is reported with no component, yet the state is still handed over, so an adapter has
  // to accept a null component and can clean up through its state.
  EXPECT_EQ(FDesktop->Log.PlacementChanged[0].Component, nullptr);
  EXPECT_TRUE(FDesktop->Log.PlacementChanged[0].Canceled);
  EXPECT_TRUE(FDesktop->Log.PlacementChanged[0].HadState);
  EXPECT_EQ(FDesktop->Log.StatesFreed, 1);
  Release(TPoint(from.X + 12, from.Y));
  // The drag has ended already, so letting go of the button reports nothing more.
  EXPECT_EQ(FDesktop->Log.PlacementChanged.size(), 1u);
}

// ---- Keys ----

TEST_F(Desktop, ArrowsMoveAndShiftArrowsResizeTheSelectedObject) {
  Select(FShape);
  // Typed keys go to the focused control, and selecting an object from code is not relied on to
  // give the focus.
  FDesktop->SetFocus();
  Pump();
  // A plain arrow shifts both sides of an axis, so the size stays. With Shift only the right or
  // bottom side moves: Left makes the shape narrower, Right wider. Ctrl makes the step 5 instead
  // of 1, also together with Shift.
  const struct {
    std::initializer_list<uint16_t> Modifiers;
    uint16_t Key;
    TRect Change;
  } cases[] = {
      {{}, VK_LEFT, {-1, 0, -1, 0}},
      {{}, VK_DOWN, {0, 1, 0, 1}},
      {{VK_CONTROL}, VK_RIGHT, {5, 0, 5, 0}},
      {{VK_CONTROL}, VK_UP, {0, -5, 0, -5}},
      {{VK_SHIFT}, VK_LEFT, {0, 0, -1, 0}},
      {{VK_CONTROL, VK_SHIFT}, VK_LEFT, {0, 0, -5, 0}},
      {{VK_SHIFT}, VK_DOWN, {0, 0, 0, 1}},
      {{VK_SHIFT}, VK_RIGHT, {0, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.Key << " with " << c.Modifiers.size() << " modifiers");
    const TRect before = FShape->Bounds;
    Keys(c.Modifiers, c.Key);
    const TRect& after = FShape->Bounds;
    EXPECT_EQ(TRect(after.Left - before.Left, after.Top - before.Top, after.Right - before.Right,
                    after.Bottom - before.Bottom),
              c.Change);
  }
  // The arrows are the control's: the dialog code asks for them.
  EXPECT_NE(FDesktop->Perform(WM_GETDLGCODE) & DLGC_WANTARROWS, 0);
}

TEST_F(Desktop, EscapeSelectsTheParentAndAtTheTopNothing) {
  int32_t changes = 0;
  FDesktop->OnSelectionChanged = TNotifyEvent::FromCallable([&changes](TObject*) { ++changes; });
  Select(FShape);
  FDesktop->SetFocus();
  Pump();
  Keys({}, VK_ESCAPE);
  EXPECT_EQ(FDesktop->SelectedObject(), FParent);
  Keys({}, VK_ESCAPE);
  // The outer shape has no parent, so the adapter's GetParent gives null, and that becomes the new
  // selection.
  EXPECT_EQ(FDesktop->SelectedObject(), nullptr);
  // One each for selecting the shape, its parent and nothing.
  EXPECT_EQ(changes, 3);
  // Nothing selected: the keys do nothing.
  const TRect before = FShape->Bounds;
  Keys({}, VK_LEFT);
  Keys({}, VK_ESCAPE);
  EXPECT_EQ(FShape->Bounds, before);
  EXPECT_EQ(changes, 3);
}

// Escape while a frame is dragged ends the drag, and only that: the selection stays.
TEST_F(Desktop, EscapeDuringADragCancelsItAndKeepsTheSelection) {
  Select(FShape);
  FDesktop->SetFocus();
  Pump();
  const TPoint from = PointOf(sfeFrame);
  Press(from);
  MoveTo(TPoint(from.X + 12, from.Y + 7));
  ASSERT_TRUE(Drags()->IsActive());
  Keys({}, VK_ESCAPE);
  EXPECT_FALSE(Drags()->IsActive());
  EXPECT_EQ(FDesktop->SelectedObject(), FShape) << "the Escape that ended the drag also selected the parent";
  // The button was still held when Escape came; its release finds no drag and must not change the
  // selection either.
  Release(TPoint(from.X + 12, from.Y + 7));
  EXPECT_EQ(FDesktop->SelectedObject(), FShape);
}

// ---- Painting, selection and settings ----

TEST_F(Desktop, WithoutReadyContentOnlyTheBackgroundIsPainted) {
  Select(FShape);
  FDesktop->Ready = false;
  // Selecting the shape painted the desktop, so the counts start afresh before the content is
  // shown as not ready.
  FDesktop->Log = TTestDesktopLog();
  FDesktop->Changed();
  Pump();
  // None of the content view info's three drawing steps runs, its own DrawBackground included.
  EXPECT_EQ(FDesktop->Log.BackgroundDrawn, 0);
  EXPECT_EQ(FDesktop->Log.ContentDrawn, 0);
  EXPECT_EQ(FDesktop->Log.FrameDrawn, 0);
  EXPECT_TRUE(ViewInfo()->Selection()->Bounds().IsEmpty());
  // Nothing of the content can be hit either.
  MoveTo(TPoint(150, 120));
  // With no content to ask, the hit falls back to the desktop's view info.
  EXPECT_EQ(FDesktop->HitTest()->HitObject(), ViewInfo());

  // Ready is a plain switch that the desktop reads through GetIsReady; Changed makes it look
  // again.
  FDesktop->Ready = true;
  FDesktop->Changed();
  Pump();
  EXPECT_GT(FDesktop->Log.BackgroundDrawn, 0);
  EXPECT_GT(FDesktop->Log.ContentDrawn, 0);
  EXPECT_GT(FDesktop->Log.FrameDrawn, 0);
  EXPECT_FALSE(ViewInfo()->Selection()->Bounds().IsEmpty());
}

TEST_F(Desktop, FreeingTheSelectedObjectClearsTheSelection) {
  int32_t changes = 0;
  FDesktop->OnSelectionChanged = TNotifyEvent::FromCallable([&changes](TObject*) { ++changes; });
  Select(FShape);
  // Selecting the same object again is no change and raises no event.
  Select(FShape);
  EXPECT_EQ(changes, 1);
  Free(FShape);
  FShape = nullptr;
  EXPECT_EQ(FDesktop->SelectedObject(), nullptr);
  EXPECT_EQ(changes, 2);
  Pump();
  // The frame is laid out again without an object and ends up empty.
  EXPECT_TRUE(ViewInfo()->Selection()->Bounds().IsEmpty());
}

TEST_F(Desktop, ZoomGoesThroughTheSettingsHeldToItsRange) {
  const struct {
    const char16_t* Text;
    int32_t Zoom;
  } cases[] = {{u"[Desktop]\nZoom=150\n", 150},
               {u"[Desktop]\nZoom=abc\n", 100},
               {u"[Desktop]\nZoom=100000\n", 200},
               {u"[Desktop]\nZoom=-3\n", 10},
               {u"[Other]\nZoom=50\n", 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Text));
    // No case expects 70, so a load that left the zoom alone would show. Unreadable text and a
    // missing section both give the default of 100, while numbers out of range are held to the
    // nearest limit.
    FDesktop->SetZoom(70);
    TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
    ini->LoadFromString(c.Text);
    FDesktop->ConfigLoad(ini.get(), u"Desktop");
    EXPECT_EQ(FDesktop->Zoom(), c.Zoom);
  }
  FDesktop->SetZoom(135);
  TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
  FDesktop->ConfigSave(ini.get(), u"Desktop");
  EXPECT_EQ(ini->ReadString(u"Desktop", u"Zoom", u""), u"135");
}
