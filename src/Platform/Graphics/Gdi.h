#pragma once
// Drawing objects by handle and the device context everything painted goes through. Pixels are 32-bit
// premultiplied blue, green, red, alpha, rows top-down, held in our own buffers that cairo wraps
// without copying. Handles are created and deleted explicitly; an object deleted while a DC (or a
// DC's saved state) holds it lives until the last of those lets it go. See docs/drawing.md.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "Platform/Graphics/Colors.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Types.h"

struct TGdiObject;  // a bitmap, brush, pen, font or region
struct TDeviceContext;

using HGDIOBJ = TGdiObject*;
using HBITMAP = TGdiObject*;
using HBRUSH = TGdiObject*;
using HPEN = TGdiObject*;
using HFONT = TGdiObject*;
using HRGN = TGdiObject*;
using HDC = TDeviceContext*;

// ---- Object kinds and stock objects ----

enum : uint32_t { OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_REGION = 8, OBJ_BITMAP = 7, OBJ_FONT = 6 };
// 0 for a handle that is no object (nullptr).
uint32_t GetObjectType(HGDIOBJ AObject) noexcept;

enum : int32_t { WHITE_BRUSH = 0, BLACK_BRUSH = 4, NULL_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8 };
// Stock objects are shared and never deleted (DeleteObject of one does nothing). nullptr for
// another index. The black brush writes all-zero pixels (it clears 32-bit pictures).
HGDIOBJ GetStockObject(int32_t AIndex) noexcept;

// False for nullptr. Deleting an object that a DC still holds defers the release until it is
// deselected (or the saved state holding it is dropped).
bool DeleteObject(HGDIOBJ AObject) noexcept;

// ---- Bitmaps ----

inline constexpr uint32_t BI_RGB = 0;
inline constexpr uint32_t DIB_RGB_COLORS = 0;

struct BITMAP {
  int32_t bmType = 0;
  int32_t bmWidth = 0;
  int32_t bmHeight = 0;
  int32_t bmWidthBytes = 0;
  uint16_t bmPlanes = 0;
  uint16_t bmBitsPixel = 0;
  void* bmBits = nullptr;  // nullptr for a device-dependent bitmap
};

struct BITMAPINFOHEADER {
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // negative: rows top-down
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  TRGBQuad bmiColors[1];
};

struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  uint32_t dsBitfields[3] = {};
  void* dshSection = nullptr;
  uint32_t dsOffset = 0;
};

// A device-dependent bitmap of the screen's format (32 bits), all pixels 0; nullptr when a side
// is negative or the size is too large (16384 pixels a side, 2^26 pixels in all). 0 x 0 is valid.
HBITMAP CreateCompatibleBitmap(HDC ADC, int32_t AWidth, int32_t AHeight);
// A DIB section after AInfo's header: only 32 bits, BI_RGB are made; rows run as biHeight says.
// ABits receives the address of the pixels. nullptr for any other header or size.
HBITMAP CreateDIBSection(HDC ADC, const BITMAPINFO* AInfo, uint32_t AUsage, void** ABits);
// A top-down 32-bit DIB section on pixels another owner lends (AWidth * 4 bytes a row, 16-byte
// aligned): ARelease runs once the bitmap is gone (also when none could be made: then nullptr).
HBITMAP CreateDIBSectionOn(int32_t AWidth, int32_t AHeight, uint8_t* ABits, std::function<void()> ARelease);
// Pixels that read with alpha 255 whatever is drawn or written (the 24-bit and lower formats).
// The bitmap's alpha is set to 255 at once.
void SetBitmapOpaque(HBITMAP ABitmap, bool AOpaque) noexcept;
bool BitmapOpaque(HBITMAP ABitmap) noexcept;
// Tells the drawing layer that a DIB section's pixels were written directly by their owner, so
// that nothing it kept of them is used again. Nothing for other handles.
void MarkBitmapDirty(HBITMAP ABitmap) noexcept;

