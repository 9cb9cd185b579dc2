// Input through the headless backend: pointer and keys routed to windows and through the queue,
// focus and activation, capture, cursors, the caret and monitors.

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/System/Clock.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"

namespace {

// One message as the window procedure received it. Proc adds it before handling the message, so
// messages sent while a window answers another one come after it in the log.
struct TEntry {
  std::string Name;
  uint32_t Msg;
  WPARAM WParam;
  LPARAM LParam;
};

// How a window answers; unset answers go to DefWindowProc.
struct TAnswers {
  // Called with the point from WM_NCHITTEST, which is in screen coordinates even for a child
  // window.
  std::function<LRESULT(const TPoint& AScreen)> HitTest = nullptr;
  // 0 stands for no answer. That is unambiguous because the real answers, MA_ACTIVATE to
  // MA_NOACTIVATEANDEAT, are 1 to 4.
  LRESULT MouseActivate = 0;
  HCURSOR Cursor = nullptr;  // set and answered TRUE in WM_SETCURSOR
  // Pixels taken off every side in WM_NCCALCSIZE to leave a non-client band. With 5, a window at
  // (10, 10, 110, 110) has the client (15, 15, 105, 105).
  int32_t Inset = 0;
  // The client is filled with this in WM_PAINT; clNone leaves painting to DefWindowProc. Tests
  // that read pixels need a colour here to have a known background.
  TColor Color = clNone;
};

// Fixture in which a test makes named windows, injects input through FBackend, runs the queue with
// Pump and then reads what the windows received from FLog. Log turns the entries into short
// strings for comparing sequences, and Entries returns them whole for checking parameters. Time
// stands still unless the test advances FClock.
class InputTest : public testing::Test {
 protected:
  // One manual clock serves both the tick clock and the backend, so a single Advance moves double
  // clicks and caret blinking together. It is installed before the backend and the window layer
  // start.
  void SetUp() override {
    SetTickClock(&FClock);
    FBackend = std::make_unique<THeadlessBackend>(TSize(200, 150), &FClock);
    InitializeWindows(FBackend.get());
    // Both classes share this one procedure and differ only in CS_DBLCLKS, so a difference between
    // their windows comes from the class style. The lambda captures the fixture, so its windows
    // must be gone before the fixture is.
    const auto proc = TWindowProc::FromCallable(
        [this](HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) { return Proc(AWnd, AMsg, AWParam, ALParam); });
    RegisterClass(u"Input", proc);
    RegisterClass(u"InputDbl", proc, CS_DBLCLKS);
  }
  // Undoes SetUp in reverse: the window layer was given a raw pointer to the backend, so it is
  // finalised while the backend still exists. The tick clock is reset because it points to a
  // member that dies with the fixture.
  void TearDown() override {
    FinalizeWindows();
    FBackend.reset();
    SetTickClock(nullptr);
  }

  // Makes a shown window and registers its name and answers. R is in screen coordinates for a
  // popup and relative to the parent's client area for a WS_CHILD window; AParent is the owner in
  // the first case and the parent in the second.
  HWND Make(const std::string& AName, uint32_t AStyle, const TRect& R, HWND AParent, TAnswers AAnswers = {},
            uint32_t AExStyle = 0, const char16_t* AClass = u"Input") {
    // Creation sends messages before the handle is returned, so FAnswers cannot have an entry yet.
    // Proc falls back to FPending for them; without it, an Inset would be missed by a
    // WM_NCCALCSIZE sent during creation.
    FPending = AAnswers;
    const HWND wnd =
        CreateWindowEx(AExStyle, AClass, u"", AStyle | WS_VISIBLE, R.Left, R.Top, R.Width(), R.Height(), AParent);
    // The name is known only from here on, so messages logged during creation carry the name "?".
    // Tests that compare names are not disturbed by them unless they watch for such a message.
    FNames[wnd] = AName;
    FAnswers[wnd] = AAnswers;
    return wnd;
  }
  // An unowned popup, placed in screen coordinates. Use Make for a child, an owned window or
  // another class.
  HWND Top(const std::string& AName, const TRect& R, TAnswers AAnswers = {}, uint32_t AExStyle = 0) {
    return Make(AName, WS_POPUP, R, nullptr, AAnswers, AExStyle);
  }

  // Runs until the queue is empty, including what the handlers post meanwhile. TranslateMessage
  // posts the characters of a key press, and the same loop then takes them, so one Pump is enough
  // for both key and character messages.
  void Pump() {
    TMsg msg;
    while (PeekMessage(msg, nullptr, PM_REMOVE)) {
      TranslateMessage(msg);
      DispatchMessage(msg);
    }
  }
  // Lets the loop deliver what was injected, leaving the messages it posted in the queue: a look
  // for the messages of a window that gets none.
  void DeliverWithoutTaking() {
    // Made only to serve as a filter. It is not in FNames, so whatever it receives is logged as
    // "?".
    const HWND nobody = CreateWindow(u"Input", u"", true);
    TMsg msg;
    // The call itself makes the loop read the injected input. The filter matches only this window,
    // so PM_REMOVE takes none of the messages waiting for the others.
    while (PeekMessage(msg, nobody, PM_REMOVE)) {
    }
    DestroyWindow(nobody);
  }

  // The entries of the messages named, as "name:message".
  std::vector<std::string> Log(const std::vector<uint32_t>& AOnly) const {
    // Keeps the order of arrival across all windows, which lets a test compare a whole activation
    // sequence with one list.
    std::vector<std::string> result;
    for (const TEntry& e : FLog)
      if (std::find(AOnly.begin(), AOnly.end(), e.Msg) != AOnly.end()) result.push_back(e.Name + ":" + Name(e.Msg, e.WParam));
    return result;
  }
  // Copies, so the result stays valid after FLog is cleared or grows.
  std::vector<TEntry> Entries(uint32_t AMsg) const {
    std::vector<TEntry> result;
    for (const TEntry& e : FLog)
      if (e.Msg == AMsg) result.push_back(e);
    return result;
  }

  // Activation messages carry their wParam in the name, so a log tells gaining from losing:
  // "activate0" is a deactivation, "activate1" an activation by other means than the mouse and
  // "activate2" one by a click. A message without a name here appears as its number.
  static std::string Name(uint32_t AMsg, WPARAM AWParam) {
    switch (AMsg) {
      // Only the low word is the activation state; the high word tells whether the window is
      // minimised and would spoil the name.
      case WM_ACTIVATE: return std::string("activate") + std::to_string(AWParam & 0xFFFF);
      case WM_ACTIVATEAPP: return std::string("app") + std::to_string(AWParam);
      case WM_NCACTIVATE: return std::string("ncactivate") + std::to_string(AWParam);
      case WM_SETFOCUS: return "setfocus";
      case WM_KILLFOCUS: return "killfocus";
      case WM_MOUSEACTIVATE: return "mouseactivate";
      case WM_LBUTTONDOWN: return "ldown";
      case WM_LBUTTONUP: return "lup";
      case WM_LBUTTONDBLCLK: return "ldbl";
      case WM_NCLBUTTONDOWN: return "ncldown";
      case WM_NCLBUTTONDBLCLK: return "ncldbl";
      case WM_MOUSEMOVE: return "move";
      case WM_NCMOUSEMOVE: return "ncmove";
      case WM_KEYDOWN: return "keydown";
      case WM_KEYUP: return "keyup";
      case WM_SYSKEYDOWN: return "syskeydown";
      case WM_SYSKEYUP: return "syskeyup";
      case WM_CHAR: return "char";
      case WM_SYSCHAR: return "syschar";
      case WM_CAPTURECHANGED: return "capturechanged";
      case WM_CANCELMODE: return "cancelmode";
      case WM_CONTEXTMENU: return "contextmenu";
      case WM_SETCURSOR: return "setcursor";
      case WM_MOUSEWHEEL: return "wheel";
      default: return std::to_string(AMsg);
    }
  }

  // Moves only when a test calls Advance, so limits can be tested to the exact millisecond. It
  // must outlive its use as the tick clock, which TearDown ends.
  TManualClock FClock{5000};
  std::unique_ptr<THeadlessBackend> FBackend;
  std::map<HWND, std::string> FNames;
  // Holds copies, so each window keeps the answers it was made with. The tests never remove an
  // entry, not even for a window they destroy.
  std::map<HWND, TAnswers> FAnswers;
  std::vector<TEntry> FLog;

