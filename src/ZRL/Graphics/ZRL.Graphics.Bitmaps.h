#pragma once
// The library's bitmap (sizing constructors, nine-part and tiled drawing, whole-picture pixel
// operations), the direct reader and writer of DIB-section pixels, the routines that move a
// bitmap's pixels into an array of quads and back, and the owner of one region handle.

#include <cstdint>
#include <string_view>

#include "Platform/Classes/Resources.h"
#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"

enum TZRLBitmapRotation : uint8_t { br0, br90, br180, br270 };
enum TZRLRegionCombineFunc : uint8_t { rcmOr, rcmAnd, rcmXor, rcmDiff, rcmCopy };

// Zero-filled, then a 32-bit top-down BI_RGB header of that size.
void zrInitBitmapInfoHeader(BITMAPINFOHEADER& AHeader, int32_t AWidth, int32_t AHeight);
// Width x Height quads, top row first. Pictures under 32 bits read alpha 255.
void zrGetBitmapColors(TBitmap* ABitmap, TRGBColors& AColors);
// The reverse; then the bitmap's change notification runs and AColors is emptied.
void zrSetBitmapColors(TBitmap* ABitmap, TRGBColors& AColors);

// Reads and writes the pixels of a DIB section in place. Valid only for a DIB section of 24 or 32
// bits, BI_RGB.
class TZRLBitmapBits : public TObject {
  ZRL_CLASS(TZRLBitmapBits, TObject)
 public:
  explicit TZRLBitmapBits(HBITMAP ABitmapHandle);

  bool Valid() const noexcept { return FValid; }
  // The row's first byte; a bottom-up section stores row ARow at Height - ARow - 1.
  uint8_t* GetRow(int32_t ARow) const noexcept;
  // False (and AColors empty) when not valid; 24-bit rows read alpha 255.
  bool ReadColors(TRGBColors& AColors) const;
  // False when not valid; 24-bit rows (and opaque pictures) drop the alpha.
  bool WriteColors(const TRGBColors& AColors) const;

 private:
  HBITMAP FHandle;
  DIBSECTION FInfo;
  bool FValid = false;
};

class TZRLBitmap : public TNoRefCount<TBitmap>, public virtual IZRLColorSchema {
  ZRL_CLASS(TZRLBitmap, TBitmap)
 public:
  TZRLBitmap() = default;
  TZRLBitmap(int32_t AWidth, int32_t AHeight, TPixelFormat APixelFormat = pf32bit, bool AResetContent = false);
  TZRLBitmap(const TRect& R, TPixelFormat APixelFormat = pf32bit, bool AResetContent = false);
  TZRLBitmap(TSize S, TPixelFormat APixelFormat = pf32bit, bool AResetContent = false);

  TZRLStretchMode StretchMode() const noexcept { return FStretchMode; }
  void SetStretchMode(TZRLStretchMode AValue) noexcept { FStretchMode = AValue; }
  TRect ClientRect() const noexcept { return TRect(0, 0, Width(), Height()); }

  void Clear() { SetSize(0, 0); }
  // A negative width or height is taken as 0.
  void SetSizeEx(const TRect& R);
  // All bytes 0 (the stock black brush).
  void Reset();
  void LoadFromResource(HINST AInstance, std::u16string_view AName, std::u16string_view AType);

  virtual void DrawMargins(TCanvas* ACanvas, const TRect& ADest, const TRect& AMargins);
  // The corners (or for isCenter the centre) are copied at their size, the other parts drawn by
  // the stretch mode; all-zero margins draw the whole source by the stretch mode.
  virtual void DrawMargins(TCanvas* ACanvas, const TRect& ADest, const TRect& ASource, const TRect& AMargins);
  virtual void DrawStretch(TCanvas* ACanvas, const TRect& ADest, const TRect& ASource);
  virtual void DrawStretch(TCanvas* ACanvas, const TRect& ADest);
  virtual void DrawTo(TCanvas* ACanvas, int32_t X, int32_t Y);

  // Nothing for an unassigned schema; the pixels are written back even when the colour step fails.
  void ApplyColorSchema(TZRLColorSchema AValue) override;
  void ChangeAlpha(uint8_t AValue);
  void MakeOpaque() { ChangeAlpha(255); }
  void MakeDisabled();
  // Nothing for an empty bitmap; else it turns pf32bit, pixels of AColor's RGB become 0 and all
  // others opaque.
  void MakeTransparent(TColor AColor);
  // Quarter turns (br90 counter-clockwise, br270 clockwise), optionally flipped vertically.
  void Rotate(TZRLBitmapRotation ARotation, bool AFlipVertically);

 private:
  TZRLStretchMode FStretchMode = isStretch;
  // Reads the pixels, runs AStep over them and writes them back, also when AStep raises.
  template <class F>
  void ChangePixels(F&& AStep);
};

// Owns one region handle.
class TZRLRegion : public TObject {
  ZRL_CLASS(TZRLRegion, TObject)
 public:
  // An empty region.
  TZRLRegion();
  explicit TZRLRegion(const TRect& R);
  ~TZRLRegion() override;
  TZRLRegion(const TZRLRegion&) = delete;
  TZRLRegion& operator=(const TZRLRegion&) = delete;

  // The DC's clip in logical coordinates; (0, 0, 30000, 30000) when the DC has none.
  static TOwned<TZRLRegion> CreateFromDC(HDC DC);
  // Takes ownership of AHandle.
  static TOwned<TZRLRegion> CreateFromHandle(HRGN AHandle);
  // The window's region; without one, the window's rectangle moved to (0, 0).
  static TOwned<TZRLRegion> CreateFromWindow(HWND AWnd);

  HRGN Handle() const noexcept { return FHandle; }
  // nullptr or the same handle is ignored; another handle replaces (and deletes) the one held.
  void SetHandle(HRGN AValue);
  TRect Bounds() const;
  bool Empty() const;

  // A new handle with a copy of the region; the caller owns it.
  HRGN Clone() const;
  // rcmCopy makes the region a copy of ARegion. With AFreeRegion, ARegion is freed afterwards.
  void Combine(TZRLRegion* ARegion, TZRLRegionCombineFunc ACombineFunc, bool AFreeRegion = false);
  // rcmCopy makes the region exactly R.
  void Combine(const TRect& R, TZRLRegionCombineFunc ACombineFunc);
  bool Contains(const TRect& R) const;
  bool Contains(TPoint P) const;
  void Offset(int32_t X, int32_t Y);
  void Reset();
  // The window takes a clone.
  void SetToWindow(HWND AHandle, bool ARedraw = true) const;

 private:
  HRGN FHandle;
};
