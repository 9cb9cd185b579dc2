#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/System/TextBreaks.h"

namespace {

TEST(TextBreaks, CharactersKeepPairsAndCombiningSequencesWhole) {
  // "a", U+1F600 (a surrogate pair), "e" + combining acute, a flag (two regional indicators), "z".
  const std::u16string text = u"a\U0001F600e\u0301\U0001F1EB\U0001F1EEz";
  EXPECT_EQ((std::vector<int32_t>{0, 1, 3, 5, 9, 10}), TextBreaks(text, TTextBreakKind::Character));
  EXPECT_EQ(3, NextCharacterBoundary(text, 1));
  EXPECT_EQ(3, NextCharacterBoundary(text, 2));  // from inside the pair to its end
  EXPECT_EQ(1, PreviousCharacterBoundary(text, 3));
  EXPECT_EQ(3, PreviousCharacterBoundary(text, 4));
  EXPECT_EQ(10, NextCharacterBoundary(text, 10));
  EXPECT_EQ(10, NextCharacterBoundary(text, 99));
  EXPECT_EQ(0, PreviousCharacterBoundary(text, 0));
  EXPECT_EQ(0, PreviousCharacterBoundary(text, -4));
  EXPECT_EQ((std::vector<int32_t>{0}), TextBreaks(u"", TTextBreakKind::Character));
  // A lone half is a character of its own.
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), TextBreaks(u"\xD800x", TTextBreakKind::Character));
}

TEST(TextBreaks, WordStarts) {
  struct TCase {
    std::u16string_view Text;
    std::vector<int32_t> Starts;  // every word start after 0, then the end
  };
  for (const TCase& c : {
           TCase{u"hello world", {6, 11}},
           TCase{u"  two  spaces", {2, 7, 13}},
           TCase{u"version 12.5 now", {8, 13, 16}},
           TCase{u"end. Next", {3, 5, 9}},
           TCase{u"don't stop", {6, 10}},
           TCase{u"a,b", {1, 2, 3}},
           TCase{u"", {0}},
       }) {
    std::vector<int32_t> starts;
    int32_t at = 0;
    do {
      at = NextWordStart(c.Text, at);
      starts.push_back(at);
    } while (at < static_cast<int32_t>(c.Text.size()));
    EXPECT_EQ(c.Starts, starts) << std::string(c.Text.begin(), c.Text.end());
  }
  EXPECT_EQ(6, PreviousWordStart(u"hello world", 11));
  EXPECT_EQ(0, PreviousWordStart(u"hello world", 6));
  EXPECT_EQ(0, PreviousWordStart(u"  hello", 2));
}

}  // namespace