 private:
  // The procedure of every window here: logs the message, gives the window's own answer if it has
  // one and otherwise passes it to DefWindowProc. The default handling is part of what the tests
  // check, as it passes wheel, cursor and context menu messages up to the parent.
  LRESULT Proc(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
    const auto named = FNames.find(AWnd);
    FLog.push_back({named == FNames.end() ? "?" : named->second, AMsg, AWParam, ALParam});
    // A window made without Make, as in DeliverWithoutTaking, has no entry either and gets the
    // answers of the last Make.
    const TAnswers& answers = FAnswers.contains(AWnd) ? FAnswers[AWnd] : FPending;
    switch (AMsg) {
      case WM_NCCALCSIZE:
        // Only with a non-zero wParam does lParam point to NCCALCSIZE_PARAMS. Its first rectangle
        // comes in as the window's and goes out as the client's.
        if (AWParam && answers.Inset > 0) {
          TRect& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(ALParam)->rgrc[0];
          r = TRect(r.Left + answers.Inset, r.Top + answers.Inset, r.Right - answers.Inset, r.Bottom - answers.Inset);
        }
        // Answered without DefWindowProc even when there is no inset. The client then covers the
        // whole window whatever its style, so a WS_CAPTION window has no frame either and the
        // coordinates in the tests need no frame sizes.
        return 0;
      case WM_NCHITTEST:
        // The macros extend the sign of each half of lParam, so points left of or above the
        // screen's origin stay negative.
        if (answers.HitTest) return answers.HitTest(TPoint(GET_X_LPARAM(ALParam), GET_Y_LPARAM(ALParam)));
        break;
      case WM_MOUSEACTIVATE:
        if (answers.MouseActivate) return answers.MouseActivate;
        break;
      case WM_SETCURSOR:
        // Returning 1 ends the search for a cursor. Without an answer, DefWindowProc asks the
        // parent and falls back to the arrow.
        if (answers.Cursor) {
          SetCursor(answers.Cursor);
          return 1;
        }
        break;
      case WM_PAINT:
        // BeginPaint validates the update region; a WM_PAINT answered without that would be
        // produced again and again, and Pump would not end.
        if (answers.Color != clNone) {
          PAINTSTRUCT paint;
          HDC dc = BeginPaint(AWnd, paint);
          TRect client;
          GetClientRect(AWnd, client);
          HBRUSH brush = CreateSolidBrush(answers.Color);
          FillRect(dc, client, brush);
          DeleteObject(brush);
          EndPaint(AWnd, paint);
          return 0;
        }
        break;
      default: break;
    }
    return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
  }

  TAnswers FPending;
};

// Makes a window invisible to the mouse: the search goes on with what lies beneath it.
LRESULT Transparent(const TPoint&) { return HTTRANSPARENT; }

// ---- Routing the mouse ----

TEST_F(InputTest, PressesGoToTheWindowThatTakesThePoint) {
  // Windows made later lie above earlier ones of the same level, so the order of these calls is
  // part of the test. Glass overlaps child and lies over it, and off is the topmost child of back.
  const HWND back = Top("back", TRect(0, 0, 150, 100));
  const HWND front = Top("front", TRect(100, 0, 200, 100));
  const HWND child = Make("child", WS_CHILD, TRect(10, 10, 60, 60), back);
  const HWND glass = Make("glass", WS_CHILD, TRect(30, 30, 90, 90), back, {.HitTest = Transparent});
  const HWND off = Make("off", WS_CHILD | WS_DISABLED, TRect(0, 60, 40, 100), back);
  (void)glass;
  (void)off;
  // Shade is made after blocked and covers its left part: x 0 to 60 belongs to both, x 60 to 100
  // to blocked alone. The points (20, 120) and (80, 120) tell the two parts apart.
  const HWND blocked = Top("blocked", TRect(0, 110, 100, 150));
  const HWND shade = Make("shade", WS_POPUP | WS_DISABLED, TRect(0, 100, 60, 150), nullptr);
  (void)blocked;
  (void)shade;
  struct TCase {
    TPoint At;
    HWND Wnd;  // nullptr: nobody
    // The position expected in the message, relative to the client area of Wnd. For (80, 120) it
    // is (80, 10), as blocked starts at y 110.
    TPoint Client;
  } cases[] = {
      {TPoint(20, 20), child, TPoint(10, 10)},     // the child over its parent
      {TPoint(40, 40), child, TPoint(30, 30)},     // through the transparent sibling to the child beneath
      {TPoint(80, 80), back, TPoint(80, 80)},      // through the transparent sibling to the parent
      {TPoint(10, 70), back, TPoint(10, 70)},      // a disabled child is passed over
      {TPoint(120, 50), front, TPoint(20, 50)},    // the top-level above
      {TPoint(20, 120), nullptr, TPoint()},        // a disabled top-level takes nothing, hiding what is beneath
      {TPoint(80, 120), blocked, TPoint(80, 10)},  // beside it the window beneath takes it
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.At.X << "," << c.At.Y);
    FLog.clear();
    FBackend->Press(TPointerButton::Left, c.At);
    Pump();
    const std::vector<TEntry> downs = Entries(WM_LBUTTONDOWN);
    if (!c.Wnd) {
      EXPECT_TRUE(downs.empty());
      // A press nobody takes must not even ask a window whether it wants to be activated.
      EXPECT_TRUE(Entries(WM_MOUSEACTIVATE).empty());
    } else {
      ASSERT_EQ(downs.size(), 1u);
      EXPECT_EQ(downs[0].Name, FNames[c.Wnd]);
      EXPECT_EQ(GET_X_LPARAM(downs[0].LParam), c.Client.X);
      EXPECT_EQ(GET_Y_LPARAM(downs[0].LParam), c.Client.Y);
      // Compared as a whole, so a modifier or another button reported as held would fail too.
      EXPECT_EQ(downs[0].WParam, MK_LBUTTON);
    }
    // Lets go before the next case, so that no button is still held when it starts.
    FBackend->Release(TPointerButton::Left, c.At);
    Pump();
    // The lookup a program can make itself must agree with the routing of the press, including
    // nobody for the disabled top-level.
    EXPECT_EQ(WindowFromPoint(c.At), c.Wnd);
  }
}

// The hit-test answer decides the kind of message. HTCLIENT gives client messages in client
// coordinates with the held buttons in wParam; HTBORDER and HTOBJECT give non-client ones in
// screen coordinates with the answer itself in wParam.
TEST_F(InputTest, NonClientMessagesComeOverTheInsetAndOverObjectAreas) {
  // Over (60..80, 60..80) of the client the window answers HTOBJECT.
  const HWND wnd = Top("w", TRect(10, 10, 110, 110),
                       {.HitTest = [](const TPoint& P) -> LRESULT {
                          if (P.X >= 60 && P.X < 80 && P.Y >= 60 && P.Y < 80) return HTOBJECT;
                          // The band of 5 pixels repeats the Inset below by hand: the window spans
                          // 10 to 110, its client 15 to 105. Change the two together, or the
                          // answers no longer match the client area.
                          return P.X < 15 || P.Y < 15 || P.X >= 105 || P.Y >= 105 ? HTBORDER : HTCLIENT;
                        },
                        .Inset = 5});
  (void)wnd;
  struct TCase {
    TPoint At;
    uint32_t Msg;
    WPARAM WParam;
    TPoint Point;
  } cases[] = {
      {TPoint(12, 50), WM_NCLBUTTONDOWN, HTBORDER, TPoint(12, 50)},  // the inset, in screen coordinates
      {TPoint(70, 70), WM_NCLBUTTONDOWN, HTOBJECT, TPoint(70, 70)},  // the object area, at that point
      {TPoint(40, 40), WM_LBUTTONDOWN, MK_LBUTTON, TPoint(25, 25)},  // the client area
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.At.X << "," << c.At.Y);
    FLog.clear();
    FClock.Advance(1000);  // no double clicks here
    FBackend->Press(TPointerButton::Left, c.At);
    FBackend->Release(TPointerButton::Left, c.At);
    Pump();
    const std::vector<TEntry> got = Entries(c.Msg);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].WParam, c.WParam);
    EXPECT_EQ(GET_X_LPARAM(got[0].LParam), c.Point.X);
    EXPECT_EQ(GET_Y_LPARAM(got[0].LParam), c.Point.Y);
    // Going to a new point brings one move of the same kind as the press; the release at that
    // point adds no second one.
    const uint32_t move = c.Msg == WM_LBUTTONDOWN ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
    EXPECT_EQ(Entries(move).size(), 1u);
  }
}

