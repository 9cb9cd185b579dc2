#include <gtest/gtest.h>

#include "Platform/System/Unicode.h"

TEST(Unicode, Utf8RoundTripsAndReplacesMalformedInput) {
  struct Case {
    std::string utf8;
    UnicodeString utf16;
  } cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x8E\xB5", u"\U0001F3B5"},  // a surrogate pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UTF8ToString(c.utf8), c.utf16);
    EXPECT_EQ(UTF8Encode(c.utf16), c.utf8);
  }
  struct Bad {
    std::string utf8;
    UnicodeString utf16;
  } bad[] = {
      {"a\x80z", u"a\uFFFDz"},          // stray continuation byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},    // overlong lead byte
      {"\xE2\x82", u"\uFFFD"},          // cut short at the end
      {"\xED\xA0\x80", u"\uFFFD"},      // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},  // beyond U+10FFFF
  };
  for (const Bad& b : bad) EXPECT_EQ(UTF8ToString(b.utf8), b.utf16) << b.utf8;
  EXPECT_EQ(UTF8Encode(u"x\xD800y"), "x\xEF\xBF\xBDy");  // an unpaired surrogate
}
