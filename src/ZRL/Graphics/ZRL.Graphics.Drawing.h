#pragma once
// The library's drawing primitives on a device context: saving and restoring the clip through a
// cache of region handles, the shared screen and measuring canvases, fills, frames on chosen
// sides, hatches, arrow glyphs, block transfers with stretch or tile, memory DCs and painting a
// control's parent background. The TColor helpers draw nothing for clNone.

#include <cstdint>

#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Graphics/ZRL.Graphics.Gdiplus.h"

// ---- Clip and regions ----

// Spare region handles in eight slots shared by all threads, taken and given back with atomic
// exchanges only. A handle is owned by exactly one caller between Get and Release.
class TZRLRegionManager {
 public:
  TZRLRegionManager() = delete;
  static constexpr int32_t SlotCount = 8;

  // A spare handle from the first slot holding one (it keeps whatever region it last held), or a
  // new empty one.
  static HRGN Get();
  // Offers the handle to the slots in turn, carrying on whatever a slot held; a handle still
  // carried after the last slot is deleted. ARegion is cleared.
  static void Release(HRGN& ARegion);
};

// The DC's clip in a region handle, or nullptr when the DC has none.
HRGN zrSaveClipRegion(HDC DC);
// Selects ARegion as the clip (nullptr removes it) and gives the handle back to the manager.
void zrRestoreClipRegion(HDC DC, HRGN ARegion);
// True unless the clip became empty.
bool zrIntersectClipRect(HDC DC, const TRect& R);
// AOrigin receives the window origin, which then moves so that drawing at (0, 0) lands at (DX, DY).
void zrMoveWindowOrg(HDC DC, int32_t DX, int32_t DY, TPoint& AOrigin);
// The region of the pixels whose RGB differs from the key colour (white for pf1bit, fuchsia
// otherwise); nullptr when every pixel is the key. The caller owns the handle.
HRGN zrCreateRegionFromBitmap(TBitmap* ABitmap);

// Saves the DC's clip and puts it back when it goes, also when drawing raises.
class TZRLClipGuard {
 public:
  explicit TZRLClipGuard(HDC DC) : FDC(DC), FRegion(zrSaveClipRegion(DC)) {}
  ~TZRLClipGuard() { zrRestoreClipRegion(FDC, FRegion); }
  TZRLClipGuard(const TZRLClipGuard&) = delete;
  TZRLClipGuard& operator=(const TZRLClipGuard&) = delete;

 private:
  HDC FDC;
  HRGN FRegion;
};

// ---- Shared canvases ----

// The screen DC, obtained on demand and held until Release.
class TZRLScreenCanvas : public TCanvas {
  ZRL_CLASS(TZRLScreenCanvas, TCanvas)
 public:
  TZRLScreenCanvas() = default;
  ~TZRLScreenCanvas() override;
  // Gives the screen DC back, unless the canvas is locked.
  void Release();

 protected:
  void CreateHandle() override;

 private:
  HDC FDC = nullptr;
};

// Measures text and serves as the DC for pixel reads and writes: the canvas of a private 1 x 1
// 32-bit bitmap.
class TZRLMeasureCanvas : public TCanvas {
  ZRL_CLASS(TZRLMeasureCanvas, TCanvas)
 public:
  TZRLMeasureCanvas() = default;
  ~TZRLMeasureCanvas() override;

 protected:
  void CreateHandle() override;

 private:
  TOwned<TBitmap> FBitmap;
  void FreeBitmap() noexcept;
};

// Made on the first call, for the main thread; they live until the program ends.
TZRLScreenCanvas* zrScreenCanvas();
TZRLMeasureCanvas* zrMeasureCanvas();
// Runs AMeasure(DC) on the measure canvas with AFont selected, and selects the canvas's own font
// back after, also when AMeasure raises.
template <class F>
void zrMeasureWithFont(HFONT AFont, F&& AMeasure) {
  HDC dc = zrMeasureCanvas()->Handle();
  HGDIOBJ old = SelectObject(dc, AFont);
  try {
    AMeasure(dc);
  } catch (...) {
    SelectObject(dc, old);
    throw;
  }
  SelectObject(dc, old);
}

// ---- Fills, frames and glyphs ----

void zrFillRect(HDC DC, const TRect& R, TColor AColor);
// The stock black brush: all four bytes 0 on a 32-bit picture.
void zrFillRectBlack(HDC DC, const TRect& R);
void zrDrawFrame(HDC DC, const TRect& R, TColor AColor, int32_t AThickness = 1);
// The frame on the sides named; the inner rectangle is left as it is.
void zrDrawFrame(HDC DC, const TRect& R, TColor AColor, TZRLBorders ABorders, int32_t AThickness = 1);
void zrDrawDoubleFrame(HDC DC, const TRect& R, TColor AOuterColor, TColor AInnerColor,
                       TZRLBorders ABorders = zrAllBorders);
// A checkerboard of ASize cells anchored at R's top-left: AColor2 top-left and bottom-right.
void zrDrawHatch(HDC DC, const TRect& R, TColor AColor1, TColor AColor2, int32_t ASize);
// White and 0xBFBFBF cells of 8: the transparency background.
void zrDrawHatch(HDC DC, const TRect& R);
// A triangle pointing down, centred in R.
void zrDrawDropDownArrow(HDC DC, const TRect& R, TColor AColor, TPoint ASize);
// ADirection: 0 left, 1 right, 2 up, 3 down. MulDiv(2, ATargetDPI, 96) + 1 lines from the tip.
void zrDrawArrow(HDC DC, const TRect& R, TColor AColor, int32_t ADirection, int32_t ATargetDPI);