TEST_F(InputTest, CaptureTakesThePointerAcrossWindows) {
  // The two windows meet at x = 100 and cover the screen's width down to y = 100, so the press at
  // (150, 20) is over b and the move to (-5, 120) over neither.
  const HWND a = Top("a", TRect(0, 0, 100, 100));
  const HWND b = Top("b", TRect(100, 0, 200, 100));
  // SetCapture returns the previous holder, and there was none. The capture also takes a grab from
  // the backend, which is what brings in events from outside the program's windows.
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_TRUE(FBackend->Grabbed());
  FBackend->Press(TPointerButton::Left, TPoint(150, 20));
  FBackend->MovePointer(TPoint(-5, 120));
  Pump();
  // Client messages to the capture wherever the pointer is, with no WM_SETCURSOR.
  ASSERT_EQ(Entries(WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(Entries(WM_LBUTTONDOWN)[0].Name, "a");
  // Still relative to the holder's client area, so it may lie beyond the window's size or be
  // negative.
  EXPECT_EQ(GET_X_LPARAM(Entries(WM_LBUTTONDOWN)[0].LParam), 150);
  EXPECT_EQ(GET_X_LPARAM(Entries(WM_MOUSEMOVE).back().LParam), -5);
  EXPECT_EQ(GET_Y_LPARAM(Entries(WM_MOUSEMOVE).back().LParam), 120);
  EXPECT_TRUE(Entries(WM_SETCURSOR).empty());

  FLog.clear();
  EXPECT_EQ(SetCapture(b), a);
  // No Pump before this: the loser is told by a sent message, within the SetCapture call. Its
  // lParam names the new holder, or is 0 when the capture is simply released, as below.
  ASSERT_EQ(Entries(WM_CAPTURECHANGED).size(), 1u);
  EXPECT_EQ(Entries(WM_CAPTURECHANGED)[0].Name, "a");
  EXPECT_EQ(Entries(WM_CAPTURECHANGED)[0].LParam, reinterpret_cast<LPARAM>(b));
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(Entries(WM_CAPTURECHANGED).back().Name, "b");
  EXPECT_EQ(Entries(WM_CAPTURECHANGED).back().LParam, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(FBackend->Grabbed());

  // Another program taking the activation cancels the mode of the window holding the capture.
  SetActiveWindow(a);
  SetCapture(a);
  // Cleared after SetCapture, so the log holds only what the loss of the activation causes.
  FLog.clear();
  FBackend->ActivateOtherProgram();
  Pump();
  // The order follows from how the capture is lost: the window is first asked to cancel, and the
  // default handling of WM_CANCELMODE releases the capture, which sends the second message.
  EXPECT_EQ(Log({WM_CANCELMODE, WM_CAPTURECHANGED}), (std::vector<std::string>{"a:cancelmode", "a:capturechanged"}));
  EXPECT_EQ(GetCapture(), nullptr);

  // A window destroyed with the capture leaves none behind.
  SetCapture(b);
  DestroyWindow(b);
  EXPECT_EQ(GetCapture(), nullptr);
}

// The limits are 500 ms and a rectangle of 4 pixels around the first press, values
// PointerSettingsAndBeeps checks. A gap of 500 still counts and 501 does not; (51, 48) is off by 1
// and 2 and counts, while (53, 50) is off by 3 and does not.
TEST_F(InputTest, DoubleClicksByTimeDistanceAndClassStyle) {
  const HWND dbl = Make("dbl", WS_POPUP, TRect(0, 0, 100, 100), nullptr, {}, 0, u"InputDbl");
  const HWND plain = Top("plain", TRect(100, 0, 200, 100));
  (void)dbl;
  (void)plain;
  struct TCase {
    const char* Name;
    TPoint First, Second;
    uint64_t Gap;
    uint32_t Expected;
  } cases[] = {
      {"in time and place", TPoint(50, 50), TPoint(51, 48), 500, WM_LBUTTONDBLCLK},
      {"too late", TPoint(50, 50), TPoint(50, 50), 501, WM_LBUTTONDOWN},
      {"too far", TPoint(50, 50), TPoint(53, 50), 100, WM_LBUTTONDOWN},
      {"no CS_DBLCLKS", TPoint(150, 50), TPoint(150, 50), 100, WM_LBUTTONDOWN},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Far beyond the double click time, so that the first press cannot pair with the last press of
    // the case before.
    FClock.Advance(10000);
    FBackend->Click(c.First);
    Pump();
    FClock.Advance(c.Gap);
    // The first press is dropped from the log, so the one press expected can only be the second.
    FLog.clear();
    FBackend->Click(c.Second);
    Pump();
    const std::vector<TEntry> presses = Entries(c.Expected);
    EXPECT_EQ(presses.size(), 1u);
  }
  // A third press makes no second double click.
  FClock.Advance(10000);
  FBackend->Click(TPoint(50, 50));
  FBackend->Click(TPoint(50, 50));
  Pump();
  FLog.clear();
  FBackend->Click(TPoint(50, 50));
  Pump();
  // The double click uses up the press before it, so the third press starts a new pair although no
  // time has passed.
  EXPECT_EQ(Log({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}), (std::vector<std::string>{"dbl:ldown"}));
}

// The window system's times of two presses decide, not when the program reads them: a loaded
// program reads a quick double click late, or two slow clicks in one go.
TEST_F(InputTest, DoubleClicksAreTimedByTheEventsWhenTheWindowSystemTimesThem) {
  Make("dbl", WS_POPUP, TRect(0, 0, 100, 100), nullptr, {}, 0, u"InputDbl");
  struct TCase {
    const char* Name;
    // Times stamped on the events, apart from FClock, which ReadApart moves. In the first case
    // they lie 200 apart but are read 2000 apart, and the 200 decides; in the second they lie 700
    // apart and are read at once.
    uint32_t FirstMade, SecondMade;
    uint64_t ReadApart;
    uint32_t Expected;
  } cases[] = {
      {"quick, read late", 1000, 1200, 2000, WM_LBUTTONDBLCLK},
      {"slow, read at once", 1000, 1700, 0, WM_LBUTTONDOWN},
      {"across the wrap", 0xFFFFFF00u, 100, 0, WM_LBUTTONDBLCLK},
  };
  const TPoint at(50, 50);
  const auto click = [&](uint32_t AMade) {
    // Goes straight to the entry point for backend events, which takes the time of the event as
    // its last argument.
    BackendPointerButton(TPointerButton::Left, true, at, AMade);
    BackendPointerButton(TPointerButton::Left, false, at, AMade);
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FClock.Advance(10000);
    // The subtraction may wrap below zero, as it does for 1000. That does no harm, since the
    // distance between two unsigned times is taken modulo 2^32: from 0xFFFFFF00 to 100 it is 256 +
    // 100 = 356, within the limit.
    click(c.FirstMade - 10000);  // a press long before, so that the pair starts afresh
    click(c.FirstMade);
    Pump();
    FLog.clear();
    FClock.Advance(c.ReadApart);
    click(c.SecondMade);
    Pump();
    EXPECT_EQ(Entries(c.Expected).size(), 1u);
  }
}

// The focus is on the parent, yet the child under the pointer is asked first. The parent's entry
// comes from the child's default handling, which hands an unused wheel message up.
TEST_F(InputTest, WheelGoesToTheWindowUnderThePointerAndUpToItsParent) {
  const HWND parent = Top("parent", TRect(0, 0, 100, 100));
  Make("child", WS_CHILD, TRect(10, 10, 50, 50), parent);
  SetFocus(parent);
  FBackend->Wheel(-WHEEL_DELTA, TPoint(20, 20));
  Pump();
  EXPECT_EQ(Log({WM_MOUSEWHEEL}), (std::vector<std::string>{"child:wheel", "parent:wheel"}));
  // The distance is the signed high word of wParam, so the macro is needed to get a negative turn
  // back.
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(Entries(WM_MOUSEWHEEL)[0].WParam), -WHEEL_DELTA);
  // Unlike the button messages, the wheel carries a screen position: 20, where the child's client
  // area would give 10.
  EXPECT_EQ(GET_X_LPARAM(Entries(WM_MOUSEWHEEL)[0].LParam), 20);  // on the screen
}

// The default handling makes WM_CONTEXTMENU out of the right button's release and out of the keys,
// and passes it up when a window does not use it.
TEST_F(InputTest, ContextMenuAfterARightClickAndFromTheKeyboard) {
  const HWND parent = Top("parent", TRect(10, 10, 110, 110));
  const HWND child = Make("child", WS_CHILD, TRect(10, 10, 50, 50), parent);
  SetFocus(child);
  FBackend->Click(TPoint(30, 30), TPointerButton::Right);
  Pump();
  std::vector<TEntry> menus = Entries(WM_CONTEXTMENU);
  ASSERT_EQ(menus.size(), 2u);  // the child, then passed up to the parent
  EXPECT_EQ(menus[0].Name, "child");
  EXPECT_EQ(menus[1].Name, "parent");
  // wParam names the window that was clicked, not necessarily the one receiving the message.
  EXPECT_EQ(menus[0].WParam, reinterpret_cast<WPARAM>(child));
  EXPECT_EQ(GET_X_LPARAM(menus[0].LParam), 30);
  FLog.clear();
  FBackend->TypeKey(VK_APPS);
  FBackend->KeyDown(VK_SHIFT);
  FBackend->TypeKey(VK_F10);
  FBackend->KeyUp(VK_SHIFT);
  Pump();
  menus = Entries(WM_CONTEXTMENU);
  // Two triggers, the menu key and Shift+F10, each reaching the child and then its parent. Entries
  // 0 and 2 are therefore the child's for each trigger; an lParam of -1 tells that no pointer
  // position belongs to it.
  ASSERT_EQ(menus.size(), 4u);
  EXPECT_EQ(menus[0].LParam, -1);
  EXPECT_EQ(menus[2].LParam, -1);
}

// ---- Keys ----

TEST_F(InputTest, KeysTranslateIntoCharacters) {
  // Text is what the keyboard layout would type for the key, and the message layer makes the
  // characters from it. With Ctrl held, "c" becomes the control character 3 and the backspace
  // character 127. U+1F600 does not fit in one UTF-16 unit and so comes as two WM_CHAR messages.
  const HWND wnd = Top("w", TRect(0, 0, 100, 100));
  SetFocus(wnd);
  struct TStep {
    // An up step types nothing, so its Text is ignored when the steps are played.
    uint16_t Key;
    bool Down;
    std::u16string_view Text;
  };
  struct TCase {
    const char* Name;
    std::vector<TStep> Steps;
    // The right Alt alone accounts for two key messages each way, as it also presses and releases
    // Ctrl. With Ctrl down these are ordinary key messages, not system ones.
    std::vector<std::string> Messages;
    std::u16string Chars;
  } cases[] = {
      {"a letter", {{'A', true, u"a"}, {'A', false, u""}}, {"w:keydown", "w:char", "w:keyup"}, u"a"},
      {"Alt gives system messages",
       {{VK_MENU, true, u""}, {'F', true, u"f"}, {'F', false, u""}, {VK_MENU, false, u""}},
       {"w:syskeydown", "w:syskeydown", "w:syschar", "w:syskeyup", "w:syskeyup"},
       u"f"},
      {"beyond the BMP as a surrogate pair",
       {{'E', true, u"\U0001F600"}, {'E', false, u""}},
       {"w:keydown", "w:char", "w:char", "w:keyup"},
       u"\U0001F600"},
      {"Ctrl+Backspace makes 127",
       {{VK_CONTROL, true, u""}, {VK_BACK, true, u"\b"}, {VK_BACK, false, u""}, {VK_CONTROL, false, u""}},
       {"w:keydown", "w:keydown", "w:char", "w:keyup", "w:keyup"},
       u"\x7F"},
      {"Ctrl+C makes 3",
       {{VK_CONTROL, true, u""}, {'C', true, u"c"}, {'C', false, u""}, {VK_CONTROL, false, u""}},
       {"w:keydown", "w:keydown", "w:char", "w:keyup", "w:keyup"},
       u"\x03"},
      {"an arrow makes none", {{VK_LEFT, true, u""}, {VK_LEFT, false, u""}}, {"w:keydown", "w:keyup"}, u""},
      {"text of no virtual key comes with the packet key",
       {{VK_PACKET, true, u"Ж"}, {VK_PACKET, false, u""}},
       {"w:keydown", "w:char", "w:keyup"},
       u"Ж"},
      {"AltGr (the right Alt) is Ctrl+Alt and types text",
       {{VK_RMENU, true, u""}, {'Q', true, u"@"}, {'Q', false, u""}, {VK_RMENU, false, u""}},
       {"w:keydown", "w:keydown", "w:keydown", "w:char", "w:keyup", "w:keyup", "w:keyup"},
       u"@"},
  };
  const std::vector<uint32_t> keyMessages = {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_CHAR, WM_SYSCHAR};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FLog.clear();
    // Several keys queued before the loop runs: the characters still follow their own key.
    for (const TStep& s : c.Steps)
      if (s.Down)
        FBackend->KeyDown(s.Key, s.Text);
      else
        FBackend->KeyUp(s.Key);
    Pump();
    EXPECT_EQ(Log(keyMessages), c.Messages);
    std::u16string chars;
    for (const TEntry& e : FLog)
      if (e.Msg == WM_CHAR || e.Msg == WM_SYSCHAR) chars += static_cast<char16_t>(e.WParam);
    EXPECT_EQ(chars, c.Chars);
  }
}

// Checks the bits of lParam: the repeat count in the low word, 24 for an extended key, 29 for Alt
// held, 30 for a key that was already down and 31 for a release. The second press of the arrow
// arrives as its own message with count 1 and bit 30 set, instead of raising the count of the
// first.
TEST_F(InputTest, KeyMessagesCarryTheLParamLayout) {
  const HWND wnd = Top("w", TRect(0, 0, 100, 100));
  SetFocus(wnd);
  FBackend->KeyDown(VK_LEFT);
  FBackend->KeyDown(VK_LEFT);  // held: a repeat
  FBackend->KeyUp(VK_LEFT);
  FBackend->KeyDown(VK_MENU);
  FBackend->KeyDown('X');
  Pump();
  std::vector<LPARAM> params;
  for (const TEntry& e : FLog)
    if (e.Msg == WM_KEYDOWN || e.Msg == WM_KEYUP || e.Msg == WM_SYSKEYDOWN) params.push_back(e.LParam);
  ASSERT_EQ(params.size(), 5u);
  const LPARAM extended = LPARAM(1) << 24, alt = LPARAM(1) << 29, previous = LPARAM(1) << 30,
               up = LPARAM(1) << 31;
  EXPECT_EQ(params[0], 1 | extended);
  EXPECT_EQ(params[1], 1 | extended | previous);
  // A release has bits 30 and 31 both set, as the key was necessarily down before it.
  EXPECT_EQ(params[2], 1 | extended | previous | up);
  // Alt counts as held in its own press already.
  EXPECT_EQ(params[3], 1 | alt);
  EXPECT_EQ(params[4], 1 | alt);
}

// Alt pressed and released alone enters the menu bar of the window it was pressed in; released in
// another (the window manager took Alt+F4 and closed the first, Alt+Tab went elsewhere and back),
// it enters nothing.
TEST_F(InputTest, AnAltReleasedAloneEntersTheMenuBarOnlyInTheWindowItWasPressedIn) {
  const HWND main = Top("main", TRect(0, 0, 100, 100));
  const HWND dialog = Top("dialog", TRect(100, 0, 200, 100));
  // Names the windows that got the command for entering the menu bar from the keyboard. The low
  // four bits of a WM_SYSCOMMAND wParam are used by the system, so they are masked off before
  // comparing.
  const auto keyMenus = [this] {
    std::vector<std::string> names;
    for (const TEntry& e : Entries(WM_SYSCOMMAND))
      if ((e.WParam & 0xFFF0) == SC_KEYMENU) names.push_back(e.Name);
    return names;
  };
  // The plain case first: pressed and released in one window with nothing between. It shows that
  // the empty lists expected below are due to the change of focus.
  FBackend->Activate(main);
  FBackend->TypeKey(VK_MENU);
  Pump();
  EXPECT_EQ(keyMenus(), std::vector<std::string>{"main"});

  struct TCase {
    const char* Name;
    // Runs with Alt held down, between its press in the dialog and its release in the main window.
    std::function<void()> Between;
  } cases[] = {
      // F4 went to the window manager, which closed the dialog; the main window took the focus.
      {"the focus went to another window of the program", [&] { FBackend->Activate(main); }},
      // Tab went to the window manager, which gave the focus to another program, then back.
      {"the focus went to another program and back", [&] {
         FBackend->ActivateOtherProgram();
         FBackend->Activate(main);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FBackend->Activate(dialog);
    FBackend->KeyDown(VK_MENU);
    // Delivers the press to the dialog before the focus moves; queued together, the two would not
    // test the change in between.
    Pump();
    c.Between();
    // Leaves only what the release itself causes in the log.
    FLog.clear();
    FBackend->KeyUp(VK_MENU);
    Pump();
    EXPECT_EQ(keyMenus(), std::vector<std::string>{});
  }
}

TEST_F(InputTest, ModifierKeysAreGenericInMessagesAndSidedInTheKeyState) {
  const HWND wnd = Top("w", TRect(0, 0, 100, 100));
  SetFocus(wnd);
  // The left Alt is a system key; the right one is AltGr (Ctrl+Alt), so its messages are not.
  struct TCase {
    // Key is pressed, Other is the same key on the other side and must stay up, and Generic is the
    // code the messages carry.
    uint16_t Key, Other, Generic;
    bool Right;
    uint32_t Down, Up;
  } cases[] = {
      {VK_LSHIFT, VK_RSHIFT, VK_SHIFT, false, WM_KEYDOWN, WM_KEYUP},
      {VK_RSHIFT, VK_LSHIFT, VK_SHIFT, true, WM_KEYDOWN, WM_KEYUP},
      {VK_LCONTROL, VK_RCONTROL, VK_CONTROL, false, WM_KEYDOWN, WM_KEYUP},
      {VK_RCONTROL, VK_LCONTROL, VK_CONTROL, true, WM_KEYDOWN, WM_KEYUP},
      {VK_LMENU, VK_RMENU, VK_MENU, false, WM_SYSKEYDOWN, WM_SYSKEYUP},
      {VK_RMENU, VK_LMENU, VK_MENU, true, WM_KEYDOWN, WM_KEYUP},
  };
  const LPARAM extended = LPARAM(1) << 24;
  // Looks for one key among the entries of a message. The right Alt brings a WM_KEYDOWN for Ctrl
  // as well, so counting the message alone would give two.
  const auto of = [this](uint32_t AMsg, WPARAM AKey) {
    std::vector<TEntry> entries = Entries(AMsg);
    std::erase_if(entries, [AKey](const TEntry& E) { return E.WParam != AKey; });
    return entries;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Key);
    FLog.clear();
    FBackend->KeyDown(c.Key);
    Pump();
    const std::vector<TEntry> downs = of(c.Down, c.Generic);
    ASSERT_EQ(downs.size(), 1u);
    // With the generic code in wParam, only this bit tells a window which side was pressed; it is
    // set for the right Shift too.
    EXPECT_EQ((downs[0].LParam & extended) != 0, c.Right);
    // The high bit means down, which makes the 16-bit state negative; hence the comparisons with
    // 0.
    EXPECT_LT(GetKeyState(c.Key), 0);
    EXPECT_LT(GetKeyState(c.Generic), 0);
    EXPECT_GE(GetKeyState(c.Other), 0);
    EXPECT_LT(GetAsyncKeyState(c.Key), 0);
    EXPECT_GE(GetAsyncKeyState(c.Other), 0);
    FBackend->KeyUp(c.Key);
    Pump();
    ASSERT_EQ(of(c.Up, c.Generic).size(), 1u);
    EXPECT_GE(GetKeyState(c.Key), 0);
    EXPECT_GE(GetKeyState(c.Generic), 0);
    // Matters for the right Alt, whose implied Ctrl must go up with it. Otherwise Ctrl would seem
    // held for good.
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  }
  // Both Shifts down: the generic one stays down until the last goes up.
  FBackend->KeyDown(VK_LSHIFT);
  // The generic state combines both sides: after the right Shift goes up, the left one still holds
  // it.
  FBackend->KeyDown(VK_RSHIFT);
  FBackend->KeyUp(VK_RSHIFT);
  Pump();
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  FBackend->KeyUp(VK_LSHIFT);
  Pump();
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

// Three views of the same keys. GetAsyncKeyState follows the input as it is read, while
// GetKeyState and GetShiftState change only as the messages are taken from the queue, so a handler
// sees the state that belongs to its message.
TEST_F(InputTest, KeyStateFollowsTheMessagesAndTheShiftStateTheKeysAndButtons) {
  const HWND wnd = Top("w", TRect(0, 0, 100, 100));
  SetFocus(wnd);
  FBackend->KeyDown(VK_LSHIFT);
  FBackend->KeyDown(VK_CONTROL);
  FBackend->Press(TPointerButton::Right, TPoint(10, 10));
  // Read and delivered, but not yet taken from the queue: only the asynchronous state knows.
  DeliverWithoutTaking();
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetAsyncKeyState(VK_RBUTTON), 0);
  // Exactly 0: neither down nor toggled, as the press is still waiting in the queue.
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  EXPECT_TRUE(GetShiftState() == TShiftState());
  Pump();
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
  EXPECT_TRUE(GetShiftState() == (TShiftState{ssShift, ssCtrl, ssRight}));
  FBackend->KeyDown(VK_MENU);
  FBackend->Press(TPointerButton::Middle, TPoint(10, 10));
  FBackend->Press(TPointerButton::Left, TPoint(10, 10));
  Pump();
  EXPECT_TRUE(GetShiftState() == (TShiftState{ssShift, ssCtrl, ssAlt, ssLeft, ssRight, ssMiddle}));
  // Messages a program posts itself change nothing of it.
  PostMessage(wnd, WM_LBUTTONUP, 0, 0);
  // The two top bits are set as in a real release, so the message looks like one in every way but
  // its origin. State therefore has to be updated from the injected input, not from any message
  // that passes.
  PostMessage(wnd, WM_KEYUP, VK_SHIFT, LPARAM(3) << 30);
  Pump();
  EXPECT_TRUE(GetShiftState() == (TShiftState{ssShift, ssCtrl, ssAlt, ssLeft, ssRight, ssMiddle}));
  FBackend->KeyUp(VK_LSHIFT);
  FBackend->KeyUp(VK_CONTROL);
  FBackend->KeyUp(VK_MENU);
  FBackend->Release(TPointerButton::Left, TPoint(10, 10));
  FBackend->Release(TPointerButton::Right, TPoint(10, 10));
  FBackend->Release(TPointerButton::Middle, TPoint(10, 10));
  Pump();
  EXPECT_TRUE(GetShiftState() == TShiftState());
  // A toggle key's low bit turns with each press.
  FBackend->TypeKey(VK_CAPITAL);
  Pump();
  // Exactly 1: toggled on and, since TypeKey also releases it, not down.
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 1);
  // A button released where nobody takes it, or released on a frame, is not held any longer.
  FBackend->Press(TPointerButton::Left, TPoint(10, 10));
  Pump();
  // The point lies outside the only window, so no window gets the release, yet the button must not
  // stay held.
  FBackend->Release(TPointerButton::Left, TPoint(150, 140));
  Pump();
  EXPECT_TRUE(GetShiftState() == TShiftState());
  // Answers HTCAPTION everywhere, so the button messages over it are non-client ones.
  const HWND framed = Top("framed", TRect(110, 0, 200, 100), {.HitTest = [](const TPoint&) { return HTCAPTION; }});
  (void)framed;
  FBackend->Click(TPoint(150, 50));
  Pump();
  EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
}

// ---- Focus and activation ----

TEST_F(InputTest, ClickActivationSequence) {
  // A click first asks the window whether it wants the activation, then activates, then moves the
  // focus, and only then delivers the press. A handler of WM_LBUTTONDOWN can thus rely on its
  // window being active.
  const HWND a = Top("a", TRect(0, 0, 100, 100));
  Top("b", TRect(100, 0, 200, 100));
  const std::vector<uint32_t> watched = {WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS,
                                         WM_MOUSEACTIVATE, WM_LBUTTONDOWN};
  FBackend->Press(TPointerButton::Left, TPoint(50, 50));
  Pump();
  // The program was not active before, so every top-level window hears WM_ACTIVATEAPP, b included.
  // The 2 in activate2 means activated by a click.
  EXPECT_EQ(Log(watched), (std::vector<std::string>{"a:mouseactivate", "a:app1", "b:app1", "a:ncactivate1",
                                                    "a:activate2", "a:setfocus", "a:ldown"}));
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  EXPECT_EQ(FBackend->InputFocus(), a);
  FBackend->Release(TPointerButton::Left, TPoint(50, 50));
  FLog.clear();
  FBackend->Press(TPointerButton::Left, TPoint(150, 50));
  Pump();
  // Within one program there is no WM_ACTIVATEAPP. The old window is deactivated before the new
  // one is activated, and the focus follows after both.
  EXPECT_EQ(Log(watched), (std::vector<std::string>{"b:mouseactivate", "a:ncactivate0", "a:activate0",
                                                    "b:ncactivate1", "b:activate2", "a:killfocus", "b:setfocus",
                                                    "b:ldown"}));
  // A press in the active window asks nothing.
  FBackend->Release(TPointerButton::Left, TPoint(150, 50));
  FLog.clear();
  FClock.Advance(1000);
  FBackend->Press(TPointerButton::Left, TPoint(150, 50));
  Pump();
  EXPECT_EQ(Log(watched), (std::vector<std::string>{"b:ldown"}));
}

TEST_F(InputTest, MouseActivateAnswers) {
  struct TCase {
    LRESULT Answer;
    // Activated and Delivered are independent, and the four answers cover their four combinations.
    bool Activated;
    bool Delivered;
  } cases[] = {{MA_ACTIVATE, true, true},
               {MA_ACTIVATEANDEAT, true, false},
               {MA_NOACTIVATE, false, true},
               {MA_NOACTIVATEANDEAT, false, false}};
  const HWND other = Top("other", TRect(100, 0, 200, 100));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answer);
    // Moves the activation away before every case, so an active wnd afterwards can only be due to
    // the click. It also relies on making a shown window not activating it.
    SetActiveWindow(other);
    const HWND wnd = Top("w", TRect(0, 0, 100, 100), {.MouseActivate = c.Answer});
    FLog.clear();
    FClock.Advance(1000);
    FBackend->Press(TPointerButton::Left, TPoint(50, 50));
    FBackend->Release(TPointerButton::Left, TPoint(50, 50));
    Pump();
    EXPECT_EQ(GetActiveWindow() == wnd, c.Activated);
    EXPECT_EQ(Entries(WM_LBUTTONDOWN).size(), c.Delivered ? 1u : 0u);
    // Otherwise the windows of earlier cases would pile up at the same place and under the same
    // name.
    DestroyWindow(wnd);
  }
}

