/*
 * Drives the window layer through its Win32-style calls on a headless backend and compares three
 * views of the result: the messages the windows received, what the query functions answer, and
 * what the backend was told. Windows made with Make share a procedure that logs each message under
 * the window's name, and tests clear that log to look at one step alone. Sent messages arrive
 * within the call, while posted ones and painting wait for Pump. The functions starting with
 * Backend play the other direction, reporting what a window manager did to a window.
 */
#include <gtest/gtest.h>

#include "Platform/Graphics/Colors.h"
#include "WindowFixture.h"

using WindowTree = WindowFixture;

TEST_F(WindowTree, CreationAndDestructionMessagesInOrderAndHandlesNeverReused) {
  const HWND form = Make("form", WS_POPUP, TRect(0, 0, 50, 50), nullptr);
  const HWND child = Make("child", WS_CHILD, TRect(1, 2, 11, 12), form);
  const HWND owned = Make("owned", WS_POPUP, TRect(5, 5, 25, 25), form);
  // The names are "?" because Make records a window's name only after CreateWindowEx returns, and
  // these messages arrive during that call.
  EXPECT_EQ(Log({WM_CREATE, WM_SIZE, WM_MOVE}),
            (std::vector<std::string>{"?:create", "?:size", "?:move", "?:create", "?:size", "?:move", "?:create",
                                      "?:size", "?:move"}));
  FLog.clear();
  EXPECT_TRUE(DestroyWindow(form));
  // An owned window is torn down completely before its owner hears anything. A child is different:
  // it gets WM_DESTROY after its parent but WM_NCDESTROY before it, so the parent's WM_NCDESTROY
  // comes last of all.
  EXPECT_EQ(Log({WM_DESTROY, WM_NCDESTROY}),
            (std::vector<std::string>{"owned:destroy", "owned:ncdestroy", "form:destroy", "child:destroy",
                                      "child:ncdestroy", "form:ncdestroy"}));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(owned));
  EXPECT_EQ(FBackend->Window(form), nullptr);
  // Made after three handles were freed, so a layer that recycled them would show it here. Code
  // that still holds an old handle must not reach a new window through it.
  const HWND again = Make("again", WS_POPUP, TRect(0, 0, 5, 5), nullptr);
  EXPECT_NE(again, form);
  EXPECT_NE(again, child);
  EXPECT_NE(again, owned);
}

TEST_F(WindowTree, ARefusingCreateLeavesNoWindow) {
  // Answering WM_CREATE with -1 refuses the window: CreateWindowEx returns null, and nothing may
  // stay behind in the backend's stack.
  RegisterClass(u"Refusing", TWindowProc::FromCallable([](HWND, uint32_t AMsg, WPARAM, LPARAM) -> LRESULT {
                  return AMsg == WM_CREATE ? -1 : 0;
                }));
  EXPECT_EQ(CreateWindowEx(0, u"Refusing", u"", WS_POPUP, 0, 0, 10, 10, nullptr), nullptr);
  EXPECT_TRUE(FBackend->Stack().empty());
  EXPECT_EQ(CreateWindowEx(0, u"Painted", u"", WS_CHILD, 0, 0, 10, 10, nullptr), nullptr);  // a child needs a parent
}

