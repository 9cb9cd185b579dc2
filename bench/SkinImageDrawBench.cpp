// A skin image frame of 48 x 48 pixels with margins of 8 drawn into 300 x 120 pixels, the way every
// skinned control paints: opaque at alpha 255 (the corners copied, the sides and the centre
// stretched by plain copies), the same at alpha 200 (every part blended), and opaque with every
// part tiled (the centre's 32 x 32 pixels repeated 36 times). Against the same nine composites made
// directly with pixman on the same pixels, nearest filter: SRC at 255, OVER through a solid mask at
// 200, SRC with a repeating source for the tiles. Items are draws; the reference's sub-images and
// transforms are made once, outside the timing.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <array>
#include <vector>

#include "PixmanImages.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"

namespace {
constexpr int32_t kFrame = 48, kMargin = 8, kWidth = 300, kHeight = 120;

enum class TCase { Copy, Blend, Tile };

uint8_t AlphaOf(TCase ACase) { return ACase == TCase::Blend ? 200 : 255; }

// Opaque pixels of varied colour: no frame is uniform, none transparent.
std::vector<TRGBQuad> FramePixels() {
  std::vector<TRGBQuad> pixels(kFrame * kFrame);
  for (int32_t y = 0; y < kFrame; ++y)
    for (int32_t x = 0; x < kFrame; ++x)
      pixels[y * kFrame + x] = TRGBQuad{static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 5),
                                        static_cast<uint8_t>((x + y) * 2), 255};
  return pixels;
}

void SkinImageDraw(benchmark::State& AState, TCase ACase) {
  TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
  const std::vector<TRGBQuad> pixels = FramePixels();
  image->LoadFromBits(pixels.data(), kFrame, kFrame);
  image->SetMargins(TRect(kMargin, kMargin, kMargin, kMargin));
  image->SetStretchMode(ACase == TCase::Tile ? isTile : isStretch);
  TOwned<TZRLBitmapLayer> target = MakeOwned<TZRLBitmapLayer>(kWidth, kHeight);
  const TRect r(0, 0, kWidth, kHeight);
  const uint8_t alpha = AlphaOf(ACase);
  image->Draw(target->Handle(), r, 0, alpha);  // the frame states, computed once
  for (auto _ : AState) {
    image->Draw(target->Handle(), r, 0, alpha);
    benchmark::DoNotOptimize(target->Colors());
    benchmark::ClobberMemory();
  }
  AState.SetItemsProcessed(AState.iterations());
}

void PixmanNineParts(benchmark::State& AState, TCase ACase) {
  std::vector<TRGBQuad> source = FramePixels(), destination(kWidth * kHeight);
  TZRLRectParts targets, sources;
  const TRect frame(0, 0, kFrame, kFrame), margins(kMargin, kMargin, kMargin, kMargin);
  zrRectSplitByMargins(TRect(0, 0, kWidth, kHeight), margins, frame, targets, isStretch);
  zrRectSplitByMargins(frame, margins, frame, sources, isStretch);

  const TPixmanImage dst = PixmanImageOf(destination.data(), kWidth, kHeight, kWidth);
  const TPixmanImage mask = ACase == TCase::Blend ? PixmanSolidAlpha(AlphaOf(ACase)) : TPixmanImage();
  const pixman_op_t op = ACase == TCase::Blend ? PIXMAN_OP_OVER : PIXMAN_OP_SRC;
  // One image a part over the frame's pixels, scaled (nearest) or repeated onto its target.
  std::array<TPixmanImage, 9> parts;
  for (size_t i = 0; i < parts.size(); ++i) {
    const TRect& s = sources[i];
    const TRect& t = targets[i];
    parts[i] = PixmanImageOf(source.data() + s.Top * kFrame + s.Left, s.Width(), s.Height(), kFrame);
    pixman_image_set_filter(parts[i].get(), PIXMAN_FILTER_NEAREST, nullptr, 0);
    if (ACase == TCase::Tile) {
      pixman_image_set_repeat(parts[i].get(), PIXMAN_REPEAT_NORMAL);
    } else {
      pixman_transform_t transform;
      pixman_transform_init_scale(&transform, pixman_int_to_fixed(s.Width()) / t.Width(),
                                  pixman_int_to_fixed(s.Height()) / t.Height());
      pixman_image_set_transform(parts[i].get(), &transform);
    }
  }
  for (auto _ : AState) {
    for (size_t i = 0; i < parts.size(); ++i) {
      const TRect& t = targets[i];
      pixman_image_composite32(op, parts[i].get(), mask.get(), dst.get(), 0, 0, 0, 0, t.Left, t.Top, t.Width(),
                               t.Height());
    }
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  AState.SetItemsProcessed(AState.iterations());
}
}  // namespace

BENCHMARK_CAPTURE(SkinImageDraw, copy, TCase::Copy);
BENCHMARK_CAPTURE(PixmanNineParts, copy, TCase::Copy);
BENCHMARK_CAPTURE(SkinImageDraw, blend, TCase::Blend);
BENCHMARK_CAPTURE(PixmanNineParts, blend, TCase::Blend);
BENCHMARK_CAPTURE(SkinImageDraw, tile, TCase::Tile);
BENCHMARK_CAPTURE(PixmanNineParts, tile, TCase::Tile);
