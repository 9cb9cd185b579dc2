// Fonts, metrics, measuring and text output on Pango, on a DC and on the vector canvas. A font
// description is realised once per thread into a Pango font description and GDI-style metrics read
// from the face's OS/2 table with FreeType; one layout per antialiasing mode is reused for every
// call, and relaid only when its font, text, width or tabs change.

#include "Platform/Graphics/Text.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/TextBreaks.h"
#include "Platform/System/Unicode.h"

namespace {

constexpr char16_t kEllipsis = 0x2026;

// ---- Face names ----

struct TFaceEntry {
  std::u16string_view Face;
  std::u16string_view Family;
};
// Windows faces the program and skin files name, and the families standing in for them.
constexpr TFaceEntry kFaceTable[] = {
    {u"Segoe UI", u"Open Sans"},
    {u"Tahoma", u"DejaVu Sans"},
    {u"MS Sans Serif", u"DejaVu Sans"},
    {u"Arial", u"Liberation Sans"},
    {u"Courier New", u"Liberation Mono"},
    {u"Open Sans", u"Open Sans"},
    {u"DejaVu Sans", u"DejaVu Sans"},
    {u"Liberation Sans", u"Liberation Sans"},
    {u"Liberation Mono", u"Liberation Mono"},
};
constexpr std::u16string_view kFallbackFamily = u"DejaVu Sans";

bool SameAsciiText(std::u16string_view A, std::u16string_view B) noexcept {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    auto fold = [](char16_t C) { return C >= u'a' && C <= u'z' ? static_cast<char16_t>(C - 32) : C; };
    if (fold(A[i]) != fold(B[i])) return false;
  }
  return true;
}

// Equal texts, compared as bytes: char16_t's traits compare unit by unit, several times slower
// on the captions measured over and over.
bool SameUnits(std::u16string_view A, std::u16string_view B) noexcept {
  return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(char16_t)) == 0;
}

// ---- UTF-16 to UTF-8 ----

// AText as UTF-8 into AOut (a lone surrogate half becomes U+FFFD); AOffsets, when given, receives
// the byte where each unit's code point starts (the low half of a pair shares its pair's) and the
// end.
void EncodeUtf8(std::u16string_view AText, std::string& AOut, std::vector<int32_t>* AOffsets) {
  AOut.clear();
  if (AOffsets) AOffsets->resize(AText.size() + 1);
  auto put = [&](char32_t C) { AOut.push_back(static_cast<char>(C)); };
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AOffsets) (*AOffsets)[i] = static_cast<int32_t>(AOut.size());
    char32_t code = AText[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      if (AOffsets) (*AOffsets)[i + 1] = (*AOffsets)[i];
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      put(code);
    } else if (code < 0x800) {
      put(0xC0 | (code >> 6));
      put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      put(0xE0 | (code >> 12));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    } else {
      put(0xF0 | (code >> 18));
      put(0x80 | ((code >> 12) & 0x3F));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    }
  }
  if (AOffsets) AOffsets->back() = static_cast<int32_t>(AOut.size());
}

// UTF-8 with the byte offset of every unit, for mapping Pango's byte positions back to units.
struct TUtf8Text {
  std::string Bytes;
  std::vector<int32_t> Offsets;

  explicit TUtf8Text(std::u16string_view AText) { EncodeUtf8(AText, Bytes, &Offsets); }
  // The first unit whose code point starts at or after AByte.
  int32_t UnitAt(int32_t AByte) const {
    return static_cast<int32_t>(std::lower_bound(Offsets.begin(), Offsets.end(), AByte) - Offsets.begin());
  }
};

// ---- Realised fonts ----

struct TRealizedFont {
  PangoFontDescription* Description = nullptr;
  PangoAttrList* Attributes = nullptr;  // underline and strike-out, or nullptr
  TEXTMETRIC Metrics;
  int32_t Quality = 0;         // 0 grey, 1 none
  double Angle = 0;            // radians, counter-clockwise
  double UnderlineOffset = 1;  // below the baseline, pixels
  double UnderlineThickness = 1;
  UnicodeString Family;
  // The text this font last measured on one line and its advance in pixels (-1: none yet): a
  // caption is measured again and again while it stays the same.
  mutable std::u16string MeasuredText;
  mutable int32_t MeasuredWidth = -1;

  TRealizedFont() = default;
  TRealizedFont(const TRealizedFont&) = delete;
  TRealizedFont& operator=(const TRealizedFont&) = delete;
  ~TRealizedFont() {
    if (Description) pango_font_description_free(Description);
    if (Attributes) pango_attr_list_unref(Attributes);
  }
};

struct TFaceMetrics {
  bool Valid = false;
  double UnitsPerEm = 0;
  double WinAscent = 0;
  double WinDescent = 0;
  double AverageWidth = 0;
};

template <class T>
struct TGObjectDeleter {
  void operator()(T* AObject) const noexcept { g_object_unref(AObject); }
};
template <class T>
using TGObjectPtr = std::unique_ptr<T, TGObjectDeleter<T>>;

// A reused layout and what it was last laid out for.
struct TLayoutSlot {
  TGObjectPtr<PangoContext> Context;
  TGObjectPtr<PangoLayout> Layout;
  const TRealizedFont* Font = nullptr;
  std::string Text;
  // The UTF-16 text Text was made from, when it was set from one.
  std::u16string Source;
  bool SourceValid = false;
  int32_t Width = -1;
  int32_t TabWidth = 0;
};

