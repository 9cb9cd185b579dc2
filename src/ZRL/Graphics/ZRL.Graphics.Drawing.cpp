/*
 * Draws the small shapes and pictures that controls are made of onto GDI device contexts: fills,
 * frames, hatches, arrows, gradients, tiled pictures and a control's parent background. The TColor
 * forms fill with GDI brushes, while the TAlphaColor forms go through GDI+ so that alpha takes
 * effect. Frames and tiles rest on clipping, and patterns on the brush origin, so most routines
 * change some state of the DC and put it back before they return. Spare region handles and two
 * shared canvases are kept in function-local statics, made on first use and freed when the program
 * ends.
 */
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"

#include <array>
#include <atomic>
#include <utility>

#include "Platform/System/Math.h"
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"

ZRL_IMPLEMENT_CLASS(TZRLScreenCanvas)
ZRL_IMPLEMENT_CLASS(TZRLMeasureCanvas)

// ---- Region manager ----

namespace {
// A slot holds null or a spare region that the pool owns. Handles move in and out only by atomic
// exchange, so two threads can never take the same one.
struct TRegionSlots {
  std::array<std::atomic<HRGN>, TZRLRegionManager::SlotCount> Slots{};
  // The handles still spare when the program ends.
  ~TRegionSlots() {
    for (std::atomic<HRGN>& slot : Slots) DeleteObject(slot.exchange(nullptr));
  }
};

TRegionSlots& RegionSlots() {
  static TRegionSlots slots;
  return slots;
}
}  // namespace

// Empties the first slot that holds a region, or creates a new region when all were empty. A
// reused region still has the shape of its last use, so the caller must overwrite it before
// reading it.
HRGN TZRLRegionManager::Get() {
  for (std::atomic<HRGN>& slot : RegionSlots().Slots)
    if (HRGN region = slot.exchange(nullptr)) return region;
  return CreateRectRgn(0, 0, 0, 0);
}

// Puts the handle into the first slot and carries whatever was there on to the next, until an
// empty slot takes the last one. With slots [A, null], releasing C gives [C, A]. The caller's
// variable becomes null, and a null handle leaves the slots untouched.
void TZRLRegionManager::Release(HRGN& ARegion) {
  HRGN carried = std::exchange(ARegion, nullptr);
  for (std::atomic<HRGN>& slot : RegionSlots().Slots) {
    if (!carried) return;
    carried = slot.exchange(carried);
  }
  // Reached once the last slot has been exchanged: carried is then the handle pushed out of a full
  // pool, or null if that slot was empty.
  DeleteObject(carried);
}

// ---- Clip helpers ----

HRGN zrSaveClipRegion(HDC DC) {
  HRGN region = TZRLRegionManager::Get();
  // GetClipRgn returns 1 only when the DC has a clip region. Otherwise Release sets region to
  // null, and that null is the result: there was no clip to save.
  if (GetClipRgn(DC, region) != 1) TZRLRegionManager::Release(region);
  return region;
}

void zrRestoreClipRegion(HDC DC, HRGN ARegion) {
  // SelectClipRgn works on a copy, so the handle can go back to the pool at once. A null region
  // removes the clip, which matches what zrSaveClipRegion returns for an unclipped DC.
  SelectClipRgn(DC, ARegion);
  TZRLRegionManager::Release(ARegion);
}

bool zrIntersectClipRect(HDC DC, const TRect& R) {
  // The result is false when the clip has become empty, so the caller can skip drawing.
  return IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom) != NULLREGION;
}

void zrMoveWindowOrg(HDC DC, int32_t DX, int32_t DY, TPoint& AOrigin) {
  GetWindowOrgEx(DC, &AOrigin);
  // A lower window origin shifts drawing right and down: from origin 0 with DX = 10 the origin
  // becomes -10, and logical x = 0 lands on device x = 10. AOrigin keeps the old origin, which the
  // caller needs to undo the move.
  SetWindowOrgEx(DC, AOrigin.X - DX, AOrigin.Y - DY, nullptr);
}