TEST_F(WindowTree, RectanglesAndPointMappingThroughNestedChildren) {
  const HWND form = Make("form", WS_POPUP, TRect(100, 50, 400, 250), nullptr, {clNone, clNone, 3});
  const HWND panel = Make("panel", WS_CHILD, TRect(10, 20, 110, 100), form, {clNone, clNone, 1});
  const HWND button = Make("button", WS_CHILD, TRect(5, 6, 35, 36), panel);
  TRect r;
  ASSERT_TRUE(GetWindowRect(button, r));
  // Child positions count from the parent's client area, which starts inside its frame. The form
  // at (100, 50) with inset 3 has its client origin at (103, 53), which puts the panel at (113,
  // 73). The panel's inset of 1 moves its client origin to (114, 74), and the button at (5, 6)
  // lands on (119, 80).
  EXPECT_EQ(r, TRect(119, 80, 149, 110));
  ASSERT_TRUE(GetWindowRect(panel, r));
  EXPECT_EQ(r, TRect(113, 73, 213, 153));
  GetClientRect(panel, r);
  // A client rectangle starts at (0, 0) and loses the inset on both sides: 100 - 2 by 80 - 2.
  EXPECT_EQ(r, TRect(0, 0, 98, 78));

  struct TCase {
    HWND From, To;
    TPoint Expected;  // where (0, 0) goes
  };
  // A null window stands for the screen. From button to form the offset is the button's screen
  // corner less the form's client origin: (119 - 103, 80 - 53) = (16, 27), and the opposite
  // direction negates it.
  const TCase cases[] = {{button, nullptr, {119, 80}}, {button, panel, {5, 6}},      {button, form, {16, 27}},
                         {form, button, {-16, -27}},   {nullptr, form, {-103, -53}}, {panel, panel, {0, 0}}};
  for (const TCase& c : cases) {
    TPoint p;
    // The return value packs the same offset into two 16-bit halves. They have to be read back as
    // signed, or -16 would come out as 65520.
    const int32_t packed = MapWindowPoints(c.From, c.To, &p, 1);
    EXPECT_EQ(p, c.Expected);
    EXPECT_EQ(GET_X_LPARAM(packed), c.Expected.X);
    EXPECT_EQ(GET_Y_LPARAM(packed), c.Expected.Y);
  }
  TPoint p(119, 80);
  ScreenToClient(button, p);
  EXPECT_EQ(p, TPoint(0, 0));
  SetWindowPos(form, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_TRUE(GetWindowRect(button, r));
  // Only the form was moved, by (-100, -50), and the button's screen rectangle follows by the same
  // amount.
  EXPECT_EQ(r, TRect(19, 30, 49, 60));
  // An unknown handle fails and also resets the rectangle, so a caller that ignores the result
  // does not go on with the previous window's numbers.
  EXPECT_FALSE(GetWindowRect(reinterpret_cast<HWND>(0xDEAD), r));
  EXPECT_EQ(r, TRect());
}

TEST_F(WindowTree, ZOrderOwnersAndTopmost) {
  const HWND a = Make("a", WS_POPUP, TRect(0, 0, 10, 10), nullptr);
  const HWND pinned = Make("pinned", WS_POPUP, TRect(0, 0, 10, 10), nullptr, {}, WS_EX_TOPMOST);
  const HWND b = Make("b", WS_POPUP, TRect(0, 0, 10, 10), nullptr);
  const HWND menu = Make("menu", WS_POPUP, TRect(0, 0, 10, 10), a);
  // The stack lists windows from bottom to top. The pinned window was created before b and menu
  // yet stays above them, because topmost windows form a band of their own over the normal ones.
  EXPECT_EQ(FBackend->Stack(), (std::vector<HWND>{a, b, menu, pinned}));
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // its owned window comes along
  // Raising a takes it over b but only to the top of the normal band, with its owned menu still
  // above it and the pinned window above both.
  EXPECT_EQ(FBackend->Stack(), (std::vector<HWND>{b, a, menu, pinned}));
  SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // HWND_TOPMOST moves b into the upper band and to its top, over the window already pinned there.
  // The extended style and the backend's hint have to change along with the order.
  EXPECT_EQ(FBackend->Stack(), (std::vector<HWND>{a, menu, pinned, b}));
  EXPECT_TRUE(GetWindowLong(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(FBackend->Window(b)->Hints.Topmost);
  SetWindowPos(b, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // Leaving the topmost band puts b at the top of the normal windows, not back in its old place at
  // the bottom.
  EXPECT_EQ(FBackend->Stack(), (std::vector<HWND>{a, menu, b, pinned}));
  // For a popup with an owner, GetParent answers the owner, although the menu is no child of a.
  EXPECT_EQ(GetParent(menu), a);
  EXPECT_EQ(GetWindow(menu, GW_OWNER), a);

  const HWND first = Make("first", WS_CHILD, TRect(0, 0, 5, 5), a);
  const HWND second = Make("second", WS_CHILD, TRect(0, 0, 5, 5), a);
  // A new child goes on top of its siblings. GW_CHILD gives the topmost child and GW_HWNDNEXT the
  // one below it, so the later window is found first.
  EXPECT_EQ(GetWindow(a, GW_CHILD), second);
  EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), first);
  SetWindowPos(first, second, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // below the second: unchanged
  EXPECT_EQ(GetWindow(a, GW_CHILD), second);
  SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(a, GW_CHILD), first);
  EXPECT_TRUE(IsChild(a, first));
  EXPECT_EQ(GetAncestor(first, GA_ROOT), a);
}

TEST_F(WindowTree, SetWindowPosMessagesAndAChangingHandlerThatAltersThePlace) {
  const HWND form = Make("form", WS_POPUP, TRect(0, 0, 50, 40), nullptr);
  FLog.clear();
  SetWindowProc(form,
                TWindowProc::FromCallable([this](HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
                  // This procedure replaces the fixture's, which did the logging, so it has to
                  // write to the log itself.
                  FLog.emplace_back("form", AMsg);
                  // The handler edits the WINDOWPOS in place, and the layer must use the edited
                  // values: the call asks for 60 x 45 and the window ends up 70 x 45.
                  if (AMsg == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(ALParam)->cx = 70;
                  if (AMsg == WM_SIZE) {
                    EXPECT_EQ(ALParam, MAKELPARAM(70, 45));
                  }
                  return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
                }));
  SetWindowPos(form, nullptr, 0, 0, 60, 45, SWP_NOMOVE | SWP_NOZORDER);
  // WM_MOVE is asked for in the filter but expected to be absent, since the position did not
  // change. The client area is worked out between the changing and changed messages, so the size
  // reported afterwards is already the final one.
  EXPECT_EQ(Log({WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}),
            (std::vector<std::string>{"form:changing", "form:nccalcsize", "form:changed", "form:size"}));
  TRect r;
  GetWindowRect(form, r);
  EXPECT_EQ(r, TRect(0, 0, 70, 45));
  EXPECT_EQ(FBackend->Window(form)->Rect, r);
}

TEST_F(WindowTree, ShowEnableTextAndStyles) {
  const HWND form = Make("form", WS_POPUP, TRect(0, 0, 50, 40), nullptr);
  const HWND child = Make("child", WS_CHILD | WS_VISIBLE, TRect(0, 0, 5, 5), form);
  EXPECT_FALSE(IsWindowVisible(child));  // its parent is hidden
  FLog.clear();
  // ShowWindow returns whether the window was visible before, not whether it succeeded: false on
  // the first call, true on the second. The second changes nothing, so only one WM_SHOWWINDOW is
  // logged.
  EXPECT_FALSE(ShowWindow(form, SW_SHOW));
  EXPECT_TRUE(ShowWindow(form, SW_SHOW));
  EXPECT_EQ(Log({WM_SHOWWINDOW}), (std::vector<std::string>{"form:show"}));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_TRUE(FBackend->Window(form)->Visible);

  // EnableWindow returns whether the window was disabled before the call. False here means it had
  // been enabled, and true on the next line means the first call took effect.
  EXPECT_FALSE(EnableWindow(child, false));
  EXPECT_TRUE(EnableWindow(child, true));
  EXPECT_TRUE(IsWindowEnabled(child));

  SetWindowText(form, u"Title");
  EXPECT_EQ(GetWindowText(form), u"Title");
  EXPECT_EQ(FBackend->Window(form)->Title, u"Title");
  char16_t buffer[4];
  // The size of 4 includes the terminator, so three characters of the title fit, and the result
  // counts only those three.
  EXPECT_EQ(SendMessage(form, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 3);
  EXPECT_EQ(UnicodeString(buffer), u"Tit");

  RegisterClass(u"Clicks", {}, CS_DBLCLKS);
  const HWND clicks = CreateWindowEx(WS_EX_NOACTIVATE, u"Clicks", u"", WS_POPUP, 0, 0, 5, 5, nullptr);
  EXPECT_EQ(GetClassStyle(clicks), CS_DBLCLKS);
  EXPECT_TRUE(FBackend->Window(clicks)->Hints.NoActivate);
  // Setting the extended style replaces it whole. WS_EX_NOACTIVATE is not in the new value, so its
  // hint must be withdrawn when the new one is given.
  SetWindowLong(clicks, GWL_EXSTYLE, WS_EX_APPWINDOW);
  EXPECT_TRUE(FBackend->Window(clicks)->Hints.AppWindow);
  EXPECT_FALSE(FBackend->Window(clicks)->Hints.NoActivate);
}

TEST_F(WindowTree, SentMessageObserversSeeSentMessagesBeforeTheProcedure) {
  const HWND form = Make("form", WS_POPUP, TRect(0, 0, 50, 40), nullptr);
  FLog.clear();
  // The observer writes to the same log as the window procedure, so the order of the entries
  // proves that it runs first.
  const uint32_t observer = AddSentMessageObserver(
      [this](HWND AWnd, uint32_t AMsg, WPARAM, LPARAM) { FLog.emplace_back("observer:" + FNames[AWnd], AMsg); });
  SendMessage(form, WM_USER + 1, 0, 0);
  PostMessage(form, WM_USER + 2, 0, 0);  // posted: not observed
  Pump();
  ShowWindow(form, SW_SHOW);  // the layer's own sends are observed too
  EXPECT_EQ(
      Log({WM_USER + 1, WM_USER + 2, WM_SHOWWINDOW}),
      (std::vector<std::string>{"observer:form:1025", "form:1025", "form:1026", "observer:form:show", "form:show"}));
  EXPECT_TRUE(RemoveSentMessageObserver(observer));
  // An observer's number is spent once it is removed, so a second removal reports false.
  EXPECT_FALSE(RemoveSentMessageObserver(observer));
  FLog.clear();
  SendMessage(form, WM_USER + 1, 0, 0);
  EXPECT_EQ(Log({WM_USER + 1}), (std::vector<std::string>{"form:1025"}));
}

TEST_F(WindowTree, ScrollInformationIsKeptPerWindowAndClamped) {
  const HWND a = Make("a", WS_POPUP, TRect(0, 0, 50, 40), nullptr);
  const HWND b = Make("b", WS_POPUP, TRect(0, 0, 50, 40), nullptr);
  SCROLLINFO info;
  // A window whose scroll bar was never set has nothing to report, and the query fails instead of
  // answering zeros.
  EXPECT_FALSE(GetScrollInfo(a, SB_VERT, info));

  struct TCase {
    uint32_t Mask;
    int32_t Min, Max;
    uint32_t Page;
    int32_t Pos;
    uint32_t ExpectedPage;
    int32_t ExpectedPos;
    bool Shown, Disabled;
  };
  // The rows run in order on the same scroll bar, and the last depends on the one before it. The
  // highest position is Max - Page + 1, so with 0 to 99 and a page of 10 it is 90, and 95 is cut
  // to that. A page of 500 is cut to the 100 units in the range, which leaves 0 as the only
  // position. The last row sets just the position, so its zero range is ignored and 30 is held to
  // the 10 kept from the inverted range.
  const TCase cases[] = {
      {SIF_ALL, 0, 99, 10, 50, 10, 50, true, false},
      {SIF_ALL, 0, 99, 10, 95, 10, 90, true, false},  // the last page's start
      {SIF_ALL, 0, 99, 10, -5, 10, 0, true, false},
      {SIF_ALL, 0, 99, 500, 7, 100, 0, false, false},  // page beyond the range: cannot scroll
      {SIF_ALL | SIF_DISABLENOSCROLL, 0, 99, 500, 7, 100, 0, true, true},
      {SIF_ALL, 10, 5, 0, 3, 0, 10, false, false},  // an inverted range collapses to its minimum
      {SIF_POS, 0, 0, 0, 30, 0, 10, false, false},  // only the position: clamped to what is kept
  };
  for (const TCase& c : cases) {
    SCROLLINFO set;
    set.fMask = c.Mask;
    set.nMin = c.Min, set.nMax = c.Max, set.nPage = c.Page, set.nPos = c.Pos;
    // SetScrollInfo returns the position after clamping, which may differ from the one passed in.
    EXPECT_EQ(SetScrollInfo(a, SB_VERT, set, true), c.ExpectedPos);
    SCROLLINFO got;
    got.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(a, SB_VERT, got));
    EXPECT_EQ(got.nPage, c.ExpectedPage);
    EXPECT_EQ(got.nPos, c.ExpectedPos);
    SCROLLBARINFO bar;
    ASSERT_TRUE(GetScrollBarInfo(a, OBJID_VSCROLL, bar));
    // A bar that cannot scroll is hidden, unless SIF_DISABLENOSCROLL was given: then it stays
    // shown but unavailable.
    EXPECT_EQ((bar.rgstate[0] & STATE_SYSTEM_INVISIBLE) == 0, c.Shown) << c.Pos;
    EXPECT_EQ((bar.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) != 0, c.Disabled) << c.Pos;
    EXPECT_TRUE(bar.rcScrollBar.IsEmpty());
  }
  // The track position is kept apart and clamped the same way; the other window is untouched.
  info = SCROLLINFO();
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_TRACKPOS;
  info.nMax = 20, info.nPage = 5, info.nTrackPos = 40;
  SetScrollInfo(a, SB_HORZ, info, false);
  SCROLLINFO got;
  got.fMask = SIF_TRACKPOS;
  GetScrollInfo(a, SB_HORZ, got);
  // 20 - 5 + 1 = 16 is the last position a page of 5 can start from, so the track position 40
  // stops there.
  EXPECT_EQ(got.nTrackPos, 16);
  EXPECT_TRUE(GetWindowLong(a, GWL_STYLE) & WS_HSCROLL);
  EXPECT_FALSE(GetScrollInfo(b, SB_HORZ, got));
  EXPECT_TRUE(EnableScrollBar(a, SB_HORZ, ESB_DISABLE_BOTH));
  // The result tells whether anything changed, so repeating the same request returns false.
  EXPECT_FALSE(EnableScrollBar(a, SB_HORZ, ESB_DISABLE_BOTH));
  SCROLLBARINFO bar;
  GetScrollBarInfo(a, OBJID_HSCROLL, bar);
  EXPECT_TRUE(bar.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
}

TEST_F(WindowTree, PlacementKeepsTheNormalRectangleThroughMaximiseMinimiseAndRestore) {
  // The work area is 10 pixels lower than the 200 x 150 screen, so the maximised rectangle shows
  // which of the two was used.
  FBackend->SetWorkArea(TRect(0, 0, 200, 140));
  const HWND form = Make("form", WS_POPUP | WS_VISIBLE, TRect(10, 20, 60, 60), nullptr);
  ShowWindow(form, SW_MAXIMIZE);
  TRect r;
  GetWindowRect(form, r);
  EXPECT_EQ(r, TRect(0, 0, 200, 140));
  WINDOWPLACEMENT placement;
  ASSERT_TRUE(GetWindowPlacement(form, placement));
  EXPECT_EQ(placement.showCmd, uint32_t(SW_SHOWMAXIMIZED));
  // The normal rectangle is still the one from before maximising. It is the only record of where
  // the window should return to.
  EXPECT_EQ(placement.rcNormalPosition, TRect(10, 20, 60, 60));

  std::vector<WPARAM> sizes;
  SetWindowProc(form, TWindowProc::FromCallable([&sizes](HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
                  if (AMsg == WM_SIZE) sizes.push_back(AWParam);
                  return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
                }));
  ShowWindow(form, SW_MINIMIZE);
  EXPECT_EQ(sizes, std::vector<WPARAM>{SIZE_MINIMIZED});
  // The recording procedure holds the local vector by reference, and this test does not destroy
  // the form, so the procedure is taken off before the vector goes out of scope.
  SetWindowProc(form, {});
  EXPECT_FALSE(FBackend->Window(form)->Visible);
  GetWindowPlacement(form, placement);
  EXPECT_EQ(placement.showCmd, uint32_t(SW_SHOWMINIMIZED));
  // The flag remembers that the window was maximised when it was minimised. SW_RESTORE goes by it,
  // while SW_SHOWNORMAL further down returns to the normal rectangle.
  EXPECT_EQ(placement.flags, WPF_RESTORETOMAXIMIZED);
  ShowWindow(form, SW_RESTORE);  // back to maximised, as it was
  EXPECT_TRUE(FBackend->Window(form)->Visible);
  GetWindowRect(form, r);
  EXPECT_EQ(r, TRect(0, 0, 200, 140));
  ShowWindow(form, SW_SHOWNORMAL);
  GetWindowRect(form, r);
  EXPECT_EQ(r, TRect(10, 20, 60, 60));

  // Reuses the structure filled while minimised, so the command and the flags have to be reset as
  // well as the rectangle.
  placement.showCmd = SW_SHOWNORMAL;
  placement.flags = 0;
  placement.rcNormalPosition = TRect(30, 30, 90, 80);
  SetWindowPlacement(form, placement);
  GetWindowRect(form, r);
  EXPECT_EQ(r, TRect(30, 30, 90, 80));
  EXPECT_EQ(FBackend->Window(form)->Rect, r);
}

TEST_F(WindowTree, TheBackendReportsMovesExposuresAndCloseRequests) {
  const HWND form = Make("form", WS_POPUP | WS_VISIBLE, TRect(10, 20, 60, 60), nullptr, {clRed});
  Pump();
  // Acts as the window manager moving and resizing the form. The layer has to take the rectangle
  // over as its own.
  BackendWindowConfigured(form, TRect(0, 0, 80, 50));
  TRect r;
  GetWindowRect(form, r);
  EXPECT_EQ(r, TRect(0, 0, 80, 50));
  Pump();
  // (79, 49) is the last pixel of the new 80 x 50 size and lay outside the old 50 x 40 one, so it
  // is red only if the grown area was painted.
  EXPECT_EQ(FBackend->WindowPixel(form, 79, 49), Argb(clRed));
  FBackend->ClearPresents();
  FClock.Advance(7);
  BackendWindowExposed(form, TRect(0, 0, 5, 5));
  // The exposed part is presented within the call, before any Pump, and covers only the damage.
  // The clock starts at 5000 and was advanced by 7, hence the time 5007.
  ASSERT_EQ(FBackend->Presents().size(), 1u);
  EXPECT_EQ(FBackend->Presents()[0].Damage, TRect(0, 0, 5, 5));
  EXPECT_EQ(FBackend->Presents()[0].Time, 5007u);
  // The request takes effect once the queue is pumped. The fixture's procedure leaves closing to
  // DefWindowProc, which destroys the window.
  BackendCloseRequested(form);
  Pump();
  EXPECT_FALSE(IsWindow(form));
}

TEST_F(WindowTree, AClientAreaAnsweredOutsideTheWindowIsKeptInsideIt) {
  const HWND form = Make("form", WS_POPUP, TRect(0, 0, 50, 40), nullptr);
  SetWindowProc(form,
                TWindowProc::FromCallable([](HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
                  if (AMsg == WM_NCCALCSIZE && AWParam) {
                    TRect& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(ALParam)->rgrc[0];
                    // For the 50 x 40 window this answers left -10, top 5, right 60, bottom 2. The
                    // sides are cut back to 0 and 50, and the bottom is raised to the top, which
                    // leaves a client area 50 wide and 0 high that starts at (0, 5).
                    r = TRect(r.Left - 10, r.Top + 5, r.Right + 10, r.Top + 2);  // wider, and inverted
                    return 0;
                  }
                  return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
                }));
  // Nothing moves or changes size, so SWP_FRAMECHANGED is what makes the layer ask for the client
  // area again through the new procedure.
  SetWindowPos(form, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  TRect client;
  GetClientRect(form, client);
  EXPECT_EQ(client, TRect(0, 0, 50, 0));
  TPoint origin;
  ClientToScreen(form, origin);
  EXPECT_EQ(origin, TPoint(0, 5));
}

TEST_F(WindowTree, ReparentingMovesAWindowBetweenTheScreenAndAParent) {
  const HWND form = Make("form", WS_POPUP | WS_VISIBLE, TRect(10, 10, 60, 60), nullptr, {clRed});
  const HWND tool = Make("tool", WS_POPUP | WS_VISIBLE, TRect(5, 5, 15, 15), nullptr, {clBlue});
  Pump();
  // SetParent returns the previous parent, which is null for a window that stood on the screen.
  EXPECT_EQ(SetParent(tool, form), nullptr);
  EXPECT_EQ(FBackend->Window(tool), nullptr);  // no backend window for a child
  EXPECT_EQ(GetParent(tool), form);
  SetParent(form, tool);  // refused: a window never goes under its own child...
  SetParent(tool, tool);  // ...or itself
  EXPECT_EQ(GetAncestor(form, GA_PARENT), nullptr);
  EXPECT_EQ(GetAncestor(tool, GA_PARENT), form);
  Pump();
  EXPECT_EQ(FBackend->WindowPixel(form, 5, 5), Argb(clBlue));  // at (5, 5) of the form's client area
  EXPECT_EQ(SetParent(tool, nullptr), form);
  Pump();
  // The tool has left the form, so the area it covered must be painted again in the form's own
  // red.
  EXPECT_EQ(FBackend->WindowPixel(form, 5, 5), Argb(clRed));
  // Back on the screen the window needs a backend window again, and it must be shown at once
  // because the tool was visible all along.
  ASSERT_NE(FBackend->Window(tool), nullptr);
  EXPECT_TRUE(FBackend->Window(tool)->Visible);
}

TEST_F(WindowTree, BackendHearsTheFrameAndStateAWindowManagerNeeds) {
  RegisterClass(u"NoClose", {}, CS_NOCLOSE);
  const HWND dialog = CreateWindowEx(WS_EX_TRANSPARENT, u"NoClose", u"", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                     0, 0, 40, 30, nullptr);
  // Copied by value, so these checks keep the hints as they were at creation. The later ones ask
  // the backend again after each change.
  const TBackendWindowHints hints = FBackend->Window(dialog)->Hints;
  EXPECT_TRUE(hints.Border && hints.Caption && hints.SystemMenu && hints.MinimizeBox && hints.NoClose &&
              hints.PassThrough);
  EXPECT_FALSE(hints.Sizable || hints.MaximizeBox || hints.Popup || hints.Maximized);
  SetWindowLong(dialog, GWL_STYLE, WS_THICKFRAME | WS_MAXIMIZEBOX);
  EXPECT_TRUE(FBackend->Window(dialog)->Hints.Sizable && FBackend->Window(dialog)->Hints.MaximizeBox);
  EXPECT_FALSE(FBackend->Window(dialog)->Hints.Caption);
  ShowWindow(dialog, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(FBackend->Window(dialog)->Hints.Maximized);
  ShowWindow(dialog, SW_MINIMIZE);
  EXPECT_TRUE(FBackend->Window(dialog)->Hints.Minimized);
  // The backend is told of one state at a time: minimising a maximised window withdraws the
  // maximised hint.
  EXPECT_FALSE(FBackend->Window(dialog)->Hints.Maximized);
  DestroyWindow(dialog);
}

TEST_F(WindowTree, WindowManagerStatesComeBackAsShowWindowWouldTakeThem) {
  FBackend->SetWorkArea(TRect(0, 0, 200, 140));
  const HWND form = Make("form", WS_VISIBLE, TRect(10, 20, 60, 60), nullptr);
  const HWND hidden = Make("hidden", 0, TRect(0, 0, 5, 5), nullptr);
  // The first flag says minimised and the second maximised, as the style bits checked after each
  // call show. Both false means restored.
  BackendWindowStateChanged(form, false, true);
  TRect r;
  GetWindowRect(form, r);
  EXPECT_EQ(r, TRect(0, 0, 200, 140));
  EXPECT_TRUE(GetWindowLong(form, GWL_STYLE) & WS_MAXIMIZE);
  BackendWindowStateChanged(form, true, false);
  EXPECT_TRUE(GetWindowLong(form, GWL_STYLE) & WS_MINIMIZE);
  BackendWindowStateChanged(form, false, false);
  GetWindowRect(form, r);
  // Restored from minimised it takes the state it had before: maximised.
  EXPECT_EQ(r, TRect(0, 0, 200, 140));
  // A hidden window is not shown by a state report.
  BackendWindowStateChanged(hidden, false, true);
  EXPECT_FALSE(IsWindowVisible(hidden));
}
