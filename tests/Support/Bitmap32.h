#pragma once
// A 32-bit bitmap for drawing tests: filled with one pixel value, read back a pixel at a time or as
// one letter a pixel.

#include <initializer_list>
#include <string>
#include <utility>

#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"

class TTestBitmap32 {
 public:
  TTestBitmap32(int32_t AWidth, int32_t AHeight, TRGBQuad AFill = TRGBQuad{})
      : FBitmap(MakeOwned<TZRLBitmap>(AWidth, AHeight, pf32bit)) {
    TRGBColors colors(static_cast<size_t>(AWidth) * AHeight, AFill);
    zrSetBitmapColors(FBitmap.get(), colors);
  }
  HDC DC() { return FBitmap->Canvas()->Handle(); }
  TCanvas* Canvas() { return FBitmap->Canvas(); }
  TRGBQuad At(int32_t X, int32_t Y) {
    TRGBColors colors;
    zrGetBitmapColors(FBitmap.get(), colors);
    return colors[Y * FBitmap->Width() + X];
  }
  // One letter a pixel as ALegend names them ("r" for the first pixel value, ...), '?' otherwise.
  std::string Letters(std::initializer_list<std::pair<char, TRGBQuad>> ALegend) {
    TRGBColors colors;
    zrGetBitmapColors(FBitmap.get(), colors);
    std::string s;
    for (int32_t y = 0; y < FBitmap->Height(); ++y) {
      for (int32_t x = 0; x < FBitmap->Width(); ++x) {
        char c = '?';
        for (const auto& [letter, value] : ALegend)
          if (colors[y * FBitmap->Width() + x] == value) c = letter;
        s += c;
      }
      s += '\n';
    }
    return s;
  }

 private:
  TOwned<TZRLBitmap> FBitmap;
};
