/*
 * Checks how a skin image's tiled areas divide a target rectangle into five parts along one axis:
 * fixed start, first tile, middle, second tile and fixed end. Split runs zrCalculateTiledAreaParts
 * in either mode and returns the parts as start and end pairs, so one table of expected numbers
 * serves both axes. Further tests cover rounding at negative coordinates, extreme 32-bit values
 * and the small operations of the areas record.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"

namespace {
// Start and end of each part along the split axis.
using TSpans = std::array<std::pair<int32_t, int32_t>, 5>;

TSpans Split(int32_t AStart, int32_t AEnd, TZRLSkinImageTiledAreas AAreas, int32_t AFrame,
             TZRLSkinImageTiledAreasMode AMode = tpmHorizontal) {
  // The other axis gets values of its own, to show that every part spans it fully.
  const TRect r = AMode == tpmHorizontal ? TRect(AStart, -7, AEnd, 9) : TRect(-7, AStart, 9, AEnd);
  TZRLSkinImageTiledParts parts;
  // The axis that is not split gets a frame of 1000, far from the 12 the tests pass, so mixing up
  // width and height would change the spans.
  zrCalculateTiledAreaParts(r, AAreas, AMode == tpmHorizontal ? AFrame : 1000, AMode == tpmVertical ? AFrame : 1000,
                            AMode, parts);
  TSpans spans;
  for (int i = 0; i < 5; ++i) {
    const TRect& p = parts[i];
    if (AMode == tpmHorizontal) {
      EXPECT_EQ(p.Top, -7);
      EXPECT_EQ(p.Bottom, 9);
      spans[i] = {p.Left, p.Right};
    } else {
      EXPECT_EQ(p.Left, -7);
      EXPECT_EQ(p.Right, 9);
      spans[i] = {p.Top, p.Bottom};
    }
  }
  return spans;
}

TEST(TiledAreaSplit, Table) {
  // Each record holds the first tile's start and length, then the second's. With {2, 2, 8, 2} in a
  // frame of 12 the fixed ends are 2 wide and the middle is 8 - 4 = 4. At a target of 22 the
  // middle starts at (2 + 20 - 4) / 2 = 9, leaving 2..9 and 13..20 to the tiles.
  const TZRLSkinImageTiledAreas both{2, 2, 8, 2}, first{2, 2, 8, 0}, second{2, 0, 8, 2};
  struct Case {
    const char* Name;
    int32_t Start, End;
    TZRLSkinImageTiledAreas Areas;
    TZRLSkinImageTiledAreasMode Mode;
    TSpans Expected;
  } cases[] = {
      {"both tiles, larger", 0, 22, both, tpmHorizontal, {{{0, 2}, {2, 9}, {9, 13}, {13, 20}, {20, 22}}}},
      {"both tiles, own size", 0, 12, both, tpmHorizontal, {{{0, 2}, {2, 4}, {4, 8}, {8, 10}, {10, 12}}}},
      {"vertical axis", 0, 22, both, tpmVertical, {{{0, 2}, {2, 9}, {9, 13}, {13, 20}, {20, 22}}}},
      {"offset target", 100, 122, both, tpmVertical, {{{100, 102}, {102, 109}, {109, 113}, {113, 120}, {120, 122}}}},
      {"first tile only", 0, 22, first, tpmHorizontal, {{{0, 2}, {2, 14}, {14, 18}, {18, 18}, {18, 22}}}},
      {"first tile only, own size", 0, 12, first, tpmHorizontal, {{{0, 2}, {2, 4}, {4, 8}, {8, 8}, {8, 12}}}},
      {"second tile only", 0, 22, second, tpmHorizontal, {{{0, 2}, {2, 2}, {2, 8}, {8, 20}, {20, 22}}}},
      {"no tiles", 0, 22, {3, 0, 9, 0}, tpmHorizontal, {{{0, 3}, {3, 3}, {3, 19}, {19, 19}, {19, 22}}}},
      // Shorter than the fixed parts: the tiles come out inverted, and draw nothing.
      {"too short", 0, 5, both, tpmHorizontal, {{{0, 2}, {2, 0}, {0, 4}, {4, 3}, {3, 5}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.Start, c.End, c.Areas, 12, c.Mode), c.Expected) << c.Name;
}

TEST(TiledAreaSplit, MiddleIsPlacedTheSameAtNegativeCoordinates) {
  // An odd extra length: the middle's start (region start + end - M) / 2 is rounded down, so the
  // first tile gets the smaller share wherever the target lies.
  const TZRLSkinImageTiledAreas areas{2, 2, 8, 2};
  const TSpans positive = Split(0, 23, areas, 12);
  EXPECT_EQ(positive, (TSpans{{{0, 2}, {2, 9}, {9, 13}, {13, 21}, {21, 23}}}));
  // The middle starts at (-21 - 2 - 4) / 2 = -13.5, which has to become -14. Plain integer
  // division would cut it to -13 and hand the odd pixel to the first tile.
  const TSpans negative = Split(-23, 0, areas, 12);
  EXPECT_EQ(negative, (TSpans{{{-23, -21}, {-21, -14}, {-14, -10}, {-10, -2}, {-2, 0}}}));
}

TEST(TiledAreaSplit, HostileNumbersDoNotOverflow) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  TZRLSkinImageTiledParts parts;
  // The width kMax - kMin does not fit in 32 bits. This call only has to return; the next one
  // reuses parts, and there the outer edges must still be the rectangle's own.
  zrCalculateTiledAreaParts(TRect(kMin, 0, kMax, 1), {kMax, kMax, kMin, kMax}, kMin, 1, tpmHorizontal, parts);
  zrCalculateTiledAreaParts(TRect(0, kMax, 1, kMin), {kMin, kMin, kMax, kMin}, 1, kMax, tpmVertical, parts);
  EXPECT_EQ(parts[0].Top, kMax);
  EXPECT_EQ(parts[4].Bottom, kMin);
}

TEST(TiledAreas, RecordOperations) {
  const TZRLSkinImageTiledAreas areas{1, 2, 3, 4};
  EXPECT_EQ(areas.ToRect(), TRect(1, 2, 3, 4));
  EXPECT_TRUE(TZRLSkinImageTiledAreas::FormRect(areas.ToRect()).Compare(areas));
  EXPECT_FALSE(areas.Compare({1, 2, 3, 5}));
  EXPECT_FALSE(areas.IsEmpty());
  // The two lengths alone decide emptiness; the starts 5 and 9 do not count.
  EXPECT_TRUE((TZRLSkinImageTiledAreas{5, 0, 9, 0}.IsEmpty()));
  EXPECT_FALSE((TZRLSkinImageTiledAreas{5, 0, 9, 1}.IsEmpty()));
}
}  // namespace
