/*
 * Checks the measuring, wrapping and drawing of text, largely by letting two routes to the same
 * result compete: a fresh measurement against a repeated one, DrawText against WrapText and
 * TTextParagraph, ExtTextOut against TShapedText. A test draws on a TTextSurface, selects a font
 * with TSelectedFont, and reads the result from the pixels or from Ink. The font object is
 * declared after its surface, so it is destroyed first, while the DC still exists. Expected sizes
 * are derived from Metrics and Extent rather than written down as pixels, so they follow the font
 * in use. Random paragraphs come from fixed seeds, so a failure returns on the next run.
 */
#include <gtest/gtest.h>

#include <random>

#include <string>
#include <vector>

#include "Platform/Graphics/Text.h"
#include "Platform/System/Unicode.h"
#include "TestSurface.h"

namespace {

// Ink is found by its difference from this value, so a surface has to be filled with it again
// before each drawing that is measured alone.
constexpr TRGBQuad kWhite{255, 255, 255, 255};

// A font handle selected into a DC for the test's life.
class TSelectedFont {
 public:
  // A negative AHeight sets the em in pixels, a positive one the height of the whole cell,
  // internal leading included.
  TSelectedFont(HDC ADC, std::u16string_view AFace, int32_t AHeight, bool AItalic = false) : FDC(ADC) {
    LOGFONT lf;
    lf.lfHeight = AHeight;
    lf.lfWeight = 400;
    lf.lfItalic = AItalic ? 1 : 0;
    lf.lfFaceName = AFace;
    FFont = CreateFontIndirect(lf);
    // Keeps the font that was selected before, which may belong to another TSelectedFont on the
    // same DC; such objects must end in the reverse order of their creation.
    FOld = SelectObject(ADC, FFont);
  }
  // The old font goes back first: GDI does not allow deleting a font while it is selected into a
  // DC.
  ~TSelectedFont() {
    SelectObject(FDC, FOld);
    DeleteObject(FFont);
  }
  TSelectedFont(const TSelectedFont&) = delete;
  TSelectedFont& operator=(const TSelectedFont&) = delete;
  HFONT Font() const { return FFont; }

