#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/utf16.h>

#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Platform/System/StringUtils.h"
#include "Platform/System/Unicode.h"

namespace {
// The mapping written plainly: each code point through ICU's simple upper-case mapping, kept when
// the image would change the length.
UnicodeString PlainUpperCase(std::u16string_view S) {
  UnicodeString out;
  const auto length = static_cast<int32_t>(S.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 code;
    U16_NEXT(S.data(), i, length, code);
    UChar32 mapped = u_toupper(code);
    if (U16_LENGTH(mapped) != i - start) mapped = code;
    if (U16_IS_SURROGATE(mapped) || mapped < 0x10000) {
      out.push_back(static_cast<Char>(mapped));
    } else {
      out.push_back(U16_LEAD(mapped));
      out.push_back(U16_TRAIL(mapped));
    }
  }
  return out;
}

// Texts where a fast path could go wrong: ASCII, Latin, Greek (final sigma), Cyrillic, a letter
// beyond the 16-bit range and its case partner, lone surrogates, the sharp s, the dotless and dotted
// i, the Kelvin and Angstrom signs, control characters and a soft hyphen.
const std::vector<UnicodeString>& Texts() {
  static const std::vector<UnicodeString> texts = {
      u"",         u"a",          u"A",         u"slider.Caption.12",   u"SLIDER.caption.12", u"Größe",
      u"GRÖSSE",   u"größe",      u"GRÖẞE",     u"ΠΛΆΤΟΣ",              u"πλάτος",            u"πλάτοσ",
      u"Ширина",   u"ШИРИНА",     u"ширина",    u"\U00010428x",         u"\U00010400X",       u"\U00010400x",
      u"\xD801",   u"\xDC28",     u"\xD801x",   u"x\xDC00",             u"ı",                 u"I",
      u"i",        u"İ",          u"iİ",        u"Iı",                  u"ſ",                 u"s",
      u"S",        u"K",          u"k",         u"\u212B",              u"\u00C5",            u"\u00E5",
      u"a\x01b",   u"ab\x01",     u"a\u00ADb",  u"ab\u00AD",            u"µ",                 u"\u039C",
      u"ǅ",        u"ǆ",          u"Ǆ",         u"façade",              u"FAÇADE",            u"facade",
      u"ab",       u"AB",         u"aB",        u"a b",                 u"A\tB",              u"a\tb"};
  return texts;
}

// The collator the library compares with: the user's locale, or the root order for C and POSIX.
struct CollatorCloser {
  void operator()(UCollator* ACollator) const { ucol_close(ACollator); }
};
std::unique_ptr<UCollator, CollatorCloser> ReferenceCollator(UCollationStrength AStrength) {
  std::string name = uloc_getDefault();
  if (name == "en_US_POSIX" || name == "c" || name == "posix") name.clear();
  UErrorCode error = U_ZERO_ERROR;
  std::unique_ptr<UCollator, CollatorCloser> collator(ucol_open(name.c_str(), &error));
  EXPECT_TRUE(U_SUCCESS(error));
  ucol_setStrength(collator.get(), AStrength);
  return collator;
}
}  // namespace

TEST(CaseFolding, UpperCasingInPlaceMatchesThePlainMapping) {
  std::mt19937 random(1);
  std::vector<UnicodeString> texts = Texts();
  // Random texts of units from every range, lone and paired surrogates included.
  for (int n = 0; n < 2000; ++n) {
    UnicodeString text;
    const int length = static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k) {
      const uint32_t pick = random() % 4;
      text.push_back(static_cast<Char>(pick == 0   ? random() % 0x80
                                       : pick == 1 ? 0xD800 + random() % 0x800
                                                   : random() % 0x10000));
    }
    texts.push_back(text);
  }
  for (const UnicodeString& text : texts) {
    EXPECT_EQ(AnsiUpperCase(text), PlainUpperCase(text)) << UTF8Encode(text);
  }
  // Every code point of the 16-bit range alone, and beside ASCII so the four-unit path sees it.
  for (uint32_t c = 0; c < 0x10000; ++c) {
    const UnicodeString text{static_cast<Char>(c), u'a', u'Z', u'q'};
    ASSERT_EQ(AnsiUpperCase(text), PlainUpperCase(text)) << c;
  }
}