// What one thread holds of Pango: its font map, a context and layout per antialiasing mode, the
// realised fonts and the faces' metrics.
class TTextThread {
 public:
  TTextThread() {
    if (FT_Init_FreeType(&FLibrary) != 0) FLibrary = nullptr;
    FFontMap.reset(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
    if (!FFontMap) FFontMap.reset(pango_cairo_font_map_new());
    for (int32_t i = 0; i < 2; ++i) {
      TLayoutSlot& slot = FSlots[i];
      slot.Context.reset(pango_font_map_create_context(FFontMap.get()));
      cairo_font_options_t* options = cairo_font_options_create();
      cairo_font_options_set_antialias(options, i == 0 ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
      // Whole-pixel advances keep extents, fit counts and drawing in step.
      cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
      cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
      pango_cairo_context_set_font_options(slot.Context.get(), options);
      cairo_font_options_destroy(options);
      slot.Layout.reset(pango_layout_new(slot.Context.get()));
      pango_layout_set_single_paragraph_mode(slot.Layout.get(), TRUE);
    }
  }
  ~TTextThread() {
    FSlots[0].Layout.reset();
    FSlots[1].Layout.reset();
    FFonts.clear();
    if (FLibrary) FT_Done_FreeType(FLibrary);
  }
  TTextThread(const TTextThread&) = delete;
  TTextThread& operator=(const TTextThread&) = delete;

  // The same for UTF-16 text, encoded only when it differs from the text laid out last.
  PangoLayout* Layout(const TRealizedFont& AFont, std::u16string_view AText, int32_t AWidth = -1,
                      int32_t ATabWidth = 0) {
    TLayoutSlot& slot = FSlots[AFont.Quality];
    if (slot.SourceValid && SameUnits(slot.Source, AText))
      return Layout(AFont, std::string_view(slot.Text), AWidth, ATabWidth);
    EncodeUtf8(AText, FScratch, nullptr);
    PangoLayout* layout = Layout(AFont, std::string_view(FScratch), AWidth, ATabWidth);
    slot.Source.assign(AText);
    slot.SourceValid = true;
    return layout;
  }

  // A layout of its own, set up as the shared ones are, holding AText AWidth pixels wide (no tab
  // stops of its own): what a paragraph kept shaped holds.
  TGObjectPtr<PangoLayout> NewLayout(const TRealizedFont& AFont, std::string_view AText, int32_t AWidth) {
    TGObjectPtr<PangoLayout> layout(pango_layout_new(FSlots[AFont.Quality].Context.get()));
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    pango_layout_set_font_description(layout.get(), AFont.Description);
    pango_layout_set_attributes(layout.get(), AFont.Attributes);
    pango_layout_set_width(layout.get(), AWidth < 0 ? -1 : std::min(AWidth, INT32_MAX / PANGO_SCALE) * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD);
    pango_layout_set_text(layout.get(), AText.data(), static_cast<int>(AText.size()));
    return layout;
  }

  const TRealizedFont& Realize(const LOGFONT& AFont);
  // Never reused, so a font handle's note of its realisation names the thread that made it.
  uint64_t Id() const noexcept { return FId; }

  // The font's layout holding AText, laid out AWidth pixels wide (-1: one line) with tab stops
  // every ATabWidth pixels (0: Pango's own).
  PangoLayout* Layout(const TRealizedFont& AFont, std::string_view AText, int32_t AWidth = -1, int32_t ATabWidth = 0) {
    TLayoutSlot& slot = FSlots[AFont.Quality];
    PangoLayout* layout = slot.Layout.get();
    if (slot.Font != &AFont) {
      pango_layout_set_font_description(layout, AFont.Description);
      pango_layout_set_attributes(layout, AFont.Attributes);
      slot.Font = &AFont;
    }
    if (slot.Width != AWidth) {
      // Pango's units hold about two million pixels: a wider width (MaxInt for "no limit") is that.
      pango_layout_set_width(layout, AWidth < 0 ? -1 : std::min(AWidth, INT32_MAX / PANGO_SCALE) * PANGO_SCALE);
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
      slot.Width = AWidth;
    }
    if (slot.TabWidth != ATabWidth) {
      if (ATabWidth > 0) {
        PangoTabArray* tabs = pango_tab_array_new_with_positions(1, TRUE, PANGO_TAB_LEFT, ATabWidth);
        pango_layout_set_tabs(layout, tabs);
        pango_tab_array_free(tabs);
      } else {
        pango_layout_set_tabs(layout, nullptr);
      }
      slot.TabWidth = ATabWidth;
    }
    if (slot.Text != AText) {
      slot.SourceValid = false;
      slot.Text.assign(AText);
      pango_layout_set_text(layout, slot.Text.data(), static_cast<int>(slot.Text.size()));
    }
    return layout;
  }

 private:
  uint64_t FId = NextId();
  std::string FScratch;
  FT_Library FLibrary = nullptr;
  TGObjectPtr<PangoFontMap> FFontMap;
  TLayoutSlot FSlots[2];
  std::unordered_map<std::u16string, std::unique_ptr<TRealizedFont>> FFonts;
  std::map<std::pair<std::string, int>, TFaceMetrics> FFaces;

  TFaceMetrics FaceMetrics(PangoFont* AFont);
  static uint64_t NextId() noexcept {
    static std::atomic<uint64_t> last{0};
    return ++last;
  }
};

TTextThread& TextThread() {
  // The process's first thread keeps its state until the process ends: exit handlers and static
  // destructors (a registry releasing what is still linked to it) may lay out text after that
  // thread's thread-local objects have ended. Other threads' states end with them.
  thread_local const bool first = ::gettid() == ::getpid();
  if (first) {
    static TTextThread* const firstState = new TTextThread;
    return *firstState;
  }
  thread_local TTextThread state;
  return state;
}

// The cache key: every field that changes the realisation.
std::u16string FontKey(const LOGFONT& AFont) {
  std::u16string key;
  for (int32_t value :
       {AFont.lfHeight, AFont.lfEscapement, AFont.lfWeight >= 600 ? 1 : 0, int32_t{AFont.lfItalic != 0},
        int32_t{AFont.lfUnderline != 0}, int32_t{AFont.lfStrikeOut != 0}, int32_t{AFont.lfQuality == 3}}) {
    key.push_back(static_cast<char16_t>(value & 0xFFFF));
    key.push_back(static_cast<char16_t>(static_cast<uint32_t>(value) >> 16));
  }
  key.append(AFont.lfFaceName, 0, 31);
  return key;
}

TFaceMetrics TTextThread::FaceMetrics(PangoFont* AFont) {
  TFaceMetrics result;
  if (!FLibrary || !PANGO_IS_FC_FONT(AFont)) return result;
  FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(AFont));
  FcChar8* file = nullptr;
  int index = 0;
  if (!pattern || FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) return result;
  FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
  const auto key = std::make_pair(std::string(reinterpret_cast<const char*>(file)), index);
  if (auto it = FFaces.find(key); it != FFaces.end()) return it->second;
  FT_Face face = nullptr;
  if (FT_New_Face(FLibrary, key.first.c_str(), index, &face) == 0) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && face->units_per_EM > 0 && os2->usWinAscent + os2->usWinDescent > 0) {
      result.Valid = true;
      result.UnitsPerEm = face->units_per_EM;
      result.WinAscent = os2->usWinAscent;
      result.WinDescent = os2->usWinDescent;
      result.AverageWidth = os2->xAvgCharWidth;
    }
    FT_Done_Face(face);
  }
  FFaces.emplace(key, result);
  return result;
}

int32_t Round(double AValue) { return static_cast<int32_t>(std::lround(AValue)); }

