// Controls with windows on a headless screen: painting, the mouse, scrolling and re-made windows.

#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "Platform/Controls/ControlCanvas.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Gdi.h"

ZRL_IMPLEMENT_CLASS(TTestForm)
ZRL_IMPLEMENT_CLASS(TBox)
ZRL_IMPLEMENT_CLASS(TPanelProbe)

namespace {

// These are in the 0xRRGGBB form that Pixel returns, and are for comparing with it. Brushes and
// controls take the TColor constants such as clRed instead.
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Red = 0xFF0000;
constexpr uint32_t Blue = 0x0000FF;
constexpr uint32_t Lime = 0x00FF00;
constexpr uint32_t Yellow() { return 0xFFFF00; }

using PaintingTest = ControlFixture;

TEST_F(PaintingTest, GraphicChildrenPaintInZOrderEachClippedToItself) {
  TTestForm* form = MakeForm({20, 20, 160, 120});
  // The lower box covers (10,10)-(50,40) and the upper one (30,20)-(70,50), so they overlap in
  // (30,20)-(50,40), where the point (35,25) lies.
  TBox* lower = Child<TBox>(form, &FLog, "lower", clRed);
  lower->SetBounds(10, 10, 40, 30);
  TBox* upper = Child<TBox>(form, &FLog, "upper", clBlue);
  upper->SetBounds(30, 20, 40, 30);
  Pump();
  EXPECT_EQ(Pixel(15, 15), Red);
  EXPECT_EQ(Pixel(35, 25), Blue);    // where they overlap, the later one
  // Right and bottom edges are exclusive: (69,49) is the upper box's last pixel and (70,50) the
  // first one outside.
  EXPECT_EQ(Pixel(69, 49), Blue);
  EXPECT_EQ(Pixel(5, 5), White);     // each painted far beyond itself: clipped
  EXPECT_EQ(Pixel(70, 50), White);
  EXPECT_EQ(Pixel(120, 90), White);

  // Changing the order has to repaint the overlap by itself, as the test invalidates nothing.
  lower->BringToFront();
  Pump();
  EXPECT_EQ(Pixel(35, 25), Red);
  lower->Hide();
  Pump();
  EXPECT_EQ(Pixel(15, 15), White);
  EXPECT_EQ(Pixel(35, 25), Blue);
  upper->SetLeft(80);
  Pump();
  EXPECT_EQ(Pixel(35, 25), White);   // the place it left is painted again
  EXPECT_EQ(Pixel(85, 25), Blue);
}

TEST_F(PaintingTest, DoubleBufferedPixelsEqualDirectOnes) {
  TTestForm* form = MakeForm({20, 20, 160, 120}, clSilver);
  TPanelProbe* panel = Child<TPanelProbe>(form, &FLog, "panel", clYellow);
  panel->SetBounds(10, 10, 100, 70);
  TBox* box = Child<TBox>(panel, &FLog, "box", clRed);
  box->SetBounds(20, 5, 30, 20);
  Pump();
  // The whole client area of 140 by 100 pixels is kept, so a difference outside the panel would
  // show as well.
  const HWND wnd = form->Handle();
  std::vector<uint32_t> before;
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 140; ++x) before.push_back(FBackend->WindowPixel(wnd, x, y));
  // The paint count and the bitmap of the direct paint are kept to prove later that the panel
  // painted again and into another bitmap. Equal pixels alone could be left over from the first
  // paint.
  const int32_t paints = panel->Paints;
  const HGDIOBJ windowBuffer = panel->PaintedOn;

  panel->SetDoubleBuffered(true);
  panel->Invalidate();
  Pump();
  EXPECT_GT(panel->Paints, paints);
  EXPECT_NE(panel->PaintedOn, windowBuffer);  // through a memory DC of its own
  std::vector<uint32_t> after;
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 140; ++x) after.push_back(FBackend->WindowPixel(wnd, x, y));
  EXPECT_EQ(after, before);
  // The box starts at (20,5) in the panel, so (25,10) there lies inside it. This checks that the
  // equal pictures hold the child and aren't just both blank.
  EXPECT_EQ(Pixel(10 + 25, 10 + 10), Red);
}