 private:
  // Not owned; the DC has to outlive this object, whose destructor still selects into it.
  HDC FDC;
  HFONT FFont;
  HGDIOBJ FOld;
};

// A white surface with black text in the transparent background mode.
class TTextSurface : public TSurface {
 public:
  TTextSurface(int32_t AWidth, int32_t AHeight) : TSurface(AWidth, AHeight) {
    Fill(kWhite, AWidth * AHeight);
    SetTextColor(DC(), TColor(0));
    // Without a background only the glyphs leave ink, so Ink gives their bounds and not those of
    // the cells.
    SetBkMode(DC(), TRANSPARENT);
  }
  TRect Ink() { return InkBox(*this, kWhite); }
};

// EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a function
// that returns one. After a failure the caller goes on with whatever tm holds.
TEXTMETRIC Metrics(HDC ADC) {
  TEXTMETRIC tm;
  EXPECT_TRUE(GetTextMetrics(ADC, tm));
  return tm;
}

// The width with the font now selected into ADC; the same text gives another number once a
// different font is selected.
int32_t Extent(HDC ADC, std::u16string_view AText) {
  TSize size;
  EXPECT_TRUE(GetTextExtentPoint32(ADC, AText, size));
  return size.cx;
}

TEST(TextFonts, FaceNamesRealiseToTheirFamilies) {
  struct TCase {
    std::u16string_view Face;
    std::u16string_view Family;
  };
  // The table covers faces replaced by another family, faces that keep their own, names in lower
  // case, and an unknown name, which falls back to DejaVu Sans.
  for (const TCase& c : {TCase{u"Segoe UI", u"Open Sans"}, TCase{u"Tahoma", u"DejaVu Sans"},
                         TCase{u"MS Sans Serif", u"DejaVu Sans"}, TCase{u"arial", u"Liberation Sans"},
                         TCase{u"Courier New", u"Liberation Mono"}, TCase{u"No Such Face 123", u"DejaVu Sans"},
                         TCase{u"dejavu serif", u"DejaVu Serif"}, TCase{u"Liberation Serif", u"Liberation Serif"}}) {
    LOGFONT lf;
    lf.lfHeight = -12;
    lf.lfFaceName = c.Face;
    HFONT font = CreateFontIndirect(lf);
    // Copying char16_t into char for the message keeps the name readable only because these names
    // are ASCII.
    EXPECT_EQ(UnicodeString(c.Family), RealizedFontFamily(font)) << std::string(c.Face.begin(), c.Face.end());
    DeleteObject(font);
  }
  EXPECT_EQ(u"", RealizedFontFamily(nullptr));
}

TEST(TextFonts, HeightsFollowTheCellAndTheEm) {
  TTextSurface s(4, 4);
  // Declared outside the block so that the numbers outlast the font, which is deselected and
  // deleted at the block's end.
  TEXTMETRIC em13;
  {
    TSelectedFont font(s.DC(), u"Tahoma", -13);
    em13 = Metrics(s.DC());
  }
  // The em is 13 pixels; the cell is the win ascent and descent at that size, taller than the em.
  EXPECT_EQ(13, em13.tmHeight - em13.tmInternalLeading);
  EXPECT_GT(em13.tmHeight, 13);
  // The cell is split at the baseline: ascent above it, descent below, nothing left over.
  EXPECT_EQ(em13.tmHeight, em13.tmAscent + em13.tmDescent);
  EXPECT_EQ(0, em13.tmExternalLeading);
  EXPECT_EQ(400, em13.tmWeight);
  EXPECT_GT(em13.tmAveCharWidth, 0);
  // The same cell height asked for directly gives the same font.
  TSelectedFont cell(s.DC(), u"Tahoma", em13.tmHeight);
  const TEXTMETRIC back = Metrics(s.DC());
  EXPECT_EQ(em13.tmHeight, back.tmHeight);
  EXPECT_EQ(em13.tmAscent, back.tmAscent);
  EXPECT_EQ(em13.tmInternalLeading, back.tmInternalLeading);
  EXPECT_EQ(em13.tmAveCharWidth, back.tmAveCharWidth);
  // The lambda selects the em font only while it measures, and its local object puts the cell font
  // back on return. So it does not matter which argument is evaluated first.
  EXPECT_EQ(Extent(s.DC(), u"Measure me"), [&] {
    TSelectedFont again(s.DC(), u"Tahoma", -13);
    return Extent(s.DC(), u"Measure me");
  }());
}

TEST(TextMeasuring, ExtentsGrowAndTheLastIsTheWholeText) {
  TTextSurface s(4, 4);
  TSelectedFont font(s.DC(), u"Arial", -14);
  const std::u16string text = u"Wide words, with 123 digits.";
  int32_t previous = 0;
  // Each prefix is measured as a text of its own. Equal widths are allowed, a narrower one is not.
  for (size_t n = 1; n <= text.size(); ++n) {
    const int32_t width = Extent(s.DC(), std::u16string_view(text).substr(0, n));
    EXPECT_GE(width, previous) << n;
    previous = width;
  }
  std::vector<int32_t> dx(text.size());
  int32_t fit = -1;
  TSize size;
  // The limit of 1000 is meant to be wider than the text, so the fit count must be the full
  // length.
  ASSERT_TRUE(GetTextExtentExPoint(s.DC(), text, 1000, &fit, dx.data(), size));
  EXPECT_EQ(static_cast<int32_t>(text.size()), fit);
  // dx[i] is the extent of the first i + 1 code units, so the last entry is the width of the whole
  // text.
  EXPECT_EQ(Extent(s.DC(), text), dx.back());
  EXPECT_EQ(dx.back(), size.cx);
  EXPECT_EQ(Metrics(s.DC()).tmHeight, size.cy);
  for (size_t i = 1; i < dx.size(); ++i) EXPECT_GE(dx[i], dx[i - 1]);

  TSize empty;
  ASSERT_TRUE(GetTextExtentPoint32(s.DC(), u"", empty));
  // Empty text has no width but still the height of a line.
  EXPECT_EQ(TSize(0, Metrics(s.DC()).tmHeight), empty);
}

TEST(TextMeasuring, MeasuringAgainAnswersAsTheFirstTime) {
  // Each font keeps its last measurement: a change of font or text must measure afresh.
  TTextSurface small(4, 4), large(4, 4);
  TSelectedFont smallFont(small.DC(), u"Arial", -14), largeFont(large.DC(), u"Arial", -20);
  // Neighbouring entries differ in ways a careless lookup would miss: the same text twice, the
  // same length with another last character, one character more, then a mere prefix. Comparing
  // only lengths or only beginnings would return a stale width.
  const std::u16string_view texts[] = {u"Caption 1", u"Caption 1", u"Caption 2",  u"Caption 11",
                                       u"Caption",   u"Caption 1", u"\u00C4rger", u"Wide W"};
  // The second round asks for each text again after the others have passed through the same fonts.
  for (int32_t round = 0; round < 2; ++round)
    for (const std::u16string_view text : texts)
      for (HDC dc : {small.DC(), large.DC()}) {
        TSize fresh;
        ASSERT_TRUE(GetTextExtentExPoint(dc, text, 0, nullptr, nullptr, fresh));  // lays the text out
        // Asked twice in a row: the first call follows a layout of the text, the second follows
        // another plain measurement.
        EXPECT_EQ(fresh.cx, Extent(dc, text)) << UTF8Encode(text);
        EXPECT_EQ(fresh.cx, Extent(dc, text)) << UTF8Encode(text);
      }
  EXPECT_LT(Extent(small.DC(), u"Caption 1"), Extent(large.DC(), u"Caption 1"));
  EXPECT_LT(Extent(small.DC(), u"Wide"), Extent(small.DC(), u"Wide W"));
}

TEST(TextMeasuring, TheFitCountIsTheLargestCountThatFits) {
  TTextSurface s(4, 4);
  TSelectedFont font(s.DC(), u"Tahoma", -13);
  const std::u16string text = u"abc def";
  std::vector<int32_t> dx(text.size());
  TSize size;
  ASSERT_TRUE(GetTextExtentExPoint(s.DC(), text, 0, nullptr, dx.data(), size));
  // The limits start below 0 and end one past the full width, so both the empty and the complete
  // fit occur. The call inside writes size again, but GDI reports the extent of the whole text
  // whatever the limit, so the loop's bound holds.
  for (int32_t limit = -1; limit <= size.cx + 1; ++limit) {
    int32_t fit = -1;
    ASSERT_TRUE(GetTextExtentExPoint(s.DC(), text, limit, &fit, nullptr, size));
    // Counts the leading extents within the limit. With extents 6, 13 and 19, a limit of 13 gives
    // 2 and a limit of 12 gives 1; a limit of -1 gives 0.
    int32_t expected = 0;
    while (expected < static_cast<int32_t>(dx.size()) && dx[expected] <= limit) ++expected;
    EXPECT_EQ(expected, fit) << limit;
  }
}

TEST(TextMeasuring, ACutNeverSplitsASurrogatePairOrACombiningSequence) {
  TTextSurface s(4, 4);
  TSelectedFont font(s.DC(), u"Tahoma", -13);
  // "a", U+1F600 (a pair), "e" with a combining acute, "b"; a lone low half at the end.
  const std::u16string text = u"a\U0001F600e\u0301b\xDC00";
  // Seven code units: "a" at 0, the pair at 1 and 2, "e" at 3, its accent at 4, "b" at 5, the lone
  // half at 6.
  std::vector<int32_t> dx(text.size());
  TSize size;
  ASSERT_TRUE(GetTextExtentExPoint(s.DC(), text, 0, nullptr, dx.data(), size));
  EXPECT_EQ(dx[1], dx[2]);  // the pair's low half repeats its extent
  EXPECT_EQ(dx[3], dx[4]);  // so does the combining mark
  for (int32_t limit = 0; limit <= size.cx; ++limit) {
    int32_t fit = -1;
    ASSERT_TRUE(GetTextExtentExPoint(s.DC(), text, limit, &fit, nullptr, size));
    // A count of 2 would cut behind the pair's first half, a count of 4 between "e" and its
    // accent. Because the extents repeat, the largest count that fits goes from 1 to 3 and from 3
    // to 5.
    EXPECT_NE(2, fit) << limit;
    EXPECT_NE(4, fit) << limit;
  }
}

TEST(TextOutput, ExtTextOutDrawsInTheCellAndHonoursItsOptions) {
  TTextSurface s(80, 30);
  TSelectedFont font(s.DC(), u"Tahoma", -13);
  const TEXTMETRIC tm = Metrics(s.DC());
  const int32_t width = Extent(s.DC(), u"Hello");
  ASSERT_TRUE(ExtTextOut(s.DC(), 5, 4, 0, nullptr, u"Hello", nullptr));
  TRect ink = s.Ink();
  EXPECT_GE(ink.Left, 5);
  // One pixel of room beyond the advance width, for a last glyph whose edge reaches over it.
  EXPECT_LE(ink.Right, 5 + width + 1);
  EXPECT_GE(ink.Top, 4);
  EXPECT_LE(ink.Bottom, 4 + tm.tmHeight);
  EXPECT_TRUE(s.At(ink.Left, ink.Top) == kWhite || s.At(ink.Left, ink.Top).rgbReserved == 255);

  // Clipped to a rectangle; the opaque option fills it first.
  s.Fill(kWhite, 80 * 30);
  const TRect clip(5, 4, 12, 30);
  ASSERT_TRUE(ExtTextOut(s.DC(), 5, 4, ETO_CLIPPED, &clip, u"Hello", nullptr));
  ink = s.Ink();
  EXPECT_LE(ink.Right, 12);
  s.Fill(kWhite, 80 * 30);
  // Red is TColor's low byte, so 0x0000FF is red and reads back as the quad {0, 0, 255, 255},
  // which starts with blue.
  SetBkColor(s.DC(), TColor(0x0000FF));
  const TRect area(0, 0, 3, 3);
  // With empty text only the rectangle is filled; the position 10, 10 leaves no mark.
  ASSERT_TRUE(ExtTextOut(s.DC(), 10, 10, ETO_OPAQUE, &area, u"", nullptr));
  EXPECT_EQ((TRGBQuad{0, 0, 255, 255}), s.At(1, 1));
  EXPECT_EQ(area, s.Ink());

  // The opaque background mode fills the text's cells.
  s.Fill(kWhite, 80 * 30);
  SetBkMode(s.DC(), OPAQUE);
  ASSERT_TRUE(ExtTextOut(s.DC(), 5, 4, 0, nullptr, u"Hello", nullptr));
  // In this mode the ink box is the cell itself, advance width by cell height from the given
  // origin, not the bounds of the glyphs.
  EXPECT_EQ(TRect(5, 4, 5 + width, 4 + tm.tmHeight), s.Ink());
  EXPECT_EQ((TRGBQuad{0, 0, 255, 255}), s.At(5, 4));
}

TEST(TextOutput, AdvancesPlaceEachCharacter) {
  TTextSurface s(120, 30);
  TSelectedFont font(s.DC(), u"Tahoma", -13);
  // Given advances replace the font's own, which for an "i" are far narrower than 30.
  const int32_t dx[] = {30, 30, 30};
  ASSERT_TRUE(ExtTextOut(s.DC(), 0, 0, 0, nullptr, u"iii", dx));
  // Three narrow strokes, 30 pixels apart.
  std::vector<int32_t> columns;  // where each run of inked columns starts
  bool wasInked = false;
  for (int32_t x = 0; x < 120; ++x) {
    bool inked = false;
    for (int32_t y = 0; y < 30; ++y) inked = inked || !(s.At(x, y) == kWhite);
    // A run counts where an inked column follows a blank one. Dot and stem of an "i" share their
    // columns, so each letter makes one run.
    if (inked && !wasInked) columns.push_back(x);
    wasInked = inked;
  }
  // Ends the test when the count is wrong, since the next lines index up to columns[2].
  ASSERT_EQ(3u, columns.size());
  EXPECT_EQ(30, columns[1] - columns[0]);
  EXPECT_EQ(30, columns[2] - columns[1]);
}

TEST(TextOutput, TextOnATransparentSurfaceIsPremultiplied) {
  TSurface s(60, 24);
  // All bytes 0: transparent black, the ground on which premultiplied and straight results differ.
  s.Fill(TRGBQuad{}, 60 * 24);
  TSelectedFont font(s.DC(), u"Tahoma", -16);
  SetTextColor(s.DC(), TColor(0x40C0FF));
  SetBkMode(s.DC(), TRANSPARENT);
  ASSERT_TRUE(ExtTextOut(s.DC(), 2, 2, 0, nullptr, u"Wag", nullptr));
  int32_t partial = 0, inked = 0;
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      const TRGBQuad p = s.At(x, y);
      // Premultiplied colour cannot exceed its alpha. The text colour is red 255, green 192, blue
      // 64, so a pixel covered at alpha 128 holds about 128, 96 and 32; stored straight, its red
      // would be 255 and fail here.
      EXPECT_LE(p.rgbRed, p.rgbReserved);
      EXPECT_LE(p.rgbGreen, p.rgbReserved);
      EXPECT_LE(p.rgbBlue, p.rgbReserved);
      inked += p.rgbReserved > 0;
      partial += p.rgbReserved > 0 && p.rgbReserved < 255;
    }
  EXPECT_GT(inked, 0);
  EXPECT_GT(partial, 0);  // grey antialiasing
}

