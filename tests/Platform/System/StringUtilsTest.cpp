/*
 * Covers two families of string functions and the builder that assembles text. The plain functions
 * fold only ASCII letters and compare by code unit, while the Ansi ones map case for other scripts
 * and order text by collation. Searching, replacing and trimming are checked at their edges: empty
 * patterns, start positions outside the text, and characters that merely look like blanks or
 * digits.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Platform/System/StringBuilder.h"
#include "Platform/System/StringUtils.h"

TEST(StringUtils, AsciiFoldingLeavesOtherLettersAlone) {
  EXPECT_EQ(UpperCase(u"abc-xyz ä"), u"ABC-XYZ ä");
  EXPECT_EQ(LowerCase(u"ABC Ä"), u"abc Ä");
  EXPECT_TRUE(SameText(u"Ab", u"aB"));
  EXPECT_FALSE(SameText(u"ä", u"Ä"));
  EXPECT_FALSE(SameText(u"ab", u"abc"));
  // The folded texts agree for two letters, so the shorter one sorts first.
  EXPECT_LT(CompareText(u"ab", u"ABC"), 0);
  EXPECT_GT(CompareStr(u"a", u"B"), 0);  // ordinal: lower case after upper case
  EXPECT_EQ(CompareStr(u"abc", u"abc"), 0);
}

// Positions found in a mapped copy are cut from the original text, so the length must never change.
TEST(StringUtils, CaseMappingKeepsTheLength) {
  // The unpaired surrogate rows are split into two literals because a hex escape takes every hex
  // digit after it, and the letter a would become part of the number.
  struct Case {
    std::u16string_view Text, Upper, Lower;
  } cases[] = {
      {u"straße", u"STRAßE", u"straße"},                 // full mapping would give "SS"
      {u"İstanbul ı", u"İSTANBUL I", u"istanbul ı"},     // full lower of İ would add a combining dot
      {u"ǅ", u"Ǆ", u"ǆ"},                                // title-case digraph
      {u"\U00010428x", u"\U00010400X", u"\U00010428x"},  // outside the 16-bit range: a surrogate pair
      {u"\xD800"
       u"a",
       u"\xD800"
       u"A",
       u"\xD800"
       u"a"},  // an unpaired surrogate stays
  };
  for (const Case& c : cases) {
    // Narrowing each unit to a char garbles letters outside ASCII, which is harmless in a label
    // for failures.
    SCOPED_TRACE(std::string(c.Text.begin(), c.Text.end()));
    EXPECT_EQ(AnsiUpperCase(c.Text), c.Upper);
    EXPECT_EQ(AnsiLowerCase(c.Text), c.Lower);
  }
}

TEST(StringUtils, CollationIgnoringCaseStillSeesAccents) {
  // By code unit B (0x42) would come before a (0x61); collation puts the letters in alphabetical
  // order whatever their case.
  EXPECT_LT(AnsiCompareText(u"a", u"B"), 0);
  EXPECT_GT(AnsiCompareText(u"b", u"A"), 0);
  EXPECT_TRUE(AnsiSameText(u"Äpfel", u"äPFEL"));
  EXPECT_FALSE(AnsiSameText(u"apfel", u"äpfel"));
  EXPECT_FALSE(AnsiSameStr(u"a", u"A"));
  EXPECT_EQ(AnsiCompareStr(u"abc", u"abc"), 0);
  EXPECT_LT(AnsiCompareStr(u"abc", u"abd"), 0);
  EXPECT_LT(AnsiCompareStr(u"ab", u"abc"), 0);
}

TEST(StringUtils, CollationOnManyThreadsAgrees) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    // The index is captured by value because the loop changes t while the threads run. Each thread
    // counts in its own element of failures, so no lock is needed.
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 500; ++i) {
        // The result is compared with exactly 1, not just any positive number.
        if (AnsiCompareText(u"zebra", u"Apfel") != 1 || !AnsiSameText(u"Ärger", u"äRGER")) ++failures[t];
      }
    });
  }
  // The counts may be read only after every thread has been joined.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(StringUtils, TrimRemovesControlsAndBlanksAtTheEndsOnly) {
  EXPECT_EQ(Trim(u"\t\r\n a b \x01\n"), u"a b");
  EXPECT_EQ(TrimLeft(u"  a "), u"a ");
  EXPECT_EQ(TrimRight(u"  a \n"), u"  a");
  EXPECT_EQ(Trim(u" \t "), u"");
  EXPECT_EQ(Trim(u"\u00A0a\u00A0"), u"\u00A0a\u00A0");  // no-break space is above code 32
}

TEST(StringUtils, PosIsOneBasedWithZeroForNotFound) {
  EXPECT_EQ(Pos(u"b", u"abcb"), 2);
  EXPECT_EQ(Pos(u"b", u"abcb", 3), 4);
  // Position 5 lies just past the four characters, so the search ends with 0, as it does for a
  // start of 0 below.
  EXPECT_EQ(Pos(u"b", u"abcb", 5), 0);
  EXPECT_EQ(Pos(u"x", u"abc"), 0);
  EXPECT_EQ(Pos(u"", u"abc"), 0);
  EXPECT_EQ(Pos(u"a", u"abc", 0), 0);
}

TEST(StringUtils, StringReplaceFlags) {
  struct Case {
    std::u16string_view Text, Old, New;
    TReplaceFlags Flags;
    std::u16string_view Expected;
  } cases[] = {
      {u"a-b-c", u"-", u"+", {}, u"a+b-c"},
      {u"a-b-c", u"-", u"+", {rfReplaceAll}, u"a+b+c"},
      {u"Cat cat CAT", u"cat", u"dog", {rfReplaceAll}, u"Cat dog CAT"},
      {u"Cat cat CAT", u"cat", u"dog", {rfReplaceAll, rfIgnoreCase}, u"dog dog dog"},
      {u"Straße STRASSE", u"ße", u"ssE", {rfIgnoreCase}, u"StrassE STRASSE"},  // cut from the original
      {u"aaa", u"aa", u"b", {rfReplaceAll}, u"ba"},
      {u"abc", u"", u"x", {rfReplaceAll}, u"abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Text.begin(), c.Text.end()));
    // Matches do not overlap: in "aaa" the first "aa" becomes "b", the search goes on behind it,
    // and the single "a" left is copied, giving "ba". An empty pattern matches nothing, so the
    // text comes back as it was.
    EXPECT_EQ(StringReplace(c.Text, c.Old, c.New, c.Flags), c.Expected);
  }
}

TEST(StringUtils, DecimalDigits) {
  struct Case {
    Char C;
    int32_t Value;  // -1: not a decimal digit
  } cases[] = {
      {u'0', 0},       {u'9', 9}, {u'a', -1}, {u'\u00B2', -1},  // superscript two is not a decimal digit
      {u'\u0663', 3},                                           // Arabic-Indic three
      {u'\uFF15', 5},                                           // full-width five
      {u'\u2163', -1},                                          // Roman numeral four is a letter number
      {u'\xD835', -1},                                          // half of a surrogate pair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.C));
    // Both functions must agree: a character is a digit exactly when its value is not -1.
    EXPECT_EQ(IsDigit(c.C), c.Value >= 0);
    EXPECT_EQ(DigitValue(c.C), c.Value);
  }
}

TEST(StringUtils, StringOfChar) {
  EXPECT_EQ(StringOfChar(u'x', 3), u"xxx");
  EXPECT_EQ(StringOfChar(u'x', 0), u"");
  EXPECT_EQ(StringOfChar(u'x', -2), u"");
}

TEST(StringBuilder, AppendsAndClearsKeepingCapacity) {
  TOwned<TStringBuilder> builder = MakeOwned<TStringBuilder>(64);
  EXPECT_GE(builder->Capacity(), 64);
  // The 64-bit number is 2^53 + 1, which a double cannot hold, so a detour through floating point
  // would change its last digit.
  builder->Append(u"n=").Append(int32_t{-42}).Append(u' ').Append(int64_t{9007199254740993}).Append(u'.', 3);
  EXPECT_EQ(builder->ToString(), u"n=-42 9007199254740993...");
  // 2 units for "n=", 3 for "-42", 1 blank, 16 digits and 3 dots make 25.
  EXPECT_EQ(builder->Length(), 25);
  const int32_t capacity = builder->Capacity();
  builder->Clear();
  EXPECT_EQ(builder->Length(), 0);
  EXPECT_EQ(builder->ToString(), u"");
  EXPECT_EQ(builder->Capacity(), capacity);
}
