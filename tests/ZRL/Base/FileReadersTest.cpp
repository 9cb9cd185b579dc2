/*
 * Feeds files that are not plain, sized or stable to the stream opener, the hash and hexadecimal
 * helpers, the string list and the buffered file stream. The files are built in a temporary folder
 * per test, apart from /proc/version, which is read in place. The string list answers a failed
 * load with false and a text in FileError, while the other readers raise an exception, so both
 * styles are checked. After a refused load the list must still hold the line it had before.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"
#include "Support/ExpectRaises.h"
#include "Support/Fifo.h"
#include "Support/TempFolder.h"
#include "ZRL/Base/ZRL.Classes.Streams.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.Hashes.h"
#include "ZRL/Base/ZRL.Utils.Stream.h"
#include "ZRL/Base/ZRL.Utils.Strings.Transcode.h"

namespace fs = std::filesystem;

namespace {
std::vector<UnicodeString> Lines(const TZRLStringList& AList) {
  std::vector<UnicodeString> lines;
  for (int32_t i = 0; i < AList.Count(); ++i) lines.push_back(AList.GetString(i));
  return lines;
}
}  // namespace

TEST(FileReaders, AFifoIsRefusedAtOnce) {
  TTempFolder folder;
  const fs::path fifo = folder.Path() / "fifo";
  // Nobody has the writing end open, so an ordinary blocking open for reading would wait here
  // without end. The readers have to notice the file type without that wait.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const UnicodeString name = folder.File(u"fifo");
  const UnicodeString refused = u"Cannot open file \"" + name + u"\". It is not a regular file.";
  const std::pair<const char*, std::function<void()>> opens[] = {
      {"zrStreamOpenForRead", [&] { zrStreamOpenForRead(name); }},
      {"MD5 of a file", [&] { TZRLHashMD5::CalculateFromFile(name); }},
      {"hexadecimal of a file", [&] { TZRLHexcode::EncodeFile(name); }},
  };
  for (const auto& [what, open] : opens) {
    SCOPED_TRACE(what);
    ExpectAnswersAtOnce(fifo, [&open = open, &refused] { ExpectRaises<EFOpenError>(open, refused); });
  }

  auto list = MakeOwned<TZRLStringList>(u"kept", false);
  ExpectAnswersAtOnce(fifo, [&] { EXPECT_FALSE(list->LoadFromFile(name, nullptr)); });
  EXPECT_EQ(list->FileError(), refused);
  EXPECT_EQ(Lines(*list), std::vector<UnicodeString>{u"kept"});
}

// A FIFO with a writer and a file of /proc tell a size of 0: neither may load as an empty list.
TEST(FileReaders, FilesWithoutASizeAreReadOrRefusedNeverEmptied) {
  TTempFolder folder;
  const fs::path fifo = folder.Path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading and writing, the FIFO has a writer at once, with lines waiting in it.
  const int writer = ::open(fifo.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  // The two lines have 7 bytes each, 14 together.
  ASSERT_EQ(::write(writer, "line 1\nline 2\n", 14), 14);
  auto list = MakeOwned<TZRLStringList>(u"kept", false);
  EXPECT_FALSE(list->LoadFromFile(folder.File(u"fifo"), nullptr));
  EXPECT_EQ(Lines(*list), std::vector<UnicodeString>{u"kept"});
  ::close(writer);

  const std::string version = FileContent("/proc/version");
  ASSERT_FALSE(version.empty());
  ASSERT_TRUE(list->LoadFromFile(u"/proc/version", nullptr)) << UTF8Encode(list->FileError());
  // The expected text drops the file's final newline and adds CR LF, because Text ends a line with
  // CR LF whatever the file used.
  EXPECT_EQ(list->Text(), UTF8ToString(version.substr(0, version.size() - 1)) + u"\r\n");
  EXPECT_EQ(TZRLHashMD5::CalculateFromFile(u"/proc/version"), TZRLHashMD5::Calculate(version));
}

TEST(FileReaders, AFileThatShrinksWhileItIsReadIsAnError) {
  TTempFolder folder;
  const fs::path path = folder.Path() / "data.bin";
  const UnicodeString name = folder.File(u"data.bin");
  const UnicodeString changed = u"The file \"" + name + u"\" changed while it was read.";

  WriteFile(path, std::string(5000, 'a'));
  TZRLBufferedFileStream stream(name, fmOpenRead, 1024);
  ASSERT_EQ(stream.Size(), 5000);
  std::string bytes(5000, '\0');
  ASSERT_EQ(stream.Read(bytes.data(), 1024), 1024);
  fs::resize_file(path, 1500);
  // 5000 - 1024 = 3976 bytes are still due, but after the cut at 1500 the file has only 476 bytes
  // past the read position.
  ExpectRaises<EReadError>([&] { stream.ReadBuffer(bytes.data(), 3976); }, changed);

  // Hashing reads in blocks of 64 KiB; the file is cut after the first.
  WriteFile(path, std::string(200000, 'b'));
  // The progress handler gives the test a way into the middle of the read. The first block takes
  // 65536 bytes, so the cut at 70000 leaves 4464 of the 134464 still expected.
  const auto cut = TZRLProgressEvent::FromCallable([&](TObject*, float) { fs::resize_file(path, 70000); });
  ExpectRaises<EReadError>([&] { TZRLHashMD5::CalculateFromFile(name, cut); }, changed);
}