TEST(TextOutput, NonAntialiasedQualityDrawsWholePixels) {
  for (uint8_t quality : {uint8_t{3}, uint8_t{5}}) {  // NONANTIALIASED, CLEARTYPE (grey)
    TTextSurface s(60, 24);
    LOGFONT lf;
    lf.lfHeight = -16;
    lf.lfQuality = quality;
    lf.lfFaceName = u"Tahoma";
    HFONT font = CreateFontIndirect(lf);
    // Selected by hand because TSelectedFont has no way to set the quality; the old font must go
    // back before the deletion below.
    HGDIOBJ old = SelectObject(s.DC(), font);
    ASSERT_TRUE(ExtTextOut(s.DC(), 2, 2, 0, nullptr, u"Wag", nullptr));
    int32_t partial = 0, inked = 0;
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 60; ++x) {
        const TRGBQuad p = s.At(x, y);
        inked += !(p == kWhite);
        // Counts pixels that are neither the white ground nor full black, which are the grey edges
        // of antialiasing.
        partial += !(p == kWhite) && !(p == TRGBQuad{0, 0, 0, 255});
        EXPECT_TRUE(p.rgbRed == p.rgbGreen && p.rgbGreen == p.rgbBlue);  // no coloured fringes
      }
    EXPECT_GT(inked, 0);
    // Compares two truths: quality 3 must leave no grey pixel, quality 5 must leave at least one.
    EXPECT_EQ(quality == 3, partial == 0) << int{quality};
    SelectObject(s.DC(), old);
    DeleteObject(font);
  }
}

