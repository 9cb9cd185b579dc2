#pragma once
// The software implementations behind the layer operations: the blend-mode tables and their
// per-pixel steps over pixel runs, the blend modes on layers (large layers split into chunks run in
// parallel on the work pool), and the stack blur core.

#include <cstdint>
#include <span>
#include <vector>

#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/System/InterfacedObject.h"
#include "Platform/System/Object.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.Threading.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"

// Class methods only. Pixels are premultiplied.
class TZRLBlendModeSoftwareImpl {
 public:
  TZRLBlendModeSoftwareImpl() = delete;

  // One piece of a blend: Count pixels of the foreground at Source combined into the background
  // at Target.
  class TChunk : public TObject {
    ZRL_CLASS(TChunk, TObject)
   public:
    int32_t Count = 0;
    const TRGBQuad* Source = nullptr;
    TRGBQuad* Target = nullptr;
  };
  using TChunks = TZRLObjectList<TChunk>;

  // The library's start: the lock, and the blend functions of every mode installed for the layers.
  static void Initialize();
  static void Finalize();

  // Each combines the foreground layer into the background layer's pixels at AAlpha. The two layers
  // must be of one size (else EInvalidOperation "TZRLBlendModeSoftwareImpl"), except for DoNormal,
  // which blends the foreground onto the background's DC. One blend runs at a time.
  static void DoNormal(TZRLBitmapLayer* ABackgroundLayer, TZRLBitmapLayer* AForegroundLayer, uint8_t AAlpha);
  static void DoMultiply(TZRLBitmapLayer* ABackgroundLayer, TZRLBitmapLayer* AForegroundLayer, uint8_t AAlpha);
  static void DoScreen(TZRLBitmapLayer* ABackgroundLayer, TZRLBitmapLayer* AForegroundLayer, uint8_t AAlpha);
  static void DoOverlay(TZRLBitmapLayer* ABackgroundLayer, TZRLBitmapLayer* AForegroundLayer, uint8_t AAlpha);
  static void DoAddition(TZRLBitmapLayer* ABackgroundLayer, TZRLBitmapLayer* AForegroundLayer, uint8_t AAlpha);
  static void DoSubstract(TZRLBitmapLayer* ABackgroundLayer, TZRLBitmapLayer* AForegroundLayer, uint8_t AAlpha);
  static void DoDifference(TZRLBitmapLayer* ABackgroundLayer, TZRLBitmapLayer* AForegroundLayer, uint8_t AAlpha);
  static void DoDivide(TZRLBitmapLayer* ABackgroundLayer, TZRLBitmapLayer* AForegroundLayer, uint8_t AAlpha);
  static void DoLighten(TZRLBitmapLayer* ABackgroundLayer, TZRLBitmapLayer* AForegroundLayer, uint8_t AAlpha);
  static void DoDarken(TZRLBitmapLayer* ABackgroundLayer, TZRLBitmapLayer* AForegroundLayer, uint8_t AAlpha);
  static void DoGrayScale(TZRLBitmapLayer* ABackgroundLayer, TZRLBitmapLayer* AForegroundLayer, uint8_t AAlpha);

  // Pictures up to this many pixels are one chunk.
  static constexpr int32_t MaxSingleChunk = 65536;

  // The mode's 256 x 256 table, entry [f * 256 + b] for foreground channel f and background
  // channel b. Built on first use (also when several threads ask first at once), never freed.
  // nullptr for bmNormal and bmGrayscale, which have no table.
  static const uint8_t* Table(TZRLBlendMode AMode) noexcept;