TEST_F(PaintingTest, PaintToDrawsTheControlIntoADCAtAnOffset) {
  TTestForm* form = MakeForm({20, 20, 160, 120}, clSilver);
  TPanelProbe* panel = Child<TPanelProbe>(form, &FLog, "panel", clYellow);
  panel->SetBounds(10, 10, 60, 50);
  TBox* box = Child<TBox>(panel, &FLog, "box", clRed);
  box->SetBounds(5, 5, 10, 10);
  TPanelProbe* inner = Child<TPanelProbe>(panel, &FLog, "inner", clLime);
  inner->SetBounds(30, 20, 20, 20);
  Pump();

  TBitmap bitmap(120, 100);
  bitmap.Canvas()->Brush()->SetColor(clWhite);
  bitmap.Canvas()->FillRect({0, 0, 120, 100});
  // The panel is 60 by 50, so at this offset it fills (40,30)-(100,80) of the bitmap and leaves a
  // white margin on each side.
  panel->PaintTo(bitmap.Canvas()->Handle(), 40, 30);
  const std::vector<TRGBQuad> pixels = ReadBitmapPixels(bitmap.Handle(), 120, 100);
  // Turns a bitmap pixel into the 0xRRGGBB form of Pixel, so both can be compared directly. The
  // rows are 120 pixels wide, with the top one first.
  auto at = [&](int32_t X, int32_t Y) {
    const TRGBQuad& q = pixels[static_cast<size_t>(Y) * 120 + X];
    return uint32_t{q.rgbRed} << 16 | uint32_t{q.rgbGreen} << 8 | q.rgbBlue;
  };
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      // The panel's pixel (x,y) is at (40 + x, 30 + y) in the bitmap and at (10 + x, 10 + y) in
      // the form. ASSERT stops at the first difference, which keeps a shifted picture from
      // reporting up to 3000 failures.
      ASSERT_EQ(at(40 + x, 30 + y), Pixel(10 + x, 10 + y));
    }
  EXPECT_EQ(at(40 + 7, 30 + 7), Red);      // the graphic child
  // This is (5,5) within the inner panel, which misses its diagonal dots: they start at multiples
  // of 3.
  EXPECT_EQ(at(40 + 35, 30 + 25), Lime);   // the windowed child
  EXPECT_EQ(at(39, 29), White);            // nothing outside the control
  EXPECT_EQ(at(100, 80), White);

  // The window's own printing paints the same.
  TBitmap printed(60, 50);
  // The flags ask for the client area, its background and the child windows. Without PRF_CHILDREN
  // the inner panel would be missing from the print.
  SendMessage(panel->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(printed.Canvas()->Handle()),
              PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
  const std::vector<TRGBQuad> print = ReadBitmapPixels(printed.Handle(), 60, 50);
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      const TRGBQuad& q = print[static_cast<size_t>(y) * 60 + x];
      SCOPED_TRACE(testing::Message() << x << "," << y);
      // The print starts at the bitmap's origin, so its (x,y) matches (40 + x, 30 + y) of the
      // picture PaintTo made.
      ASSERT_EQ(uint32_t{q.rgbRed} << 16 | uint32_t{q.rgbGreen} << 8 | q.rgbBlue, at(40 + x, 30 + y));
    }
}

TEST_F(PaintingTest, ACanvasDrawsAtItsControlsPlaceInAndOutsidePainting) {
  MakeForm({20, 20, 160, 120});
  TBox* box = Child<TBox>(FForm.get(), &FLog, "box", clRed);
  box->SetBounds(10, 10, 30, 20);
  Pump();
  // The canvas is locked once while the control paints. Afterwards it has to be unlocked and hold
  // no DC, as the one used for painting is no longer valid.
  EXPECT_EQ(box->LockedWhilePainting, 1);
  EXPECT_EQ(box->Canvas()->LockCount(), 0);
  EXPECT_FALSE(box->Canvas()->HandleAllocated());

  // Outside painting the canvas takes a DC of the parent's window, clipped to the box.
  box->Canvas()->Brush()->SetColor(clLime);
  // The first drawing call makes the canvas get a DC, which it then holds until FreeHandle. The
  // oversized rectangle shows that the clipping works here too.
  box->Canvas()->FillRect({-100, -100, 100, 100});
  As<TControlCanvas>(box->Canvas())->FreeHandle();
  EXPECT_EQ(Pixel(12, 12), Lime);
  // The box covers (10,10)-(40,30), so (39,29) is its last pixel and (40,30) the first one
  // outside.
  EXPECT_EQ(Pixel(39, 29), Lime);
  EXPECT_EQ(Pixel(9, 9), White);
  EXPECT_EQ(Pixel(40, 30), White);
  // Freeing the form's window lets go of a DC a canvas still holds on it.
  box->Canvas()->FillRect({0, 0, 1, 1});
  // The canvas took a DC again with the last FillRect. That DC belongs to the window being
  // destroyed, so the canvas may not keep it.
  FForm->DestroyHandle();
  EXPECT_FALSE(box->Canvas()->HandleAllocated());
}

