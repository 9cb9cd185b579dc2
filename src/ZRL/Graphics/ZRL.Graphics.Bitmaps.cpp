/*
 * Moves bitmap pixels between GDI and arrays of 32-bit colours, draws and edits bitmaps, and wraps
 * GDI region handles. An edit reads the pixels into a top-down array, changes it, and writes it
 * back with a change notification. Reading and writing go straight to the bitmap's memory when it
 * is an uncompressed 24- or 32-bit DIB section, and otherwise through GetDIBits and SetDIBits. A
 * region object owns its handle, so the code below keeps track of who deletes which handle.
 */
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"

#include <cstring>
#include <utility>

#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"

ZRL_IMPLEMENT_CLASS(TZRLBitmapBits)
ZRL_IMPLEMENT_CLASS(TZRLBitmap, IInterface, IZRLColorSchema)
ZRL_IMPLEMENT_CLASS(TZRLRegion)

// ---- Pixel routines ----

void zrInitBitmapInfoHeader(BITMAPINFOHEADER& AHeader, int32_t AWidth, int32_t AHeight) {
  AHeader = TopDownBitmapInfo(AWidth, AHeight).bmiHeader;
  // At four bytes a pixel rows need no padding: 10 by 4 pixels give 160 bytes.
  AHeader.biSizeImage = static_cast<uint32_t>(AWidth) * 4 * static_cast<uint32_t>(AHeight);
}

void zrGetBitmapColors(TBitmap* ABitmap, TRGBColors& AColors) {
  const TZRLBitmapBits bits(ABitmap->Handle());
  // ReadColors empties the array when it refuses, so the fallback below sizes it afresh.
  if (bits.ReadColors(AColors)) return;
  AColors.assign(static_cast<size_t>(ABitmap->Width()) * ABitmap->Height(), TRGBQuad{});
  if (AColors.empty()) return;
  BITMAPINFO info{};
  zrInitBitmapInfoHeader(info.bmiHeader, ABitmap->Width(), ABitmap->Height());
  GetDIBits(zrMeasureCanvas()->Handle(), ABitmap->Handle(), 0, ABitmap->Height(), AColors.data(), &info,
            DIB_RGB_COLORS);
}

// Consumes AColors: the array is empty afterwards, whether or not it was written. An array with
// fewer than width times height entries leaves the pixels untouched, but Changed is still called.
void zrSetBitmapColors(TBitmap* ABitmap, TRGBColors& AColors) {
  const TZRLBitmapBits bits(ABitmap->Handle());
  if (!bits.WriteColors(AColors) && !ABitmap->Empty()) {
    BITMAPINFO info{};
    zrInitBitmapInfoHeader(info.bmiHeader, ABitmap->Width(), ABitmap->Height());
    if (AColors.size() >= static_cast<size_t>(ABitmap->Width()) * ABitmap->Height())
      SetDIBits(zrMeasureCanvas()->Handle(), ABitmap->Handle(), 0, ABitmap->Height(), AColors.data(), &info,
                DIB_RGB_COLORS);
  }
  ABitmap->Changed(ABitmap);
  AColors.clear();
}

// ---- TZRLBitmapBits ----

TZRLBitmapBits::TZRLBitmapBits(HBITMAP ABitmapHandle) : FHandle(ABitmapHandle) {
  // GetObject fills a whole DIBSECTION only for a DIB section; for a device-dependent bitmap it
  // returns the smaller size of a BITMAP. The answer is a snapshot, so build a new object after
  // the bitmap's handle changes.
  FValid = GetObject(ABitmapHandle, sizeof(FInfo), &FInfo) == static_cast<int32_t>(sizeof(DIBSECTION)) &&
           FInfo.dsBmih.biCompression == BI_RGB && (FInfo.dsBm.bmBitsPixel == 24 || FInfo.dsBm.bmBitsPixel == 32) &&
           FInfo.dsBm.bmBits != nullptr;
}

uint8_t* TZRLBitmapBits::GetRow(int32_t ARow) const noexcept {
  // A positive height means the rows are stored bottom-up: with 10 rows, row 0 lies at memory row
  // 9. Callers can therefore count from the top in either layout.
  if (FInfo.dsBmih.biHeight > 0) ARow = FInfo.dsBm.bmHeight - ARow - 1;
  return static_cast<uint8_t*>(FInfo.dsBm.bmBits) + static_cast<ptrdiff_t>(ARow) * FInfo.dsBm.bmWidthBytes;
}

