#pragma once
// The off-screen surface on which the library composes everything that needs per-pixel alpha: a
// 32-bit top-down DIB section selected into its own memory DC, whose premultiplied pixels are read
// and written in place and which is drawn onto a target by alpha blending, plain copy or a blend
// mode. A mask layer multiplies its pixels by an alpha mask; the blur filter blurs a layer in place
// with worker objects shared per radius. The blend modes and the blur are plugged in by the
// software implementation when the library starts.

#include <array>
#include <cstdint>
#include <vector>

#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/Object.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Classes.Collections.ValueCache.h"

class TZRLSkinImage;

enum TZRLBlendMode : uint8_t {
  bmNormal,
  bmMultiply,
  bmScreen,
  bmOverlay,
  bmAddition,
  bmSubstract,
  bmDifference,
  bmDivide,
  bmLighten,
  bmDarken,
  bmGrayscale
};

class TZRLBitmapLayer : public TObject {
  ZRL_CLASS(TZRLBitmapLayer, TObject)
 public:
  // Nothing is allocated when a side is below 1: the layer is then empty.
  TZRLBitmapLayer(int32_t W, int32_t H);
  explicit TZRLBitmapLayer(TSize S);
  explicit TZRLBitmapLayer(const TRect& R);
  ~TZRLBitmapLayer() override;
  TZRLBitmapLayer(const TZRLBitmapLayer&) = delete;
  TZRLBitmapLayer& operator=(const TZRLBitmapLayer&) = delete;
  void BeforeDestruction() override;

  virtual void CreateHandles(int32_t W, int32_t H);
  virtual void FreeHandles();

  // The layer DC takes DC's brush and font (selected, not copied) and its text colour.
  void AssignParams(HDC DC);
  // False for an empty layer; else AData receives a copy of the pixels.
  bool Clone(TRGBColors& AData) const;
  // -1 outside the layer.
  int32_t CoordToFlatIndex(int32_t X, int32_t Y) const noexcept;

  void ApplyTint(TColor AColor);
  // Every pixel that is not transparent takes AColor's blue, green and red and keeps its alpha.
  void ApplyTint(TRGBQuad AColor);
  void DrawBlend(HDC DC, TPoint P, uint8_t AAlpha);
  // bmNormal blends as above; any other mode combines the layer with DC's pixels at P.
  void DrawBlend(HDC DC, TPoint P, TZRLBlendMode AMode, uint8_t AAlpha);
  // The layer stretched into R; smoothly, with ASmoothStretch, and then only inside DC's clip.
  void DrawBlend(HDC DC, const TRect& R, uint8_t AAlpha, bool ASmoothStretch);
  void DrawCopy(HDC DC, TPoint P);
  void DrawCopy(HDC DC, const TRect& R, bool ASmoothStretch);
  void Flip(bool AHorizontally, bool AVertically);
  void MakeDisabled();
  // The bottom ASize rows become a fading reflection of the rows above them; nothing when ASize is
  // below 1 or at least half the height.
  void MakeMirror(int32_t ASize);
  void MakeOpaque();
  // Pixels of AColor's RGB become 0; every other pixel becomes opaque.
  void MakeTransparent(TColor AColor);
  void Premultiply();
  void Premultiply(const TRect& R);
  // All bytes 0.
  void Reset();
  // R (in the DC's current coordinates) all bytes 0.
  void Reset(const TRect& R);
  // The pixels are lost (zero) unless the size stays the same.
  void Resize(int32_t ANewWidth, int32_t ANewHeight);
  void Resize(const TRect& R);

  HBITMAP Bitmap() const noexcept { return FBitmap; }
  // Made on first use and kept until the handles go: its handle is the layer DC, its brush clear.
  TCanvas* Canvas();
  TRect ClientRect() const noexcept { return TRect(0, 0, FWidth, FHeight); }
  int32_t ColorCount() const noexcept { return FColorCount; }
  // Width x Height premultiplied pixels, top row first.
  TRGBQuad* Colors() const noexcept { return FColors; }
  bool Empty() const noexcept { return FColorCount == 0; }
  HDC Handle() const noexcept { return FHandle; }
  int32_t Width() const noexcept { return FWidth; }
  int32_t Height() const noexcept { return FHeight; }

 private:
  HBITMAP FBitmap = nullptr;
  TOwned<TCanvas> FCanvas;
  int32_t FColorCount = 0;
  TRGBQuad* FColors = nullptr;
  HDC FHandle = nullptr;
  int32_t FHeight = 0;
  HBITMAP FOldBmp = nullptr;
  int32_t FWidth = 0;

  void ReleaseHandles() noexcept;
  TRGBQuad* Row(int32_t Y) const noexcept { return FColors + static_cast<size_t>(Y) * FWidth; }
};