using MouseTest = ControlFixture;

TEST_F(MouseTest, TheCursorOfTheControlUnderThePointerShows) {
  MakeForm({20, 20, 160, 120});
  TBox* box = Child<TBox>(FForm.get(), &FLog, "box", clRed);
  box->SetBounds(10, 10, 40, 40);
  box->SetCursor(crHandPoint);
  TPanelProbe* panel = Child<TPanelProbe>(FForm.get(), &FLog, "panel", clYellow);
  panel->SetBounds(60, 10, 40, 40);
  panel->SetCursor(crIBeam);
  Pump();
  struct TCase {
    TPoint At;
    HCURSOR Expected;
  };
  // The points are in the form's client area; Screen turns them into the screen points the pointer
  // moves to.
  const TCase cases[] = {
      {{20, 20}, LoadCursor(IDC_HAND)},   // the graphic child's, through its parent's window
      {{70, 20}, LoadCursor(IDC_IBEAM)},  // the windowed child's own
      {{120, 80}, LoadCursor(IDC_ARROW)}, // the form's default
  };
  for (const TCase& c : cases) {
    FBackend->MovePointer(Screen(c.At.X, c.At.Y));
    Pump();
    EXPECT_EQ(FBackend->Cursor(), c.Expected) << c.At.X << "," << c.At.Y;
  }
  FForm->SetCursor(crCross);
  // The pointer moves by one pixel over the bare form, so that the cursor is chosen again after
  // the change.
  FBackend->MovePointer(Screen(121, 81));
  Pump();
  EXPECT_EQ(FBackend->Cursor(), LoadCursor(IDC_CROSS));
}

TEST_F(MouseTest, AGraphicChildTakesTheMouseWhereItsHitTestSaysSo) {
  MakeForm({20, 20, 160, 120});
  TBox* box = Child<TBox>(FForm.get(), &FLog, "box", clRed);
  box->SetBounds(10, 10, 60, 40);
  // The box begins at x = 10, so its see-through part covers 10 to 29 in the form. A click at x =
  // 15 is at 5 in the box and falls through to the form; one at x = 50 is at 40 and hits the box.
  box->TransparentLeft = 20;
  Pump();
  FBackend->Click(Screen(15, 15));  // on the box's left part, which lets the mouse through
  Pump();
  FBackend->Click(Screen(50, 20));
  Pump();
  // Each control logs its own coordinates, and the click comes before the button-up event.
  EXPECT_EQ(FLog, (TEventLog{"form:move 15,15", "form:down 15,15", "form:click", "form:up 15,15", "box:move 40,10",
                             "box:down 40,10", "box:click", "box:up 40,10"}));
  // ControlAtPos looks at the children and gives null where none takes the point, while
  // FindDragTarget falls back to the form itself.
  EXPECT_EQ(FForm->ControlAtPos({15, 15}, false), nullptr);
  EXPECT_EQ(FForm->ControlAtPos({50, 20}, false), box);
  EXPECT_EQ(FindDragTarget(Screen(50, 20), false), box);
  EXPECT_EQ(FindDragTarget(Screen(15, 15), false), FForm.get());
  box->SetEnabled(false);
  EXPECT_EQ(FForm->ControlAtPos({50, 20}, false), nullptr);
  // The second argument lets disabled controls be found too.
  EXPECT_EQ(FForm->ControlAtPos({50, 20}, true), box);
}