// The window layer and the backend may disagree about the focus: the popup and its edit have it as
// far as the program knows, while the backend keeps its input focus on the owner. Key input
// arriving for the owner is then passed to the real focus.
TEST_F(InputTest, APopupTakesTheActivationWhileItsOwnerKeepsTheBackendFocus) {
  const HWND owner = Top("owner", TRect(0, 0, 100, 100));
  SetActiveWindow(owner);
  const HWND popup = Make("popup", WS_POPUP, TRect(20, 100, 80, 140), owner);
  const HWND edit = Make("edit", WS_CHILD, TRect(0, 0, 40, 20), popup);
  FLog.clear();
  // Focusing a child activates its top-level window first. That is why the popup briefly gets the
  // focus in the log below before it goes on to edit.
  SetFocus(edit);
  EXPECT_EQ(GetActiveWindow(), popup);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(FBackend->InputFocus(), owner);
  EXPECT_EQ(Log({WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS}),
            (std::vector<std::string>{"owner:activate0", "popup:activate1", "owner:killfocus", "popup:setfocus",
                                      "popup:killfocus", "edit:setfocus"}));
  // The backend reporting its focus on the owner again changes nothing; keys go to the popup's focus.
  FBackend->Activate(owner);
  Pump();
  // Taking the report at its word would deactivate the popup and so close a menu or a drop-down
  // list as soon as it opened.
  EXPECT_EQ(GetActiveWindow(), popup);
  FLog.clear();
  FBackend->TypeKey('Q', u"q");
  Pump();
  EXPECT_EQ(Log({WM_KEYDOWN, WM_CHAR}), (std::vector<std::string>{"edit:keydown", "edit:char"}));
  // Clicking the owner deactivates the popup.
  FLog.clear();
  FBackend->Click(TPoint(50, 50));
  Pump();
  // A click on the owner, unlike the mere report above, is a real change of activation.
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(Log({WM_ACTIVATE}), (std::vector<std::string>{"popup:activate0", "owner:activate2"}));

  // Another program taking the activation deactivates the popup too.
  SetFocus(edit);
  FLog.clear();
  FBackend->ActivateOtherProgram();
  Pump();
  // The active popup is deactivated, then every top-level window hears that the program lost the
  // activation, and the focus goes last.
  EXPECT_EQ(Log({WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}),
            (std::vector<std::string>{"popup:ncactivate0", "popup:activate0", "owner:app0", "popup:app0",
                                      "edit:killfocus"}));
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  // Keys go nowhere while another program has them.
  FLog.clear();
  FBackend->TypeKey('Q', u"q");
  Pump();
  EXPECT_TRUE(Entries(WM_KEYDOWN).empty());
  // Coming back activates and sends WM_ACTIVATEAPP first.
  FLog.clear();
  FBackend->Activate(owner);
  Pump();
  // The activation returns to the owner, the window the backend named, and not to the popup that
  // had it before.
  EXPECT_EQ(Log({WM_ACTIVATEAPP, WM_ACTIVATE}),
            (std::vector<std::string>{"owner:app1", "popup:app1", "owner:activate1"}));
}

