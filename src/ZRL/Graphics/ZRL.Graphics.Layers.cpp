/*
 * Keeps 32-bit pixels in a DIB section that GDI draws on through a memory DC while the code here
 * works on the same memory directly. The DC, bitmap and pixel pointer are made and released
 * together, and an empty layer has none of them. A mask layer draws a skin frame into its own
 * pixels, keeps their alpha as mask bytes and later multiplies new content by them. Blend
 * functions and the blur core factory live in one static state, which must be filled before a
 * blend mode or a blur filter is used.
 */
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"

#include <algorithm>
#include <span>
#include <utility>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Math.h"
#include "Platform/System/NumberText.h"
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Images.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"

ZRL_IMPLEMENT_CLASS(TZRLBitmapLayer)
ZRL_IMPLEMENT_CLASS(TZRLMaskLayer)
ZRL_IMPLEMENT_CLASS(TZRLBlurFilter)

// ---- TZRLBitmapLayer ----

TZRLBitmapLayer::TZRLBitmapLayer(int32_t W, int32_t H) { TZRLBitmapLayer::CreateHandles(W, H); }

TZRLBitmapLayer::TZRLBitmapLayer(TSize S) : TZRLBitmapLayer(S.cx, S.cy) {}

TZRLBitmapLayer::TZRLBitmapLayer(const TRect& R) : TZRLBitmapLayer(R.Width(), R.Height()) {}

TZRLBitmapLayer::~TZRLBitmapLayer() { ReleaseHandles(); }

// FreeHandles is virtual and runs here while a derived layer is still whole, so a mask layer drops
// its mask too. The destructor can only reach ReleaseHandles, which finds nothing left to free
// after this.
void TZRLBitmapLayer::BeforeDestruction() {
  FreeHandles();
  inherited::BeforeDestruction();
}

// Does not release handles the layer already has, so FreeHandles must come first, as in Resize.
// The fields are set only after the bitmap exists: if that fails, the exception leaves the layer
// empty.
void TZRLBitmapLayer::CreateHandles(int32_t W, int32_t H) {
  if (W < 1 || H < 1) return;
  BITMAPINFO info{};
  zrInitBitmapInfoHeader(info.bmiHeader, W, H);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits);
  if (!bitmap) throw EOutOfMemory(u"The layer of " + IntToStr(W) + u"x" + IntToStr(H) + u" pixels could not be made");
  FHandle = CreateCompatibleDC(nullptr);
  FBitmap = bitmap;
  // The DC's first bitmap is kept because ReleaseHandles must select it back: GDI does not delete
  // a bitmap that is still selected into a DC.
  FOldBmp = SelectObject(FHandle, FBitmap);
  FColors = static_cast<TRGBQuad*>(bits);
  FWidth = W;
  FHeight = H;
  FColorCount = W * H;
}

void TZRLBitmapLayer::FreeHandles() { ReleaseHandles(); }

// The canvas goes first because it holds the layer DC. Clearing every field makes a second call
// harmless and leaves the layer empty.
void TZRLBitmapLayer::ReleaseHandles() noexcept {
  FCanvas.reset();
  if (FHandle) {
    SelectObject(FHandle, FOldBmp);
    DeleteObject(FBitmap);
    DeleteDC(FHandle);
  }
  FHandle = nullptr;
  FBitmap = nullptr;
  FOldBmp = nullptr;
  FColors = nullptr;
  FWidth = FHeight = FColorCount = 0;
}

TCanvas* TZRLBitmapLayer::Canvas() {
  if (!FCanvas) {
    FCanvas = MakeOwned<TCanvas>();
    FCanvas->Lock();
    FCanvas->SetHandle(FHandle);
    FCanvas->Brush()->SetStyle(bsClear);
  }
  return FCanvas.get();
}

void TZRLBitmapLayer::AssignParams(HDC DC) {
  if (!FHandle) return;
  SelectObject(FHandle, GetCurrentObject(DC, OBJ_BRUSH));
  SelectObject(FHandle, GetCurrentObject(DC, OBJ_FONT));
  SetTextColor(FHandle, GetTextColor(DC));
}

bool TZRLBitmapLayer::Clone(TRGBColors& AData) const {
  if (Empty()) return false;
  AData.assign(FColors, FColors + FColorCount);
  return true;
}

