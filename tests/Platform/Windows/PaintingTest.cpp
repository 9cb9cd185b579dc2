#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Platform/Graphics/Colors.h"
#include "Platform/Windows/FirstFrame.h"
#include "WindowFixture.h"

namespace {
// A form (100 x 80 at (20, 10)) with a transparent child that paints only a dot, and an opaque
// sibling above the child that overlaps it.
class Composition : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    FForm = Make("form", WS_POPUP | WS_VISIBLE, TRect(20, 10, 120, 90), nullptr, {clRed});
    FGlass = Make("glass", WS_CHILD | WS_VISIBLE, TRect(10, 10, 50, 40), FForm, {clNone, clBlue});
    FCard = Make("card", WS_CHILD | WS_VISIBLE, TRect(30, 20, 70, 60), FForm, {clLime});
    Pump();
    FLog.clear();
  }
  uint32_t At(int32_t X, int32_t Y) const { return FBackend->WindowPixel(FForm, X, Y); }

  HWND FForm = nullptr;
  HWND FGlass = nullptr;
  HWND FCard = nullptr;
};
}  // namespace

TEST_F(Composition, TransparentChildShowsItsParentAndTheLaterSiblingStaysOnTop) {
  EXPECT_EQ(At(0, 0), Argb(clRed));
  EXPECT_EQ(At(10, 10), Argb(clBlue));  // the glass's dot
  EXPECT_EQ(At(20, 15), Argb(clRed));   // through the glass
  EXPECT_EQ(At(40, 30), Argb(clLime));  // the card over the glass
  EXPECT_EQ(At(65, 55), Argb(clLime));

  // The form painted again: every window over the area paints after it, in z-order.
  FLooks[FForm].Color = clYellow;
  InvalidateRect(FForm, nullptr, true);
  Pump();
  EXPECT_EQ(Log({WM_PAINT}), (std::vector<std::string>{"form:paint", "glass:paint", "card:paint"}));
  EXPECT_EQ(At(20, 15), Argb(clYellow));
  EXPECT_EQ(At(10, 10), Argb(clBlue));
  EXPECT_EQ(At(40, 30), Argb(clLime));
}

TEST_F(Composition, InvalidatingAnAreaReachesOnlyTheWindowsPaintedAfterItThatOverlapIt) {
  struct TCase {
    const char* Name;
    HWND Wnd;
    TRect Area;
    std::vector<std::string> Painted;
  };
  const TCase cases[] = {
      {"glass over the card", FGlass, TRect(25, 15, 40, 30), {"glass:paint", "card:paint"}},
      {"glass clear of the card", FGlass, TRect(0, 0, 10, 5), {"glass:paint"}},
      {"form under the glass only", FForm, TRect(12, 12, 18, 18), {"form:paint", "glass:paint"}},
      {"form clear of both", FForm, TRect(80, 0, 100, 10), {"form:paint"}},
  };
  for (const TCase& c : cases) {
    FLog.clear();
    InvalidateRect(c.Wnd, &c.Area, false);
    Pump();
    EXPECT_EQ(Log({WM_PAINT}), c.Painted) << c.Name;
  }
  // The card's overlap survives the glass painting again.
  EXPECT_EQ(At(40, 30), Argb(clLime));
}

TEST_F(Composition, UpdateWindowPaintsAtOnceAndALaterWindowPaintedFirstIsPaintedAgain) {
  FLooks[FForm].Color = clYellow;
  InvalidateRect(FCard, nullptr, false);
  UpdateWindow(FCard);  // the card first...
  InvalidateRect(FForm, nullptr, false);
  UpdateWindow(FForm);  // ...then the form under it: the card paints again
  EXPECT_EQ(Log({WM_PAINT}), (std::vector<std::string>{"card:paint", "form:paint", "glass:paint", "card:paint"}));
  EXPECT_EQ(At(40, 30), Argb(clLime));
  EXPECT_EQ(At(0, 0), Argb(clYellow));
  TMsg msg;
  EXPECT_FALSE(PeekMessage(msg, nullptr, PM_NOREMOVE));  // nothing left to paint
}

