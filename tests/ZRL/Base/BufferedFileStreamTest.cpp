/*
 * Checks a buffered file stream against real files in a temporary folder. One test drives the
 * stream and an in-memory model with the same random operations and compares them after every
 * step; the others pin down single cases at buffer edges, on resizing and on failed writes. The
 * file is read back separately with standard streams, so bytes count only once the stream has
 * flushed or gone. The failure tests lower the process's file-size limit and catch what
 * destructors report through a global hook, so the order in which those helpers and the stream are
 * declared matters.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Support/ExpectRaises.h"
#include "Support/TempFolder.h"
#include "ZRL/Base/ZRL.Classes.Streams.h"

namespace {

using TData = std::vector<uint8_t>;

void WriteFile(const UnicodeString& AName, const TData& AData) {
  std::ofstream(UTF8Encode(AName), std::ios::binary)
      .write(reinterpret_cast<const char*>(AData.data()), static_cast<std::streamsize>(AData.size()));
}

TData ReadFile(const UnicodeString& AName) {
  std::ifstream file(UTF8Encode(AName), std::ios::binary);
  return TData(std::istreambuf_iterator<char>(file), {});
}

// What a stream over a file must do, kept in memory.
struct TFileModel {
  TData Data;
  // Stays within 0..Size(): Seek clamps it, Read and Write move it no further than the end, and
  // SetSize pulls it back. Read and Write form iterators from it and depend on that.
  int64_t Position = 0;

  int64_t Size() const { return static_cast<int64_t>(Data.size()); }
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) {
    const int64_t base = AOrigin == soBeginning ? 0 : AOrigin == soCurrent ? Position : Size();
    // With 100 bytes, soCurrent from 90 with offset 50 gives 140 and lands on 100; an offset of
    // -200 lands on 0.
    return Position = std::clamp<int64_t>(base + AOffset, 0, Size());
  }
  TData Read(int32_t ACount) {
    // At the end of the data this is 0, and the read returns an empty vector.
    const int64_t count = std::min<int64_t>(ACount, Size() - Position);
    TData bytes(Data.begin() + Position, Data.begin() + Position + count);
    Position += count;
    return bytes;
  }
  void Write(const TData& ABytes) {
    // Grows the data before the copy, which would otherwise run past the vector's end: 20 bytes
    // written at 90 of 100 make it 110 long.
    if (Position + static_cast<int64_t>(ABytes.size()) > Size())
      Data.resize(static_cast<size_t>(Position) + ABytes.size());
    std::copy(ABytes.begin(), ABytes.end(), Data.begin() + Position);
    Position += static_cast<int64_t>(ABytes.size());
  }
  void SetSize(int64_t ASize) {
    // Growing fills with zero bytes, which is also what the stream's file must show after being
    // enlarged.
    Data.resize(static_cast<size_t>(ASize));
    Position = std::min(Position, ASize);
  }
};

// The stream takes this size as given, whereas a request for 100 ends up as 262144 (see
// BufferSizeAndErrors). With a buffer that large the few kilobytes used here would never cross a
// boundary.
constexpr int32_t kBuffer = 1024;

// Counts near and across the buffer's boundaries, or any up to three buffers.
int32_t RandomCount(std::mt19937& ARandom, int64_t APosition) {
  // From position 1000 the first case gives 24 and the second 24 to 26, so an operation stops on
  // the boundary or just past it. From 1024 the first case spans a whole buffer. The last two
  // cases can yield 0, which tests empty reads and writes.
  switch (ARandom() % 4) {
    case 0: return static_cast<int32_t>(kBuffer - APosition % kBuffer);  // exactly to a boundary
    case 1: return static_cast<int32_t>(kBuffer - APosition % kBuffer + ARandom() % 3);
    case 2: return static_cast<int32_t>(ARandom() % 16);
    default: return static_cast<int32_t>(ARandom() % (3 * kBuffer));
  }
}

TData RandomBytes(std::mt19937& ARandom, size_t ACount) {
  TData bytes(ACount);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(ARandom());
  return bytes;
}

// Raises the file-size limit's signal into an error and limits the files this process may write.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t ABytes) {
    // The default action of SIGXFSZ ends the process. Ignored, it lets the write fail with an
    // error code that the stream can report, so this comes before the limit is lowered.
    FOldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    rlimit limit = FOld;
    // Only the soft limit changes. The hard limit stays as it was, so the destructor can raise the
    // soft one again without privileges.
    limit.rlim_cur = ABytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FOld);
    ::signal(SIGXFSZ, FOldHandler);
  }

 private:
  rlimit FOld{};
  sighandler_t FOldHandler;
};

// Collects what teardown paths report while it lives.
class TTeardownErrors {
 public:
  // The list is static and outlives each collector, so it is emptied here, or messages from an
  // earlier test would show up.
  TTeardownErrors() : FPrevious(SetTeardownErrorHook(&Collect)) { Collected().clear(); }
  ~TTeardownErrors() { SetTeardownErrorHook(FPrevious); }
  const std::vector<UnicodeString>& Messages() const { return Collected(); }

 private:
  // The hook is a plain function without an object, so the messages are kept in a static list that
  // all instances share.
  static std::vector<UnicodeString>& Collected() {
    static std::vector<UnicodeString> messages;
    return messages;
  }
  static void Collect(const std::exception_ptr& AError) { Collected().push_back(ExceptionMessage(AError)); }

  TTeardownErrorHook FPrevious;
};

}  // namespace

TEST(BufferedFileStream, BehavesLikeTheFileUnderRandomSeekReadWriteAndResize) {
  TTempFolder folder;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const UnicodeString name = folder.File(u"model.bin");
    TFileModel model;
    model.Data = RandomBytes(random, random() % (5 * kBuffer));
    // Each seed reuses the same name; opening for output truncates, so nothing of the previous
    // round remains.
    WriteFile(name, model.Data);
    {
      TZRLBufferedFileStream stream(name, fmOpenReadWrite, kBuffer);
      for (int step = 0; step < 300; ++step) {
        switch (random() % 9) {
          case 0:
          case 1: {
            const auto origin = static_cast<TSeekOrigin>(random() % 3);
            // Ranges from -200 to Size() + 199, so seeks also aim before the start and past the
            // end, where both sides must clamp alike.
            const int64_t offset = static_cast<int64_t>(random() % (model.Size() + 400)) - 200;
            ASSERT_EQ(stream.Seek(offset, origin), model.Seek(offset, origin));
            break;
          }
          case 2:
          case 3:
          case 4: {
            const int32_t count = RandomCount(random, model.Position);
            TData bytes(static_cast<size_t>(count));
            // Cut to the number of bytes really read, so a short read near the end of the file
            // compares equal to the model's shorter result.
            bytes.resize(static_cast<size_t>(stream.Read(bytes.data(), count)));
            ASSERT_EQ(bytes, model.Read(count));
            break;
          }
          case 5:
          case 6:
          case 7: {
            const TData bytes = RandomBytes(random, static_cast<size_t>(RandomCount(random, model.Position)));
            ASSERT_EQ(stream.Write(bytes.data(), static_cast<int32_t>(bytes.size())),
                      static_cast<int32_t>(bytes.size()));
            model.Write(bytes);
            break;
          }
          default: {
            if (random() % 2 == 0) {
              const int64_t size = static_cast<int64_t>(random() % (model.Size() + 2 * kBuffer + 1));
              stream.SetSize(size);
              model.SetSize(size);
            } else {
              stream.Flush();
            }
          }
        }
        // Checked after every step, often with changes still in the buffer: position and size must
        // already count bytes the file has not received.
        ASSERT_EQ(stream.Position(), model.Position);
        ASSERT_EQ(stream.Size(), model.Size());
      }
    }
    // The stream's scope has ended, so its destructor must have written back whatever was still
    // buffered.
    EXPECT_EQ(ReadFile(name), model.Data);
  }
}

TEST(BufferedFileStream, ReadsAndWritesRightAtTheBufferEnd) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"edge.bin");
  TData content(3 * kBuffer);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7);
  WriteFile(name, content);
  TZRLBufferedFileStream stream(name, fmOpenReadWrite, kBuffer);
  TData bytes(kBuffer);
  ASSERT_EQ(stream.Read(bytes.data(), kBuffer), kBuffer);
  ASSERT_EQ(stream.Read(bytes.data(), kBuffer), kBuffer);  // starts exactly where the buffer ends
  EXPECT_EQ(bytes, TData(content.begin() + kBuffer, content.begin() + 2 * kBuffer));
  const uint8_t mark[2] = {0xAA, 0xBB};
  ASSERT_EQ(stream.Write(mark, 2), 2);  // and so does this write
  // 3072 is the file's size, so the two bytes written here lengthen it to 3074, which the two
  // push_back calls below mirror.
  stream.SetPosition(3 * kBuffer);
  ASSERT_EQ(stream.Write(mark, 2), 2);  // at the end of the file
  stream.Flush();
  content[2 * kBuffer] = 0xAA;
  content[2 * kBuffer + 1] = 0xBB;
  content.push_back(0xAA);
  content.push_back(0xBB);
  EXPECT_EQ(ReadFile(name), content);
}

TEST(BufferedFileStream, OpenedForWritingOnlyKeepsTheBytesAroundAWrite) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"write-only.bin");
  WriteFile(name, TData(10, 'a'));
  {
    TZRLBufferedFileStream stream(name, fmOpenWrite, kBuffer);
    stream.SetPosition(4);
    stream.WriteBuffer("bb", 2);
  }
  // Read after the stream is gone. The eight bytes around the write must be the file's own,
  // although the stream was not opened for reading.
  EXPECT_EQ(ReadFile(name), (TData{'a', 'a', 'a', 'a', 'b', 'b', 'a', 'a', 'a', 'a'}));
}

TEST(BufferedFileStream, SetSizeWritesBackAndForgetsTheBuffer) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"resize.bin");
  WriteFile(name, TData(100, 'a'));
  TZRLBufferedFileStream stream(name, fmOpenReadWrite, kBuffer);
  stream.SetPosition(90);
  stream.WriteBuffer("bbbbbbbbbbbbbbbbbbbb", 20);  // buffered, reaches to 110
  // Cuts below both the old size and the position: the pending bytes from 90 to 110 must vanish,
  // and the position falls from 110 to 50.
  stream.SetSize(50);
  EXPECT_EQ(stream.Size(), 50);
  EXPECT_EQ(stream.Position(), 50);
  stream.SetSize(80);  // grows with zeros, not with the old buffer's bytes
  stream.SetPosition(70);
  stream.WriteBuffer("c", 1);
  stream.Flush();
  TData expected(100, 'a');
  // Shrinking to 50 first drops the old letters, so growing to 80 leaves 50 of them followed by 30
  // zeros.
  expected.resize(50);
  expected.resize(80, 0);
  expected[70] = 'c';
  EXPECT_EQ(ReadFile(name), expected);
}

TEST(BufferedFileStream, FlushRaisesWhenTheFileTakesLessThanWritten) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"full.bin");
  WriteFile(name, {});
  // Declared outside the block so that the hook is still installed when the stream's destructor
  // runs.
  TTeardownErrors errors;
  {
    // Declared before the stream and therefore destroyed after it, so the final write-back still
    // meets the limit.
    TFileSizeLimit limit(300);
    TZRLBufferedFileStream stream(name, fmOpenReadWrite, kBuffer);
    const TData bytes(500, 'x');
    stream.WriteBuffer(bytes.data(), 500);  // still inside the buffer
    EXPECT_THROW(stream.Flush(), EOSError);
    EXPECT_THROW(stream.Flush(), EOSError);  // the changes stay buffered, and keep failing
    // Writing across buffers writes back on the way: the failure shows there too.
    EXPECT_THROW(stream.WriteBuffer(TData(3 * kBuffer, 'y').data(), 3 * kBuffer), EOSError);
  }  // a stream deleted without Free hands its last failure to the teardown hook
  EXPECT_EQ(errors.Messages(), std::vector<UnicodeString>{u"System Error.  Code: 27.\nFile too large"});
  // The first 300 of the 500 bytes reached the file before the limit stopped the write.
  EXPECT_EQ(ReadFile(name).size(), 300u);
}

// The last flush must not fail quietly: Free raises once the stream is gone (its file closed, the
// changes that did not fit lost).
TEST(BufferedFileStream, FreeRaisesWhenTheLastFlushFails) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"full.bin");
  WriteFile(name, {});
  TFileSizeLimit limit(300);
  TZRLBufferedFileStream* stream = Construct<TZRLBufferedFileStream>(name, fmOpenReadWrite, kBuffer);
  // 500 bytes fit in the 1024-byte buffer, so the limit is not met here and the failure is left
  // for Free.
  stream->WriteBuffer(TData(500, 'x').data(), 500);
  EXPECT_THROW(Free(stream), EOSError);  // ASan reports the stream if it was left behind
  EXPECT_EQ(ReadFile(name).size(), 300u);
}

// A stream that replaces its file (fmCreate) and cannot write it all keeps the old file: the
// failure arrives once, as the save error, from Free or at the teardown hook.
TEST(BufferedFileStream, AReplacementThatFailsToWriteKeepsTheOldFile) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"full.bin");
  const TData old(1000, 'o');
  const UnicodeString message = u"Cannot save \"" + name + u"\": File too large. The previous file is kept.";
  const auto onlyTheOldFile = [&] {
    EXPECT_EQ(ReadFile(name), old);
    // A single directory entry shows that no partly written replacement is left beside the old
    // file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
  };
  // Written before the limit is set, because its 1000 bytes would not fit under 300.
  WriteFile(name, old);
  TFileSizeLimit limit(300);
  {
    TTeardownErrors errors;
    {
      TZRLBufferedFileStream stream(name, fmCreate, kBuffer);
      stream.WriteBuffer(TData(500, 'x').data(), 500);
    }
    EXPECT_EQ(errors.Messages(), std::vector<UnicodeString>{message});
    onlyTheOldFile();
  }
  TZRLBufferedFileStream* stream = Construct<TZRLBufferedFileStream>(name, fmCreate, kBuffer);
  stream->WriteBuffer(TData(500, 'x').data(), 500);
  ExpectRaises<EFCreateError>([&] { Free(stream); }, message);  // and the stream is gone
  onlyTheOldFile();
}

TEST(BufferedFileStream, BufferSizeAndErrors) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"small.bin");
  WriteFile(name, TData{1, 2, 3});
  // A requested size of 100 is replaced by 262144, the same size used when none is given, while
  // 1024 is kept.
  EXPECT_EQ(TZRLBufferedFileStream(name, fmOpenRead, 100).BufferSize(), 262144);
  EXPECT_EQ(TZRLBufferedFileStream(name, fmOpenRead, 1024).BufferSize(), 1024);
  EXPECT_EQ(TZRLBufferedFileStream(name, fmOpenRead).BufferSize(), 262144);

  TZRLBufferedFileStream stream(name, fmOpenRead, kBuffer);
  EXPECT_EQ(stream.Seek(10, soBeginning), 3);  // never past the end
  // From position 3 this would reach -7, and it stops at 0.
  EXPECT_EQ(stream.Seek(-10, soCurrent), 0);
  uint8_t byte = 0;
  // Reading through the base class reference must still deliver the byte.
  TZRLCustomBufferedFileStream& custom = stream;
  EXPECT_EQ(custom.Read(&byte, 1), 1);  // the buffered class reads
  ExpectRaises<EFOpenError>([&] { TZRLBufferedFileStream(folder.File(u"none"), fmOpenRead); },
                            u"Cannot open file \"" + folder.File(u"none") + u"\". No such file or directory");
}