bool TZRLBitmapBits::ReadColors(TRGBColors& AColors) const {
  AColors.clear();
  if (!FValid) return false;
  const int32_t width = FInfo.dsBm.bmWidth, height = FInfo.dsBm.bmHeight;
  AColors.resize(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = GetRow(y);
    TRGBQuad* out = AColors.data() + static_cast<size_t>(y) * width;
    if (FInfo.dsBm.bmBitsPixel == 32) {
      std::memcpy(out, row, static_cast<size_t>(width) * 4);
    } else {
      // A 24-bit pixel has no alpha, so it is reported as opaque. The row pointer is fetched anew
      // for each row because rows are padded to the stride, which can exceed width times 3.
      for (int32_t x = 0; x < width; ++x, row += 3) out[x] = TRGBQuad{row[0], row[1], row[2], 255};
    }
  }
  return true;
}

bool TZRLBitmapBits::WriteColors(const TRGBColors& AColors) const {
  if (!FValid) return false;
  const int32_t width = FInfo.dsBm.bmWidth, height = FInfo.dsBm.bmHeight;
  if (AColors.size() < static_cast<size_t>(width) * height) return false;
  const bool opaque = BitmapOpaque(FHandle);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = GetRow(y);
    const TRGBQuad* in = AColors.data() + static_cast<size_t>(y) * width;
    if (FInfo.dsBm.bmBitsPixel == 32) {
      std::memcpy(row, in, static_cast<size_t>(width) * 4);
      // A bitmap reported opaque keeps alpha 255, whatever alpha the array carries.
      if (opaque)
        for (int32_t x = 0; x < width; ++x) row[x * 4 + 3] = 255;
    } else {
      for (int32_t x = 0; x < width; ++x, row += 3) {
        row[0] = in[x].rgbBlue;
        row[1] = in[x].rgbGreen;
        row[2] = in[x].rgbRed;
      }
    }
  }
  return true;
}

// ---- TZRLBitmap ----

TZRLBitmap::TZRLBitmap(int32_t AWidth, int32_t AHeight, TPixelFormat APixelFormat, bool AResetContent) {
  SetPixelFormat(APixelFormat);
  SetSize(AWidth, AHeight);
  if (AResetContent) Reset();
}

TZRLBitmap::TZRLBitmap(const TRect& R, TPixelFormat APixelFormat, bool AResetContent)
    : TZRLBitmap(R.Width(), R.Height(), APixelFormat, AResetContent) {}

TZRLBitmap::TZRLBitmap(TSize S, TPixelFormat APixelFormat, bool AResetContent)
    : TZRLBitmap(S.cx, S.cy, APixelFormat, AResetContent) {}

// An inverted rectangle gives size 0 instead of a negative one.
void TZRLBitmap::SetSizeEx(const TRect& R) { SetSize(std::max(R.Width(), 0), std::max(R.Height(), 0)); }

void TZRLBitmap::Reset() {
  if (Empty()) return;
  // GDI's black fill writes zero to all four bytes of a 32-bit pixel, so the result is also fully
  // transparent.
  FillRect(Canvas()->Handle(), ClientRect(), GetStockObject(BLACK_BRUSH));
  Changed(this);
}

void TZRLBitmap::LoadFromResource(HINST AInstance, std::u16string_view AName, std::u16string_view AType) {
  TOwned<TResourceStream> stream = MakeOwned<TResourceStream>(AInstance, AName, AType);
  LoadFromStream(stream.get());
}

void TZRLBitmap::DrawTo(TCanvas* ACanvas, int32_t X, int32_t Y) { ACanvas->Draw(X, Y, this); }

void TZRLBitmap::DrawStretch(TCanvas* ACanvas, const TRect& ADest, const TRect& ASource) {
  zrDrawByStretchMode(ACanvas->Handle(), Canvas()->Handle(), ADest, FStretchMode, ASource);
}

void TZRLBitmap::DrawStretch(TCanvas* ACanvas, const TRect& ADest) { DrawStretch(ACanvas, ADest, ClientRect()); }

void TZRLBitmap::DrawMargins(TCanvas* ACanvas, const TRect& ADest, const TRect& AMargins) {
  DrawMargins(ACanvas, ADest, ClientRect(), AMargins);
}

