// Measuring and drawing a 20-character caption ("Inspector: Caption 1") in Tahoma (DejaVu Sans) at
// 13 pixels: zrTextSize and ExtTextOut through the text layer against the same measuring and
// drawing done directly with one reused Pango layout (same font options, same cairo surface).
// "same" rows measure or draw one text again and again (both sides skip relaying an unchanged
// text); "alternating" rows switch between two texts of 20 characters, so every call lays out.
// The runs are interleaved at random, so that a change in the shared machine's load falls on both
// sides alike.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>

#include "PangoReference.h"
#include "Platform/System/Unicode.h"
#include "TextBench.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"

namespace {
constexpr std::u16string_view kTexts[] = {u"Inspector: Caption 1", u"Inspector: Caption 2"};
constexpr int32_t kWidth = 200, kHeight = 24;

// Pango used directly: a font map, context and layout made once, a cairo context on a surface.
class TPangoTarget {
 public:
  TPangoTarget() {
    FSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    FCairo = cairo_create(FSurface);
    for (int i = 0; i < 2; ++i) FTexts[i] = UTF8Encode(kTexts[i]);
  }
  ~TPangoTarget() {
    cairo_destroy(FCairo);
    cairo_surface_destroy(FSurface);
  }
  TPangoTarget(const TPangoTarget&) = delete;
  TPangoTarget& operator=(const TPangoTarget&) = delete;

  void SetText(int AIndex) {
    if (FCurrent == AIndex) return;
    FCurrent = AIndex;
    pango_layout_set_text(FLayout, FTexts[AIndex].data(), static_cast<int>(FTexts[AIndex].size()));
  }
  int Measure(int AIndex) {
    SetText(AIndex);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(FLayout, nullptr, &logical);
    return logical.width;
  }
  void Draw(int AIndex) {
    SetText(AIndex);
    cairo_set_source_rgb(FCairo, 0, 0, 0);
    cairo_move_to(FCairo, 0, 0);
    pango_cairo_show_layout(FCairo, FLayout);
    cairo_surface_flush(FSurface);
  }

 private:
  cairo_surface_t* FSurface;
  cairo_t* FCairo;
  TPangoReferenceLayout FReference;
  PangoLayout* FLayout = FReference.Layout();
  std::string FTexts[2];
  int FCurrent = -1;
};

int TextIndex(const benchmark::State& AState, int64_t AIteration) {
  return AState.range(0) == 0 ? 0 : static_cast<int>(AIteration & 1);
}

void ZrTextSize(benchmark::State& AState) {
  TTextTarget target(kWidth, kHeight);
  int64_t i = 0;
  for (auto _ : AState) {
    TSize size;
    const std::u16string_view text = kTexts[TextIndex(AState, i++)];
    zrTextSize(target.DC(), text, 1, static_cast<int32_t>(text.size()), size);
    benchmark::DoNotOptimize(size);
  }
  AState.SetItemsProcessed(AState.iterations());
}

void PangoMeasure(benchmark::State& AState) {
  TPangoTarget target;
  int64_t i = 0;
  for (auto _ : AState) benchmark::DoNotOptimize(target.Measure(TextIndex(AState, i++)));
  AState.SetItemsProcessed(AState.iterations());
}

void ExtTextOutDraw(benchmark::State& AState) {
  TTextTarget target(kWidth, kHeight);
  int64_t i = 0;
  for (auto _ : AState) {
    const std::u16string_view text = kTexts[TextIndex(AState, i++)];
    ExtTextOut(target.DC(), 0, 0, 0, nullptr, text, nullptr);
  }
  AState.SetItemsProcessed(AState.iterations());
}

void PangoDraw(benchmark::State& AState) {
  TPangoTarget target;
  int64_t i = 0;
  for (auto _ : AState) target.Draw(TextIndex(AState, i++));
  AState.SetItemsProcessed(AState.iterations());
}
}  // namespace

BENCHMARK(ZrTextSize)->ArgName("alternating")->Arg(0)->Arg(1);
BENCHMARK(PangoMeasure)->ArgName("alternating")->Arg(0)->Arg(1);
BENCHMARK(ExtTextOutDraw)->ArgName("alternating")->Arg(0)->Arg(1);
BENCHMARK(PangoDraw)->ArgName("alternating")->Arg(0)->Arg(1);