HRGN zrCreateRegionFromBitmap(TBitmap* ABitmap) {
  TRGBColors colors;
  zrGetBitmapColors(ABitmap, colors);
  // The key colour is the one left out of the region: white in 1-bit pictures, TransparentKeyColor
  // in the others. CompareRGB gets the key with alpha 0.
  const TRGBQuad key =
      ABitmap->PixelFormat() == pf1bit ? TZRLColors::ToQuad(clWhite, 0) : TZRLColors::ToQuad(TransparentKeyColor, 0);
  // Stays null when no pixel differs from the key, so callers must expect a null region. Otherwise
  // the caller owns the handle.
  HRGN result = nullptr;
  const int32_t width = ABitmap->Width();
  for (int32_t y = 0; y < ABitmap->Height(); ++y) {
    const TRGBQuad* row = colors.data() + static_cast<size_t>(y) * width;
    for (int32_t x = 0; x < width;) {
      if (TZRLColors::CompareRGB(row[x], key)) {
        ++x;
        continue;
      }
      // Neighbouring pixels of a row become one rectangle, which keeps the number of CombineRgn
      // calls down. In a row of key, a, b, key the run is x = 1 up to 3, with the right edge
      // exclusive.
      const int32_t start = x;
      while (x < width && !TZRLColors::CompareRGB(row[x], key)) ++x;
      HRGN run = CreateRectRgn(start, y, x, y + 1);
      if (!result) {
        result = run;
      } else {
        CombineRgn(result, result, run, RGN_OR);
        DeleteObject(run);
      }
    }
  }
  return result;
}

// ---- Shared canvases ----

TZRLScreenCanvas::~TZRLScreenCanvas() {
  // The canvas lets go of the DC before it is released, so it never holds a dead handle.
  SetHandle(nullptr);
  if (FDC) ReleaseDC(nullptr, FDC);
}

void TZRLScreenCanvas::CreateHandle() {
  FDC = GetDC(nullptr);
  SetHandle(FDC);
}

void TZRLScreenCanvas::Release() {
  // A locked canvas keeps its DC, since someone may be drawing or measuring with it.
  if (LockCount() > 0 || !FDC) return;
  SetHandle(nullptr);
  ReleaseDC(nullptr, std::exchange(FDC, nullptr));
}

TZRLMeasureCanvas::~TZRLMeasureCanvas() { FreeBitmap(); }

// Undoes CreateHandle in reverse: detach the DC, unlock the bitmap's canvas, then free the bitmap
// that the DC belongs to. Does nothing if there is no bitmap.
void TZRLMeasureCanvas::FreeBitmap() noexcept {
  if (!FBitmap) return;
  SetHandle(nullptr);
  FBitmap->Canvas()->Unlock();
  FBitmap.reset();
}

void TZRLMeasureCanvas::CreateHandle() {
  TOwned<TBitmap> bitmap = MakeOwned<TZRLBitmap>(1, 1, pf32bit);
  // The lock is held for as long as the bitmap's DC serves as this canvas's handle; FreeBitmap
  // releases it.
  bitmap->Canvas()->Lock();
  HDC dc = bitmap->Canvas()->Handle();
  // Stored only once the DC has been obtained, so an exception before this point leaves FBitmap
  // empty.
  FBitmap = std::move(bitmap);
  SetHandle(dc);
}

namespace {
struct TSharedCanvases {
  TOwned<TZRLScreenCanvas> Screen;
  TOwned<TZRLMeasureCanvas> Measure;
  // The measure canvas goes first, then the screen canvas.
  ~TSharedCanvases() {
    Measure.reset();
    Screen.reset();
  }
};
TSharedCanvases& SharedCanvases() {
  static TSharedCanvases canvases;
  return canvases;
}
}  // namespace

// Creates the canvas on the first call. The static holder owns it, so callers must not delete the
// pointer.
TZRLScreenCanvas* zrScreenCanvas() {
  TSharedCanvases& canvases = SharedCanvases();
  if (!canvases.Screen) canvases.Screen = MakeOwned<TZRLScreenCanvas>();
  return canvases.Screen.get();
}

