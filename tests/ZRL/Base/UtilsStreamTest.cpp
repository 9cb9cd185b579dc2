/*
 * Checks the stream helpers: chunks with a size in their header, strings with and without a length
 * prefix, copying, files opened for reading or saved safely, and text with encoding detection.
 * Most tests write to a memory stream, compare the exact bytes, then set the position back and
 * read them again. The file tests follow a save from the first write until the stream is freed,
 * since that is the moment when the target file is replaced. They also count the folder's entries,
 * to see that a failed save leaves nothing behind.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Platform/System/Exceptions.h"
#include "Support/ExpectRaises.h"
#include "Support/TempFolder.h"
#include "ZRL/Base/ZRL.Utils.Stream.h"

namespace {

// Takes the length from the stream, because the contents often hold zero bytes.
std::string Content(TMemoryStream& AStream) {
  return std::string(static_cast<const char*>(AStream.Memory()), static_cast<size_t>(AStream.Size()));
}

void Write(TStream& AStream, const std::string& AText) {
  AStream.WriteBuffer(AText.data(), static_cast<int64_t>(AText.size()));
}

}  // namespace

TEST(StreamChunks, BackPatchTheSizeAndEndAfterThePayload) {
  TMemoryStream stream;
  int64_t position = -1;
  // Writes a header of eight bytes: the identifier, low byte first, so 0x44434241 reads "ABCD",
  // and a four-byte size that is still 0. The position returned is the start of the payload and
  // has to be handed to the matching end call.
  zrStreamBeginWriteChunk(&stream, 0x44434241, position);
  EXPECT_EQ(position, 8);
  Write(stream, "0123456789");
  // The size is the current position minus the start, 18 - 8 = 10. It is written back into the
  // header, and the stream then returns to 18, so that writing can go on.
  zrStreamEndWriteChunk(&stream, position);
  EXPECT_EQ(stream.Position(), 18);
  // The literal is split because "\0" directly followed by the digits "01" would be read as one
  // octal escape.
  EXPECT_EQ(Content(stream), std::string("ABCD\x0A\0\0\0"
                                         "0123456789",
                                         18));

  // Nested: the outer size covers the inner chunk's header and payload.
  TMemoryStream nested;
  Write(nested, "xy");
  int64_t outer = 0;
  int64_t inner = 0;
  zrStreamBeginWriteChunk(&nested, 1, outer);
  zrStreamBeginWriteChunk(&nested, 2, inner);
  Write(nested, "abc");
  // Inner chunks have to be closed first: the outer size is measured up to the current position,
  // here 8 + 3 + 2 = 13, or 0x0D.
  zrStreamEndWriteChunk(&nested, inner);
  Write(nested, "de");
  zrStreamEndWriteChunk(&nested, outer);
  EXPECT_EQ(nested.Position(), nested.Size());
  EXPECT_EQ(Content(nested), std::string("xy"
                                         "\1\0\0\0\x0D\0\0\0"
                                         "\2\0\0\0\3\0\0\0abc"
                                         "de",
                                         23));
}

TEST(StreamChunks, RefuseSizesThatDoNotFit) {
  TMemoryStream stream;
  int64_t position = 0;
  zrStreamBeginWriteChunk(&stream, 7, position);
  stream.SetPosition(position + 2147483647);  // positions beyond the data are allowed in memory streams
  // The message lists the size, the current position and the start of the payload. A size of
  // 2147483647 is already refused.
  ExpectRaises<EInvalidOperation>([&] { zrStreamEndWriteChunk(&stream, position); },
                                  u"StreamEndWriteChunk: 2147483647, 2147483655, 8");
  // A position before the payload gives a negative size, 3 - 8 = -5, which is refused as well.
  stream.SetPosition(3);
  ExpectRaises<EInvalidOperation>([&] { zrStreamEndWriteChunk(&stream, position); }, u"StreamEndWriteChunk: -5, 3, 8");
  EXPECT_EQ(Content(stream), std::string("\7\0\0\0\0\0\0\0", 8));  // the placeholder is untouched
}

TEST(StreamStrings, LengthPrefixedFormsRoundTrip) {
  TMemoryStream stream;
  // The result counts bytes including the prefix: 2 for the length and 2 for each of the two
  // characters.
  EXPECT_EQ(zrStreamWriteString(&stream, u"h\u00e9"), 6);
  // zrStreamWriteAnsiString writes the characters alone, so the length goes first by hand;
  // together they form what zrStreamReadShortAnsiString expects.
  zrStreamWriteWord(&stream, 3);
  EXPECT_EQ(zrStreamWriteAnsiString(&stream, "abc"), 3);
  zrStreamWriteInteger(&stream, -2);
  EXPECT_EQ(zrStreamWriteBytes(&stream, {1, 2}), 2);
  EXPECT_EQ(zrStreamWriteText(&stream, u"\u00e9", TEncoding::UTF8()), 2);
  // Without an encoding the text is written as UTF-16, low byte first.
  EXPECT_EQ(zrStreamWriteText(&stream, u"\u00e9", nullptr), 2);
  EXPECT_EQ(Content(stream), std::string("\2\0h\0\xE9\0"
                                         "\3\0abc"
                                         "\xFE\xFF\xFF\xFF"
                                         "\1\2"
                                         "\xC3\xA9"
                                         "\xE9\0",
                                         21));

  stream.SetPosition(0);
  EXPECT_EQ(zrStreamReadString(&stream), u"h\u00e9");
  EXPECT_EQ(zrStreamReadShortAnsiString(&stream), "abc");
  // Skips to the two raw bytes: 6 for the first string, 5 for the second and 4 for the integer.
  // The text in UTF-16 starts at 15 + 2 + 2 = 19.
  stream.SetPosition(15);
  EXPECT_EQ(zrStreamReadAnsiChars(&stream, 2), "\1\2");
  // A count of zero or less reads nothing and raises nothing.
  EXPECT_EQ(zrStreamReadAnsiChars(&stream, 0), "");
  EXPECT_EQ(zrStreamReadWideChars(&stream, -1), u"");
  stream.SetPosition(19);
  EXPECT_EQ(zrStreamReadWideChars(&stream, 1), u"\u00e9");
}

TEST(StreamStrings, LongTextKeepsTheLow16BitsOfItsLength) {
  TMemoryStream stream;
  UnicodeString text(70000, u'a');
  // The prefix holds 16 bits, so 70000 becomes 70000 - 65536 = 4464 characters. Index 4463 is thus
  // the last one kept, and the "z" marks it.
  text[4463] = u'z';
  EXPECT_EQ(zrStreamWriteString(&stream, text), 8930);
  EXPECT_EQ(stream.Size(), 2 + 2 * 4464);
  stream.SetPosition(0);
  const UnicodeString back = zrStreamReadString(&stream);
  EXPECT_EQ(back.size(), 4464u);
  EXPECT_EQ(back.back(), u'z');
}

TEST(StreamStrings, ReadsPastTheEndRaise) {
  TMemoryStream stream;
  // The prefix promises 65535 characters, but only two bytes follow.
  Write(stream, std::string("\xFF\xFF"
                            "ab",
                            4));  // a count far beyond the data
  stream.SetPosition(0);
  ExpectRaises<EReadError>([&] { zrStreamReadString(&stream); }, u"Stream read error");
  stream.SetPosition(0);
  ExpectRaises<EReadError>([&] { zrStreamReadShortAnsiString(&stream); }, u"Stream read error");
  // One byte is left where a word needs two; a partial read counts as an error too.
  stream.SetPosition(3);
  ExpectRaises<EReadError>([&] { zrStreamReadWord(&stream); }, u"Stream read error");
  // Twice this count no longer fits a 32-bit integer, so the byte length must not wrap round to
  // something small or negative.
  stream.SetPosition(0);
  ExpectRaises<EReadError>([&] { zrStreamReadWideChars(&stream, 0x7FFFFFFF); }, u"Stream read error");
}

TEST(StreamCopy, WholeSizedAndFromAPosition) {
  TMemoryStream source;
  Write(source, "0123456789");
  TMemoryStream target;
  zrStreamCopy(&target, &source);  // from the start, wherever the source stood
  EXPECT_EQ(Content(target), "0123456789");

  source.SetPosition(4);
  // With a count, copying starts where the source stands, unlike the call without one above.
  // Counts of zero and below copy nothing, so the target stays at 13 bytes.
  zrStreamCopy(&target, &source, 3);
  EXPECT_EQ(Content(target), "0123456789456");
  zrStreamCopy(&target, &source, 0);
  zrStreamCopy(&target, &source, -5);
  EXPECT_EQ(target.Size(), 13);

  // The count comes before the position: 2 bytes from 8 are "89". Five bytes from there would pass
  // the end of the ten, which raises.
  zrStreamCopyFrom(&target, &source, 2, 8);
  EXPECT_EQ(Content(target), "012345678945689");
  EXPECT_THROW(zrStreamCopyFrom(&target, &source, 5, 8), EReadError);
}

TEST(StreamFiles, OpenForReadAndCreateForWrite) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"out.bin");
  {
    // The inner scope frees the writer before the file is opened for reading; until then the
    // target name does not hold the new contents.
    TOwned<TZRLBufferedFileStream> writer = zrStreamCreateForWrite(name);
    Write(*writer, "payload");
    writer->Flush();
  }
  TOwned<TZRLBufferedFileStream> reader = zrStreamOpenForRead(name);
  EXPECT_EQ(zrStreamReadAnsiChars(reader.get(), 7), "payload");
  EXPECT_THROW(zrStreamOpenForRead(folder.File(u"missing")), EFOpenError);

  TOwned<TZRLBufferedFileStream> stream;
  // The forms with Try answer False where the others raise, and the stream stays empty. Missing
  // parent folders are not created.
  EXPECT_FALSE(zrStreamTryOpenForRead(folder.File(u"missing"), stream));
  EXPECT_FALSE(zrStreamTryCreateForWrite(folder.File(u"no/such/folder.bin"), stream));
  EXPECT_FALSE(stream);
  EXPECT_TRUE(zrStreamTryOpenForRead(name, stream));
  EXPECT_EQ(stream->Size(), 7);
}

// The stream writes into the safe save's temporary file; the file changes only when the stream is
// freed after a complete write. The writes are larger than the stream's buffer, so some of them
// reach the disk before the end.
TEST(StreamFiles, CreateForWriteReplacesTheFileOnlyAfterACompleteWrite) {
  namespace fs = std::filesystem;
  const std::string old("old\0file", 8);
  const std::string big(300000, 'n');
  TTempFolder folder;
  const fs::path target = folder.Path() / "out.bin";
  const UnicodeString name = folder.File(u"out.bin");
  const auto content = [&] {
    std::ifstream in(target, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Counts everything in the folder, so a temporary file left behind shows up as an extra entry.
  const auto entries = [&] { return std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()); };

  // The exception frees the stream while it unwinds, and that must not be taken for a finished
  // save.
  EXPECT_THROW(
      {
        TOwned<TZRLBufferedFileStream> stream = zrStreamCreateForWrite(name);
        Write(*stream, big);
        throw EAbort(u"stopped");
      },
      EAbort);
  EXPECT_EQ(entries(), 0) << "a new file appears only when the stream is freed after a complete write";

  std::ofstream(target, std::ios::binary) << old;
  // The same again with a file already there: its contents must survive, and it must remain the
  // only entry.
  EXPECT_THROW(
      {
        TOwned<TZRLBufferedFileStream> stream = zrStreamCreateForWrite(name);
        Write(*stream, big);
        throw EAbort(u"stopped");
      },
      EAbort);
  EXPECT_EQ(content(), old);
  EXPECT_EQ(entries(), 1);

  // From here to the end of the test each write to disk made by the save fails as on a full disk.
  const TSaveWriteOverride fullDisk([](int, const void*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  });
  EXPECT_THROW(Write(*zrStreamCreateForWrite(name), big), EOSError);
  EXPECT_EQ(content(), old);
  EXPECT_EQ(entries(), 1);
  // A writer that goes on after the failure learns it from Free.
  TOwned<TZRLBufferedFileStream> stream = zrStreamCreateForWrite(name);
  EXPECT_THROW(Write(*stream, big), EOSError);
  // An explicit Free can raise, so this is where the caller learns that nothing was replaced, with
  // the cause of the failed write in the message.
  ExpectRaises<EFCreateError>([&] { stream.Free(); },
                              u"Cannot save \"" + name + u"\": No space left on device. The previous file is kept.");
  EXPECT_EQ(content(), old);
  EXPECT_EQ(entries(), 1);
}

TEST(StreamFiles, CreateForWriteReadsBackAndReplacesWhenFreed) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"out.bin");
  std::ofstream(UTF8Encode(name), std::ios::binary) << "old";
  const std::string big(300000, 'n');
  TOwned<TZRLBufferedFileStream> stream = zrStreamCreateForWrite(name);
  Write(*stream, big);
  // The stream can be read back before it is freed, including the part that has already left its
  // buffer.
  stream->SetPosition(0);
  EXPECT_EQ(zrStreamReadAnsiChars(stream.get(), 300000), big);
  EXPECT_EQ(stream->FileName(), name);
  // Still the three bytes of "old": the new data is visible only through the stream until Free.
  EXPECT_EQ(std::filesystem::file_size(UTF8Encode(name)), 3u);
  stream.Free();
  EXPECT_EQ(std::filesystem::file_size(UTF8Encode(name)), 300000u);
}

TEST(StreamFiles, ReplaceAFileOnlyWhenTheNewOneIsComplete) {
  namespace fs = std::filesystem;
  TTempFolder folder;
  const fs::path file = folder.Path() / "list.txt";
  const fs::path link = folder.Path() / "link.txt";
  std::ofstream(file) << "old";
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
  fs::create_symlink(file, link);
  const auto content = [&] {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const auto entries = [&] { return std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()); };

  // Through the link, over a read-only file: the link stays, the file keeps its permissions.
  EXPECT_TRUE(zrStreamTryReplaceFile(folder.File(u"link.txt"), [](TStream* AStream) { Write(*AStream, "new"); }));
  // The target of the link is replaced and not the link itself; replacing the link would leave
  // list.txt with its old contents.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(content(), "new");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::group_read);

  // A writer that fails halfway leaves the old file and nothing beside it; the answer is False
  // with the writer's message.
  UnicodeString error;
  EXPECT_FALSE(zrStreamTryReplaceFile(
      folder.File(u"list.txt"),
      [](TStream* AStream) {
        Write(*AStream, "half");
        throw EWriteError(u"Stream write error");
      },
      error));
  EXPECT_EQ(error, u"Stream write error");
  EXPECT_EQ(content(), "new");
  // Just list.txt and link.txt.
  EXPECT_EQ(entries(), 2);

  EXPECT_FALSE(zrStreamTryReplaceFile(
      folder.File(u"no/such/folder.txt"), [](TStream*) {}, error));
  EXPECT_EQ(error, u"Cannot save \"" + folder.File(u"no/such/folder.txt") + u"\": No such file or directory.");
  EXPECT_TRUE(zrStreamTryReplaceFile(folder.File(u"fresh.txt"), [](TStream* AStream) { Write(*AStream, "x"); }));
  EXPECT_EQ(fs::file_size(folder.Path() / "fresh.txt"), 1u);
  EXPECT_EQ(entries(), 3);
}

TEST(StreamText, DetectsTheMarkAndNeverOverridesADeclaredEncoding) {
  // The encodings are compared by address below, so each of these calls has to return the same
  // object every time.
  TEncoding* const ansi = TEncoding::ANSI();
  TEncoding* const utf8 = TEncoding::UTF8();
  TEncoding* const utf16 = TEncoding::Unicode();
  TEncoding* const utf16be = TEncoding::BigEndianUnicode();
  struct TCase {
    const char* Name;
    std::string Bytes;
    TEncoding* Default;
    UnicodeString Text;
    TEncoding* Encoding;
  };
  // A mark decides the encoding even against the default; the default counts only without a mark,
  // and a null default means 8-bit text. Invalid UTF-8 bytes each become U+FFFD and do not cause a
  // switch to another encoding. A last byte that fills no UTF-16 unit is dropped. Some literals
  // are split because a hexadecimal escape would swallow a following "A".
  const TCase cases[] = {
      {"UTF-8 mark", "\xEF\xBB\xBFh\xC3\xA9", nullptr, u"h\u00e9", utf8},
      {"UTF-16LE mark", std::string("\xFF\xFEh\0\xE9\0", 6), utf8, u"h\u00e9", utf16},
      {"UTF-16BE mark", std::string("\xFE\xFF\0h", 4), nullptr, u"h", utf16be},
      {"UTF-16LE mark alone", "\xFF\xFE", utf8, u"", utf16},
      {"UTF-16BE mark alone", "\xFE\xFF", nullptr, u"", utf16be},
      {"odd last byte",
       std::string("\xFF\xFE"
                   "A\0B",
                   5),
       nullptr, u"A", utf16},
      {"no mark, no default", "abc", nullptr, u"abc", ansi},
      {"no mark, UTF-8 default", "h\xC3\xA9", utf8, u"h\u00e9", utf8},
      {"invalid UTF-8 with a UTF-8 default", "h\xE9t\xC3\xA9", utf8, u"h\ufffdt\u00e9", utf8},
      {"invalid UTF-8 after a mark", "\xEF\xBB\xBF\xC3\xA9\xFF", nullptr, u"\u00e9\ufffd", utf8},
      {"no mark, no default: all of it 8-bit", "h\xC3\xA9t\xE9", nullptr, u"h\u00c3\u00a9t\u00e9", ansi},
      {"part of a UTF-8 mark", "\xEF\xBB", nullptr, u"\u00ef\u00bb", ansi},
      {"one byte", "A", utf16be, u"", utf16be},
      {"empty", "", nullptr, u"", ansi},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryStream stream;
    // The text starts after four other bytes, so the mark has to be looked for at the current
    // position and not at the start of the stream.
    Write(stream, "skip" + c.Bytes);
    stream.SetPosition(4);
    TEncoding* encoding = nullptr;
    EXPECT_EQ(zrStreamReadText(&stream, c.Default, encoding), c.Text);
    EXPECT_EQ(encoding, c.Encoding);
    // The stream is read to its end even where bytes were dropped or replaced.
    EXPECT_EQ(stream.Position(), stream.Size());
  }
}