// A layer with an alpha mask taken from its own pixels.
class TZRLMaskLayer : public TZRLBitmapLayer {
  ZRL_CLASS(TZRLMaskLayer, TZRLBitmapLayer)
 public:
  TZRLMaskLayer(int32_t W, int32_t H) : TZRLBitmapLayer(W, H) {}
  explicit TZRLMaskLayer(TSize S) : TZRLBitmapLayer(S) {}
  explicit TZRLMaskLayer(const TRect& R) : TZRLBitmapLayer(R) {}

  // Unloads the mask too.
  void FreeHandles() override;

  // The mask of frame AMaskFrameIndex of AImage, drawn over the whole layer. The layer is cleared.
  // A frame known to be opaque or transparent keeps no mask bytes: its state says it all. Nothing
  // happens when that frame's mask is already loaded.
  void LoadMask(TZRLSkinImage* AImage, int32_t AMaskFrameIndex);
  // Each pixel's alpha becomes the mask byte. The longest run of 255 bytes that a lower byte ends
  // is remembered, when it is at least a third of the pixels, so that ApplyMask can skip it.
  void LoadMask();
  void UnloadMask();
  bool MaskLoaded() const noexcept { return !FMask.empty(); }
  // The mask is the state of its frame (opaque or transparent) and no bytes are kept.
  bool MaskInfoValid() const noexcept { return FMaskInfoValid; }
  // Start and end (exclusive) flat index of the opaque run skipped; (0, 0) for none.
  TPoint OpaqueRange() const noexcept { return FOpaqueRange; }

  // Every pixel times its mask byte; nothing without a mask. A mask known from its frame's state
  // changes nothing (opaque) or clears the whole layer (transparent). With AClipArea only the flat
  // indices from its top-left up to its bottom-right corner.
  void ApplyMask();
  void ApplyMask(const TRect& AClipArea);

 private:
  std::vector<uint8_t> FMask;
  int32_t FMaskFrameIndex = 0;
  int32_t FMaskInfo = 0;
  bool FMaskInfoValid = false;
  TPoint FOpaqueRange;

  void ApplyMaskRange(int32_t AStart, int32_t AEnd);
  void ApplyMask(const TRect* AClipArea);
};

// The blend functions, one per mode, in the order of the modes: each combines the foreground
// layer into the background layer's pixels.
using TZRLBlendFunction = void (*)(TZRLBitmapLayer* ABackgroundLayer, TZRLBitmapLayer* AForegroundLayer,
                                   uint8_t AAlpha);
using TZRLBlendFunctions = std::array<TZRLBlendFunction, bmGrayscale + 1>;
// Filled when the library starts.
TZRLBlendFunctions& BlendFunctions() noexcept;

class IZRLBlurFilterCore : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLBlurFilterCore, "{89DD6E84-C6CB-4367-90EC-3943D5593372}")
 public:
  // Blurs the AWidth x AHeight pixels at AColors in place.
  virtual void Apply(HDC DC, TRGBQuad* AColors, int32_t AWidth, int32_t AHeight) = 0;
  virtual int32_t GetSize() = 0;
  virtual void Setup(int32_t ARadius) = 0;
};

using TZRLBlurFilterCoreFactory = IRef<IZRLBlurFilterCore> (*)();
// Makes the core of a new radius; set when the library starts.
TZRLBlurFilterCoreFactory& BlurFilterCoreFactory() noexcept;

using TZRLBlurFilterCores = TZRLValueCacheManager<int32_t, IRef<IZRLBlurFilterCore>>;
// The cores of the last 8 radii set up, shared by every filter: a ninth radius drops the one added
// longest ago. nullptr outside the library's start and end.
TZRLBlurFilterCores* BlurFilterCores() noexcept;

// The unit's start and end: the cache of blur cores.
void InitializeLayers();
void FinalizeLayers();

class TZRLBlurFilter : public TObject {
  ZRL_CLASS(TZRLBlurFilter, TObject)
 public:
  // Radius 20.
  TZRLBlurFilter();

  int32_t Radius() const noexcept { return FRadius; }
  // Below 1 becomes 0 (no blur), above 31 becomes 32.
  void SetRadius(int32_t AValue);
  // The blur's reach in pixels: the radius.
  int32_t Size() const noexcept { return FSize; }

  // Nothing when Size is 0.
  void Apply(TZRLBitmapLayer* ALayer);
  void Apply(HDC ALayerDC, TRGBQuad* AColors, int32_t AWidth, int32_t AHeight);

 private:
  IRef<IZRLBlurFilterCore> FCore;
  int32_t FRadius = -1;  // no radius yet: the first one set differs
  int32_t FSize = 0;
};