const TRealizedFont& TTextThread::Realize(const LOGFONT& AFont) {
  std::u16string key = FontKey(AFont);
  if (auto it = FFonts.find(key); it != FFonts.end()) return *it->second;

  auto font = std::make_unique<TRealizedFont>();
  const std::u16string_view face = std::u16string_view(AFont.lfFaceName).substr(0, 31);
  const std::string family = UTF8Encode(FontFamilyOfFace(face));
  PangoFontDescription* description = font->Description = pango_font_description_new();
  pango_font_description_set_family(description, family.c_str());
  const bool bold = AFont.lfWeight >= 600;
  pango_font_description_set_weight(description, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description, AFont.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  font->Quality = AFont.lfQuality == 3 ? 1 : 0;  // NONANTIALIASED_QUALITY; ClearType is grey too
  font->Angle = AFont.lfEscapement * 3.14159265358979323846 / 1800.0;

  // The face's win metrics decide the cell; load it once at a nominal size to read them.
  PangoContext* context = FSlots[font->Quality].Context.get();
  pango_font_description_set_absolute_size(description, 100.0 * PANGO_SCALE);
  TGObjectPtr<PangoFont> probe(pango_context_load_font(context, description));
  TFaceMetrics faceMetrics = probe ? FaceMetrics(probe.get()) : TFaceMetrics{};
  if (!faceMetrics.Valid) {
    // Without an OS/2 table Pango's ascent and descent stand in.
    faceMetrics = {true, 100, 80, 20, 50};
    if (probe) {
      PangoFontMetrics* metrics = pango_font_get_metrics(probe.get(), nullptr);
      faceMetrics.WinAscent = pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE);
      faceMetrics.WinDescent = pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE);
      faceMetrics.AverageWidth = pango_font_metrics_get_approximate_char_width(metrics) / double(PANGO_SCALE);
      pango_font_metrics_unref(metrics);
    }
  }
  if (probe) {
    PangoFontDescription* chosen = pango_font_describe(probe.get());
    if (const char* name = pango_font_description_get_family(chosen)) font->Family = UTF8ToString(name);
    pango_font_description_free(chosen);
  }

  const double cellPerEm = (faceMetrics.WinAscent + faceMetrics.WinDescent) / faceMetrics.UnitsPerEm;
  // Negative: the em in pixels; positive: the cell, as GDI reads it; 0: the default size.
  const double em = AFont.lfHeight < 0   ? -double(AFont.lfHeight)
                    : AFont.lfHeight > 0 ? AFont.lfHeight / cellPerEm
                                         : 11.0;
  pango_font_description_set_absolute_size(description, em * PANGO_SCALE);
  TEXTMETRIC& tm = font->Metrics;
  tm.tmHeight = AFont.lfHeight > 0 ? AFont.lfHeight : Round(em * cellPerEm);
  tm.tmAscent = std::min(tm.tmHeight, Round(em * faceMetrics.WinAscent / faceMetrics.UnitsPerEm));
  tm.tmDescent = tm.tmHeight - tm.tmAscent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - Round(em));
  tm.tmExternalLeading = 0;
  tm.tmAveCharWidth = std::max(1, Round(em * faceMetrics.AverageWidth / faceMetrics.UnitsPerEm));
  tm.tmWeight = bold ? 700 : 400;
  tm.tmItalic = AFont.lfItalic ? 1 : 0;
  tm.tmUnderlined = AFont.lfUnderline ? 1 : 0;
  tm.tmStruckOut = AFont.lfStrikeOut ? 1 : 0;

  TGObjectPtr<PangoFont> loaded(pango_context_load_font(context, description));
  if (loaded) {
    PangoFontMetrics* metrics = pango_font_get_metrics(loaded.get(), nullptr);
    font->UnderlineOffset = std::max(1.0, -pango_font_metrics_get_underline_position(metrics) / double(PANGO_SCALE));
    font->UnderlineThickness =
        std::max(1.0, std::round(pango_font_metrics_get_underline_thickness(metrics) / double(PANGO_SCALE)));
    pango_font_metrics_unref(metrics);
  }
  if (AFont.lfUnderline || AFont.lfStrikeOut) {
    font->Attributes = pango_attr_list_new();
    if (AFont.lfUnderline) pango_attr_list_insert(font->Attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (AFont.lfStrikeOut) pango_attr_list_insert(font->Attributes, pango_attr_strikethrough_new(TRUE));
  }
  return *FFonts.emplace(std::move(key), std::move(font)).first->second;
}

const TRealizedFont& FontOf(HFONT AFont) {
  TTextThread& thread = TextThread();
  TFontRealization* note = FontRealization(AFont);
  if (note && note->Owner == thread.Id()) return *static_cast<const TRealizedFont*>(note->Font);
  LOGFONT font;
  if (!GetLogFont(AFont, font)) GetLogFont(static_cast<HFONT>(GetStockObject(17)), font);
  const TRealizedFont& realized = thread.Realize(font);
  if (note) *note = TFontRealization{&realized, thread.Id()};
  return realized;
}

const TRealizedFont& FontOf(HDC ADC) { return FontOf(static_cast<HFONT>(GetCurrentObject(ADC, OBJ_FONT))); }

int32_t ToPixels(int AUnits) { return PANGO_PIXELS(AUnits); }

// The advance of a one-line layout, in Pango units.
int32_t LayoutWidth(PangoLayout* ALayout) {
  PangoRectangle logical;
  pango_layout_get_extents(ALayout, nullptr, &logical);
  return logical.width;
}

// The extent of the first i + 1 units for every unit (see GetTextExtentExPoint).
std::vector<int32_t> UnitExtents(PangoLayout* ALayout, const TUtf8Text& AText) {
  const size_t count = AText.Offsets.size() - 1;
  // Each cluster's logical width at its first byte.
  std::vector<std::pair<int32_t, int32_t>> clusters;
  PangoLayoutIter* iter = pango_layout_get_iter(ALayout);
  do {
    if (!pango_layout_iter_get_run_readonly(iter)) continue;
    PangoRectangle logical;
    pango_layout_iter_get_cluster_extents(iter, nullptr, &logical);
    clusters.emplace_back(pango_layout_iter_get_index(iter), logical.width);
  } while (pango_layout_iter_next_cluster(iter));
  pango_layout_iter_free(iter);
  std::sort(clusters.begin(), clusters.end());

  std::vector<int32_t> extents(count);
  int64_t sum = 0;
  size_t next = 0;
  for (size_t i = 0; i < count; ++i) {
    const int32_t byte = AText.Offsets[i];
    const bool first = i == 0 || AText.Offsets[i - 1] != byte;
    while (first && next < clusters.size() && clusters[next].first <= byte) sum += clusters[next++].second;
    extents[i] = ToPixels(static_cast<int>(sum));
  }
  return extents;
}

// ---- Drawing ----

void SetColor(cairo_t* ACr, TColor AColor) {
  const TColor rgb = ColorToRGB(AColor);
  cairo_set_source_rgb(ACr, GetRValue(rgb) / 255.0, GetGValue(rgb) / 255.0, GetBValue(rgb) / 255.0);
}

void FillCells(cairo_t* ACr, const TRect& R, TColor AColor) {
  if (R.IsEmpty()) return;
  cairo_save(ACr);
  cairo_set_operator(ACr, CAIRO_OPERATOR_SOURCE);
  SetColor(ACr, AColor);
  cairo_rectangle(ACr, R.Left, R.Top, R.Width(), R.Height());
  cairo_fill(ACr);
  cairo_restore(ACr);
}

// Shows the laid-out line with its cell's top-left at (X, Y): the baseline lands tmAscent below.
void ShowLayout(cairo_t* ACr, PangoLayout* ALayout, const TRealizedFont& AFont, double X, double Y) {
  const double baseline = pango_layout_get_baseline(ALayout) / double(PANGO_SCALE);
  cairo_save(ACr);
  cairo_translate(ACr, X, Y);
  if (AFont.Angle != 0) cairo_rotate(ACr, -AFont.Angle);
  cairo_move_to(ACr, 0, AFont.Metrics.tmAscent - baseline);
  pango_cairo_show_layout(ACr, ALayout);
  cairo_restore(ACr);
}