// Fills ABuffer with a BITMAP (ASize >= sizeof(BITMAP)) or, for a DIB section, a DIBSECTION when
// ASize allows; answers the bytes written, 0 for a handle that is no bitmap or a buffer too small.
int32_t GetObject(HGDIOBJ AObject, int32_t ASize, void* ABuffer) noexcept;

// Reads ALines rows from row AStart (counted from the top for a top-down header, from the bottom
// otherwise) as 32-bit BI_RGB pixels laid out as AInfo says. With ABits nullptr only the header is
// filled in (size, 32 bits, top-down when it was asked). Answers the rows copied, 0 on failure.
int32_t GetDIBits(HDC ADC, HBITMAP ABitmap, uint32_t AStart, uint32_t ALines, void* ABits, BITMAPINFO* AInfo,
                  uint32_t AUsage);
// The reverse. An opaque bitmap keeps alpha 255.
int32_t SetDIBits(HDC ADC, HBITMAP ABitmap, uint32_t AStart, uint32_t ALines, const void* ABits,
                  const BITMAPINFO* AInfo, uint32_t AUsage);
// The header of a top-down 32-bit BI_RGB DIB of that size, as the pixel copies take it.
BITMAPINFO TopDownBitmapInfo(int32_t AWidth, int32_t AHeight) noexcept;
// Every pixel of a bitmap of that size, top row first; and the reverse.
std::vector<TRGBQuad> ReadBitmapPixels(HBITMAP ABitmap, int32_t AWidth, int32_t AHeight);
void WriteBitmapPixels(HBITMAP ABitmap, int32_t AWidth, int32_t AHeight, const TRGBQuad* APixels);

// ---- Brushes, pens, fonts ----

HBRUSH CreateSolidBrush(TColor AColor);
// A copy of the bitmap's pixels, repeated from the brush origin. nullptr for an empty bitmap.
HBRUSH CreatePatternBrush(HBITMAP ABitmap);

enum : int32_t { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5 };
HPEN CreatePen(int32_t AStyle, int32_t AWidth, TColor AColor);

// What a font handle carries: its description only. Measuring and drawing text read it.
struct LOGFONT {
  int32_t lfHeight = 0;
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = 0;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  UnicodeString lfFaceName;
};
HFONT CreateFontIndirect(const LOGFONT& AFont);
// The description of a font handle; false for a handle that is no font.
bool GetLogFont(HFONT AFont, LOGFONT& AResult);
// Where the text layer keeps what a font handle was realised into, and which thread's text state
// realised it (0: none yet), so that text calls need not look the description up each time.
struct TFontRealization {
  const void* Font = nullptr;
  uint64_t Owner = 0;
};
// nullptr for a handle that is no font.
TFontRealization* FontRealization(HFONT AFont) noexcept;

// ---- Regions ----