// A window system that activates a window behind a modal dialog (a click on it under a window
// manager) sees the activation handed to the dialog, brought forward, as the platform does.
TEST_F(InputTest, ActivatingADisabledOwnerHandsTheActivationToItsEnabledPopup) {
  const HWND owner = Top("owner", TRect(0, 0, 200, 200));
  const HWND other = Top("other", TRect(300, 0, 400, 100));
  const HWND dialog = Make("dialog", WS_CAPTION | WS_VISIBLE, TRect(50, 50, 150, 150), owner);
  SetActiveWindow(dialog);
  // Disabling the owner is what makes the dialog modal; the hand-over depends on it.
  EnableWindow(owner, false);
  // Puts other on top without activating it, so that the dialog has to be brought forward and the
  // check of the stacking below means something.
  SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  FBackend->Activate(other);
  Pump();
  // The starting point has to be right: with the dialog still active, the hand-over would change
  // nothing and prove nothing.
  ASSERT_EQ(GetActiveWindow(), other);
  FLog.clear();
  FBackend->Activate(owner);
  Pump();
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_EQ(FBackend->InputFocus(), dialog);  // asked of the window system
  // GW_HWNDPREV gives the next window up in the stacking order.
  EXPECT_EQ(GetWindow(other, GW_HWNDPREV), dialog);  // above the window that was on top
  EXPECT_EQ(Log({WM_ACTIVATE}), (std::vector<std::string>{"other:activate0", "dialog:activate1"}));
  // The window system coming to the dialog changes nothing more.
  FLog.clear();
  // The backend answers the request for the dialog with a report of its own. Handling that as a
  // new activation would send the messages twice.
  FBackend->Activate(dialog);
  Pump();
  EXPECT_TRUE(Log({WM_ACTIVATE, WM_NCACTIVATE}).empty());
}