TZRLMeasureCanvas* zrMeasureCanvas() {
  TSharedCanvases& canvases = SharedCanvases();
  if (!canvases.Measure) canvases.Measure = MakeOwned<TZRLMeasureCanvas>();
  return canvases.Measure.get();
}

// ---- Fills, frames and glyphs ----

namespace {
// A solid brush for the call.
class TSolidBrush {
 public:
  explicit TSolidBrush(TColor AColor) : FBrush(CreateSolidBrush(ColorToRGB(AColor))) {}
  ~TSolidBrush() { DeleteObject(FBrush); }
  // A copy would delete the same brush a second time.
  TSolidBrush(const TSolidBrush&) = delete;
  TSolidBrush& operator=(const TSolidBrush&) = delete;
  HBRUSH Handle() const noexcept { return FBrush; }

 private:
  HBRUSH FBrush;
};

// Sets the brush origin for a fill and puts the old one back.
class TBrushOriginGuard {
 public:
  TBrushOriginGuard(HDC DC, TPoint ALogical) : FDC(DC) {
    TPoint origin;
    GetWindowOrgEx(DC, &origin);
    // Brush origins are in device units, so the window origin is taken off the logical point: x =
    // 30 with a window origin of -10 gives 40.
    SetBrushOrgEx(DC, ALogical.X - origin.X, ALogical.Y - origin.Y, &FOld);
  }
  ~TBrushOriginGuard() { SetBrushOrgEx(FDC, FOld.X, FOld.Y, nullptr); }
  TBrushOriginGuard(const TBrushOriginGuard&) = delete;
  TBrushOriginGuard& operator=(const TBrushOriginGuard&) = delete;

 private:
  HDC FDC;
  TPoint FOld;
};

// Fills R with a pattern brush of ABitmap anchored at R's top-left.
void FillWithPattern(HDC DC, const TRect& R, HBITMAP ABitmap) {
  HBRUSH brush = CreatePatternBrush(ABitmap);
  if (!brush) return;
  TBrushOriginGuard origin(DC, R.TopLeft());
  FillRect(DC, R, brush);
  // FillRect does not leave the brush selected, so it can be deleted here. The bitmap is not
  // deleted with it and stays the caller's.
  DeleteObject(brush);
}
}  // namespace

void zrFillRect(HDC DC, const TRect& R, TColor AColor) {
  if (AColor == clNone) return;
  const TSolidBrush brush(AColor);
  FillRect(DC, R, brush.Handle());
}

void zrFillRectBlack(HDC DC, const TRect& R) { FillRect(DC, R, GetStockObject(BLACK_BRUSH)); }

void zrDrawFrame(HDC DC, const TRect& R, TColor AColor, int32_t AThickness) {
  zrDrawFrame(DC, R, AColor, zrAllBorders, AThickness);
}

void zrDrawFrame(HDC DC, const TRect& R, TColor AColor, TZRLBorders ABorders, int32_t AThickness) {
  if (AColor == clNone) return;
  const TZRLClipGuard clip(DC);
  const TRect inner = zrRectContent(R, AThickness, ABorders);
  // With the inside cut out of the clip, filling all of R colours just the borders. If ABorders
  // lacks a side, the inside is meant to reach R's edge there.
  ExcludeClipRect(DC, inner.Left, inner.Top, inner.Right, inner.Bottom);
  zrFillRect(DC, R, AColor);
}

void zrDrawDoubleFrame(HDC DC, const TRect& R, TColor AOuterColor, TColor AInnerColor, TZRLBorders ABorders) {
  zrDrawFrame(DC, R, AOuterColor, ABorders, 1);
  zrDrawFrame(DC, zrRectContent(R, 1, ABorders), AInnerColor, ABorders, 1);
}

