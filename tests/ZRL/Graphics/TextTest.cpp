/*
 * Checks the text helpers and the layout cache by comparing pixels. A small bitmap is cleared, one
 * call draws on it, and the resulting colours are compared with those from plain GDI-style calls
 * or from the uncached helper. Expected positions and sizes come from measuring the same font on
 * the same device context, so no glyph width is written down here. The cache tests also read its
 * counters, because a cache that laid text out at every draw would still give the right pixels.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/System/NumberText.h"
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"

namespace {

constexpr TRGBQuad kWhite{255, 255, 255, 255};
// TColor keeps blue in its high byte while TRGBQuad begins with blue, so this colour reads back
// from the picture as {255, 0, 0, 255}.
constexpr TColor kBlue{0xFF0000};

// A white 32-bit picture with black text in the transparent mode, in a fixed font.
class TTextTarget {
 public:
  explicit TTextTarget(int32_t AWidth = 120, int32_t AHeight = 40, bool AItalic = false)
      : FBitmap(MakeOwned<TZRLBitmap>(AWidth, AHeight, pf32bit)) {
    TCanvas* canvas = FBitmap->Canvas();
    canvas->Font()->SetName(u"Tahoma");
    // A negative height asks for the character height without internal leading, so tests take the
    // real line height from the text metrics and do not assume 13.
    canvas->Font()->SetHeight(-13);
    if (AItalic) canvas->Font()->SetStyle(TFontStyles{fsItalic});
    canvas->Font()->SetColor(TColor(0));
    Clear();
    canvas->Brush()->SetStyle(bsClear);
  }
  HDC DC() { return FBitmap->Canvas()->Handle(); }
  TFont* Font() { return FBitmap->Canvas()->Font(); }
  void Clear() { zrFillRect(DC(), TRect(0, 0, FBitmap->Width(), FBitmap->Height()), clWhite); }
  TRGBColors Colors() {
    TRGBColors colors;
    zrGetBitmapColors(FBitmap.get(), colors);
    return colors;
  }
  // Pixels lie row by row from the top: on a picture 200 wide, (10, 2) is element 410. The whole
  // picture is read again for one pixel, and it shows whatever the last draw left.
  TRGBQuad At(int32_t X, int32_t Y) { return Colors()[Y * FBitmap->Width() + X]; }
  // The pixels after ADraw on a cleared picture.
  TRGBColors Drawn(const std::function<void(HDC)>& ADraw) {
    // Clearing first makes two results comparable, since nothing of an earlier draw can show
    // through. The picture keeps the drawing afterwards, so At can inspect it.
    Clear();
    ADraw(DC());
    return Colors();
  }
  // The plain extent in the canvas font as it is now; the italic allowance that the helpers add is
  // not part of it.
  int32_t Width(std::u16string_view AText) {
    TSize size;
    GetTextExtentPoint32(DC(), AText, size);
    return size.cx;
  }

 private:
  TOwned<TZRLBitmap> FBitmap;
};

TEXTMETRIC Metrics(HDC DC) {
  TEXTMETRIC tm;
  GetTextMetrics(DC, tm);
  return tm;
}

TEST(TextHelpers, TextSizeMeasuresOnlyThePartInsideTheText) {
  TTextTarget t;
  const std::u16string text = u"Hello";
  const int32_t height = Metrics(t.DC()).tmHeight;
  struct TCase {
    int32_t Start;
    int32_t Length;
    std::u16string_view Part;
  };
  // Start counts from 1 and the part is what remains of Start..Start+Length-1 inside the text.
  // {-5, 8} spans -5 to 2, which leaves characters 1 and 2, "He"; {-5, 3} ends at -3 and leaves
  // nothing. The INT32_MAX cases would overflow a 32-bit sum of start and length.
  for (const TCase& c : {TCase{1, 5, u"Hello"}, TCase{2, 3, u"ell"}, TCase{4, 100, u"lo"}, TCase{0, 3, u"He"},
                         TCase{-5, 8, u"He"}, TCase{-5, 3, u""}, TCase{6, 2, u""}, TCase{99, 2, u""}, TCase{2, 0, u""},
                         TCase{2, -3, u""}, TCase{1, INT32_MAX, u"Hello"}, TCase{INT32_MAX, INT32_MAX, u""}}) {
    TSize size;
    zrTextSize(t.DC(), text, c.Start, c.Length, size);
    // An empty part measures zero in both directions, not zero wide and one line high.
    const TSize expected = c.Part.empty() ? TSize() : TSize(t.Width(c.Part), height);
    EXPECT_EQ(expected, size) << c.Start << ", " << c.Length;
    // The overload that takes a font gets no device context from the caller, yet must agree with
    // the other one.
    TSize byFont;
    zrTextSize(t.Font(), text, c.Start, c.Length, byFont);
    EXPECT_EQ(expected, byFont) << c.Start << ", " << c.Length;
  }
  EXPECT_EQ(height, zrTextHeight(t.DC()));
  EXPECT_EQ(height, zrTextHeight(t.Font()));
}

TEST(TextHelpers, ItalicAddsHalfTheAverageWidth) {
  TTextTarget t(120, 40, true);
  const TEXTMETRIC tm = Metrics(t.DC());
  // Without a real italic font the sums below would prove nothing, so the test stops here.
  ASSERT_TRUE(tm.tmItalic);
  TSize size;
  zrTextSize(t.DC(), u"Slanted", 1, 7, size);
  // The allowance is an integer half: an average width of 5 adds 2. It makes room for the slant of
  // the last glyph, which leans past the plain extent.
  EXPECT_EQ(t.Width(u"Slanted") + tm.tmAveCharWidth / 2, size.cx);
  zrCalcTextSize(t.DC(), u"Slanted", DT_SINGLELINE, 1000, size);
  EXPECT_EQ(t.Width(u"Slanted") + tm.tmAveCharWidth / 2, size.cx);
}

TEST(TextHelpers, CalcTextSizeWrapsAndMeasuresOneLine) {
  TTextTarget t;
  const int32_t height = Metrics(t.DC()).tmHeight;
  TSize size;
  zrCalcTextSize(t.DC(), u"A caption", DT_SINGLELINE, 1000, size);
  EXPECT_EQ(TSize(t.Width(u"A caption"), height), size);
  zrCalcTextSize(t.Font(), u"A caption", DT_SINGLELINE, 1000, size);
  EXPECT_EQ(TSize(t.Width(u"A caption"), height), size);
  // Narrower than the text, word breaking adds lines.
  zrCalcTextSize(t.DC(), u"one two three four", DT_WORDBREAK, t.Width(u"one two"), size);
  // The width holds "one two" and no more words, so at least two lines are needed. Their exact
  // number depends on the font, hence a lower bound and a check for whole lines.
  EXPECT_GE(size.cy, 2 * height);
  EXPECT_EQ(0, size.cy % height);
  EXPECT_LE(size.cx, t.Width(u"one two"));
}

TEST(TextHelpers, DrawTextTakesThePathItsFlagsNeed) {
  TTextTarget t;
  const TRect r(2, 2, 118, 38);
  // The expected picture for texts that need DrawText. It gets a copy of the rectangle because
  // DrawText may write to the one it is given.
  auto direct = [&](std::u16string_view AText, uint32_t AFlags) {
    return t.Drawn([&](HDC DC) {
      TRect rect = r;
      DrawText(DC, AText, rect, AFlags);
    });
  };
  // The expected picture for the simple path: left and top aligned, with no ellipsis.
  auto aligned = [&](std::u16string_view AText) {
    return t.Drawn([&](HDC DC) { zrDrawAlignedText(DC, AText, r, taLeftJustify, taAlignTop, false); });
  };
  struct TCase {
    std::u16string_view Text;
    uint32_t Flags;
    uint32_t DrawTextFlags;  // 0: the aligned path
  };
  // Tabs, external leading, prefix flags and word breaking need DrawText, and so does an ampersand
  // unless DT_NOPREFIX is given. DT_SINGLELINE is added where the text stays on one line, but not
  // with DT_WORDBREAK, which it would defeat.
  for (const TCase& c : {
           TCase{u"one\rtwo", 0, DT_TOP},
           TCase{u"wrap me please", DT_WORDBREAK, DT_WORDBREAK},
           TCase{u"a\tb", DT_EXPANDTABS, DT_EXPANDTABS | DT_SINGLELINE},
           TCase{u"lead", DT_EXTERNALLEADING, DT_EXTERNALLEADING | DT_SINGLELINE},
           TCase{u"a&b", DT_HIDEPREFIX, DT_HIDEPREFIX | DT_SINGLELINE},
           TCase{u"a&b", DT_PREFIXONLY, DT_PREFIXONLY | DT_SINGLELINE},
           TCase{u"a&b", 0, DT_SINGLELINE},
           TCase{u"a&b", DT_NOPREFIX, 0},
           TCase{u"plain", 0, 0},
       }) {
    const TRGBColors drawn = t.Drawn([&](HDC DC) { zrDrawText(DC, c.Text, r, c.Flags); });
    const TRGBColors expected = c.DrawTextFlags ? direct(c.Text, c.DrawTextFlags) : aligned(c.Text);
    EXPECT_TRUE(drawn == expected) << c.Flags;
  }
  // "a&b" through DrawText underlines "b"; with DT_NOPREFIX the ampersand shows as it stands.
  const TRGBColors underlined = t.Drawn([&](HDC DC) { zrDrawText(DC, u"a&b", r, 0); });
  const TRGBColors literal = t.Drawn([&](HDC DC) { zrDrawText(DC, u"a&b", r, DT_NOPREFIX); });
  // "ab" without a prefix has the same glyphs as the underlined picture, so the underline is what
  // tells the two apart.
  const TRGBColors plain = t.Drawn([&](HDC DC) { ExtTextOut(DC, r.Left, r.Top, 0, nullptr, u"ab", nullptr); });
  EXPECT_FALSE(underlined == literal);
  EXPECT_FALSE(underlined == plain);
  EXPECT_TRUE(literal == t.Drawn([&](HDC DC) { ExtTextOut(DC, r.Left, r.Top, ETO_CLIPPED, &r, u"a&b", nullptr); }));
  // An empty rectangle draws nothing.
  EXPECT_TRUE(t.Drawn([&](HDC) {}) == t.Drawn([&](HDC DC) { zrDrawText(DC, u"x\ry", TRect(2, 2, 2, 30), 0); }));
}

TEST(TextHelpers, EndEllipsisCutsToFit) {
  TTextTarget t;
  const std::u16string text = u"A caption far too long";
  const int32_t ellipsis = t.Width(zrEndEllipsis);
  // The first two widths are too small even for the ellipsis, the third holds it exactly, and the
  // others leave room for text. With an ellipsis 9 wide they would be 1, 8, 9, 24 and 70.
  for (int32_t width : {1, ellipsis - 1, ellipsis, ellipsis + 15, 70}) {
    const TRect r(4, 4, 4 + width, 30);
    // What must be drawn: as many characters as fit beside the ellipsis, then "…".
    int32_t fit = 0;
    TSize size;
    // The ellipsis takes its share first: of 70 pixels, an ellipsis 9 wide leaves 61 for
    // characters. The maximum with 0 keeps the limit from going negative in the narrow cases.
    GetTextExtentExPoint(t.DC(), text, std::max(0, width - ellipsis), &fit, nullptr, size);
    const std::u16string cut = text.substr(0, fit) + std::u16string(zrEndEllipsis);
    // An ellipsis wider than the rectangle is still drawn whole and cut by the clip, so the bound
    // is the larger of the two widths.
    EXPECT_LE(t.Width(cut), std::max(width, ellipsis)) << width;
    if (width < ellipsis) {
      EXPECT_EQ(0, fit);
    }
    const TRGBColors drawn = t.Drawn([&](HDC DC) { zrDrawAlignedText(DC, text, r, taLeftJustify, taAlignTop, true); });
    EXPECT_TRUE(drawn == t.Drawn([&](HDC DC) { ExtTextOut(DC, r.Left, r.Top, ETO_CLIPPED, &r, cut, nullptr); }))
        << width;
  }
}

TEST(TextHelpers, AlignedTextPositions) {
  TTextTarget t(200, 60);
  const TEXTMETRIC tm = Metrics(t.DC());
  const std::u16string text = u"Placed";
  const int32_t w = t.Width(text), h = tm.tmHeight;
  const TRect r(10, 5, 190, 55);
  struct TCase {
    TAlignment H;
    TVerticalAlignment V;
    TPoint At;
  };
  // Centring halves the sum of the edges less the text size: (10 + 190 - w) / 2 across and (5 + 55
  // - h) / 2 down. A text 41 wide starts at 79, as the odd pixel is dropped.
  for (const TCase& c : {TCase{taRightJustify, taAlignBottom, TPoint(190 - w, 55 - h)},
                         TCase{taCenter, taVerticalCenter, TPoint((200 - w) / 2, (60 - h) / 2)},
                         TCase{taLeftJustify, taVerticalCenter, TPoint(10, (60 - h) / 2)},
                         TCase{taCenter, taAlignTop, TPoint((200 - w) / 2, 5)}}) {
    const TRGBColors drawn = t.Drawn([&](HDC DC) { zrDrawAlignedText(DC, text, r, c.H, c.V, false); });
    EXPECT_TRUE(drawn == t.Drawn([&](HDC DC) { ExtTextOut(DC, c.At.X, c.At.Y, ETO_CLIPPED, &r, text, nullptr); }))
        << c.At.X << ", " << c.At.Y;
  }
  // A rectangle smaller than the text: centred text starts left of and above it unless prevented.
  const TRect small(40, 20, 40 + w / 2, 20 + h / 2);
  // For a text of 40 by 16 the rectangle is 40..60 by 20..28, and the centred origin is (30, 16),
  // outside it on both axes. The clip then shows the middle of the text.
  const TPoint centred((small.Left + small.Right - w) / 2, (small.Top + small.Bottom - h) / 2);
  const TRGBColors free =
      t.Drawn([&](HDC DC) { zrDrawAlignedText(DC, text, small, taCenter, taVerticalCenter, false, false); });
  EXPECT_TRUE(free ==
              t.Drawn([&](HDC DC) { ExtTextOut(DC, centred.X, centred.Y, ETO_CLIPPED, &small, text, nullptr); }));
  // The last argument holds the origin at the top left corner, so the beginning of the text stays
  // visible.
  const TRGBColors kept =
      t.Drawn([&](HDC DC) { zrDrawAlignedText(DC, text, small, taCenter, taVerticalCenter, false, true); });
  EXPECT_TRUE(kept ==
              t.Drawn([&](HDC DC) { ExtTextOut(DC, small.Left, small.Top, ETO_CLIPPED, &small, text, nullptr); }));
}

TEST(TextHelpers, HighlightSpansTheMeasuredCharacters) {
  TTextTarget t(200, 30);
  const std::u16string text = u"abcdefgh";
  const TRect r(10, 2, 190, 28);
  // Set on the device context itself and different from the font's black, so a helper that put
  // back a default colour would be noticed below.
  SetTextColor(t.DC(), TColor(0x123456));
  t.Drawn([&](HDC DC) { zrDrawHighlightedText(DC, text, r, taLeftJustify, taAlignTop, false, 2, 5, kBlue, clWhite); });
  // Start and finish are character boundaries counted from 0: 2 and 5 highlight "cde". The fill
  // therefore begins after "ab" and ends after "abcde".
  const int32_t left = 10 + t.Width(u"ab"), right = 10 + t.Width(u"abcde");
  // The fill covers exactly those columns over R's height (its top row has no glyph).
  for (int32_t x = 0; x < 200; ++x) {
    const bool inside = x >= left && x < right;
    EXPECT_EQ(inside, t.At(x, r.Top) == (TRGBQuad{255, 0, 0, 255})) << x;
    EXPECT_EQ(inside, t.At(x, r.Bottom - 1) == (TRGBQuad{255, 0, 0, 255})) << x;
  }
  EXPECT_EQ(kWhite, t.At(left, r.Top - 1));
  // The clip and the text colour are as they were.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn answers 0 when the context has no clip region, which was the state before drawing.
  // The region made here just receives a copy and has to be deleted by the test.
  EXPECT_EQ(0, GetClipRgn(t.DC(), region));
  DeleteObject(region);
  EXPECT_EQ(TColor(0x123456), GetTextColor(t.DC()));

  // A finish past the cut highlights only up to the characters kept.
  const int32_t ellipsis = t.Width(zrEndEllipsis);
  // Room for "abc" and the ellipsis, so the finish of 8 is brought back to 3 and the fill covers
  // "bc". The last column of "c" is blue and the next one, where the ellipsis starts, stays white.
  const TRect narrow(10, 2, 10 + t.Width(u"abc") + ellipsis, 28);
  t.Drawn(
      [&](HDC DC) { zrDrawHighlightedText(DC, text, narrow, taLeftJustify, taAlignTop, true, 1, 8, kBlue, clWhite); });
  EXPECT_TRUE(t.At(10 + t.Width(u"abc") - 1, 2) == (TRGBQuad{255, 0, 0, 255}));
  EXPECT_EQ(kWhite, t.At(10 + t.Width(u"abc"), 2));
}

}  // namespace

// ---- The layout cache ----

TEST(TextLayoutCache, DrawsWhatAlignedTextDrawsForFittingAndCutTexts) {
  struct TCase {
    std::u16string_view Text;
    int32_t Width;
    TAlignment Alignment;
    bool Italic;
  };
  // Besides plain fitting and cut texts there are letters with combining accents, where one
  // visible character takes two code units, right-to-left letters mixed with Latin, and a width of
  // 2 that cannot hold one glyph.
  for (const TCase& c : {TCase{u"Hello", 100, taLeftJustify, false}, TCase{u"Hello", 100, taRightJustify, true},
                         TCase{u"Hello", 100, taCenter, false}, TCase{u"The quick brown fox jumps", 60, taLeftJustify, false},
                         TCase{u"The quick brown fox jumps", 60, taRightJustify, true},
                         TCase{u"e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301", 25, taLeftJustify, false},
                         TCase{u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD wide text", 50, taCenter, false},
                         TCase{u"W", 2, taLeftJustify, false}}) {
    SCOPED_TRACE(::testing::Message() << c.Width << " wide, alignment " << int(c.Alignment) << (c.Italic ? ", italic" : ""));
    TTextTarget t(120, 30, c.Italic);
    const TRect r(5, 3, 5 + c.Width, 27);
    TZRLTextLayoutCache cache;
    const TRGBColors expected = t.Drawn([&](HDC DC) { zrDrawAlignedText(DC, c.Text, r, c.Alignment, taVerticalCenter, true); });
    // The cache is new for every case, so the first draw must lay the text out and the second must
    // reuse it. Both are compared, because a kept layout could be placed differently from a fresh
    // one.
    EXPECT_EQ(t.Drawn([&](HDC DC) { cache.DrawAligned(DC, nullptr, 0, c.Text, r, c.Alignment, taVerticalCenter); }), expected)
        << "made";
    EXPECT_EQ(t.Drawn([&](HDC DC) { cache.DrawAligned(DC, nullptr, 0, c.Text, r, c.Alignment, taVerticalCenter); }), expected)
        << "kept";
    EXPECT_EQ(cache.Misses(), 1u);
    EXPECT_EQ(cache.Hits(), 1u);
  }
}

TEST(TextLayoutCache, ACellIsLaidOutAgainOnlyWhenItsTextFontOrWidthChanges) {
  TTextTarget t(200, 30);
  TZRLTextLayoutCache cache;
  // Its address identifies the owner; the value is not used.
  int cell = 0;
  const std::u16string longText = u"A text far too long for the narrow cell";
  // Draws through the cache and answers whether it drew what the uncached helper draws.
  const auto drawsRight = [&](std::u16string_view AText, int32_t AWidth) {
    const TRect r(0, 0, AWidth, 30);
    const TRGBColors expected = t.Drawn([&](HDC DC) { zrDrawAlignedText(DC, AText, r, taLeftJustify, taVerticalCenter, true); });
    return t.Drawn([&](HDC DC) { cache.DrawAligned(DC, &cell, 1, AText, r, taLeftJustify, taVerticalCenter); }) == expected;
  };
  struct TStep {
    const char* What;
    std::u16string_view Text;
    int32_t Width;
    bool Bold;
    uint64_t Misses;
  };
  // Misses are running totals. Going from 150 to 190 costs nothing because an uncut layout does
  // not depend on the width, while a cut text is laid out again at 40 after 60 since fewer
  // characters fit.
  for (const TStep& step : {TStep{"first", u"Hello", 150, false, 1}, TStep{"again", u"Hello", 150, false, 1},
                            TStep{"wider, still fits", u"Hello", 190, false, 1}, TStep{"another text", u"World", 190, false, 2},
                            TStep{"bold", u"World", 190, true, 3}, TStep{"cut", longText, 60, false, 4},
                            TStep{"cut again", longText, 60, false, 4}, TStep{"cut narrower", longText, 40, false, 5}}) {
    // Set before both draws, so the helper and the cache see the same font.
    t.Font()->SetStyle(step.Bold ? TFontStyles{fsBold} : TFontStyles{});
    EXPECT_TRUE(drawsRight(step.Text, step.Width)) << step.What;
    EXPECT_EQ(cache.Misses(), step.Misses) << step.What;
    // The cell's earlier layouts went as its text, font or width changed: one entry, one cell.
    EXPECT_EQ(cache.Count(), 1u) << step.What;
    EXPECT_EQ(cache.CellCount(), 1u) << step.What;
  }
}

TEST(TextLayoutCache, StaysWithinItsBoundDroppingTheLeastRecentlyUsed) {
  TTextTarget t;
  TZRLTextLayoutCache cache(8);
  const TRect r(0, 0, 120, 40);
  const auto draw = [&](int32_t ACell, std::u16string_view AText) {
    cache.DrawAligned(t.DC(), &cache, ACell, AText, r, taLeftJustify, taVerticalCenter);
  };
  for (int32_t i = 0; i < 40; ++i) {
    draw(i, u"text " + IntToStr(i));
    draw(100, u"kept");  // used at every step: never the least recently used
    EXPECT_LE(cache.Count(), 8u);
    // The loop uses 41 different cells, more than the 32 records that 4 * 8 allows, so cell
    // records have to be dropped as well as layouts.
    EXPECT_LE(cache.CellCount(), 4 * cache.Capacity());
  }
  // 40 numbered texts and one miss for "kept", which must hit on the other 39 draws.
  EXPECT_EQ(cache.Misses(), 41u);
  const uint64_t misses = cache.Misses();
  // The newest numbered text is a hit. "text 0" was pushed out long ago and gives the one extra
  // miss.
  draw(39, u"text 39");
  draw(0, u"text 0");
  EXPECT_EQ(cache.Misses(), misses + 1) << "the recent text is kept, the first went";
}

TEST(TextLayoutCache, ATextSharedByCellsStaysWhileOneShowsItAndAForgottenOwnerLeavesNoRecord) {
  TTextTarget t;
  TZRLTextLayoutCache cache;
  const TRect r(0, 0, 120, 40);
  // Two owners told apart by address, both using cell 0.
  int first = 0, second = 0;
  const auto draw = [&](const void* AOwner, std::u16string_view AText) {
    cache.DrawAligned(t.DC(), AOwner, 0, AText, r, taLeftJustify, taVerticalCenter);
  };
  draw(&first, u"True");
  draw(&second, u"True");
  EXPECT_EQ(cache.Misses(), 1u) << "shared";
  // The first cell moves on to a second layout, but "True" must survive because the other cell
  // refers to it.
  draw(&first, u"False");
  EXPECT_EQ(cache.Count(), 2u) << "the second cell still shows True";
  cache.Forget(&second);
  EXPECT_EQ(cache.CellCount(), 1u);
  // No new miss: forgetting the second owner removed its cell record, not the layout. "False"
  // loses its last cell here and is dropped, which leaves one entry.
  draw(&first, u"True");
  EXPECT_EQ(cache.Misses(), 2u) << "a forgotten cell's text stays for others";
  EXPECT_EQ(cache.Count(), 1u) << "False went with the first cell's change";
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_EQ(cache.CellCount(), 0u);
}
