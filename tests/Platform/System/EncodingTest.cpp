/*
 * Checks the conversion between UTF-16 text and bytes in several code pages, and how a byte order
 * mark picks the encoding of a buffer. Encodings are compared by pointer, since asking for the
 * same code page must give the same object. The ANSI encoding follows a code page held in one
 * shared object, so a test that changes it has to restore it.
 */
#include <gtest/gtest.h>

#include "Platform/System/Encoding.h"
#include "Platform/System/Exceptions.h"

namespace {
// Restores the system code page that a test changes.
class AnsiCodePageGuard {
 public:
  ~AnsiCodePageGuard() { TAnsiCodePage::Instance().SetValue(FSaved); }

 private:
  // Read when the guard is constructed, so the guard must come before the first SetValue of a
  // test.
  uint32_t FSaved = TAnsiCodePage::Instance().Value();
};

TBytes Concat(TBytes A, const TBytes& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}
}  // namespace

TEST(Encoding, EachEncodingWithAndWithoutItsMark) {
  // The four characters take 1, 2, 3 and 4 bytes in UTF-8. The last needs a surrogate pair in
  // UTF-16, D83D DE00, whose units are byte-swapped one by one and keep their order.
  const std::u16string_view text = u"Aä€\U0001F600";
  struct Case {
    TEncoding* Encoding;
    uint32_t CodePage;
    TBytes Preamble;
    TBytes Bytes;
  } cases[] = {
      {TEncoding::UTF8(), 65001, {0xEF, 0xBB, 0xBF}, {0x41, 0xC3, 0xA4, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}},
      {TEncoding::Unicode(), 1200, {0xFF, 0xFE}, {0x41, 0, 0xE4, 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}},
      {TEncoding::BigEndianUnicode(), 1201, {0xFE, 0xFF}, {0, 0x41, 0, 0xE4, 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.CodePage);
    EXPECT_EQ(c.Encoding->CodePage(), c.CodePage);
    EXPECT_EQ(TEncoding::GetEncoding(c.CodePage), c.Encoding);
    EXPECT_EQ(c.Encoding->GetPreamble(), c.Preamble);
    EXPECT_EQ(c.Encoding->GetBytes(text), c.Bytes);
    EXPECT_EQ(c.Encoding->GetString(c.Bytes), text);

    // With its mark the buffer names its encoding; without one the default is taken.
    TEncoding* detected = nullptr;
    EXPECT_EQ(TEncoding::GetBufferEncoding(Concat(c.Preamble, c.Bytes), detected),
              static_cast<int32_t>(c.Preamble.size()));
    EXPECT_EQ(detected, c.Encoding);
    // Without this reset the encoding found above would count as a given one, and nothing would be
    // detected.
    detected = nullptr;
    EXPECT_EQ(TEncoding::GetBufferEncoding(TBytes{0x41, 0x42, 0x43}, detected, c.Encoding), 0);
    EXPECT_EQ(detected, c.Encoding);
    // A given encoding only measures its own mark.
    TEncoding* given = c.Encoding;
    EXPECT_EQ(TEncoding::GetBufferEncoding(Concat(c.Preamble, c.Bytes), given),
              static_cast<int32_t>(c.Preamble.size()));
    EXPECT_EQ(given, c.Encoding);
    // ANSI has no mark, so the result is 0 although the buffer starts with the mark of another
    // encoding.
    given = TEncoding::ANSI();
    EXPECT_EQ(TEncoding::GetBufferEncoding(Concat(c.Preamble, c.Bytes), given), 0);
  }
  TEncoding* detected = nullptr;
  EXPECT_EQ(TEncoding::GetBufferEncoding(TBytes{0xEF, 0xBB}, detected), 0);  // a cut-off mark is text
  EXPECT_EQ(detected, TEncoding::ANSI());
}

TEST(Encoding, MalformedInputBecomesReplacementCharacters) {
  // C3 opens a two-byte sequence that 62 cannot continue; only C3 is replaced and the b is kept.
  EXPECT_EQ(TEncoding::UTF8()->GetString(TBytes{0x61, 0xC3, 0x62}), u"a\uFFFDb");
  EXPECT_EQ(TEncoding::Unicode()->GetString(TBytes{0x61, 0x00, 0x62}), u"a");  // last odd byte dropped
  EXPECT_EQ(TEncoding::UTF8()->GetBytes(u"\xD800"), (TBytes{0xEF, 0xBF, 0xBD}));
}

TEST(Encoding, SystemCodePageIsWindows1252AndRoundTripsItsUpperControlRange) {
  TEncoding* ansi = TEncoding::ANSI();
  EXPECT_EQ(ansi->CodePage(), 1252u);
  EXPECT_EQ(TEncoding::Default(), ansi);
  EXPECT_EQ(TEncoding::GetEncoding(0), ansi);
  EXPECT_TRUE(ansi->GetPreamble().empty());

  TBytes bytes;
  for (int b = 0x80; b <= 0x9F; ++b) bytes.push_back(static_cast<uint8_t>(b));
  const UnicodeString text = ansi->GetString(bytes);
  // This has to stop the test on failure, as the lines below index up to 1F.
  ASSERT_EQ(text.size(), bytes.size());
  EXPECT_EQ(text[0x00], u'€');
  EXPECT_EQ(text[0x01], u'\u0081');  // the five unassigned bytes keep their C1 control codes
  EXPECT_EQ(text[0x0A], u'Š');
  EXPECT_EQ(text[0x1F], u'Ÿ');
  EXPECT_EQ(ansi->GetBytes(text), bytes);
  // A character the code page lacks becomes a question mark.
  EXPECT_EQ(ansi->GetBytes(u"aé☺"), (TBytes{0x61, 0xE9, '?'}));
}

TEST(Encoding, SystemCodePageFollowsTheLanguageFile) {
  AnsiCodePageGuard guard;
  TAnsiCodePage::Instance().SetValue(1251);
  EXPECT_EQ(TEncoding::ANSI()->CodePage(), 1251u);
  EXPECT_EQ(TEncoding::ANSI()->GetString(TBytes{0xC0, 0xFF}), u"Ая");

  EXPECT_THROW(TAnsiCodePage::Instance().SetValue(4711), EEncodingError);
  // 1200 is a valid encoding elsewhere but is refused as the system code page, and a refused value
  // leaves 1251 in place.
  EXPECT_THROW(TAnsiCodePage::Instance().SetValue(1200), EEncodingError);
  EXPECT_EQ(TAnsiCodePage::Instance().Value(), 1251u);
}

TEST(Encoding, OtherCodePages) {
  // In ISO-8859-1 byte 80 is a control code, where Windows-1252 has the euro sign.
  EXPECT_EQ(TEncoding::GetEncoding(28591)->GetString(TBytes{0x80, 0xE9}), u"\u0080é");
  EXPECT_EQ(TEncoding::GetEncoding(932)->GetBytes(u"日本"), (TBytes{0x93, 0xFA, 0x96, 0x7B}));
  EXPECT_EQ(TEncoding::GetEncoding(932)->GetString(TBytes{0x93, 0xFA, 0x96, 0x7B}), u"日本");
  EXPECT_THROW(TEncoding::GetEncoding(4711), EEncodingError);
}

TEST(Encoding, CodeSetsAsTheCLibraryNamesThem) {
  // Byte A4 is one of the few that differ between these two sets, so it shows that the name is
  // respected.
  EXPECT_EQ(CodeSetToString("\xA4", "ISO-8859-15"), u"\u20AC");
  EXPECT_EQ(CodeSetToString("\xA4", "ISO-8859-1"), u"\u00A4");
  EXPECT_EQ(CodeSetToString("\xE2\x82\xAC", "UTF-8"), u"\u20AC");
  EXPECT_EQ(CodeSetToString("1,5", "ANSI_X3.4-1968"), u"1,5");  // the C locale's
  EXPECT_EQ(CodeSetToString("", "UTF-8"), u"");
  EXPECT_THROW(CodeSetToString("x", "NO-SUCH-SET"), EEncodingError);
}