// Cuts source and destination into matching parts by the same margins and draws them pairwise by
// index. Parts that zrIsUnstretchedPart names are copied pixel for pixel; the others are
// stretched.
void TZRLBitmap::DrawMargins(TCanvas* ACanvas, const TRect& ADest, const TRect& ASource, const TRect& AMargins) {
  if (zrRectIsNull(AMargins)) {
    DrawStretch(ACanvas, ADest, ASource);
    return;
  }
  TZRLRectParts sourceParts, destParts;
  zrRectSplitByMargins(ASource, AMargins, ASource, sourceParts, FStretchMode);
  zrRectSplitByMargins(ADest, AMargins, ASource, destParts, FStretchMode);
  for (int32_t i = 0; i < static_cast<int32_t>(destParts.size()); ++i) {
    if (zrIsUnstretchedPart(i, FStretchMode))
      zrBitBlt(ACanvas->Handle(), Canvas()->Handle(), destParts[i], sourceParts[i].TopLeft());
    else
      DrawStretch(ACanvas, destParts[i], sourceParts[i]);
  }
}

template <class F>
void TZRLBitmap::ChangePixels(F&& AStep) {
  // AStep must not shrink the array, or the write-back is refused.
  TRGBColors colors;
  zrGetBitmapColors(this, colors);
  try {
    AStep(colors);
  } catch (...) {
    // Pixels changed before the exception are kept and the bitmap is still notified; the exception
    // then goes on to the caller.
    zrSetBitmapColors(this, colors);
    throw;
  }
  zrSetBitmapColors(this, colors);
}

void TZRLBitmap::ApplyColorSchema(TZRLColorSchema AValue) {
  if (!AValue.IsAssigned()) return;
  ChangePixels([&](TRGBColors& AColors) { TZRLColors::ApplyColorSchema(std::span<TRGBQuad>(AColors), AValue); });
}

void TZRLBitmap::ChangeAlpha(uint8_t AValue) {
  ChangePixels([&](TRGBColors& AColors) {
    for (TRGBQuad& q : AColors) q.rgbReserved = AValue;
  });
}

void TZRLBitmap::MakeDisabled() {
  ChangePixels([](TRGBColors& AColors) { TZRLColors::MakeDisabled(std::span<TRGBQuad>(AColors)); });
}

void TZRLBitmap::MakeTransparent(TColor AColor) {
  if (Empty()) return;
  // Must come before the pixels are read and written: a 24-bit bitmap has nowhere to store the
  // alpha.
  SetPixelFormat(pf32bit);
  const TRGBQuad key = TZRLColors::ToQuad(AColor, 0);
  ChangePixels([&](TRGBColors& AColors) { TZRLColors::MakeTransparent(std::span<TRGBQuad>(AColors), key); });
}

void TZRLBitmap::Rotate(TZRLBitmapRotation ARotation, bool AFlipVertically) {
  if (ARotation == br0 && !AFlipVertically) return;
  const int32_t w = Width(), h = Height();
  TRGBColors source;
  zrGetBitmapColors(this, source);
  TRGBColors rotated(source.size());
  const bool turned = ARotation == br90 || ARotation == br270;
  const int32_t newWidth = turned ? h : w;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // The flip applies after the turn. For br90 on a 3 by 2 bitmap, the top right pixel (2, 0)
      // goes to (0, 0), a counter-clockwise turn; with the flip it goes to (0, 2).
      TPoint to;
      switch (ARotation) {
        case br0: to = TPoint(x, h - 1 - y); break;
        case br90: to = AFlipVertically ? TPoint(y, x) : TPoint(y, w - 1 - x); break;
        case br180: to = AFlipVertically ? TPoint(w - 1 - x, y) : TPoint(w - 1 - x, h - 1 - y); break;
        case br270: to = AFlipVertically ? TPoint(h - 1 - y, w - 1 - x) : TPoint(h - 1 - y, x); break;
      }
      rotated[static_cast<size_t>(to.Y) * newWidth + to.X] = source[static_cast<size_t>(y) * w + x];
    }
  }
  // The size has to change before the write, which takes the row length from the bitmap. A 3 by 2
  // source becomes 2 by 3, and its pixel (0, 1) moves from index 3 to index 5.
  if (turned) SetSize(h, w);
  zrSetBitmapColors(this, rotated);
}

// ---- TZRLRegion ----

TZRLRegion::TZRLRegion() : FHandle(CreateRectRgn(0, 0, 0, 0)) {}

TZRLRegion::TZRLRegion(const TRect& R) : FHandle(CreateRectRgnIndirect(R)) {}

TZRLRegion::~TZRLRegion() { DeleteObject(FHandle); }