TEST_F(MouseTest, CaptureKeepsDeliveringOutsideUntilTheButtonIsUp) {
  MakeForm({20, 20, 160, 120});
  TBox* box = Child<TBox>(FForm.get(), &FLog, "box", clRed);
  box->SetBounds(10, 10, 60, 40);
  TBox* other = Child<TBox>(FForm.get(), &FLog, "other", clBlue);
  other->SetBounds(80, 10, 40, 40);
  Pump();
  // The press on the box captures the mouse, so the moves that follow go to the box wherever the
  // pointer is.
  FBackend->Press(TPointerButton::Left, Screen(20, 20));
  Pump();
  EXPECT_TRUE(box->MouseCapture());
  FBackend->MovePointer(Screen(90, 20));    // over the other box
  Pump();
  FBackend->MovePointer({300, 250});        // off the form
  Pump();
  // The point is on the screen. Less the form's origin (20,20) and the box's (10,10) it gives
  // (270,220), the place logged for both the last move and the release.
  FBackend->Release(TPointerButton::Left, {300, 250});
  Pump();
  EXPECT_FALSE(box->MouseCapture());
  EXPECT_EQ(FLog, (TEventLog{"box:move 10,10", "box:down 10,10", "box:move 80,10", "box:move 270,220",
                             "box:up 270,220"}));  // no click: released outside
  FLog.clear();
  // With the capture gone, the same point that the box logged as (80,10) now reaches the other box
  // at (10,10).
  FBackend->MovePointer(Screen(90, 20));
  Pump();
  EXPECT_EQ(FLog, (TEventLog{"other:move 10,10"}));
}

TEST_F(MouseTest, ClicksNeedClickEventsAndDoubleClicksNeedTheirStyle) {
  struct TCase {
    TControlStyle Style;
    TEventLog Expected;
  };
  // With double clicks on, the second press gives a dblclick and a down marked double, and its
  // release gives no further click. Without csClickEvents the presses and releases still arrive,
  // but no click does.
  const TCase cases[] = {
      {{csCaptureMouse, csClickEvents, csDoubleClicks},
       {"box:down 5,5", "box:click", "box:up 5,5", "box:dblclick", "box:down 5,5 double", "box:up 5,5"}},
      // Without double clicks the second press is a press: two clicks.
      {{csCaptureMouse, csClickEvents},
       {"box:down 5,5", "box:click", "box:up 5,5", "box:down 5,5", "box:click", "box:up 5,5"}},
      {{csCaptureMouse}, {"box:down 5,5", "box:up 5,5", "box:down 5,5", "box:up 5,5"}},
  };
  for (const TCase& c : cases) {
    // The new form replaces the one of the previous case, which goes away with its box, so each
    // case starts with a fresh control.
    MakeForm({20, 20, 160, 120});
    TBox* box = Child<TBox>(FForm.get(), &FLog, "box", clRed);
    box->SetBounds(10, 10, 60, 40);
    box->SetControlStyle(c.Style);
    // The pointer is put in place first and the log cleared, so the move doesn't appear among the
    // expected events.
    FBackend->MovePointer(Screen(15, 15));
    Pump();
    FLog.clear();
    // The clock stands still between the two clicks, so the second one falls within the
    // double-click time.
    FBackend->Click(Screen(15, 15));
    FBackend->Click(Screen(15, 15));
    Pump();
    EXPECT_EQ(FLog, c.Expected);
    FLog.clear();
    FClock.Advance(1000);  // the next case's first click is no second click of this one
  }
}