TEST_F(InputTest, FocusAndActivationLeaveAWindowThatGoes) {
  const HWND owner = Top("owner", TRect(0, 0, 100, 100));
  const HWND form = Make("form", WS_POPUP, TRect(100, 0, 200, 100), owner);
  const HWND edit = Make("edit", WS_CHILD, TRect(0, 0, 40, 20), form);
  SetFocus(edit);
  // Takes its child edit with it, so both the active window and the focus go at once. The owner
  // inherits both.
  DestroyWindow(form);
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(GetFocus(), owner);
  // Disabled windows and windows that never activate take neither.
  const HWND disabled = Make("disabled", WS_POPUP | WS_DISABLED, TRect(0, 0, 10, 10), nullptr);
  const HWND tool = Top("tool", TRect(0, 0, 10, 10), {}, WS_EX_NOACTIVATE);
  // Both calls return null on refusal, and the checks after them show that the owner kept what it
  // had.
  EXPECT_EQ(SetFocus(disabled), nullptr);
  EXPECT_EQ(SetActiveWindow(tool), nullptr);
  EXPECT_EQ(GetFocus(), owner);
  EXPECT_EQ(GetActiveWindow(), owner);
  // Hiding the active window hands the activation on; disabling the focus takes it away.
  const HWND dialog = Make("dialog", WS_POPUP, TRect(100, 0, 200, 100), owner);
  const HWND button = Make("button", WS_CHILD, TRect(0, 0, 40, 20), dialog);
  SetFocus(button);
  SetCapture(button);
  FLog.clear();
  EnableWindow(button, false);
  // EnableWindow sends all of this before it returns, so no Pump is needed. The capture is dropped
  // before the focus.
  EXPECT_EQ(Log({WM_CANCELMODE, WM_CAPTURECHANGED, WM_KILLFOCUS}),
            (std::vector<std::string>{"button:cancelmode", "button:capturechanged", "button:killfocus"}));
  // The focus goes to nobody, although the dialog remains active, as its deactivation below shows.
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  FLog.clear();
  ShowWindow(dialog, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(Log({WM_ACTIVATE}), (std::vector<std::string>{"dialog:activate0", "owner:activate1"}));
}

TEST_F(InputTest, ASentMessageObserverSeesActivationBeforeTheWindow) {
  const HWND wnd = Top("w", TRect(0, 0, 100, 100));
  std::vector<std::string> seen;
  // Notes the length of the log at the moment it is called, which is the index the next entry will
  // get.
  const uint32_t observer = AddSentMessageObserver([&](HWND, uint32_t AMsg, WPARAM, LPARAM) {
    if (AMsg == WM_ACTIVATE) seen.push_back("observer:" + std::to_string(FLog.size()));
  });
  FLog.clear();
  SetActiveWindow(wnd);
  // The observer refers to local variables of the test, so it must be removed before they go.
  RemoveSentMessageObserver(observer);
  const std::vector<TEntry> activates = Entries(WM_ACTIVATE);
  ASSERT_EQ(activates.size(), 1u);
  ASSERT_EQ(seen.size(), 1u);
  // When the observer saw it the window had not logged it yet.
  size_t index = 0;
  while (FLog[index].Msg != WM_ACTIVATE) ++index;
  // Equal numbers mean that nothing was logged between the observer's call and the window's own
  // entry. Called after the window, the observer would have noted a number at least one higher.
  EXPECT_EQ(seen[0], "observer:" + std::to_string(index));
}

// ---- Cursors ----

TEST_F(InputTest, SetCursorPassesUpToTheParentAndTheBackendShowsTheCursor) {
  // The pixels must match the size: 2 x 3 needs 6, and the call below with 5 is refused.
  const HCURSOR hand = CreateCursor(2, 3, TPoint(1, 2), std::vector<uint32_t>(6, 0xFF000000u));
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(hand->Width, 2);
  EXPECT_EQ(hand->Height, 3);
  EXPECT_EQ(hand->HotSpot, TPoint(1, 2));
  EXPECT_EQ(CreateCursor(2, 3, TPoint(), std::vector<uint32_t>(5)), nullptr);
  const HWND parent = Top("parent", TRect(0, 0, 100, 100), {.Cursor = hand});
  Make("child", WS_CHILD, TRect(10, 10, 50, 50), parent);
  FBackend->MovePointer(TPoint(20, 20));
  Pump();
  // The default handling asks the parent before a window sets a cursor of its own; the parent
  // answers, so the child's arrow is not used.
  EXPECT_EQ(Log({WM_SETCURSOR}), (std::vector<std::string>{"child:setcursor", "parent:setcursor"}));
  // The low word is the hit-test answer and the high word the message that caused the question.
  EXPECT_EQ(Entries(WM_SETCURSOR)[0].LParam, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), hand);
  EXPECT_EQ(FBackend->Cursor(), hand);
  EXPECT_FALSE(DestroyCursor(hand));  // shown
  // A window that leaves it to DefWindowProc gets the arrow.
  const HWND plain = Top("plain", TRect(100, 0, 200, 100));
  (void)plain;
  FBackend->MovePointer(TPoint(150, 20));
  Pump();
  EXPECT_EQ(GetCursor(), LoadCursor(IDC_ARROW));
  EXPECT_EQ(GetCursor()->Shape, u"default");
  // Possible now that the arrow is shown instead. The parent's answers still hold the handle, so
  // the pointer must not go back over that window afterwards.
  EXPECT_TRUE(DestroyCursor(hand));
  // Shared system cursors are not the program's to destroy.
  EXPECT_FALSE(DestroyCursor(LoadCursor(IDC_ARROW)));
  EXPECT_EQ(LoadCursor(12345), nullptr);
}