TOwned<TZRLRegion> TZRLRegion::CreateFromDC(HDC DC) {
  TOwned<TZRLRegion> region = MakeOwned<TZRLRegion>();
  // GetClipRgn answers 1 only when the DC has a clip region; without one, or on an error, a large
  // square stands for "not clipped".
  if (GetClipRgn(DC, region->FHandle) != 1) {
    SetRectRgn(region->FHandle, 0, 0, 30000, 30000);
  } else {
    TPoint origin;
    GetWindowOrgEx(DC, &origin);
    // The clip region comes in device coordinates; adding the window origin moves it to the DC's
    // logical ones, assuming a one-to-one mapping with no viewport offset.
    OffsetRgn(region->FHandle, origin.X, origin.Y);
  }
  return region;
}

// Takes ownership of AHandle, which the caller must no longer delete. A null handle gives an empty
// region.
TOwned<TZRLRegion> TZRLRegion::CreateFromHandle(HRGN AHandle) {
  TOwned<TZRLRegion> region = MakeOwned<TZRLRegion>();
  region->SetHandle(AHandle);
  return region;
}

TOwned<TZRLRegion> TZRLRegion::CreateFromWindow(HWND AWnd) {
  TOwned<TZRLRegion> region = MakeOwned<TZRLRegion>();
  const int32_t kind = GetWindowRgn(AWnd, region->FHandle);
  if (kind == RGN_ERROR || kind == NULLREGION) {
    TRect r;
    GetWindowRect(AWnd, r);
    // Window regions are relative to the window's top left corner, so the full window starts at 0,
    // 0 and not at its screen position.
    SetRectRgn(region->FHandle, 0, 0, r.Width(), r.Height());
  }
  return region;
}

void TZRLRegion::SetHandle(HRGN AValue) {
  // Setting the handle already held must do nothing, since deleting the old one would destroy it.
  // Null is ignored, so a valid handle is never replaced by none.
  if (!AValue || AValue == FHandle) return;
  DeleteObject(std::exchange(FHandle, AValue));
}

TRect TZRLRegion::Bounds() const {
  TRect box;
  GetRgnBox(FHandle, box);
  return box;
}

bool TZRLRegion::Empty() const {
  TRect box;
  return GetRgnBox(FHandle, box) == NULLREGION;
}

// The caller owns the copy. CombineRgn needs an existing destination region, hence the empty one
// created first.
HRGN TZRLRegion::Clone() const {
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(copy, FHandle, nullptr, RGN_COPY);
  return copy;
}

namespace {
int32_t GdiMode(TZRLRegionCombineFunc AFunc) noexcept {
  switch (AFunc) {
    case rcmOr: return RGN_OR;
    case rcmAnd: return RGN_AND;
    case rcmXor: return RGN_XOR;
    case rcmDiff: return RGN_DIFF;
    case rcmCopy: return RGN_COPY;
  }
  return RGN_COPY;
}
}  // namespace

void TZRLRegion::Combine(TZRLRegion* ARegion, TZRLRegionCombineFunc ACombineFunc, bool AFreeRegion) {
  // RGN_COPY copies the first source operand, so ARegion has to stand there; in the general call
  // below it would copy this region onto itself.
  if (ACombineFunc == rcmCopy)
    CombineRgn(FHandle, ARegion->FHandle, nullptr, RGN_COPY);
  else
    CombineRgn(FHandle, FHandle, ARegion->FHandle, GdiMode(ACombineFunc));
  // With AFreeRegion the caller gives ARegion up and must not use it again.
  if (AFreeRegion) Free(ARegion);
}

void TZRLRegion::Combine(const TRect& R, TZRLRegionCombineFunc ACombineFunc) {
  HRGN rect = CreateRectRgnIndirect(R);
  if (ACombineFunc == rcmCopy) {
    // The new handle now belongs to this object, so it must not be deleted as in the other branch.
    SetHandle(rect);
    return;
  }
  CombineRgn(FHandle, FHandle, rect, GdiMode(ACombineFunc));
  DeleteObject(rect);
}

// True as soon as some part of R lies in the region; R need not be wholly inside.
bool TZRLRegion::Contains(const TRect& R) const { return RectInRegion(FHandle, R); }

bool TZRLRegion::Contains(TPoint P) const { return PtInRegion(FHandle, P.X, P.Y); }

void TZRLRegion::Offset(int32_t X, int32_t Y) { OffsetRgn(FHandle, X, Y); }

void TZRLRegion::Reset() { SetRectRgn(FHandle, 0, 0, 0, 0); }

// The system owns a region once SetWindowRgn accepts it, so it gets a copy and this object keeps
// its own handle.
void TZRLRegion::SetToWindow(HWND AHandle, bool ARedraw) const { SetWindowRgn(AHandle, Clone(), ARedraw); }