// With a width of 10, (3, 2) gives 3 + 2 * 10 = 23. X equal to the width or Y equal to the height
// is already outside.
int32_t TZRLBitmapLayer::CoordToFlatIndex(int32_t X, int32_t Y) const noexcept {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return -1;
  return X + Y * FWidth;
}

void TZRLBitmapLayer::ApplyTint(TColor AColor) { ApplyTint(TZRLColors::ToQuad(AColor, 255)); }

void TZRLBitmapLayer::ApplyTint(TRGBQuad AColor) {
  for (TRGBQuad& q : std::span(FColors, static_cast<size_t>(FColorCount))) {
    if (q.rgbReserved == 0) continue;
    // The stored pixels are premultiplied, so the plain tint colour has to be scaled by the
    // pixel's own alpha again: a red of 255 at alpha 128 ends near 128.
    q = {AColor.rgbBlue, AColor.rgbGreen, AColor.rgbRed, q.rgbReserved};
    TZRLColors::Premultiply(q);
  }
}

void TZRLBitmapLayer::DrawBlend(HDC DC, TPoint P, uint8_t AAlpha) {
  DrawBlend(DC, TRect(P.X, P.Y, P.X + FWidth, P.Y + FHeight), AAlpha, false);
}

// Works on a copy: DC's pixels at P are fetched into a temporary layer, the blend function
// combines this layer into them, and the result is copied back opaquely to the same place.
void TZRLBitmapLayer::DrawBlend(HDC DC, TPoint P, TZRLBlendMode AMode, uint8_t AAlpha) {
  if (Empty()) return;
  if (AMode == bmNormal) return DrawBlend(DC, P, AAlpha);
  const TZRLBlendFunction blend = BlendFunctions()[AMode];
  if (!blend) throw EInvalidOperation(u"The blend modes are not installed: the graphics library has not started");
  TOwned<TZRLBitmapLayer> background = MakeOwned<TZRLBitmapLayer>(FWidth, FHeight);
  BitBlt(background->Handle(), 0, 0, FWidth, FHeight, DC, P.X, P.Y, SRCCOPY);
  blend(background.get(), this, AAlpha);
  background->DrawCopy(DC, P);
}

void TZRLBitmapLayer::DrawBlend(HDC DC, const TRect& R, uint8_t AAlpha, bool ASmoothStretch) {
  if (Empty()) return;
  if (!ASmoothStretch || R.Size() == TSize(FWidth, FHeight)) {
    zrAlphaBlend(DC, FHandle, R, ClientRect(), AAlpha, true);
    return;
  }
  // Only the part of R that can be seen is stretched, into a layer of its own size.
  TRect clip;
  // The clip box comes in DC's logical coordinates, the same as R, so the two can be intersected
  // directly.
  const int32_t kind = GetClipBox(DC, clip);
  if (kind == NULLREGION || kind == RGN_ERROR) return;
  const TRect area(std::max(clip.Left, R.Left), std::max(clip.Top, R.Top), std::min(clip.Right, R.Right),
                   std::min(clip.Bottom, R.Bottom));
  if (area.IsEmpty()) return;
  TOwned<TZRLImage> image = MakeOwned<TZRLImage>(FColors, FWidth, FHeight);
  image->SetStretchQuality(sqLowQuality);
  image->SetPixelOffsetMode(ipomHalf);
  TOwned<TZRLBitmapLayer> stretched = MakeOwned<TZRLBitmapLayer>(area.Width(), area.Height());
  // Shifting the origin lets the image be drawn at R unchanged: if area starts at x = 100, that
  // column lands in column 0 of the small layer. It goes back to 0 before blending, which reads
  // the source from (0, 0).
  SetWindowOrgEx(stretched->Handle(), area.Left, area.Top, nullptr);
  image->Draw(stretched->Handle(), R, 255, false);
  SetWindowOrgEx(stretched->Handle(), 0, 0, nullptr);
  // AAlpha is applied only here, the image having been drawn at 255. This overload asks for no
  // smooth stretch, so the call does not come back to this branch.
  stretched->DrawBlend(DC, area.TopLeft(), AAlpha);
}

void TZRLBitmapLayer::DrawCopy(HDC DC, TPoint P) {
  if (Empty()) return;
  BitBlt(DC, P.X, P.Y, FWidth, FHeight, FHandle, 0, 0, SRCCOPY);
}

