#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "Platform/Graphics/Colors.h"
#include "WindowFixture.h"

using HeadlessScreen = WindowFixture;

TEST_F(HeadlessScreen, ComposedScreenOfTwoOverlappingTopLevelsAndAShapedTranslucentPopup) {
  FBackend->SetDesktopColor(0xFF101010u);
  const HWND back = Make("back", WS_POPUP | WS_VISIBLE, TRect(10, 10, 60, 50), nullptr, {clRed});
  const HWND front = Make("front", WS_POPUP | WS_VISIBLE, TRect(40, 30, 90, 70), nullptr, {clLime});
  const HWND popup = Make("popup", WS_POPUP | WS_VISIBLE, TRect(50, 40, 70, 60), back, {clBlue}, WS_EX_TOPMOST);
  SetWindowRgn(popup, CreateRectRgn(0, 0, 10, 20), true);  // only its left half
  SetLayeredWindowAttributes(popup, TColor(0), 128, LWA_ALPHA);
  Pump();
  EXPECT_EQ(FBackend->Stack(), (std::vector<HWND>{back, front, popup}));

  struct TCase {
    TPoint At;
    uint32_t Expected;
  };
  const uint32_t halfBlueOverLime = 0xFF007F80u;  // 128/255 of blue over 127/255 of the lime
  const TCase cases[] = {
      {{5, 5}, 0xFF101010u},         // the desktop
      {{15, 15}, Argb(clRed)},       // the back window alone
      {{45, 35}, Argb(clLime)},      // the front window over the back one
      {{55, 45}, halfBlueOverLime},  // the popup's shape
      {{65, 45}, Argb(clLime)},      // outside the popup's shape
      {{89, 69}, Argb(clLime)},     {{90, 70}, 0xFF101010u},
  };
  for (const TCase& c : cases) EXPECT_EQ(FBackend->ScreenPixel(c.At.X, c.At.Y), c.Expected) << c.At.X << "," << c.At.Y;

  // Raising the back window puts it over the front one, the topmost popup still above both.
  SetWindowPos(back, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(FBackend->ScreenPixel(45, 35), Argb(clRed));
  EXPECT_EQ(FBackend->Stack().back(), popup);
  // Hidden, it shows what is under it.
  ShowWindow(back, SW_HIDE);
  EXPECT_EQ(FBackend->ScreenPixel(15, 15), 0xFF101010u);
  EXPECT_EQ(FBackend->ScreenPixel(45, 35), Argb(clLime));
}

TEST_F(HeadlessScreen, TheScreenCaptureReadsTheComposedScreenThroughTheScreenDC) {
  Make("form", WS_POPUP | WS_VISIBLE, TRect(0, 0, 20, 20), nullptr, {clYellow});
  Pump();
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
  SelectObject(dc, bitmap);
  BitBlt(dc, 0, 0, 4, 4, screen, 18, 18, SRCCOPY);
  uint32_t pixels[16];
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, -4, 1, 32};
  GetDIBits(dc, bitmap, 0, 4, pixels, &info, DIB_RGB_COLORS);
  EXPECT_EQ(pixels[0], Argb(clYellow));  // (18, 18)
  EXPECT_EQ(pixels[2], Argb(clBlack));   // (20, 18): the desktop
  DeleteDC(dc);
  DeleteObject(bitmap);
  ReleaseDC(nullptr, screen);
}

TEST_F(HeadlessScreen, ACaptureHalfOutsideAnInjectedScreenReadsThePartInsideAndLeavesTheRest) {
  std::vector<uint32_t> picture(16);
  for (uint32_t i = 0; i < 16; ++i) picture[i] = 0xFF000000u | i;
  FBackend->SetScreenPicture(4, 4, picture);
  struct TCase {
    TRect Area;
    std::vector<uint32_t> Expected;  // row by row; 7 where nothing was written
  };
  const uint32_t untouched = 7;
  const TCase cases[] = {
      {TRect(2, 2, 6, 4),
       {0xFF00000Au, 0xFF00000Bu, untouched, untouched,  //
        0xFF00000Eu, 0xFF00000Fu, untouched, untouched}},
      {TRect(-1, -1, 1, 1), {untouched, untouched, untouched, 0xFF000000u}},
      {TRect(4, 0, 6, 1), {untouched, untouched}},
  };
  for (const TCase& c : cases) {
    std::vector<uint32_t> target(c.Expected.size(), untouched);
    FBackend->CaptureScreen(c.Area, reinterpret_cast<uint8_t*>(target.data()), c.Area.Width() * 4);
    EXPECT_EQ(target, c.Expected) << c.Area.Left << "," << c.Area.Top;
  }
  // The windows come back once the picture is taken away.
  FBackend->SetScreenPicture(0, 0, {});
  EXPECT_EQ(FBackend->ScreenPixel(0, 0), 0xFF000000u);
}