// One line of text at (X, Y) in the DC's colours, with an optional underline under units
// [AUnderlineStart, AUnderlineEnd); ATextToo false draws the underline alone.
struct TLineDraw {
  std::u16string_view Text;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t TabWidth = 0;
  const int32_t* Dx = nullptr;
  int32_t UnderlineStart = -1;
  int32_t UnderlineEnd = -1;
  bool TextToo = true;
};

void DrawLine(cairo_t* ACr, const TRealizedFont& AFont, const TLineDraw& ALine, int32_t ABkMode, TColor ABkColor,
              TColor ATextColor) {
  TTextThread& thread = TextThread();
  PangoLayout* layout = thread.Layout(AFont, ALine.Text, -1, ALine.TabWidth);
  std::vector<int32_t> extents;
  if (ALine.Dx == nullptr && ALine.UnderlineStart >= 0) extents = UnitExtents(layout, TUtf8Text(ALine.Text));
  int32_t width = 0;
  if (ALine.Dx) {
    for (size_t i = 0; i < ALine.Text.size(); ++i) width += ALine.Dx[i];
  } else {
    width = ToPixels(LayoutWidth(layout));
  }
  if (ABkMode == OPAQUE && ALine.TextToo)
    FillCells(ACr, TRect(ALine.X, ALine.Y, ALine.X + width, ALine.Y + AFont.Metrics.tmHeight), ABkColor);
  SetColor(ACr, ATextColor);
  if (ALine.TextToo) {
    if (!ALine.Dx) {
      ShowLayout(ACr, layout, AFont, ALine.X, ALine.Y);
    } else {
      // Each character (cluster) at the sum of the advances before it.
      const std::vector<int32_t> breaks = TextBreaks(ALine.Text, TTextBreakKind::Character);
      int32_t x = ALine.X;
      for (size_t b = 0; b + 1 < breaks.size(); ++b) {
        const TUtf8Text part(ALine.Text.substr(breaks[b], breaks[b + 1] - breaks[b]));
        ShowLayout(ACr, thread.Layout(AFont, part.Bytes, -1, ALine.TabWidth), AFont, x, ALine.Y);
        for (int32_t i = breaks[b]; i < breaks[b + 1]; ++i) x += ALine.Dx[i];
      }
    }
  }
  if (ALine.UnderlineStart >= 0 && ALine.UnderlineEnd > ALine.UnderlineStart && !extents.empty()) {
    const int32_t left = ALine.UnderlineStart > 0 ? extents[ALine.UnderlineStart - 1] : 0;
    const int32_t right = extents[ALine.UnderlineEnd - 1];
    const double y = ALine.Y + AFont.Metrics.tmAscent + std::round(AFont.UnderlineOffset);
    cairo_save(ACr);
    cairo_rectangle(ACr, ALine.X + left, y, right - left, AFont.UnderlineThickness);
    cairo_fill(ACr);
    cairo_restore(ACr);
  }
}

}  // namespace

// ---- Faces ----

namespace {

// The installed family of that name, as fontconfig spells it (case ignored); empty when there is
// none.
UnicodeString InstalledFamily(std::u16string_view AName) {
  if (AName.empty()) return {};
  const std::string name = UTF8Encode(AName);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  UnicodeString found;
  for (int i = 0; fonts && i < fonts->nfont && found.empty(); ++i)
    for (int n = 0;; ++n) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) != FcResultMatch || !family) break;
      const UnicodeString candidate = UTF8ToString(reinterpret_cast<const char*>(family));
      if (SameAsciiText(candidate, AName)) {
        found = candidate;
        break;
      }
    }
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace

UnicodeString FontFamilyOfFace(std::u16string_view AFaceName) {
  for (const TFaceEntry& entry : kFaceTable)
    if (SameAsciiText(entry.Face, AFaceName)) return UnicodeString(entry.Family);
  // A name of an installed family (the font dialog lists them) is drawn in that family.
  if (UnicodeString family = InstalledFamily(AFaceName); !family.empty()) return family;
  return UnicodeString(kFallbackFamily);
}

UnicodeString RealizedFontFamily(HFONT AFont) {
  if (GetObjectType(AFont) != OBJ_FONT) return {};
  return FontOf(AFont).Family;
}

// ---- Metrics and measuring ----

bool GetTextMetrics(HDC ADC, TEXTMETRIC& AMetrics) {
  if (!ADC) return false;
  AMetrics = FontOf(ADC).Metrics;
  return true;
}

bool GetTextExtentPoint32(HDC ADC, std::u16string_view AText, TSize& ASize) {
  ASize = TSize();
  if (!ADC) return false;
  const TRealizedFont& font = FontOf(ADC);
  ASize.cy = font.Metrics.tmHeight;
  if (AText.empty()) return true;
  if (font.MeasuredWidth < 0 || !SameUnits(font.MeasuredText, AText)) {
    font.MeasuredWidth = ToPixels(LayoutWidth(TextThread().Layout(font, AText)));
    font.MeasuredText.assign(AText);
  }
  ASize.cx = font.MeasuredWidth;
  return true;
}

bool GetTextExtentExPoint(HDC ADC, std::u16string_view AText, int32_t AMaxExtent, int32_t* AFit, int32_t* ADx,
                          TSize& ASize) {
  ASize = TSize();
  if (AFit) *AFit = 0;
  if (!ADC) return false;
  const TRealizedFont& font = FontOf(ADC);
  ASize.cy = font.Metrics.tmHeight;
  if (AText.empty()) return true;
  const TUtf8Text text(AText);
  PangoLayout* layout = TextThread().Layout(font, text.Bytes);
  const std::vector<int32_t> extents = UnitExtents(layout, text);
  ASize.cx = extents.back();
  if (AFit)
    *AFit = static_cast<int32_t>(std::upper_bound(extents.begin(), extents.end(), AMaxExtent) - extents.begin());
  if (ADx) std::copy(extents.begin(), extents.end(), ADx);
  return true;
}

// ---- Output ----

bool ExtTextOut(HDC ADC, int32_t X, int32_t Y, uint32_t AOptions, const TRect* ARect, std::u16string_view AText,
                const int32_t* ADx) {
  if (!ADC) return false;
  const TRealizedFont& font = FontOf(ADC);
  const TColor textColor = GetTextColor(ADC), bkColor = GetBkColor(ADC);
  const int32_t bkMode = GetBkMode(ADC);
  return DrawWithCairo(
      ADC,
      [&](void* ACairo) {
        auto* cr = static_cast<cairo_t*>(ACairo);
        if (ARect && (AOptions & ETO_OPAQUE)) FillCells(cr, *ARect, bkColor);
        if (AText.empty()) return;
        if (ARect && (AOptions & ETO_CLIPPED)) {
          cairo_rectangle(cr, ARect->Left, ARect->Top, std::max(0, ARect->Width()), std::max(0, ARect->Height()));
          cairo_clip(cr);
        }
        TLineDraw line;
        line.Text = AText;
        line.X = X;
        line.Y = Y;
        line.Dx = ADx;
        DrawLine(cr, font, line, bkMode, bkColor, textColor);
      },
      true);
}

