#pragma once
// Pictures and layers made from pixels and read back as pixels, for the graphics tests.

#include <gtest/gtest.h>

#include <vector>

#include "ZRL/Graphics/ZRL.Graphics.Layers.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"

inline TOwned<TZRLSkinImage> ImageOf(const std::vector<TRGBQuad>& APixels, int32_t AWidth, int32_t AHeight) {
  TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
  image->LoadFromBits(APixels.data(), AWidth, AHeight);
  return image;
}

// Row by row; a pixel the picture does not answer fails the test.
inline std::vector<TRGBQuad> PixelsOf(TZRLSkinImage& AImage) {
  std::vector<TRGBQuad> pixels;
  for (int32_t y = 0; y < AImage.Height(); ++y)
    for (int32_t x = 0; x < AImage.Width(); ++x) {
      TRGBQuad q{};
      EXPECT_TRUE(AImage.GetPixel(x, y, q));
      pixels.push_back(q);
    }
  return pixels;
}

inline std::vector<TRGBQuad> PixelsOf(const TZRLBitmapLayer& ALayer) {
  return {ALayer.Colors(), ALayer.Colors() + ALayer.ColorCount()};
}