TEST(CaseFolding, SameUpperCaseMatchesComparingUpperCasedCopies) {
  std::vector<UnicodeString> texts = Texts();
  for (const UnicodeString& text : Texts()) texts.push_back(AnsiLowerCase(text));
  for (const UnicodeString& a : texts) {
    for (const UnicodeString& b : texts) {
      EXPECT_EQ(AnsiSameUpperCase(a, b), PlainUpperCase(a) == PlainUpperCase(b)) << UTF8Encode(a) << " | " << UTF8Encode(b);
    }
  }
}

TEST(CaseFolding, FindIgnoringCaseMatchesSearchingUpperCasedCopies) {
  const std::vector<UnicodeString>& texts = Texts();
  std::vector<UnicodeString> haystacks;
  for (const UnicodeString& a : texts)
    for (const UnicodeString& b : texts) haystacks.push_back(a + b + a);
  for (const UnicodeString& haystack : haystacks) {
    for (const UnicodeString& pattern : texts) {
      const UnicodeString upperText = PlainUpperCase(haystack);
      const UnicodeString upperPattern = PlainUpperCase(pattern);
      for (size_t from : {size_t{0}, size_t{1}, haystack.size() / 2}) {
        const size_t expected = pattern.empty() ? std::u16string_view::npos : upperText.find(upperPattern, from);
        ASSERT_EQ(AnsiFindUpperCase(haystack, pattern, from), expected)
            << UTF8Encode(haystack) << " | " << UTF8Encode(pattern) << " from " << from;
      }
    }
  }
  // A pattern longer than the stack buffer for it.
  const UnicodeString longPattern(100, u'x');
  EXPECT_EQ(AnsiFindUpperCase(u"yy" + UnicodeString(100, u'X') + u"yy", longPattern, 0), 2u);
}

TEST(CaseFolding, FindIgnoringCaseInLongerTextsMatchesSearchingUpperCasedCopies) {
  // Texts long enough for the search's blocks of eight units, of units that fold to each other or
  // to ASCII (the dotless i, the long s), lone and paired surrogates; patterns taken from them.
  const Char alphabet[] = {u'c', u'C', u'i', u'I', u's', u'S', u'.', u'\x131', u'\x17F', u'\x130', u'\xE9',
                           u'\xC9', u'\x3C3', u'\x3A3', u'\xD801', u'\xDC28', u'\xDC00', u'\0'};
  std::mt19937 random(7);
  for (int n = 0; n < 20000; ++n) {
    UnicodeString text;
    const size_t length = random() % 41;
    for (size_t k = 0; k < length; ++k) text.push_back(alphabet[random() % std::size(alphabet)]);
    UnicodeString pattern;
    if (!text.empty()) {
      const size_t start = random() % text.size();
      pattern = text.substr(start, 1 + random() % 5);
      if (random() % 2 == 0) pattern = AnsiLowerCase(pattern);
      if (random() % 4 == 0) pattern[random() % pattern.size()] = alphabet[random() % std::size(alphabet)];
    }
    const size_t from = text.empty() ? 0 : random() % text.size();
    const size_t expected = pattern.empty() ? std::u16string_view::npos : PlainUpperCase(text).find(PlainUpperCase(pattern), from);
    ASSERT_EQ(AnsiFindUpperCase(text, pattern, from), expected) << UTF8Encode(text) << " | " << UTF8Encode(pattern) << " from " << from;
  }
}