namespace {

// A line of DrawText: its text, and the unit its prefix underlines (-1: none).
struct TTextLine {
  UnicodeString Text;
  int32_t Underline = -1;
};

// Drops the "&" prefixes: "&&" is "&", and the character after a single "&" is underlined.
TTextLine StripPrefixes(std::u16string_view AText) {
  TTextLine line;
  line.Text.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] == u'&' && i + 1 < AText.size()) {
      ++i;
      if (AText[i] != u'&') line.Underline = static_cast<int32_t>(line.Text.size());
    } else if (AText[i] == u'&') {
      continue;  // a trailing "&" shows nothing
    }
    line.Text.push_back(AText[i]);
  }
  return line;
}

// Paragraphs at CR, LF and CR LF.
std::vector<std::u16string_view> SplitParagraphs(std::u16string_view AText) {
  std::vector<std::u16string_view> result;
  size_t start = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != u'\r' && AText[i] != u'\n') continue;
    result.push_back(AText.substr(start, i - start));
    if (AText[i] == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  result.push_back(AText.substr(start));
  return result;
}

bool IsTrailingSpace(char16_t C) { return C == u' ' || C == u'\t'; }

// Where Pango's line breaking wraps a paragraph in AWidth pixels (trailing spaces of a wrapped line
// dropped, as they take no room at a line's end).
// The units each line of the wrapped paragraph runs over, from its start to the next line's.
std::vector<std::pair<int32_t, int32_t>> WrapRanges(const TRealizedFont& AFont, std::u16string_view AParagraph,
                                                    int32_t AWidth, int32_t ATabWidth) {
  const TUtf8Text text(AParagraph);
  PangoLayout* layout = TextThread().Layout(AFont, text.Bytes, std::max(AWidth, 0), ATabWidth);
  std::vector<std::pair<int32_t, int32_t>> ranges;
  for (GSList* item = pango_layout_get_lines_readonly(layout); item; item = item->next) {
    const auto* line = static_cast<PangoLayoutLine*>(item->data);
    ranges.emplace_back(text.UnitAt(line->start_index), text.UnitAt(line->start_index + line->length));
  }
  if (ranges.empty()) ranges.emplace_back(0, 0);
  return ranges;
}

// The end of a wrapped line's text without the spaces it wrapped after (the last line keeps its own).
int32_t TrimmedEnd(std::u16string_view AParagraph, int32_t AStart, int32_t AEnd, bool ALast) {
  if (!ALast)
    while (AEnd > AStart && IsTrailingSpace(AParagraph[static_cast<size_t>(AEnd - 1)])) --AEnd;
  return AEnd;
}

void WrapParagraph(const TRealizedFont& AFont, const TTextLine& AParagraph, int32_t AWidth, int32_t ATabWidth,
                   std::vector<TTextLine>& ALines) {
  const std::vector<std::pair<int32_t, int32_t>> ranges = WrapRanges(AFont, AParagraph.Text, AWidth, ATabWidth);
  for (size_t i = 0; i < ranges.size(); ++i) {
    const int32_t start = ranges[i].first;
    const int32_t end = TrimmedEnd(AParagraph.Text, start, ranges[i].second, i + 1 == ranges.size());
    TTextLine line;
    line.Text = AParagraph.Text.substr(start, end - start);
    if (AParagraph.Underline >= start && AParagraph.Underline < end) line.Underline = AParagraph.Underline - start;
    ALines.push_back(std::move(line));
  }
}

// A line of a wrapped paragraph as the paragraph's layout holds it, and its width without the
// trailing spaces of a wrapped line. Valid until the thread lays out other text.
struct TLaidOutLine {
  PangoLayoutLine* Line;
  int32_t Width;
};

// The lines of AParagraph wrapped in AWidth pixels, read off the one layout that found the breaks,
// so that the paragraph is shaped once. False, with the caller to measure each line on its own
// as WrapParagraph leaves it, where a line's own layout could show or measure otherwise: a run
// right to left, or a wrapped line that does not end in a space (a word broken where it would not
// fit, where Pango may add a hyphen), or a tab (whose stop a wrapped line need not keep).
// The same for the paragraph ALayout holds (AText, its UTF-8 AUtf8), already wrapped.
bool LaidOutLinesOf(PangoLayout* ALayout, const TUtf8Text& AUtf8, std::u16string_view AParagraph,
                    std::vector<TLaidOutLine>& ALines) {
  ALines.clear();
  const TUtf8Text& text = AUtf8;
  PangoLayout* layout = ALayout;
  for (GSList* item = pango_layout_get_lines_readonly(layout); item; item = item->next) {
    auto* line = static_cast<PangoLayoutLine*>(item->data);
    for (GSList* run = line->runs; run; run = run->next)
      if (static_cast<PangoGlyphItem*>(run->data)->item->analysis.level % 2 != 0) return false;
    int32_t end = text.UnitAt(line->start_index + line->length);
    if (item->next) {
      const int32_t start = text.UnitAt(line->start_index);
      if (end == start || !IsTrailingSpace(AParagraph[static_cast<size_t>(end - 1)])) return false;
      while (end > start && IsTrailingSpace(AParagraph[static_cast<size_t>(end - 1)])) --end;
    }
    int x = 0;
    pango_layout_line_index_to_x(line, text.Offsets[static_cast<size_t>(end)], FALSE, &x);
    ALines.push_back({line, ToPixels(x)});
  }
  return !ALines.empty();
}

bool LaidOutLines(const TRealizedFont& AFont, std::u16string_view AParagraph, int32_t AWidth, int32_t ATabWidth,
                  std::vector<TLaidOutLine>& ALines) {
  ALines.clear();
  if (AParagraph.find(u'\t') != std::u16string_view::npos) return false;
  const TUtf8Text text(AParagraph);
  return LaidOutLinesOf(TextThread().Layout(AFont, text.Bytes, std::max(AWidth, 0), ATabWidth), text, AParagraph, ALines);
}

// Shows a laid-out line with its cell's top-left at (X, Y), in the DC's colours: the baseline lands
// tmAscent below, as ShowLayout puts a one-line layout.
void ShowLaidOutLine(cairo_t* ACr, const TRealizedFont& AFont, const TLaidOutLine& ALine, int32_t X, int32_t Y,
                     int32_t ABkMode, TColor ABkColor, TColor ATextColor) {
  if (ABkMode == OPAQUE) FillCells(ACr, TRect(X, Y, X + ALine.Width, Y + AFont.Metrics.tmHeight), ABkColor);
  SetColor(ACr, ATextColor);
  cairo_save(ACr);
  cairo_translate(ACr, X, Y);
  if (AFont.Angle != 0) cairo_rotate(ACr, -AFont.Angle);
  cairo_move_to(ACr, 0, AFont.Metrics.tmAscent);
  pango_cairo_show_layout_line(ACr, ALine.Line);
  cairo_restore(ACr);
}

}  // namespace

