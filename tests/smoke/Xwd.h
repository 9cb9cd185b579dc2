#pragma once
// Screenshots as xwd writes them (XWD version 7, ZPixmap, true colour), read back for the checks,
// and written as PNG for a person to look at.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Platform/System/Types.h"

struct TScreenshot {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint32_t> Pixels;  // 0xFFRRGGBB, rows top-down

  uint32_t Pixel(int32_t X, int32_t Y) const { return Pixels.at(static_cast<size_t>(Y) * Width + X); }
};

// Raises std::runtime_error saying what is wrong for a file that is no such picture.
TScreenshot ReadXwd(std::span<const uint8_t> AFile);
void WritePng(const TScreenshot& AShot, const std::string& AFileName);
