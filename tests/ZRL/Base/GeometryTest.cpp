/*
 * Checks the integer geometry helpers against worked values: splitting a rectangle into nine
 * parts, fitting and centring, scaling, fractions and margins. Most calls are independent of each
 * other and compare one result. Rounding differs between the helpers, so several values are chosen
 * to fall exactly on a half.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Classes/Margins.h"
#include "ZRL/Base/ZRL.Geometry.h"

TEST(NinePartSplit, StretchPartsInContractOrder) {
  TZRLRectParts parts;
  zrRectSplitByMargins({0, 0, 100, 50}, {10, 5, 20, 15}, {0, 0, 100, 50}, parts, isStretch);
  // The margins put the inner edges at 10, 5, 100 - 20 = 80 and 50 - 15 = 35. Parts 0 to 2 are the
  // left column downwards, 3 and 4 the top and bottom edges, 5 to 7 the right middle, top and
  // bottom, and 8 the centre.
  const TZRLRectParts expected = {TRect{0, 0, 10, 5}, {0, 5, 10, 35},    {0, 35, 10, 50},
                                  {10, 0, 80, 5},     {10, 35, 80, 50},  {80, 5, 100, 35},
                                  {80, 0, 100, 5},    {80, 35, 100, 50}, {10, 5, 80, 35}};
  EXPECT_EQ(parts, expected);
}

TEST(NinePartSplit, CentreModeKeepsTheSourceCentreSize) {
  TZRLRectParts parts;
  zrRectSplitByMargins({0, 0, 100, 60}, {10, 10, 10, 10}, {0, 0, 40, 40}, parts, isCenter);
  // The source centre is 40 - 10 - 10 = 20 wide and high. Centred in 100 by 60 it starts at (100 -
  // 20) / 2 = 40 and (60 - 20) / 2 = 20, and the outer parts take up the remaining space.
  EXPECT_EQ(parts[8], TRect(40, 20, 60, 40));
  EXPECT_EQ(parts[0], TRect(0, 0, 40, 20));
  EXPECT_EQ(parts[7], TRect(60, 40, 100, 60));
}

TEST(NinePartSplit, OversizedMarginsInvertTheInnerRectangle) {
  TZRLRectParts parts;
  zrRectSplitByMargins({0, 0, 100, 10}, {60, 0, 60, 0}, {0, 0, 100, 10}, parts, isTile);
  // The left edge lies at 60 and the right one at 100 - 60 = 40. The edges are not clamped, so
  // code using the parts must be ready for a negative width.
  EXPECT_EQ(parts[8].Left, 60);
  EXPECT_EQ(parts[8].Right, 40);
  EXPECT_EQ(zrRectWidth(parts[3]), -20);
}

TEST(NinePartSplit, UnstretchedParts) {
  for (int part = 0; part < 9; ++part) {
    EXPECT_EQ(zrIsUnstretchedPart(part, isCenter), part == 8) << part;
    const bool corner = part == 0 || part == 2 || part == 6 || part == 7;
    EXPECT_EQ(zrIsUnstretchedPart(part, isTile), corner) << part;
    EXPECT_EQ(zrIsUnstretchedPart(part, isStretch), corner) << part;
  }
}

TEST(Geometry, FitSizeTable) {
  // In these rows mode 0 keeps the size, 1 takes the area, 2 fits inside by growing or shrinking,
  // 3 only shrinks, and 4 covers the area. Mode 9 keeps the size too. A width or height of zero or
  // less gives 0 by 0.
  struct Case {
    TSize area;
    int32_t w, h, mode;
    TSize expected;
  } cases[] = {
      {{100, 100}, 200, 100, 0, {200, 100}},
      {{100, 100}, 200, 100, 1, {100, 100}},
      {{100, 100}, 200, 100, 2, {100, 50}},
      {{100, 100}, 200, 100, 3, {100, 50}},
      {{100, 100}, 200, 100, 4, {200, 100}},
      {{100, 100}, 50, 25, 3, {50, 25}},
      {{100, 100}, 50, 25, 2, {100, 50}},
      {{100, 100}, 50, 25, 4, {200, 100}},
      {{100, 100}, 0, 25, 2, {0, 0}},
      {{100, 100}, 50, -1, 1, {0, 0}},
      {{100, 100}, 50, 25, 9, {50, 25}},
      // equal ratios: mode 2 fills the width, mode 3 the height (same result here)
      {{100, 50}, 400, 200, 2, {100, 50}},
      {{100, 50}, 400, 200, 3, {100, 50}},
      // halves round to even: 3 * 2.5 = 7.5 gives 8, 1 * 2.5 gives 2
      {{5, 100}, 2, 3, 2, {5, 8}},
      {{5, 100}, 2, 1, 2, {5, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zrFitSize(c.area, c.w, c.h, c.mode), c.expected)
        << c.w << "x" << c.h << " into " << c.area.cx << "x" << c.area.cy << " mode " << c.mode;
  }
  // The fitted size is 100 by 50, so centring adds (100 - 50) / 2 = 25 to the top: 10 + 25 = 35.
  EXPECT_EQ(zrFitRect({10, 10, 110, 110}, 200, 100, 2, true), TRect(10, 35, 110, 85));
  EXPECT_EQ(zrFitRect({10, 10, 110, 110}, 200, 100, 2, false), TRect(10, 10, 110, 60));
}

TEST(Geometry, IntegerHelpers) {
  EXPECT_EQ(zrCeilDiv(7, 2), 4);
  EXPECT_EQ(zrCeilDiv(6, 2), 3);
  EXPECT_EQ(zrCeilDiv(0, 5), 0);
  // A zero divisor gives 0 instead of failing, and so does a negative dividend.
  EXPECT_EQ(zrCeilDiv(5, 0), 0);
  EXPECT_EQ(zrCeilDiv(-5, 2), 0);

  // Zero or negative numerators come back as given, so 0/5 does not become 0/1. The last pair are
  // neighbouring numbers, which share no factor, at the upper end of the 32-bit range.
  struct Fraction {
    int32_t n, d, rn, rd;
  } fractions[] = {{4, 6, 2, 3},
                   {100, 150, 2, 3},
                   {0, 5, 0, 5},
                   {-4, 6, -4, 6},
                   {1, 1, 1, 1},
                   {7, 13, 7, 13},
                   {2147483646, 2147483647, 2147483646, 2147483647}};
  for (const Fraction& f : fractions) {
    int32_t n = f.n, d = f.d;
    zrReduceFraction(n, d);
    EXPECT_EQ(n, f.rn);
    EXPECT_EQ(d, f.rd);
  }

  EXPECT_EQ(zrRectCenter({0, 0, 11, 11}, 4, 4), TRect(3, 3, 7, 7));
  EXPECT_EQ(zrRectCenter({0, 0, 10, 10}, 3, 3), TRect(3, 3, 6, 6));  // the odd pixel goes right/bottom
  EXPECT_EQ(zrRectCenterPoint({-3, -3, 0, 0}), TPoint(-2, -2));      // halves toward minus infinity
  EXPECT_EQ(zrRectContent({0, 0, 100, 100}, {1, 2, 3, 4}, TZRLBorders{mLeft, mBottom}), TRect(1, 0, 100, 96));
  EXPECT_EQ(zrRectContent({0, 0, 100, 100}, 5, zrAllBorders), TRect(5, 5, 95, 95));
  EXPECT_EQ(zrMarginsBetween({0, 0, 100, 100}, {1, 2, 97, 96}), TRect(1, 2, 3, 4));
  // Across, 10 * 3 / 2 = 15; down, 10 / 4 = 2.5 becomes 3. Halves go away from zero here, as in
  // zrPointScale, while zrRectScale below rounds them to even.
  EXPECT_EQ(zrRectScaleXY({10, 10, 20, 20}, 3, 2, 1, 4), TRect(15, 3, 30, 5));
  EXPECT_EQ(zrPointScale({5, -5}, 1, 2), TPoint(3, -3));
  EXPECT_EQ(zrRectScale(TRect(1, 3, 5, 7), 0.5f), TRect(0, 2, 2, 4));  // 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, 3.5 -> 4
}

TEST(Geometry, RectToMarginsSetsSidesInItsOrder) {
  TOwned<TMargins> margins = MakeOwned<TMargins>();
  std::vector<int32_t> seen;
  margins->OnChange = TNotifyEvent::FromCallable([&](TObject*) {
    // Each side gets its own decimal digit, so 1004 reads as Left 1 and Bottom 4 with Top and
    // Right still 0.
    seen.push_back(margins->Left() * 1000 + margins->Top() * 100 + margins->Right() * 10 + margins->Bottom());
  });
  zrRectToMargins({1, 2, 3, 4}, margins.get());
  EXPECT_EQ(seen, std::vector<int32_t>({1000, 1004, 1034, 1234}));  // Left, Bottom, Right, Top
}