void zrDrawHatch(HDC DC, const TRect& R, TColor AColor1, TColor AColor2, int32_t ASize) {
  if (R.IsEmpty() || ASize <= 0) return;
  // The tile is two cells wide and high, the smallest square that repeats as a chequerboard. With
  // ASize 8 it is 16 x 16, and AColor2 fills (0,0)-(8,8) and (8,8)-(16,16).
  TOwned<TZRLBitmap> cells = MakeOwned<TZRLBitmap>(2 * ASize, 2 * ASize, pf24bit);
  HDC cellsDC = cells->Canvas()->Handle();
  zrFillRect(cellsDC, TRect(0, 0, 2 * ASize, 2 * ASize), AColor1);
  zrFillRect(cellsDC, TRect(0, 0, ASize, ASize), AColor2);
  zrFillRect(cellsDC, TRect(ASize, ASize, 2 * ASize, 2 * ASize), AColor2);
  FillWithPattern(DC, R, cells->Handle());
}

void zrDrawHatch(HDC DC, const TRect& R) { zrDrawHatch(DC, R, clWhite, TColor{0xBFBFBF}, 8); }

void zrDrawDropDownArrow(HDC DC, const TRect& R, TColor AColor, TPoint ASize) {
  if (R.IsEmpty()) return;
  const int32_t x0 = (R.Left + R.Right - ASize.X) / 2;
  const int32_t y0 = (R.Top + R.Bottom - ASize.Y) / 2;
  // A triangle pointing down. For R = (0,0,20,20) and ASize = (8,4), x0 is 6 and y0 is 8, so the
  // points are (6,8), (14,8) and (10,13).
  const TPoint points[3] = {TPoint(x0, y0), TPoint(x0 + ASize.X, y0), TPoint(x0 + ASize.X / 2, y0 + ASize.Y + 1)};
  const TSolidBrush brush(AColor);
  const int32_t saved = SaveDC(DC);
  SelectObject(DC, brush.Handle());
  SelectObject(DC, GetStockObject(NULL_PEN));
  Polygon(DC, points, 3);
  // Deselects the brush before its destructor runs, because GDI does not delete a brush that is
  // still selected.
  RestoreDC(DC, saved);
}

void zrDrawArrow(HDC DC, const TRect& R, TColor AColor, int32_t ADirection, int32_t ATargetDPI) {
  // n is the arrow's depth in lines, and its base is 2n - 1 pixels long so that the tip is a
  // single pixel in the middle. At 96 DPI that is 3 and 5, at 192 DPI 5 and 9.
  const int32_t n = MulDiv(2, ATargetDPI, 96) + 1;
  const bool horizontal = ADirection == 0 || ADirection == 1;
  const int32_t width = horizontal ? n : 2 * n - 1;
  const int32_t height = horizontal ? 2 * n - 1 : n;
  const int32_t left = (R.Left + R.Right - width) / 2;
  const int32_t top = (R.Top + R.Bottom - height) / 2;
  const int32_t middleRow = top + (height - 1) / 2;
  const int32_t middleColumn = left + (width - 1) / 2;
  const TSolidBrush brush(AColor);
  for (int32_t i = 0; i < n; ++i) {
    TRect line;
    // Line i is 2i + 1 pixels long and i = 0 is the tip, so 0 points left, 1 right, 2 up and any
    // other value down. For R = (0,0,20,20), direction 2 at 96 DPI, the rows start at x = 9, 8, 7
    // on y = 8, 9, 10.
    switch (ADirection) {
      case 0: line = TRect(left + i, middleRow - i, left + i + 1, middleRow + i + 1); break;
      case 1: line = TRect(left + width - 1 - i, middleRow - i, left + width - i, middleRow + i + 1); break;
      case 2: line = TRect(middleColumn - i, top + i, middleColumn + i + 1, top + i + 1); break;
      default: line = TRect(middleColumn - i, top + height - 1 - i, middleColumn + i + 1, top + height - i); break;
    }
    FillRect(DC, line, brush.Handle());
  }
}

// ---- Fills, frames and marks in ARGB ----

void zrFillRect(HDC DC, const TRect& R, TAlphaColor AColor) {
  if (!TAlphaColorHelper::IsValid(AColor)) return;
  const TOwned<TZRLGdiplusCanvas> canvas = MakeOwned<TZRLGdiplusCanvas>(DC);
  canvas->FillRectangle(TZRLGdiplusSolidBrushCache::GetOrCreate(AColor), R);
}