TEST(CaseFolding, SameTextAgreesWithTheCollator) {
  const auto collator = ReferenceCollator(UCOL_SECONDARY);
  std::vector<UnicodeString> texts = Texts();
  for (const UnicodeString& text : Texts()) texts.push_back(AnsiLowerCase(text));
  for (const UnicodeString& a : texts) {
    for (const UnicodeString& b : texts) {
      const bool expected = ucol_strcoll(collator.get(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                                         static_cast<int32_t>(b.size())) == UCOL_EQUAL;
      EXPECT_EQ(AnsiSameText(a, b), expected) << UTF8Encode(a) << " | " << UTF8Encode(b);
    }
  }
}

TEST(CaseFolding, SameTextAgreesWithTheCollatorOnTextsThatDifferInOnePlace) {
  // Letters and digits beside units that expand (sharp s, ae), combine (accents, the breve of the
  // short i), are ignorable (a soft hyphen) or fold oddly (the long s, the dotless i); the partner is
  // the text with its case turned over and, mostly, one unit changed.
  const auto collator = ReferenceCollator(UCOL_SECONDARY);
  const Char alphabet[] = {u'a', u'B', u'c', u's', u'S', u'i', u'I', u'0', u'7', u'9', u'.', u' ', u'-',
                           u'\xDF', u'\xE6', u'\x301', u'\x308', u'\x306', u'\x438', u'\x418', u'\xAD',
                           u'\x131', u'\x17F', u'\xE9', u'\x3C3'};
  std::mt19937 random(11);
  for (int n = 0; n < 20000; ++n) {
    UnicodeString a;
    const size_t length = 1 + random() % 12;
    for (size_t k = 0; k < length; ++k) a.push_back(alphabet[random() % std::size(alphabet)]);
    UnicodeString b = random() % 2 ? AnsiUpperCase(a) : AnsiLowerCase(a);
    if (random() % 8 != 0) b[random() % b.size()] = alphabet[random() % std::size(alphabet)];
    const bool expected = ucol_strcoll(collator.get(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                                       static_cast<int32_t>(b.size())) == UCOL_EQUAL;
    ASSERT_EQ(AnsiSameText(a, b), expected) << UTF8Encode(a) << " | " << UTF8Encode(b);
  }
}

TEST(CaseFolding, SameTextAgreesWithTheCollatorForEveryUnitBesideItsCasePartners) {
  const auto collator = ReferenceCollator(UCOL_SECONDARY);
  for (uint32_t c = 0; c < 0x600; ++c) {
    const auto unit = static_cast<Char>(c);
    for (const UChar32 other : {u_toupper(unit), u_tolower(unit), static_cast<UChar32>(c + 1)}) {
      if (other > 0xFFFF) continue;
      const UnicodeString a{u'x', unit, u'Q', u'.'};
      const UnicodeString b{u'X', static_cast<Char>(other), u'q', u'.'};
      const bool expected = ucol_strcoll(collator.get(), a.data(), 4, b.data(), 4) == UCOL_EQUAL;
      ASSERT_EQ(AnsiSameText(a, b), expected) << c << " " << other;
    }
  }
}

TEST(CaseFolding, SingleAsciiCharactersCompareAsTheCollatorSays) {
  for (const bool ignoreCase : {false, true}) {
    const auto collator = ReferenceCollator(ignoreCase ? UCOL_SECONDARY : UCOL_TERTIARY);
    for (Char a = 0; a < 0x80; ++a) {
      for (Char b = 0; b < 0x80; ++b) {
        const UCollationResult result = ucol_strcoll(collator.get(), &a, 1, &b, 1);
        const int32_t expected = result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
        const std::u16string_view left(&a, 1);
        const std::u16string_view right(&b, 1);
        ASSERT_EQ(ignoreCase ? AnsiCompareText(left, right) : AnsiCompareStr(left, right), expected)
            << int(a) << " " << int(b) << " ignoring case " << ignoreCase;
      }
    }
  }
}
