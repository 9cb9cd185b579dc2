// Layers of 1920 x 1080 pixels against pixman on the same pixels: a layer blended onto another
// layer's DC at alpha 200 against OVER with a solid mask, a layer copied against SRC, and the blend
// modes run on layers (chunked on the work pool) against pixman's operators on one thread and in
// as many bands as the processors, one thread a band (the caller takes the first), on the same
// number of threads as the pool works with. Wall time, as the modes' work is spread over threads.

#include "GraphicsKernelsBench.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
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
  RunOnBackground(AState, background->Colors(), [&](TRGBQuad*) { AStep(foreground.get(), background.get()); });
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
  std::vector<TRGBQuad> target(kCount);
  const TPixmanPictures pictures(target.data(), AMasked);
  RunOnBackground(AState, target.data(), [&](TRGBQuad*) { pictures.Composite(AOperator); });
}

// A fixed team of threads that runs one job in bands: the caller takes band 0, each thread of the
// team one more, and the caller returns when every band is done.
class TBandTeam {
 public:
  explicit TBandTeam(int ABands) : FBands(ABands) {
    for (int band = 1; band < ABands; ++band) FThreads.emplace_back([this, band] { Serve(band); });
  }
  ~TBandTeam() {
    {
      std::lock_guard lock(FMutex);
      FStopping = true;
    }
    FWake.notify_all();
    for (std::thread& thread : FThreads) thread.join();
  }
  int Bands() const { return FBands; }
  void Run(const std::function<void(int)>& AJob) {
    {
      std::lock_guard lock(FMutex);
      FJob = &AJob;
      FPending = FBands - 1;
      ++FGeneration;
    }
    FWake.notify_all();
    AJob(0);
    std::unique_lock lock(FMutex);
    FDone.wait(lock, [this] { return FPending == 0; });
  }

 private:
  void Serve(int ABand) {
    uint64_t seen = 0;
    for (;;) {
      const std::function<void(int)>* job;
      {
        std::unique_lock lock(FMutex);
        FWake.wait(lock, [&] { return FStopping || FGeneration != seen; });
        if (FStopping) return;
        seen = FGeneration;
        job = FJob;
      }
      (*job)(ABand);
      std::lock_guard lock(FMutex);
      if (--FPending == 0) FDone.notify_one();
    }
  }

  int FBands;
  std::vector<std::thread> FThreads;
  std::mutex FMutex;
  std::condition_variable FWake, FDone;
  const std::function<void(int)>* FJob = nullptr;
  int FPending = 0;
  uint64_t FGeneration = 0;
  bool FStopping = false;
};

// pixman's operator through a solid mask of alpha kAlpha, the picture cut into as many bands of
// rows as the machine has processors.
void PixmanInBands(benchmark::State& AState, pixman_op_t AOperator) {
  std::vector<TRGBQuad> target(kCount);
  const TPixmanPictures pictures(target.data(), true);
  TBandTeam team(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  const std::function<void(int)> band = [&](int AIndex) {
    pictures.Composite(AOperator, kHeight * AIndex / team.Bands(), kHeight * (AIndex + 1) / team.Bands());
  };
  RunOnBackground(AState, target.data(), [&](TRGBQuad*) { team.Run(band); });
}

BENCHMARK(LayerDrawBlend)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PixmanOnLayers, over, PIXMAN_OP_OVER, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LayerDrawCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PixmanOnLayers, src, PIXMAN_OP_SRC, false)->Unit(benchmark::kMillisecond)->UseRealTime();

#define LAYER_MODE(Name, Function, Operator)                                    \
  BENCHMARK_CAPTURE(LayerBlendMode, Name, &TZRLBlendModeSoftwareImpl::Function) \
      ->Unit(benchmark::kMillisecond)                                           \
      ->UseRealTime();                                                          \
  BENCHMARK_CAPTURE(PixmanOnLayers, Name, Operator, true)->Unit(benchmark::kMillisecond)->UseRealTime(); \
  BENCHMARK_CAPTURE(PixmanInBands, Name, Operator)->Unit(benchmark::kMillisecond)->UseRealTime()

LAYER_MODE(multiply, DoMultiply, PIXMAN_OP_MULTIPLY);
LAYER_MODE(screen, DoScreen, PIXMAN_OP_SCREEN);
LAYER_MODE(overlay, DoOverlay, PIXMAN_OP_OVERLAY);
LAYER_MODE(lighten, DoLighten, PIXMAN_OP_LIGHTEN);
LAYER_MODE(darken, DoDarken, PIXMAN_OP_DARKEN);
LAYER_MODE(difference, DoDifference, PIXMAN_OP_DIFFERENCE);
LAYER_MODE(addition, DoAddition, PIXMAN_OP_ADD);
}  // namespace
