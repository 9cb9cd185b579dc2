#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Platform/Graphics/Text.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.TextLayout.h"

namespace {

constexpr int32_t kRowHeight = 16;

// Fixed character widths: a space 5, the ellipsis 6, "i" 1, anything else 10; every text 16 high.
// Each measured text is noted in AMeasured when given.
class TFixedWidthCalculator : public TZRLTextLayoutCalculator {
  ZRL_CLASS(TFixedWidthCalculator, TZRLTextLayoutCalculator)
 public:
  TFixedWidthCalculator(TZRLTextLayout* AOwner, int32_t AWidth, int32_t AHeight, std::vector<std::string>* AMeasured)
      : TZRLTextLayoutCalculator(AOwner, AWidth, AHeight), FMeasured(AMeasured) {}

 protected:
  void MeasureText(std::u16string_view AText, TSize& ASize, std::vector<int32_t>* ACharacterWidths) override {
    if (FMeasured) FMeasured->push_back(UTF8Encode(AText));
    ASize = TSize(0, kRowHeight);
    if (ACharacterWidths) ACharacterWidths->clear();
    for (Char c : AText) {
      const int32_t width = c == u' ' ? 5 : c == u'\u2026' ? 6 : c == u'i' ? 1 : 10;
      ASize.cx += width;
      if (ACharacterWidths) ACharacterWidths->push_back(width);
    }
  }

 private:
  std::vector<std::string>* FMeasured;
};

class TFixedWidthLayout : public TZRLTextLayout {
  ZRL_CLASS(TFixedWidthLayout, TZRLTextLayout)
 public:
  using inherited::inherited;
  // Every text the calculations measured, in order.
  std::vector<std::string> Measured;

 protected:
  TOwned<TZRLTextLayoutCalculator> CreateLayoutCalculator(int32_t AWidth, int32_t AHeight) override {
    return MakeOwned<TFixedWidthCalculator>(this, AWidth, AHeight, &Measured);
  }
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TFixedWidthCalculator)
ZRL_IMPLEMENT_CLASS(TFixedWidthLayout)

namespace {

// Each row as its visible blocks: "text[left,right]" ("_" for a space, the characters drawn for
// text), with the row's top in front.
std::vector<std::string> Rows(TZRLTextLayout& ALayout) {
  ALayout.Calculate();
  std::vector<std::string> result;
  for (TZRLTextLayoutBlock* row : *ALayout.Rows()) {
    std::string line = std::to_string(row->Bounds().Top) + ":";
    for (TZRLTextLayoutBlock* block : *static_cast<TZRLTextLayoutRow*>(row)->Blocks()) {
      if (block->IsMeta()) continue;
      std::string text = "_";
      if (auto* t = Cast<TZRLTextLayoutBlockText>(block))
        text = UTF8Encode(std::u16string_view(t->Text(), static_cast<size_t>(t->VisibleLength())));
      line += " " + text + "[" + std::to_string(block->Bounds().Left) + "," + std::to_string(block->Bounds().Right) + "]";
    }
    result.push_back(line);
  }
  return result;
}

class TextLayoutCalculation : public testing::Test {
 protected:
  TOwned<TFont> FFont = MakeOwned<TFont>();
  TOwned<TFixedWidthLayout> FLayout = MakeOwned<TFixedWidthLayout>(FFont.get());