TEST_F(MouseTest, ContextMenuFromTheRightButtonAndFromTheKeyboard) {
  MakeForm({20, 20, 160, 120});
  TBox* box = Child<TBox>(FForm.get(), &FLog, "box", clRed);
  box->SetBounds(10, 10, 40, 40);
  TPanelProbe* panel = Child<TPanelProbe>(FForm.get(), &FLog, "panel", clYellow);
  panel->SetBounds(60, 10, 50, 50);
  Pump();
  FBackend->Click(Screen(20, 30), TPointerButton::Right);
  Pump();
  // The menu request follows the release of the right button, with the point already turned into
  // the box's coordinates.
  EXPECT_EQ(FLog, (TEventLog{"box:move 10,20", "box:down 10,20 right", "box:up 10,20 right", "box:menu 10,20"}));

  // Not handled by the box: its parent is asked next, at its own point.
  FLog.clear();
  box->HandlesContextPopup = false;
  FClock.Advance(1000);  // no double click
  FBackend->Click(Screen(20, 30), TPointerButton::Right);
  Pump();
  // The pointer hasn't moved since the first click, so no move is logged. The form gets (20,30),
  // which is the box's (10,20) plus its origin (10,10).
  EXPECT_EQ(FLog, (TEventLog{"box:down 10,20 right", "box:up 10,20 right", "box:menu 10,20", "form:menu 20,30"}));

  FLog.clear();
  // The form has to be active before the panel can take the focus, and keyboard menu requests go
  // to the focused control.
  FBackend->Activate(FForm->Handle());
  panel->SetFocus();
  ASSERT_TRUE(panel->Focused());
  FBackend->TypeKey(VK_APPS);
  Pump();
  FBackend->KeyDown(VK_SHIFT);
  FBackend->TypeKey(VK_F10);
  FBackend->KeyUp(VK_SHIFT);
  Pump();
  // The menu key and Shift+F10 each ask for the menu once. A request from the keyboard has no
  // mouse position, which is passed on as (-1,-1).
  EXPECT_EQ(FLog, (TEventLog{"panel:menu -1,-1", "panel:menu -1,-1"}));
}

TEST_F(MouseTest, WheelNotchesGoUpAndDownAndUnhandledOnesToTheParent) {
  MakeForm({20, 20, 160, 120});
  TPanelProbe* panel = Child<TPanelProbe>(FForm.get(), &FLog, "panel", clYellow);
  panel->SetBounds(10, 10, 80, 60);
  std::vector<std::string> wheel;
  // The panel handles downward notches only, so an upward one finds no handler there and goes on
  // to the form.
  panel->OnMouseWheelDown = TMouseWheelUpDownEvent::FromCallable([&](TObject*, TShiftState, TPoint, bool& AHandled) {
    wheel.push_back("panel down");
    AHandled = true;
  });
  FForm->OnMouseWheelUp = TMouseWheelUpDownEvent::FromCallable([&](TObject*, TShiftState, TPoint P, bool& AHandled) {
    wheel.push_back("form up at " + std::to_string(P.X) + "," + std::to_string(P.Y));
    AHandled = true;
  });
  Pump();
  // A negative delta turns the wheel down; each call is one full notch with the pointer over the
  // panel.
  FBackend->Wheel(-WHEEL_DELTA, Screen(20, 20));
  FBackend->Wheel(WHEEL_DELTA, Screen(20, 20));
  Pump();
  // The handler gets the point in screen coordinates, even on the form it was passed on to.
  const TPoint screen = Screen(20, 20);
  EXPECT_EQ(wheel, (std::vector<std::string>{"panel down", "form up at " + std::to_string(screen.X) + "," +
                                                               std::to_string(screen.Y)}));
}

using WindowedControlTest = ControlFixture;