TEST_F(HeadlessScreen, OnlyWhatWasPaintedIsPresentedAndDrawingOutsidePaintShowsAtOnce) {
  const HWND form = Make("form", WS_POPUP | WS_VISIBLE, TRect(0, 0, 40, 30), nullptr, {clRed});
  Pump();
  FBackend->ClearPresents();
  const TRect area(5, 5, 10, 10);
  InvalidateRect(form, &area, false);
  Pump();
  ASSERT_EQ(FBackend->Presents().size(), 1u);
  EXPECT_EQ(FBackend->Presents()[0].Damage, area);

  HDC dc = GetDC(form);
  HBRUSH brush = CreateSolidBrush(clBlue);
  FillRect(dc, TRect(0, 0, 3, 3), brush);
  DeleteObject(brush);
  EXPECT_EQ(FBackend->WindowPixel(form, 1, 1), Argb(clRed));  // not shown before it is released
  ReleaseDC(form, dc);
  EXPECT_EQ(FBackend->WindowPixel(form, 1, 1), Argb(clBlue));
}

// The rectangles painted are presented as they are: two far apart as two puts, not their bounds with
// everything between; those that overlap or nearly touch as one.
TEST_F(HeadlessScreen, ThePaintedRectanglesArePresentedJoinedOnlyWhenNearlyTouching) {
  const HWND form = Make("form", WS_POPUP | WS_VISIBLE, TRect(0, 0, 200, 100), nullptr, {clRed});
  Pump();
  struct TCase {
    const char* Name;
    std::vector<TRect> Invalidated;
    std::vector<TRect> Presented;  // in any order
  };
  const TCase cases[] = {
      {"far apart", {TRect(5, 5, 10, 10), TRect(150, 50, 160, 60)}, {TRect(5, 5, 10, 10), TRect(150, 50, 160, 60)}},
      {"overlapping", {TRect(5, 5, 20, 20), TRect(10, 10, 30, 30)}, {TRect(5, 5, 30, 30)}},
      {"two pixels apart", {TRect(5, 5, 10, 10), TRect(12, 5, 20, 10)}, {TRect(5, 5, 20, 10)}},
  };
  const auto ordered = [](std::vector<TRect> ARects) {
    std::sort(ARects.begin(), ARects.end(), [](const TRect& A, const TRect& B) {
      return std::tie(A.Top, A.Left, A.Bottom, A.Right) < std::tie(B.Top, B.Left, B.Bottom, B.Right);
    });
    return ARects;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FBackend->ClearPresents();
    for (const TRect& r : c.Invalidated) InvalidateRect(form, &r, false);
    Pump();
    std::vector<TRect> presented;
    for (const auto& present : FBackend->Presents()) presented.push_back(present.Damage);
    EXPECT_EQ(ordered(presented), ordered(c.Presented));
  }
}

TEST_F(HeadlessScreen, OwnedWindowsLeaveTheScreenWithTheirMinimisedOwnerAndComeBackWithIt) {
  const HWND owner = Make("owner", WS_POPUP | WS_VISIBLE, TRect(10, 10, 60, 50), nullptr, {clRed});
  const HWND dialog = Make("dialog", WS_POPUP | WS_VISIBLE, TRect(70, 10, 110, 50), owner, {clLime});
  const HWND menu = Make("menu", WS_POPUP | WS_VISIBLE, TRect(120, 10, 140, 30), dialog, {clBlue});
  Make("other", WS_POPUP | WS_VISIBLE, TRect(10, 60, 60, 100), nullptr, {clYellow});
  Pump();
  const uint32_t desktop = 0xFF000000u;
  struct TCase {
    TPoint At;
    uint32_t Shown;
    uint32_t Minimised;
  };
  const TCase cases[] = {
      {{15, 15}, Argb(clRed), desktop},
      {{75, 15}, Argb(clLime), desktop},
      {{125, 15}, Argb(clBlue), desktop},  // owned by an owned window
      {{15, 65}, Argb(clYellow), Argb(clYellow)},
  };
  for (const int32_t command : {SW_MINIMIZE, SW_RESTORE}) {
    ShowWindow(owner, command);
    Pump();
    for (const TCase& c : cases)
      EXPECT_EQ(FBackend->ScreenPixel(c.At.X, c.At.Y), command == SW_MINIMIZE ? c.Minimised : c.Shown)
          << command << " at " << c.At.X << "," << c.At.Y;
    // The windows themselves stay shown: only the screen takes them away.
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_TRUE(IsWindowVisible(menu));
    // And only what is on the screen takes a click, as on a window system: where the owned windows
    // were, the desktop (another program) gets it.
    for (const TCase& c : cases) {
      FLog.clear();
      FBackend->Click(c.At);
      Pump();
      const bool taken = !Log({WM_LBUTTONDOWN}).empty() && !Log({WM_LBUTTONUP}).empty();
      EXPECT_EQ(taken, command != SW_MINIMIZE || c.Minimised != desktop) << command << " at " << c.At.X << "," << c.At.Y;
    }
  }
}
