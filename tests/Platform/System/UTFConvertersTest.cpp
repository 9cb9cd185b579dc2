#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Platform/System/Unicode.h"
#include "Support/PlainUTF.h"

namespace {
// Bytes mostly of well-formed sequences of every length, with stray, cut-off, overlong and
// surrogate sequences mixed in when asked to.
std::string RandomUTF8(std::mt19937& ARandom, bool AInvalid) {
  std::u16string text;
  const int length = static_cast<int>(ARandom() % 40);
  for (int k = 0; k < length; ++k) {
    const uint32_t pick = ARandom() % 5;
    char32_t code = pick <= 1   ? ARandom() % 0x80
                    : pick == 2 ? 0x80 + ARandom() % 0x780
                    : pick == 3 ? 0x800 + ARandom() % 0xD000
                                : 0x10000 + ARandom() % 0x100000;
    if (code >= 0xD800 && code <= 0xDFFF) code = u'?';
    PlainUTF::AppendUnits(text, code);
  }
  std::string bytes = PlainUTF::Encode(text);
  if (AInvalid && !bytes.empty()) {
    static const char* const broken[] = {"\x80", "\xBF", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                         "\xF8", "\xFF", "\xC3",     "\xE2\x82",     "\xF0\x9F\x98"};
    for (int n = static_cast<int>(ARandom() % 3) + 1; n > 0; --n)
      bytes.insert(ARandom() % (bytes.size() + 1), broken[ARandom() % std::size(broken)]);
  }
  return bytes;
}

std::u16string RandomUnits(std::mt19937& ARandom) {
  std::u16string text;
  const int length = static_cast<int>(ARandom() % 40);
  for (int k = 0; k < length; ++k) {
    const uint32_t pick = ARandom() % 4;
    text.push_back(static_cast<char16_t>(pick <= 1   ? ARandom() % 0x80
                                         : pick == 2 ? 0xD800 + ARandom() % 0x800
                                                     : ARandom() % 0x10000));
  }
  return text;
}
}  // namespace

TEST(UTFConverters, DecodingMatchesThePlainDecoderOnValidAndInvalidBytes) {
  std::mt19937 random(7);
  for (int n = 0; n < 20000; ++n) {
    const std::string bytes = RandomUTF8(random, n % 2 == 1);
    const auto strict = PlainUTF::Decode(bytes, true);
    UnicodeString decoded = u"untouched";
    ASSERT_EQ(TryUTF8ToString(bytes, decoded), strict.has_value()) << n;
    ASSERT_EQ(decoded, strict.value_or(u"untouched")) << n;
    ASSERT_EQ(UTF8ToString(bytes), *PlainUTF::Decode(bytes, false)) << n;
  }
}

TEST(UTFConverters, EncodingMatchesThePlainEncoderWithLoneSurrogates) {
  std::mt19937 random(8);
  for (int n = 0; n < 20000; ++n) {
    const std::u16string text = RandomUnits(random);
    ASSERT_EQ(UTF8Encode(text), PlainUTF::Encode(text)) << n;
  }
  // Runs of ASCII long enough for the block paths, broken at every offset.
  for (size_t at = 0; at < 40; ++at) {
    std::u16string text(40, u'a');
    text[at] = u'\u00E9';
    EXPECT_EQ(UTF8Encode(text), PlainUTF::Encode(text));
    const std::string bytes = PlainUTF::Encode(text);
    EXPECT_EQ(UTF8ToString(bytes), text);
  }
}

TEST(UTFConverters, EncodingBlocksOfMixedLengthsMatchesThePlainEncoder) {
  // Texts in which whole blocks of units without surrogates are common: European (ASCII and two
  // bytes), CJK (ASCII and three bytes), every length, and each with a surrogate now and then. The
  // units at the edges of each length are picked often.
  const std::vector<char16_t> pools[] = {
      {u'a', u'Z', u' ', 0x7F, 0x80, 0xE9, 0x416, 0x7FF},
      {u' ', u'.', 0x800, 0x97F3, 0xD7FF, 0xE000, 0xAC00, 0xFFFF},
      {0x41, 0x7F, 0x80, 0x3A9, 0x7FF, 0x800, 0x4E2D, 0xFFFD},
  };
  std::mt19937 random(9);
  for (const auto& pool : pools) {
    for (int n = 0; n < 3000; ++n) {
      std::u16string text;
      const int length = static_cast<int>(random() % 100);
      for (int k = 0; k < length; ++k) {
        if (random() % 40 == 0)
          text += random() % 2 ? u"\U0001F3B5" : u"\xDC01";  // a pair, or a lone trail
        else
          text.push_back(pool[random() % pool.size()]);
      }
      ASSERT_EQ(UTF8Encode(text), PlainUTF::Encode(text)) << n;
    }
  }
}

TEST(UTFConverters, DecodingWordsMatchesThePlainDecoder) {
  // CJK words between single spaces and European words, as the decoder's runs and blocks meet them,
  // mostly well-formed (the edges of each length among them) with now and then an overlong,
  // surrogate, cut-off, four-byte or stray sequence.
  struct TWords {
    std::vector<std::string> Good, Bad;
  };
  const TWords sets[] = {
      {{"\xE9\x9F\xB3", " ", "ab", "\xEF\xBF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80", "\xC3\xA9"},
       {"\xE0\x80\xAF", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xE3\x81", "\xF0\x9F\x98\x80", "\x80"}},
      {{"a", "Zb ", "\xC2\x80", "\xDF\xBF", "\xC3\xA9", "\xD0\x96", "\x7F", "\xE2\x82\xAC"},
       {"\xC0\x80", "\xC1\xBF", "\xC2", "\xBF", "\xF4\x90\x80\x80", "\xFF"}},
  };
  std::mt19937 random(11);
  for (const TWords& words : sets) {
    for (int n = 0; n < 10000; ++n) {
      std::string bytes;
      for (int k = static_cast<int>(random() % 40); k > 0; --k) {
        const auto& pick = random() % 16 == 0 ? words.Bad : words.Good;
        bytes += pick[random() % pick.size()];
      }
      const auto strict = PlainUTF::Decode(bytes, true);
      UnicodeString decoded = u"untouched";
      ASSERT_EQ(TryUTF8ToString(bytes, decoded), strict.has_value()) << n;
      ASSERT_EQ(decoded, strict.value_or(u"untouched")) << n;
      ASSERT_EQ(UTF8ToString(bytes), *PlainUTF::Decode(bytes, false)) << n;
    }
  }
}
