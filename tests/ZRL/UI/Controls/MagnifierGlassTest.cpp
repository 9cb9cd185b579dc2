// The magnifier glass over a picture set as the headless screen, on a manual clock: its zoom, its
// picture's size, the grid, the crosshair and the colour under it, the screen's edges and its timer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlsFixture.h"
#include "Platform/System/Clock.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.MagnifierGlass.h"

namespace {

constexpr TSize kScreen{1024, 768};
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

class MagnifierGlass : public ControlsFixture {
 protected:
  // The clock moves only when a test moves it: the magnifier's timer ticks then and only then.
  std::unique_ptr<THeadlessBackend> MakeBackend() override {
    SetTickClock(&FClock);
    return std::make_unique<THeadlessBackend>(kScreen, &FClock);
  }
  void TearDown() override {
    FForm.Free();
    FinalizeZRLUI();
    FBackend.reset();
    SetTickClock(nullptr);
    InitializeZRLUI();
  }

  // The screen shows AColor everywhere but at the pixels given.
  void SetScreen(uint32_t AColor, const std::vector<std::pair<TPoint, uint32_t>>& APixels = {}) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kScreen.cx) * kScreen.cy, AColor);
    for (const auto& [at, color] : APixels) pixels[static_cast<size_t>(at.Y) * kScreen.cx + at.X] = color;
    FBackend->SetScreenPicture(kScreen.cx, kScreen.cy, std::move(pixels));
  }
  // A magnifier on the form with a blue grid, painted with the pointer at AAt.
  TZRLMagnifierGlass* Magnifier(const TRect& R, int32_t AZoom) {
    Form(450, 450);
    TZRLMagnifierGlass* magnifier = Place<TZRLMagnifierGlass>(R);
    magnifier->Style()->ColorGridLine()->SetAsColor(clBlue);
    magnifier->SetZoom(AZoom);
    return magnifier;
  }
  void PaintAt(TZRLMagnifierGlass* AMagnifier, const TPoint& AAt) {
    FBackend->MovePointer(AAt);
    AMagnifier->Invalidate();
    Pump();
  }
  // A pixel of the enlarged picture, 0xAARRGGBB.
  static uint32_t BufferPixel(TZRLMagnifierGlass* AMagnifier, int32_t X, int32_t Y) {
    const TZRLBitmapLayer* layer = AMagnifier->Buffer();
    const TRGBQuad q = layer->Colors()[Y * layer->Width() + X];
    return (uint32_t{q.rgbReserved} << 24) | (uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
  }
  // How wide the run of AColor through (X, Y) is, along the row.
  static int32_t RunWidth(TZRLMagnifierGlass* AMagnifier, int32_t X, int32_t Y, uint32_t AColor) {
    if (BufferPixel(AMagnifier, X, Y) != AColor) return 0;
    int32_t left = X, right = X;
    while (left > 0 && BufferPixel(AMagnifier, left - 1, Y) == AColor) --left;
    while (right + 1 < AMagnifier->Buffer()->Width() && BufferPixel(AMagnifier, right + 1, Y) == AColor) ++right;
    return right - left + 1;
  }

  TManualClock FClock{1000};
};

TEST_F(MagnifierGlass, ZoomIsHeldBetween2And50) {
  TZRLMagnifierGlass* magnifier = Magnifier(TRect(10, 10, 110, 110), 2);
  for (const auto& [set, read] : std::vector<std::pair<int32_t, int32_t>>{
           {0, 2}, {1, 2}, {2, 2}, {3, 3}, {-7, 2}, {49, 49}, {50, 50}, {51, 50}, {1000, 50}}) {
    magnifier->SetZoom(set);
    EXPECT_EQ(magnifier->Zoom(), read) << set;
  }
  // Its style is the magnifier's own, made by its factory.
  EXPECT_TRUE(Is<TZRLStyleMagnifierGlass>(magnifier->TZRLContainer::Style()));
}