TEST(TextOutput, TextOnAnOpaquePictureKeepsItOpaque) {
  TSurface s(60, 24);
  // The surface is not filled first, and the check at the end also covers pixels that no text
  // reaches.
  SetBitmapOpaque(s.Bitmap(), true);
  TSelectedFont font(s.DC(), u"Tahoma", -16, true);
  SetTextColor(s.DC(), TColor(0x40C0FF));
  // Both modes run over the same surface without clearing, so blending glyphs and filling cells
  // must each leave alpha at 255.
  for (int32_t mode : {TRANSPARENT, OPAQUE}) {
    SetBkMode(s.DC(), mode);
    TRect r(0, 0, 60, 24);
    ASSERT_TRUE(ExtTextOut(s.DC(), 2, 2, 0, nullptr, u"Wag", nullptr));
    // The prefix adds an underline, which must keep the alpha as the glyphs do.
    DrawText(s.DC(), u"W&ag", r, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
  }
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 60; ++x) EXPECT_EQ(255, s.At(x, y).rgbReserved) << x << ", " << y;
}

TEST(TextDrawText, CalcRectMeasuresLinesAndWrapping) {
  TTextSurface s(4, 4);
  TSelectedFont font(s.DC(), u"Tahoma", -13);
  const int32_t height = Metrics(s.DC()).tmHeight;
  // The bottom of 2 is less than a line, so the height expected below can only come from the
  // measurement.
  TRect r(0, 0, 1000, 2);
  EXPECT_EQ(height, DrawText(s.DC(), u"one line", r, DT_CALCRECT | DT_SINGLELINE));
  EXPECT_EQ(TRect(0, 0, Extent(s.DC(), u"one line"), height), r);

  struct TCase {
    std::u16string_view Text;
    uint32_t Flags;
    int32_t Width;
    int32_t Lines;
  };
  // Exactly the width of two words: a text that just fits must not wrap before "beta", which makes
  // the 2 lines expected below.
  const int32_t word = Extent(s.DC(), u"alpha beta");
  // CR, LF and CR LF each break once, giving 4 lines, while DT_SINGLELINE ignores a break. A width
  // of 1 puts each word on a line of its own without splitting it. INT32_MAX checks that
  // arithmetic on the right edge does not overflow.
  for (const TCase& c :
       {TCase{u"a\rb\nc\r\nd", 0, 1000, 4}, TCase{u"a\rb", DT_SINGLELINE, 1000, 1},
        TCase{u"alpha beta gamma", DT_WORDBREAK, 1000, 1}, TCase{u"alpha beta gamma", DT_WORDBREAK, word, 2},
        TCase{u"alpha beta gamma", DT_WORDBREAK, 1, 3}, TCase{u"alpha beta gamma", DT_WORDBREAK, INT32_MAX, 1}}) {
    r = TRect(0, 0, c.Width, 2);
    EXPECT_EQ(c.Lines * height, DrawText(s.DC(), c.Text, r, DT_CALCRECT | c.Flags)) << c.Lines;
    EXPECT_EQ(c.Lines * height, r.Bottom);
    if ((c.Flags & DT_WORDBREAK) && c.Lines > 1) {
      // A word wider than the rectangle widens it. With a width of 1 the bound is the extent of
      // "gamma", so that must remain the widest of the three words.
      EXPECT_LE(r.Right, std::max(c.Width, Extent(s.DC(), u"gamma")));
    }
  }
  // Ideographs wrap by Unicode's rules or stay whole; either way the lines are whole cells.
  r = TRect(0, 0, Extent(s.DC(), u"\u6F22\u5B57"), 2);
  const int32_t cjk = DrawText(s.DC(), u"\u6F22\u5B57\u6F22\u5B57\u6F22\u5B57", r, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_GE(cjk, height);
  EXPECT_EQ(0, cjk % height);
  // Tabs expand to stops every eight average widths.
  r = TRect(0, 0, 1000, 2);
  DrawText(s.DC(), u"\tx", r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  // A tab at the line's start leads to the first stop, eight average widths in, and the "x"
  // follows there.
  EXPECT_EQ(8 * Metrics(s.DC()).tmAveCharWidth + Extent(s.DC(), u"x"), r.Right);
}

TEST(TextDrawText, WrappedParagraphsShowAsWhenEachLineIsLaidOutAlone) {
  // A paragraph with an underlined prefix is laid out line by line; the same paragraph without one
  // is shown from the layout that wrapped it. Both must give the same rectangle and, below the
  // first line (where the underline goes), the same pixels.
  const char16_t* const words[] = {u"skin", u"layer", u"of", u"Volume", u"playlist,", u"W", u"caption", u"a", u"\t"};
  // The standard fixes the sequence of mt19937 for a seed. One draw more or less in the loop
  // changes every paragraph after it.
  std::mt19937 random(5);
  for (int n = 0; n < 40; ++n) {
    UnicodeString text = u"x";
    for (int w = 0, count = 5 + static_cast<int>(random() % 25); w < count; ++w) {
      text += random() % 5 == 0 ? u"  " : u" ";
      // The tab is the last word in the array and is left out by taking one from the size; a new
      // word has to go before it.
      text += words[random() % (n % 4 == 0 ? std::size(words) : std::size(words) - 1)];  // a tab in a quarter
    }
    const int32_t width = 40 + static_cast<int32_t>(random() % 160);
    // Alignment changes with n % 3 and background mode with n % 2, so six rounds cover every
    // pairing.
    const uint32_t flags = DT_WORDBREAK | DT_EXPANDTABS | (n % 3 == 0 ? DT_CENTER : n % 3 == 1 ? DT_RIGHT : DT_LEFT);
    TTextSurface plain(220, 240), alone(220, 240);
    for (TTextSurface* s : {&plain, &alone}) {
      SetBkMode(s->DC(), n % 2 ? OPAQUE : TRANSPARENT);
      SetBkColor(s->DC(), TColor(0x80FF80));
    }
    TSelectedFont plainFont(plain.DC(), u"Tahoma", -13), aloneFont(alone.DC(), u"Tahoma", -13);
    TRect plainRect(0, 0, width, 240), aloneRect(0, 0, width, 240);
    // The ampersand stands before the "x" that starts each text, so the underline falls on the
    // first line. It takes no room, and the measured rectangles must agree.
    ASSERT_EQ(DrawText(plain.DC(), text, plainRect, flags | DT_CALCRECT),
              DrawText(alone.DC(), u"&" + text, aloneRect, flags | DT_CALCRECT)) << UTF8Encode(text);
    ASSERT_EQ(plainRect, aloneRect) << UTF8Encode(text);
    // Measuring has overwritten both rectangles. The full width has to be restored, or centred and
    // right-aligned lines would be placed within the narrower measured one.
    plainRect = aloneRect = TRect(0, 0, width, 240);
    DrawText(plain.DC(), text, plainRect, flags);
    DrawText(alone.DC(), u"&" + text, aloneRect, flags);
    // Starts one cell height down, past the line that holds the underline.
    for (int32_t y = Metrics(plain.DC()).tmHeight; y < 240; ++y)
      for (int32_t x = 0; x < 220; ++x)
        ASSERT_EQ(plain.At(x, y), alone.At(x, y)) << UTF8Encode(text) << " at " << x << ", " << y;
  }
}

TEST(TextWrapText, LinesAndPositionsAreThoseDrawTextShows) {
  // Paragraphs of words with runs of spaces, a tab in a quarter, now and then a word wider than the
  // width (broken where it does not fit): the lines are as many as DrawText wraps the paragraph into,
  // and each position stands where the line's text up to it ends.
  const char16_t* const words[] = {u"skin", u"layer", u"of", u"Volume", u"playlist,", u"W", u"caption", u"a",
                                   u"Supercalifragilisticexpialidocious", u"\t"};
  TTextSurface s(4, 4);
  TSelectedFont font(s.DC(), u"Tahoma", -13);
  const int32_t height = Metrics(s.DC()).tmHeight;
  std::mt19937 random(7);
  for (int n = 0; n < 60; ++n) {
    UnicodeString text = u"x";
    // A count of 0 is possible and leaves the single "x", a paragraph of one line.
    for (int w = 0, count = random() % 30; w < count; ++w) {
      text += random() % 5 == 0 ? u"  " : u" ";
      text += words[random() % (n % 4 == 0 ? std::size(words) : std::size(words) - 1)];
    }
    const int32_t width = 40 + static_cast<int32_t>(random() % 200);
    SCOPED_TRACE(UTF8Encode(text) + " in " + std::to_string(width));
    TWrappedText wrapped;
    ASSERT_TRUE(WrapText(s.DC(), text, width, wrapped));
    TRect r(0, 0, width, 2);
    // DrawText returns a height, so the number of wrapped lines times the cell height must equal
    // it.
    EXPECT_EQ(DrawText(s.DC(), text, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX),
              static_cast<int32_t>(wrapped.Starts.size()) * height);
    // X has one entry for each code unit and one more for the position after the last; EndX has
    // one for each line.
    ASSERT_EQ(wrapped.X.size(), text.size() + 1);
    ASSERT_EQ(wrapped.EndX.size(), wrapped.Starts.size());
    EXPECT_EQ(wrapped.Starts[0], 0);
    for (size_t line = 0; line < wrapped.Starts.size(); ++line) {
      const int32_t start = wrapped.Starts[line];
      // A line ends where the next one starts, so trailing spaces belong to the line they end; the
      // last line runs to the end of the text.
      const int32_t end = line + 1 < wrapped.Starts.size() ? wrapped.Starts[line + 1] : static_cast<int32_t>(text.size());
      ASSERT_LT(start, end);
      // Positions are relative to their line and begin again at 0 on each.
      EXPECT_EQ(wrapped.X[static_cast<size_t>(start)], 0);
      // The spaces a wrapped line ends in take no room there: they only never go back.
      int32_t shown = end;
      // Steps back over spaces and tabs at the end of a wrapped line. For "skin  " from 0 to 6,
      // shown becomes 4: positions 1 to 4 are measured, position 5 need only not lie before 4. The
      // last line is not wrapped, so its trailing spaces keep their width.
      if (line + 1 < wrapped.Starts.size())
        while (shown > start && (text[static_cast<size_t>(shown) - 1] == u' ' || text[static_cast<size_t>(shown) - 1] == u'\t'))
          --shown;
      for (int32_t i = start + 1; i < end; ++i) {
        if (i <= shown)
          EXPECT_NEAR(wrapped.X[static_cast<size_t>(i)], Extent(s.DC(), std::u16string_view(text).substr(start, i - start)), 1)
              << "position " << i;
        else
          EXPECT_GE(wrapped.X[static_cast<size_t>(i)], wrapped.X[static_cast<size_t>(i) - 1]) << "position " << i;
      }
      EXPECT_GE(wrapped.EndX[line], wrapped.X[static_cast<size_t>(end) - 1]);
    }
  }
  TWrappedText empty;
  ASSERT_TRUE(WrapText(s.DC(), u"", 100, empty));
  // Even empty text has one line, starting at 0, and one position for the caret.
  EXPECT_EQ(empty.Starts, std::vector<int32_t>{0});
  EXPECT_EQ(empty.X, std::vector<int32_t>{0});
  // A null DC is reported by the return value.
  EXPECT_FALSE(WrapText(nullptr, u"a", 100, empty));
}

TEST(TextParagraph, AKeptParagraphDrawsAsDrawTextDoesAndAnswersWrapTextsPositions) {
  const char16_t* const words[] = {u"skin", u"layer", u"of", u"Volume", u"playlist,", u"W", u"caption", u"a",
                                   u"Supercalifragilisticexpialidocious", u"\t"};
  std::mt19937 random(11);
  // Counts the paragraphs that Draw accepted, since the loop lets some be refused.
  int32_t kept = 0;
  for (int n = 0; n < 40; ++n) {
    UnicodeString text = u"x";
    for (int w = 0, count = random() % 30; w < count; ++w) {
      text += random() % 5 == 0 ? u"  " : u" ";
      // Taking two from the size leaves out both the tab and the very long word, so three quarters
      // of the paragraphs have neither; the order of the last two words matters.
      text += words[random() % (n % 4 == 0 ? std::size(words) : std::size(words) - 2)];
    }
    const int32_t width = 40 + static_cast<int32_t>(random() % 160);
    SCOPED_TRACE(UTF8Encode(text) + " in " + std::to_string(width));
    TTextSurface viaDrawText(220, 240), viaParagraph(220, 240);
    TSelectedFont font1(viaDrawText.DC(), u"Tahoma", -13), font2(viaParagraph.DC(), u"Tahoma", -13);
    TTextParagraph paragraph;
    TWrappedText wrapped, expected;
    ASSERT_TRUE(paragraph.Layout(viaParagraph.DC(), text, width, &wrapped));
    ASSERT_TRUE(WrapText(viaDrawText.DC(), text, width, expected));
    // The positions delivered by Layout must match those of WrapText exactly, without the one
    // pixel of tolerance used when measuring prefixes.
    EXPECT_EQ(wrapped.Starts, expected.Starts);
    EXPECT_EQ(wrapped.X, expected.X);
    EXPECT_EQ(wrapped.EndX, expected.EndX);
    // Clipped to a band, as a memo draws a paragraph half scrolled away.
    TRect drawn(3, 2, 3 + width, 240), band(0, 20, 220, 90);
    // Both DCs get the same clip, and the later comparison covers the whole surface, so ink
    // outside the band fails as well.
    IntersectClipRect(viaDrawText.DC(), band.Left, band.Top, band.Right, band.Bottom);
    IntersectClipRect(viaParagraph.DC(), band.Left, band.Top, band.Right, band.Bottom);
    DrawText(viaDrawText.DC(), text, drawn, DT_WORDBREAK | DT_NOPREFIX);
    // False means nothing was drawn and is accepted only for text with a tab; such a round has no
    // pixels to compare.
    if (!paragraph.Draw(viaParagraph.DC(), drawn)) {
      EXPECT_NE(text.find(u'\t'), UnicodeString::npos) << "only a paragraph DrawText lays out line by line is not kept";
      continue;
    }
    ++kept;
    for (int32_t y = 0; y < 240; ++y)
      for (int32_t x = 0; x < 220; ++x) ASSERT_EQ(viaDrawText.At(x, y), viaParagraph.At(x, y)) << x << ", " << y;
  }
  // Guards against passing by refusal: without this, a Draw that turned down all the paragraphs
  // with tabs and most others could go unnoticed.
  EXPECT_GT(kept, 20);
  // Drawn with another font it draws nothing: the caller draws with DrawText.
  TTextSurface other(50, 50);
  TSelectedFont font(other.DC(), u"Tahoma", -20);
  TTextParagraph paragraph;
  ASSERT_TRUE(paragraph.Layout(other.DC(), u"words", 40));
  // Selected after Layout, so the DC no longer has the font the paragraph was laid out with.
  TSelectedFont smaller(other.DC(), u"Tahoma", -13);
  EXPECT_FALSE(paragraph.Draw(other.DC(), TRect(0, 0, 50, 50)));
}

TEST(TextShaped, AKeptLineMeasuresFitsAndDrawsAsExtTextOut) {
  // Plain Latin, a combining accent with a surrogate pair, right-to-left Hebrew beside Latin, and
  // spaces that advance without ink.
  for (const std::u16string_view text : {u"Volume", u"Te\u0301st \U0001F600 fin", u"\u05E9\u05DC\u05D5\u05DD abc", u"  "}) {
    for (const int32_t mode : {TRANSPARENT, OPAQUE}) {
      SCOPED_TRACE(UTF8Encode(text) + (mode == OPAQUE ? " opaque" : " transparent"));
      TTextSurface viaExtTextOut(120, 30), viaShaped(120, 30);
      // Italic, because slanted glyphs can reach beyond their cells, where the two routes could
      // differ in what they clip or fill.
      TSelectedFont font1(viaExtTextOut.DC(), u"Tahoma", -13, true), font2(viaShaped.DC(), u"Tahoma", -13, true);
      for (HDC dc : {viaExtTextOut.DC(), viaShaped.DC()}) {
        SetBkMode(dc, mode);
        SetBkColor(dc, TColor(0x00FFFF));
      }
      TShapedText shaped;
      ASSERT_TRUE(shaped.Shape(viaShaped.DC(), text));
      TSize size;
      GetTextExtentPoint32(viaExtTextOut.DC(), text, size);
      EXPECT_EQ(shaped.Width(), size.cx);
      // From no room at all to more than the text needs, so that empty, partial and full fits are
      // compared.
      for (const int32_t extent : {0, 5, 20, 40, 1000}) {
        int32_t fit = 0;
        GetTextExtentExPoint(viaExtTextOut.DC(), text, extent, &fit, nullptr, size);
        EXPECT_EQ(shaped.Fit(extent), fit) << extent;
      }
      // Begins left of and above the text's origin at 6, 5 and cuts off at 40, so a longer text is
      // clipped in the middle.
      const TRect clip(4, 2, 40, 28);
      ExtTextOut(viaExtTextOut.DC(), 6, 5, ETO_CLIPPED, &clip, text, nullptr);
      ASSERT_TRUE(shaped.Draw(viaShaped.DC(), 6, 5, clip));
      for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 120; ++x) ASSERT_EQ(viaExtTextOut.At(x, y), viaShaped.At(x, y)) << x << ", " << y;
    }
  }
  // Drawn with another font it draws nothing: the caller draws another way.
  TTextSurface other(50, 50);
  TSelectedFont font(other.DC(), u"Tahoma", -20);
  TShapedText shaped;
  ASSERT_TRUE(shaped.Shape(other.DC(), u"words"));
  EXPECT_EQ(TextFontIdentity(other.DC()), TextFontIdentity(other.DC()));
  // Kept for comparison only; the pointer identifies a font and is not read through.
  const void* large = TextFontIdentity(other.DC());
  TSelectedFont smaller(other.DC(), u"Tahoma", -13);
  EXPECT_NE(TextFontIdentity(other.DC()), large);
  EXPECT_FALSE(shaped.Draw(other.DC(), 0, 0, TRect(0, 0, 50, 50)));
}

TEST(TextDrawText, AlignmentPlacesTheText) {
  TTextSurface s(200, 60);
  TSelectedFont font(s.DC(), u"Tahoma", -13);
  const TEXTMETRIC tm = Metrics(s.DC());
  const int32_t width = Extent(s.DC(), u"Hi");
  struct TCase {
    uint32_t Flags;
    TRect Cell;
  };
  // 180 wide and 50 high. Centred text starts at 10 + (180 - width) / 2, the same as (200 - width)
  // / 2 below; a cell 16 high would begin at 5 + (50 - 16) / 2 = 22.
  const TRect r(10, 5, 190, 55);
  for (const TCase& c :
       {TCase{DT_LEFT | DT_TOP, TRect(10, 5, 10 + width, 5 + tm.tmHeight)},
        TCase{DT_RIGHT | DT_BOTTOM, TRect(190 - width, 55 - tm.tmHeight, 190, 55)},
        TCase{DT_CENTER | DT_VCENTER, TRect((200 - width) / 2, 5 + (50 - tm.tmHeight) / 2, (200 - width) / 2 + width,
                                            5 + (50 - tm.tmHeight) / 2 + tm.tmHeight)}}) {
    s.Fill(kWhite, 200 * 60);
    // The opaque mode paints the whole cell, so Ink returns the cell and the placement can be
    // checked without knowing the glyphs' shapes.
    SetBkMode(s.DC(), OPAQUE);
    SetBkColor(s.DC(), TColor(0xFF0000));
    TRect rect = r;
    DrawText(s.DC(), u"Hi", rect, c.Flags | DT_SINGLELINE);
    EXPECT_EQ(c.Cell, s.Ink()) << c.Flags;
  }
}

TEST(TextDrawText, PrefixesUnderlineTheNextCharacter) {
  TTextSurface s(100, 30);
  TSelectedFont font(s.DC(), u"Tahoma", -13);
  TRect r(0, 0, 100, 30);
  // Clears the surface before drawing, so each mask shows one text alone, and leaves that drawing
  // in place for Ink. DrawText gets a copy of r and cannot change it for the next call.
  auto draw = [&](std::u16string_view AText, uint32_t AFlags) {
    s.Fill(kWhite, 100 * 30);
    TRect rect = r;
    DrawText(s.DC(), AText, rect, AFlags | DT_SINGLELINE);
    std::string mask = s.Mask(r, kWhite);
    return mask;
  };
  const std::string plain = draw(u"ab", DT_NOPREFIX);
  const std::string underlined = draw(u"a&b", 0);
  EXPECT_NE(plain, underlined);
  // DT_HIDEPREFIX still removes the ampersand but leaves out the line, so nothing differs from the
  // bare text.
  EXPECT_EQ(plain, draw(u"a&b", DT_HIDEPREFIX));
  EXPECT_EQ(draw(u"a&b", DT_NOPREFIX), draw(u"a&b", DT_NOPREFIX));
  EXPECT_NE(plain, draw(u"a&b", DT_NOPREFIX));  // the ampersand shows
  // A doubled ampersand stands for one that is shown.
  EXPECT_EQ(draw(u"a&", DT_NOPREFIX), draw(u"a&&", 0));
  // The underline alone: below the text, under "b" only.
  draw(u"a&b", DT_PREFIXONLY);
  const TRect line = s.Ink();
  const TEXTMETRIC tm = Metrics(s.DC());
  EXPECT_FALSE(line.IsEmpty());
  // The text's top is at 0, so tmAscent is the row of the baseline and the line must not start
  // above it.
  EXPECT_GE(line.Top, tm.tmAscent);
  EXPECT_GE(line.Left, Extent(s.DC(), u"a"));
  EXPECT_LE(line.Right, Extent(s.DC(), u"ab") + 1);
}

TEST(TextDrawText, EndEllipsisCutsToTheRectangle) {
  TTextSurface s(200, 30);
  TSelectedFont font(s.DC(), u"Tahoma", -13);
  const int32_t ellipsis = Extent(s.DC(), u"\u2026");
  // One pixel too narrow for the ellipsis itself, room for it and little else, and room for some
  // of the caption.
  for (int32_t width : {ellipsis - 1, ellipsis + 10, 60}) {
    s.Fill(kWhite, 200 * 30);
    TRect r(0, 0, width, 30);
    // Measuring writes its result into the rectangle, so it gets a copy and the drawing keeps the
    // original.
    TRect calc = r;
    DrawText(s.DC(), u"A long caption that does not fit", calc, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
    DrawText(s.DC(), u"A long caption that does not fit", r, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LE(s.Ink().Right, width) << width;
    // Below the ellipsis's own width the measured rectangle may be wider than the one given, so
    // only the drawn ink is held to the limit there.
    if (width > ellipsis) {
      EXPECT_LE(calc.Right, width) << width;
    }
  }
}

}  // namespace
