/*
 * Checks a window onto part of another stream, a read-only stream over a byte block, and a file
 * stream. MemoryWith builds the sources, ReadRest reads on from the current position, and the
 * tests compare content, positions and exact exception texts. A source passed with soReference
 * stays the caller's and must outlive the stream; one passed with soOwned is freed by it.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Platform/System/Exceptions.h"
#include "Support/ExpectRaises.h"
#include "Support/TempFolder.h"
#include "ZRL/Base/ZRL.Classes.Streams.h"

namespace {

// The position is left at the end of the content. That does not disturb a window, which positions
// its source itself.
TOwned<TMemoryStream> MemoryWith(const std::string& AContent) {
  TOwned<TMemoryStream> stream = MakeOwned<TMemoryStream>();
  stream->WriteBuffer(AContent.data(), static_cast<int64_t>(AContent.size()));
  return stream;
}

// Makes a single Read of at most 64 bytes, so it suits short content. At the end of the stream
// Read gives 0 and the result is empty.
std::string ReadRest(TStream& AStream) {
  std::string text(64, '\0');
  text.resize(static_cast<size_t>(AStream.Read(text.data(), static_cast<int32_t>(text.size()))));
  return text;
}

}  // namespace

TEST(SubStream, ClampsItsWindowToTheSource) {
  TOwned<TMemoryStream> source = MemoryWith("0123456789");
  struct TCase {
    int64_t Offset, Size;
    std::string Content;
  };
  // For {7, 100} the size becomes 10 - 7 = 3. A negative offset counts as 0 without shortening the
  // size, so {-4, 2} still gives two bytes.
  const TCase cases[] = {
      {2, 3, "234"}, {7, 100, "789"},  // cut to what remains
      {12, 5, ""},                     // offset past the end: empty
      {-4, 2, "01"}, {3, -1, ""},
  };
  for (const TCase& c : cases) {
    TZRLSubStream window(source.get(), c.Offset, c.Size, soReference);
    EXPECT_EQ(window.Size(), static_cast<int64_t>(c.Content.size()));
    EXPECT_EQ(ReadRest(window), c.Content) << c.Offset << "," << c.Size;
  }
}

TEST(SubStream, SeeksInsideItsWindowAndRefusesChanges) {
  TOwned<TMemoryStream> source = MemoryWith("0123456789");
  // The window shows "23456" and has positions 0 to 5. Seeks stop at those ends: -2 from the end
  // gives 3, one more gives 4, and the byte left there is "6".
  TZRLSubStream window(source.get(), 2, 5, soReference);
  EXPECT_EQ(window.Seek(-5, soBeginning), 0);
  EXPECT_EQ(window.Seek(99, soBeginning), 5);
  EXPECT_EQ(window.Seek(-2, soEnd), 3);
  EXPECT_EQ(window.Seek(1, soCurrent), 4);
  EXPECT_EQ(ReadRest(window), "6");
  EXPECT_EQ(ReadRest(window), "");
  window.SetPosition(0);
  source->SetPosition(9);  // the window positions the source itself
  EXPECT_EQ(ReadRest(window), "23456");

  ExpectRaises<EInvalidOperation>([&] { window.Write("x", 1); }, u"You cannot write to SubStream");
  ExpectRaises<EInvalidOperation>([&] { window.SetSize(1); }, u"You cannot resize the SubStream");
  EXPECT_EQ(source->Size(), 10);
}

TEST(SubStream, WindowsOnOneSourceReadFromSeveralThreads) {
  std::string content;
  // The pattern repeats after 251 bytes, so the windows at 0 and 2048 differ: 2048 % 251 is 40,
  // and a read at the other thread's position shows up as a wrong byte.
  for (int i = 0; i < 4096; ++i) content += static_cast<char>(i % 251);
  TOwned<TMemoryStream> source = MemoryWith(content);
  auto reader = [&](int64_t AOffset, bool& AOk) {
    TZRLSubStream window(source.get(), AOffset, 1024, soReference);
    AOk = true;
    for (int round = 0; round < 20; ++round) {
      window.SetPosition(0);
      // Reading one byte at a time gives the threads many chances to interleave between
      // positioning the shared source and reading from it.
      for (int64_t i = 0; i < 1024; ++i) {
        char c = 0;
        AOk = AOk && window.Read(&c, 1) == 1 && c == content[static_cast<size_t>(AOffset + i)];
      }
    }
  };
  bool first = false;
  bool second = false;
  // Each thread writes a flag of its own, and the test reads the flags after both joins, so they
  // need no lock.
  std::thread a(reader, 0, std::ref(first));
  std::thread b(reader, 2048, std::ref(second));
  a.join();
  b.join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
}

TEST(SubStream, FreesAnOwnedSource) {
  // The leak checker reports the source if the window does not free it.
  TZRLSubStream window(MemoryWith("abc").release(), 1, 1, soOwned);
  EXPECT_EQ(ReadRest(window), "b");
}

TEST(HGlobalReadOnlyStream, ReadsTheBlockAndRefusesChanges) {
  TZRLHGlobalReadOnlyStream owned(new TBytes{'a', 'b', 'c'}, soOwned);
  EXPECT_EQ(owned.Size(), 3);
  EXPECT_EQ(ReadRest(owned), "abc");
  ExpectRaises<EInvalidOperation>([&] { owned.Write("x", 1); }, u"You cannot modify read-only stream");
  ExpectRaises<EInvalidOperation>([&] { owned.SetSize(0); }, u"You cannot modify read-only stream");

  const TBytes block{'x', 'y'};
  {
    TZRLHGlobalReadOnlyStream borrowed(&block, soReference);
    EXPECT_EQ(ReadRest(borrowed), "xy");
  }
  // The borrowed block is still intact after the stream over it has gone.
  EXPECT_EQ(block.size(), 2u);
}

TEST(ZRLFileStream, OpensCreatesAndReportsFailures) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"data.bin");
  {
    TZRLFileStream created(name, fmCreate);
    created.WriteBuffer("hello", 5);
    EXPECT_EQ(created.Size(), 5);
    EXPECT_EQ(created.FileName(), name);
  }
  {
    TZRLFileStream reading(name, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(reading.Size(), 5);
    EXPECT_EQ(ReadRest(reading), "hello");
    EXPECT_THROW(reading.WriteBuffer("x", 1), EOSError);
  }
  {
    // fmCreate on an existing file empties it: 5 bytes become 0.
    TZRLFileStream replaced(name, fmCreate);
    EXPECT_EQ(replaced.Size(), 0);
  }
  const UnicodeString missing = folder.File(u"missing.bin");
  ExpectRaises<EFOpenError>([&] { TZRLFileStream(missing, fmOpenRead); },
                            u"Cannot open file \"" + missing + u"\". No such file or directory");
  ExpectRaises<EFOpenError>([&] { TZRLFileStream(folder.File(u""), fmOpenRead); },
                            u"Cannot open file \"" + folder.File(u"") + u"\". Is a directory");
  // Set beforehand so the reason in the message does not depend on an earlier call. A bare handle
  // brings no file name, hence the empty quotes.
  errno = EBADF;
  ExpectRaises<EFOpenError>([&] { TZRLFileStream(-1); }, u"Cannot open file \"\". Bad file descriptor");
}