int32_t DrawText(HDC ADC, std::u16string_view AText, TRect& R, uint32_t AFormat) {
  if (!ADC) return 0;
  const TRealizedFont& font = FontOf(ADC);
  const TEXTMETRIC& tm = font.Metrics;
  const bool singleLine = (AFormat & DT_SINGLELINE) != 0;
  const bool prefixes = (AFormat & DT_NOPREFIX) == 0;
  const bool wrap = (AFormat & DT_WORDBREAK) && !singleLine;
  const int32_t tabWidth = (AFormat & DT_EXPANDTABS) ? 8 * tm.tmAveCharWidth : 0;

  std::vector<std::u16string_view> paragraphs;
  UnicodeString joined;
  if (singleLine) {
    // Line ends take no room on a single line.
    for (char16_t c : AText)
      if (c != u'\r' && c != u'\n') joined.push_back(c);
    paragraphs.push_back(joined);
  } else {
    paragraphs = SplitParagraphs(AText);
  }

  TTextThread& thread = TextThread();
  // A line's width, with the end ellipsis cutting a line that does not fit.
  const auto measure = [&](TTextLine& ALine) {
    TUtf8Text text(ALine.Text);
    int32_t width = ToPixels(LayoutWidth(thread.Layout(font, text.Bytes, -1, tabWidth)));
    if ((AFormat & DT_END_ELLIPSIS) && width > R.Width()) {
      const UnicodeString ellipsis(1, kEllipsis);
      const TUtf8Text ellipsisText(ellipsis);
      const int32_t ellipsisWidth = ToPixels(LayoutWidth(thread.Layout(font, ellipsisText.Bytes, -1, tabWidth)));
      const std::vector<int32_t> extents = UnitExtents(thread.Layout(font, text.Bytes, -1, tabWidth), text);
      const auto fit = static_cast<int32_t>(
          std::upper_bound(extents.begin(), extents.end(), std::max(0, R.Width() - ellipsisWidth)) - extents.begin());
      ALine.Text.resize(fit);
      ALine.Text.push_back(kEllipsis);
      if (ALine.Underline >= fit) ALine.Underline = -1;
      text = TUtf8Text(ALine.Text);
      width = ToPixels(LayoutWidth(thread.Layout(font, text.Bytes, -1, tabWidth)));
    }
    return width;
  };
  const auto lineX = [&](int32_t AWidth) {
    return (AFormat & DT_RIGHT)    ? R.Right - AWidth
           : (AFormat & DT_CENTER) ? R.Left + (R.Width() - AWidth) / 2
                                   : R.Left;
  };
  const TColor textColor = GetTextColor(ADC), bkColor = GetBkColor(ADC);
  const int32_t bkMode = GetBkMode(ADC);
  const auto drawLine = [&](cairo_t* ACr, const TTextLine& ALine, int32_t AWidth, int32_t Y) {
    TLineDraw line;
    line.Text = ALine.Text;
    line.X = lineX(AWidth);
    line.Y = Y;
    line.TabWidth = tabWidth;
    line.TextToo = (AFormat & DT_PREFIXONLY) == 0;
    if (ALine.Underline >= 0 && !(AFormat & DT_HIDEPREFIX)) {
      line.UnderlineStart = ALine.Underline;
      line.UnderlineEnd = NextCharacterBoundary(line.Text, ALine.Underline);
    }
    DrawLine(ACr, font, line, bkMode, bkColor, textColor);
  };
  const auto clip = [&](cairo_t* ACr) {
    cairo_rectangle(ACr, R.Left, R.Top, std::max(0, R.Width()), std::max(0, R.Height()));
    cairo_clip(ACr);
  };

  if (wrap) {
    // Paragraph by paragraph, each measured (and drawn) from the layout that wrapped it where
    // its lines show as that layout holds them; lines with an underlined prefix, cut by the
    // ellipsis or drawn without their text are laid out one by one.
    int32_t count = 0, widest = 0;
    std::vector<TLaidOutLine> laidOut;
    std::vector<TTextLine> lines;
    const auto run = [&](cairo_t* ACr) {
      for (std::u16string_view paragraph : paragraphs) {
        TTextLine text = prefixes ? StripPrefixes(paragraph) : TTextLine{UnicodeString(paragraph), -1};
        if (text.Text.empty()) {
          ++count;  // an empty line: no width, nothing to show
          continue;
        }
        const bool plain = (text.Underline < 0 || (AFormat & DT_HIDEPREFIX)) && (AFormat & DT_PREFIXONLY) == 0;
        if (plain && LaidOutLines(font, text.Text, R.Width(), tabWidth, laidOut) &&
            ((AFormat & DT_END_ELLIPSIS) == 0 ||
             std::all_of(laidOut.begin(), laidOut.end(), [&](const TLaidOutLine& L) { return L.Width <= R.Width(); }))) {
          for (const TLaidOutLine& line : laidOut) {
            widest = std::max(widest, line.Width);
            if (ACr) ShowLaidOutLine(ACr, font, line, lineX(line.Width), R.Top + count * tm.tmHeight, bkMode, bkColor, textColor);
            ++count;
          }
          continue;
        }
        lines.clear();
        WrapParagraph(font, text, R.Width(), tabWidth, lines);
        for (TTextLine& line : lines) {
          const int32_t width = measure(line);
          widest = std::max(widest, width);
          if (ACr) drawLine(ACr, line, width, R.Top + count * tm.tmHeight);
          ++count;
        }
      }
    };
    if (AFormat & DT_CALCRECT) {
      run(nullptr);
      R.Right = R.Left + widest;
      R.Bottom = R.Top + count * tm.tmHeight;
      return count * tm.tmHeight;
    }
    DrawWithCairo(
        ADC,
        [&](void* ACairo) {
          auto* cr = static_cast<cairo_t*>(ACairo);
          clip(cr);
          run(cr);
        },
        true);
    return count * tm.tmHeight;
  }

  std::vector<TTextLine> lines;
  for (std::u16string_view paragraph : paragraphs)
    lines.push_back(prefixes ? StripPrefixes(paragraph) : TTextLine{UnicodeString(paragraph), -1});
  std::vector<int32_t> widths;
  for (TTextLine& line : lines) widths.push_back(measure(line));
  const int32_t height = static_cast<int32_t>(lines.size()) * tm.tmHeight;

  if (AFormat & DT_CALCRECT) {
    const int32_t widest = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
    R.Right = R.Left + widest;
    R.Bottom = R.Top + height;
    return height;
  }

  int32_t top = R.Top;
  if (singleLine && (AFormat & DT_BOTTOM))
    top = R.Bottom - height;
  else if (singleLine && (AFormat & DT_VCENTER))
    top = R.Top + (R.Height() - height) / 2;
  DrawWithCairo(
      ADC,
      [&](void* ACairo) {
        auto* cr = static_cast<cairo_t*>(ACairo);
        clip(cr);
        for (size_t i = 0; i < lines.size(); ++i) drawLine(cr, lines[i], widths[i], top + static_cast<int32_t>(i) * tm.tmHeight);
      },
      true);
  return height;
}