// ---- The caret ----

TEST_F(InputTest, TheCaretBlinksInvertedOnTheLoopsClock) {
  // The client needs a known colour, as the caret inverts what is beneath it: white turns black
  // and back.
  const HWND wnd = Top("w", TRect(0, 0, 100, 100), {.Color = clWhite});
  Pump();
  const uint32_t white = 0xFFFFFFFFu, black = 0xFF000000u;
  ASSERT_EQ(FBackend->WindowPixel(wnd, 10, 10), white);
  // 2 wide and 10 high: at (10, 10) it covers x 10 to 11 and y 10 to 19. So (11, 19) is its last
  // pixel and (12, 10) the first beside it.
  ASSERT_TRUE(CreateCaret(wnd, nullptr, 2, 10));
  SetCaretPos(10, 10);
  Pump();
  EXPECT_EQ(FBackend->WindowPixel(wnd, 10, 10), white);  // made hidden
  ShowCaret(wnd);
  Pump();
  EXPECT_EQ(FBackend->WindowPixel(wnd, 10, 10), black);
  EXPECT_EQ(FBackend->WindowPixel(wnd, 11, 19), black);
  EXPECT_EQ(FBackend->WindowPixel(wnd, 12, 10), white);
  // One millisecond short of the blink time must change nothing, and the one added next must turn
  // the caret off.
  FClock.Advance(GetCaretBlinkTime() - 1);
  Pump();
  EXPECT_EQ(FBackend->WindowPixel(wnd, 10, 10), black);
  FClock.Advance(1);
  Pump();
  EXPECT_EQ(FBackend->WindowPixel(wnd, 10, 10), white);
  FClock.Advance(GetCaretBlinkTime());
  Pump();
  EXPECT_EQ(FBackend->WindowPixel(wnd, 10, 10), black);
  // Painting over it leaves no stale inversion behind.
  InvalidateRect(wnd, nullptr, false);
  // The paint wipes the inverted pixels, so the caret has to be drawn again on top. If it were
  // still taken for drawn without that, the next blink would invert plain white and leave black
  // where white is expected.
  Pump();
  EXPECT_EQ(FBackend->WindowPixel(wnd, 10, 10), black);
  FClock.Advance(GetCaretBlinkTime());
  Pump();
  EXPECT_EQ(FBackend->WindowPixel(wnd, 10, 10), white);
  // Hiding counts.
  FClock.Advance(GetCaretBlinkTime());
  Pump();
  // Two hides need two shows. The single ShowCaret after them leaves one hide open, so the caret
  // stays away however much time passes.
  HideCaret(wnd);
  HideCaret(wnd);
  ShowCaret(wnd);
  Pump();
  EXPECT_EQ(FBackend->WindowPixel(wnd, 10, 10), white);
  FClock.Advance(GetCaretBlinkTime() * 3);
  Pump();
  EXPECT_EQ(FBackend->WindowPixel(wnd, 10, 10), white);
  ShowCaret(wnd);
  Pump();
  // Appears at once when the last hide is undone, without waiting for a blink.
  EXPECT_EQ(FBackend->WindowPixel(wnd, 10, 10), black);
  EXPECT_TRUE(DestroyCaret());
  Pump();
  EXPECT_EQ(FBackend->WindowPixel(wnd, 10, 10), white);
}

TEST_F(InputTest, ACaretMadeFromABitmapIsDrawnWithItsPixels) {
  const HWND wnd = Top("w", TRect(0, 0, 100, 100), {.Color = clOlive});
  Pump();
  const uint32_t olive = 0xFF808000u;
  ASSERT_EQ(FBackend->WindowPixel(wnd, 10, 10), olive);
  // 3 x 2: white, black, red over black, white, black. White inverts, black leaves the window's
  // pixel alone, a colour is XORed in.
  const uint32_t white = 0xFFFFFFFFu, black = 0xFF000000u, red = 0xFFFF0000u;
  // Row by row from the top, matching the top-down bitmap below: the first three go to y = 10 and
  // the last three to y = 11.
  const uint32_t picture[] = {white, black, red, black, white, black};
  void* bits = nullptr;
  const BITMAPINFO info = TopDownBitmapInfo(3, 2);
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits);
  std::memcpy(bits, picture, sizeof(picture));
  ASSERT_TRUE(CreateCaret(wnd, bitmap, 1, 1));  // the bitmap's size, not the one given
  DeleteObject(bitmap);                         // the caret keeps its own copy
  SetCaretPos(10, 10);
  ShowCaret(wnd);
  Pump();
  struct TCase {
    TPoint At;
    uint32_t Expected;
  };
  // The XOR touches only the colour and leaves alpha at FF: white turns 0xFF808000 into
  // 0xFF7F7FFF, and red turns it into 0xFF7F8000. The last two points lie just outside the 3 x 2
  // picture.
  const TCase cases[] = {
      {{10, 10}, olive ^ 0x00FFFFFFu},
      {{11, 10}, olive},
      {{12, 10}, olive ^ 0x00FF0000u},
      {{10, 11}, olive},
      {{11, 11}, olive ^ 0x00FFFFFFu},
      {{12, 11}, olive},
      {{13, 10}, olive},
      {{10, 12}, olive},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FBackend->WindowPixel(wnd, c.At.X, c.At.Y), c.Expected) << c.At.X << "," << c.At.Y;
  // Blinking off puts every pixel back.
  FClock.Advance(GetCaretBlinkTime());
  Pump();
  // Applying the same XOR a second time restores the background, so no copy of it is needed for
  // the comparison.
  for (const TCase& c : cases) EXPECT_EQ(FBackend->WindowPixel(wnd, c.At.X, c.At.Y), olive) << c.At.X << "," << c.At.Y;
  EXPECT_TRUE(DestroyCaret());
}