void TZRLBitmapLayer::DrawCopy(HDC DC, const TRect& R, bool ASmoothStretch) {
  if (Empty()) return;
  const bool smooth = ASmoothStretch && R.Size() != TSize(FWidth, FHeight);
  const int32_t oldMode = smooth ? SetStretchBltMode(DC, HALFTONE) : 0;
  StretchBlt(DC, R.Left, R.Top, R.Width(), R.Height(), FHandle, 0, 0, FWidth, FHeight, SRCCOPY);
  if (smooth) SetStretchBltMode(DC, oldMode);
}

void TZRLBitmapLayer::Flip(bool AHorizontally, bool AVertically) {
  if (AVertically) {
    std::vector<TRGBQuad> row(static_cast<size_t>(FWidth));
    // Rows are swapped from both ends through one spare row; the middle row of an odd height stays
    // where it is.
    for (int32_t top = 0, bottom = FHeight - 1; top < bottom; ++top, --bottom) {
      std::copy_n(Row(top), FWidth, row.data());
      std::copy_n(Row(bottom), FWidth, Row(top));
      std::copy_n(row.data(), FWidth, Row(bottom));
    }
  }
  if (AHorizontally)
    for (int32_t y = 0; y < FHeight; ++y) std::reverse(Row(y), Row(y) + FWidth);
}

void TZRLBitmapLayer::MakeDisabled() { TZRLColors::MakeDisabled(std::span(FColors, static_cast<size_t>(FColorCount))); }

void TZRLBitmapLayer::MakeMirror(int32_t ASize) {
  if (ASize < 1 || ASize >= FHeight / 2) return;
  // The first reflected row is the axis row itself, blended with itself.
  float alpha = 60.0f;
  const float step = 60.0f / static_cast<float>(ASize);
  // With a height of 100 and ASize 20, row 80 is the axis: row 81 takes row 79, and row 99 takes
  // row 61, while alpha falls from 60 to 3. Sources past the first lie above the axis and targets
  // below it, so no reflected row is read again.
  for (int32_t k = 0; k < ASize; ++k) {
    TRGBQuad* target = Row(FHeight - ASize + k);
    const TRGBQuad* source = Row(FHeight - ASize - k);
    for (int32_t x = 0; x < FWidth; ++x)
      TZRLColors::AlphaBlend(target[x], source[x], static_cast<int32_t>(Round(alpha)), false);
    alpha -= step;
  }
}

void TZRLBitmapLayer::MakeOpaque() {
  for (TRGBQuad& q : std::span(FColors, static_cast<size_t>(FColorCount))) q.rgbReserved = 255;
}

void TZRLBitmapLayer::MakeTransparent(TColor AColor) {
  TZRLColors::MakeTransparent(std::span(FColors, static_cast<size_t>(FColorCount)), TZRLColors::ToQuad(AColor, 255));
}

void TZRLBitmapLayer::Premultiply() { TZRLColors::Premultiply(std::span(FColors, static_cast<size_t>(FColorCount))); }

// R is cut to the layer first. Pixels that are already premultiplied would be darkened a second
// time.
void TZRLBitmapLayer::Premultiply(const TRect& R) {
  const int32_t left = std::max(R.Left, 0), right = std::min(R.Right, FWidth);
  if (left >= right) return;
  for (int32_t y = std::max(R.Top, 0); y < std::min(R.Bottom, FHeight); ++y)
    TZRLColors::Premultiply(std::span(Row(y) + left, static_cast<size_t>(right - left)));
}

void TZRLBitmapLayer::Reset() {
  if (Empty()) return;
  TPoint origin;
  // ClientRect is in logical coordinates, so a shifted window origin would miss part of the
  // bitmap. The caller's origin is put back afterwards.
  SetWindowOrgEx(FHandle, 0, 0, &origin);
  zrFillRectBlack(FHandle, ClientRect());
  SetWindowOrgEx(FHandle, origin.X, origin.Y, nullptr);
}

void TZRLBitmapLayer::Reset(const TRect& R) {
  if (!Empty()) zrFillRectBlack(FHandle, R);
}

