#pragma once
// What the graphics kernels' benchmark topics share: the two full-HD pictures they work on.

#include <cstdint>
#include <vector>

#include "Platform/Graphics/Colors.h"

namespace GraphicsKernelsBench {
constexpr int kWidth = 1920, kHeight = 1080, kCount = kWidth * kHeight;
constexpr uint8_t kAlpha = 200;

// Premultiplied pixels of the full-HD picture: a quarter opaque, a tenth transparent, the rest of
// any alpha. Made once each.
const std::vector<TRGBQuad>& Foreground();
const std::vector<TRGBQuad>& Background();
}  // namespace GraphicsKernelsBench
