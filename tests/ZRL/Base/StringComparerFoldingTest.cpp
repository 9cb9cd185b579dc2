/*
 * Checks that string operations which ignore case, working on the original texts, answer as the
 * plain operations do on upper-cased copies, and that a prepared logical order agrees with
 * zrLogicalCompare. Three of the four tests draw on one shared set of texts and compare every text
 * with every other, so a new text there is tried against all the rest. The expected values are
 * computed by simpler calls at run time rather than written down, except for one replacement.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/System/StringUtils.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Classes.Collections.h"
#include "ZRL/Base/ZRL.Hashes.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

namespace {
// ASCII, Latin, Greek, Cyrillic, a letter beyond the 16-bit range, lone surrogates, the sharp s and
// the dotless and dotted i, each also in other case below.
const std::vector<UnicodeString> kTexts = {
    u"",          u"Slider.Caption.12345678", u"slider.caption.12345678", u"Größe",  u"GRÖSSE",  u"größe",
    u"Πλάτος",    u"ΠΛΆΤΟΣ",                  u"Ширина",                  u"ШИРИНА", u"\U00010428", u"\U00010400",
    u"\xD801",    u"a\xDC28",                 u"ß",                       u"ẞ",      u"ı",       u"I",
    u"i",         u"İ",                       u"Kelvin K",                u"KELVIN K"};

// Gives the 22 base texts, a lower-cased and an upper-cased copy of each, and two long ones: 68 in
// all. Duplicates are left in, which also tests equal texts held in separate strings.
std::vector<UnicodeString> TextsInBothCases() {
  std::vector<UnicodeString> texts = kTexts;
  for (const UnicodeString& text : kTexts) {
    texts.push_back(AnsiLowerCase(text));
    texts.push_back(AnsiUpperCase(text));
  }
  // Longer than the comparer's buffer on the stack.
  texts.push_back(UnicodeString(300, u'q') + u"Größe");
  texts.push_back(UnicodeString(300, u'Q') + u"GRÖßE");
  return texts;
}
}  // namespace

TEST(StringComparerFolding, IgnoringCaseEqualsAndHashesAsTheUpperCasedCopies) {
  const IRef<IEqualityComparer<UnicodeString>> comparer =
      MakeCounted<TZRLStringComparer, IEqualityComparer<UnicodeString>>(true);
  const std::vector<UnicodeString> texts = TextsInBothCases();
  for (const UnicodeString& a : texts) {
    // The same value as hashing the upper-cased copy: stored hashes and orders stay as they were.
    EXPECT_EQ(comparer->GetHashCode(a), TZRLHashBobJenkins::Calculate(AnsiUpperCase(a), nullptr)) << UTF8Encode(a);
    for (const UnicodeString& b : texts) {
      // Equality is defined by the upper-cased copies, and texts equal in that sense must share a
      // hash, or a lookup by hash would miss them.
      const bool same = AnsiUpperCase(a) == AnsiUpperCase(b);
      EXPECT_EQ(comparer->Equals(a, b), same) << UTF8Encode(a) << " | " << UTF8Encode(b);
      if (same) {
        EXPECT_EQ(comparer->GetHashCode(a), comparer->GetHashCode(b)) << UTF8Encode(a) << " | " << UTF8Encode(b);
      }
    }
  }
}

TEST(StringComparerFolding, PosIgnoringCaseFindsWhatUpperCasedCopiesShow) {
  struct TCase {
    const char16_t* Text;
    const char16_t* SubStr;
    bool WholeWords;
    int32_t Offset;
  };
  // The row with offset 9 starts past the "C" of "CAPTION", the eighth character, so only the
  // later "caption" can match. The row with \xDC00 looks for the second half of U+10400, which
  // appears only once U+10428 has been upper-cased.
  const TCase cases[] = {
      {u"Slider.CAPTION.caption", u"caption", false, 1}, {u"Slider.CAPTION.caption", u"caption", false, 9},
      {u"größe GRÖSSE", u"GRÖSSE", false, 1},            {u"ıi Iİ", u"I", false, 1},
      {u"ıi Iİ", u"i", false, 3},                        {u"a\U00010428b", u"\U00010400", false, 1},
      {u"a\U00010428b", u"\xDC00", false, 1},            {u"caption captions CAPTION", u"Caption", true, 1},
      {u"xcaption, Caption", u"CAPTION", true, 1},       {u"Ширина ширина", u"ШИРИНА", true, 2},
      {u"abc", u"", false, 1},                           {u"abc", u"C", false, 4}};
  for (const TCase& c : cases) {
    const UnicodeString upperText = AnsiUpperCase(c.Text);
    // The same function gives the expected place, searching with case respected in copies already
    // upper-cased. Both searches take the same offset, so the places can be compared only while
    // upper-casing keeps a text's length.
    const int32_t expected = zrPos(AnsiUpperCase(c.SubStr), upperText, false, c.WholeWords, c.Offset);
    EXPECT_EQ(zrPos(c.SubStr, c.Text, true, c.WholeWords, c.Offset), expected)
        << UTF8Encode(c.Text) << " | " << UTF8Encode(c.SubStr);
  }
  // "GRÖßEN" stays because the match would end inside a longer word.
  EXPECT_EQ(zrStringReplace(u"Größe größe GRÖßEN", u"GRÖßE", u"size", true, true), u"size size GRÖßEN");
}

TEST(StringComparerFolding, LogicalOrderOfASetAnswersAsTheLogicalCompare) {
  std::vector<UnicodeString> texts = TextsInBothCases();
  for (const char16_t* extra : {u"file2", u"file10", u"File010", u"file 2", u"x¹", u"x1", u"a\x01", u"a", u"٣b", u"3B",
                                     u"Ä1", u"a1", u"b", u"\U0001D7D9"})
    texts.push_back(extra);
  for (const bool ignoreCase : {true, false}) {
    TZRLLogicalOrder order(ignoreCase);
    // All texts are added before Prepare, and comparisons come only after it. Each of the two
    // orders is built afresh, since whether case counts is fixed when it is created.
    for (const UnicodeString& text : texts) order.Add(text);
    order.Prepare();
    for (const UnicodeString& a : texts)
      for (const UnicodeString& b : texts)
        ASSERT_EQ(order.Compare(a, b), zrLogicalCompare(a, b, ignoreCase)) << UTF8Encode(a) << " | " << UTF8Encode(b);
  }
}

namespace {
// Compares byte by byte, and when one key begins the other, the shorter comes first: {1, 2} stands
// before {1, 2, 0}. The result is brought to -1, 0 or 1 because the test demands equality with the
// order's own answer, not just the same sign. An empty key skips memcmp, as its data pointer may
// be null.
int32_t CompareKeys(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) {
  const size_t common = std::min(A.size(), B.size());
  const int result = common == 0 ? 0 : std::memcmp(A.data(), B.data(), common);
  if (result != 0) return result < 0 ? -1 : 1;
  return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
}
}  // namespace

TEST(StringComparerFolding, LogicalOrderKeysOrderAsTheLogicalCompare) {
  std::vector<UnicodeString> texts = TextsInBothCases();
  for (const char16_t* extra :
       {u"file2", u"file10", u"File010",    u"file 2", u"file002", u"file0", u"file", u"file00x", u"a\x01",
        u"a",     u"٣b",     u"3B",         u"٠٣b",    u"Ä1",      u"a1",    u"b",    u"9",       u"10",
        u"a.1.2", u"a.01.3", u"\U0001D7D9", u"1a2b3c", u"1a2b03d", u"-1",    u"+1",   u" 1"})
    texts.push_back(extra);
  // Digit runs longer than a 16-bit count can hold. As numbers, 69,999 nines are less than 70,000
  // sevens, although 9 is the greater digit, so the length of a run must weigh more than its first
  // digit.
  texts.push_back(u"n" + UnicodeString(70000, u'7'));
  texts.push_back(u"n" + UnicodeString(70000, u'7') + u"1");
  texts.push_back(u"n" + UnicodeString(69999, u'9'));
  for (const bool ignoreCase : {true, false}) {
    TZRLLogicalOrder order(ignoreCase);
    for (const UnicodeString& text : texts) order.Add(text);
    order.Prepare();
    // Keys are asked for only once the order says it has them.
    ASSERT_TRUE(order.HasKeys());
    std::vector<std::vector<uint8_t>> keys(texts.size());
    // Each text's key is made once, into its own empty vector, and then serves all the comparisons
    // below.
    for (size_t i = 0; i < texts.size(); ++i) order.AppendKey(texts[i], keys[i]);
    for (size_t i = 0; i < texts.size(); ++i)
      for (size_t j = 0; j < texts.size(); ++j)
        ASSERT_EQ(CompareKeys(keys[i], keys[j]), order.Compare(texts[i], texts[j]))
            << UTF8Encode(texts[i].substr(0, 40)) << " | " << UTF8Encode(texts[j].substr(0, 40));
  }
}