// ---- Fills, frames and marks in ARGB, through the vector canvas ----
// Nothing is drawn for None or Default. The colour composes over what is there (source-over with
// premultiplied alpha), also on 32-bit layers.

void zrFillRect(HDC DC, const TRect& R, TAlphaColor AColor);
void zrDrawFrame(HDC DC, const TRect& R, TAlphaColor AColor, int32_t AThickness = 1);
void zrDrawFrame(HDC DC, const TRect& R, TAlphaColor AColor, TZRLBorders ABorders, int32_t AThickness = 1);
void zrDrawDoubleFrame(HDC DC, const TRect& R, TAlphaColor AOuterColor, TAlphaColor AInnerColor,
                       TZRLBorders ABorders = zrAllBorders);
// clNone as AFrom fills with ATo; clNone as ATo, or equal colours, fill with AFrom; otherwise the
// gradient of the two made opaque.
void zrFillRectByGradient(HDC DC, const TRect& R, TColor AFrom, TColor ATo, TGpLinearGradientMode AMode);
// The gradient when both colours are valid and differ; else a fill with AFrom when only it is
// valid, otherwise with ATo.
void zrFillRectByGradient(HDC DC, const TRect& R, TAlphaColor AFrom, TAlphaColor ATo, TGpLinearGradientMode AMode);
// R filled with the colour at alpha 100, framed in it opaque.
void zrDrawSelectionRect(HDC DC, const TRect& R, TAlphaColor AColor);
// A dotted 1-pixel rectangle in the opaque colour: nothing for clNone, black for clDefault.
void zrDrawFocusRect(HDC DC, const TRect& R, TColor AColor);
// The same in the canvas's font colour.
void zrDrawFocusRect(TCanvas* ACanvas, const TRect& R);
// A frame in ABorderColor, one in AHatchColor1 inside it, and inside those the colour over a
// hatch of cells of 4 (only the hatch for None); Default fills with AHatchColor1 and shows a "?"
// in ABorderColor, in the canvas's font. R is then excluded from the canvas's clip.
void zrDrawColorPreview(TCanvas* ACanvas, const TRect& R, TAlphaColor AColor, TColor ABorderColor,
                        TColor AHatchColor1, TColor AHatchColor2);
// Border 0x808080, hatch of white and 0xBFBFBF.
void zrDrawColorPreview(TCanvas* ACanvas, const TRect& R, TAlphaColor AColor);

// ---- Blits and memory DCs ----

void zrBitBlt(HDC ADestDC, HDC ASourceDC, const TRect& ADest, TPoint ASource);
void zrStretchBlt(HDC ADestDC, HDC ASourceDC, const TRect& ADest, const TRect& ASource);
void zrAlphaBlend(HDC ADestDC, HDC ASourceDC, const TRect& ADest, const TRect& ASource, uint8_t AAlpha,
                  bool APerPixelAlpha);
// ASource repeated over ADest from its top-left: tile by tile up to 10 tiles, else one fill with a
// pattern of the tile. The same pixels either way.
void zrTileBlt(HDC ADestDC, HDC ASourceDC, const TRect& ADest, const TRect& ASource);
// isStretch and isCenter stretch, isTile tiles.
void zrDrawByStretchMode(HDC ADestDC, HDC ASourceDC, const TRect& ADest, TZRLStretchMode AMode, const TRect& ASource);
// A DC holding a new bitmap of R's size, window origin at R's top-left, clipped to DC's clip box
// when DC has a clip. AOldBitmap is always nullptr.
HDC zrCreateMemoryDC(HDC DC, const TRect& R, HBITMAP& ABitmap, HBITMAP& AOldBitmap);
void zrDeleteMemoryDC(HDC AMemDC, HBITMAP ABitmap, HBITMAP AOldBitmap);

// ---- Parent background ----

// What painting a control's parent background needs of the control tree; the control framework
// implements it on its windowed controls.
class IZRLBackgroundControl : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLBackgroundControl, "{6A0E3C51-7B2D-4F18-9C4E-2D5B8A1F7E63}")
 public:
  virtual IZRLBackgroundControl* ParentControl() = 0;
  virtual int32_t ChildCount() = 0;
  virtual IZRLBackgroundControl* Child(int32_t AIndex) = 0;
  // Left, Top, Width and Height in the parent's client coordinates.
  virtual TRect BoundsRect() = 0;
  virtual bool Visible() = 0;
  virtual bool Windowed() = 0;
  // Whether its window shows (itself and its parents visible).
  virtual bool WindowVisible() = 0;
  // The paint-copy state, set while it paints into another control's DC.
  virtual void SetPaintCopy(bool AValue) = 0;
  virtual void EraseBackground(HDC DC) = 0;
  virtual void Paint(HDC DC) = 0;
};

// Paints what lies behind AControl in R (AControl's coordinates): its parent and, with
// ADrawSiblings, the parent's windowed visible children before AControl. The DC's clip, origin and
// state are as they were afterwards, also when painting raises.
void zrDrawParentBackground(IZRLBackgroundControl* AControl, HDC DC, const TRect& R, bool ADrawSiblings);