namespace {

// Where each position of the paragraph ALayout holds (its UTF-8 AUtf8) stands along its line,
// read in one walk over the clusters: each cluster at its distance from its line's start, the units
// inside one (a ligature) sharing its width evenly.
void PositionsOf(PangoLayout* ALayout, const TUtf8Text& AUtf8, TWrappedText& AWrapped) {
  const TUtf8Text& text = AUtf8;
  const auto length = static_cast<int32_t>(text.Offsets.size()) - 1;
  AWrapped.Starts.clear();
  AWrapped.EndX.clear();
  AWrapped.X.assign(static_cast<size_t>(length) + 1, 0);
  PangoLayoutIter* iter = pango_layout_get_iter(ALayout);
  PangoLayoutLine* current = nullptr;
  int lineX = 0;
  int lineEnd = 0;
  // The cluster waiting for the next one to say where it ends.
  int32_t pendingUnit = -1;
  int pendingX = 0;
  int pendingWidth = 0;
  const auto flush = [&](int32_t AEnd) {
    if (pendingUnit < 0) return;
    const int32_t units = std::max(1, AEnd - pendingUnit);
    for (int32_t i = pendingUnit; i < AEnd && i < length; ++i)
      AWrapped.X[static_cast<size_t>(i)] =
          ToPixels(pendingX + static_cast<int>(int64_t{pendingWidth} * (i - pendingUnit) / units));
    pendingUnit = -1;
  };
  const auto endLine = [&] {
    if (!current) return;
    flush(text.UnitAt(current->start_index + current->length));
    AWrapped.EndX.push_back(ToPixels(lineEnd));
  };
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    if (line != current) {
      endLine();
      current = line;
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(iter, nullptr, &logical);
      lineX = logical.x;
      lineEnd = 0;
      AWrapped.Starts.push_back(text.UnitAt(line->start_index));
    }
    if (!pango_layout_iter_get_run_readonly(iter)) continue;
    PangoRectangle cluster;
    pango_layout_iter_get_cluster_extents(iter, nullptr, &cluster);
    const int32_t unit = text.UnitAt(pango_layout_iter_get_index(iter));
    flush(unit);
    pendingUnit = unit;
    pendingX = cluster.x - lineX;
    pendingWidth = cluster.width;
    lineEnd = std::max(lineEnd, pendingX + cluster.width);
  } while (pango_layout_iter_next_cluster(iter));
  endLine();
  pango_layout_iter_free(iter);
  AWrapped.X[static_cast<size_t>(length)] = AWrapped.EndX.empty() ? 0 : AWrapped.EndX.back();
  // A line's start is the end of the line before too: it is this line's, at 0.
  for (const int32_t start : AWrapped.Starts) AWrapped.X[static_cast<size_t>(start)] = 0;
}

}  // namespace

bool WrapText(HDC ADC, std::u16string_view AText, int32_t AWidth, TWrappedText& AWrapped) {
  AWrapped = TWrappedText();
  if (!ADC) return false;
  const TRealizedFont& font = FontOf(ADC);
  const auto length = static_cast<int32_t>(AText.size());
  AWrapped.X.assign(static_cast<size_t>(length) + 1, 0);
  if (AText.empty()) {
    AWrapped.Starts.push_back(0);
    AWrapped.EndX.push_back(0);
    return true;
  }
  // DrawText shows the lines from the layout that wrapped them where it can, else each on its own:
  // the positions come from whichever shows them.
  std::vector<TLaidOutLine> laidOut;
  if (LaidOutLines(font, AText, AWidth, 0, laidOut)) {
    const TUtf8Text text(AText);
    PositionsOf(TextThread().Layout(font, text.Bytes, std::max(AWidth, 0), 0), text, AWrapped);
    return true;
  }
  const std::vector<std::pair<int32_t, int32_t>> ranges = WrapRanges(font, AText, AWidth, 0);
  TTextThread& thread = TextThread();
  for (size_t r = 0; r < ranges.size(); ++r) {
    const auto [start, end] = ranges[r];
    const int32_t shown = TrimmedEnd(AText, start, end, r + 1 == ranges.size());
    const std::u16string_view line = AText.substr(static_cast<size_t>(start), static_cast<size_t>(shown - start));
    const TUtf8Text text(line);
    const std::vector<int32_t> extents = line.empty() ? std::vector<int32_t>() : UnitExtents(thread.Layout(font, text.Bytes), text);
    // The spaces a line wrapped after take no room: they stand at its end.
    for (int32_t i = start + 1; i <= end; ++i)
      AWrapped.X[static_cast<size_t>(i)] = extents.empty() ? 0 : extents[static_cast<size_t>(std::min(i, shown) - start - 1)];
    // A line's start is also the end of the line before: it is this line's, at 0.
    AWrapped.X[static_cast<size_t>(start)] = 0;
    AWrapped.Starts.push_back(start);
    AWrapped.EndX.push_back(AWrapped.X[static_cast<size_t>(end)]);
  }
  return true;
}

// ---- A paragraph kept shaped ----

struct TTextParagraph::TImpl {
  TGObjectPtr<PangoLayout> Layout;
  std::vector<TLaidOutLine> Lines;  // of Layout, valid while it lives
  const TRealizedFont* Font = nullptr;
  uint64_t Thread = 0;
};

TTextParagraph::TTextParagraph() = default;
TTextParagraph::~TTextParagraph() = default;

bool TTextParagraph::Layout(HDC ADC, std::u16string_view AText, int32_t AWidth, TWrappedText* AWrapped) {
  FImpl.reset();
  if (!ADC) return false;
  const TRealizedFont& font = FontOf(ADC);
  // Kept only where DrawText would show the paragraph from the layout that wrapped it (see
  // LaidOutLines).
  if (!AText.empty() && AText.find(u'\t') == std::u16string_view::npos) {
    TTextThread& thread = TextThread();
    const TUtf8Text text(AText);
    auto impl = std::make_unique<TImpl>();
    impl->Layout = thread.NewLayout(font, text.Bytes, std::max(AWidth, 0));
    if (LaidOutLinesOf(impl->Layout.get(), text, AText, impl->Lines)) {
      impl->Font = &font;
      impl->Thread = thread.Id();
      if (AWrapped) PositionsOf(impl->Layout.get(), text, *AWrapped);
      FImpl = std::move(impl);
      return true;
    }
  }
  return !AWrapped || WrapText(ADC, AText, AWidth, *AWrapped);
}