void TZRLBitmapLayer::Resize(int32_t ANewWidth, int32_t ANewHeight) {
  if (ANewWidth == FWidth && ANewHeight == FHeight) return;
  FreeHandles();
  CreateHandles(ANewWidth, ANewHeight);
}

void TZRLBitmapLayer::Resize(const TRect& R) { Resize(R.Width(), R.Height()); }

// ---- TZRLMaskLayer ----

void TZRLMaskLayer::FreeHandles() {
  // The mask bytes are matched to pixels by flat index, so they mean nothing once the pixels go or
  // change size.
  UnloadMask();
  inherited::FreeHandles();
}

void TZRLMaskLayer::LoadMask(TZRLSkinImage* AImage, int32_t AMaskFrameIndex) {
  if ((MaskLoaded() || FMaskInfoValid) && AMaskFrameIndex == FMaskFrameIndex) return;
  // Asked first: a frame the image does not have raises before anything changes here.
  const TZRLSkinImageFrameState info = AImage->GetFrameInfo(AMaskFrameIndex);
  Reset();
  FMaskFrameIndex = AMaskFrameIndex;
  FMaskInfo = info;
  if (zrIsFrameStateOpaque(info) || zrIsFrameStateTransparent(info)) {
    UnloadMask();
    // Set after UnloadMask, which clears this flag.
    FMaskInfoValid = true;
    return;
  }
  UnloadMask();
  // The frame is drawn at full alpha over cleared pixels, so the layer's alpha is the frame's own
  // when LoadMask reads it. The drawn frame stays in the layer afterwards.
  AImage->Draw(Handle(), ClientRect(), AMaskFrameIndex, uint8_t{255});
  LoadMask();
}

void TZRLMaskLayer::LoadMask() {
  FMaskInfoValid = false;
  FOpaqueRange = TPoint();
  FMask.resize(static_cast<size_t>(ColorCount()));
  const TRGBQuad* colors = Colors();
  int32_t runStart = -1;
  for (int32_t i = 0; i < ColorCount(); ++i) {
    const uint8_t alpha = colors[i].rgbReserved;
    FMask[i] = alpha;
    // runStart is -1 while no opaque run is open. If 12 pixels have alpha 255 at indices 2 to 9,
    // the run closes at 10 as (2, 10); its length of 8 is at least 12 / 3, so it is kept. Of
    // equally long runs the first wins.
    if (alpha == 255) {
      if (runStart < 0) runStart = i;
    } else if (runStart >= 0) {
      if (i - runStart > FOpaqueRange.Y - FOpaqueRange.X) FOpaqueRange = TPoint(runStart, i);
      runStart = -1;
    }
  }
  // A short run is not worth the second segment.
  if (FOpaqueRange.Y - FOpaqueRange.X < ColorCount() / 3) FOpaqueRange = TPoint();
}

// Clears both conditions that loading from an image tests, so the next load reads the frame again
// even for the same index.
void TZRLMaskLayer::UnloadMask() {
  FMaskInfoValid = false;
  FMask.clear();
  FMask.shrink_to_fit();
  FOpaqueRange = TPoint();
}

void TZRLMaskLayer::ApplyMask() { ApplyMask(nullptr); }

void TZRLMaskLayer::ApplyMask(const TRect& AClipArea) { ApplyMask(&AClipArea); }

void TZRLMaskLayer::ApplyMask(const TRect* AClipArea) {
  if (FMaskInfoValid) {
    if (zrIsFrameStateTransparent(FMaskInfo)) Reset();
    return;
  }
  // Without a mask the sizes differ on any layer that has pixels, so this also covers the case of
  // no mask loaded.
  if (FMask.size() != static_cast<size_t>(ColorCount()) || Empty()) return;
  std::pair<int32_t, int32_t> segments[2] = {{0, ColorCount()}, {0, 0}};
  // An opaque run of (2, 10) in 12 pixels leaves 0 to 2 and 10 to 12 to work on.
  if (FOpaqueRange != TPoint()) segments[0] = {0, FOpaqueRange.X}, segments[1] = {FOpaqueRange.Y, ColorCount()};
  // The clip is a range of flat indices, each end applied only when its corner lies in the layer.
  const int32_t first = AClipArea ? CoordToFlatIndex(AClipArea->Left, AClipArea->Top) : -1;
  // In a 10 x 10 layer the clip (2, 1, 8, 4) gives 12 and 48, so indices 12 to 47 are masked,
  // including the parts of those rows beside the clip. A right or bottom edge on the layer's
  // border gives -1 and sets no limit.
  const int32_t last = AClipArea ? CoordToFlatIndex(AClipArea->Right, AClipArea->Bottom) : -1;
  for (auto [start, end] : segments) {
    if (first > 0) start = std::max(start, first);
    if (last > 0) end = std::min(end, last);
    ApplyMaskRange(start, end);
  }
}

