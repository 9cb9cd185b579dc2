#pragma once
// What the text benchmarks draw into: a 32-bit DIB section of the given size in a memory DC, with
// Tahoma (DejaVu Sans) at 13 pixels selected and a transparent background.

#include <cstdint>

#include "ZRL/Graphics/ZRL.Graphics.Text.h"

class TTextTarget {
 public:
  TTextTarget(int32_t AWidth, int32_t AHeight) {
    const BITMAPINFO info = TopDownBitmapInfo(AWidth, AHeight);
    FBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &FBits);
    FDC = CreateCompatibleDC(nullptr);
    FOldBitmap = SelectObject(FDC, FBitmap);
    LOGFONT lf;
    lf.lfHeight = -13;
    lf.lfWeight = 400;
    lf.lfFaceName = u"Tahoma";
    FFont = CreateFontIndirect(lf);
    FOldFont = SelectObject(FDC, FFont);
    SetBkMode(FDC, TRANSPARENT);
  }
  ~TTextTarget() {
    SelectObject(FDC, FOldFont);
    SelectObject(FDC, FOldBitmap);
    DeleteDC(FDC);
    DeleteObject(FFont);
    DeleteObject(FBitmap);
  }
  TTextTarget(const TTextTarget&) = delete;
  TTextTarget& operator=(const TTextTarget&) = delete;
  HDC DC() const { return FDC; }

 private:
  void* FBits = nullptr;
  HBITMAP FBitmap = nullptr;
  HDC FDC = nullptr;
  HFONT FFont = nullptr;
  HGDIOBJ FOldBitmap = nullptr;
  HGDIOBJ FOldFont = nullptr;
};