// ---- Monitors, the pointer, settings, the bell ----

TEST_F(InputTest, MonitorsNearestAndPrimary) {
  // Each entry has the whole area, the work area and whether it is the primary one. The second is
  // the primary although it does not start at the origin, so code taking the first for the primary
  // fails here.
  FBackend->SetMonitors({{TRect(0, 0, 100, 100), TRect(0, 0, 100, 90), false},
                         {TRect(100, 0, 300, 150), TRect(100, 0, 300, 150), true}});
  Pump();
  const std::vector<HMONITOR> monitors = EnumDisplayMonitors();
  ASSERT_EQ(monitors.size(), 2u);
  // The flag matters only for a point on no monitor. For (90, 140) the second monitor is 10 away
  // across, the first about 40 up. With INT32_MIN the distance across is 2^31 or more, so it must
  // be worked out in more than 32 bits.
  struct TCase {
    TPoint At;
    uint32_t Flags;
    HMONITOR Expected;
  } cases[] = {
      {TPoint(50, 50), MONITOR_DEFAULTTONULL, monitors[0]},
      {TPoint(50, 120), MONITOR_DEFAULTTONULL, nullptr},
      {TPoint(50, 120), MONITOR_DEFAULTTONEAREST, monitors[0]},
      {TPoint(90, 140), MONITOR_DEFAULTTONEAREST, monitors[1]},  // 10 from the first, 0 across to the second
      {TPoint(-500, 500), MONITOR_DEFAULTTOPRIMARY, monitors[1]},
      {TPoint(400, 10), MONITOR_DEFAULTTONEAREST, monitors[1]},
      {TPoint(INT32_MIN, INT32_MAX), MONITOR_DEFAULTTONEAREST, monitors[0]},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.At.X << "," << c.At.Y);
    EXPECT_EQ(MonitorFromPoint(c.At, c.Flags), c.Expected);
  }
  // 100 wide, of which 40 lie on the first monitor and 60 on the second; the larger share decides.
  const HWND wnd = Top("w", TRect(60, 10, 160, 50));  // mostly on the second
  EXPECT_EQ(MonitorFromWindow(wnd, MONITOR_DEFAULTTONULL), monitors[1]);
  MONITORINFO info;
  ASSERT_TRUE(GetMonitorInfo(monitors[0], info));
  EXPECT_EQ(info.rcWork, TRect(0, 0, 100, 90));
  EXPECT_EQ(info.dwFlags, 0u);
  // The size of the primary monitor alone, 300 - 100, not of both together.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 200);
  // The display changing reaches the windows and the screen DC's DPI.
  FLog.clear();
  const HWND messages = CreateWindow(u"Input", u"", true);
  // Named by hand because it is not made by Make; its entries would otherwise read "?".
  FNames[messages] = "messages";
  FBackend->SetDPI(144);
  Pump();
  // The numbers are WM_DISPLAYCHANGE (126) and WM_SETTINGCHANGE (26), which Name has no words for.
  // Each window gets both before the next one is told.
  EXPECT_EQ(Log({WM_DISPLAYCHANGE, WM_SETTINGCHANGE}),
            (std::vector<std::string>{"w:126", "w:26", "messages:126", "messages:26"}));
  EXPECT_EQ(GetDpiForMonitor(monitors[0]), 144);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 144);
  ReleaseDC(nullptr, screen);
}

TEST_F(InputTest, PointerSettingsAndBeeps) {
  FBackend->MovePointer(TPoint(33, 44));
  TPoint p;
  ASSERT_TRUE(GetCursorPos(p));
  EXPECT_EQ(p, TPoint(33, 44));
  EXPECT_EQ(GetSystemMetrics(SM_CXDRAG), 4);
  EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 4);
  EXPECT_EQ(GetSystemMetrics(SM_CYCURSOR), 32);
  EXPECT_EQ(GetDoubleClickTime(), 500u);
  // The variables start with values other than the expected ones, so a call that succeeds without
  // writing anything is noticed.
  uint32_t lines = 0, delay = 0;
  bool animation = true;
  EXPECT_TRUE(SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_TRUE(SystemParametersInfo(SPI_GETMENUSHOWDELAY, 0, &delay, 0));
  EXPECT_TRUE(SystemParametersInfo(SPI_GETDROPSHADOW, 0, &animation, 0));
  EXPECT_EQ(lines, 3u);
  EXPECT_EQ(delay, 400u);
  EXPECT_FALSE(animation);
  MessageBeep(0);
  MessageBeep(0);
  EXPECT_EQ(FBackend->Bells(), 2);
}

}  // namespace

TEST_F(InputTest, RefusedGrabLosesTheCaptureAtOnce) {
  const HWND a = Top("a", TRect(0, 0, 100, 100));
  FBackend->RefuseGrabs(true);
  FLog.clear();
  // Returns the previous holder, which is none, so the result does not tell that the grab failed;
  // a caller has to ask GetCapture.
  EXPECT_EQ(SetCapture(a), nullptr);
  // The window hears that it holds no capture, as for any other loss.
  EXPECT_EQ(GetCapture(), nullptr);
  ASSERT_EQ(Entries(WM_CAPTURECHANGED).size(), 1u);
  EXPECT_EQ(Entries(WM_CAPTURECHANGED)[0].Name, "a");
  // 0, as no other window took the capture. It was sent within SetCapture, before any Pump.
  EXPECT_EQ(Entries(WM_CAPTURECHANGED)[0].LParam, 0);
  EXPECT_FALSE(FBackend->Grabbed());
  FBackend->RefuseGrabs(false);
  SetCapture(a);
  // A refusal leaves nothing behind: the same window can capture once grabs are granted again.
  EXPECT_EQ(GetCapture(), a);
  EXPECT_TRUE(FBackend->Grabbed());
}

TEST_F(InputTest, DpiChangeOffersEveryTopLevelItsRectangleScaledFromItsCorner) {
  // From 96 to 144 DPI the size grows by half while the corner stays. For a, 100 x 50 becomes 150
  // x 75, which gives (10, 20, 160, 95). For b, 61 x 1 becomes 91.5 x 1.5 and is rounded up to 92
  // x 2, so the corner at -30 gives a right edge of 62.
  const HWND a = Top("a", TRect(10, 20, 110, 70));
  const HWND b = Top("b", TRect(-30, 5, 31, 6));
  std::vector<std::tuple<HWND, WPARAM, TRect>> offered;
  const uint32_t observer = AddSentMessageObserver([&](HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
    // lParam points to a rectangle that is only good during the message, so its value is copied.
    // wParam carries the DPI of both axes, one in each half.
    if (AMsg == WM_DPICHANGED) offered.emplace_back(AWnd, AWParam, *reinterpret_cast<const TRect*>(ALParam));
  });
  FBackend->SetDPI(144);
  Pump();
  EXPECT_EQ(offered, (std::vector<std::tuple<HWND, WPARAM, TRect>>{{a, MAKEWPARAM(144, 144), TRect(10, 20, 160, 95)},
                                                                   {b, MAKEWPARAM(144, 144), TRect(-30, 5, 62, 7)}}));
  // The same DPI again is no change.
  offered.clear();
  FBackend->SetDPI(144);
  Pump();
  EXPECT_TRUE(offered.empty());
  RemoveSentMessageObserver(observer);
}