TEST_F(WindowedControlTest, ScrollByMovesWindowedAndGraphicChildren) {
  MakeForm({20, 20, 180, 140});
  TPanelProbe* panel = Child<TPanelProbe>(FForm.get(), &FLog, "panel", clYellow);
  panel->SetBounds(10, 10, 50, 40);
  TBox* box = Child<TBox>(FForm.get(), &FLog, "box", clRed);
  box->SetBounds(70, 10, 30, 30);
  Pump();
  FForm->ScrollBy(5, 7);
  Pump();
  EXPECT_EQ(panel->BoundsRect(), TRect(15, 17, 65, 57));
  EXPECT_EQ(box->BoundsRect(), TRect(75, 17, 105, 47));
  // The window itself must have moved, not just the bounds the control remembers.
  TRect window;
  GetWindowRect(panel->Handle(), window);
  EXPECT_EQ(window.TopLeft(), Screen(15, 17));
  // The box covered (70,10)-(100,40) before and has left this point, so the form's background has
  // to be painted there again.
  EXPECT_EQ(Pixel(72, 12), White);   // where the box was
  EXPECT_EQ(Pixel(100, 45), Red);
  EXPECT_EQ(Pixel(12, 12), White);
  EXPECT_EQ(Pixel(20, 22) != White, true);
  // Scrolled children stay where they are when the parent aligns again for another reason...
  panel->SetAnchors({akTop, akRight});
  box->SetAnchors({});
  FForm->ScrollBy(0, 3);
  // Adding a control aligned to the top makes the form align its children again. The panel and the
  // box must keep the extra 3 pixels instead of going back.
  Child<TBox>(FForm.get(), &FLog, "top", clBlue)->SetAlign(alTop);
  EXPECT_EQ(panel->BoundsRect(), TRect(15, 20, 65, 60));
  EXPECT_EQ(box->BoundsRect(), TRect(75, 20, 105, 50));
  // ...and when the parent's size changes, an axis anchored at its near side only keeps the
  // scrolled place, the others measure from where the control was put.
  FForm->SetWidth(FForm->Width() + 10);
  // The form grew by 10, so the panel, anchored at the right, moves from 15 to 25. Its top is
  // anchored at the near side and stays at the scrolled 20.
  EXPECT_EQ(panel->BoundsRect(), TRect(25, 20, 75, 60));
}

TEST_F(WindowedControlTest, AHookedWindowProcSeesTheChangeMessagesAndPassesThemOn) {
  MakeForm({20, 20, 180, 140});
  TPanelProbe* panel = Child<TPanelProbe>(FForm.get(), &FLog, "panel", clYellow);
  panel->SetBounds(10, 10, 50, 40);
  std::vector<uint32_t> seen;
  // The hook calls this saved procedure by reference, so it has to stay in scope until the hook is
  // taken off again.
  const TWndMethod before = panel->WindowProc();
  panel->SetWindowProc(TWndMethod::FromCallable([&](TMessage& AMessage) {
    // The range from CM_BASE up to CN_BASE keeps the control messages and drops the ordinary
    // window messages that pass through the same procedure.
    if (AMessage.Msg >= CM_BASE && AMessage.Msg < CN_BASE) seen.push_back(AMessage.Msg);
    before(AMessage);
  }));
  FForm->Font()->SetHeight(-20);
  FForm->SetColor(clBlue);
  panel->SetText(u"text");
  panel->SetEnabled(false);
  // The form is hidden first, which ends the panel's showing. Hiding the panel afterwards changes
  // its Visible alone, so CM_SHOWINGCHANGED is seen once.
  FForm->Hide();
  panel->Hide();
  // A change on the form reaches the panel as a parent message, and the panel's taking over the
  // value then sends its own change message. Hence the pairs for font and colour.
  EXPECT_EQ(seen, (std::vector<uint32_t>{CM_PARENTFONTCHANGED, CM_FONTCHANGED, CM_PARENTCOLORCHANGED, CM_COLORCHANGED,
                                         CM_TEXTCHANGED, CM_ENABLEDCHANGED, CM_SHOWINGCHANGED, CM_VISIBLECHANGED}));
  // Passed on: the panel still did what each message asks.
  EXPECT_EQ(panel->Font()->Height(), -20);
  // Taking over the parent's font must not count as setting one by hand, or the panel would stop
  // following the form.
  EXPECT_TRUE(panel->ParentFont());
  EXPECT_EQ(panel->Color(), clBlue);
  EXPECT_TRUE(panel->ParentColor());
  EXPECT_FALSE(IsWindowEnabled(panel->Handle()));
  EXPECT_FALSE(panel->Showing());
  // Given back, the procedure before takes the messages alone.
  panel->SetWindowProc(before);
  seen.clear();
  // CM_HITTEST lies in the range the hook records, so a hook still in place would have logged it.
  panel->Perform(CM_HITTEST);
  EXPECT_TRUE(seen.empty());
}

