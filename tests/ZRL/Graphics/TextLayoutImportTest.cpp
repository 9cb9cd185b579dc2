/*
 * Checks how a text layout cuts source text into blocks: words, spaces, line breaks and opening or
 * closing styles. Import hands a text and its format settings to the fixture's one layout, and the
 * helpers Blocks and Links turn the resulting block list into short strings that tables can hold
 * and failures can print. The tests cover tags, escapes, links found in plain text, colours,
 * reading directions, very long words and the way back to plain text through ToString.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Graphics/Colors.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.TextLayout.h"

namespace {

std::string Narrow(std::u16string_view AText) { return UTF8Encode(AText); }

// The tag a style block stands for, as written in the text.
std::string TagName(const TZRLTextLayoutBlock* ABlock) {
  if (Is<TZRLTextLayoutBlockStyleBold>(ABlock)) return "B";
  if (Is<TZRLTextLayoutBlockStyleItalic>(ABlock)) return "I";
  if (Is<TZRLTextLayoutBlockStyleStrikeOut>(ABlock)) return "S";
  if (Is<TZRLTextLayoutBlockStyleUnderline>(ABlock)) return "U";
  // A fill block also passes as a StyleColor block, as the BACKCOLOR case of the colour test
  // relies on, so it has to be asked for first or it would be reported as COLOR.
  if (Is<TZRLTextLayoutBlockStyleFill>(ABlock)) return "BACKCOLOR";
  if (Is<TZRLTextLayoutBlockStyleColor>(ABlock)) return "COLOR";
  if (Is<TZRLTextLayoutBlockStyleHyperlink>(ABlock)) return "URL";
  return "?";
}

// Each block as kind, position and length: "Hi@4:2" for text, "_" a space, "LB" a line break,
// "[B" and "[/B" the opening and closing styles.
std::vector<std::string> Blocks(const TZRLTextLayout& ALayout) {
  std::vector<std::string> result;
  for (TZRLTextLayoutBlock* block : *ALayout.Blocks()) {
    std::string kind;
    if (Is<TZRLTextLayoutBlockText>(block)) {
      kind = Narrow(block->ToString());
    } else if (Is<TZRLTextLayoutBlockSpace>(block)) {
      kind = "_";
    } else if (Is<TZRLTextLayoutBlockLineBreak>(block)) {
      kind = "LB";
    } else {
      // The cast is unchecked: whatever is not text, space or line break is taken to be a style.
      kind = (static_cast<TZRLTextLayoutBlockStyle*>(block)->IsSetMode() ? "[" : "[/") + TagName(block);
    }
    // Positions count from 1 in the source text, tags included. Styles added around a link found
    // in plain text have no characters of their own there and show as 0:0.
    result.push_back(kind + "@" + std::to_string(block->PositionInText()) + ":" + std::to_string(block->Length()));
  }
  return result;
}

// The targets of the opening hyperlink styles, in order.
std::vector<std::string> Links(const TZRLTextLayout& ALayout) {
  std::vector<std::string> result;
  for (TZRLTextLayoutBlock* block : *ALayout.Blocks())
    if (auto* link = Cast<TZRLTextLayoutBlockStyleHyperlink>(block); link && link->IsSetMode())
      result.push_back(Narrow(link->Hyperlink()));
  return result;
}

class TextLayoutImport : public testing::Test {
 protected:
  TOwned<TFont> FFont = MakeOwned<TFont>();
  TOwned<TZRLTextLayout> FLayout = MakeOwned<TZRLTextLayout>(FFont.get());

  TZRLTextLayout& Import(const UnicodeString& AText, TZRLTextFormatSettings ASettings) {
    // One layout serves all the cases of a table, so SetText must drop the blocks of the text
    // before.
    FLayout->SetText(AText, ASettings);
    return *FLayout;
  }
};

// With every switch on, mail addresses become links; under Default they stay plain words and
// signs, as the last case of the first table shows.
constexpr TZRLTextFormatSettings kWithEmail{true, true, true, true};
constexpr TZRLTextFormatSettings kWithoutEscapes{false, true, false, true};

TEST_F(TextLayoutImport, CutsTextIntoBlocks) {
  struct TCase {
    std::u16string_view Text;
    TZRLTextFormatSettings Settings;
    std::vector<std::string> Expected;
  };
  const TCase cases[] = {
      {u"[B]Hi[/B] there", TZRLTextFormatSettings::Default(),
       {"[B@1:3", "Hi@4:2", "[/B@6:4", "_@10:1", "there@11:5"}},
      {u"[B]Hi[/B] there", TZRLTextFormatSettings::PlainText(),
       {"[@1:1", "B@2:1", "]@3:1", "Hi@4:2", "[@6:1", "/@7:1", "B@8:1", "]@9:1", "_@10:1", "there@11:5"}},
      // Names compare without ASCII case; a name with a leading space, an unknown name, a closing
      // tag with a parameter and a bracket never closed are no tags.
      {u"[b]x", TZRLTextFormatSettings::Default(), {"[B@1:3", "x@4:1"}},
      {u"[X]", TZRLTextFormatSettings::Default(), {"[@1:1", "X@2:1", "]@3:1"}},
      {u"[ B]", TZRLTextFormatSettings::Default(), {"[@1:1", "_@2:1", "B@3:1", "]@4:1"}},
      {u"[/B=1]", TZRLTextFormatSettings::Default(), {"[@1:1", "/@2:1", "B@3:1", "=@4:1", "1@5:1", "]@6:1"}},
      {u"[B", TZRLTextFormatSettings::Default(), {"[@1:1", "B@2:1"}},
      {u"[URL=x]a[/URL]", TZRLTextFormatSettings::Default(), {"[URL@1:7", "a@8:1", "[/URL@9:6"}},
      {u"a\\nb", TZRLTextFormatSettings::Default(), {"a@1:1", "LB@2:2", "b@4:1"}},
      {u"a\\nb", kWithoutEscapes, {"a@1:1", "\\@2:1", "nb@3:2"}},
      {u"a\r\nb\rc\nd", TZRLTextFormatSettings::Default(),
       {"a@1:1", "LB@2:2", "b@4:1", "LB@5:1", "c@6:1", "LB@7:1", "d@8:1"}},
      {u"a\tb", TZRLTextFormatSettings::Default(), {"a@1:1", "_@2:1", "b@3:1"}},
      // A scheme link runs to the next link stop, trailing comma and all.
      {u"see https://x.org/a, then", TZRLTextFormatSettings::Default(),
       {"see@1:3", "_@4:1", "[URL@0:0", "https://x.org/a,@5:16", "[/URL@0:0", "_@21:1", "then@22:4"}},
      {u"(www.x.org)", TZRLTextFormatSettings::Default(), {"(@1:1", "[URL@0:0", "www.x.org@2:9", "[/URL@0:0", ")@11:1"}},
      {u"wwww.x", TZRLTextFormatSettings::Default(), {"wwww@1:4", ".@5:1", "x@6:1"}},
      {u"mail me@x.org now", kWithEmail,
       {"mail@1:4", "_@5:1", "[URL@0:0", "me@x.org@6:8", "[/URL@0:0", "_@14:1", "now@15:3"}},
      {u"a.b-c@x.org\r\nok", kWithEmail, {"[URL@0:0", "a.b-c@x.org@1:11", "[/URL@0:0", "LB@12:2", "ok@14:2"}},
      {u"me@-x.org", kWithEmail, {"me@1:2", "@@3:1", "-@4:1", "x@5:1", ".@6:1", "org@7:3"}},
      {u"me@x..org", kWithEmail, {"me@1:2", "@@3:1", "x@4:1", ".@5:1", ".@6:1", "org@7:3"}},
      {u"me@x.org", TZRLTextFormatSettings::Default(), {"me@1:2", "@@3:1", "x@4:1", ".@5:1", "org@6:3"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Expected, Blocks(Import(UnicodeString(c.Text), c.Settings))) << Narrow(c.Text);
}

TEST_F(TextLayoutImport, LinksTargetTheirText) {
  EXPECT_EQ(std::vector<std::string>{"https://x.org/a,"}, Links(Import(u"see https://x.org/a, then", TZRLTextFormatSettings::Default())));
  EXPECT_EQ(std::vector<std::string>{"https://www.x.org"}, Links(Import(u"(www.x.org)", TZRLTextFormatSettings::Default())));
  EXPECT_EQ(std::vector<std::string>{"mailto:me@x.org"}, Links(Import(u"mail me@x.org now", kWithEmail)));
  EXPECT_EQ(std::vector<std::string>{"x"}, Links(Import(u"[URL=x]a[/URL]", TZRLTextFormatSettings::Default())));
}

TEST_F(TextLayoutImport, ColourTagsReadIdentifiersAndHexDigits) {
  struct TCase {
    std::u16string_view Text;
    TColor Expected;
  };
  for (const TCase& c : {TCase{u"[COLOR=Red]x", clRed}, TCase{u"[color=clBlue]x", zrStringToColor(u"clBlue")},
                         TCase{u"[COLOR=FF8000]x", zrStringToColor(u"FF8000")},
                         TCase{u"[BACKCOLOR=Yellow]x", clYellow}}) {
    Import(UnicodeString(c.Text), TZRLTextFormatSettings::Default());
    // The tag opens the text, so its style is the first block. The cast takes BACKCOLOR as well as
    // COLOR.
    auto* style = Cast<TZRLTextLayoutBlockStyleColor>(FLayout->Blocks()->First());
    ASSERT_NE(nullptr, style) << Narrow(c.Text);
    EXPECT_EQ(c.Expected, style->Color()) << Narrow(c.Text);
  }
  // The hex case above compares with zrStringToColor itself, so the actual value is pinned here:
  // the digits are red, green, blue, and FF8000 gives 0x0080FF because a TColor has red in the
  // lowest byte.
  EXPECT_EQ(TColor(0x0080FF), zrStringToColor(u"FF8000"));
}

TEST_F(TextLayoutImport, ToStringGivesThePlainText) {
  struct TCase {
    std::u16string_view Text;
    TZRLTextFormatSettings Settings;
    std::u16string_view Expected;
  };
  // Recognised tags vanish, a tab comes back as a space, and each kind of line break comes back as
  // CR LF, so the result can differ from the source even where there are no tags.
  const TCase cases[] = {
      {u"[B]Hi[/B] there", TZRLTextFormatSettings::Default(), u"Hi there"},
      {u"[B]Hi[/B] there", TZRLTextFormatSettings::PlainText(), u"[B]Hi[/B] there"},
      {u"one\\ntwo", TZRLTextFormatSettings::Default(), u"one\r\ntwo"},
      {u"a\tb\nc\rd", TZRLTextFormatSettings::Default(), u"a b\r\nc\r\nd"},
      {u"see https://x.org/a, then", TZRLTextFormatSettings::Default(), u"see https://x.org/a, then"},
      {u"mail me@x.org now", kWithEmail, u"mail me@x.org now"},
      {u"", TZRLTextFormatSettings::Default(), u""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(UnicodeString(c.Expected), Import(UnicodeString(c.Text), c.Settings).ToString()) << Narrow(c.Text);
}

TEST_F(TextLayoutImport, WordsTakeTheReadingDirectionOfTheirFirstCharacter) {
  // "123,4" makes three blocks, each neutral: the number, the comma and the 4. The last word
  // starts with a right-to-left letter beyond the 16-bit range, so its two code units must be read
  // as one character; the x after it does not change the direction.
  Import(u"\u05E9\u05DC\u05D5\u05DD abc 123,4 \U00010900x", TZRLTextFormatSettings::Default());
  std::vector<TZRLTextReadingDirection> directions;
  for (TZRLTextLayoutBlock* block : *FLayout->Blocks())
    if (auto* text = Cast<TZRLTextLayoutBlockText>(block)) directions.push_back(text->ReadingDirection());
  const std::vector<TZRLTextReadingDirection> expected{trdRightToLeft, trdLeftToRight, trdNeutral,
                                                       trdNeutral,     trdNeutral,     trdRightToLeft};
  EXPECT_EQ(expected, directions);
}

TEST_F(TextLayoutImport, TokensLongerThanABlockCountsGoOnInFurtherBlocks) {
  const UnicodeString word(70000, u'a');
  // A block's length stops at 65535, so the word is split there: 70000 - 65535 = 4465 characters
  // go on from position 65536.
  Import(word, TZRLTextFormatSettings::Default());
  EXPECT_EQ((std::vector<std::string>{"@1:65535", "@65536:4465"}), [&] {
    std::vector<std::string> positions;
    for (TZRLTextLayoutBlock* block : *FLayout->Blocks())
      positions.push_back("@" + std::to_string(block->PositionInText()) + ":" + std::to_string(block->Length()));
    return positions;
  }());
  EXPECT_EQ(word, FLayout->ToString());

  const UnicodeString link = u"x http://" + word + u" y";
  Import(link, TZRLTextFormatSettings::Default());
  EXPECT_EQ(link, FLayout->ToString());
  const std::vector<std::string> links = Links(*FLayout);
  ASSERT_EQ(1u, links.size());
  EXPECT_EQ(70007u, links[0].size());
  EXPECT_TRUE(Is<TZRLTextLayoutBlockText>(FLayout->Blocks()->Last()));  // "y"

  // Long runs of what almost makes a tag or an address come back as they went in.
  for (const std::u16string_view piece : {u"[", u"[URL=", u"a@", u"[/"}) {
    // None of these pieces ever completes a tag or an address, however often it is repeated, so no
    // character may be lost or taken for a style.
    UnicodeString text;
    while (text.size() < 70000) text += piece;
    Import(text, kWithEmail);
    EXPECT_EQ(text, FLayout->ToString()) << Narrow(piece);
  }
}

TEST_F(TextLayoutImport, ANewTextReplacesTheBlocks) {
  Import(u"[B]one[/B]", TZRLTextFormatSettings::Default());
  // The layout's own source is fed back with tags switched off, so the same ten characters now
  // come out as written, brackets included.
  UnicodeString kept = FLayout->Text();
  Import(kept, TZRLTextFormatSettings::PlainText());
  EXPECT_EQ(u"[B]one[/B]", FLayout->ToString());
  Import(u"", TZRLTextFormatSettings::Default());
  EXPECT_EQ(0, FLayout->Blocks()->Count());
}

}  // namespace
