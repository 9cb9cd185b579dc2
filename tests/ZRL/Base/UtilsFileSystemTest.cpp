/*
 * Checks the file name functions, which work on text alone, and the functions that touch the disk:
 * attributes, searches, file times, temporary files and the standard folders. The name tests are
 * tables of inputs and expected parts. The disk tests build small trees in temporary folders and
 * compare what the functions report about them. Tests that depend on the environment or the
 * current folder change it for the whole process and restore it afterwards, so they must not run
 * in parallel threads.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"
#include "Support/Environment.h"
#include "Support/TempFolder.h"
#include "Support/TimeZone.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"

namespace {

UnicodeString U(const std::string& S) { return UTF8ToString(S); }

}  // namespace

TEST(FileNames, SplitAtEitherDelimiter) {
  struct TCase {
    std::u16string_view Name, Path, Dir, FileName, Ext, DoubleExt;
  };
  // Path and FileName joined always give back Name; Dir is Path without its last delimiter, except
  // for the root. In a URL the query is not searched for the extension, so "a.php?v=1.2" yields
  // ".php" and not ".2". DoubleExt falls back to the simple extension when there is no second one,
  // and a space rules a part out: "a.b c.d" gives ".d".
  const TCase cases[] = {
      {u"/home/u/a.tar.gz", u"/home/u/", u"/home/u", u"a.tar.gz", u".gz", u".tar.gz"},
      {u"/a.txt", u"/", u"/", u"a.txt", u".txt", u".txt"},  // the root keeps its delimiter
      {u"Images\\Back.png", u"Images\\", u"Images", u"Back.png", u".png", u".png"},
      {u"a/b\\c.d", u"a/b\\", u"a/b", u"c.d", u".d", u".d"},
      {u"http://x.org/a.php?v=1.2", u"http://x.org/", u"http://x.org", u"a.php?v=1.2", u".php", u".php"},
      {u"dir.d/file", u"dir.d/", u"dir.d", u"file", u"", u""},     // the only dot is in a folder
      {u"my file. txt", u"", u"", u"my file. txt", u"", u""},      // a space after the last dot
      {u"c:name.txt", u"", u"", u"c:name.txt", u".txt", u".txt"},  // ":" is an ordinary character
      {u"a.b c.d", u"", u"", u"a.b c.d", u".d", u".d"},
      {u"folder/", u"folder/", u"folder", u"", u"", u""},
      {u"noext", u"", u"", u"noext", u"", u""},
      {u"", u"", u"", u"", u"", u""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Name));
    EXPECT_EQ(zrExtractFilePath(c.Name), c.Path);
    EXPECT_EQ(zrExtractFileDir(c.Name), c.Dir);
    EXPECT_EQ(zrExtractFileName(c.Name), c.FileName);
    EXPECT_EQ(zrExtractFileExt(c.Name), c.Ext);
    EXPECT_EQ(zrExtractFileExt(c.Name, true), c.DoubleExt);
    // No name has a drive here, not even "c:name.txt".
    EXPECT_EQ(zrExtractFileDrive(c.Name), u"");
  }
}

TEST(FileNames, RebuildAndCompose) {
  EXPECT_EQ(zrChangeFileExt(u"a.txt", u".xml"), u"a.xml");
  EXPECT_EQ(zrChangeFileExt(u"dir.d/a", u".xml"), u"dir.d/a.xml");
  EXPECT_EQ(zrChangeFileExt(u"a.tar.gz", u".zip", true), u"a.zip");
  EXPECT_EQ(zrChangeFileExt(u"a.tar.gz", u".zip"), u"a.tar.zip");
  // Only the extension in front of the query is replaced; the query itself is kept.
  EXPECT_EQ(zrChangeFileExt(u"http://x/a.php?v=1.2", u".xml"), u"http://x/a.xml?v=1.2");
  EXPECT_EQ(zrExtractFileNameWithoutExt(u"/x/a.b.c"), u"a.b");
  EXPECT_EQ(zrExtractFileExtNoDotUpper(u"a.Png"), u"PNG");
  EXPECT_EQ(zrExtractFileExtNoDotUpper(u"a"), u"");

  // A delimiter at the end does not count as a level. Asking for more levels than there are
  // returns all of them, without the leading delimiter.
  EXPECT_EQ(zrExtractLastPathLevels(u"/a/b/c/", 2), u"b/c");
  EXPECT_EQ(zrExtractLastPathLevels(u"a\\b\\c", 1), u"c");
  EXPECT_EQ(zrExtractLastPathLevels(u"/a/b", 5), u"a/b");
  EXPECT_EQ(zrExtractLastPathLevels(u"/a/b", 0), u"");

  // An empty path stays empty: adding a delimiter would turn "here" into the root folder.
  EXPECT_EQ(zrIncludeTrailingPathDelimiter(u""), u"");
  EXPECT_EQ(zrIncludeTrailingPathDelimiter(u"/tmp"), u"/tmp/");
  EXPECT_EQ(zrIncludeTrailingPathDelimiter(u"/tmp/"), u"/tmp/");
  EXPECT_EQ(zrIncludeTrailingPathDelimiter(u"Images\\"), u"Images\\");
  // Positions count from 1, so the backslash in "a/b\c" is at 4, and 0 is free to mean "not
  // found".
  EXPECT_EQ(zrLastDelimiter(u"/\\", u"a/b\\c"), 4);
  EXPECT_EQ(zrLastDelimiter(u"/", u"abc"), 0);
}

TEST(FileNames, Tests) {
  struct TMaskCase {
    std::u16string_view Mask, Ext;
    bool Expected;
  };
  // An entry counts only when it is closed by ";" and matches the whole extension, regardless of
  // case: ".pn" does not match "*.png;".
  const TMaskCase masks[] = {
      {u"*.png;*.jpg;", u".JPG", true}, {u"*.png;*.jpg;", u".png", true},
      {u"*.png;*.jpg", u".jpg", false},                        // the last entry lacks its ";"
      {u"*.png;", u".pn", false},       {u"*.", u".", false},  // shorter than 3
      {u"*.png;", u"", false},
  };
  for (const TMaskCase& c : masks) EXPECT_EQ(zrIsFileExtInMask(c.Mask, c.Ext), c.Expected) << UTF8Encode(c.Mask);

  // A scheme of letters and digits has to be followed by a colon and two equal slashes, forward or
  // backward. Mixed slashes, an empty scheme and a hyphen in the scheme are refused, and so is a
  // drive letter with a single slash.
  for (std::u16string_view url : {u"http://x", u"file:\\\\server", u"a1://b"}) EXPECT_TRUE(zrIsURL(url));
  for (std::u16string_view notUrl : {u"c:/x", u"http:/\\x", u"://x", u"ht-tp://x", u"http:"})
    EXPECT_FALSE(zrIsURL(notUrl));
  EXPECT_TRUE(zrIsLinkFile(u"Desktop/App.LNK"));
  EXPECT_FALSE(zrIsLinkFile(u"lnk"));
  // Names that begin with two backslashes get no special treatment.
  EXPECT_FALSE(zrIsUNCName(u"\\\\server\\share"));
}

TEST(FileNames, ValidateFileName) {
  struct TCase {
    UnicodeString Name;
    Char Replacement;
    UnicodeString Expected;
  };
  // One emoji takes two UTF-16 units and four bytes in UTF-8. The 130 of them make 520 bytes, so
  // the name has to be cut, and the cut must not split a surrogate pair.
  const UnicodeString emoji = u"\U0001F600";
  UnicodeString manyEmoji;
  for (int i = 0; i < 130; ++i) manyEmoji += emoji;
  UnicodeString expectedEmoji;
  for (int i = 0; i < 63; ++i) expectedEmoji += emoji;  // 252 bytes; one more would pass 255
  // The limit of 255 counts UTF-8 bytes: of the 200 two-byte letters 127 remain, since 128 would
  // need 256. Spaces at both ends and a dot at the end are dropped, a replacement of zero deletes
  // the forbidden characters, and a double quote becomes an apostrophe whatever the replacement
  // is. The name with the zero byte needs its length spelled out, as the literal would otherwise
  // end there.
  const TCase cases[] = {
      {u" a:b?c. ", u'_', u"a_b_c"},
      {u" a:b?c. ", u'\0', u"abc"},
      {u"say \"hi\"", u'_', u"say 'hi'"},
      {u"a/b\\c<d>e*f|g", u'-', u"a-b-c-d-e-f-g"},
      {UnicodeString(u"nul\0byte", 8), u'_', u"nul_byte"},
      {u"...", u'_', u"."},  // only dots: callers refuse it
      {u"   ", u'_', u""},
      {UnicodeString(300, u'x'), u'_', UnicodeString(255, u'x')},
      {UnicodeString(200, u'\u00e9'), u'_', UnicodeString(127, u'\u00e9')},  // 2 bytes each in UTF-8
      {manyEmoji, u'_', expectedEmoji},
  };
  for (const TCase& c : cases) EXPECT_EQ(zrValidateFileName(c.Name, c.Replacement), c.Expected) << UTF8Encode(c.Name);
}

TEST(FileNames, ExpandResolvesRelativePartsOnly) {
  EXPECT_EQ(zrExpandFileName(u"/a/b/../c/./d"), u"/a/c/d");
  EXPECT_EQ(zrExpandFileName(u"/a/.."), u"/");
  EXPECT_EQ(zrExpandFileName(u"/a/b/../"), u"/a/");
  // A relative name without "." or ".." parts is returned as it is and not made absolute; "./x"
  // below does get the current folder in front.
  EXPECT_EQ(zrExpandFileName(u"plain/name"), u"plain/name");
  EXPECT_EQ(zrExpandFileName(u"backup~1.txt"), u"backup~1.txt");  // "~" is an ordinary character
  EXPECT_EQ(zrExpandFileName(u"./x"), zrGetCurrentDir() + u"x");
}

// GoogleTest builds a new fixture for each test, so each one starts with its own folder.
class FileSystem : public ::testing::Test {
 protected:
  TTempFolder FFolder;
  std::string Name(const std::string& ARelative) const { return FFolder.Path().string() + "/" + ARelative; }
  // Ends with "/", so the expected names can be formed by appending to it.
  std::string Root() const { return Name(""); }
};

TEST_F(FileSystem, AttributesSizesAndDeletion) {
  WriteFile(Name("data.bin"), std::string(1234, 'x'));
  ::mkdir(Name("sub").c_str(), 0755);
  EXPECT_TRUE(zrFileExists(U(Name("data.bin"))));
  EXPECT_FALSE(zrDirectoryExists(U(Name("data.bin"))));
  EXPECT_TRUE(zrDirectoryExists(U(Name("sub"))));
  EXPECT_FALSE(zrFileExists(U(Name("sub"))));
  EXPECT_EQ(zrFileSize(U(Name("data.bin"))), 1234);
  // Folders and missing files both report 0, so a size of 0 does not prove that an empty file
  // exists. zrFileGetAttr tells them apart: it returns -1 for what is missing.
  EXPECT_EQ(zrFileSize(U(Name("sub"))), 0);
  EXPECT_EQ(zrFileSize(U(Name("missing"))), 0);
  EXPECT_EQ(zrFileGetAttr(u""), -1);
  EXPECT_EQ(zrFileGetAttr(U(Name("missing"))), -1);
  EXPECT_EQ(zrFileGetAttr(U(Name("data.bin"))), faNormal);

  ASSERT_TRUE(zrFileSetAttr(U(Name("data.bin")), faReadOnly));
  EXPECT_EQ(zrFileGetAttr(U(Name("data.bin"))), faReadOnly);
  // Setting no attributes at all removes the read-only state, and reading them back gives faNormal
  // and not 0.
  ASSERT_TRUE(zrFileSetAttr(U(Name("data.bin")), 0));
  EXPECT_EQ(zrFileGetAttr(U(Name("data.bin"))), faNormal);

  ::symlink("nowhere", Name("dangling").c_str());
  // A link whose target is missing does not count as an existing file.
  EXPECT_FALSE(zrFileExists(U(Name("dangling"))));
  ::symlink("sub", Name("linked").c_str());
  // The link is resolved far enough to show that it leads to a folder, yet it keeps its own flag,
  // so callers can tell it from a real folder.
  EXPECT_EQ(zrFileGetAttr(U(Name("linked"))), faDirectory | faSymLink);

  EXPECT_TRUE(zrDeleteFile(U(Name("data.bin"))));
  EXPECT_FALSE(zrFileExists(U(Name("data.bin"))));
  EXPECT_FALSE(zrDeleteFile(U(Name("data.bin"))));
  // Folders are refused, even empty ones.
  EXPECT_FALSE(zrDeleteFile(U(Name("sub"))));
}

TEST_F(FileSystem, FindFileMatchesWildcardsLiterally) {
  WriteFile(Name("b-report.txt"), "12345");
  WriteFile(Name("a-report.txt"), "1");
  WriteFile(Name("[x].txt"), "");
  ::mkdir(Name("c-report.txt").c_str(), 0755);
  UnicodeString full;
  int64_t size = -1;
  // The pattern fits both reports and the folder c-report.txt. The first file by name is returned,
  // although b-report.txt was written earlier.
  ASSERT_TRUE(zrFindFile(U(Name("?-rep*.txt")), full, size));
  EXPECT_EQ(full, U(Name("a-report.txt")));
  EXPECT_EQ(size, 1);
  ASSERT_TRUE(zrFindFile(U(Name("[x].txt")), full, size));  // brackets are no character class
  EXPECT_EQ(full, U(Name("[x].txt")));
  EXPECT_FALSE(zrFindFile(U(Name("c-*")), full, size));  // folders are not files
  EXPECT_FALSE(zrFindFile(U(Name("none*")), full, size));
}

TEST_F(FileSystem, EnumerationListsSubFoldersFirstAndDoesNotFollowLinks) {
  // A parent has to come before its child in this list, because mkdir creates one level at a time.
  for (const char* folder : {"sub1", "sub1/deep", "sub2"}) ::mkdir(Name(folder).c_str(), 0755);
  for (const char* file : {"b.txt", "a.png", "c.PNG", "sub1/x.png", "sub1/deep/y.png", "sub2/z.txt"})
    WriteFile(Name(file), "");
  ::symlink(".", Name("loop").c_str());                   // a cycle back to the root
  ::symlink("../../sub2", Name("sub1/deep/up").c_str());  // and one sideways

  std::vector<std::string> seen;
  // The mask filters files only and ignores case, so c.PNG is found, sub1/x.png too, and folders
  // are reported whatever their names are.
  zrEnumFiles(
      U(Root()), u"*.png;", {ffoFile, ffoFolder},
      [&](TZRLFindFileInfo* AInfo) { seen.push_back(UTF8Encode(AInfo->FullFileName())); }, true);
  const std::string root = Root();
  // The contents of subfolders come before the entries of the folder itself, at each level: deep's
  // entries, then those of sub1, then the root's. Both links are listed as entries but not
  // entered; following "loop" would lead back to the root again and again.
  const std::vector<std::string> expected = {
      root + "sub1/deep/up", root + "sub1/deep/y.png", root + "sub1/deep", root + "sub1/x.png",
      root + "a.png",        root + "c.PNG",           root + "loop",      root + "sub1",
      root + "sub2"};
  EXPECT_EQ(seen, expected);

  seen.clear();
  // An empty mask accepts every file, and without recursion only the root's own files are listed.
  zrEnumFiles(
      U(Root()), u"", {ffoFile}, [&](TZRLFindFileInfo* AInfo) { seen.push_back(UTF8Encode(AInfo->FileName())); },
      false);
  EXPECT_EQ(seen, (std::vector<std::string>{"a.png", "b.txt", "c.PNG"}));
}

TEST_F(FileSystem, FindNextEndsTheSearch) {
  WriteFile(Name("one.txt"), "abc");
  WriteFile(Name("two.txt"), "");
  // The search state lives behind this pointer. A search that finds nothing leaves it null, and
  // the zrFindNext that runs out of entries ends the search and resets it. zrFindClose is needed
  // only when a caller stops earlier, as at the end of this test.
  TZRLFindFileInfo* info = nullptr;
  EXPECT_FALSE(zrFindFirst(U(Name("")), u"*.png;", info));
  EXPECT_EQ(info, nullptr);
  ASSERT_TRUE(zrFindFirst(U(Name("")), u"", info, {ffoFile}));
  EXPECT_EQ(info->FileName(), u"one.txt");
  EXPECT_EQ(info->FileSize(), 3);
  EXPECT_EQ(info->FileObject(), ffoFile);
  EXPECT_TRUE(zrFindNext(info));
  EXPECT_EQ(info->FileName(), u"two.txt");
  EXPECT_FALSE(zrFindNext(info));
  EXPECT_EQ(info, nullptr);

  // This form also takes a wildcard for the name, so one.txt is skipped.
  ASSERT_TRUE(zrFindFirst(U(Name("")), u"", u"t*", info, {ffoFile}));
  EXPECT_EQ(info->FileName(), u"two.txt");
  zrFindClose(info);
  EXPECT_EQ(info, nullptr);
}

TEST_F(FileSystem, EnumerationIntoAStringReceiver) {
  class TCollector : public TZRLUnknownObject, public IStringReceiver {
   public:
    void Receive(const UnicodeString& S) override { Items.push_back(S); }
    std::vector<UnicodeString> Items;
  };
  ::mkdir(Name("folder.png").c_str(), 0755);
  WriteFile(Name("b.png"), "");
  WriteFile(Name("a.txt"), "");
  TCollector collector;
  zrEnumFiles(U(Root()), u"*.png;", &collector);
  // The receiver gets full names, and only those of files: folder.png fits the mask but is left
  // out.
  EXPECT_EQ(collector.Items, std::vector<UnicodeString>{U(Name("b.png"))});
}

TEST_F(FileSystem, FileTimesInLocalTimeToTheEvenSecond) {
  TTimeZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  WriteFile(Name("dated"), "");
  // The first entry is the access time, the second the time of the last change. In this zone 10:00
  // UTC is 12:00 in summer, and DOS times move in steps of two seconds, so 3 and 3.5 seconds both
  // become 2.
  const timespec times[2] = {{1717236003, 0}, {1717236003, 500000000}};  // 2024-06-01 10:00:03.5 UTC
  ASSERT_EQ(::utimensat(AT_FDCWD, Name("dated").c_str(), times, 0), 0);
  TDateTime expected = 0;
  ASSERT_TRUE(TryEncodeDateTime(2024, 6, 1, 12, 0, 2, 0, expected));
  EXPECT_DOUBLE_EQ(TZRLFileDateTimeHelper::GetLastEditingTime(U(Name("dated"))), expected);
  EXPECT_DOUBLE_EQ(TZRLFileDateTimeHelper::GetLastAccessTime(U(Name("dated"))), expected);

  // DOS dates begin in 1980; earlier times give 0, the same answer as for a missing file.
  EXPECT_EQ(TZRLFileDateTimeHelper::DecodeTime({157766400, 0}), 0);  // 1975: before the DOS range
  EXPECT_EQ(TZRLFileDateTimeHelper::DecodeTime({}), 0);              // not recorded
  EXPECT_EQ(TZRLFileDateTimeHelper::GetLastEditingTime(U(Name("missing"))), 0);
  ::mkdir(Name("folder").c_str(), 0755);
  TZRLFindData data;
  // File data is for files only; a folder is refused even though it exists.
  EXPECT_FALSE(TZRLFileDateTimeHelper::GetFileData(U(Name("folder")), data));
}

TEST(FileSystemFolders, TempAndApplicationNames) {
  // The file is created along with its name, which reserves it, so whoever asks for a name has to
  // delete the file.
  const UnicodeString temp = zrGetTempFileName(u"zrl");
  EXPECT_TRUE(zrFileExists(temp));
  EXPECT_TRUE(zrExtractFileName(temp).starts_with(u"zrl"));
  EXPECT_EQ(zrExtractFilePath(temp), zrGetTempPath());
  zrDeleteFile(temp);

  // Tied to the name of the test executable: renaming the build target breaks these two checks.
  EXPECT_EQ(zrExtractFileName(zrGetApplicationFileName()), u"zrl_base_tests");
  EXPECT_EQ(zrGetApplicationDir() + u"zrl_base_tests", zrGetApplicationFileName());
  EXPECT_EQ(zrGetVolumeDisplayName(u"/media/usb"), u"/media/usb (/media/usb)");

  // The current folder belongs to the whole process, so it is noted here and set back at the end.
  // A failed change is reported by the result.
  const UnicodeString here = zrGetCurrentDir();
  ASSERT_TRUE(zrSetCurrentDir(u"/"));
  EXPECT_EQ(zrGetCurrentDir(), u"/");
  EXPECT_FALSE(zrSetCurrentDir(u"/no/such/folder"));
  zrSetCurrentDir(here);
}

TEST(FileSystemFolders, TempPathMustBeAFolder) {
  const char* old = std::getenv("TMPDIR");
  // Copied at once, because setenv may invalidate the text that getenv returned. Whether the
  // variable was set at all is remembered by the pointer, since unset and empty are different
  // states to restore.
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", "/no/such/folder", 1);
  EXPECT_THROW(zrGetTempPath(), EOSError);
  EXPECT_THROW(zrGetTempFileName(u"x"), EOSError);
  if (old)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

// An installed program reads its data from <prefix>/share/<program>/; anywhere else, from beside
// itself.
TEST(FileSystemFolders, ApplicationDataBesideOrInShare) {
  TTempFolder folder;
  const std::filesystem::path root = folder.Path();
  std::filesystem::create_directories(root / "usr/bin");
  std::filesystem::create_directories(root / "usr/share/editor");
  std::filesystem::create_directories(root / "opt/bin");  // a bin folder without the share beside it
  std::filesystem::create_directories(root / "build/share/editor");
  struct TCase {
    const char* Program;
    const char* Data;
  };
  // Only the folders exist on disk; the programs are mere paths. "other" has no share folder of
  // its own name, "opt" has no share folder at all, and "build/editor" is not in a bin folder, so
  // build/share/editor is ignored.
  for (const TCase& c : {TCase{"usr/bin/editor", "usr/share/editor/"}, TCase{"usr/bin/other", "usr/bin/"},
                         TCase{"opt/bin/editor", "opt/bin/"}, TCase{"build/editor", "build/"}}) {
    SCOPED_TRACE(c.Program);
    EXPECT_EQ(zrGetApplicationDataDir(folder.File(U(c.Program))), folder.File(U(c.Data)));
  }
  EXPECT_EQ(zrGetApplicationDataDir(), zrGetApplicationDir());
}

TEST(FileSystemFolders, UserConfigAndCacheFollowXdg) {
  struct TCase {
    const char* Variable;  // the value of XDG_CONFIG_HOME and XDG_CACHE_HOME
    const char* Config;
    const char* Cache;
  };
  // The same value goes into both variables. A trailing delimiter is added only where it is
  // missing, and an empty value leads to the defaults below the home folder.
  const TCase cases[] = {
      {"/x/config", "/x/config/", "/x/config/"},
      {"/x/both/", "/x/both/", "/x/both/"},
      {"", "/home/u/.config/", "/home/u/.cache/"},
      {"relative/path", "/home/u/.config/", "/home/u/.cache/"},  // not absolute: ignored
  };
  const TEnvironmentGuard home("HOME", "/home/u");
  EXPECT_EQ(zrGetUserHomeDir(), u"/home/u/");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Variable);
    // The guards need names: an unnamed temporary would be destroyed at the end of its own
    // statement, before the checks run.
    const TEnvironmentGuard config("XDG_CONFIG_HOME", c.Variable);
    const TEnvironmentGuard cache("XDG_CACHE_HOME", c.Variable);
    EXPECT_EQ(zrGetUserConfigDir(), U(c.Config));
    EXPECT_EQ(zrGetUserCacheDir(), U(c.Cache));
  }
}

TEST(FileSystemFolders, WritableFolderIsMadeOrRefusedWithTheCause) {
  TTempFolder folder;
  UnicodeString cause;
  // All three missing levels are created in one call.
  EXPECT_TRUE(zrPrepareWritableFolder(folder.File(u"a/b/c/"), cause));
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "a/b/c"));
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path() / "a/b/c")) << "the probe stays behind";

  WriteFile(folder.Path() / "file", "x");
  EXPECT_FALSE(zrPrepareWritableFolder(folder.File(u"file"), cause));
  EXPECT_FALSE(cause.empty());
  // Without this the next check on the cause could pass on the text left by the previous refusal.
  cause.clear();
  EXPECT_FALSE(zrPrepareWritableFolder(folder.File(u"file/below"), cause));
  EXPECT_FALSE(cause.empty());
  if (::geteuid() != 0) {  // root writes whatever the permissions say
    ::chmod(folder.Path().c_str(), 0500);
    // With mode 0500 the folder can be read and entered but not written. The write permission is
    // given back afterwards so that the folder can be cleaned up.
    EXPECT_FALSE(zrPrepareWritableFolder(folder.File(u""), cause));
    ::chmod(folder.Path().c_str(), 0700);
  }
}
