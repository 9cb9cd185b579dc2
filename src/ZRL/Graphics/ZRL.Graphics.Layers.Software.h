#pragma once
// Software kernels of the layer operations: the blend-mode tables and their per-pixel steps over
// pixel runs, the split of a large picture into chunks, and the stack blur.

#include <cstdint>
#include <span>
#include <vector>

#include "Platform/Graphics/Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"

// Class methods only. Pixels are premultiplied.
class TZRLBlendModeSoftwareImpl {
 public:
  TZRLBlendModeSoftwareImpl() = delete;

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
  // Turns the background grey where the foreground is opaque: the foreground's alpha (times
  // AAlpha) decides how far; its colour is not used.
  static void BlendGrayscale(const TRGBQuad* AForeground, TRGBQuad* ABackground, int32_t ACount,
                             uint8_t AAlpha) noexcept;

  // The pixel counts of the chunks a picture of ACount pixels is split into: one chunk up to
  // MaxSingleChunk, else one per processor with the remainder in the last.
  static std::vector<int32_t> ChunkSizes(int32_t ACount, int32_t AProcessorCount);
};

// A stack blur of one radius: weights r + 1 - |k| for k in -r..r, an integer division by
// (r + 1) squared after each pass, edge pixels repeated. All four channels are treated alike.
class TZRLStackBlurSoftwareImpl {
 public:
  static constexpr int32_t MaxRadius = 32;

  // A radius of 0 or less blurs nothing; above MaxRadius raises EArgumentOutOfRangeException.
  void Setup(int32_t ARadius);
  int32_t GetSize() const noexcept { return FRadius; }
  // Blurs AWidth x AHeight pixels, rows top-down, in place.
  void Apply(std::span<TRGBQuad> AColors, int32_t AWidth, int32_t AHeight) const;

 private:
  int32_t FRadius = 0;
  // Divides a weighted sum by (r + 1) squared as (sum * FDivFactor) >> 32; exact for every sum a
  // pass can produce.
  uint64_t FDivFactor = 0;

  void BlurRows(TRGBQuad* AColors, int32_t AWidth, int32_t AHeight) const;
  void BlurColumns(TRGBQuad* AColors, int32_t AWidth, int32_t AHeight) const;
};
