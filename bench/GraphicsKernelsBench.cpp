// The graphics kernels against pixman on one full-HD picture (1920 x 1080 premultiplied pixels with
// varied alpha), single thread: each blend mode against pixman's operator of the same name
// with a solid mask of alpha 200, the span alpha blend against OVER with the same mask, and the
// stack blur against pixman's separable convolution with the same triangular weights and repeated
// edges. Items are pixels, so items_per_second compares directly.

#include "GraphicsKernelsBench.h"

#include <random>
#include <vector>

#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.Software.h"

namespace GraphicsKernelsBench {
namespace {
std::vector<TRGBQuad> MakePicture(uint32_t ASeed) {
  std::mt19937 random(ASeed);
  std::vector<TRGBQuad> pixels(kCount);
  for (TRGBQuad& q : pixels) {
    const uint32_t bits = random(), kind = random() % 20;
    q = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
         static_cast<uint8_t>(kind < 5   ? 255
                              : kind < 7 ? 0
                                         : bits >> 24)};
    TZRLColors::Premultiply(q);
  }
  return pixels;
}
}  // namespace

const std::vector<TRGBQuad>& Foreground() {
  static const std::vector<TRGBQuad> pixels = MakePicture(1);
  return pixels;
}

const std::vector<TRGBQuad>& Background() {
  static const std::vector<TRGBQuad> pixels = MakePicture(2);
  return pixels;
}

TPixmanPictures::TPixmanPictures(TRGBQuad* ATarget, bool AMasked)
    : FSourcePixels(Foreground()),
      FSource(PixmanImageOf(FSourcePixels.data(), kWidth, kHeight, kWidth)),
      FTarget(PixmanImageOf(ATarget, kWidth, kHeight, kWidth)),
      FMask(AMasked ? PixmanSolidAlpha(kAlpha) : TPixmanImage()) {}

void TPixmanPictures::Composite(pixman_op_t AOperator, int ATop, int ABottom) const {
  pixman_image_composite32(AOperator, FSource.get(), FMask.get(), FTarget.get(), 0, ATop, 0, ATop, 0, ATop, kWidth,
                           ABottom - ATop);
}
}  // namespace GraphicsKernelsBench

namespace {
using namespace GraphicsKernelsBench;

void PixmanComposite(benchmark::State& AState, pixman_op_t AOperator) {
  std::vector<TRGBQuad> target(kCount);
  const TPixmanPictures pictures(target.data(), true);
  RunOnBackground(AState, target.data(), [&](TRGBQuad*) { pictures.Composite(AOperator); });
}

void BlendModeKernel(benchmark::State& AState, TZRLBlendMode AMode) {
  TZRLBlendModeSoftwareImpl::Table(AMode);  // a table mode's table is built outside the timing
  RunOnBackground(AState, [&](TRGBQuad* ATarget) {
    TZRLBlendModeSoftwareImpl::Blend(Foreground().data(), ATarget, kCount, AMode, kAlpha);
  });
}

void SpanAlphaBlend(benchmark::State& AState) {
  RunOnBackground(AState, [&](TRGBQuad* ATarget) {
    TZRLColors::AlphaBlend({ATarget, size_t{kCount}}, Foreground(), kAlpha, true);
  });
}

void StackBlur(benchmark::State& AState) {
  IRef<TZRLStackBlurSoftwareImpl> blur = MakeCounted<TZRLStackBlurSoftwareImpl>();
  blur->Setup(static_cast<int32_t>(AState.range(0)));
  RunOnBackground(AState, [&](TRGBQuad* ATarget) { blur->Apply({ATarget, size_t{kCount}}, kWidth, kHeight); });
}

// The same weights r + 1 - |k| over (r + 1)^2 per axis, edges padded.
void PixmanBlur(benchmark::State& AState) {
  const int r = static_cast<int>(AState.range(0)), size = 2 * r + 1;
  std::vector<pixman_fixed_t> params = {pixman_int_to_fixed(size), pixman_int_to_fixed(size), 0, 0};
  for (int axis = 0; axis < 2; ++axis)
    for (int k = -r; k <= r; ++k)
      params.push_back(pixman_double_to_fixed((r + 1.0 - std::abs(k)) / ((r + 1.0) * (r + 1.0))));
  std::vector<TRGBQuad> source = Background();
  const TPixmanImage src = PixmanImageOf(source.data(), kWidth, kHeight, kWidth);
  pixman_image_set_filter(src.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params.data(), static_cast<int>(params.size()));
  pixman_image_set_repeat(src.get(), PIXMAN_REPEAT_PAD);
  RunOnBackground(AState, [&](TRGBQuad* ATarget) {
    const TPixmanImage dst = PixmanImageOf(ATarget, kWidth, kHeight, kWidth);
    pixman_image_composite32(PIXMAN_OP_SRC, src.get(), nullptr, dst.get(), 0, 0, 0, 0, 0, 0, kWidth, kHeight);
  });
}

#define BLEND_MODE(Name, Mode, Operator)                                         \
  BENCHMARK_CAPTURE(BlendModeKernel, Name, Mode)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(PixmanComposite, Name, Operator)->Unit(benchmark::kMillisecond)

BLEND_MODE(multiply, bmMultiply, PIXMAN_OP_MULTIPLY);
BLEND_MODE(screen, bmScreen, PIXMAN_OP_SCREEN);
BLEND_MODE(overlay, bmOverlay, PIXMAN_OP_OVERLAY);
BLEND_MODE(lighten, bmLighten, PIXMAN_OP_LIGHTEN);
BLEND_MODE(darken, bmDarken, PIXMAN_OP_DARKEN);
BLEND_MODE(difference, bmDifference, PIXMAN_OP_DIFFERENCE);
BLEND_MODE(addition, bmAddition, PIXMAN_OP_ADD);
BENCHMARK(SpanAlphaBlend)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PixmanComposite, over, PIXMAN_OP_OVER)->Unit(benchmark::kMillisecond);
BENCHMARK(StackBlur)->Arg(2)->Arg(8)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(PixmanBlur)->Arg(2)->Arg(8)->Arg(20)->Unit(benchmark::kMillisecond);
}  // namespace
