/*
 * Holds the stream classes to one common behaviour and then to the rules of each. The StreamKinds
 * tests run the same steps over a memory, a bytes and a file stream, made anew for each test; the
 * others cover positions out of range, open modes, saves through fmCreate, pipes and copying.
 * WriteText and ReadAll carry contents in and out, and ReadAll leaves the position at the end,
 * which the steps after it have to reckon with. Full disks are staged by putting NoSpaceLeft in
 * place of the system's write through TSaveWriteOverride.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"
#include "Support/ExpectRaises.h"
#include "Support/TempFolder.h"

namespace {
std::string ReadAll(TStream& AStream) {
  AStream.SetPosition(0);
  std::string text(static_cast<size_t>(AStream.Size()), '\0');
  // ReadBuffer raises when fewer bytes come than Size has promised, so a size that is too large
  // shows as an error and not as a short text.
  AStream.ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
  return text;
}

void WriteText(TStream& AStream, std::string_view AText) {
  AStream.WriteBuffer(AText.data(), static_cast<int64_t>(AText.size()));
}

std::vector<std::string> Entries(const std::filesystem::path& AFolder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(AFolder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

ssize_t NoSpaceLeft(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

// Hands over at most three bytes per call, as a pipe or a socket may.
class TTrickleStream : public TMemoryStream {
 public:
  // Only the single calls are narrowed. Whatever moves a whole block has to repeat them until the
  // count is reached: the 30 bytes of the text in the CopyFrom test need ten calls in each
  // direction.
  int32_t Read(void* ABuffer, int32_t ACount) override { return TMemoryStream::Read(ABuffer, std::min(ACount, 3)); }
  int32_t Write(const void* ABuffer, int32_t ACount) override {
    return TMemoryStream::Write(ABuffer, std::min(ACount, 3));
  }
};

struct TStreamKind {
  const char* Name;
  // Gets the folder of the running test so that the file kind has a place of its own; the kinds in
  // memory ignore it.
  std::function<TOwned<TStream>(const TTempFolder&)> Make;
};

class StreamKinds : public ::testing::TestWithParam<TStreamKind> {
 protected:
  TTempFolder FFolder;
  // Must stay below FFolder. Members are built in the order of their declaration and destroyed in
  // reverse, so the folder is there when Make runs and the stream is gone before the folder is.
  TOwned<TStream> FStream = GetParam().Make(FFolder);
};

const TStreamKind kStreamKinds[] = {
    {"Memory", [](const TTempFolder&) { return TOwned<TStream>(MakeOwned<TMemoryStream>()); }},
    {"Bytes", [](const TTempFolder&) { return TOwned<TStream>(MakeOwned<TBytesStream>()); }},
    {"File",
     [](const TTempFolder& AFolder) {
       return TOwned<TStream>(MakeOwned<TFileStream>(AFolder.File(u"stream.bin"), fmCreate));
     }},
};
}  // namespace

TEST_P(StreamKinds, ReadWriteSeekAndSize) {
  TStream& s = *FStream;
  WriteText(s, "0123456789");
  EXPECT_EQ(s.Position(), 10);
  EXPECT_EQ(s.Size(), 10);

  // Four back from the end of ten bytes is 6. The read asks for eight and gets the four that are
  // left, the next one gets 0 and no error, and three back from the end is 7.
  EXPECT_EQ(s.Seek(-4, soEnd), 6);
  char buffer[8] = {};
  EXPECT_EQ(s.Read(buffer, 8), 4) << "a read stops at the end";
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(s.Read(buffer, 8), 0);
  EXPECT_EQ(s.Seek(-3, soCurrent), 7);

  s.SetPosition(2);
  EXPECT_EQ(s.Size(), 10);
  EXPECT_EQ(s.Position(), 2) << "asking the size keeps the position";
  WriteText(s, "AB");
  EXPECT_EQ(s.Size(), 10) << "overwriting inside keeps the size";
  EXPECT_EQ(ReadAll(s), "01AB456789");

  s.SetSize(4);
  EXPECT_EQ(s.Size(), 4);
  EXPECT_EQ(ReadAll(s), "01AB");
  s.SetSize(6);
  EXPECT_EQ(ReadAll(s), std::string("01AB\0\0", 6)) << "growing adds zeros";

  // Moves three bytes past the end at 6, and the write then makes the size 10. Of the five zeros
  // expected, two come from SetSize and three from the gap.
  s.SetPosition(9);
  WriteText(s, "Z");
  EXPECT_EQ(ReadAll(s), std::string("01AB\0\0\0\0\0Z", 10)) << "a write after a gap fills it with zeros";

  // Two bytes are left behind position 8. Read would hand over those two; ReadBuffer takes all
  // three or raises.
  s.SetPosition(8);
  ExpectRaises<EReadError>([&] { s.ReadBuffer(buffer, 3); }, u"Stream read error");
}

TEST_P(StreamKinds, LittleEndianIntegers) {
  TStream& s = *FStream;
  s.WriteLittleEndian<uint8_t>(0xAB);
  s.WriteLittleEndian<uint16_t>(0x1234);
  s.WriteLittleEndian<int32_t>(-2);
  s.WriteLittleEndian<uint64_t>(0x0102030405060708u);
  // Each value stands with its lowest byte first and without padding, 1 + 2 + 4 + 8 = 15 bytes;
  // the signed -2 becomes FE FF FF FF.
  EXPECT_EQ(ReadAll(s), std::string("\xAB\x34\x12\xFE\xFF\xFF\xFF\x08\x07\x06\x05\x04\x03\x02\x01", 15));

  s.SetPosition(0);
  EXPECT_EQ(s.ReadLittleEndian<uint8_t>(), 0xAB);
  EXPECT_EQ(s.ReadLittleEndian<uint16_t>(), 0x1234);
  EXPECT_EQ(s.ReadLittleEndian<int32_t>(), -2);
  EXPECT_EQ(s.ReadLittleEndian<uint64_t>(), 0x0102030405060708u);
  // The four reads have used up all 15 bytes, so a further integer raises instead of being made up
  // from nothing.
  EXPECT_THROW(s.ReadLittleEndian<int16_t>(), EReadError);
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamKinds, ::testing::ValuesIn(kStreamKinds),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(MemoryStream, PositionOutsideTheDataReadsAndWritesNothing) {
  TMemoryStream s;
  WriteText(s, "abc");
  char c;
  // The position really moves to -1. Had it stayed at 3, the write below would succeed.
  EXPECT_EQ(s.Seek(-1, soBeginning), -1);
  EXPECT_EQ(s.Read(&c, 1), 0);
  ExpectRaises<EWriteError>([&] { s.WriteBuffer("x", 1); }, u"Stream write error");
  s.SetPosition(7);
  EXPECT_EQ(s.Read(&c, 1), 0);
  EXPECT_EQ(s.Size(), 3);
}

TEST(MemoryStream, PositionsAtTheTopOfTheRangeNeitherOverflowNorLoseData) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  TMemoryStream s;
  WriteText(s, "abc");
  // Four bytes from kMax - 2 would end beyond the range of int64_t, so the write takes none. Ten
  // further on, or kMax behind the end at 3, cannot be expressed either, and such a seek answers
  // -1 and stays where it was.
  EXPECT_EQ(s.Seek(kMax - 2, soBeginning), kMax - 2);
  EXPECT_EQ(s.Write("abcd", 4), 0);
  EXPECT_EQ(s.Seek(10, soCurrent), -1);
  EXPECT_EQ(s.Seek(kMax, soEnd), -1);
  EXPECT_EQ(s.Position(), kMax - 2) << "a seek that cannot be done does not move";
  // From here four bytes end at kMax - 6, which is still in range. The write therefore gets as far
  // as asking for memory, and it is that request which fails, with an exception and not a count of
  // 0.
  s.SetPosition(kMax - 10);
  ExpectRaises<EOutOfMemory>([&] { s.Write("abcd", 4); }, u"Out of memory while expanding memory stream");
  ExpectRaises<EOutOfMemory>([&] { s.SetCapacity(kMax); }, u"Out of memory while expanding memory stream");
  EXPECT_EQ(ReadAll(s), "abc");
}

TEST(MemoryStream, CapacityNeverCutsTheData) {
  TMemoryStream s;
  std::string data(20000, 'x');
  WriteText(s, data);
  EXPECT_GE(s.Capacity(), s.Size());
  // The request is below the 20000 bytes in use, so the data wins over the requested capacity.
  s.SetCapacity(10);
  EXPECT_GE(s.Capacity(), 20000);
  EXPECT_EQ(ReadAll(s), data);

  // ReadAll left the position at 20000, far behind the new end.
  s.SetSize(5);
  EXPECT_EQ(s.Position(), 5) << "a position past the new end moves to it";
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Capacity(), 0);
  EXPECT_EQ(s.Memory(), nullptr);
}

TEST(MemoryStream, LoadAndSaveThroughFiles) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"Grüße.bin");  // non-ASCII names reach the system as UTF-8
  TMemoryStream source;
  WriteText(source, "payload");
  source.SaveToFile(name);
  EXPECT_EQ(FileContent(folder.Path() / "Grüße.bin"), "payload");

  TMemoryStream loaded;
  WriteText(loaded, "old content that is longer");
  loaded.LoadFromFile(name);
  EXPECT_EQ(loaded.Size(), 7);
  EXPECT_EQ(std::string(static_cast<const char*>(loaded.Memory()), 7), "payload");

  TMemoryStream copy;
  // If the position counted, only "load" would arrive.
  source.SetPosition(3);
  copy.LoadFromStream(&source);
  EXPECT_EQ(ReadAll(copy), "payload") << "loading takes the whole source, whatever its position";
}

TEST(BytesStream, StartsWithItsBytesAndGrowsThem) {
  TBytesStream s(TBytes{'a', 'b', 'c'});
  EXPECT_EQ(s.Size(), 3);
  EXPECT_EQ(s.Position(), 0);
  s.Seek(0, soEnd);
  WriteText(s, "def");
  // The array may be longer than the data, as a stream may grow it ahead of need, so only the
  // first six bytes are compared.
  ASSERT_GE(s.Bytes().size(), 6u);
  EXPECT_EQ(std::string(s.Bytes().begin(), s.Bytes().begin() + 6), "abcdef");
  EXPECT_EQ(s.Memory(), s.Bytes().data());
}

TEST(ReadOnlyMemoryStream, ReadsTheBlockAndRefusesChanges) {
  const char block[] = "read me";
  TReadOnlyMemoryStream s(block, 7);
  EXPECT_EQ(ReadAll(s), "read me");
  ExpectRaises<EWriteError>([&] { s.WriteBuffer("x", 1); }, u"Cannot write to a read-only stream");
  EXPECT_THROW(s.SetSize(2), EWriteError);
  EXPECT_STREQ(block, "read me");
}

TEST(FileStream, OpenErrorsNameTheFileAndTheReason) {
  TTempFolder folder;
  const UnicodeString missing = folder.File(u"missing.bin");
  const UnicodeString inMissingFolder = folder.File(u"no/such.bin");
  const UnicodeString folderName = folder.File(u"");
  struct Case {
    UnicodeString Name;
    uint16_t Mode;
    bool Create;
    std::u16string_view Reason;
  } cases[] = {
      {missing, fmOpenRead, false, u"No such file or directory"},
      {missing, fmOpenReadWrite | fmShareDenyNone, false, u"No such file or directory"},
      {inMissingFolder, fmCreate, true, u"No such file or directory"},
      {folderName, fmOpenRead, false, u"Is a directory"},
      {folderName, fmCreate, true, u"it is a folder"},
      {missing, 3, false, u"Invalid argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Name) + " mode " + std::to_string(c.Mode));
    // A failed creation is reported in the words of the safe save, as EFCreateError with a full
    // stop at the end. Other modes raise EFOpenError and end with the bare reason.
    if (c.Create)  // creating is a save
      ExpectRaises<EFCreateError>([&] { TFileStream s(c.Name, c.Mode); },
                                  u"Cannot save \"" + c.Name + u"\": " + UnicodeString(c.Reason) + u".");
    else
      ExpectRaises<EFOpenError>([&] { TFileStream s(c.Name, c.Mode); },
                                u"Cannot open file \"" + c.Name + u"\". " + UnicodeString(c.Reason));
  }
}

TEST(FileStream, ModesDecideAccessAndTruncation) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"modes.bin");
  {
    TFileStream created(name, fmCreate | fmShareExclusive);
    WriteText(created, "0123456789");
    EXPECT_EQ(created.FileName(), name);
  }
  {
    TFileStream writer(name, fmOpenWrite | fmShareDenyWrite);
    WriteText(writer, "ab");
    char c;
    EXPECT_THROW(writer.Read(&c, 1), EOSError) << "a write-only file cannot be read";
  }
  EXPECT_EQ(FileContent(folder.Path() / "modes.bin"), "ab23456789") << "opening does not truncate";
  {
    TFileStream reader(name, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(ReadAll(reader), "ab23456789");
    EXPECT_THROW(reader.Write("x", 1), EOSError) << "a failed write is not reported as success";
  }
  EXPECT_EQ(FileOpenHandle(name, fmCreate), -1) << "a bare descriptor never replaces a file";
  EXPECT_EQ(errno, EEXIST);
  { TFileStream replaced(name, fmCreate); }
  EXPECT_EQ(FileContent(folder.Path() / "modes.bin"), "") << "creating replaces the file";
}

// fmCreate writes into the safe save's temporary file: the file changes only when the stream is
// freed after a complete write.
TEST(FileStream, CreateKeepsTheOldFileWhenTheWriteDoesNotComplete) {
  // The length is given because of the zero byte inside: without it the string would end after
  // "old", and a file cut there would go unnoticed.
  const std::string old("old\0content", 11);
  const auto halfway = [](TStream& AStream) {
    WriteText(AStream, "half");
    throw EAbort(u"stopped");
  };
  struct Case {
    const char* Name;
    std::function<void(const UnicodeString&)> Save;
  } cases[] = {
      {"the writer raises, the stream on the stack",
       [&](const UnicodeString& AName) {
         // The exception destroys the stream on its way out. The stream has to take that as an
         // incomplete write and drop its temporary file, although its destruction looks the same
         // as after a finished one.
         TFileStream stream(AName, fmCreate);
         halfway(stream);
       }},
      {"the writer raises, the stream owned",
       [&](const UnicodeString& AName) {
         TOwned<TFileStream> stream = MakeOwned<TFileStream>(AName, fmCreate);
         halfway(*stream);
       }},
      {"the disk is full",
       [](const UnicodeString& AName) {
         // Declared before the stream and so destroyed after it: the disk is still full while the
         // stream is being closed.
         const TSaveWriteOverride fullDisk(&NoSpaceLeft);
         TFileStream stream(AName, fmCreate);
         WriteText(stream, "new");
       }},
  };
  for (const Case& c : cases) {
    for (const bool exists : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (exists ? ", over a file" : ", a new file"));
      TTempFolder folder;
      const std::filesystem::path target = folder.Path() / "skin.bin";
      if (exists) std::ofstream(target, std::ios::binary) << old;
      // The cases raise different classes, so any exception will do here; what counts is the state
      // of the folder afterwards.
      EXPECT_ANY_THROW(c.Save(folder.File(u"skin.bin")));
      EXPECT_EQ(Entries(folder.Path()), exists ? std::vector<std::string>{"skin.bin"} : std::vector<std::string>{});
      if (exists) {
        EXPECT_EQ(FileContent(target), old);
      }
    }
  }
}

TEST(FileStream, CreateReplacesTheFileWhenFreedAfterACompleteWrite) {
  TTempFolder folder;
  const std::filesystem::path target = folder.Path() / "skin.bin";
  const UnicodeString name = folder.File(u"skin.bin");
  for (const char* content : {"first", "second"}) {  // a new file, then over it
    // Held by a plain pointer because the moment of Free matters: the file is replaced in that
    // call, and a failure to replace it comes out of it, as the last part of this test needs.
    TFileStream* stream = Construct<TFileStream>(name, fmCreate);
    WriteText(*stream, content);
    EXPECT_EQ(ReadAll(*stream), content) << "what was written reads back";
    EXPECT_EQ(stream->FileName(), name);
    EXPECT_EQ(std::filesystem::exists(target), std::string(content) == "second") << "nothing changes before Free";
    Free(stream);
    EXPECT_EQ(FileContent(target), content);
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"skin.bin"});
  }

  // A writer that goes on after a failed write gets the failure from Free, and nothing is replaced.
  TFileStream* stream = Construct<TFileStream>(name, fmCreate);
  {
    const TSaveWriteOverride fullDisk(&NoSpaceLeft);
    EXPECT_THROW(WriteText(*stream, "third"), EOSError);
  }
  // This write meets a working disk again. The stream has to remember the earlier failure
  // nevertheless, or Free would replace "second" with a file that lacks "third".
  WriteText(*stream, "rest");
  ExpectRaises<EFCreateError>([&] { Free(stream); },
                              u"Cannot save \"" + name + u"\": No space left on device. The previous file is kept.");
  EXPECT_EQ(FileContent(target), "second");
  EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"skin.bin"});
}

TEST(HandleStream, PipeCannotSeekButReads) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  THandleStream writer(fds[1]);
  THandleStream reader(fds[0]);
  WriteText(writer, "piped");
  // With the writing end closed, a read after the last byte answers 0. While it is open, that read
  // would wait for more.
  close(fds[1]);
  // A pipe has neither a position nor a size; both questions answer -1 instead of raising.
  EXPECT_EQ(reader.Position(), -1);
  EXPECT_EQ(reader.Size(), -1);
  char buffer[8];
  reader.ReadBuffer(buffer, 5);
  EXPECT_EQ(std::string(buffer, 5), "piped");
  EXPECT_EQ(reader.Read(buffer, 8), 0);
  close(fds[0]);
}

TEST(CopyFrom, CopiesACountOrTheWholeSource) {
  std::string data(150000, '\0');  // more than one copy block
  // Without the i / 256 term the values would repeat every 256 bytes, and a copy displaced by 256
  // would compare equal.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 256);
  TMemoryStream source;
  WriteText(source, data);

  TMemoryStream whole;
  EXPECT_EQ(whole.CopyFrom(&source, 0), 150000) << "0 copies everything from the start";
  EXPECT_EQ(ReadAll(whole), data);

  TMemoryStream part;
  // A count above 0 starts at the source's position and moves it along: 70000 bytes from 100 end
  // at 70100.
  source.SetPosition(100);
  EXPECT_EQ(part.CopyFrom(&source, 70000), 70000);
  EXPECT_EQ(ReadAll(part), data.substr(100, 70000));
  EXPECT_EQ(source.Position(), 70100);

  TMemoryStream tooMuch;
  // Ten bytes are left and eleven are asked for, so the copy raises instead of answering with a
  // smaller count.
  source.SetPosition(149990);
  ExpectRaises<EReadError>([&] { tooMuch.CopyFrom(&source, 11); }, u"Stream read error");
}

TEST(CopyFrom, StreamsThatMoveFewBytesPerCallAreNotAnError) {
  TTrickleStream source;
  WriteText(source, "a text longer than three bytes");
  TTrickleStream target;
  target.CopyFrom(&source, 0);
  EXPECT_EQ(ReadAll(target), "a text longer than three bytes");
}