// Both ends must lie within the mask and the pixels; a start at or past the end does nothing.
void TZRLMaskLayer::ApplyMaskRange(int32_t AStart, int32_t AEnd) {
  const uint8_t* premultiply = TZRLColors::PremultiplyTable();
  TRGBQuad* colors = Colors();
  for (int32_t i = AStart; i < AEnd; ++i) {
    const uint8_t m = FMask[i];
    if (m == 255) continue;
    TRGBQuad& q = colors[i];
    if (m == 0) {
      q = {};
      continue;
    }
    // Row m of the table scales a channel by m: 200 at m = 128 becomes about 100. Alpha goes
    // through the same row as the colours, which keeps the pixel premultiplied.
    const uint8_t* p = premultiply + m * 256;
    q = {p[q.rgbBlue], p[q.rgbGreen], p[q.rgbRed], p[q.rgbReserved]};
  }
}

// ---- Unit state ----

namespace {
struct TLayersState {
  TZRLBlendFunctions BlendFunctions{};
  TZRLBlurFilterCoreFactory CoreFactory = nullptr;
  TOwned<TZRLBlurFilterCores> Cores;
};

// The state is built on first use, so it does not depend on the order in which static objects are
// initialised. Its blend functions and factory start as nullptr, which the callers test for.
TLayersState& LayersState() noexcept {
  static TLayersState state;
  return state;
}
}  // namespace

TZRLBlendFunctions& BlendFunctions() noexcept { return LayersState().BlendFunctions; }

TZRLBlurFilterCoreFactory& BlurFilterCoreFactory() noexcept { return LayersState().CoreFactory; }

TZRLBlurFilterCores* BlurFilterCores() noexcept { return LayersState().Cores.get(); }

// A repeated call keeps the existing cache and its cores.
void InitializeLayers() {
  if (!LayersState().Cores) LayersState().Cores = MakeOwned<TZRLBlurFilterCores>(8);
}

// Filters hold their own reference to their core, so they can go on using it after the cache is
// gone.
void FinalizeLayers() { LayersState().Cores.Free(); }

// ---- TZRLBlurFilter ----

TZRLBlurFilter::TZRLBlurFilter() { SetRadius(20); }

void TZRLBlurFilter::SetRadius(int32_t AValue) {
  // -5 becomes 0, 31 stays 31 and 40 becomes 32.
  AValue = AValue < 1 ? 0 : AValue > 31 ? 32 : AValue;
  if (AValue == FRadius) return;
  // Cleared before anything can throw: with a size of 0, Apply does nothing and never touches the
  // missing core. FRadius changes only on success, so the same new radius can be tried again.
  FCore = nullptr;
  FSize = 0;
  TZRLBlurFilterCores* cores = BlurFilterCores();
  IRef<IZRLBlurFilterCore> core;
  if (!cores || !cores->Get(AValue, core)) {
    if (!BlurFilterCoreFactory())
      throw EInvalidOperation(u"The blur filter is not installed: the graphics library has not started");
    core = BlurFilterCoreFactory()();
    // Set up before it enters the cache, so other filters only find cores that are ready. Without
    // a cache the core simply belongs to this filter.
    core->Setup(AValue);
    if (cores) cores->Add(AValue, core);
  }
  FCore = core;
  FRadius = AValue;
  FSize = FCore->GetSize();
}

void TZRLBlurFilter::Apply(TZRLBitmapLayer* ALayer) {
  Apply(ALayer->Handle(), ALayer->Colors(), ALayer->Width(), ALayer->Height());
}

void TZRLBlurFilter::Apply(HDC ALayerDC, TRGBQuad* AColors, int32_t AWidth, int32_t AHeight) {
  if (FSize > 0) FCore->Apply(ALayerDC, AColors, AWidth, AHeight);
}
