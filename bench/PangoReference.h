#pragma once
// The reference side of the text benchmarks: Pango used directly, with one reused layout in
// DejaVu Sans at 13 pixels and the font options the text layer uses, word-wrapped at a width.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdint>

// One layout in DejaVu Sans at 13 pixels with the text layer's font options, on a font map of its own.
class TPangoReferenceLayout {
 public:
  TPangoReferenceLayout() {
    FFontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    FContext = pango_font_map_create_context(FFontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    pango_cairo_context_set_font_options(FContext, options);
    cairo_font_options_destroy(options);
    FLayout = pango_layout_new(FContext);
    PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(description, 13 * PANGO_SCALE);
    pango_layout_set_font_description(FLayout, description);
    pango_font_description_free(description);
  }
  ~TPangoReferenceLayout() {
    g_object_unref(FLayout);
    g_object_unref(FContext);
    g_object_unref(FFontMap);
  }
  TPangoReferenceLayout(const TPangoReferenceLayout&) = delete;
  TPangoReferenceLayout& operator=(const TPangoReferenceLayout&) = delete;

  PangoLayout* Layout() const noexcept { return FLayout; }

 private:
  PangoFontMap* FFontMap = nullptr;
  PangoContext* FContext = nullptr;
  PangoLayout* FLayout = nullptr;
};

// The same layout, word-wrapped at a width.
class TPangoWrappedLayout : public TPangoReferenceLayout {
 public:
  explicit TPangoWrappedLayout(int32_t AWidth) {
    pango_layout_set_width(Layout(), AWidth * PANGO_SCALE);
    pango_layout_set_wrap(Layout(), PANGO_WRAP_WORD);
  }
};
