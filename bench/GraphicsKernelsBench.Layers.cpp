// Layers of 1920 x 1080 pixels against pixman on the same pixels: a layer blended onto another
// layer's DC at alpha 200 against OVER with a solid mask, a layer copied against SRC, and the blend
// modes run on layers (chunked on the work pool) against pixman's operators on one thread. Wall
// time, as the modes' work is spread over threads.

#include "GraphicsKernelsBench.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.Software.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"

namespace {
using namespace GraphicsKernelsBench;

// The blend modes and their lock, as the library's start installs them.
void InstallBlendModes() {
  InitializeLayers();
  InitializeLayersSoftware();
}

// A foreground layer and a background layer, the background restored outside the timing so that
// every run works on the same pixels.
template <class Step>
void RunOnLayers(benchmark::State& AState, Step AStep) {
  InstallBlendModes();
  TOwned<TZRLBitmapLayer> foreground = MakeOwned<TZRLBitmapLayer>(kWidth, kHeight);
  TOwned<TZRLBitmapLayer> background = MakeOwned<TZRLBitmapLayer>(kWidth, kHeight);
  std::copy(Foreground().begin(), Foreground().end(), foreground->Colors());
  for (auto _ : AState) {
    AState.PauseTiming();
    std::memcpy(background->Colors(), Background().data(), kCount * sizeof(TRGBQuad));
    AState.ResumeTiming();
    AStep(foreground.get(), background.get());
    benchmark::DoNotOptimize(background->Colors());
    benchmark::ClobberMemory();
  }
  AState.SetItemsProcessed(AState.iterations() * kCount);
}

void LayerDrawBlend(benchmark::State& AState) {
  RunOnLayers(AState, [](TZRLBitmapLayer* AForeground, TZRLBitmapLayer* ABackground) {
    AForeground->DrawBlend(ABackground->Handle(), TPoint(0, 0), kAlpha);
  });
}

void LayerDrawCopy(benchmark::State& AState) {
  RunOnLayers(AState, [](TZRLBitmapLayer* AForeground, TZRLBitmapLayer* ABackground) {
    AForeground->DrawCopy(ABackground->Handle(), TPoint(0, 0));
  });
}

void LayerBlendMode(benchmark::State& AState, TZRLBlendFunction ABlend) {
  RunOnLayers(AState, [&](TZRLBitmapLayer* AForeground, TZRLBitmapLayer* ABackground) {
    ABlend(ABackground, AForeground, kAlpha);
  });
}

// pixman on plain pixel arrays of the same content; AMasked composites through a solid mask of
// alpha kAlpha.
void PixmanOnLayers(benchmark::State& AState, pixman_op_t AOperator, bool AMasked) {
  std::vector<TRGBQuad> source = Foreground(), target(kCount);
  auto wrap = [](TRGBQuad* APixels) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, reinterpret_cast<uint32_t*>(APixels), kWidth * 4);
  };
  pixman_image_t* src = wrap(source.data());
  pixman_image_t* dst = wrap(target.data());
  const pixman_color_t maskColor = {0, 0, 0, static_cast<uint16_t>(kAlpha * 257)};
  pixman_image_t* mask = AMasked ? pixman_image_create_solid_fill(&maskColor) : nullptr;
  for (auto _ : AState) {
    AState.PauseTiming();
    std::memcpy(target.data(), Background().data(), kCount * sizeof(TRGBQuad));
    AState.ResumeTiming();
    pixman_image_composite32(AOperator, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  AState.SetItemsProcessed(AState.iterations() * kCount);
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(dst);
  pixman_image_unref(src);
}

BENCHMARK(LayerDrawBlend)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PixmanOnLayers, over, PIXMAN_OP_OVER, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LayerDrawCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PixmanOnLayers, src, PIXMAN_OP_SRC, false)->Unit(benchmark::kMillisecond)->UseRealTime();

#define LAYER_MODE(Name, Function, Operator)                                    \
  BENCHMARK_CAPTURE(LayerBlendMode, Name, &TZRLBlendModeSoftwareImpl::Function) \
      ->Unit(benchmark::kMillisecond)                                           \
      ->UseRealTime();                                                          \
  BENCHMARK_CAPTURE(PixmanOnLayers, Name, Operator, true)->Unit(benchmark::kMillisecond)->UseRealTime()

LAYER_MODE(multiply, DoMultiply, PIXMAN_OP_MULTIPLY);
LAYER_MODE(screen, DoScreen, PIXMAN_OP_SCREEN);
LAYER_MODE(overlay, DoOverlay, PIXMAN_OP_OVERLAY);
LAYER_MODE(lighten, DoLighten, PIXMAN_OP_LIGHTEN);
LAYER_MODE(darken, DoDarken, PIXMAN_OP_DARKEN);
LAYER_MODE(difference, DoDifference, PIXMAN_OP_DIFFERENCE);
LAYER_MODE(addition, DoAddition, PIXMAN_OP_ADD);
}  // namespace