bool TTextParagraph::Draw(HDC ADC, const TRect& R) {
  if (!ADC || !FImpl) return false;
  const TRealizedFont& font = FontOf(ADC);
  if (&font != FImpl->Font || TextThread().Id() != FImpl->Thread) return false;
  const TColor textColor = GetTextColor(ADC), bkColor = GetBkColor(ADC);
  const int32_t bkMode = GetBkMode(ADC);
  const int32_t height = font.Metrics.tmHeight;
  return DrawWithCairo(
      ADC,
      [&](void* ACairo) {
        auto* cr = static_cast<cairo_t*>(ACairo);
        cairo_rectangle(cr, R.Left, R.Top, std::max(0, R.Width()), std::max(0, R.Height()));
        cairo_clip(cr);
        double clipTop = 0, clipBottom = 0, ignored = 0;
        cairo_clip_extents(cr, &ignored, &clipTop, &ignored, &clipBottom);
        int32_t y = R.Top;
        for (const TLaidOutLine& line : FImpl->Lines) {
          // Lines out of the clip cost nothing to leave out.
          if (y + height > clipTop && y < clipBottom) ShowLaidOutLine(cr, font, line, R.Left, y, bkMode, bkColor, textColor);
          y += height;
        }
      },
      true);
}

// ---- A line kept shaped ----

struct TShapedText::TImpl {
  TGObjectPtr<PangoLayout> Layout;
  TUtf8Text Text;
  const TRealizedFont* Font = nullptr;
  uint64_t Thread = 0;
  int32_t Width = 0;

  explicit TImpl(std::u16string_view AText) : Text(AText) {}
};

TShapedText::TShapedText() = default;
TShapedText::~TShapedText() = default;
TShapedText::TShapedText(TShapedText&&) noexcept = default;
TShapedText& TShapedText::operator=(TShapedText&&) noexcept = default;

bool TShapedText::Shape(HDC ADC, std::u16string_view AText) {
  FImpl.reset();
  if (!ADC) return false;
  const TRealizedFont& font = FontOf(ADC);
  TTextThread& thread = TextThread();
  auto impl = std::make_unique<TImpl>(AText);
  impl->Layout = thread.NewLayout(font, impl->Text.Bytes, -1);
  impl->Font = &font;
  impl->Thread = thread.Id();
  impl->Width = AText.empty() ? 0 : ToPixels(LayoutWidth(impl->Layout.get()));
  FImpl = std::move(impl);
  return true;
}

int32_t TShapedText::Width() const noexcept { return FImpl ? FImpl->Width : 0; }

int32_t TShapedText::Fit(int32_t AMaxExtent) const {
  if (!FImpl || FImpl->Text.Offsets.size() <= 1) return 0;
  const std::vector<int32_t> extents = UnitExtents(FImpl->Layout.get(), FImpl->Text);
  return static_cast<int32_t>(std::upper_bound(extents.begin(), extents.end(), AMaxExtent) - extents.begin());
}

bool TShapedText::Draw(HDC ADC, int32_t X, int32_t Y, const TRect& AClip) const {
  if (!ADC || !FImpl) return false;
  const TRealizedFont& font = FontOf(ADC);
  if (&font != FImpl->Font || TextThread().Id() != FImpl->Thread) return false;
  const TColor textColor = GetTextColor(ADC), bkColor = GetBkColor(ADC);
  const int32_t bkMode = GetBkMode(ADC);
  return DrawWithCairo(
      ADC,
      [&](void* ACairo) {
        auto* cr = static_cast<cairo_t*>(ACairo);
        if (FImpl->Text.Bytes.empty()) return;
        cairo_rectangle(cr, AClip.Left, AClip.Top, std::max(0, AClip.Width()), std::max(0, AClip.Height()));
        cairo_clip(cr);
        if (bkMode == OPAQUE) FillCells(cr, TRect(X, Y, X + FImpl->Width, Y + font.Metrics.tmHeight), bkColor);
        SetColor(cr, textColor);
        ShowLayout(cr, FImpl->Layout.get(), font, X, Y);
      },
      true);
}

const void* TextFontIdentity(HDC ADC) { return ADC ? &FontOf(ADC) : nullptr; }

// ---- Text on the vector canvas ----

namespace {

constexpr uint8_t kNonAntialiasedQuality = 3;

// The font of a handle smoothed as asked: the handle's own realisation when its quality agrees.
const TRealizedFont& FontSmoothed(HFONT AFont, bool AAntialiased) {
  const TRealizedFont& own = FontOf(AFont);
  if ((own.Quality == 0) == AAntialiased) return own;
  LOGFONT font;
  GetLogFont(AFont, font);
  font.lfQuality = AAntialiased ? 0 : kNonAntialiasedQuality;
  return TextThread().Realize(font);
}

// Where text sits along a side of ASpace when it takes AExtent of it.
double Aligned(TGpStringAlignment AAlignment, double AStart, double ASpace, double AExtent) {
  const double free = ASpace - AExtent;
  return std::floor(AStart + (AAlignment == saFar ? free : AAlignment == saCenter ? free / 2 : 0));
}

}  // namespace

TGpStatus TGpGraphics::DrawString(std::u16string_view AText, HFONT AFont, const TRectF& ALayout,
                                  const TGpStringFormat& AFormat, TAlphaColor AColor) {
  if (GetObjectType(AFont) != OBJ_FONT) return TGpStatus::InvalidParameter;
  if (AText.empty() || !(ALayout.Width() > 0) || !(ALayout.Height() > 0)) return TGpStatus::Ok;
  const bool antialiased = GpTextAntialias(TextRenderingHint()) == TGpTextAntialias::Gray;
  return DrawWithCairo("DrawString", ALayout, AColor, [&](void* ACairo) {
    auto* cr = static_cast<cairo_t*>(ACairo);
    const TRealizedFont& font = FontSmoothed(AFont, antialiased);
    std::vector<TTextLine> lines;
    const bool wrap = (AFormat.Flags & sffNoWrap) == 0;
    for (std::u16string_view paragraph : SplitParagraphs(AText)) {
      TTextLine line{UnicodeString(paragraph), -1};
      if (wrap && !line.Text.empty())
        WrapParagraph(font, line, static_cast<int32_t>(std::min<double>(ALayout.Width(), INT32_MAX / PANGO_SCALE)), 0,
                      lines);
      else
        lines.push_back(std::move(line));
    }
    cairo_rectangle(cr, ALayout.Left, ALayout.Top, ALayout.Width(), ALayout.Height());
    cairo_clip(cr);
    TTextThread& thread = TextThread();
    const int32_t lineHeight = font.Metrics.tmHeight;
    double y = Aligned(AFormat.LineAlignment, ALayout.Top, ALayout.Height(),
                       static_cast<double>(lineHeight) * static_cast<double>(lines.size()));
    for (const TTextLine& line : lines) {
      std::u16string_view measured = line.Text;
      if ((AFormat.Flags & sffMeasureTrailingSpaces) == 0)
        while (!measured.empty() && IsTrailingSpace(measured.back())) measured.remove_suffix(1);
      const int32_t width = measured.empty() ? 0 : ToPixels(LayoutWidth(thread.Layout(font, measured)));
      if (!line.Text.empty()) {
        const double x = Aligned(AFormat.Alignment, ALayout.Left, ALayout.Width(), width);
        ShowLayout(cr, thread.Layout(font, line.Text), font, x, y);
      }
      y += lineHeight;
    }
  });
}
