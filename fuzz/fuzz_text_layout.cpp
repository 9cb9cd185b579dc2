// Text of any UTF-16 units (lone surrogates, ampersands, CR and LF, tabs) measured, laid out and
// drawn with any DrawText flags, and through the vector canvas with any string format, into a
// small transparent picture: extents grow with the text, the fit count is a cut the extents allow,
// and every pixel stays premultiplied.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "Platform/Graphics/VectorCanvas.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"

// fontconfig loses a few blocks parsing its configuration once per process; not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {
constexpr int32_t kWidth = 64, kHeight = 32;

// A transparent 32-bit DIB section selected into a memory DC.
struct TFuzzSurface {
  HDC DC = CreateCompatibleDC(nullptr);
  HBITMAP Bitmap = nullptr;
  HGDIOBJ Old = nullptr;
  // Points into the bitmap's own memory, so it is valid only until the destructor deletes the
  // bitmap.
  TRGBQuad* Bits = nullptr;
  TFuzzSurface() {
    const BITMAPINFO info = TopDownBitmapInfo(kWidth, kHeight);
    void* bits = nullptr;
    Bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits);
    Bits = static_cast<TRGBQuad*>(bits);
    Old = SelectObject(DC, Bitmap);
  }
  // The old bitmap goes back first, so that ours is no longer selected in a DC when it is deleted.
  ~TFuzzSurface() {
    SelectObject(DC, Old);
    DeleteDC(DC);
    DeleteObject(Bitmap);
  }
  // A copy would delete the same DC and bitmap a second time.
  TFuzzSurface(const TFuzzSurface&) = delete;
  TFuzzSurface& operator=(const TFuzzSurface&) = delete;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 8) return 0;
  // One word serves several uses: all of it as DrawText flags, the low 24 bits as text colour, bit
  // 31 as background mode, and the bits from 8 and from 10 up as alignments.
  const uint32_t flags = AData[0] | AData[1] << 8 | AData[2] << 16 | static_cast<uint32_t>(AData[3]) << 24;
  const uint8_t style = AData[4];
  // The signed remainder keeps left and top within -15 to 15, while right runs from 0 to 79: the
  // rectangle may start outside the picture, end past its 64 pixels or have right below left.
  const TRect r(static_cast<int8_t>(AData[5]) % 16, static_cast<int8_t>(AData[6]) % 16, AData[7] % 80, kHeight);
  const UnicodeString text = FuzzBytesAsUnits(AData + 8, std::min<size_t>(ASize - 8, 512));

  static constexpr std::u16string_view faces[] = {u"Tahoma", u"Segoe UI", u"Courier New", u"Unknown"};
  LOGFONT lf;
  // The low four bits give the size and also feed quality and face: style 0x15 gives height 11,
  // and 0x05 gives -9, both with quality 3 and Courier New.
  lf.lfHeight = (style & 0x10) ? 6 + (style & 0x0F) : -(4 + (style & 0x0F));
  lf.lfWeight = (style & 0x20) ? 700 : 400;
  lf.lfItalic = (style & 0x40) ? 1 : 0;
  lf.lfUnderline = (style & 0x80) ? 1 : 0;
  lf.lfQuality = (style & 0x01) ? 3 : 0;
  lf.lfFaceName = faces[(style >> 1) & 3];
  HFONT font = CreateFontIndirect(lf);
  TFuzzSurface picture;
  HGDIOBJ oldFont = SelectObject(picture.DC, font);
  SetTextColor(picture.DC, TColor(static_cast<int32_t>(flags & 0xFFFFFF)));
  SetBkMode(picture.DC, (flags & 0x80000000u) ? OPAQUE : TRANSPARENT);

  std::vector<int32_t> extents(text.size());
  int32_t fit = -1;
  TSize size;
  Check(GetTextExtentExPoint(picture.DC, text, r.Right, &fit, extents.data(), size));
  Check(fit >= 0 && fit <= static_cast<int32_t>(text.size()));
  for (size_t i = 1; i < extents.size(); ++i) Check(extents[i] >= extents[i - 1]);
  if (!text.empty()) {
    TSize whole;
    GetTextExtentPoint32(picture.DC, text, whole);
    Check(extents.back() == whole.cx && size.cx == whole.cx);
    // With extents 5, 11, 18 and a limit of 12, fit is 2: 11 still fits and 18 does not.
    if (fit > 0) Check(extents[fit - 1] <= r.Right);
    if (fit < static_cast<int32_t>(text.size())) Check(extents[fit] > r.Right);
  }

  // Measuring writes into the rectangle, so it gets a copy and r stays as it was for the drawing
  // below.
  TRect calc = r;
  const int32_t height = DrawText(picture.DC, text, calc, flags | DT_CALCRECT);
  Check(height >= 0 && calc.Bottom - calc.Top == height);
  // The input may have set DT_CALCRECT, which would make this call measure instead of draw.
  zrDrawText(picture.DC, text, r, flags & ~uint32_t{DT_CALCRECT});
  zrDrawHighlightedText(picture.DC, text, r, taCenter, taVerticalCenter, (flags & 1) != 0, AData[5] % 8, AData[6] % 16,
                        TColor(0x00FF00), TColor(0xFFFFFF));
  {
    TOwned<TGpGraphics> canvas;
    Check(GpCreateFromDC(picture.DC, canvas) == TGpStatus::Ok);
    canvas->SetTextRenderingHint((style & 0x01) ? trhAntiAlias : trhSingleBitPerPixel);
    TGpStringFormat format;
    format.Flags = flags & (sffNoWrap | sffMeasureTrailingSpaces);
    // The remainder keeps the value within 0 to 2: flags 0x500 give 5 % 3 = 2 here and 1 for the
    // line alignment.
    format.Alignment = static_cast<TGpStringAlignment>((flags >> 8) % 3);
    format.LineAlignment = static_cast<TGpStringAlignment>((flags >> 10) % 3);
    const TRectF layout{static_cast<float>(r.Left), static_cast<float>(r.Top) + 0.5f, static_cast<float>(r.Right),
                        static_cast<float>(r.Bottom)};
    // Alpha is at least 0x80 and often partial, so the text blends with what the earlier calls
    // drew.
    Check(canvas->DrawString(text, font, layout, format, TAlphaColor{0x80000000u | (flags & 0xFFFFFF)}) ==
          TGpStatus::Ok);
  }
  for (int32_t i = 0; i < kWidth * kHeight; ++i) {
    const TRGBQuad p = picture.Bits[i];
    // Premultiplied means that no colour exceeds alpha: with alpha 128, red 128 passes and 129
    // fails.
    Check(p.rgbRed <= p.rgbReserved && p.rgbGreen <= p.rgbReserved && p.rgbBlue <= p.rgbReserved);
  }
  // The font leaves the DC before it is deleted; the DC itself lives until picture is destroyed on
  // return.
  SelectObject(picture.DC, oldFont);
  DeleteObject(font);
  return 0;
}