void zrDrawFrame(HDC DC, const TRect& R, TAlphaColor AColor, int32_t AThickness) {
  zrDrawFrame(DC, R, AColor, zrAllBorders, AThickness);
}

void zrDrawFrame(HDC DC, const TRect& R, TAlphaColor AColor, TZRLBorders ABorders, int32_t AThickness) {
  if (!TAlphaColorHelper::IsValid(AColor)) return;
  const TZRLClipGuard clip(DC);
  const TRect inner = zrRectContent(R, AThickness, ABorders);
  ExcludeClipRect(DC, inner.Left, inner.Top, inner.Right, inner.Bottom);
  // One fill covers the whole border, so a translucent colour is not blended twice at the corners.
  zrFillRect(DC, R, AColor);
}

void zrDrawDoubleFrame(HDC DC, const TRect& R, TAlphaColor AOuterColor, TAlphaColor AInnerColor,
                       TZRLBorders ABorders) {
  zrDrawFrame(DC, R, AOuterColor, ABorders, 1);
  zrDrawFrame(DC, zrRectContent(R, 1, ABorders), AInnerColor, ABorders, 1);
}

void zrFillRectByGradient(HDC DC, const TRect& R, TColor AFrom, TColor ATo, TGpLinearGradientMode AMode) {
  // With one colour missing, the other fills R plainly. With both missing, ATo is clNone too and
  // nothing is drawn.
  if (AFrom == clNone) return zrFillRect(DC, R, ATo);
  if (ATo == clNone || ATo == AFrom) return zrFillRect(DC, R, AFrom);
  zrFillRectByGradient(DC, R, TAlphaColorHelper::FromColor(ColorToRGB(AFrom), 255),
                       TAlphaColorHelper::FromColor(ColorToRGB(ATo), 255), AMode);
}

void zrFillRectByGradient(HDC DC, const TRect& R, TAlphaColor AFrom, TAlphaColor ATo, TGpLinearGradientMode AMode) {
  const bool fromValid = TAlphaColorHelper::IsValid(AFrom), toValid = TAlphaColorHelper::IsValid(ATo);
  if (fromValid && toValid && AFrom != ATo) {
    TZRLGdiplusPaintCanvas* canvas = zrGdiplusPaintCanvas();
    canvas->BeginPaint(DC);
    try {
      canvas->FillRectangleByGradient(AFrom, ATo, R, AMode);
    } catch (...) {
      // BeginPaint must be matched by EndPaint on the shared canvas, also when the fill raises.
      canvas->EndPaint();
      throw;
    }
    canvas->EndPaint();
  } else {
    // AFrom is used only if it alone is valid. Otherwise ATo serves: the sole valid colour, the
    // same colour as AFrom, or a marker, for which zrFillRect draws nothing.
    zrFillRect(DC, R, fromValid && !toValid ? AFrom : ATo);
  }
}

void zrDrawSelectionRect(HDC DC, const TRect& R, TAlphaColor AColor) {
  // Neither marker has a colour to show, so neither draws.
  if (R.IsEmpty() || !TAlphaColorHelper::IsValid(AColor)) return;
  TAlphaColor fill = AColor;
  // The inside has a fixed alpha of 100 whatever AColor's own alpha is, and the frame below uses
  // the TColor form, which carries no alpha.
  TAlphaColorHelper::SetA(fill, 100);
  zrFillRect(DC, R, fill);
  zrDrawFrame(DC, R, TAlphaColorHelper::ToColor(AColor), 1);
}

