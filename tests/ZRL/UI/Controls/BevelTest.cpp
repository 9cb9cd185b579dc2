// The bevel's styles as they land on the screen, and its style's changes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlsFixture.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Bevel.h"

namespace {

// Places a bevel on the fixture's form, changes its Style and compares single pixels of the result
// with the colours given to its two border lines. Each test pumps the loop between a change and
// PixelOf, so it reads what was painted after the change and not the picture before it. The last
// test also reads the style's values directly, on a second bevel that is not placed on the form.
class Bevel : public ControlsFixture {};

TEST_F(Bevel, EachStyleDrawsItsLinesOnTheSidesNamed) {
  // 40 x 20 over the white form; the first line red, the second blue.
  TZRLBevel* bevel = Place<TZRLBevel>(TRect(10, 10, 50, 30));
  bevel->Style()->ColorBorder1()->SetAsColor(clRed);
  bevel->Style()->ColorBorder2()->SetAsColor(clBlue);
  constexpr uint32_t R = 0xFF0000, B = 0x0000FF, W = 0xFFFFFF;
  // Positions count from the bevel's top left corner: 39 and 19 are its last column and row, 38
  // and 18 the inner line of the 3D frame.
  struct Probe {
    TPoint At;
    uint32_t Color;
  };
  struct Case {
    const char* Name;
    TZRLBevelBorderStyle Style;
    TZRLBorders Borders;
    std::vector<Probe> Probes;
  };
  // One bevel runs through all cases in this order, so each case also shows that the previous
  // style's lines are gone: "3D, top only" expects white at (0, 10), where the full 3D frame
  // before it was red.
  for (const Case& c : std::vector<Case>{
           {"none", bbsNone, zrAllBorders, {{{20, 0}, W}, {{0, 10}, W}}},
           {"simple", bbsSimple, zrAllBorders,
            {{{20, 0}, R}, {{0, 10}, R}, {{39, 10}, R}, {{20, 19}, R}, {{20, 1}, W}, {{1, 10}, W}}},
           {"3D", bbs3D, zrAllBorders,
            {{{20, 0}, R}, {{20, 1}, B}, {{1, 10}, B}, {{38, 10}, B}, {{20, 18}, B}, {{20, 2}, W}, {{20, 10}, W}}},
           {"3D, top only", bbs3D, {mTop}, {{{20, 0}, R}, {{0, 1}, B}, {{39, 1}, B}, {{0, 10}, W}, {{20, 19}, W}}},
           {"rounded", bbsRounded, zrAllBorders,
            {{{20, 0}, R}, {{0, 10}, R}, {{39, 10}, R}, {{20, 19}, R}, {{20, 1}, W}, {{20, 10}, W}}},
       }) {
    SCOPED_TRACE(c.Name);
    bevel->Style()->SetBorderStyle(c.Style);
    bevel->Style()->SetBorders(c.Borders);
    Pump();
    for (const Probe& p : c.Probes)
      EXPECT_EQ(PixelOf(bevel, p.At.X, p.At.Y), p.Color) << p.At.X << "," << p.At.Y;
  }
}

TEST_F(Bevel, RoundedCornersAreCutAndWithTheTopAloneOnlyAStraightTopLineShows) {
  TZRLBevel* bevel = Place<TZRLBevel>(TRect(10, 10, 50, 30));
  bevel->Style()->ColorBorder1()->SetAsColor(clRed);
  bevel->Style()->SetBorderStyle(bbsRounded);
  Pump();
  // Each corner's pixel stays clear of the line; the sides run straight between the corners.
  for (const TPoint& corner : {TPoint(0, 0), TPoint(39, 0), TPoint(0, 19), TPoint(39, 19)})
    EXPECT_EQ(PixelOf(bevel, corner.X, corner.Y), 0xFFFFFFu) << corner.X << "," << corner.Y;
  for (int32_t x = 5; x < 35; ++x) EXPECT_EQ(PixelOf(bevel, x, 0), 0xFF0000u) << x;
  for (int32_t y = 5; y < 15; ++y) EXPECT_EQ(PixelOf(bevel, 0, y), 0xFF0000u) << y;

  bevel->Style()->SetBorders({mTop});
  Pump();
  // ASSERT stops at the first wrong pixel, where EXPECT could report up to 800.
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 40; ++x)
      ASSERT_EQ(PixelOf(bevel, x, y), y == 0 ? 0xFF0000u : 0xFFFFFFu) << x << "," << y;
}

TEST_F(Bevel, TheStyleIsAssignedWholeAndItsChangesRepaintTheBevel) {
  TZRLBevel* bevel = Place<TZRLBevel>(TRect(10, 10, 50, 30));
  bevel->Style()->ColorBorder1()->SetAsColor(clRed);
  Pump();
  EXPECT_EQ(PixelOf(bevel, 20, 0), 0xFF0000u);

  TOwned<TZRLBevel> other = MakeOwned<TZRLBevel>(nullptr);
  EXPECT_EQ(other->Style()->BorderStyle(), bbs3D);
  EXPECT_EQ(other->Style()->Borders(), zrAllBorders);
  other->Style()->SetBorderStyle(bbsSimple);
  other->Style()->SetBorders({mBottom});
  other->Style()->ColorBorder1()->SetAsColor(clBlue);
  // The two bevels differ in line style, sides and colour, so the blue bottom line and white top
  // below need all three to have come across.
  bevel->SetStyle(other->Style());
  EXPECT_EQ(bevel->Style()->BorderStyle(), bbsSimple);
  EXPECT_EQ(bevel->Style()->Borders(), TZRLBorders{mBottom});
  Pump();
  EXPECT_EQ(PixelOf(bevel, 20, 0), 0xFFFFFFu);
  EXPECT_EQ(PixelOf(bevel, 20, 19), 0x0000FFu);
  EXPECT_EQ(bevel->GetBackgroundStyle(), bsTransparent);
}

}  // namespace
