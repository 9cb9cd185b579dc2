/*
 * Drives SaveFileSafely against real temporary folders and checks that a save either replaces the
 * whole target or leaves the folder as it was. A writer function fills the stream it gets from the
 * save; failures come from a writer that raises or from FullDiskWrite, which TSaveWriteOverride
 * puts in place of the system's write. FullDiskWrite uses up the global GRoomLeft, so that has to
 * be set before each save that depends on it. FolderEntries then shows whether a temporary file
 * stayed behind.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"
#include "Support/ExpectRaises.h"
#include "Support/TempFolder.h"

namespace fs = std::filesystem;

namespace {
std::set<std::string> FolderEntries(const fs::path& AFolder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(AFolder)) names.insert(entry.path().filename().string());
  return names;
}

TSaveWriter Writes(std::string AContent) {
  return [content = std::move(AContent)](TStream* AStream) {
    AStream->WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
  };
}

// A disk that takes the first GRoomLeft bytes and then is full.
size_t GRoomLeft = 0;
ssize_t FullDiskWrite(int AHandle, const void* ABuffer, size_t ACount) {
  if (GRoomLeft == 0) {
    errno = ENOSPC;
    return -1;
  }
  // Takes a part when not all fits, as write may do, and fails only on the next call. With 70000
  // bytes of room and requests of 65536, the first is taken whole, the second gets 4464 and the
  // third ENOSPC.
  const size_t count = std::min(ACount, GRoomLeft);
  GRoomLeft -= count;
  return ::write(AHandle, ABuffer, count);
}
}  // namespace

TEST(SafeSave, ReplacesTheFileKeepingItsPermissionsAndLinks) {
  TTempFolder folder;
  const fs::path target = folder.Path() / "skin.xml";
  WriteFile(target, "old content, longer than the new");
  fs::permissions(target, fs::perms(0640));
  fs::create_symlink("skin.xml", folder.Path() / "link.xml");

  // The save has to follow the link: replacing the name itself would turn link.xml into a regular
  // file and leave skin.xml with its old content.
  SaveFileSafely(folder.File(u"link.xml"), Writes("new"));
  EXPECT_EQ(FileContent(target), "new");
  EXPECT_TRUE(fs::is_symlink(folder.Path() / "link.xml")) << "the link keeps naming the file";
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));

  fs::permissions(target, fs::perms(0444));
  SaveFileSafely(folder.File(u"skin.xml"), Writes("again"));
  EXPECT_EQ(FileContent(target), "again") << "a read-only file is replaced too";
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0444)) << "and stays read-only";

  // A writer that goes back to fill in a size, as chunked formats do, across the save's buffer.
  SaveFileSafely(folder.File(u"new.xml"), [](TStream* AStream) {
    AStream->WriteLittleEndian<uint32_t>(0);
    const std::string payload(200000, 'x');
    AStream->WriteBuffer(payload.data(), 200000);
    EXPECT_EQ(AStream->Position(), 200004);
    EXPECT_EQ(AStream->Size(), 200004);
    // Rewrites the first four bytes in place. The seek to the end must follow, or "end" would
    // overwrite the start of the payload. 200000 is 0x030D40, hence the bytes 40 0d 03 00 expected
    // below.
    AStream->SetPosition(0);
    AStream->WriteLittleEndian<uint32_t>(200000);
    AStream->Seek(0, soEnd);
    AStream->WriteBuffer("end", 3);
  });
  EXPECT_EQ(FileContent(folder.Path() / "new.xml"),
            std::string("\x40\x0d\x03\0", 4) + std::string(200000, 'x') + "end");
  EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"link.xml", "new.xml", "skin.xml"}));
}

TEST(SafeSave, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
  const std::string big(300000, 'n');  // fails while it is written, not only at the end
  struct Case {
    const char* Name;
    size_t Room;  // bytes the disk takes; SIZE_MAX: no full disk
    TSaveWriter Writer;
    std::u16string_view Message;
  } cases[] = {
      {"the writer raises halfway", SIZE_MAX,
       [&](TStream* AStream) {
         AStream->WriteBuffer(big.data(), 100000);
         throw EAbort(u"stopped");
       },
       u"stopped"},
      {"the disk is full at once", 0, Writes(big), u"No space left on device"},
      {"the disk fills up halfway", 70000, Writes(big), u"No space left on device"},
      {"the last block finds the disk full", 4 * 65536,
       [&](TStream* AStream) {
         // Room for 4 * 65536 = 262144 bytes leaves 37856 of the 300000 without space. That is
         // less than one more block of 65536, so a save that gathers such blocks meets the error
         // only when it writes out the rest.
         for (size_t at = 0; at < big.size(); at += 1000) AStream->WriteBuffer(big.data() + at, 1000);
       },
       u"No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempFolder folder;
    const fs::path target = folder.Path() / "project.skn";
    WriteFile(target, "the previous project");
    const UnicodeString name = folder.File(u"project.skn");
    GRoomLeft = c.Room == SIZE_MAX ? SIZE_MAX : c.Room;
    const TSaveWriteOverride fullDisk(c.Room == SIZE_MAX ? &::write : &FullDiskWrite);
    // What the writer itself raises comes through unchanged; a failed write comes out as
    // EFCreateError with the file's name and the system's reason.
    if (c.Room == SIZE_MAX)
      ExpectRaises<EAbort>([&] { SaveFileSafely(name, c.Writer); }, c.Message);
    else
      ExpectRaises<EFCreateError>(
          [&] { SaveFileSafely(name, c.Writer); },
          u"Cannot save \"" + name + u"\": " + UnicodeString(c.Message) + u". The previous file is kept.");
    EXPECT_EQ(FileContent(target), "the previous project");
    EXPECT_EQ(FolderEntries(folder.Path()), std::set<std::string>{"project.skn"});
  }
}

TEST(SafeSave, AFullDiskOnANewFileLeavesNothing) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"new.skn");
  GRoomLeft = 0;
  const TSaveWriteOverride fullDisk(&FullDiskWrite);
  // There was no file before, so the message ends without the sentence about the previous one.
  ExpectRaises<EFCreateError>([&] { SaveFileSafely(name, Writes("data")); },
                              u"Cannot save \"" + name + u"\": No space left on device.");
  EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST(SafeSave, TargetsThatAreNoRegularFilesAreRefused) {
  TTempFolder folder;
  // Opening a fifo for writing can block until a reader comes, and replacing it would destroy it,
  // so the save has to look at the kind of target first.
  ASSERT_EQ(::mkfifo((folder.Path() / "fifo").c_str(), 0600), 0);
  fs::create_directory(folder.Path() / "sub");
  ExpectRaises<EFCreateError>([&] { SaveFileSafely(folder.File(u"fifo"), Writes("x")); },
                              u"Cannot save \"" + folder.File(u"fifo") + u"\": it is not a regular file.");
  ExpectRaises<EFCreateError>([&] { SaveFileSafely(folder.File(u"sub"), Writes("x")); },
                              u"Cannot save \"" + folder.File(u"sub") + u"\": it is a folder.");
  EXPECT_TRUE(fs::is_fifo(folder.Path() / "fifo"));
  EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"fifo", "sub"}));
}

// The temporary file is ".", as much of the name as fits, "~" and eight hex digits, within the
// system's limit of 255 bytes even for the longest names.
TEST(SafeSave, TheTemporaryNameIsMarkedAndFitsTheNameLimit) {
  std::string accented;
  for (int i = 0; i < 127; ++i) accented += "é";
  // The temporary name adds ten bytes, so at most 245 of the original fit into 255. A name of 246
  // is the first that must be cut. The accented one has 127 * 2 + 1 = 255 bytes, and a cut at 245
  // would fall inside a two-byte character, so only 244 can stay.
  const std::string cases[] = {"doc.txt", std::string(246, 'b'), std::string(255, 'a'), accented + "x"};
  for (const std::string& name : cases) {
    SCOPED_TRACE(name.size());
    TTempFolder folder;
    WriteFile(folder.Path() / name, "old");
    std::string seen;
    SaveFileSafely(folder.File(UTF8ToString(name)), [&](TStream* AStream) {
      // The temporary file exists only while the save runs, so the folder is listed from inside
      // the writer.
      for (const std::string& entry : FolderEntries(folder.Path()))
        if (entry != name) seen = entry;
      Writes("new")(AStream);
    });
    EXPECT_EQ(FileContent(folder.Path() / name), "new");
    EXPECT_EQ(FolderEntries(folder.Path()), std::set<std::string>{name});
    ASSERT_GE(seen.size(), 11u);
    EXPECT_LE(seen.size(), 255u);
    EXPECT_EQ(seen[0], '.');
    EXPECT_EQ(seen[seen.size() - 9], '~');
    // Drops the dot in front and the nine bytes of "~" and digits behind: of the 17 bytes for
    // doc.txt, seven remain.
    const std::string kept = seen.substr(1, seen.size() - 10);
    EXPECT_EQ(name.substr(0, kept.size()), kept);
    UnicodeString decoded;
    EXPECT_TRUE(TryUTF8ToString(kept, decoded)) << "a name is never cut inside a character";
  }
}

// Root writes into any folder: the check runs in a child that has given up root.
TEST(SafeSave, AReadOnlyFolderIsNamedInTheError) {
  TTempFolder folder;
  const fs::path locked = folder.Path() / "locked";
  fs::create_directory(locked);
  WriteFile(locked / "file.txt", "old");
  // The child is another user by the time it saves, so it needs a way through the outer folder.
  // The file itself is writable for everyone, which leaves the missing write permission of its
  // folder as the only reason to fail.
  fs::permissions(folder.Path(), fs::perms(0755));
  fs::permissions(locked / "file.txt", fs::perms(0666));
  fs::permissions(locked, fs::perms(0555));
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(locked.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown((locked / "file.txt").c_str(), 65534, 65534), 0);
  }
  const UnicodeString name = UTF8ToString((locked / "file.txt").string());
  const UnicodeString expected = u"Cannot save \"" + name + u"\": the folder \"" + UTF8ToString(locked.string()) +
                                 u"\" takes no new file (Permission denied). The previous file is kept.";
  const auto check = [&] {
    try {
      SaveFileSafely(name, Writes("new"));
    } catch (const EFCreateError& error) {
      return error.Message() == expected && FileContent(locked / "file.txt") == "old";
    }
    return false;
  };
  if (root) {
    EXPECT_EXIT(
        {
          if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
          _exit(check() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  } else {
    EXPECT_TRUE(check());
  }
  fs::permissions(locked, fs::perms(0755));
}
