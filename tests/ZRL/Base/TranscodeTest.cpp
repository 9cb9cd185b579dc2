/*
 * Checks the hexadecimal codec on bytes, text, streams and files, and the transliteration between
 * Cyrillic and Latin in both directions. The stream tests put the position away from the start,
 * then compare the whole content: decoding writes at the position and leaves it there, a failed
 * decode changes nothing, and encoding takes the stream from its beginning. Transliteration does
 * not always survive a round trip, because several letters share one Latin form.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Exceptions.h"
#include "Support/TempFolder.h"
#include "ZRL/Base/ZRL.Utils.Strings.Transcode.h"

namespace {
// Writing moves the position, so it is set last. It may lie past the end, as one decoding case
// needs.
TOwned<TMemoryStream> StreamOf(const std::string& ABytes, int64_t APosition) {
  auto stream = MakeOwned<TMemoryStream>();
  stream->WriteBuffer(ABytes.data(), static_cast<int64_t>(ABytes.size()));
  stream->SetPosition(APosition);
  return stream;
}

// Copies by size, so zero bytes are kept, and reads the block directly, so the position does not
// move.
std::string Content(TCustomMemoryStream& AStream) {
  return std::string(static_cast<const char*>(AStream.Memory()), static_cast<size_t>(AStream.Size()));
}
}  // namespace

TEST(Hexcode, EncodesUpperCaseHighHalfFirst) {
  const uint8_t bytes[] = {0x00, 0x0F, 0xA0, 0xFF};
  // The second argument counts bytes: 3 leaves the final 0xFF out.
  EXPECT_EQ(TZRLHexcode::Encode(bytes, 3), u"000FA0");
  EXPECT_EQ(TZRLHexcode::Encode(bytes, 4), u"000FA0FF");
  EXPECT_EQ(TZRLHexcode::Encode(bytes, 0), u"");
  char high = 0;
  char low = 0;
  EXPECT_TRUE(TZRLHexcode::Encode(0xA7, high, low));
  EXPECT_EQ(std::string({high, low}), "A7");
  EXPECT_EQ(TZRLHexcode::EncodeString(u"A\u0401"), u"41D081");  // UTF-8 bytes
}

TEST(Hexcode, DecodesPairsOfEitherCase) {
  struct TCase {
    Char First;
    Char Second;
    bool Valid;
    uint8_t Value;
  };
  const TCase cases[] = {
      {u'0', u'0', true, 0x00}, {u'f', u'F', true, 0xFF},    {u'A', u'0', true, 0xA0},
      {u'9', u'a', true, 0x9A}, {u'G', u'0', false, 0},      {u'0', u' ', false, 0},
      {u'-', u'1', false, 0},   {u'\uFF11', u'0', false, 0},  // a full-width digit is not hex
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.First) + "," + std::to_string(c.Second));
    // Preset to a value that no case expects, which shows that an invalid pair stores 0 instead of
    // leaving the variable alone.
    uint8_t value = 0x55;
    EXPECT_EQ(TZRLHexcode::Decode(c.First, c.Second, value), c.Valid);
    EXPECT_EQ(value, c.Value);
    // This overload answers 0 both for "00" and for an invalid pair; only the form with three
    // arguments tells them apart.
    EXPECT_EQ(TZRLHexcode::Decode(c.First, c.Second), c.Value);
  }
}

TEST(Hexcode, DecodeWritesAtThePositionAndKeepsIt) {
  struct TCase {
    std::string Before;
    int64_t Position;
    std::u16string_view Code;
    std::string After;
  };
  // In the last case the position is two bytes past the end of "AB", so the gap is filled with
  // zeros before 0x31, the digit 1. Its literal is split because "\01" would be read as one octal
  // escape, and the length is given because a plain C string would stop at the first zero.
  const TCase cases[] = {
      {"", 0, u"000fa0", std::string("\x00\x0F\xA0", 3)},
      {"ABCDEFGH", 2, u"3132", "AB12EFGH"},     // inside: the bytes after stay
      {"ABCDEFGH", 6, u"313233", "ABCDEF123"},  // over the end: the stream grows
      {"AB", 4, u"31",
       std::string("AB\0\0"
                   "1",
                   5)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Before);
    auto stream = StreamOf(c.Before, c.Position);
    EXPECT_TRUE(TZRLHexcode::Decode(c.Code, stream.get()));
    EXPECT_EQ(Content(*stream), c.After);
    EXPECT_EQ(stream->Position(), c.Position);
  }
}

TEST(Hexcode, BadCodeLeavesTheStreamAsItWas) {
  // Covers empty code, an odd length, a bad pair after two good ones, no good pair, and a space in
  // a digit's place. In "3132zz34" the good pairs must not remain written once the bad one is
  // found.
  for (const std::u16string_view code : {u"", u"313", u"3132zz34", u"zz", u"31 2"}) {
    SCOPED_TRACE(std::u16string(code).size());
    // Decoding into the middle of a stream: the bytes after the position must survive.
    auto stream = StreamOf("ABCDEFGH", 2);
    EXPECT_FALSE(TZRLHexcode::Decode(code, stream.get()));
    EXPECT_EQ(Content(*stream), "ABCDEFGH");
    EXPECT_EQ(stream->Position(), 2);
  }
  // At the end of the stream a partial write would show as growth: "AB" must not become "AB12".
  auto atEnd = StreamOf("AB", 2);
  EXPECT_FALSE(TZRLHexcode::Decode(u"3132zz", atEnd.get()));
  EXPECT_EQ(Content(*atEnd), "AB");
  EXPECT_FALSE(TZRLHexcode::Decode(u"31", nullptr));
}

TEST(Hexcode, DecodeStringReadsUtf8) {
  // The bytes are 41 for A, then D0 81, the UTF-8 form of U+0401.
  EXPECT_EQ(TZRLHexcode::DecodeString(u"41d081"), u"A\u0401");
  // The last character lies outside the 16-bit range: a surrogate pair in UnicodeString and four
  // bytes in UTF-8.
  EXPECT_EQ(TZRLHexcode::DecodeString(TZRLHexcode::EncodeString(u"\u0429\u0443\u043A\u0430 \U0001F3B5")),
            u"\u0429\u0443\u043A\u0430 \U0001F3B5");
  // Bad code gives empty text, just as empty code does, so a caller cannot tell the two apart by
  // the result.
  EXPECT_EQ(TZRLHexcode::DecodeString(u"41D08"), u"");
  EXPECT_EQ(TZRLHexcode::DecodeString(u"41xx"), u"");
  EXPECT_EQ(TZRLHexcode::DecodeString(u""), u"");
}

TEST(Hexcode, EncodesWholeStreamsAndFiles) {
  // A memory stream: its whole block, wherever the position.
  auto memory = StreamOf("\x01\x02\x03", 2);
  EXPECT_EQ(TZRLHexcode::Encode(memory.get()), u"010203");
  EXPECT_EQ(TZRLHexcode::Encode(static_cast<TStream*>(nullptr)), u"");

  TTempFolder folder;
  const UnicodeString name = folder.File(u"data.bin");
  {
    // The inner scope closes the file before EncodeFile opens it again by name.
    TFileStream file(name, fmCreate);
    file.WriteBuffer("\xAB\xCD\xEF", 3);
    // Any other stream: read from its start, wherever the position.
    file.SetPosition(1);
    EXPECT_EQ(TZRLHexcode::Encode(&file), u"ABCDEF");
  }
  EXPECT_EQ(TZRLHexcode::EncodeFile(name), u"ABCDEF");
  EXPECT_THROW(TZRLHexcode::EncodeFile(folder.File(u"missing.bin")), EFOpenError);
}

// A file of /proc tells the size 0 and a pipe none: both are read until a read answers nothing.
TEST(Hexcode, EncodesStreamsOfUnknownSize) {
  std::ifstream proc("/proc/self/cmdline", std::ios::binary);
  const std::string cmdline(std::istreambuf_iterator<char>(proc), {});
  // With nothing read, both sides below would be empty and the comparison would prove nothing.
  ASSERT_FALSE(cmdline.empty());
  EXPECT_EQ(
      TZRLHexcode::EncodeFile(u"/proc/self/cmdline"),
      TZRLHexcode::Encode(reinterpret_cast<const uint8_t*>(cmdline.data()), static_cast<int32_t>(cmdline.size())));

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Two bytes fit into the pipe's buffer, so the write does not block without a reader. The write
  // end is then closed, because a read reports the end of the data only when no writer is left.
  ASSERT_EQ(::write(fds[1], "\x01\xFE", 2), 2);
  ::close(fds[1]);
  THandleStream pipe(fds[0]);
  EXPECT_EQ(TZRLHexcode::Encode(&pipe), u"01FE");
  ::close(fds[0]);
}

TEST(Translit, EncodeGivesLatinForms) {
  struct TCase {
    std::u16string_view Text;
    std::u16string_view Latin;
  };
  // The apostrophe stands for both the hard and the soft sign and is also the second half of "i'"
  // for "й". Both "е" and "э" become "e".
  const TCase cases[] = {
      {u"Щука", u"Schuka"},  {u"Жук", u"Zhuk"},
      {u"ЖУК", u"ZhUK"},  // each upper-case letter capitalises only its own form
      {u"Ёлка", u"Yolka"},   {u"йод Йод", u"i'od I'od"},
      {u"объём", u"ob'yom"}, {u"подъезд", u"pod'ezd"},
      {u"эхо", u"eho"},      {u"Hello, мир! 42", u"Hello, mir! 42"},
      {u"ЦАРЬ", u"TsAR'"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Text));
    EXPECT_EQ(TZRLTranslit::Encode(c.Text), c.Latin);
  }
}

TEST(Translit, DecodeTakesTheLongestFormAndTheFirstLetter) {
  struct TCase {
    std::u16string_view Latin;
    std::u16string_view Text;
  };
  // "Sch" is taken whole as "Щ", while "shch" has no such form and splits into "sh" and "ch".
  // "ob'yom" shows the loss in a round trip: it is what Encode makes of "объём", yet it comes back
  // with a soft sign. Characters without a Latin form, Cyrillic ones included, pass through.
  const TCase cases[] = {
      {u"Schuka", u"Щука"},  {u"Yo", u"Ё"},
      {u"yolka", u"ёлка"},   {u"ZH", u"Ж"},  // the case of the first character decides
      {u"zH", u"ж"},         {u"i'od", u"йод"},
      {u"ob'yom", u"обьём"},  // "b'" is not a form: "b", then the apostrophe is "ь"
      {u"eho", u"ехо"},       // "e" is "е", never "э"
      {u"shch", u"шч"},      {u"Hello, 42!", u"Хелло, 42!"},
      {u"Жук", u"Жук"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Latin));
    EXPECT_EQ(TZRLTranslit::Decode(c.Latin), c.Text);
  }
}
