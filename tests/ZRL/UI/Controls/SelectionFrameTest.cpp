// The selection frame's geometry, hit test and picture, painted into memory DCs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Graphics/Gdi.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Images.h"

namespace {

// Builds a scale of ADpi over 96, so 144 gives 1.5. The change event is left empty because nothing
// here listens. The caller owns the result and has to keep it alive for as long as a call uses the
// raw pointer from get().
TOwned<TZRLScaleFactor> Factor(int32_t ADpi) {
  TOwned<TZRLScaleFactor> factor = MakeOwned<TZRLScaleFactor>(TNotifyEvent());
  factor->Assign(ADpi, 96);
  return factor;
}

// The frame at 96 DPI over (10, 10, 110, 70): handles 12 thick (the smaller side 60 div 3 is more),
// the side handles 16 long, centred: left and right from y 32, top and bottom from x 52.
const TRect kBounds(10, 10, 110, 70);
// The order is left top, right top, left bottom, right bottom, then left, right, bottom, top; the
// tests index by it, so entry 4 is the left handle. That one starts at y 10 + (60 - 16) / 2 = 32,
// the top one at x 10 + (100 - 16) / 2 = 52.
const TRect kHandles[] = {{10, 10, 22, 22}, {98, 10, 110, 22}, {10, 58, 22, 70}, {98, 58, 110, 70},
                          {10, 32, 22, 48}, {98, 32, 110, 48}, {52, 58, 68, 70}, {52, 10, 68, 22}};

// The band is 3 pixels deep to both sides of the edge, so on the left it covers x 7 to 12. The
// right edge is exclusive: the last pixel inside is 109 and the band ends at 112. The points
// beyond the edges come in pairs, the last hit and the first miss.
TEST(SelectionFrame, HitTestOfEachPlaceAndTheBandsReachBeyondTheEdges) {
  TZRLSelectionFrame frame;
  const TOwned<TZRLScaleFactor> factor = Factor(96);
  frame.Calculate(kBounds, factor.get());
  EXPECT_EQ(frame.Bounds(), kBounds);
  struct Case {
    TPoint At;
    TZRLSelectionFrameHitTestCode Code;
  };
  // One calculated frame serves every case, since the hit test only reads the regions; the order
  // of the rows matters only to the reader.
  for (const Case& c : std::vector<Case>{
           {{60, 40}, sfeClient},
           {{13, 40}, sfeLeft},          // inside the left handle
           {{11, 26}, sfeFrame},         // the band between a corner and a side handle
           {{10, 26}, sfeFrame},         // the line there
           {{15, 15}, sfeCornerLeftTop},
           {{109, 15}, sfeCornerRightTop},
           {{15, 69}, sfeCornerLeftBottom},
           {{109, 69}, sfeCornerRightBottom},
           {{105, 40}, sfeRight},
           {{60, 12}, sfeTop},
           {{60, 65}, sfeBottom},
           {{13, 28}, sfeClient},        // past the band, beside the handles
           {{7, 40}, sfeFrame},          // 3 pixels beyond the left edge
           {{6, 40}, sfeNone},
           {{60, 7}, sfeFrame},          // and the top
           {{60, 6}, sfeNone},
           {{112, 40}, sfeFrame},        // 2 beyond the right edge (which is x 110)
           {{113, 40}, sfeNone},
           {{60, 72}, sfeFrame},         // and the bottom
           {{60, 73}, sfeNone},
       }) {
    SCOPED_TRACE(std::to_string(c.At.X) + "," + std::to_string(c.At.Y));
    EXPECT_EQ(frame.CalculateHitTest(c.At), c.Code);
  }
}

// Every element gets the same square around the point, so only the order of the search decides who
// answers. Emptying the winner after each round lets the next in rank come forward.
TEST(SelectionFrame, ElementsOverlappingAPointAnswerCornersThenBottomRightTopLeftThenTheLine) {
  TZRLSelectionFrame frame;
  // A null scale factor means unscaled sizes. The regions calculated here are replaced just below,
  // but the bounds stay, and the last check needs them.
  frame.Calculate(kBounds, nullptr);
  const TPoint p(60, 40);
  // The loop relies on the elements being numbered without gaps from first to last. rcmCopy
  // replaces the calculated region instead of adding to it.
  for (int32_t e = sfeFirstElement; e <= sfeLastElement; ++e)
    frame.Element(static_cast<TZRLSelectionFrameElement>(e))->Combine(TRect(55, 35, 65, 45), rcmCopy);
  for (TZRLSelectionFrameHitTestCode expected :
       {sfeCornerRightBottom, sfeCornerLeftBottom, sfeCornerRightTop, sfeCornerLeftTop, sfeBottom, sfeRight, sfeTop,
        sfeLeft, sfeFrame}) {
    EXPECT_EQ(frame.CalculateHitTest(p), expected);
    // Without this the same element would answer every round. A hit code serves as the element's
    // index here, as both share the same names.
    frame.Element(expected)->Reset();
  }
  // With the regions empty, a point inside the bounds falls through to the client area.
  EXPECT_EQ(frame.CalculateHitTest(p), sfeClient);
}

TEST(SelectionFrame, RegionsForSizesScalesAllowedElementsAndAlignment) {
  const TOwned<TZRLScaleFactor> at96 = Factor(96);
  const TOwned<TZRLScaleFactor> at144 = Factor(144);
  {
    SCOPED_TRACE("30 x 30: handles 10 thick, no room for side handles");
    TZRLSelectionFrame frame;
    // 30 div 3 = 10 is less than 12, so the handles shrink to 10. Between two corners 10 pixels
    // remain, too few for a side handle 16 long.
    frame.Calculate(TRect(0, 0, 30, 30), at96.get());
    EXPECT_EQ(frame.Element(sfeCornerLeftTop)->Bounds(), TRect(0, 0, 10, 10));
    EXPECT_EQ(frame.Element(sfeCornerRightBottom)->Bounds(), TRect(20, 20, 30, 30));
    for (TZRLSelectionFrameElement side : {sfeLeft, sfeTop, sfeRight, sfeBottom})
      EXPECT_TRUE(frame.Element(side)->Empty()) << static_cast<int>(side);
    EXPECT_FALSE(frame.Element(sfeFrame)->Empty());
    // Row 1 is beside the one pixel line but still within the band, so the frame stays easy to hit
    // on a small control.
    EXPECT_EQ(frame.CalculateHitTest(TPoint(15, 1)), sfeFrame);
  }
  {
    SCOPED_TRACE("every handle where expected, the line stopping 2 short of each");
    TZRLSelectionFrame frame;
    frame.Calculate(kBounds, at96.get());
    // The same order as kHandles, because the loop compares the two by index.
    const TZRLSelectionFrameElement order[] = {sfeCornerLeftTop, sfeCornerRightTop, sfeCornerLeftBottom,
                                               sfeCornerRightBottom, sfeLeft, sfeRight, sfeBottom, sfeTop};
    for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(frame.Element(order[i])->Bounds(), kHandles[i]);
    TZRLRegion* line = frame.Element(sfeFrame);
    // The corner ends before x 22, so 22 and 23 are the gap and the line starts at 24. The top
    // handle starts at 52, which leaves 50 and 51 free and makes 49 the last pixel of the line.
    EXPECT_FALSE(line->Contains(TPoint(23, 10)));  // next to the corner
    EXPECT_TRUE(line->Contains(TPoint(24, 10)));
    EXPECT_TRUE(line->Contains(TPoint(49, 10)));
    EXPECT_FALSE(line->Contains(TPoint(50, 10)));  // next to the top handle
    EXPECT_FALSE(line->Contains(TPoint(24, 11)));  // one pixel wide
  }
  {
    SCOPED_TRACE("without corners the line runs round them unbroken");
    TZRLSelectionFrame frame;
    // The allowed elements have to be set before Calculate, which builds the regions from them.
    frame.SetAllowedElements(zrAllSelectionFrameElements - TZRLSelectionFrameElements{
                                 sfeCornerLeftTop, sfeCornerRightTop, sfeCornerLeftBottom, sfeCornerRightBottom});
    frame.Calculate(kBounds, at96.get());
    TZRLRegion* line = frame.Element(sfeFrame);
    for (const TPoint& p : {TPoint(10, 10), TPoint(11, 10), TPoint(23, 10), TPoint(10, 23), TPoint(109, 69)})
      EXPECT_TRUE(line->Contains(p)) << p.X << "," << p.Y;
    EXPECT_TRUE(frame.Element(sfeCornerLeftTop)->Empty());
    // With the corner handle allowed this point would answer as the corner; now the band takes it.
    EXPECT_EQ(frame.CalculateHitTest(TPoint(11, 12)), sfeFrame);
  }
  {
    SCOPED_TRACE("no line allowed: none, and the handles stay");
    TZRLSelectionFrame frame;
    frame.SetAllowedElements(zrAllSelectionFrameElements - TZRLSelectionFrameElements{sfeFrame, sfeNone});
    frame.Calculate(kBounds, at96.get());
    EXPECT_TRUE(frame.Element(sfeFrame)->Empty());
    EXPECT_EQ(frame.Element(sfeLeft)->Bounds(), kHandles[4]);
  }
  {
    SCOPED_TRACE("outside at 144 DPI: the line 2 wide, 3 inside the bounds; the band 5");
    TZRLSelectionFrame frame;
    frame.SetHandleAlignment(sfhaOutside);
    frame.Calculate(TRect(0, 0, 150, 90), at144.get());
    EXPECT_EQ(frame.FrameSize(), 5);
    TZRLRegion* line = frame.Element(sfeFrame);
    EXPECT_FALSE(line->Contains(TPoint(2, 25)));
    EXPECT_TRUE(line->Contains(TPoint(3, 25)));
    EXPECT_TRUE(line->Contains(TPoint(4, 25)));
    EXPECT_FALSE(line->Contains(TPoint(5, 25)));
    // Handles 18 thick (12 scaled), side handles 24 long (16 scaled), centred.
    EXPECT_EQ(frame.Element(sfeCornerLeftTop)->Bounds(), TRect(0, 0, 18, 18));
    // (90 - 24) / 2 = 33, and 33 + 24 = 57.
    EXPECT_EQ(frame.Element(sfeLeft)->Bounds(), TRect(0, 33, 18, 57));
  }
  // Ties the full set to its number, so that renumbering the elements or changing the set shows
  // here.
  EXPECT_EQ(TZRLSelectionFrameElements::FromOrdinal(2044), zrAllSelectionFrameElements);
}

TEST(SelectionFrame, BoundsForAControlGrowByTheBandLessTheLineEachScaledOnItsOwn) {
  // Inside alignment leaves the control's rectangle alone. Outside, it grows by band less line: 3
  // - 1 = 2 at 96 DPI, and at 168 DPI 5.25 and 1.75 round to 5 and 2, which gives 3.
  const TRect control(10, 10, 50, 50);
  struct Case {
    TZRLSelectionFrameHandleAlignment Alignment;
    int32_t Dpi;
    int32_t Grown;
  };
  for (const Case& c : std::vector<Case>{{sfhaInside, 144, 0},
                                         {sfhaOutside, 96, 2},
                                         {sfhaOutside, 144, 3},   // 5 - 2
                                         {sfhaOutside, 168, 3}}) {  // 5 - 2, where 2 x 1.75 would round to 4
    SCOPED_TRACE(c.Dpi);
    TZRLSelectionFrame frame;
    frame.SetHandleAlignment(c.Alignment);
    // CalculateBounds needs no earlier Calculate, only the alignment. The temporary factor lives
    // until the call has returned.
    EXPECT_EQ(frame.CalculateBounds(control, Factor(c.Dpi).get()), zrRectInflate(control, c.Grown, c.Grown));
  }
}

// A 120 x 80 layer of one colour; its pixels as 0xRRGGBB.
class TCanvasPicture {
 public:
  // Has to name the same colour as the fill in the constructor. It can't be passed there directly,
  // because RGB() puts red in the lowest byte and this value has it in the highest.
  static constexpr uint32_t kColor = 0x336699;
  TCanvasPicture() : FLayer(MakeOwned<TZRLBitmapLayer>(120, 80)) {
    zrFillRect(FLayer->Handle(), FLayer->ClientRect(), RGB(0x33, 0x66, 0x99));
  }
  HDC DC() const { return FLayer->Handle(); }
  // Rows are stored from the top down, so the index is Y x width + X. Nothing checks the range: X
  // must stay below 120 and Y below 80. The alpha byte is left out of the result.
  uint32_t At(int32_t X, int32_t Y) const {
    const TRGBQuad q = FLayer->Colors()[Y * FLayer->Width() + X];
    return (uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
  }

 private:
  TOwned<TZRLBitmapLayer> FLayer;
};

// The expected picture is worked out for each pixel from the handle rectangles alone, without
// asking the frame for its regions, so a wrong region can't confirm itself.
TEST(SelectionFrame, DrawInvertsExactlyTheBandOfEachElementAndHatchesTheSelectedOne) {
  TZRLSelectionFrame frame;
  frame.Calculate(kBounds, nullptr);
  // What must change: the line (the outer ring short of the handles), and each handle within the band.
  const TRect inner = zrRectInflate(kBounds, -3, -3);
  // Growing by 0 asks for the handle itself, growing by 2 adds the gap that the line keeps from
  // it.
  auto inHandle = [](const TPoint& P, int32_t AGrow) {
    for (const TRect& handle : kHandles)
      if (zrRectInflate(handle, AGrow, AGrow).Contains(P)) return true;
    return false;
  };
  // A handle changes only where it crosses the band. For the left top corner that is 12 x 12 less
  // the inner 9 x 9, so 63 pixels.
  auto changed = [&](const TPoint& P) {
    if (!kBounds.Contains(P) || inner.Contains(P)) return false;
    const bool onLine = P.X == kBounds.Left || P.Y == kBounds.Top || P.X == kBounds.Right - 1 || P.Y == kBounds.Bottom - 1;
    return inHandle(P, 0) || (onLine && !inHandle(P, 2));
  };
  // Inverting flips every colour bit: 0x336699 becomes 0xCC9966.
  const uint32_t inverted = TCanvasPicture::kColor ^ 0xFFFFFF;

  TCanvasPicture plain;
  frame.Draw(plain.DC(), sfeNone);
  // The same drawn with the window origin moved lands at the same logical places.
  TCanvasPicture moved;
  // A window origin of (-5, -3) puts the logical point (0, 0) at pixel (5, 3), so the whole
  // picture moves right by 5 and down by 3. The sfeClient passed next hatches nothing, just as
  // sfeNone does.
  SetWindowOrgEx(moved.DC(), -5, -3, nullptr);
  frame.Draw(moved.DC(), sfeClient);
  TCanvasPicture selected;
  frame.Draw(selected.DC(), sfeCornerLeftTop);
  int32_t changes = 0;
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 120; ++x) {
      const TPoint p(x, y);
      const uint32_t expected = changed(p) ? inverted : TCanvasPicture::kColor;
      changes += changed(p);
      // ASSERT stops at the first wrong pixel; EXPECT could report thousands.
      ASSERT_EQ(plain.At(x, y), expected) << x << "," << y;
      if (x >= 5 && y >= 3) {
        ASSERT_EQ(moved.At(x, y), plain.At(x - 5, y - 3)) << x << "," << y;
      }
      // The hatch is a chequerboard of black and white that replaces the colour below: (10, 10)
      // has an even sum and is black, (11, 10) is white.
      const uint32_t hatched = (x + y) % 2 == 0 ? 0x000000u : 0xFFFFFFu;
      const bool inSelected = TRect(10, 10, 22, 22).Contains(p) && changed(p);
      ASSERT_EQ(selected.At(x, y), inSelected ? hatched : plain.At(x, y)) << x << "," << y;
    }
  // Guards against a prediction that expects no change at all. The four corners alone give 4 x 63
  // = 252.
  EXPECT_GT(changes, 200);
}

}  // namespace
