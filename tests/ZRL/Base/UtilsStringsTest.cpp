#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Platform/System/Encoding.h"
#include "Platform/System/Exceptions.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

namespace {
std::string Narrow(std::u16string_view S) { return std::string(S.begin(), S.end()); }
}  // namespace

TEST(Strings, UTF8Decoding) {
  struct Case {
    const char* Name;
    std::string Bytes;
    UnicodeString Expected;  // empty: rejected
  } cases[] = {
      {"ASCII", "abc", u"abc"},
      {"two bytes", "\xC3\xA4", u"ä"},
      {"three bytes", "\xE2\x82\xAC", u"€"},
      {"four bytes as a surrogate pair", "a\xF0\x9F\x98\x80", u"a\U0001F600"},
      {"empty", "", u""},
      {"last byte a lead without its continuation", "ab\xC3", u""},
      {"three-byte sequence cut short", "\xE2\x82", u""},
      {"bad continuation", "\xC3\x41", u""},
      {"stray continuation byte",
       "a\x80"
       "b",
       u""},
      {"overlong form of a slash", "\xC0\xAF", u""},
      {"encoded surrogate", "\xED\xA0\x80", u""},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u""},
      {"no five-byte sequences", "\xF8\x88\x80\x80\x80", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(zrUTF8ToUnicode(c.Bytes), c.Expected);
  }
  EXPECT_EQ(zrUnicodeToUTF8(u"ä€\U0001F600"), "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(zrUnicodeToUTF8(u""), "");
}

TEST(Strings, AnsiConversionFollowsTheSystemCodePage) {
  EXPECT_EQ(zrAnsiToUnicode("\x80 caf\xE9"), u"€ café");
  EXPECT_EQ(zrAnsiToUnicode("\xC0\xFF", 1251), u"Ая");
  EXPECT_EQ(zrAnsiToUnicode(""), u"");
  EXPECT_THROW(zrAnsiToUnicode("x", 4711), EEncodingError);

  EXPECT_FALSE(zrHasUnicodeChars(u""));
  EXPECT_FALSE(zrHasUnicodeChars(u"plain ~"));
  EXPECT_TRUE(zrHasUnicodeChars(u"del \x7F"));
  EXPECT_TRUE(zrHasUnicodeChars(u"é"));
}

TEST(Strings, DetectEncodingFromTheByteOrderMark) {
  struct Case {
    const char* Name;
    TBytes Bytes;
    int64_t Start;
    TEncoding* Default;
    TEncoding* Expected;
    int64_t Position;  // afterwards
  } cases[] = {
      {"UTF-8 mark", {0xEF, 0xBB, 0xBF, 'a'}, 0, nullptr, TEncoding::UTF8(), 3},
      {"UTF-16LE mark", {0xFF, 0xFE, 'a', 0}, 0, nullptr, TEncoding::Unicode(), 2},
      {"UTF-16BE mark", {0xFE, 0xFF, 0, 'a'}, 0, nullptr, TEncoding::BigEndianUnicode(), 2},
      {"mark after the start", {'x', 0xEF, 0xBB, 0xBF}, 1, nullptr, TEncoding::UTF8(), 4},
      {"no mark", {'a', 'b', 'c'}, 0, nullptr, TEncoding::ANSI(), 0},
      {"no mark, default given", {'a', 'b', 'c'}, 0, TEncoding::UTF8(), TEncoding::UTF8(), 0},
      {"two bytes of text", {'a', 'b'}, 0, nullptr, TEncoding::ANSI(), 0},
      {"cut-off UTF-8 mark", {0xEF, 0xBB}, 0, nullptr, TEncoding::ANSI(), 0},
      {"empty", {}, 0, TEncoding::Unicode(), TEncoding::Unicode(), 0},
      // An empty UTF-16 text saved with its mark must read back as UTF-16.
      {"UTF-16LE mark alone", {0xFF, 0xFE}, 0, nullptr, TEncoding::Unicode(), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwned<TBytesStream> stream = MakeOwned<TBytesStream>(c.Bytes);
    stream->SetPosition(c.Start);
    EXPECT_EQ(zrDetectEncoding(stream.get(), c.Default), c.Expected);
    EXPECT_EQ(stream->Position(), c.Position);
  }
}

TEST(Strings, IntegerTextWithoutOverflowCheck) {
  struct Case {
    std::u16string_view Text;
    bool Valid;
    int64_t Value;
  } cases[] = {
      {u"123", true, 123},
      {u"-45", true, -45},
      {u"007", true, 7},
      {u"-", false, 0},
      {u"", false, 0},
      {u"+1", false, 0},
      {u" 1", false, 0},
      {u"1a", false, 0},
      {u"0x10", false, 0},
      {u"١٢", false, 0},                   // only "0".."9"
      {u"18446744073709551617", true, 1},  // wraps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.Text));
    int64_t value = -99;
    EXPECT_EQ(zrTryStrToInt64(c.Text.data(), static_cast<int32_t>(c.Text.size()), value), c.Valid);
    if (c.Valid) {
      EXPECT_EQ(value, c.Value);
    }
    EXPECT_EQ(zrStrToInt64Def(c.Text.data(), static_cast<int32_t>(c.Text.size()), -1), c.Valid ? c.Value : -1);
  }
  int64_t value;
  EXPECT_FALSE(zrTryStrToInt64(nullptr, 3, value));
}

TEST(Strings, Explode) {
  struct Case {
    std::u16string_view Text, Delimiters;
    int32_t Count;
    std::vector<UnicodeString> Parts;
  } cases[] = {
      {u"a,,b,", u",", 4, {u"a", u"", u"b", u""}},
      {u"", u",", 0, {u""}},
      {u"abc", u",", 1, {u"abc"}},
      {u",", u",", 2, {u"", u""}},
      {u"a;b c", u"; ", 3, {u"a", u"b", u"c"}},
      {u"a,b", u"", 1, {u"a,b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.Text));
    std::vector<UnicodeString> parts{u"stale"};
    EXPECT_EQ(zrExplodeString(c.Text, c.Delimiters, parts), c.Count);
    EXPECT_EQ(parts, c.Parts);
  }

  // The callback sees each part as a range of the text and can stop the split.
  const std::u16string_view text = u"ab,cd,ef";
  std::vector<UnicodeString> seen;
  EXPECT_EQ(zrExplodeString(text, u",",
                            [&](const Char* AStart, const Char* AFinish) {
                              seen.emplace_back(AStart, AFinish);
                              return seen.size() < 2;
                            }),
            2);
  EXPECT_EQ(seen, (std::vector<UnicodeString>{u"ab", u"cd"}));
}

TEST(Strings, ExplodeAsIntegerArray) {
  int32_t values[4] = {9, 9, 9, 9};
  EXPECT_EQ(zrExplodeStringAsIntegerArray(u"1,-2,x,4,5", u',', values, 3), 3);
  EXPECT_EQ((std::vector<int32_t>(values, values + 4)), (std::vector<int32_t>{1, -2, 0, 9}));
  EXPECT_EQ(zrExplodeStringAsIntegerArray(u"7,8", u',', values, 4), 2);
  EXPECT_EQ(values[1], 8);
  EXPECT_EQ(zrExplodeStringAsIntegerArray(u"4294967297", u',', values, 1), 1);
  EXPECT_EQ(values[0], 1);  // stored as 32-bit integers
  EXPECT_EQ(zrExplodeStringAsIntegerArray(u"1", u',', nullptr, 1), 0);
  EXPECT_EQ(zrExplodeStringAsIntegerArray(u"1", u',', values, 0), 0);
}

TEST(Strings, LogicalCompare) {
  struct Case {
    std::u16string_view A, B;
    bool IgnoreCase;
    int32_t Expected;
  } cases[] = {
      {u"file2", u"file10", true, -1},
      {u"file10", u"file2", true, 1},
      {u"abc", u"abcd", true, -1},
      {u"a", u"", true, 1},
      {u"", u"", true, 0},
      {u"", u"a", true, -1},
      {u"File7", u"file007", true, 0},
      {u"File7", u"file7", false, 1},
      {u"a10b", u"a10a", true, 1},
      {u"a", u"B", true, -1},
      // Runs beyond 32 and 64 bits compare by their whole value.
      {u"x4294967296", u"x1", true, 1},
      {u"x18446744073709551617", u"x18446744073709551616", true, 1},
      {u"x123456789012345678901234567890", u"x123456789012345678901234567890", true, 0},
      {u"file\u0663", u"file\u0661\u0660", true, -1},  // Arabic-Indic 3 before 10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.A) + " / " + Narrow(c.B));
    EXPECT_EQ(zrLogicalCompare(c.A, c.B, c.IgnoreCase), c.Expected);
  }
}

TEST(Strings, PosAndWholeWordReplace) {
  EXPECT_EQ(zrPos(u'c', u"abcc"), 3);
  EXPECT_EQ(zrPos(u'x', u"abc"), 0);
  EXPECT_EQ(zrPos(u"CAT", u"a cat", true), 3);
  EXPECT_EQ(zrPos(u"CAT", u"a cat", false), 0);
  EXPECT_EQ(zrPos(u"cat", u"cat cat", false, 2), 5);
  EXPECT_EQ(zrPos(u"cat", u"concat cat", false, true), 8);
  EXPECT_EQ(zrPos(u"", u"abc", false), 0);

  struct Case {
    std::u16string_view Text, Search, Replacement;
    bool IgnoreCase, WholeWords;
    std::u16string_view Expected;
  } cases[] = {
      {u"cat concat (cat), cat.", u"cat", u"dog", false, true, u"dog concat (dog), dog."},
      {u"Cat concat CAT", u"cat", u"dog", true, true, u"dog concat dog"},
      {u"Cat concat CAT", u"cat", u"dog", true, false, u"dog condog dog"},
      {u"Cat concat CAT", u"cat", u"dog", false, true, u"Cat concat CAT"},
      {u"my_cat cats", u"cat", u"dog", false, true, u"my_dog cats"},   // "_" separates words
      {u"Straße STRASSE", u"STRAßE", u"x", true, true, u"x STRASSE"},  // kept characters keep their case
      {u"aaa", u"aa", u"b", false, false, u"ba"},
      {u"abc", u"", u"x", true, true, u"abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.Text));
    EXPECT_EQ(zrStringReplace(c.Text, c.Search, c.Replacement, c.IgnoreCase, c.WholeWords), c.Expected);
  }
}

TEST(Strings, StrScan) {
  const UnicodeString text = u"a,b,c";
  EXPECT_EQ(zrStrScan(text.c_str(), u','), text.c_str() + 1);
  EXPECT_EQ(zrStrScan(text.c_str(), u'x'), nullptr);
  EXPECT_EQ(zrStrScan(nullptr, u','), nullptr);
  EXPECT_EQ(zrStrScan(text.c_str(), 1, u','), nullptr);
  EXPECT_EQ(zrStrScan(text.c_str() + 2, 3, u','), text.c_str() + 3);
}

TEST(Strings, CompareAndSameText) {
  EXPECT_EQ(zrCompareStrings(u"a", u"B", true), -1);
  EXPECT_EQ(zrCompareStrings(u"B", u"a", true), 1);
  EXPECT_EQ(zrCompareStrings(u"Ab", u"aB", true), 0);
  EXPECT_NE(zrCompareStrings(u"Ab", u"aB", false), 0);
  // Only -1, 0 and 1 come back, whatever the text holds.
  const std::u16string_view odd[] = {u"",
                                     std::u16string_view(u"a\0b", 3),
                                     u"\xD800",
                                     u"\xDC00"
                                     u"x",
                                     u"\uFFFF",
                                     u"z"};
  for (std::u16string_view a : odd) {
    for (std::u16string_view b : odd) {
      for (bool ignoreCase : {false, true}) {
        const int32_t result = zrCompareStrings(a.data(), b.data(), static_cast<int32_t>(a.size()),
                                                static_cast<int32_t>(b.size()), ignoreCase);
        EXPECT_TRUE(result >= -1 && result <= 1) << result;
      }
    }
  }

  EXPECT_TRUE(zrSameText(u"Ab", u"aB"));
  EXPECT_FALSE(zrSameText(u"ab", u"abc"));
  EXPECT_FALSE(zrSameText(u"straße", u"STRASSE"));  // the locale may call them equal; lengths differ
  EXPECT_TRUE(zrSameText(u"two", {u"one", u"TWO"}));
  EXPECT_FALSE(zrSameText(u"three", {u"one", u"two"}));

  EXPECT_TRUE(zrBeginsWith(u"Hello", u"he", true));
  EXPECT_FALSE(zrBeginsWith(u"Hello", u"he", false));
  EXPECT_TRUE(zrBeginsWith(u"", u"", false));
  EXPECT_FALSE(zrBeginsWith(u"He", u"Hello", true));
  EXPECT_TRUE(zrEndsWith(u"Hello", u"LLO", true));
  EXPECT_FALSE(zrEndsWith(u"Hello", u"LLO", false));
  EXPECT_TRUE(zrEndsWith(u"x", u"", true));
  EXPECT_FALSE(zrEndsWith(u"lo", u"llo", true));
}

TEST(Strings, Editing) {
  EXPECT_EQ(zrDecodeLineBreaks(u"one\\ntwo\\n"), u"one\r\ntwo\r\n");
  EXPECT_EQ(zrDecodeLineBreaks(u"a\\tb\\"), u"a\\tb\\");
  EXPECT_EQ(zrReplaceChars(u"a/b\\c", u"/\\", u'_'), u"a_b_c");
  EXPECT_EQ(zrTrim(u"\t\r\n a\tb \r\n"), u"a\tb");

  EXPECT_EQ(zrDupeString(u"ab", 3), u"ababab");
  EXPECT_EQ(zrDupeString(u"ab", 0), u"");
  EXPECT_EQ(zrDupeString(u"ab", -1), u"");
  EXPECT_EQ(zrDupeString(u"", 5), u"");
  // Sizes past the longest string raise instead of wrapping to a small or negative size.
  EXPECT_THROW(zrDupeString(u"abcd", 0x40000001), EOutOfMemory);
  EXPECT_THROW(zrDupeString(u"abc", 0x40000000), EOutOfMemory);

  Char buffer[5] = {u'x', u'x', u'x', u'x', u'x'};
  zrStrLCopy(buffer, u"ab", 4);
  EXPECT_EQ(std::u16string_view(buffer, 5), std::u16string_view(u"ab\0\0x", 5));
  zrStrLCopy(buffer, u"abcdef", 4);
  EXPECT_EQ(std::u16string_view(buffer, 5), u"abcdx");  // full: no terminator
}

TEST(Strings, Capitalization) {
  struct Case {
    std::u16string_view Text;
    bool KeepCase;
    std::u16string_view Expected;
  } cases[] = {
      {u"hello wORLD", false, u"Hello World"},
      {u"hello wORLD", true, u"Hello WORLD"},
      {u"don't stop-me_now(ok)", false, u"Don't Stop-Me_Now(Ok)"},
      {u"élan über", false, u"Élan Über"},
      {u"\U00010428x \U00010428", false, u"\U00010400x \U00010400"},
      {u"", false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.Text));
    EXPECT_EQ(zrCapitalizeWords(c.Text, c.KeepCase), c.Expected);
  }
  EXPECT_EQ(zrCapitalizeFirst(u"HELLO World"), u"Hello world");
  EXPECT_EQ(zrCapitalizeFirst(u"123 ABC"), u"123 Abc");
  EXPECT_EQ(zrCapitalizeFirst(u"- 1"), u"- 1");
}

TEST(Strings, TimeFormat) {
  const TZRLFormatTimeParts hms{ftpHours, ftpMinutes, ftpSeconds};
  const TZRLFormatTimeParts ms{ftpMinutes, ftpSeconds};
  const TZRLFormatTimeParts all{ftpDays, ftpHours, ftpMinutes, ftpSeconds, ftpMilliSeconds};
  struct Case {
    float Seconds;
    TZRLFormatTimeParts Parts;
    bool Suppress;
    std::u16string_view Expected;
  } cases[] = {
      {3725.5f, hms, false, u"01:02:06"},  // the half second is raised to a whole one
      {65, hms, true, u"1:05"},
      {-61, ms, false, u"-01:01"},
      {3725.5f, {ftpHours, ftpMinutes}, false, u"01:03"},
      {3725.5f, {ftpHours}, false, u"02"},
      {90061, {ftpDays, ftpHours, ftpMinutes, ftpSeconds}, false, u"01:01:01:01"},
      {3661, {ftpDays, ftpHours, ftpMinutes, ftpSeconds}, true, u"1:01:01"},
      {5, ms, true, u"0:05"},
      {754, ms, false, u"12:34"},
      {6000, ms, false, u"100:00"},
      {1.25f, {ftpSeconds, ftpMilliSeconds}, false, u"01.250"},
      {1.5f, {ftpMilliSeconds}, false, u"1500"},
      {90.5f, {ftpMinutes, ftpMilliSeconds}, false, u"01.30500"},
      {0, ms, false, u"00:00"},
      {12, {}, false, u""},
      // A rest that rounds to 1000 ms carries into the seconds and on into the larger parts.
      {59.9996f, {ftpSeconds, ftpMilliSeconds}, false, u"60.000"},
      {59.9996f, {ftpMinutes, ftpSeconds, ftpMilliSeconds}, false, u"01:00.000"},
      {3599.9996f, all, true, u"1:00:00.000"},
      {0.0004f, {ftpSeconds, ftpMilliSeconds}, false, u"00.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Seconds);
    EXPECT_EQ(TZRLTimeFormat::FormatEx(c.Seconds, c.Parts, c.Suppress), c.Expected);
  }
  EXPECT_EQ(TZRLTimeFormat::FormatEx(3725.0f, hms, u" - ", false), u"01 - 02 - 05");
  EXPECT_EQ(TZRLTimeFormat::Format(3723005, all, false), u"00:01:02:03.005");
  EXPECT_EQ(TZRLTimeFormat::Format(-1500, {ftpSeconds, ftpMilliSeconds}, true), u"-1.500");
  // Milliseconds keep their precision past where a single-precision number would lose them.
  EXPECT_EQ(TZRLTimeFormat::Format(86399999, {ftpHours, ftpMinutes, ftpSeconds, ftpMilliSeconds}, false),
            u"23:59:59.999");
  EXPECT_THROW(TZRLTimeFormat::FormatEx(std::numeric_limits<float>::infinity(), hms, false), EInvalidOp);
}

TEST(Strings, TimeFormatString) {
  struct Case {
    std::u16string_view Format, Expected;
  } cases[] = {
      {u"HMS", u"01:02:03"},
      {u"SMH;-", u"01-02-03"},
      {u"HMSZ;:;Z", u"1:02:03.000"},
      {u"DHMS;:;Z", u"1:02:03"},
      {u"MS;", u"6203"},
      {u"", u""},
      {u"hms", u""},  // the letters are upper case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.Format));
    EXPECT_EQ(TZRLTimeFormat::FormatEx(3723.0f, c.Format), c.Expected);
  }
}

TEST(Strings, TimeParse) {
  struct Case {
    std::u16string_view Text;
    bool Valid;
    float Seconds;
  } cases[] = {
      {u"1:02:03.5", true, 3723.005f},  // the digits after the point count milliseconds
      {u".5", true, 0.005f},
      {u"1.250", true, 1.25f},
      {u"02:03", true, 123},
      {u"2:00:00", true, 7200},
      {u"45", true, 45},
      {u"1:xx", true, 0},  // not a number: counts 0
      {u"", true, 0},
      {u"-5", false, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.Text));
    float seconds = -99;
    EXPECT_EQ(TZRLTimeFormat::Parse(c.Text, seconds), c.Valid);
    EXPECT_FLOAT_EQ(seconds, c.Seconds);
  }
  // What FormatEx writes (whole milliseconds shown) reads back.
  float seconds;
  ASSERT_TRUE(TZRLTimeFormat::Parse(TZRLTimeFormat::FormatEx(3723.25f, u"HMSZ"), seconds));
  EXPECT_FLOAT_EQ(seconds, 3723.25f);
}

TEST(Strings, SearchStringNeedsEveryWord) {
  TOwned<TZRLSearchString> search = MakeOwned<TZRLSearchString>();
  EXPECT_TRUE(search->Empty());
  EXPECT_TRUE(search->IgnoreCase());
  EXPECT_EQ(search->Separator(), u' ');
  EXPECT_TRUE(search->Compare(u"anything"));

  search->SetValue(u"rock live");
  EXPECT_FALSE(search->Empty());
  EXPECT_FALSE(search->ValueIsNumeric());
  EXPECT_TRUE(search->Compare(u"Live at the ROCK hall"));
  EXPECT_FALSE(search->Compare(u"rock hall"));

  // Several fields of one record searched together.
  search->BeginComparing();
  search->AddToCompare(u"Rock band");
  search->AddToCompare(u"Live album");
  EXPECT_TRUE(search->EndComparing());

  // One occurrence serves one word only.
  search->SetValue(u"la la");
  EXPECT_FALSE(search->Compare(u"la"));
  EXPECT_TRUE(search->Compare(u"la la land"));
  EXPECT_TRUE(search->Compare(u"lala"));

  // Two separators in a row give an empty word, which always matches.
  search->SetValue(u"a  b");
  EXPECT_TRUE(search->Compare(u"ab"));

  search->SetValue(u"42");
  EXPECT_TRUE(search->ValueIsNumeric());
  EXPECT_TRUE(search->Compare(u"track 42"));

  search->SetValue(u"Rock");
  search->SetIgnoreCase(false);
  EXPECT_FALSE(search->Compare(u"rock"));
  EXPECT_TRUE(search->Compare(u"Rock"));
  // Its own stored text given back keeps the words cut from it.
  search->SetValue(search->Value());
  EXPECT_EQ(search->Value(), u"Rock");
  EXPECT_TRUE(search->Compare(u"Rock"));

  TOwned<TZRLSearchString> exact = MakeOwned<TZRLSearchString>(u"Ä", false);
  EXPECT_FALSE(exact->IgnoreCase());
  EXPECT_EQ(exact->Value(), u"Ä");
  EXPECT_FALSE(exact->Compare(u"ä"));
}

TEST(Strings, SearchStringSharedByThreads) {
  TOwned<TZRLSearchString> search = MakeOwned<TZRLSearchString>(u"b d", true);
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // Each run adds to the others' words only under the lock; a leak between runs would show.
        search->BeginComparing();
        search->AddToCompare(t % 2 ? u"abc" : u"xyz");
        if (t % 2) search->AddToCompare(u"def");
        if (search->EndComparing() != (t % 2 == 1)) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(Strings, StringBuilderPoolReusesBuilders) {
  TStringBuilder* first = TZRLStringBuilderManager::Get(16);
  first->Append(u"left over");
  TStringBuilder* released = first;
  TZRLStringBuilderManager::Release(first);
  EXPECT_EQ(first, nullptr);

  TStringBuilder* again = TZRLStringBuilderManager::Get(100);
  EXPECT_EQ(again, released);
  EXPECT_EQ(again->Length(), 0);
  EXPECT_GE(again->Capacity(), 100);

  // A builder that has grown large is freed, not kept.
  // (The allocator may hand the same address to a new builder, so the capacity tells, not the address.)
  TStringBuilder* large = TZRLStringBuilderManager::Get(1048576);
  TZRLStringBuilderManager::Release(large);
  TStringBuilder* next = TZRLStringBuilderManager::Get(1);
  EXPECT_LT(next->Capacity(), 1048576);
  TZRLStringBuilderManager::Release(next);
  TZRLStringBuilderManager::Release(again);
}

TEST(Strings, StringBuilderPoolNeverHandsOneBuilderToTwoThreads) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(6, 0);
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      const UnicodeString mine(static_cast<size_t>(t + 1), static_cast<Char>(u'a' + t));
      for (int i = 0; i < 300; ++i) {
        TZRLPooledStringBuilder builder(8);
        builder->Append(mine);
        std::this_thread::yield();
        builder->Append(mine);
        if (builder->ToString() != mine + mine) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(6, 0));
}