enum : int32_t { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
enum : int32_t { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

// An inverted rectangle is taken normalised.
HRGN CreateRectRgn(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);
HRGN CreateRectRgnIndirect(const TRect& R);
// The rectangle with its corners cut along ellipses AWidth wide and AHeight high (clamped to the
// rectangle), taken pixel by pixel at the pixels' centres.
HRGN CreateRoundRectRgn(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom, int32_t AWidth, int32_t AHeight);
// ADest = ASource1 op ASource2 (ASource2 unused for RGN_COPY); ADest may be either source. Answers
// the kind of the result, RGN_ERROR for a handle that is no region.
int32_t CombineRgn(HRGN ADest, HRGN ASource1, HRGN ASource2, int32_t AMode);
int32_t OffsetRgn(HRGN ARegion, int32_t DX, int32_t DY);
bool SetRectRgn(HRGN ARegion, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);
// The bounding box ((0, 0, 0, 0) when empty) and the kind.
int32_t GetRgnBox(HRGN ARegion, TRect& ABox);
bool PtInRegion(HRGN ARegion, int32_t X, int32_t Y);
// True unless R lies wholly outside the region.
bool RectInRegion(HRGN ARegion, const TRect& R);
bool EqualRgn(HRGN ARegion1, HRGN ARegion2);
// The rectangles a region is made of, in its own order; empty for a handle that is no region.
std::vector<TRect> GetRegionRects(HRGN ARegion);

// A window's region (window coordinates), kept here and applied by the window layer, which hears
// of every change (nullptr: the whole window). SetWindowRgn takes over ARegion (deleting the one
// held before); GetWindowRgn copies the region into ARegion and answers its kind, RGN_ERROR when
// the window has none.
bool SetWindowRgn(HWND AWnd, HRGN ARegion, bool ARedraw);
int32_t GetWindowRgn(HWND AWnd, HRGN ARegion);
using TWindowRegionListener = std::function<void(HWND AWnd, bool ARedraw)>;
void SetWindowRegionListener(TWindowRegionListener AListener);
// A window's rectangle on the screen, as the window layer answers it through the query it installs;
// until then, and for a window it does not know, false and an empty rectangle.
using TWindowRectQuery = std::function<bool(HWND AWnd, TRect& ARect)>;
void SetWindowRectQuery(TWindowRectQuery AQuery);
bool GetWindowRect(HWND AWnd, TRect& ARect);

// ---- Device contexts ----

// A memory DC compatible with the screen, holding a 1 x 1 stock bitmap until one is selected.
// Answers nullptr for a DC that is not the screen or a memory DC.
HDC CreateCompatibleDC(HDC ADC);
bool DeleteDC(HDC ADC) noexcept;
// GetDC(nullptr) is the screen DC: a read source whose pixels come from the screen capture
// (below); drawing on it does nothing. A window's DC comes from the window layer's hooks (the
// screen DC without them). Give either back with ReleaseDC.
HDC GetDC(HWND AWnd);
int32_t ReleaseDC(HWND AWnd, HDC ADC) noexcept;
// Get answers the window's DC (nullptr: none); Release takes back a DC Get made, answering false
// for any other.
struct TWindowDCHooks {
  std::function<HDC(HWND AWnd)> Get;
  std::function<bool(HWND AWnd, HDC ADC)> Release;
};
void SetWindowDCHooks(TWindowDCHooks AHooks);

// Answers the object of the same kind selected before; regions select a copy as the clip and
// answer its kind cast to a handle, as GDI does. nullptr on failure.
HGDIOBJ SelectObject(HDC ADC, HGDIOBJ AObject);
HGDIOBJ GetCurrentObject(HDC ADC, uint32_t AObjectType) noexcept;

// ---- Guards ----

// Owns a drawing object: DeleteObject when it goes (or is given another), unless released first.
template <class H = HGDIOBJ>
class TGdiHandle {
 public:
  TGdiHandle() noexcept = default;
  explicit TGdiHandle(H AHandle) noexcept : FHandle(AHandle) {}
  TGdiHandle(TGdiHandle&& ASource) noexcept : FHandle(ASource.Release()) {}
  TGdiHandle& operator=(TGdiHandle&& ASource) noexcept {
    Reset(ASource.Release());
    return *this;
  }
  ~TGdiHandle() { DeleteObject(FHandle); }

  H Get() const noexcept { return FHandle; }
  explicit operator bool() const noexcept { return FHandle != nullptr; }
  // The handle is the caller's from here on.
  [[nodiscard]] H Release() noexcept { return std::exchange(FHandle, nullptr); }
  void Reset(H AHandle = nullptr) noexcept { DeleteObject(std::exchange(FHandle, AHandle)); }

