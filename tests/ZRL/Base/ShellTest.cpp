/*
 * Exercises the shell helpers that open documents, web addresses and programs, and those that look
 * up special folders and resolve links. Launches are observed in two ways: the first tests run a
 * fake xdg-open found through PATH and read back its arguments, while the last two put a launcher
 * function in place that records the argument lists and starts nothing. Environment variables, the
 * working launcher and PATH are state of the whole process, so each test that changes them puts
 * them back before it ends.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Platform/System/Unicode.h"
#include "Support/TempFolder.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "ZRL/Base/ZRL.Utils.Shell.h"

namespace {
// Sets an environment variable for the lifetime of the guard.
class TEnvironmentGuard {
 public:
  TEnvironmentGuard(const char* AName, const std::string& AValue) : FName(AName) {
    // The old value is copied before setenv, which may invalidate the pointer that getenv
    // returned. A variable that was not set leaves FOld empty, and the destructor then removes it
    // rather than leaving it as an empty text.
    if (const char* old = std::getenv(AName)) FOld = old;
    setenv(AName, AValue.c_str(), 1);
  }
  ~TEnvironmentGuard() {
    if (FOld)
      setenv(FName, FOld->c_str(), 1);
    else
      unsetenv(FName);
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; the string literals used here
  // do.
  const char* FName;
  std::optional<std::string> FOld;
};

// A stand-in for xdg-open, first on PATH: it writes its arguments, one a line, into a FIFO that the
// test reads, so the test learns exactly what was launched without waiting on a clock.
class TFakeOpener {
 public:
  // PATH is replaced, not extended, so no other xdg-open can be found while this object lives. The
  // script therefore names /bin/sh in full and relies on what the shell has built in.
  TFakeOpener()
      : FFifo((FFolder.Path() / "arguments").string()),
        FPath("PATH", FFolder.Path().string()),
        FFifoName("SHELL_TEST_FIFO", FFifo) {
    const std::filesystem::path script = FFolder.Path() / "xdg-open";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // anything runs it. The redirection stands after "done", so the FIFO is opened once for the
    // whole loop and the reader meets a single end of data after the last argument.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$SHELL_TEST_FIFO\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    mkfifo(FFifo.c_str(), 0600);
  }

  const TTempFolder& Folder() const { return FFolder; }

  // The arguments of the launch that just happened.
  std::vector<std::string> Launched() const {
    // Without O_NONBLOCK this open would wait for a writer, and a launch that never came would
    // hang here, before the time-out of poll could apply. The script in turn waits in its own open
    // until this read end exists, so nothing it writes is lost.
    const int fd = open(FFifo.c_str(), O_RDONLY | O_NONBLOCK);
    std::string data;
    pollfd watch{fd, POLLIN, 0};
    // The time-out only keeps a launch that never comes from hanging the test run.
    while (poll(&watch, 1, 20000) > 0) {
      char buffer[256];
      // A count of 0 means that the writer has closed its end and the arguments are complete.
      // EAGAIN only means that nothing is there yet, so the loop polls again. Texts over 256 bytes
      // arrive in several rounds.
      const ssize_t count = read(fd, buffer, sizeof buffer);
      if (count > 0)
        data.append(buffer, static_cast<size_t>(count));
      else if (count == 0 || errno != EAGAIN)
        break;
    }
    close(fd);
    // Each line end closes one argument: "-v\ntwo words\n" gives "-v" and "two words". An empty
    // argument is kept as an empty text, and no launch gives an empty list.
    std::vector<std::string> arguments;
    for (size_t start = 0, end; (end = data.find('\n', start)) != std::string::npos; start = end + 1)
      arguments.push_back(data.substr(start, end - start));
    return arguments;
  }

 private:
  // The order of these members matters: the FIFO's name is built from the folder, and the second
  // guard takes its value from that name. Destruction runs backwards, so the environment is
  // restored before the folder object goes.
  TTempFolder FFolder;
  std::string FFifo;
  TEnvironmentGuard FPath;
  TEnvironmentGuard FFifoName;
};

using TArguments = std::vector<std::string>;
}  // namespace

TEST(Shell, WebAddressesGetTheSchemeUnlessTheyHaveOne) {
  TFakeOpener opener;
  const std::string folder = opener.Folder().Path().string();
  const struct {
    UnicodeString Address;
    std::string Opened;
  } rows[] = {
      {u"example.com", "http://example.com"},
      {u"https://example.com/a b", "https://example.com/a b"},
      {u"//server/share", "//server/share"},
      {UTF8ToString(folder), folder},                                            // an existing folder opens as it is
      {u"x.org/;rm -rf $HOME `id` a|b", "http://x.org/;rm -rf $HOME `id` a|b"},  // never read by a shell
  };
  // All rows share one FIFO, so each launch is read to its end before the next starts. A refused
  // launch stops the test at once, as Launched would otherwise wait out its 20 seconds.
  for (const auto& row : rows) {
    ASSERT_TRUE(zrShellOpenWebAddress(row.Address)) << row.Opened;
    EXPECT_EQ(opener.Launched(), TArguments{row.Opened});
  }
  EXPECT_FALSE(zrShellOpenWebAddress(u""));
  EXPECT_FALSE(zrShellOpen(u""));
}

TEST(Shell, ExecuteOpensDocumentsOrStartsProgramsWithParameters) {
  TFakeOpener opener;
  ASSERT_TRUE(zrShellOpen(u"/music/My Song.mp3"));
  EXPECT_EQ(opener.Launched(), TArguments{"/music/My Song.mp3"});

  // With parameters the file is the program: here the fake opener itself, by its full name.
  const UnicodeString program = opener.Folder().File(u"xdg-open");
  // Double quotes hold words together and are removed, while single quotes and "$X" reach the
  // program as they stand, since no shell expands the parameters.
  ASSERT_TRUE(zrShellExecute(program, u"-v \"two words\" 'quoted' $X"));
  EXPECT_EQ(opener.Launched(), (TArguments{"-v", "two words", "'quoted'", "$X"}));

  TTempFolder empty;
  // This guard saves the fake opener's PATH and is destroyed before it, so the two restore in the
  // right order. With an empty folder as PATH there is no opener to start, and the call must
  // report that.
  TEnvironmentGuard noOpener("PATH", empty.Path().string());
  EXPECT_FALSE(zrShellOpen(u"/music/My Song.mp3"));
}

TEST(Shell, SpecialFoldersAreTheUsersDirectories) {
  TTempFolder home;
  const std::string root = home.Path().string();
  for (const char* folder : {"Tunes", "Desktop", "Elsewhere", ".config"})
    std::filesystem::create_directory(home.Path() / folder);
  // "$HOME" is written literally, for the code under test to expand, whereas the pictures entry
  // holds a full path.
  std::ofstream(home.Path() / ".config/user-dirs.dirs") << "# written by the test\n"
                                                           "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n"
                                                           "XDG_VIDEOS_DIR=\"/no/such/folder\"\n"
                                                           "XDG_PICTURES_DIR=\""
                                                        << root << "/Elsewhere\"\n";
  TEnvironmentGuard homeVariable("HOME", root);
  TEnvironmentGuard config("XDG_CONFIG_HOME", root + "/.config");
  // The temporary folder is the expected answer for whatever cannot be found. It gets its trailing
  // delimiter here because the folders compared below all end in one.
  const UnicodeString temp = zrIncludeTrailingPathDelimiter(zrGetTempPath());
  const UnicodeString base = UTF8ToString(root);

  const struct {
    int32_t CSIDL;
    UnicodeString Folder;
  } rows[] = {
      {CSIDL_MYMUSIC, base + u"/Tunes/"},
      {CSIDL_MYPICTURES, base + u"/Elsewhere/"},
      {CSIDL_DESKTOP, base + u"/Desktop/"},  // not in the file: its default
      {CSIDL_PERSONAL, base + u"/"},         // not in the file: the home folder
      {CSIDL_PROFILE, base + u"/"},
      {CSIDL_MYVIDEO, temp},  // the folder does not exist
      {9999, temp},           // no such special folder
  };
  for (const auto& row : rows) EXPECT_EQ(zrShellGetSpecialFolder(row.CSIDL), row.Folder) << row.CSIDL;
  EXPECT_EQ(zrShellGetMusicFolder(), base + u"/Tunes/");
}

TEST(Shell, LinksDoNotResolve) {
  TTempFolder folder;
  std::ofstream(folder.Path() / "song.lnk") << "not a link here";
  // A text is put in first so that the failed call can be seen to clear it.
  UnicodeString target = u"left over";
  EXPECT_FALSE(zrShellResolveLink(folder.File(u"song.lnk"), target));
  EXPECT_EQ(target, u"");
  EXPECT_FALSE(zrShellResolveLink(folder.File(u"missing.lnk"), target));
}

TEST(Shell, ALauncherPutInPlaceStartsNothingAndIsPutBack) {
  std::vector<std::vector<UnicodeString>> launched;
  // The function refers to the local list, so it must be replaced before the test returns. The
  // earlier launcher is kept for that.
  TZRLShellLauncher before = zrSetShellLauncher([&](const std::vector<UnicodeString>& AArguments) {
    launched.push_back(AArguments);
    return true;
  });
  EXPECT_FALSE(before) << "the default is no launcher of anyone's";
  EXPECT_TRUE(zrShellOpenWebAddress(u"example.com"));
  EXPECT_TRUE(zrShellExecute(u"/bin/tool", u"-x \"a b\""));
  zrSetShellLauncher(std::move(before));
  ASSERT_EQ(launched.size(), 2u);
  EXPECT_EQ(launched[0], (std::vector<UnicodeString>{u"xdg-open", u"http://example.com"}));
  EXPECT_EQ(launched[1], (std::vector<UnicodeString>{u"/bin/tool", u"-x", u"a b"}));
}

// The last two texts contain "//", as do addresses that the first test sees opened unchanged, so
// they check that a leading "-" is refused even then. The launcher answers true, so a text let
// through would show both in the result and in the list.
TEST(Shell, TextsThatTheOpenerWouldReadAsOptionsStartNothing) {
  std::vector<std::vector<UnicodeString>> launched;
  TZRLShellLauncher before = zrSetShellLauncher([&](const std::vector<UnicodeString>& AArguments) {
    launched.push_back(AArguments);
    return true;
  });
  for (const UnicodeString& text : {UnicodeString(u"-"), UnicodeString(u"--manual"), UnicodeString(u"-x//host/page"),
                                    UnicodeString(u"--help=https://example.com")}) {
    EXPECT_FALSE(zrShellOpen(text)) << UTF8Encode(text);
    EXPECT_FALSE(zrShellOpenWebAddress(text)) << UTF8Encode(text);
    // Without parameters the text is a document for the opener, not a program, so the same refusal
    // applies.
    EXPECT_FALSE(zrShellExecute(text, u"")) << UTF8Encode(text);
  }
  EXPECT_TRUE(launched.empty());
  // A "-" further on is part of an ordinary name, and a program may well take options.
  EXPECT_TRUE(zrShellOpenWebAddress(u"my-site.example"));
  EXPECT_TRUE(zrShellOpen(u"/music/a-side.mp3"));
  EXPECT_TRUE(zrShellExecute(u"/bin/tool", u"--verbose"));
  zrSetShellLauncher(std::move(before));
  ASSERT_EQ(launched.size(), 3u);
  EXPECT_EQ(launched[0], (std::vector<UnicodeString>{u"xdg-open", u"http://my-site.example"}));
  EXPECT_EQ(launched[1], (std::vector<UnicodeString>{u"xdg-open", u"/music/a-side.mp3"}));
  EXPECT_EQ(launched[2], (std::vector<UnicodeString>{u"/bin/tool", u"--verbose"}));
}
