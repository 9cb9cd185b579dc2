// Word-wrapped text: 200 paragraphs of 20 to 60 words (about 110 to 380 characters) each wrapped
// at 300 pixels, in the same font. DrawText with DT_WORDBREAK, measuring only (DT_CALCRECT) or
// drawing, against Pango laying each paragraph out once in a reused layout of that width and
// reading its extents or drawing its lines. Items are paragraphs.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <random>
#include <string>
#include <vector>

#include "PangoReference.h"
#include "Platform/System/Unicode.h"
#include "TextBench.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"

namespace {
constexpr int32_t kWrapWidth = 300, kTargetHeight = 400;

// Built once, on the first call, and shared by both benchmarks, so they wrap the same paragraphs.
// The fixed seed below gives the same texts in each run.
const std::vector<UnicodeString>& Paragraphs() {
  static const std::vector<UnicodeString> paragraphs = [] {
    static const char* const words[] = {"the",    "skin",    "editor",  "shows", "a",      "playlist", "with",
                                        "cover",  "artwork", "and",     "each",  "button", "slider",   "keeps",
                                        "its",    "caption", "margins", "of",    "layer",  "volume",   "seeking",
                                        "header", "title",   "picture", "when",  "resized"};
    std::mt19937 random(21);
    std::vector<UnicodeString> out;
    for (int i = 0; i < 200; ++i) {
      std::string text;
      // A remainder of 0 gives 20 words and one of 40 gives 60, so both ends are reached.
      const int count = 20 + static_cast<int>(random() % 41);
      for (int w = 0; w < count; ++w) {
        // The first word gets no separator and draws no number for one. An added or dropped draw
        // would change the texts that follow.
        if (w > 0) text += random() % 9 == 0 ? ", " : " ";
        text += words[random() % std::size(words)];
      }
      text += '.';
      out.push_back(UTF8ToString(text));
    }
    return out;
  }();
  return paragraphs;
}

void WrappedDrawText(benchmark::State& AState) {
  TTextTarget target(kWrapWidth, kTargetHeight);
  // Argument 1 adds DT_CALCRECT, which measures without drawing; argument 0 draws.
  const uint32_t format = DT_WORDBREAK | DT_NOPREFIX | (AState.range(0) ? uint32_t{DT_CALCRECT} : 0u);
  for (auto _ : AState) {
    int32_t height = 0;
    for (const UnicodeString& paragraph : Paragraphs()) {
      // Made anew for each paragraph: DT_CALCRECT writes the measured size into the rectangle, and
      // a kept one would wrap the next paragraph at that width.
      TRect r(0, 0, kWrapWidth, kTargetHeight);
      height += DrawText(target.DC(), paragraph, r, format);
    }
    benchmark::DoNotOptimize(height);
  }
  AState.SetItemsProcessed(AState.iterations() * static_cast<int64_t>(Paragraphs().size()));
}

// Pango used directly, with the font options the text layer uses.
void PangoWrapped(benchmark::State& AState) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWrapWidth, kTargetHeight);
  cairo_t* cr = cairo_create(surface);
  const TPangoWrappedLayout reference(kWrapWidth);
  PangoLayout* layout = reference.Layout();
  // Converted ahead of the loop, so that the change to UTF-8 is not timed.
  std::vector<std::string> texts;
  for (const UnicodeString& paragraph : Paragraphs()) texts.push_back(UTF8Encode(paragraph));
  const bool measureOnly = AState.range(0) != 0;
  for (auto _ : AState) {
    int height = 0;
    for (const std::string& text : texts) {
      pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
      PangoRectangle logical;
      // Asking for the extents makes Pango break the new text into lines; the iterator below walks
      // these same lines, so drawing needs no second layout.
      pango_layout_get_pixel_extents(layout, nullptr, &logical);
      height += logical.height;
      if (measureOnly) continue;
      cairo_set_source_rgb(cr, 0, 0, 0);
      // The iterator starts on the first line, and a layout has at least one, hence the do loop.
      PangoLayoutIter* iter = pango_layout_get_iter(layout);
      do {
        const int baseline = pango_layout_iter_get_baseline(iter);
        PangoRectangle line;
        pango_layout_iter_get_line_extents(iter, nullptr, &line);
        // A layout line is drawn from its baseline, not its top. Pango units become pixels: with a
        // scale of 1024, a baseline of 12288 lies at y = 12. Paragraphs are drawn over one another
        // from the top, as on the DrawText side.
        cairo_move_to(cr, line.x / double(PANGO_SCALE), baseline / double(PANGO_SCALE));
        pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(iter));
      } while (pango_layout_iter_next_line(iter));
      pango_layout_iter_free(iter);
    }
    // Inside the timed loop, once a pass over the paragraphs, so that drawing still pending is
    // counted.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(height);
  }
  AState.SetItemsProcessed(AState.iterations() * static_cast<int64_t>(texts.size()));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
}  // namespace

BENCHMARK(WrappedDrawText)->ArgName("calcrect")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(PangoWrapped)->ArgName("calcrect")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