 private:
  H FHandle = nullptr;
};

// Selects AObject into ADC for the scope and puts back the object it replaced after. Not for
// regions (selecting one sets the clip; nothing is replaced).
class [[nodiscard]] TSelectGuard {
 public:
  TSelectGuard(HDC ADC, HGDIOBJ AObject) : FDC(ADC), FOld(SelectObject(ADC, AObject)) {}
  ~TSelectGuard() {
    if (FOld) SelectObject(FDC, FOld);
  }
  TSelectGuard(const TSelectGuard&) = delete;
  TSelectGuard& operator=(const TSelectGuard&) = delete;

 private:
  HDC FDC;
  HGDIOBJ FOld;
};

enum : int32_t { LOGPIXELSX = 88, LOGPIXELSY = 90, BITSPIXEL = 12 };
int32_t GetDeviceCaps(HDC ADC, int32_t AIndex) noexcept;

// The screen's one DPI, 96 until a backend or a test sets it.
void SetScreenDPI(int32_t ADpi) noexcept;
int32_t ScreenDPI() noexcept;
// Fills the pixels of a screen area (device coordinates) into ABits, AStride bytes a row, 32-bit
// premultiplied. The window layer installs it; without one the screen reads blank (opaque black).
using TScreenCapture = std::function<void(const TRect& AArea, uint8_t* ABits, int32_t AStride)>;
void SetScreenCapture(TScreenCapture ACapture);

// Origins: logical = device + window origin.
bool GetWindowOrgEx(HDC ADC, TPoint* APoint) noexcept;
bool SetWindowOrgEx(HDC ADC, int32_t X, int32_t Y, TPoint* AOld) noexcept;
bool OffsetWindowOrgEx(HDC ADC, int32_t DX, int32_t DY, TPoint* AOld) noexcept;
// The brush origin is in device coordinates.
bool GetBrushOrgEx(HDC ADC, TPoint* APoint) noexcept;
bool SetBrushOrgEx(HDC ADC, int32_t X, int32_t Y, TPoint* AOld) noexcept;

// Clip, kept in device coordinates. "No clip" differs from an empty clip.
// 1 and a copy of the clip in ARegion; 0 when the DC has none; -1 on failure.
int32_t GetClipRgn(HDC ADC, HRGN ARegion);
// A copy of ARegion (device coordinates) becomes the clip; nullptr removes it. Answers the kind.
int32_t SelectClipRgn(HDC ADC, HRGN ARegion);
int32_t ExtSelectClipRgn(HDC ADC, HRGN ARegion, int32_t AMode);
// Logical coordinates. Without a clip, IntersectClipRect clips to the rectangle and
// ExcludeClipRect to the picture less the rectangle.
int32_t IntersectClipRect(HDC ADC, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);
int32_t ExcludeClipRect(HDC ADC, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);
// The bounds of what can be drawn (clip and picture) in logical coordinates, and its kind.
int32_t GetClipBox(HDC ADC, TRect& ABox);
// Whether any of R (logical) can be drawn.
bool RectVisible(HDC ADC, const TRect& R);

// Saves clip, origins, selected objects, colours and modes; answers the new depth (0 on
// failure). RestoreDC(-1) goes back one level, a positive level to that one.
int32_t SaveDC(HDC ADC);
bool RestoreDC(HDC ADC, int32_t ASavedDC);

inline constexpr TColor CLR_INVALID{static_cast<int32_t>(0xFFFFFFFF)};
enum : int32_t { TRANSPARENT = 1, OPAQUE = 2 };
enum : int32_t { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };
TColor SetTextColor(HDC ADC, TColor AColor) noexcept;
TColor GetTextColor(HDC ADC) noexcept;
TColor SetBkColor(HDC ADC, TColor AColor) noexcept;
TColor GetBkColor(HDC ADC) noexcept;
int32_t SetBkMode(HDC ADC, int32_t AMode) noexcept;
int32_t GetBkMode(HDC ADC) noexcept;
int32_t SetStretchBltMode(HDC ADC, int32_t AMode) noexcept;
int32_t GetStretchBltMode(HDC ADC) noexcept;

// ---- Drawing (logical coordinates, under the clip) ----

// The brush's colour as an opaque pixel, the stock black brush as all-zero pixels, a pattern
// brush repeated from the brush origin.
int32_t FillRect(HDC ADC, const TRect& R, HBRUSH ABrush);
// Filled with the selected brush and outlined in the selected pen (unless null), aliased.
bool Polygon(HDC ADC, const TPoint* APoints, int32_t ACount);
// The outline only, in the pen's colour, with elliptic corners AWidth x AHeight, aliased, inside
// the rectangle.
bool RoundRect(HDC ADC, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom, int32_t AWidth, int32_t AHeight);

inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t PATCOPY = 0x00F00021;
inline constexpr uint32_t PATINVERT = 0x005A0049;
inline constexpr uint32_t DSTINVERT = 0x00550009;
inline constexpr uint32_t BLACKNESS = 0x00000042;
// SRCCOPY copies all four bytes; PATCOPY fills with the brush; PATINVERT xors red, green and blue
// with the brush and keeps alpha; DSTINVERT inverts red, green and blue; BLACKNESS clears.
bool BitBlt(HDC ADest, int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight, HDC ASource, int32_t XSrc, int32_t YSrc,
            uint32_t ARop);
bool PatBlt(HDC ADC, int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight, uint32_t ARop);
// SRCCOPY only: nearest-neighbour sampling (growing and shrinking), a smooth filter in HALFTONE.
bool StretchBlt(HDC ADest, int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight, HDC ASource, int32_t XSrc,
                int32_t YSrc, int32_t ASrcWidth, int32_t ASrcHeight, uint32_t ARop);

inline constexpr uint8_t AC_SRC_OVER = 0;
inline constexpr uint8_t AC_SRC_ALPHA = 1;
struct BLENDFUNCTION {
  uint8_t BlendOp = AC_SRC_OVER;
  uint8_t BlendFlags = 0;
  uint8_t SourceConstantAlpha = 255;
  uint8_t AlphaFormat = 0;  // AC_SRC_ALPHA: the source's own alpha counts
};
// Premultiplied source-over with a constant alpha, nearest-neighbour when stretching. False when
// the source rectangle leaves the source picture.
bool AlphaBlend(HDC ADest, int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight, HDC ASource, int32_t XSrc,
                int32_t YSrc, int32_t ASrcWidth, int32_t ASrcHeight, BLENDFUNCTION ABlend);

// Makes pending drawing visible in the pixels (cairo draws at once here: nothing to do).
bool GdiFlush() noexcept;

// For the drawing layer's own sources (text): runs ADraw with a cairo_t (as void*) on the DC's
// target, the window origin and the clip applied, aliased. Nothing for the screen DC. An opaque
// picture's alpha is set back to 255 after, unless AKeepsOpaque says ADraw only composites over
// or paints opaque colours (which cannot lower it), sparing a pass over the whole picture.
bool DrawWithCairo(HDC ADC, const std::function<void(void* ACairo)>& ADraw, bool AKeepsOpaque = false);

// ---- For the layer's vector canvas ----

// Keeps an object alive past DeleteObject until the matching ReleaseGdiObject, as a DC's selection
// does. Both do nothing for nullptr.
void RetainGdiObject(HGDIOBJ AObject) noexcept;
void ReleaseGdiObject(HGDIOBJ AObject) noexcept;
// The bitmap's pixels as a cairo image surface (a cairo_surface_t*, not referenced for the caller);
// nullptr for an empty bitmap, a stock one or a handle that is no bitmap.
void* BitmapCairoSurface(HBITMAP ABitmap) noexcept;
// The region as a cairo_region_t*, owned by the handle; nullptr for a handle that is no region.
const void* RegionCairoRegion(HRGN ARegion) noexcept;
