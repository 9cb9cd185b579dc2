#pragma once
// What the graphics kernels' benchmark topics share: the two full-HD pictures they work on, the
// timing loop over a restored background, and pixman's side of the comparisons.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "PixmanImages.h"
#include "Platform/Graphics/Colors.h"

namespace GraphicsKernelsBench {
constexpr int kWidth = 1920, kHeight = 1080, kCount = kWidth * kHeight;
constexpr uint8_t kAlpha = 200;

// Premultiplied pixels of the full-HD picture: a quarter opaque, a tenth transparent, the rest of
// any alpha. Made once each.
const std::vector<TRGBQuad>& Foreground();
const std::vector<TRGBQuad>& Background();

// Runs AStep on ATarget's kCount pixels, which hold the background again before every run (outside
// the timing), so every run works on the same pixels. Items are pixels.
template <class Step>
void RunOnBackground(benchmark::State& AState, TRGBQuad* ATarget, Step AStep) {
  for (auto _ : AState) {
    AState.PauseTiming();
    std::memcpy(ATarget, Background().data(), kCount * sizeof(TRGBQuad));
    AState.ResumeTiming();
    AStep(ATarget);
    benchmark::DoNotOptimize(ATarget);
    benchmark::ClobberMemory();
  }
  AState.SetItemsProcessed(AState.iterations() * kCount);
}

// The same on pixels of its own.
template <class Step>
void RunOnBackground(benchmark::State& AState, Step AStep) {
  std::vector<TRGBQuad> target(kCount);
  RunOnBackground(AState, target.data(), AStep);
}

// pixman's pictures for a comparison: a copy of the foreground as the source, ATarget's kCount
// pixels as the destination and, when AMasked, a solid mask of alpha kAlpha.
class TPixmanPictures {
 public:
  TPixmanPictures(TRGBQuad* ATarget, bool AMasked);

  // AOperator from the source (through the mask) onto the destination, on the rows ATop to ABottom.
  void Composite(pixman_op_t AOperator, int ATop = 0, int ABottom = kHeight) const;

 private:
  std::vector<TRGBQuad> FSourcePixels;
  TPixmanImage FSource, FTarget, FMask;
};
}  // namespace GraphicsKernelsBench