void zrDrawFocusRect(HDC DC, const TRect& R, TColor AColor) {
  if (AColor == clNone) return;
  const TColor color = AColor == clDefault ? clBlack : AColor;
  TPoint origin;
  GetWindowOrgEx(DC, &origin);
  TPoint oldBrushOrigin;
  SetBrushOrgEx(DC, origin.X, origin.Y, &oldBrushOrigin);
  try {
    zrGdiplusDrawFocusRect(DC, R, TAlphaColorHelper::FromColor(color, 255));
  } catch (...) {
    SetBrushOrgEx(DC, oldBrushOrigin.X, oldBrushOrigin.Y, nullptr);
    throw;
  }
  SetBrushOrgEx(DC, oldBrushOrigin.X, oldBrushOrigin.Y, nullptr);
}

void zrDrawFocusRect(TCanvas* ACanvas, const TRect& R) { zrDrawFocusRect(ACanvas->Handle(), R, ACanvas->Font()->Color()); }

namespace {
// The "?" of a colour left unset, centred in R in the canvas's font and AColor, over what is there.
// The canvas's font colour and brush are as they were after, also when drawing raises.
void DrawUnsetMark(TCanvas* ACanvas, const TRect& R, TColor AColor) {
  const TColor fontColor = ACanvas->Font()->Color();
  const TBrushStyle brushStyle = ACanvas->Brush()->Style();
  auto restore = [&] {
    ACanvas->Font()->SetColor(fontColor);
    ACanvas->Brush()->SetStyle(brushStyle);
  };
  try {
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->Font()->SetColor(AColor);
    zrDrawAlignedText(ACanvas->Handle(), u"?", R, taCenter, taVerticalCenter, false);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}
}  // namespace

void zrDrawColorPreview(TCanvas* ACanvas, const TRect& R, TAlphaColor AColor, TColor ABorderColor,
                        TColor AHatchColor1, TColor AHatchColor2) {
  HDC DC = ACanvas->Handle();
  zrDrawFrame(DC, R, ABorderColor);
  zrDrawFrame(DC, zrRectContent(R, 1, zrAllBorders), AHatchColor1);
  const TRect inner = zrRectContent(R, 2, zrAllBorders);
  // Default has no colour to show, so it gets a plain ground and the mark. Every other value is
  // laid over a hatch: a translucent colour lets it show through, and None leaves it bare.
  if (TAlphaColorHelper::IsDefault(AColor)) {
    zrFillRect(DC, inner, AHatchColor1);
    DrawUnsetMark(ACanvas, inner, ABorderColor);
  } else {
    zrDrawHatch(DC, inner, AHatchColor1, AHatchColor2, 4);
    zrFillRect(DC, inner, AColor);
  }
  // Takes the preview out of the DC's clip, so a background painted afterwards does not cover it.
  // The exclusion outlasts the call; a caller that wants to draw there again must restore the
  // clip.
  ExcludeClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
}

void zrDrawColorPreview(TCanvas* ACanvas, const TRect& R, TAlphaColor AColor) {
  zrDrawColorPreview(ACanvas, R, AColor, TColor{0x808080}, clWhite, TColor{0xBFBFBF});
}

// ---- Blits and memory DCs ----

void zrBitBlt(HDC ADestDC, HDC ASourceDC, const TRect& ADest, TPoint ASource) {
  BitBlt(ADestDC, ADest.Left, ADest.Top, ADest.Width(), ADest.Height(), ASourceDC, ASource.X, ASource.Y, SRCCOPY);
}

void zrStretchBlt(HDC ADestDC, HDC ASourceDC, const TRect& ADest, const TRect& ASource) {
  StretchBlt(ADestDC, ADest.Left, ADest.Top, ADest.Width(), ADest.Height(), ASourceDC, ASource.Left, ASource.Top,
             ASource.Width(), ASource.Height(), SRCCOPY);
}

void zrAlphaBlend(HDC ADestDC, HDC ASourceDC, const TRect& ADest, const TRect& ASource, uint8_t AAlpha,
                  bool APerPixelAlpha) {
  // AAlpha scales the whole source. With AC_SRC_ALPHA the source pixels' own alpha counts as well,
  // and GDI then expects their colours to be premultiplied.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, AAlpha, APerPixelAlpha ? AC_SRC_ALPHA : uint8_t{0}};
  AlphaBlend(ADestDC, ADest.Left, ADest.Top, ADest.Width(), ADest.Height(), ASourceDC, ASource.Left, ASource.Top,
             ASource.Width(), ASource.Height(), blend);
}

void zrTileBlt(HDC ADestDC, HDC ASourceDC, const TRect& ADest, const TRect& ASource) {
  // An empty source must stop here, as its width and height are the divisors and the loop steps
  // below.
  if (ADest.IsEmpty() || ASource.IsEmpty() || !RectVisible(ADestDC, ADest)) return;
  const int32_t tileWidth = ASource.Width(), tileHeight = ASource.Height();
  const int32_t columns = zrCeilDiv(ADest.Width(), tileWidth);
  const int32_t rows = zrCeilDiv(ADest.Height(), tileHeight);
  // Up to ten tiles are copied one by one. A 32 x 32 tile over 100 x 20 needs 4 x 1 copies, while
  // 100 x 100 needs 4 x 4 = 16 and takes the pattern brush. The 64-bit product cannot overflow.
  if (int64_t{columns} * rows <= 10) {
    const TZRLClipGuard clip(ADestDC);
    // The last column and row may reach beyond ADest; the clip cuts them off.
    zrIntersectClipRect(ADestDC, ADest);
    for (int32_t y = ADest.Top; y < ADest.Bottom; y += tileHeight)
      for (int32_t x = ADest.Left; x < ADest.Right; x += tileWidth)
        BitBlt(ADestDC, x, y, tileWidth, tileHeight, ASourceDC, ASource.Left, ASource.Top, SRCCOPY);
    return;
  }
  // One fill with a pattern of the tile, copied first into a 32-bit picture of its own.
  TOwned<TZRLBitmap> tile = MakeOwned<TZRLBitmap>(tileWidth, tileHeight, pf32bit);
  zrBitBlt(tile->Canvas()->Handle(), ASourceDC, tile->ClientRect(), ASource.TopLeft());
  FillWithPattern(ADestDC, ADest, tile->Handle());
}

void zrDrawByStretchMode(HDC ADestDC, HDC ASourceDC, const TRect& ADest, TZRLStretchMode AMode, const TRect& ASource) {
  if (AMode == isTile)
    zrTileBlt(ADestDC, ASourceDC, ADest, ASource);
  else
    zrStretchBlt(ADestDC, ASourceDC, ADest, ASource);
}

// Makes an off-screen DC that accepts the same logical coordinates as DC within R. The caller must
// end it with zrDeleteMemoryDC.
HDC zrCreateMemoryDC(HDC DC, const TRect& R, HBITMAP& ABitmap, HBITMAP& AOldBitmap) {
  HDC memDC = CreateCompatibleDC(DC);
  // The bitmap is made from DC, not memDC: a new memory DC holds a monochrome bitmap, and one
  // compatible with it would be monochrome too.
  ABitmap = CreateCompatibleBitmap(DC, std::max(R.Width(), 0), std::max(R.Height(), 0));
  AOldBitmap = nullptr;
  SelectObject(memDC, ABitmap);
  // R's top-left falls on the bitmap's first pixel. This comes before the clip is set, because
  // IntersectClipRect reads its rectangle in logical coordinates.
  SetWindowOrgEx(memDC, R.Left, R.Top, nullptr);
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  // The region only tells whether DC is clipped at all. What is carried over is its bounding box,
  // so memDC may allow more than an irregular clip would.
  if (GetClipRgn(DC, clip) == 1) {
    TRect box;
    GetClipBox(DC, box);
    IntersectClipRect(memDC, box.Left, box.Top, box.Right, box.Bottom);
  }
  DeleteObject(clip);
  return memDC;
}

void zrDeleteMemoryDC(HDC AMemDC, HBITMAP ABitmap, HBITMAP AOldBitmap) {
  // The DC goes first, because ABitmap is still selected in it and could not be deleted before.
  DeleteDC(AMemDC);
  DeleteObject(ABitmap);
  DeleteObject(AOldBitmap);
}

// ---- Parent background ----

namespace {
class TDCStateGuard {
 public:
  explicit TDCStateGuard(HDC DC) : FDC(DC), FLevel(SaveDC(DC)) {}
  // Restoring to the saved level also drops any later SaveDC that painting code left open.
  ~TDCStateGuard() { RestoreDC(FDC, FLevel); }
  TDCStateGuard(const TDCStateGuard&) = delete;
  TDCStateGuard& operator=(const TDCStateGuard&) = delete;