  // Combines every foreground pixel with its background pixel through ATable and blends the
  // result onto the background at the constant AAlpha.
  static void BlendTable(const TRGBQuad* AForeground, TRGBQuad* ABackground, int32_t ACount, const uint8_t* ATable,
                         uint8_t AAlpha) noexcept;
  // True for the modes whose function is plain arithmetic on the two channels, worked out per
  // pixel in vectors with no look-ups: all but bmDivide (bmNormal and bmGrayscale have no
  // function). False for every mode on a processor without SSE2.
  static bool HasArithmetic(TZRLBlendMode AMode) noexcept;
  // The vector widths in bytes this processor runs the arithmetic at, widest first: 64 with
  // AVX-512, 32 with AVX2, 16 with SSE2.
  static const std::vector<int32_t>& ArithmeticWidths();
  // BlendTable with the mode's table, bit for bit, through the arithmetic at AWidth; does nothing
  // for a mode without arithmetic or a width not in ArithmeticWidths.
  static void BlendArithmetic(const TRGBQuad* AForeground, TRGBQuad* ABackground, int32_t ACount, TZRLBlendMode AMode,
                              uint8_t AAlpha, int32_t AWidth) noexcept;
  // The mode's blend at its fastest: the arithmetic at the widest width where the mode has it,
  // else BlendTable with its table.
  static void Blend(const TRGBQuad* AForeground, TRGBQuad* ABackground, int32_t ACount, TZRLBlendMode AMode,
                    uint8_t AAlpha) noexcept;
  // Turns the background grey where the foreground is opaque: the foreground's alpha (times
  // AAlpha) decides how far; its colour is not used.
  static void BlendGrayscale(const TRGBQuad* AForeground, TRGBQuad* ABackground, int32_t ACount,
                             uint8_t AAlpha) noexcept;

  // The pixel counts of the chunks a picture of ACount pixels is split into: one chunk up to
  // MaxSingleChunk, else one per processor with the remainder in the last.
  static std::vector<int32_t> ChunkSizes(int32_t ACount, int32_t AProcessorCount);

 private:
  // Guards the table being built, the current mode and alpha, and the whole chunked run.
  static inline TZRLCriticalSection* FLock = nullptr;
  // What the chunks of the running blend read.
  static inline TZRLBlendMode FCurrentMode = bmNormal;
  static inline uint8_t FCurrentAlpha = 0;

  static void RunMode(TZRLBlendMode AMode, TZRLBitmapLayer* ABackgroundLayer, TZRLBitmapLayer* AForegroundLayer,
                      uint8_t AAlpha);
  static void RunChunked(TZRLBitmapLayer* ABackgroundLayer, TZRLBitmapLayer* AForegroundLayer, uint8_t AAlpha,
                         TZRLMultithreadedOperation::TFilterProc AStep);
  static void ModeStep(void* AChunk);
  static void GrayscaleStep(void* AChunk);
};

// A stack blur of one radius: weights r + 1 - |k| for k in -r..r, an integer division by
// (r + 1) squared after each pass, edge pixels repeated. All four channels are treated alike.
class TZRLStackBlurSoftwareImpl : public TInterfacedObject, public virtual IZRLBlurFilterCore {
  ZRL_CLASS(TZRLStackBlurSoftwareImpl, TInterfacedObject)
 public:
  static constexpr int32_t MaxRadius = 32;

  // What the blur filter makes a new core with.
  static IRef<IZRLBlurFilterCore> DoCreateBlurFilterCore();

  // A radius of 0 or less blurs nothing; above MaxRadius raises EArgumentOutOfRangeException.
  void Setup(int32_t ARadius) override;
  int32_t GetSize() override { return FRadius; }
  // Blurs AWidth x AHeight pixels, rows top-down, in place.
  void Apply(std::span<TRGBQuad> AColors, int32_t AWidth, int32_t AHeight) const;
  // The same; the DC is not used.
  void Apply(HDC DC, TRGBQuad* AColors, int32_t AWidth, int32_t AHeight) override;

 private:
  int32_t FRadius = 0;
  // Divides a weighted sum by (r + 1) squared as (sum * FDivFactor) >> 32; exact for every sum a
  // pass can produce.
  uint64_t FDivFactor = 0;

  void BlurRows(TRGBQuad* AColors, int32_t AWidth, int32_t AHeight) const;
  void BlurColumns(TRGBQuad* AColors, int32_t AWidth, int32_t AHeight) const;
};

// The unit's start and end: the blend modes, and the stack blur as the blur filters' core.
void InitializeLayersSoftware();
void FinalizeLayersSoftware();