TEST_F(Composition, RedrawOffIgnoresInvalidationUntilOnAndARedrawOfAllChildren) {
  SendMessage(FForm, WM_SETREDRAW, 0, 0);
  FLooks[FForm].Color = clYellow;
  InvalidateRect(FForm, nullptr, true);
  TRect update;
  EXPECT_FALSE(GetUpdateRect(FForm, &update, false));
  Pump();
  EXPECT_TRUE(Log({WM_PAINT}).empty());
  EXPECT_EQ(At(0, 0), Argb(clRed));

  SendMessage(FForm, WM_SETREDRAW, 1, 0);  // on again: nothing repaints by itself
  Pump();
  EXPECT_EQ(At(0, 0), Argb(clRed));

  RedrawWindow(FForm, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  EXPECT_EQ(Log({WM_PAINT, WM_ERASEBKGND}), (std::vector<std::string>{"form:paint", "form:erase", "glass:paint",
                                                                      "glass:erase", "card:paint", "card:erase"}));
  EXPECT_EQ(At(0, 0), Argb(clYellow));
  EXPECT_EQ(At(20, 15), Argb(clYellow));
}

TEST_F(Composition, WhatWasInvalidBeforeDrawingWentOffIsPaintedOnceItIsOnAgain) {
  InvalidateRect(FCard, nullptr, false);
  SendMessage(FForm, WM_SETREDRAW, 0, 0);
  Pump();
  EXPECT_TRUE(Log({WM_PAINT}).empty());
  SendMessage(FForm, WM_SETREDRAW, 1, 0);
  Pump();
  EXPECT_EQ(Log({WM_PAINT}), (std::vector<std::string>{"card:paint"}));
}

TEST_F(Composition, WithoutAllChildrenTheChildrenRepaintWithoutErasing) {
  RedrawWindow(FForm, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(Log({WM_PAINT, WM_ERASEBKGND}),
            (std::vector<std::string>{"form:paint", "form:erase", "glass:paint", "card:paint"}));
}

TEST_F(Composition, PaintComesAfterPostsAndBeforeTimersParentsFirst) {
  SetTimer(FCard, 1, 10);
  FClock.Advance(20);
  PostMessage(FCard, WM_USER, 0, 0);
  InvalidateRect(FGlass, nullptr, false);
  InvalidateRect(FForm, nullptr, false);
  Pump();
  EXPECT_EQ(Log({WM_USER, WM_PAINT, WM_TIMER}),
            (std::vector<std::string>{"card:1024", "form:paint", "glass:paint", "card:paint", "card:275"}));
}

TEST_F(Composition, AProcedureThatDoesNotPaintDoesNotMakeTheLoopSpin) {
  SetWindowProc(FGlass, TWindowProc::FromCallable([](HWND, uint32_t, WPARAM, LPARAM) -> LRESULT { return 0; }));
  InvalidateRect(FGlass, nullptr, false);
  Pump();  // returns
  TRect update;
  EXPECT_FALSE(GetUpdateRect(FGlass, &update, false));
}

TEST_F(Composition, HidingAndMovingAChildRepaintsWhatItUncovered) {
  ShowWindow(FCard, SW_HIDE);
  Pump();
  EXPECT_EQ(At(65, 55), Argb(clRed));
  EXPECT_EQ(At(40, 30), Argb(clRed));  // the glass is transparent there
  ShowWindow(FCard, SW_SHOW);
  SetWindowPos(FCard, nullptr, 60, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  EXPECT_EQ(At(40, 30), Argb(clRed));
  EXPECT_EQ(At(65, 55), Argb(clLime));
  // Below the glass now: the glass is painted over it, and its dot shows.
  SetWindowPos(FCard, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  SetWindowPos(FCard, HWND_BOTTOM, 5, 5, 0, 0, SWP_NOSIZE);
  Pump();
  EXPECT_EQ(GetWindow(FForm, GW_CHILD), FGlass);
  EXPECT_EQ(At(10, 10), Argb(clBlue));
  EXPECT_EQ(At(20, 15), Argb(clLime));
}

TEST_F(Composition, FrameInsetAndFramePaintingAndAChangedFrame) {
  const HWND popup =
      Make("popup", WS_POPUP | WS_VISIBLE, TRect(130, 20, 170, 60), nullptr, {clBlue, clNone, 2, clYellow});
  Pump();
  TRect client;
  GetClientRect(popup, client);
  EXPECT_EQ(client, TRect(0, 0, 36, 36));
  TPoint origin;
  ClientToScreen(popup, origin);
  EXPECT_EQ(origin, TPoint(132, 22));
  EXPECT_EQ(FBackend->WindowPixel(popup, 1, 1), Argb(clYellow));
  EXPECT_EQ(FBackend->WindowPixel(popup, 2, 2), Argb(clBlue));
  EXPECT_EQ(FBackend->WindowPixel(popup, 39, 39), Argb(clYellow));

  // A wider frame takes effect once the frame is asked again.
  FLooks[popup].Inset = 5;
  FLog.clear();
  SetWindowPos(popup, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  EXPECT_EQ(Log({WM_NCCALCSIZE, WM_NCPAINT, WM_PAINT}),
            (std::vector<std::string>{"popup:nccalcsize", "popup:paint", "popup:ncpaint"}));
  GetClientRect(popup, client);
  EXPECT_EQ(client, TRect(0, 0, 30, 30));
  EXPECT_EQ(FBackend->WindowPixel(popup, 4, 4), Argb(clYellow));
  EXPECT_EQ(FBackend->WindowPixel(popup, 5, 5), Argb(clBlue));

  // A rectangle (client coordinates) that reaches into the frame asks for the frame's paint too;
  // one inside the client area, or without RDW_FRAME, does not.
  const struct {
    TRect Area;
    uint32_t Flags;
    bool FramePainted;
  } cases[] = {{TRect(28, 0, 35, 10), RDW_INVALIDATE | RDW_FRAME, true},
               {TRect(2, 2, 10, 10), RDW_INVALIDATE | RDW_FRAME, false},
               {TRect(28, 0, 35, 10), RDW_INVALIDATE, false}};
  for (const auto& c : cases) {
    FLog.clear();
    RedrawWindow(popup, &c.Area, nullptr, c.Flags);
    Pump();
    const std::vector<std::string> log = Log({WM_NCPAINT});
    EXPECT_EQ(!log.empty(), c.FramePainted) << c.Area.Left << " " << c.Flags;
  }
}

TEST_F(Composition, PrintPaintsTheWindowAndItsChildrenIntoAGivenDC) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 100, -80, 1, 32};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bitmap);
  // The procedure paints in WM_PAINT only; WM_PRINTCLIENT paints through BeginPaint's colours here.
  SetWindowProc(FForm,
                TWindowProc::FromCallable([](HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
                  if (AMsg != WM_PRINTCLIENT) return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
                  HBRUSH brush = CreateSolidBrush(clYellow);
                  FillRect(reinterpret_cast<HDC>(AWParam), TRect(0, 0, 100, 80), brush);
                  DeleteObject(brush);
                  return 0;
                }));
  SetWindowProc(FCard,
                TWindowProc::FromCallable([](HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
                  if (AMsg != WM_PRINTCLIENT) return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
                  HBRUSH brush = CreateSolidBrush(clBlue);
                  FillRect(reinterpret_cast<HDC>(AWParam), TRect(-5, -5, 100, 100), brush);  // clipped to the card
                  DeleteObject(brush);
                  return 0;
                }));
  SendMessage(FForm, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_CHILDREN);
  const auto pixel = [bits](int32_t X, int32_t Y) { return static_cast<uint32_t*>(bits)[Y * 100 + X]; };
  EXPECT_EQ(pixel(0, 0), Argb(clYellow));
  EXPECT_EQ(pixel(30, 20), Argb(clBlue));
  EXPECT_EQ(pixel(69, 59), Argb(clBlue));
  EXPECT_EQ(pixel(70, 60), Argb(clYellow));
  DeleteDC(dc);
  DeleteObject(bitmap);
}

TEST_F(Composition, WindowRegionClipsAChildsPainting) {
  HRGN shape = CreateRectRgn(0, 0, 10, 10);
  SetWindowRgn(FCard, shape, true);
  FLooks[FForm].Color = clYellow;
  InvalidateRect(FForm, nullptr, false);
  Pump();
  EXPECT_EQ(At(35, 25), Argb(clLime));    // inside the card's region
  EXPECT_EQ(At(65, 55), Argb(clYellow));  // outside it: the form shows
}

TEST_F(Composition, WhatIsInvalidatedWhileAWindowPaintsIsPaintedAgainAfterIt) {
  // Once it has begun painting, the card asks for its top-left corner again (as an animation asks
  // for its next frame) and paints that corner blue the next time.
  std::vector<TRect> painted;
  TWindowProc previous;
  previous = SetWindowProc(
      FCard, TWindowProc::FromCallable([&](HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
        if (AMsg != WM_PAINT) return CallWindowProc(previous, AWnd, AMsg, AWParam, ALParam);
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(AWnd, paint);
        painted.push_back(paint.rcPaint);
        const TRect corner(0, 0, 5, 5);
        if (painted.size() == 1) InvalidateRect(AWnd, &corner, false);
        HBRUSH brush = CreateSolidBrush(painted.size() == 1 ? clLime : clBlue);
        FillRect(dc, paint.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(AWnd, paint);
        return 0;
      }));
  for (const bool now : {false, true}) {
    SCOPED_TRACE(now ? "UpdateWindow, then the queue" : "the queue");
    painted.clear();
    InvalidateRect(FCard, nullptr, false);
    if (now) {
      UpdateWindow(FCard);
      EXPECT_EQ(painted.size(), 1u);  // each window paints once in an update; the corner waits
      EXPECT_TRUE(GetUpdateRect(FCard, nullptr, false));
    }
    Pump();
    EXPECT_EQ(painted, (std::vector<TRect>{TRect(0, 0, 40, 40), TRect(0, 0, 5, 5)}));
    EXPECT_EQ(At(30, 20), Argb(clBlue));
    EXPECT_EQ(At(35, 25), Argb(clLime));
    EXPECT_FALSE(GetUpdateRect(FCard, nullptr, false));
  }
}

TEST_F(Composition, AParentThatClipsItsChildrenDrawsAroundThem) {
  const auto fillForm = [this](TColor AColor) {
    HDC dc = GetDC(FForm);
    HBRUSH brush = CreateSolidBrush(AColor);
    FillRect(dc, TRect(0, 0, 100, 80), brush);
    DeleteObject(brush);
    ReleaseDC(FForm, dc);
  };
  const uint32_t style = GetWindowLong(FForm, GWL_STYLE);
  SetWindowLong(FForm, GWL_STYLE, style | WS_CLIPCHILDREN);
  fillForm(clYellow);
  EXPECT_EQ(At(0, 0), Argb(clYellow));
  EXPECT_EQ(At(40, 30), Argb(clLime));  // the card
  EXPECT_EQ(At(10, 10), Argb(clBlue));  // the glass's dot
  EXPECT_EQ(At(20, 15), Argb(clRed));   // under the transparent glass: what the form painted before
  // Its own painting keeps off them too.
  FLooks[FForm].Color = clFuchsia;
  InvalidateRect(FForm, nullptr, false);
  Pump();
  EXPECT_EQ(At(0, 0), Argb(clFuchsia));
  EXPECT_EQ(At(40, 30), Argb(clLime));
  EXPECT_EQ(At(20, 15), Argb(clRed));

  // Without the style the form's DC covers its children.
  SetWindowLong(FForm, GWL_STYLE, style);
  fillForm(clYellow);
  EXPECT_EQ(At(40, 30), Argb(clYellow));
  EXPECT_EQ(At(20, 15), Argb(clYellow));
}

namespace {
// A screen on which nothing has been shown yet.
class FirstFrame : public WindowFixture {};
}  // namespace

TEST_F(FirstFrame, WorkItDoesNotNeedRunsAtTheFirstWaitAfterItIsOnTheScreen) {
  const HWND form = Make("form", WS_POPUP, TRect(20, 10, 120, 90), nullptr, {clRed});
  std::vector<std::string> ran;
  RunAfterFirstFrame(
      [&] {
        ran.push_back(FBackend->WindowPixel(form, 5, 5) == Argb(clRed) ? "work after the frame" : "work before it");
        PostMessage(form, WM_USER, 0, 0);  // wakes the loop
      },
      &ran);
  RunAfterFirstFrame([&] { ran.push_back("cancelled work"); }, this);
  CancelAfterFirstFrame(this);

  // The loop sleeps for a timer before any frame: the work waits.
  SetTimer(form, 1, 10);
  std::thread driver([this] {
    EXPECT_EQ(FClock.WaitForSleeper(), 10u);
    FClock.Advance(10);
  });
  RunMessageLoop([&] { return !Log({WM_TIMER}).empty(); });
  driver.join();
  KillTimer(form, 1);
  EXPECT_TRUE(ran.empty());

  // Shown: what was posted and the paint come first, then the work, once.
  FLog.clear();
  PostMessage(form, WM_USER + 1, 0, 0);
  ShowWindow(form, SW_SHOWNA);
  RunMessageLoop([&] { return !Log({WM_USER}).empty(); });
  EXPECT_EQ(Log({WM_USER + 1, WM_PAINT, WM_USER}), (std::vector<std::string>{"form:1025", "form:paint", "form:1024"}));
  EXPECT_EQ(ran, std::vector<std::string>{"work after the frame"});

  // Work queued later runs at the next wait.
  RunAfterFirstFrame([&] { PostMessage(form, WM_USER + 2, 0, 0); }, &ran);
  RunMessageLoop([&] { return !Log({WM_USER + 2}).empty(); });
  EXPECT_EQ(ran.size(), 1u);
}
