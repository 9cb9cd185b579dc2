#pragma once
// The five-part sizing of a picture along one axis: two tiles take up the extra length when the
// picture is drawn larger than it is; head, middle and tail keep their own length.

#include <array>
#include <cstdint>

#include "Platform/System/Types.h"

enum TZRLSkinImageTiledAreasMode : uint8_t { tpmHorizontal, tpmVertical };

// Offsets and lengths along the split axis, relative to the picture's origin, of the two tiles.
struct TZRLSkinImageTiledAreas {
  int32_t Part1TileStart = 0;
  int32_t Part1TileWidth = 0;
  int32_t Part2TileStart = 0;
  int32_t Part2TileWidth = 0;

  bool Compare(const TZRLSkinImageTiledAreas& P) const noexcept;
  bool IsEmpty() const noexcept { return Part1TileWidth == 0 && Part2TileWidth == 0; }
  // How the four numbers are stored wherever a rectangle of four numbers is stored.
  TRect ToRect() const noexcept { return {Part1TileStart, Part1TileWidth, Part2TileStart, Part2TileWidth}; }
  static TZRLSkinImageTiledAreas FormRect(const TRect& R) noexcept { return {R.Left, R.Top, R.Right, R.Bottom}; }
};
static_assert(sizeof(TZRLSkinImageTiledAreas) == 16);

// Head, first tile, middle, second tile, tail.
using TZRLSkinImageTiledParts = std::array<TRect, 5>;

// Splits R along the mode's axis so that the picture's fixed parts keep their length and the tiles
// share the rest. A target shorter than the fixed parts gives empty or inverted parts.
void zrCalculateTiledAreaParts(const TRect& R, const TZRLSkinImageTiledAreas& ATiledAreas, int32_t AFrameWidth,
                               int32_t AFrameHeight, TZRLSkinImageTiledAreasMode AMode, TZRLSkinImageTiledParts& AParts) noexcept;
