#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"

#include <algorithm>
#include <limits>

namespace {
// The areas come from files, so the sums are taken in 64 bits and the results kept in range.
int32_t Saturate(int64_t AValue) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(AValue, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Rounds toward minus infinity, so that a target at negative coordinates splits as it does at
// positive ones.
int64_t FloorHalf(int64_t AValue) noexcept { return AValue >= 0 ? AValue / 2 : -((-AValue + 1) / 2); }
}  // namespace

bool TZRLSkinImageTiledAreas::Compare(const TZRLSkinImageTiledAreas& P) const noexcept {
  return Part1TileStart == P.Part1TileStart && Part1TileWidth == P.Part1TileWidth &&
         Part2TileStart == P.Part2TileStart && Part2TileWidth == P.Part2TileWidth;
}

void zrCalculateTiledAreaParts(const TRect& R, const TZRLSkinImageTiledAreas& ATiledAreas, int32_t AFrameWidth,
                               int32_t AFrameHeight, TZRLSkinImageTiledAreasMode AMode, TZRLSkinImageTiledParts& AParts) noexcept {
  const bool vertical = AMode == tpmVertical;
  const int64_t a = vertical ? R.Top : R.Left;
  const int64_t b = vertical ? R.Bottom : R.Right;
  const int64_t frame = vertical ? AFrameHeight : AFrameWidth;
  const int64_t s1 = ATiledAreas.Part1TileStart, w1 = ATiledAreas.Part1TileWidth;
  const int64_t s2 = ATiledAreas.Part2TileStart, w2 = ATiledAreas.Part2TileWidth;

  const int64_t headEnd = a + s1;
  const int64_t tailStart = b - (frame - (s2 + w2));
  const int64_t middleLength = s2 - s1 - w1;
  int64_t middleStart = headEnd, middleEnd = tailStart;
  if (w1 > 0 || w2 > 0) {
    if (w1 <= 0)
      middleStart = headEnd;
    else if (w2 <= 0)
      middleStart = tailStart - middleLength;
    else
      middleStart = FloorHalf((headEnd + w1) + (tailStart - w2) - middleLength);
    middleEnd = middleStart + middleLength;
  }

  const int64_t bounds[6] = {a, headEnd, middleStart, middleEnd, tailStart, b};
  for (int i = 0; i < 5; ++i) {
    TRect& part = AParts[i];
    part = R;
    if (vertical) {
      part.Top = Saturate(bounds[i]);
      part.Bottom = Saturate(bounds[i + 1]);
    } else {
      part.Left = Saturate(bounds[i]);
      part.Right = Saturate(bounds[i + 1]);
    }
  }
}