 private:
  HDC FDC;
  int32_t FLevel;
};

class TWindowOrgGuard {
 public:
  TWindowOrgGuard(HDC DC, int32_t DX, int32_t DY) : FDC(DC) { zrMoveWindowOrg(DC, DX, DY, FOrigin); }
  ~TWindowOrgGuard() { SetWindowOrgEx(FDC, FOrigin.X, FOrigin.Y, nullptr); }
  TWindowOrgGuard(const TWindowOrgGuard&) = delete;
  TWindowOrgGuard& operator=(const TWindowOrgGuard&) = delete;

 private:
  HDC FDC;
  TPoint FOrigin;
};

// Erases and paints AControl into the DC in the paint-copy state, when ARect (its coordinates)
// shows.
void PaintCopy(IZRLBackgroundControl* AControl, HDC DC, const TRect& ARect) {
  if (!RectVisible(DC, ARect)) return;
  // The state is switched off again on both ways out, so an exception cannot leave the control in
  // it.
  AControl->SetPaintCopy(true);
  try {
    AControl->EraseBackground(DC);
    AControl->Paint(DC);
  } catch (...) {
    AControl->SetPaintCopy(false);
    throw;
  }
  AControl->SetPaintCopy(false);
}

// The windowed visible children of AParent, each at its place, with theirs; stops at AStop.
void PaintChildren(IZRLBackgroundControl* AParent, HDC DC, IZRLBackgroundControl* AStop) {
  for (int32_t i = 0; i < AParent->ChildCount(); ++i) {
    IZRLBackgroundControl* child = AParent->Child(i);
    // Tested before the windowed and visible checks, so the walk ends at AStop whatever its state.
    // Children after it in the order are not painted.
    if (child == AStop) return;
    if (!child->Windowed() || !child->Visible()) continue;
    const TRect bounds = child->BoundsRect();
    // Lives for one pass of the loop, so the next child again starts from AParent's origin.
    const TWindowOrgGuard origin(DC, bounds.Left, bounds.Top);
    PaintCopy(child, DC, TRect(0, 0, bounds.Width(), bounds.Height()));
    // Runs even if PaintCopy skipped the child as not visible in the clip. The null stop means
    // that the whole subtree is painted.
    PaintChildren(child, DC, nullptr);
  }
}
}  // namespace

void zrDrawParentBackground(IZRLBackgroundControl* AControl, HDC DC, const TRect& R, bool ADrawSiblings) {
  IZRLBackgroundControl* parent = AControl ? AControl->ParentControl() : nullptr;
  if (!parent) return;
  const TDCStateGuard state(DC);
  // R is in the control's coordinates, so the clip must be set before the origin moves.
  zrIntersectClipRect(DC, R);
  const TRect bounds = AControl->BoundsRect();
  // R in the parent's coordinates: with the control at (10,20), R = (0,0,50,30) becomes
  // (10,20,60,50). Once the origin has moved, that covers the same pixels as the clip.
  const TRect moved(R.Left + bounds.Left, R.Top + bounds.Top, R.Right + bounds.Left, R.Bottom + bounds.Top);
  // The parent paints in its own coordinates: the control's place is the whole offset. R only says
  // which part is wanted (the clip), so it must not move the origin as well.
  const TWindowOrgGuard origin(DC, -bounds.Left, -bounds.Top);
  if (parent->WindowVisible()) PaintCopy(parent, DC, moved);
  // A visible control stops the walk, so only the siblings before it are painted. For a hidden one
  // there is no stop, and all visible windowed siblings are.
  if (ADrawSiblings) PaintChildren(parent, DC, AControl->Visible() ? AControl : nullptr);
}
