// Importing and laying out 1,000 short marked-up labels (20 to 80 characters of words with bold,
// colour and link tags) at a width of 160 pixels with word wrap, in Tahoma (DejaVu Sans) at 13
// pixels: TZRLTextLayout with its production measurer (the text layer on the measure canvas)
// against Pango laying out the same labels written as Pango markup, with one reused layout at the
// same width and font. The labels are made once from a fixed seed; the runs are interleaved at
// random, so that a change in the shared machine's load falls on both sides alike.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <random>
#include <string>
#include <vector>

#include "PangoReference.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Graphics/ZRL.Graphics.TextLayout.h"

namespace {
constexpr int32_t kLabelCount = 1000;
constexpr int32_t kWidth = 160;

struct TLabel {
  UnicodeString MarkUp;  // ours: [B], [COLOR=...], [URL=...]
  std::string PangoMarkup;
};

// Labels of 20 to 80 visible characters; about one word in four is bold, coloured or a link.
std::vector<TLabel> MakeLabels() {
  static constexpr const char16_t* kWords[] = {u"open",  u"the",     u"skin",   u"project", u"theme",  u"colour",
                                               u"view",  u"layout",  u"player", u"screen",  u"save",   u"changes",
                                               u"track", u"artist",  u"album",  u"button",  u"slider", u"texture",
                                               u"night", u"preview", u"device", u"of",      u"and",    u"a"};
  struct TColorName {
    const char16_t* Ours;
    const char* Pango;
  };
  static constexpr TColorName kColors[] = {{u"Red", "#FF0000"}, {u"Navy", "#000080"}, {u"FF8000", "#FF8000"}};
  std::mt19937 random(20261212);
  std::vector<TLabel> labels;
  for (int32_t i = 0; i < kLabelCount; ++i) {
    TLabel label;
    const size_t target = 20 + random() % 61;
    size_t visible = 0;
    while (visible < target) {
      const UnicodeString word = kWords[random() % std::size(kWords)];
      if (visible > 0) {
        label.MarkUp += u' ';
        label.PangoMarkup += ' ';
        ++visible;
      }
      const std::string text = UTF8Encode(word);
      switch (random() % 8) {
        case 0:
          label.MarkUp += u"[B]" + word + u"[/B]";
          label.PangoMarkup += "<b>" + text + "</b>";
          break;
        case 1: {
          const TColorName& color = kColors[random() % std::size(kColors)];
          label.MarkUp += u"[COLOR=" + UnicodeString(color.Ours) + u"]" + word + u"[/COLOR]";
          label.PangoMarkup += std::string("<span foreground=\"") + color.Pango + "\">" + text + "</span>";
          break;
        }
        case 2:
          label.MarkUp += u"[URL=https://example.org/" + word + u"]" + word + u"[/URL]";
          label.PangoMarkup += "<span foreground=\"#3C64B4\" underline=\"single\">" + text + "</span>";
          break;
        default: label.MarkUp += word; label.PangoMarkup += text;
      }
      visible += word.size();
    }
    labels.push_back(std::move(label));
  }
  return labels;
}

const std::vector<TLabel>& Labels() {
  static const std::vector<TLabel> labels = MakeLabels();
  return labels;
}

void FormattedLayout(benchmark::State& AState) {
  TOwned<TFont> font = MakeOwned<TFont>();
  font->SetName(u"Tahoma");
  font->SetHeight(-13);
  TOwned<TZRLTextLayout> layout = MakeOwned<TZRLTextLayout>(font.get());
  layout->SetBounds(TRect(0, 0, kWidth, 200));
  layout->SetOptions({tloWordWrap});
  for (auto _ : AState) {
    for (const TLabel& label : Labels()) {
      layout->SetText(label.MarkUp, TZRLTextFormatSettings::Default());
      benchmark::DoNotOptimize(layout->MeasureSize());
    }
  }
  AState.SetItemsProcessed(AState.iterations() * kLabelCount);
}

void PangoMarkupLayout(benchmark::State& AState) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, 200);
  const TPangoWrappedLayout reference(kWidth);
  PangoLayout* layout = reference.Layout();
  for (auto _ : AState) {
    for (const TLabel& label : Labels()) {
      pango_layout_set_markup(layout, label.PangoMarkup.data(), static_cast<int>(label.PangoMarkup.size()));
      int width = 0, height = 0;
      pango_layout_get_pixel_size(layout, &width, &height);
      benchmark::DoNotOptimize(width + height);
    }
  }
  AState.SetItemsProcessed(AState.iterations() * kLabelCount);
  cairo_surface_destroy(surface);
}
}  // namespace

BENCHMARK(FormattedLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(PangoMarkupLayout)->Unit(benchmark::kMicrosecond);
