#pragma once
// Test helper: a memory DC over a 32-bit top-down DIB section whose pixels the test reads directly.

#include <algorithm>
#include <string>

#include "Platform/Graphics/Gdi.h"

class TSurface {
 public:
  TSurface(int32_t AWidth, int32_t AHeight) : FWidth(AWidth), FHeight(AHeight) {
    const BITMAPINFO info = TopDownBitmapInfo(AWidth, AHeight);
    void* bits = nullptr;
    FBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits);
    FBits = static_cast<TRGBQuad*>(bits);
    FDC = CreateCompatibleDC(nullptr);
    FOld = SelectObject(FDC, FBitmap);
  }
  ~TSurface() {
    SelectObject(FDC, FOld);
    DeleteDC(FDC);
    DeleteObject(FBitmap);
  }
  TSurface(const TSurface&) = delete;
  TSurface& operator=(const TSurface&) = delete;

  HDC DC() const { return FDC; }
  HBITMAP Bitmap() const { return FBitmap; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  TRGBQuad& At(int32_t X, int32_t Y) { return FBits[Y * FWidth + X]; }
  void Fill(TRGBQuad AValue, int32_t ACount) {
    for (int32_t i = 0; i < ACount; ++i) FBits[i] = AValue;
  }
  // One character a pixel: '#' where the pixel differs from ABackground, '.' where it does not.
  std::string Mask(const TRect& R, TRGBQuad ABackground) {
    std::string s;
    for (int32_t y = R.Top; y < R.Bottom; ++y) {
      for (int32_t x = R.Left; x < R.Right; ++x) s += At(x, y) == ABackground ? '.' : '#';
      s += '\n';
    }
    return s;
  }

 private:
  int32_t FWidth;
  int32_t FHeight;
  HBITMAP FBitmap;
  TRGBQuad* FBits;
  HDC FDC;
  HGDIOBJ FOld;
};

// The bounding box of the pixels that differ from ABackground; empty when none does.
inline TRect InkBox(TSurface& ASurface, TRGBQuad ABackground) {
  TRect box(ASurface.Width(), ASurface.Height(), 0, 0);
  for (int32_t y = 0; y < ASurface.Height(); ++y)
    for (int32_t x = 0; x < ASurface.Width(); ++x)
      if (!(ASurface.At(x, y) == ABackground)) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
  return box.IsEmpty() ? TRect() : box;
}