  TZRLTextLayout& Lay(const UnicodeString& AText, const TRect& ABounds, TZRLTextLayoutOptions AOptions) {
    FLayout->SetText(AText, TZRLTextFormatSettings::Default());
    FLayout->SetBounds(ABounds);
    FLayout->SetOptions(AOptions);
    return *FLayout;
  }
};

const UnicodeString kFourWords = u"aaa bbb ccc ddd";

TEST_F(TextLayoutCalculation, WordWrapBreaksAfterTheLastWordThatFits) {
  EXPECT_EQ((std::vector<std::string>{"0: aaa[0,30] _[30,35] bbb[35,65] _[65,70] ccc[70,100] _[100,100]", "16: ddd[0,30]"}),
            Rows(Lay(kFourWords, TRect(0, 0, 100, 100), {tloWordWrap})));
  EXPECT_FALSE(FLayout->IsTruncated());
  EXPECT_EQ(TSize(100, 32), FLayout->MeasureSize());

  // A word wider than the row stays on a row of its own and overflows it.
  EXPECT_EQ((std::vector<std::string>{"0: a[0,10] _[10,15]", "16: bbbbbbbbbbbb[0,120]"}),
            Rows(Lay(u"a bbbbbbbbbbbb", TRect(0, 0, 100, 100), {tloWordWrap, tloEndEllipsis})));
  EXPECT_FALSE(FLayout->IsTruncated());
}

TEST_F(TextLayoutCalculation, TheEndEllipsisCutsAtACharacterOnePixelBeforeIt) {
  EXPECT_EQ((std::vector<std::string>{"0: aaa[0,30] _[30,35] bbb[35,65] _[65,70] cc[70,90] \u2026[91,97]"}),
            Rows(Lay(kFourWords, TRect(0, 0, 100, 100), {tloEndEllipsis})));
  EXPECT_TRUE(FLayout->IsTruncated());

  // One word too long for the row is cut too, and that is truncation.
  EXPECT_EQ((std::vector<std::string>{"0: aaaaaaaaa[0,90] \u2026[91,97]"}),
            Rows(Lay(u"aaaaaaaaaaaaaa", TRect(0, 0, 100, 100), {tloEndEllipsis})));
  EXPECT_TRUE(FLayout->IsTruncated());

  // Without a width limit the line stays whole.
  EXPECT_EQ((std::vector<std::string>{"0: aaa[0,30] _[30,35] bbb[35,65] _[65,70] ccc[70,100] _[100,105] ddd[105,135]"}),
            Rows(Lay(kFourWords, TRect(0, 0, 100, 100), {tloEndEllipsis, tloAutoWidth})));
  EXPECT_FALSE(FLayout->IsTruncated());
}

// Words and spaces are measured a run at a time, across the switches that change no width: each
// block still gets its own characters' widths, whatever white space, switches or length lie between.
TEST_F(TextLayoutCalculation, BlocksMeasuredTogetherKeepTheirOwnWidths) {
  EXPECT_EQ((std::vector<std::string>{"0: ab[0,20] _[20,25] iii[25,28] ,[28,38] _[38,43] ci[43,54] _[54,59] ii[59,61] "
                                      "_[61,66] dd[66,86] _[86,91] i[91,92]"}),
            Rows(Lay(UnicodeString(u"ab\tiii, [COLOR=Red]ci[/COLOR] [B]ii[/B] [URL=x]dd[/URL]") + u'\0' + u"i",
                     TRect(0, 0, 200, 100), {})));

  // Measured a run at a time, and the space again only after bold: colours and links change no width.
  EXPECT_EQ((std::vector<std::string>{"ab iii, ci", " ", "ii", " ", "dd i"}), FLayout->Measured);

  // Longer than one run: 300 words of "ai" and their spaces.
  UnicodeString text;
  for (int32_t i = 0; i < 300; ++i) text += u"ai ";
  Lay(text, TRect(0, 0, 100, 10000), {tloWordWrap}).Calculate();
  int32_t words = 0;
  for (TZRLTextLayoutBlock* block : *FLayout->Blocks()) {
    if (auto* word = Cast<TZRLTextLayoutBlockText>(block)) {
      EXPECT_EQ(TSize(11, kRowHeight), word->TextSize());
      EXPECT_EQ((std::vector<int32_t>{10, 1}), word->CharacterWidths());
      ++words;
    }
  }
  EXPECT_EQ(300, words);
  EXPECT_EQ(TSize(96, 50 * kRowHeight), FLayout->MeasureSize());
}

TEST_F(TextLayoutCalculation, AnEllipsisWithNoTextBeforeItStaysOnItsRow) {
  EXPECT_EQ((std::vector<std::string>{"0: \u2026[1,7]", "16: \u2026[1,7]"}),
            Rows(Lay(u"a\nb", TRect(0, 0, 0, 100), {tloEndEllipsis})));
}

TEST_F(TextLayoutCalculation, TheEllipsisTakesTheStylesOfTheBlockItFollows) {
  Lay(u"aaaaaaaaaaaa[B]", TRect(0, 0, 100, 100), {tloEndEllipsis});
  EXPECT_EQ((std::vector<std::string>{"0: aaaaaaaaa[0,90] \u2026[91,97]"}), Rows(*FLayout));
  // The bold switch after the cut text moved behind the ellipsis.
  auto* row = static_cast<TZRLTextLayoutRow*>(FLayout->Rows()->First());
  EXPECT_TRUE(row->Blocks()->Last()->IsMeta());
  EXPECT_EQ(126, row->Blocks()->Last()->Bounds().Left);
  EXPECT_EQ(row->EndEllipsis(), row->Blocks()->GetItem(1));
}

TEST_F(TextLayoutCalculation, AnEditControlDropsTheRowCrossingTheHeight) {
  const UnicodeString text = u"aaa bbb ccc ddd eee fff ggg";
  EXPECT_EQ((std::vector<std::string>{"0: aaa[0,30] _[30,35] bbb[35,65] _[65,70] ccc[70,100] _[100,100]",
                                      "16: ddd[0,30] _[30,35] eee[35,65] _[65,70] ff[70,90] \u2026[91,97]"}),
            Rows(Lay(text, TRect(0, 0, 100, 40), {tloWordWrap, tloEditControl, tloEndEllipsis})));
  EXPECT_TRUE(FLayout->IsTruncated());

  // Otherwise the crossing row stays and the rows below it go.
  EXPECT_EQ(3u, (Lay(text, TRect(0, 0, 100, 40), {tloWordWrap}), Rows(*FLayout).size()));
  // A row starts while its top lies within the height, so there is always a first row.
  EXPECT_EQ((std::vector<std::string>{"0: aaa[0,30] _[30,35] bbb[35,65] _[65,70] ccc[70,100] _[100,100]"}),
            Rows(Lay(text, TRect(0, 0, 100, 0), {tloWordWrap})));
  EXPECT_EQ(3u, (Lay(text, TRect(0, 0, 100, 0), {tloWordWrap, tloAutoHeight}), Rows(*FLayout).size()));
}

TEST_F(TextLayoutCalculation, RightToLeftRunsAreMirroredWithinTheirRow) {
  // Three Hebrew words: the first ends at the row's right end.
  EXPECT_EQ((std::vector<std::string>{"0: \u05D0\u05D1\u05D2[70,100] _[65,70] \u05D3\u05D4\u05D5[35,65] _[30,35] "
                                      "\u05D6\u05D7\u05D8[0,30]"}),
            Rows(Lay(u"\u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5 \u05D6\u05D7\u05D8", TRect(0, 0, 200, 100), {})));
  // A left-to-right word keeps the runs on either side of it apart.
  EXPECT_EQ((std::vector<std::string>{"0: \u05D0\u05D1\u05D2[35,65] _[30,35] \u05D3\u05D4\u05D5[0,30] _[65,70] "
                                      "abc[70,100] _[100,105] \u05D6\u05D7\u05D8[140,170] _[135,140] \u05D9\u05DB\u05DC[105,135]"}),
            Rows(Lay(u"\u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5 abc \u05D6\u05D7\u05D8 \u05D9\u05DB\u05DC", TRect(0, 0, 200, 100), {})));
}

TEST_F(TextLayoutCalculation, ARunCutByTheEllipsisIsMirroredOverWhatIsLeft) {
  // The ellipsis takes the run's last word and the spaces after it from the row: the run, ellipsis
  // included, is mirrored over what is left, and nothing follows the ellipsis.
  const UnicodeString text = u"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5 \u05D0\u05D1 \u05D2 \u05D3\u05D4 \u05D5";
  EXPECT_EQ((std::vector<std::string>{"0: \u05D0\u05D1\u05D2\u05D3\u05D4\u05D5[32,92] _[27,32] \u05D0\u05D1[7,27] \u2026[0,6]"}),
            Rows(Lay(text, TRect(0, 0, 91, 100), {tloEndEllipsis})));
  EXPECT_TRUE(FLayout->IsTruncated());
  EXPECT_EQ(TSize(92, 16), FLayout->MeasureSize());
}

TEST_F(TextLayoutCalculation, RowsAreAlignedInsideTheBounds) {
  // 51 pixels in 100: moved by 24, from the bounds' left.
  Lay(u"aaaaai", TRect(10, 5, 110, 55), {});
  FLayout->SetHorzAlignment(taCenter);
  EXPECT_EQ((std::vector<std::string>{"5: aaaaai[34,85]"}), Rows(*FLayout));
  FLayout->SetHorzAlignment(taRightJustify);
  FLayout->SetVertAlignment(taAlignBottom);
  EXPECT_EQ((std::vector<std::string>{"39: aaaaai[59,110]"}), Rows(*FLayout));

  // Text taller or wider than the bounds stays at the top and left.
  Lay(kFourWords, TRect(0, 0, 40, 20), {tloWordWrap, tloAutoHeight});
  FLayout->SetVertAlignment(taVerticalCenter);
  FLayout->SetHorzAlignment(taCenter);
  const std::vector<std::string> rows = Rows(*FLayout);
  ASSERT_EQ(4u, rows.size());
  EXPECT_EQ("0: aaa[2,32] _[32,37]", rows[0]);
}

TEST_F(TextLayoutCalculation, FindBlockLooksUpATextPosition) {
  Lay(u"[B]ab[/B] cd", TRect(0, 0, 100, 100), {});
  struct TCase {
    int32_t Position;
    std::u16string_view Expected;  // empty: no block
  };
  for (const TCase& c : {TCase{1, u"[B]"}, TCase{3, u"[B]"}, TCase{5, u"ab"}, TCase{10, u" "}, TCase{12, u"cd"},
                         TCase{13, u""}, TCase{0, u""}}) {
    TZRLTextLayoutBlock* block = nullptr;
    const bool found = FLayout->FindBlock(c.Position, block);
    EXPECT_EQ(!c.Expected.empty(), found) << c.Position;
    if (found) {
      EXPECT_EQ(UnicodeString(c.Expected),
                FLayout->Text().substr(static_cast<size_t>(block->PositionInText() - 1), block->Length()))
          << c.Position;
    }
  }
}

TEST_F(TextLayoutCalculation, MeasureSizeCountsWhatTheRowsShow) {
  EXPECT_EQ(TSize(), Lay(u"", TRect(0, 0, 100, 100), {tloWordWrap}).MeasureSize());
  EXPECT_FALSE(FLayout->IsTruncated());
  EXPECT_EQ(0, FLayout->Rows()->Count());

  EXPECT_EQ(TSize(135, 16), Lay(kFourWords, TRect(0, 0, 200, 100), {tloEndEllipsis}).MeasureSize());
  // Narrower: the cut blocks keep their old places but no longer count.
  FLayout->SetBounds(TRect(0, 0, 100, 100));
  EXPECT_EQ(TSize(97, 16), FLayout->MeasureSize());
}

TEST_F(TextLayoutCalculation, RefreshMeasuresAgain) {
  Lay(u"abc", TRect(0, 0, 100, 100), {});
  FLayout->Calculate();
  auto* text = static_cast<TZRLTextLayoutBlockText*>(FLayout->Blocks()->First());
  EXPECT_EQ(TSize(30, 16), text->TextSize());
  FLayout->Refresh();
  EXPECT_EQ(TSize(), text->TextSize());
  EXPECT_EQ(TSize(30, 16), FLayout->MeasureSize());
}

TEST_F(TextLayoutCalculation, FindHyperlinkAnswersForTheLinkUnderThePoint) {
  // "ab" at 0..20, the space 20..25, "cd" 25..45; 16 high.
  struct TCase {
    std::u16string_view Text;
    TPoint Point;
    std::u16string_view Expected;  // empty: no link
  };
  const TCase cases[] = {
      {u"[URL=x]ab[/URL] cd", TPoint(5, 5), u"x"},
      {u"[URL=x]ab[/URL] cd", TPoint(19, 15), u"x"},
      {u"[URL=x]ab[/URL] cd", TPoint(20, 5), u""},  // the link closed before the space
      {u"[URL=x]ab[/URL] cd", TPoint(30, 5), u""},
      {u"[URL=x]ab[/URL] cd", TPoint(100, 5), u""},
      {u"[URL=x]ab[/URL] cd", TPoint(5, 16), u""},
      {u"[URL=x]ab[URL=y]cd[/URL]", TPoint(25, 5), u"y"},  // the innermost link wins
      // A link never closed covers the text after it, but no point beside every block.
      {u"ab [URL=y]cd", TPoint(30, 5), u"y"},
      {u"ab [URL=y]cd", TPoint(100, 100), u""},
      {u"ab [URL=y]cd", TPoint(-1, 5), u""},
  };
  for (const TCase& c : cases) {
    Lay(UnicodeString(c.Text), TRect(0, 0, 200, 100), {});
    UnicodeString link = u"unchanged";
    const bool found = FLayout->FindHyperlink(c.Point, link);
    EXPECT_EQ(!c.Expected.empty(), found) << UTF8Encode(c.Text) << " at " << c.Point.X << ", " << c.Point.Y;
    EXPECT_EQ(c.Expected.empty() ? UnicodeString(u"unchanged") : UnicodeString(c.Expected), link);
  }
}

TEST_F(TextLayoutCalculation, HitTestFindsTheBlockUnderThePoint) {
  Lay(u"ab cd", TRect(10, 0, 200, 100), {});
  TOwned<TZRLTextLayoutHitTest> hitTest = MakeOwned<TZRLTextLayoutHitTest>(FLayout.get());
  FLayout->HitTest(TPoint(36, 0), hitTest.get());
  ASSERT_NE(nullptr, hitTest->HitObject());
  EXPECT_EQ(u"cd", hitTest->HitObject()->ToString());
  FLayout->HitTest(TPoint(32, 8), hitTest.get());
  EXPECT_TRUE(Is<TZRLTextLayoutBlockSpace>(hitTest->HitObject()));
  FLayout->HitTest(TPoint(9, 8), hitTest.get());
  EXPECT_EQ(nullptr, hitTest->HitObject());
}

// The production measurer: widths from the text layer add up to the block's width.
TEST(TextLayoutMeasuring, CharacterWidthsAddUpToTheBlock) {
  TOwned<TFont> font = MakeOwned<TFont>();
  TOwned<TZRLTextLayout> layout = MakeOwned<TZRLTextLayout>(font.get());
  layout->SetText(u"[B]Hello[/B] world", TZRLTextFormatSettings::Default());
  layout->SetBounds(TRect(0, 0, 300, 50));
  layout->Calculate();
  for (TZRLTextLayoutBlock* block : *layout->Blocks()) {
    auto* text = Cast<TZRLTextLayoutBlockText>(block);
    if (!text) continue;
    int32_t sum = 0;
    for (int32_t width : text->CharacterWidths()) sum += width;
    EXPECT_GT(text->TextSize().cx, 0);
    EXPECT_EQ(text->TextSize().cx, sum);
    EXPECT_EQ(text->TextSize().cx, text->Bounds().Width());
  }
}

// The production measurer takes each block's widths from one measurement of its run of words and
// spaces: they are what each block measured alone in its styles gives. Kerning across a block's edge
// ("d," or "(s") is applied in the run but not alone, so a block may differ by a pixel, no more.
TEST(TextLayoutMeasuring, BlockWidthsAreThoseOfTheBlockMeasuredAlone) {
  TOwned<TFont> font = MakeOwned<TFont>();
  font->SetName(u"Tahoma");
  font->SetHeight(-13);
  TOwned<TZRLTextLayout> layout = MakeOwned<TZRLTextLayout>(font.get());
  layout->SetText(u"[B]Hello[/B] world,\tthe (skin) project: [I]Tall[/I] [URL=x]AVA[/URL] 42 "
                  u"\u05E9\u05DC\u05D5\u05DD wide Wayfarer.",
                  TZRLTextFormatSettings::Default());
  layout->SetBounds(TRect(0, 0, 1000, 50));
  layout->Calculate();

  // The layout's styles, followed block by block as the layout pass does.
  TCanvas* canvas = zrMeasureCanvas();
  TOwned<TZRLTextLayoutBlockStyleStack> styles = MakeOwned<TZRLTextLayoutBlockStyleStack>();
  int32_t measured = 0;
  for (TZRLTextLayoutBlock* block : *layout->Blocks()) {
    if (block->IsMeta()) {
      styles->Put(static_cast<TZRLTextLayoutBlockStyle*>(block));
      continue;
    }
    auto* text = Cast<TZRLTextLayoutBlockText>(block);
    if (!text) continue;
    canvas->Font()->Assign(font.get());
    styles->AdjustCanvasParameters(canvas, layout.get());
    const std::u16string_view characters(text->Text(), static_cast<size_t>(text->TextLength()));
    std::vector<int32_t> extents(characters.size());
    int32_t fit = 0;
    TSize alone;
    ASSERT_TRUE(GetTextExtentExPoint(canvas->Handle(), characters, INT32_MAX, &fit, extents.data(), alone));
    const std::string name = UTF8Encode(characters);
    EXPECT_GT(alone.cx, 0) << name;
    EXPECT_NEAR(alone.cx, text->TextSize().cx, 1) << name;
    EXPECT_EQ(alone.cy, text->TextSize().cy) << name;
    ASSERT_EQ(characters.size(), text->CharacterWidths().size()) << name;
    // Every character but the last, which carries the kerning with the next block, as alone.
    for (size_t i = 0; i + 1 < characters.size(); ++i)
      EXPECT_EQ(extents[i] - (i > 0 ? extents[i - 1] : 0), text->CharacterWidths()[i]) << name << " at " << i;
    ++measured;
  }
  EXPECT_EQ(16, measured);
}

}  // namespace