TEST_F(WindowedControlTest, ARecreatedWindowKeepsChildrenBoundsVisibilityAndFocus) {
  MakeForm({20, 20, 180, 140});
  TPanelProbe* panel = Child<TPanelProbe>(FForm.get(), &FLog, "panel", clYellow);
  panel->SetBounds(10, 10, 100, 80);
  TPanelProbe* shown = Child<TPanelProbe>(panel, &FLog, "shown", clLime);
  shown->SetBounds(5, 5, 30, 20);
  TPanelProbe* hidden = Child<TPanelProbe>(panel, &FLog, "hidden", clBlue);
  hidden->SetBounds(40, 5, 30, 20);
  // This child is hidden before the windows are made again, to show that they don't all come back
  // visible.
  hidden->Hide();
  TBox* box = Child<TBox>(panel, &FLog, "box", clRed);
  box->SetBounds(5, 40, 20, 20);
  Pump();
  FBackend->Activate(FForm->Handle());
  shown->SetFocus();
  const HWND oldPanel = panel->Handle();
  const HWND oldShown = shown->Handle();

  // Recreating the panel replaces the windows inside it; recreating the form takes the panel's
  // window down too. The same state has to come back in both cases.
  for (TWinControl* recreated : std::initializer_list<TWinControl*>{panel, FForm.get()}) {
    SCOPED_TRACE(UTF8Encode(recreated->Name()));
    recreated->RecreateWnd();
    Pump();
    EXPECT_TRUE(panel->HandleAllocated());
    // The panel's new window handle has to lead back to the same control object.
    EXPECT_EQ(FindControl(panel->Handle()), panel);
    EXPECT_EQ(panel->ControlCount(), 3);
    EXPECT_EQ(panel->BoundsRect(), TRect(10, 10, 110, 90));
    EXPECT_EQ(shown->BoundsRect(), TRect(5, 5, 35, 25));
    EXPECT_TRUE(IsWindowVisible(shown->Handle()));
    EXPECT_FALSE(IsWindowVisible(hidden->Handle()));
    EXPECT_TRUE(shown->Focused());
    EXPECT_EQ(Pixel(10 + 10, 10 + 10), Lime);
    EXPECT_EQ(Pixel(10 + 10, 10 + 45), Red);
    // The child's new window must sit in the panel's new window.
    EXPECT_EQ(GetParent(shown->Handle()), panel->Handle());
  }
  EXPECT_NE(panel->Handle(), oldPanel);
  EXPECT_NE(shown->Handle(), oldShown);
  EXPECT_FALSE(IsWindow(oldPanel));
}

TEST_F(WindowedControlTest, WindowsFollowVisibilityEnablingTextAndZOrder) {
  MakeForm({20, 20, 180, 140});
  TPanelProbe* a = Child<TPanelProbe>(FForm.get(), &FLog, "a", clYellow);
  a->SetBounds(10, 10, 60, 60);
  TPanelProbe* b = Child<TPanelProbe>(FForm.get(), &FLog, "b", clLime);
  b->SetBounds(40, 40, 60, 60);
  Pump();
  // The windows overlap in (40,40)-(70,70). The point (50,50) lies there and misses the diagonal
  // dots of both, so it shows the plain colour of whichever is on top.
  EXPECT_EQ(Pixel(50, 50), Lime);
  a->BringToFront();
  Pump();
  EXPECT_EQ(Pixel(50, 50), Yellow());
  EXPECT_EQ(GetWindow(FForm->Handle(), GW_CHILD), a->Handle());  // the top child
  a->SetText(u"caption");
  EXPECT_EQ(GetWindowText(a->Handle()), u"caption");
  a->SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(a->Handle()));
  FForm->Hide();
  // Hiding the form ends the child's showing without touching its own visibility, so it shows
  // again as soon as the form does.
  EXPECT_FALSE(a->Showing());
  EXPECT_FALSE(IsWindowVisible(a->Handle()));
  FForm->Show();
  EXPECT_TRUE(a->Showing());
  EXPECT_TRUE(IsWindowVisible(a->Handle()));
  // A control without a parent window has nowhere to show.
  TOwned<TWinControl> orphan = MakeOwned<TWinControl>(nullptr);
  EXPECT_FALSE(orphan->Showing());
  // Making a window for a control that has no parent to put it in is an error, reported by an
  // exception.
  EXPECT_THROW(orphan->HandleNeeded(), EInvalidOperation);
}

}  // namespace
