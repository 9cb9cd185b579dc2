#pragma once
// A pixel written in the byte order of 32-bit bitmaps: blue, green, red, alpha.

#include <cstdint>

#include "Platform/Graphics/Colors.h"

constexpr TRGBQuad Px(uint8_t B, uint8_t G, uint8_t R, uint8_t A) { return TRGBQuad{B, G, R, A}; }
