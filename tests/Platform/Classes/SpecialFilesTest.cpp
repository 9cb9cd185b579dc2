/*
 * Checks how file streams treat names that are not plain files on disk: a fifo is refused without
 * waiting, a link is followed to its file, and a /proc file is loaded although its size reads as
 * 0. The fifo opens run inside ExpectAnswersAtOnce, since a plain open for reading or for writing
 * alone would block until the other end is opened.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"
#include "Support/ExpectRaises.h"
#include "Support/Fifo.h"
#include "Support/TempFolder.h"

namespace fs = std::filesystem;

TEST(SpecialFiles, AFifoIsRefusedAtOnceByEveryOpen) {
  TTempFolder folder;
  const fs::path fifo = folder.Path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const UnicodeString name = folder.File(u"fifo");
  const UnicodeString refused = u"Cannot open file \"" + name + u"\". It is not a regular file.";
  const std::pair<const char*, std::function<void()>> opens[] = {
      {"read", [&] { TFileStream s(name, fmOpenRead); }},
      {"write", [&] { TFileStream s(name, fmOpenWrite); }},
      {"read and write", [&] { TFileStream s(name, fmOpenReadWrite); }},
      {"memory stream", [&] { TMemoryStream().LoadFromFile(name); }},
  };
  for (const auto& [what, open] : opens) {
    SCOPED_TRACE(what);
    ExpectAnswersAtOnce(fifo, [&open = open, &refused] { ExpectRaises<EFOpenError>(open, refused); });
  }
  // The bare open raises nothing: it answers -1 and leaves the reason in errno, which therefore
  // has to be read before another call can change it.
  EXPECT_EQ(FileOpenHandle(name, fmOpenRead), -1);
  EXPECT_EQ(errno, ENotRegularFile);
}

TEST(SpecialFiles, ALinkToARegularFileOpens) {
  TTempFolder folder;
  std::ofstream(folder.Path() / "real.txt") << "linked";
  fs::create_symlink("real.txt", folder.Path() / "link.txt");
  TMemoryStream loaded;
  loaded.LoadFromFile(folder.File(u"link.txt"));
  EXPECT_EQ(std::string(static_cast<const char*>(loaded.Memory()), static_cast<size_t>(loaded.Size())), "linked");
}

// The system tells a size of 0 for the files of /proc; their contents come only by reading.
TEST(SpecialFiles, AProcFileLoadsItsContents) {
  // Read up to the end of the file and not by its size, so the expected text does not depend on
  // the reported 0.
  std::ifstream file("/proc/version", std::ios::binary);
  const std::string expected{std::istreambuf_iterator<char>(file), {}};
  ASSERT_FALSE(expected.empty());
  TMemoryStream loaded;
  loaded.LoadFromFile(u"/proc/version");
  EXPECT_EQ(std::string(static_cast<const char*>(loaded.Memory()), static_cast<size_t>(loaded.Size())), expected);
}