TEST_F(MagnifierGlass, ThePictureIsAWholeNumberOfEnlargedPixels) {
  TZRLMagnifierGlass* magnifier = Magnifier(TRect(10, 10, 135, 105), 2);  // 125 x 95
  struct Case {
    int32_t Zoom;
    TSize Buffer, Zoomed;
  };
  for (const Case& c : std::vector<Case>{{2, {124, 94}, {62, 47}},
                                         {4, {124, 92}, {31, 23}},
                                         {10, {120, 90}, {12, 9}},
                                         {30, {120, 90}, {4, 3}}}) {
    SCOPED_TRACE(c.Zoom);
    magnifier->SetZoom(c.Zoom);
    EXPECT_EQ(TSize(magnifier->Buffer()->Width(), magnifier->Buffer()->Height()), c.Buffer);
    EXPECT_EQ(magnifier->ZoomedSize(), c.Zoomed);
  }
  // A resize sizes it again; at 144 DPI a zoom of 10 enlarges 15 times.
  magnifier->SetBounds(10, 10, 100, 100);
  EXPECT_EQ(magnifier->ZoomedSize(), TSize(3, 3));
  magnifier->SetZoom(10);
  magnifier->ScaleForPPI(144);
  ASSERT_EQ(magnifier->Width(), 150);
  EXPECT_EQ(magnifier->ZoomedSize(), TSize(10, 10));
  EXPECT_EQ(magnifier->Buffer()->Width(), 150);
}

TEST_F(MagnifierGlass, GridLinesEveryEnlargedPixelAndEveryTenthWider) {
  SetScreen(kRed);
  TZRLMagnifierGlass* magnifier = Magnifier(TRect(10, 10, 410, 410), 2);
  struct Case {
    int32_t Zoom;
    int32_t Tenth;  // the width of every tenth line
  };
  for (const Case& c : std::vector<Case>{{4, 1}, {10, 3}, {30, 5}}) {
    SCOPED_TRACE(c.Zoom);
    magnifier->SetZoom(c.Zoom);
    PaintAt(magnifier, TPoint(500, 400));
    const int32_t row = c.Zoom + 1;  // between two horizontal lines
    EXPECT_EQ(RunWidth(magnifier, c.Zoom, row, kBlue), 1);
    EXPECT_EQ(RunWidth(magnifier, 10 * c.Zoom, row, kBlue), c.Tenth);
    EXPECT_EQ(BufferPixel(magnifier, c.Zoom + 2, row), kRed);
    EXPECT_EQ(RunWidth(magnifier, row, 10 * c.Zoom, kBlue), 400 / c.Zoom * c.Zoom) << "a horizontal line";
  }
  // None at zoom 2, and none when switched off.
  for (int32_t zoom : {2, 10}) {
    magnifier->SetZoom(zoom);
    magnifier->SetShowGridLines(zoom == 2);
    PaintAt(magnifier, TPoint(500, 400));
    int32_t blue = 0;
    for (int32_t y = 0; y < magnifier->Buffer()->Height(); ++y)
      for (int32_t x = 0; x < magnifier->Buffer()->Width(); ++x) blue += BufferPixel(magnifier, x, y) == kBlue;
    EXPECT_EQ(blue, 0) << zoom;
  }
}

TEST_F(MagnifierGlass, TheCrosshairMarksThePointersPixelInTheComplementaryColour) {
  // Red all round, the pointer's own pixel green.
  SetScreen(kRed, {{TPoint(500, 400), 0xFF00FF00u}});
  TZRLMagnifierGlass* magnifier = Magnifier(TRect(10, 10, 410, 410), 10);
  magnifier->SetShowGridLines(false);
  PaintAt(magnifier, TPoint(500, 400));
  // The centre of the enlarged pixel in the middle: 20 x 10 - 5.
  EXPECT_EQ(magnifier->ColorAtPoint(), clLime);
  // The pointer's pixel, enlarged to (190, 190, 200, 200).
  EXPECT_EQ(BufferPixel(magnifier, 190, 190), 0xFF00FF00u);
  EXPECT_EQ(BufferPixel(magnifier, 199, 199), 0xFF00FF00u);
  EXPECT_EQ(BufferPixel(magnifier, 189, 190), kRed);
  EXPECT_EQ(BufferPixel(magnifier, 200, 199), kRed);

  PaintAt(magnifier, TPoint(600, 400));
  EXPECT_EQ(magnifier->ColorAtPoint(), clRed);
  // Over red, cyan arms of 5 pixels each way through the centre (195, 195).
  const auto isCyan = [](uint32_t APixel) {
    return ((APixel >> 16) & 0xFF) < 8 && ((APixel >> 8) & 0xFF) > 247 && (APixel & 0xFF) > 247;
  };
  for (int32_t d = -5; d <= 5; ++d) {
    EXPECT_TRUE(isCyan(BufferPixel(magnifier, 195 + d, 195))) << d << " " << std::hex << BufferPixel(magnifier, 195 + d, 195);
    EXPECT_TRUE(isCyan(BufferPixel(magnifier, 195, 195 + d))) << d;
  }
  EXPECT_EQ(BufferPixel(magnifier, 189, 195), kRed);
  EXPECT_EQ(BufferPixel(magnifier, 195, 201), kRed);
  EXPECT_EQ(BufferPixel(magnifier, 196, 196), kRed);
  // What the form shows is the picture.
  EXPECT_TRUE(isCyan(PixelOf(magnifier, 195, 195)));
  EXPECT_EQ(PixelOf(magnifier, 100, 100), kRed & 0xFFFFFF);
}

