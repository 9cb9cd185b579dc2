#pragma once
// What the gallery shows for each scene, shared by the gallery and the smoke tests that check its
// screenshots. Each later scene adds its block here.

#include <cstdint>
#include <vector>

#include "Platform/Graphics/Colors.h"
#include "Platform/System/Types.h"

namespace WindowsScene {
inline constexpr const char* Name = "windows";
// A top-level with two children (their rectangles in its client coordinates) and a caption.
inline constexpr TRect Form{100, 100, 500, 400};
inline constexpr TRect Caption{20, 10, 380, 50};
inline constexpr TRect LeftChild{20, 60, 180, 260};
inline constexpr TRect RightChild{200, 60, 380, 260};
// A popup, and a shaped popup whose top-left square is left out.
inline constexpr TRect Popup{600, 100, 800, 250};
inline constexpr TRect ShapedPopup{600, 400, 800, 550};
inline constexpr int32_t ShapedCut = 60;
inline constexpr TColor FormColor = clSilver;
inline constexpr TColor LeftColor = clRed;
inline constexpr TColor RightColor = clBlue;
inline constexpr TColor PopupColor = clLime;
inline constexpr TColor ShapedColor = clYellow;
// The left child shows the theme's hand; the right one a cursor of our own picture.
inline constexpr int32_t OwnCursorSize = 24;
inline constexpr TPoint OwnCursorHotSpot{3, 5};
// A ring: opaque magenta outside, transparent inside (premultiplied 0xAARRGGBB).
inline std::vector<uint32_t> OwnCursorPixels() {
  std::vector<uint32_t> pixels(OwnCursorSize * OwnCursorSize, 0);
  for (int32_t y = 0; y < OwnCursorSize; ++y)
    for (int32_t x = 0; x < OwnCursorSize; ++x)
      if (x < 4 || y < 4 || x >= OwnCursorSize - 4 || y >= OwnCursorSize - 4)
        pixels[static_cast<size_t>(y) * OwnCursorSize + x] = 0xFFFF00FFu;
  return pixels;
}
}  // namespace WindowsScene

namespace DropScene {
inline constexpr const char* Name = "drop";
// A top-level whose drop area (in its client coordinates) takes files dropped from other programs
// and lists their names, one a line, from the top.
inline constexpr TRect Form{100, 100, 500, 400};
inline constexpr TRect DropArea{20, 20, 380, 280};
inline constexpr TColor FormColor = clSilver;
inline constexpr TColor AreaColor = clWhite;
}  // namespace DropScene