TEST_F(MagnifierGlass, WhatLiesOffTheScreenStaysBlack) {
  SetScreen(kRed);
  TZRLMagnifierGlass* magnifier = Magnifier(TRect(10, 10, 110, 110), 10);  // 10 x 10 screen pixels
  magnifier->SetShowGridLines(false);
  // At the top-left corner the four enlarged columns and rows before it are off the screen.
  PaintAt(magnifier, TPoint(0, 0));
  EXPECT_EQ(BufferPixel(magnifier, 35, 35), 0xFF000000u);
  EXPECT_EQ(BufferPixel(magnifier, 35, 65), 0xFF000000u);
  EXPECT_EQ(BufferPixel(magnifier, 65, 35), 0xFF000000u);
  EXPECT_EQ(BufferPixel(magnifier, 65, 65), kRed);
  // At the bottom-right one the five after it are.
  PaintAt(magnifier, TPoint(kScreen.cx - 1, kScreen.cy - 1));
  EXPECT_EQ(BufferPixel(magnifier, 35, 35), kRed);
  EXPECT_EQ(BufferPixel(magnifier, 65, 35), 0xFF000000u);
  EXPECT_EQ(BufferPixel(magnifier, 35, 65), 0xFF000000u);
  EXPECT_EQ(BufferPixel(magnifier, 95, 95), 0xFF000000u);
}

TEST_F(MagnifierGlass, AControlNarrowerThanOneEnlargedPixelShowsNothingOfTheScreen) {
  SetScreen(kRed);
  TZRLMagnifierGlass* magnifier = Magnifier(TRect(10, 10, 15, 110), 10);
  magnifier->Style()->ColorContent1()->SetAsColor(clYellow);
  magnifier->Style()->ColorContent2()->SetAsColor(clYellow);
  magnifier->SetBorders({});
  PaintAt(magnifier, TPoint(500, 400));
  EXPECT_TRUE(magnifier->Buffer()->Empty());
  EXPECT_EQ(magnifier->ZoomedSize(), TSize(0, 10));
  EXPECT_EQ(PixelOf(magnifier, 2, 50), 0xFFFF00u);
  EXPECT_EQ(magnifier->ColorAtPoint(), clBlack);
}

TEST_F(MagnifierGlass, EachTickOfItsTimerUpdatesThenRepaints) {
  SetScreen(kRed);
  TZRLMagnifierGlass* magnifier = Magnifier(TRect(10, 10, 110, 110), 10);
  int32_t updates = 0;
  TColor seen = clNone;
  magnifier->OnUpdate = TNotifyEvent::FromCallable([&](TObject*) {
    ++updates;
    seen = magnifier->ColorAtPoint();
  });
  PaintAt(magnifier, TPoint(500, 400));
  ASSERT_EQ(magnifier->ColorAtPoint(), clRed);
  EXPECT_EQ(updates, 0);
  FClock.Advance(32);
  Pump();
  EXPECT_EQ(updates, 0);
  FClock.Advance(1);
  Pump();
  EXPECT_EQ(updates, 1);
  // Ticks missed while the program was busy come as one.
  FClock.Advance(4 * 33);
  Pump();
  EXPECT_EQ(updates, 2);
  // The screen changes: the update still sees the last picture, the repaint after it the new one.
  SetScreen(kBlue);
  FClock.Advance(33);
  Pump();
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(seen, clRed);
  EXPECT_EQ(magnifier->ColorAtPoint(), clBlue);
  // No window, no timer.
  magnifier->DestroyHandle();
  FClock.Advance(100);
  Pump();
  EXPECT_EQ(updates, 3);
}

}  // namespace
