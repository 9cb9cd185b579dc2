// The file dialog's rules on names and the chooser apart from its window, over a temporary folder:
// the filter's pairs and masks, the default and automatic extensions, typed names made full paths,
// the user's folders file and the places, the folder's entries in their order, and the checks the
// options ask for.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/System/Unicode.h"
#include "Support/TempFolder.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FileNames.h"

namespace fs = std::filesystem;
using namespace std::string_view_literals;

namespace {

// Two rules on filters, which are "name|masks" pairs joined by "|". zrDefaultExtensions gathers
// the extensions of the pairs in order and joins them with ";", so "A|*.a;|B|*.b" gives "a;b".
// zrApplyAutoExtension looks at a single pair, picked by a one-based index, and completes a name
// with that pair's first extension.
TEST(FileNames, DefaultExtensionsAndTheAutomaticExtensionOfASave) {
  const struct {
    const char16_t* Filter;
    const char16_t* Expected;
  } defaults[] = {{u"Skin Projects (*.tvsk)|*.tvsk;", u"tvsk"},
                  {u"Pictures|*.png;*.jpg", u"png;jpg"},
                  {u"A|*.a;|B|*.b", u"a;b"},
                  {u"", u""},
                  {u"Name without mask", u""}};
  // UTF8Encode turns the UTF-16 filter into bytes that the failure message prints as text.
  for (const auto& c : defaults) EXPECT_EQ(zrDefaultExtensions(c.Filter), c.Expected) << UTF8Encode(c.Filter);

  constexpr const char16_t* skins = u"Skin Projects (*.tvsk)|*.tvsk;";
  // Index 1 is *.tvsk;*.xml, 2 is *.png and 3 is *.*. The last name, "Odd", has no mask after it,
  // so index 4 selects nothing and leaves the name alone.
  constexpr const char16_t* several = u"Skins|*.tvsk;*.xml|Pictures|*.png|All|*.*|Odd";
  // An extension known to another pair is replaced, while an unknown one is taken as part of the
  // name and kept. With index 1 of several, "/s/a.png" becomes "/s/a.tvsk" because png belongs to
  // pair 2; with skins, "/s/a.txt" becomes "/s/a.txt.tvsk". Index 0 and index 9 lie outside the
  // pairs and change nothing.
  const struct {
    const char16_t* Name;
    const char16_t* Filter;
    int32_t Index;
    const char16_t* Expected;
  } cases[] = {
      {u"/s/a", skins, 1, u"/s/a.tvsk"},
      {u"/s/a.TVSK", skins, 1, u"/s/a.TVSK"},  // kept as typed: on Linux a.tvsk is another file
      {u"/s/a.txt", skins, 1, u"/s/a.txt.tvsk"},
      {u"/s/skin.old", skins, 1, u"/s/skin.old.tvsk"},
      {u"/s/a.png", u"Pictures|*.png", 1, u"/s/a.png"},  // the mask needs no ";" after it
      {u"/s/a.xml", several, 1, u"/s/a.xml"},            // another extension of the pair
      {u"/s/a.png", several, 1, u"/s/a.tvsk"},           // one of another pair is replaced
      {u"/s/a.tvsk", several, 2, u"/s/a.png"},
      {u"/s/a", several, 3, u"/s/a"},  // "*.*" leaves the name
      {u"/s/a", several, 4, u"/s/a"},  // a name without a mask is no pair
      {u"/s/a", several, 0, u"/s/a"},
      {u"/s/a", several, 9, u"/s/a"},
      {u"/s.d/a", skins, 1, u"/s.d/a.tvsk"},  // a dot in a folder is no extension
      {u"/s/.hidden", skins, 1, u"/s/.hidden.tvsk"},
      {u"/s/a", u"Odd|*./../x", 1, u"/s/a"},  // a mask naming a folder gives no extension
  };
  for (const auto& c : cases)
    EXPECT_EQ(zrApplyAutoExtension(c.Name, c.Filter, c.Index), c.Expected)
        << UTF8Encode(c.Name) << " " << c.Index << " in " << UTF8Encode(c.Filter);
}

// A mask has to cover the whole name, so "a.png.bak" fails "*.png", and "?" stands for exactly one
// character. "*.*" also takes names without a dot, an empty mask takes any name, and blanks around
// an entry don't count.
TEST(FileNames, MasksAreSemicolonSeparatedEntriesMatchedIgnoringCase) {
  const struct {
    const char16_t* Name;
    const char16_t* Mask;
    bool Expected;
  } cases[] = {
      {u"a.png", u"*.png", true},        {u"A.PNG", u"*.png;", true},
      {u"a.png.bak", u"*.png", false},   {u"a.jpg", u"*.png;*.jpg", true},
      {u"a.jpg", u"*.png; *.jpg", true}, {u"apng", u"*.png", false},
      {u"noext", u"*.*", true},          {u"x", u"*", true},
      {u"a1.txt", u"a?.txt", true},      {u"a12.txt", u"a?.txt", false},
      {u"anything", u"", true},          {u"a.tvsk", u";;*.tvsk;;", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zrFileNameMatchesMask(c.Name, c.Mask), c.Expected) << UTF8Encode(c.Name) << " " << UTF8Encode(c.Mask);
}

// The path is worked out from the text alone: /work/skins and /home/ann need not exist. ".." drops
// the folder before it and stops at the root, so "/../../b" is "/b". A result that denotes a
// folder keeps its closing slash, as "sub/" and ".." show, and blank input stays empty instead of
// becoming the current folder.
TEST(FileNames, TypedNamesBecomeFullPathsWithoutLookingAtTheDisk) {
  const struct {
    const char16_t* Typed;
    const char16_t* Expected;
  } cases[] = {
      {u"b.tvsk", u"/work/skins/b.tvsk"},
      {u"  b.tvsk  ", u"/work/skins/b.tvsk"},
      {u"../b", u"/work/b"},
      {u"./sub/./b", u"/work/skins/sub/b"},
      {u"/etc//b", u"/etc/b"},
      {u"/../../b", u"/b"},
      {u"~/b", u"/home/ann/b"},
      {u"~", u"/home/ann/"},
      {u"~ann", u"/work/skins/~ann"},  // no other user's home: a name like any other
      {u"sub/", u"/work/skins/sub/"},
      {u"..", u"/work/"},
      {u"", u""},
      {u"   ", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zrResolveTypedName(u"/work/skins/", c.Typed, u"/home/ann"), c.Expected) << UTF8Encode(c.Typed);
}

// Each line stands by itself: a bad one is skipped and the next is still read, even without a
// newline at its end. $HOME counts only as a whole first component, so "$HOMEX/a" is refused.
// Backslash escapes are undone inside the quotes and a closing slash is dropped. Dots are resolved
// after the home is put in: /home/ann/../../etc gives /etc.
TEST(FileNames, TheUserFoldersFileNamesFoldersFromHomeOrAbsoluteAndNothingElse) {
  const struct {
    std::string_view Text;
    std::vector<UnicodeString> Expected;
  } cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"/data/music\"\n", {u"/home/ann/Desktop", u"/data/music"}},
      {"# comment\n\n  XDG_DOCUMENTS_DIR = \"$HOME/My Documents/\"  # mine\r\n", {u"/home/ann/My Documents"}},
      {"XDG_PUBLIC_DIR=\"$HOME\"\n", {u"/home/ann"}},
      {"XDG_X_DIR=\"$HOME/a \\\"b\\\" \\$c \\\\d\"\n", {u"/home/ann/a \"b\" $c \\d"}},
      {"XDG_X_DIR=\"$HOME/../../etc\"\n", {u"/etc"}},
      // Lines of another form, relative paths, other variables, missing quotes, and bytes that are
      // not UTF-8 name nothing.
      {"XDG_X_DIR=\"Music\"\nXDG_Y_DIR=\"$HOMEX/a\"\nXDG_Z_DIR=\"$XDG/a\"\nXDG_DIR=\"/a\"\n", {}},
      {"XDG_X_DIR=/a\nXDG_Y_DIR=\"/a\nXDG_Z_DIR=\"/a\" rest\nOTHER_DIR=\"/a\"\nXDG_W_DIR\"/a\"\n", {}},
      {"XDG_X_DIR=\"/a\xff\"\nXDG_Y_DIR=\"/b\"", {u"/b"}},
      // A backslash before a NUL escapes nothing, and the NUL spoils the line.
      {"XDG_X_DIR=\"/a\\\0b\"\nXDG_Y_DIR=\"/b\""sv, {u"/b"}},
      {"", {}},
  };
  // The text goes in as a string_view with its length, so the entry with a NUL inside, written
  // with the sv suffix, isn't cut short at the NUL.
  for (const auto& c : cases) EXPECT_EQ(zrParseUserDirs(c.Text, u"/home/ann"), c.Expected) << c.Text;
}

TEST(FileNames, ThePlacesAreHomeTheUserFoldersThatExistOnceAndTheRoot) {
  TTempFolder home;
  for (const char* name : {"Documents", "Music"}) fs::create_directory(home.Path() / name);
  // Six entries leave two places. Videos doesn't exist, Desktop is the home itself, Templates
  // repeats Documents, and Public is the root, which has its own place at the end of the list.
  WriteFile(home.Path() / "dirs",
            "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_MUSIC_DIR=\"$HOME/Music/\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n"
            "XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_TEMPLATES_DIR=\"$HOME/Documents\"\nXDG_PUBLIC_DIR=\"/\"\n");
  // File(u"") ends with a slash. It is cut off because the home is passed without one, while the
  // folders of the places come back with one.
  UnicodeString root = home.File(u"");
  root.pop_back();
  // Caption and folder are flattened to one string, so a single comparison checks both of them and
  // the order of the places as well.
  const auto captions = [](const std::vector<TZRLChooserPlace>& APlaces) {
    std::vector<UnicodeString> result;
    for (const TZRLChooserPlace& place : APlaces) result.push_back(place.Caption + u"=" + place.Folder);
    return result;
  };
  EXPECT_EQ(captions(zrChooserPlaces(root, root + u"/dirs")),
            (std::vector<UnicodeString>{u"Home=" + root + u"/", u"Documents=" + root + u"/Documents/",
                                        u"Music=" + root + u"/Music/", u"/=/"}));
  // Without the file: home and the root.
  EXPECT_EQ(captions(zrChooserPlaces(root, root + u"/none")),
            (std::vector<UnicodeString>{u"Home=" + root + u"/", u"/=/"}));
}

// A line is a URI, then optionally a space and a label. Without a label the caption is the last
// component of the decoded path. Percent escapes are decoded to bytes before these are read as
// UTF-8: %C3%A9 becomes U+00E9, while a lone %FF makes the line invalid. An empty host and
// "localhost" both mean this machine.
TEST(FileNames, GtkBookmarksNameLocalFoldersWithTheirLabels) {
  const struct {
    std::string_view Text;
    std::vector<UnicodeString> Expected;  // caption=folder
  } cases[] = {
      {"file:///home/ann/My%20Skins Skins for work\nfile:///data/caf%C3%A9\r\n",
       {u"Skins for work=/home/ann/My Skins/", u"caf\u00E9=/data/caf\u00E9/"}},
      {"file://localhost/srv/skins/\nfile:///\n", {u"skins=/srv/skins/", u"/=/"}},
      // Other machines' folders, relative paths, a NUL and bytes that are not UTF-8 name nothing.
      {"sftp://host/skins Remote\nsmb://host/share\nskins\nfile://host/a\nfile:///a%00b\nfile:///a%FF\n"
       "file:///tmp Raw\0NUL\n"sv,
       {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<UnicodeString> read;
    for (const TZRLChooserPlace& place : zrParseGtkBookmarks(c.Text)) read.push_back(place.Caption + u"=" + place.Folder);
    EXPECT_EQ(read, c.Expected) << c.Text;
  }
}

// In mountinfo the fourth field is the root within the mounted file system and the fifth is the
// mount point. The line with "/mnt1 /mnt/parent" tells them apart: the place has to be
// /mnt/parent.
TEST(FileNames, MountedVolumesBelowMediaRunMediaAndMnt) {
  const std::string_view mountinfo =
      "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
      "23 22 0:5 / /proc rw - proc proc rw\n"
      "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n"
      "40 22 8:17 / /media/ann/MY\\040DISK rw,nosuid shared:7 - vfat /dev/sdb1 rw\n"
      "41 22 8:18 / /run/media/ann/Backup rw - ext4 /dev/sdb2 rw\n"
      "42 22 0:6 / /media rw - tmpfs tmpfs rw\n"
      "43 22 0:7 / /mnt/../etc rw - tmpfs tmpfs rw\n"
      "44 22 8:19 / /mnt/a\\000b rw - vfat /dev/sdc1 rw\n"
      "45 22 8:20 / /mnt/raw\0nul rw - vfat /dev/sdc2 rw\n"
      "a line of another form\n"sv;
  std::vector<UnicodeString> read;
  for (const TZRLChooserPlace& place : zrParseMountedVolumes(mountinfo)) read.push_back(place.Caption + u"=" + place.Folder);
  // Three of the ten lines remain, in the order of the text. \040 is octal for 32, a space, hence
  // "MY DISK". /media itself is no volume below /media, "/mnt/../etc" leads out of /mnt, and a
  // NUL, raw or written as \000, spoils its line.
  EXPECT_EQ(read, (std::vector<UnicodeString>{u"parent=/mnt/parent/", u"MY DISK=/media/ann/MY DISK/",
                                              u"Backup=/run/media/ann/Backup/"}));
}

// The bookmarks join the places after the user's folders: only folders that exist, each once.
TEST(FileNames, BookmarkedFoldersThatExistArePlaces) {
  // The folder names cover a space and a letter outside ASCII, which the bookmarks below have to
  // write as %20 and %C3%A9.
  TTempFolder home;
  for (const char* name : {"Music", "My Skins", "caf\xC3\xA9"}) fs::create_directory(home.Path() / name);
  WriteFile(home.Path() / "dirs", "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
  UnicodeString root = home.File(u"");
  root.pop_back();
  const std::string uri = "file://" + home.Path().string();
  const struct {
    const char* Name;
    // The optional keeps a file that is absent apart from one that is empty; both have to give the
    // same places.
    std::optional<std::string> Bookmarks;  // none: no bookmarks file
    std::vector<UnicodeString> Expected;   // the places between the user's folders and "/"
  } cases[] = {
      {"missing", std::nullopt, {}},
      {"empty", "", {}},
      {"names with spaces and escapes", uri + "/My%20Skins Work\n" + uri + "/caf%C3%A9\n",
       {u"Work=" + root + u"/My Skins/", u"caf\u00E9=" + root + u"/caf\u00E9/"}},
      {"a bookmark to a missing folder, and one to a user's folder", uri + "/Gone\n" + uri + "/Music Tunes\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The file of the case before must go, or "missing" would not be tested if it moved down the
    // table. fs::remove just returns false when there is nothing to remove.
    fs::remove(home.Path() / "bookmarks");
    if (c.Bookmarks) WriteFile(home.Path() / "bookmarks", *c.Bookmarks);
    // Home and Music come first and the root last in every case. A bookmark to Music adds nothing,
    // and the place keeps the caption "Music" rather than the bookmark's label "Tunes".
    std::vector<UnicodeString> expected{u"Home=" + root + u"/", u"Music=" + root + u"/Music/"};
    expected.insert(expected.end(), c.Expected.begin(), c.Expected.end());
    expected.push_back(u"/=/");
    std::vector<UnicodeString> read;
    // The last path names a file that is not created here, so that source adds no places and the
    // result doesn't depend on the machine running the test.
    for (const TZRLChooserPlace& place : zrChooserPlaces(root, root + u"/dirs", root + u"/bookmarks", root + u"/none"))
      read.push_back(place.Caption + u"=" + place.Folder);
    EXPECT_EQ(read, expected);
  }
}

// A folder of two folders and files of several kinds.
class FileChooser : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"beta", "Alpha"}) fs::create_directory(Folder.Path() / name);
    // The names are chosen to tell rules apart: a2 and a10 for number order, .TVSK for masks that
    // ignore case, c.png for the filter and a leading dot for hidden files.
    for (const char* name : {"b.tvsk", "a10.tvsk", "a2.TVSK", "c.png", ".hidden.tvsk"}) Touch(name);
    // A link may be made to a target that doesn't exist, which leaves an entry that can be listed
    // but not opened.
    fs::create_symlink(Folder.Path() / "missing", Folder.Path() / "broken.tvsk");
  }
  // The name is a byte string, so it can hold bytes that are not UTF-8. The temporary stream
  // closes at the end of the statement, so the text is in the file when Touch returns; the default
  // makes it one byte long.
  void Touch(const std::string& AName, const std::string& AText = "x") {
    std::ofstream(Folder.Path() / AName) << AText;
  }
  // Ends with a slash, so a name can be appended directly.
  UnicodeString Root() const { return Folder.File(u""); }
  // Keeps the order of the list, so a position in the result is also the index that AcceptEntries
  // takes.
  static std::vector<UnicodeString> Names(const TZRLFileChooserModel& AModel) {
    std::vector<UnicodeString> names;
    for (const TZRLChooserEntry& entry : AModel.Entries()) names.push_back(entry.Name);
    return names;
  }
  TZRLFileChooserRequest Request(bool ASave, TZRLFileDialogOptions AOptions) const {
    TZRLFileChooserRequest request;
    request.SaveDialog = ASave;
    // FilterIndex is left at its default, which the tests expect to be the first pair, *.tvsk.
    request.Filter = u"Skin Projects|*.tvsk;|All files|*.*";
    request.InitialDir = Root();
    request.Options = AOptions;
    return request;
  }
  // The questions asked, and the answer each gets.
  TZRLChooserAsk Answer(int32_t AAnswer) {
    // The closure writes to the fixture's Asked through this, so a model holding it must not ask
    // anything after the fixture is gone. The second argument is ignored.
    return [this, AAnswer](std::u16string_view AMessage, int32_t) {
      Asked.emplace_back(AMessage);
      return AAnswer;
    };
  }

  TTempFolder Folder;
  // Shared by all the models of a test and grows with each question, so a test that counts
  // questions from zero again has to clear it.
  std::vector<UnicodeString> Asked;
};

TEST_F(FileChooser, FoldersComeFirstThenTheFilesOfThePairInNaturalOrder) {
  // The arguments after the request are the folder to fall back on, the home that "~" stands for,
  // and the callback for questions. InitialDir can be read here, so "/" is not used.
  TZRLFileChooserModel model(Request(false, {}), u"/", u"/root", Answer(IDYES));
  EXPECT_EQ(model.Folder(), Root());
  EXPECT_EQ(Names(model),
            (std::vector<UnicodeString>{u"Alpha", u"beta", u"a2.TVSK", u"a10.tvsk", u"b.tvsk", u"broken.tvsk"}));
  EXPECT_TRUE(model.Entries().back().BrokenLink) << "a broken link is listed";
  EXPECT_TRUE(model.Entries()[0].Folder);
  // Entry 4 is b.tvsk, to which Touch wrote the single byte "x".
  EXPECT_EQ(model.Entries()[4].Size, 1);
  model.SetFilterIndex(2);
  // Two folders, four .tvsk files counting the broken link, and c.png make seven; the hidden file
  // still doesn't show.
  EXPECT_EQ(Names(model).size(), 7u) << "all files: c.png too";
  model.SetFilterIndex(7);
  EXPECT_EQ(model.FilterIndex(), 2) << "no such pair";

  TZRLFileChooserModel hidden(Request(false, {ofForceShowHidden}), u"/", u"/root", Answer(IDYES));
  // Index 2 is the first place after the two folders, where the leading dot sorts the hidden file.
  EXPECT_EQ(Names(hidden).at(2), u".hidden.tvsk");

  // Up, and into a folder chosen in the list.
  UnicodeString error;
  ASSERT_TRUE(model.Up(error));
  // Without its closing slash the root reads as a name within its parent: for "/tmp/x/" the folder
  // of "/tmp/x" is "/tmp/".
  EXPECT_EQ(model.Folder(), zrFileDialogFolderOf(Root().substr(0, Root().size() - 1)));
  ASSERT_TRUE(model.SetFolder(Root(), error));
  // Entry 0 is Alpha. Accepting a single folder opens it and takes no file.
  EXPECT_EQ(model.AcceptEntries({0}).Verdict, cvEnterFolder);
  EXPECT_EQ(model.Folder(), Root() + u"Alpha/");
}

TEST_F(FileChooser, TypedNamesRelativeAbsoluteAndFromHomeAndTypedFoldersAreEntered) {
  fs::create_directory(Folder.Path() / "home");
  TZRLFileChooserModel model(Request(false, {ofFileMustExist}), u"/", Folder.File(u"home"), Answer(IDYES));
  TZRLChooserOutcome outcome = model.Accept(u"b.tvsk");
  EXPECT_EQ(outcome.Verdict, cvAccept);
  EXPECT_EQ(model.Files(), (std::vector<UnicodeString>{Root() + u"b.tvsk"}));

  outcome = model.Accept(u"beta");
  EXPECT_EQ(outcome.Verdict, cvEnterFolder);
  EXPECT_EQ(model.Folder(), Root() + u"beta/");
  // Resolved from beta/, which the step before entered, so ".." leads back to the root folder. The
  // name is taken although the current pair is *.tvsk: the filter limits what is listed, not what
  // may be typed.
  EXPECT_EQ(model.Accept(u"../c.png").Verdict, cvAccept);
  EXPECT_EQ(model.Files().front(), Root() + u"c.png");
  EXPECT_EQ(model.Accept(Root() + u"a2.TVSK").Path, Root() + u"a2.TVSK");
  EXPECT_EQ(model.Accept(u"~/").Verdict, cvEnterFolder);
  EXPECT_EQ(model.Folder(), Folder.File(u"home/"));

  // A file that is not there is refused with a message, and the chooser stays where it was.
  outcome = model.Accept(u"~/none.tvsk");
  EXPECT_EQ(outcome.Verdict, cvRefuse);
  EXPECT_NE(outcome.Message.find(u"File not found"), UnicodeString::npos);
  EXPECT_EQ(model.Folder(), Folder.File(u"home/"));
  EXPECT_EQ(model.Files().front(), Root() + u"a2.TVSK") << "the last names taken stay";
}

TEST_F(FileChooser, TheOptionsChecksAskOrRefuseBeforeANameIsTaken) {
  Touch("locked.tvsk");
  // The mode is replaced as a whole, so no write permission is left for anyone.
  fs::permissions(Folder.Path() / "locked.tvsk", fs::perms::owner_read | fs::perms::group_read);

  // Overwriting asks; No keeps the chooser open with nothing taken.
  TZRLFileChooserModel save(Request(true, {ofOverwritePrompt}), u"/", u"/root", Answer(IDNO));
  TZRLChooserOutcome outcome = save.Accept(u"b.tvsk");
  EXPECT_EQ(outcome.Verdict, cvRefuse);
  // The refusal carries no message because the user has just answered No; there is nothing further
  // to tell.
  EXPECT_EQ(outcome.Message, u"");
  EXPECT_TRUE(save.Files().empty());
  // Has to stop the test on failure, since the next line reads Asked[0].
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_NE(Asked[0].find(u"already exists"), UnicodeString::npos);
  EXPECT_EQ(save.Accept(u"new.tvsk").Verdict, cvAccept) << "a new name asks nothing";
  EXPECT_EQ(Asked.size(), 1u);
  TZRLFileChooserModel saveYes(Request(true, {ofOverwritePrompt}), u"/", u"/root", Answer(IDYES));
  EXPECT_EQ(saveYes.Accept(u"b.tvsk").Verdict, cvAccept);

  // Creating asks too; the folder must exist.
  Asked.clear();
  TZRLFileChooserModel create(Request(false, {ofCreatePrompt, ofPathMustExist}), u"/", u"/root", Answer(IDNO));
  EXPECT_EQ(create.Accept(u"fresh.tvsk").Verdict, cvRefuse);
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_NE(Asked[0].find(u"create"), UnicodeString::npos);
  // The message about the folder shows that the refusal comes from ofPathMustExist and not from
  // another No to the question about creating.
  outcome = create.Accept(u"nowhere/fresh.tvsk");
  EXPECT_EQ(outcome.Verdict, cvRefuse);
  EXPECT_NE(outcome.Message.find(u"folder does not exist"), UnicodeString::npos);
  // The callback answers No, so being accepted also shows that no question is asked about a file
  // that exists.
  EXPECT_EQ(create.Accept(u"b.tvsk").Verdict, cvAccept);

  // A read-only file is refused; with ofNoValidate nothing is checked.
  TZRLFileChooserModel writable(Request(true, {ofNoReadOnlyReturn}), u"/", u"/root", Answer(IDYES));
  outcome = writable.Accept(u"locked.tvsk");
  EXPECT_EQ(outcome.Verdict, cvRefuse);
  EXPECT_NE(outcome.Message.find(u"read-only"), UnicodeString::npos);
  // ofFileMustExist is set as well, and neither the file nor its folder exists, so the name passes
  // only because ofNoValidate overrides the other option.
  TZRLFileChooserModel anything(Request(false, {ofNoValidate, ofFileMustExist}), u"/", u"/root", Answer(IDNO));
  EXPECT_EQ(anything.Accept(u"nowhere/x").Verdict, cvAccept);
}

TEST_F(FileChooser, MultiSelectTakesEveryFileAndANameThatIsNotUTF8IsRefusedWithAMessage) {
  TZRLFileChooserModel multi(Request(false, {ofAllowMultiSelect, ofFileMustExist}), u"/", u"/root", Answer(IDYES));
  EXPECT_EQ(multi.AcceptEntries({2}).Verdict, cvAccept);
  EXPECT_EQ(multi.Files(), (std::vector<UnicodeString>{Root() + u"a2.TVSK"}));
  // Indexes follow the listing: 0 and 1 are the folders, 2 to 4 are a2, a10 and b, and 5 is the
  // broken link. The files come back in the order of the indexes given.
  EXPECT_EQ(multi.AcceptEntries({2, 3, 4}).Verdict, cvAccept);
  EXPECT_EQ(multi.Files(), (std::vector<UnicodeString>{Root() + u"a2.TVSK", Root() + u"a10.tvsk", Root() + u"b.tvsk"}));
  EXPECT_EQ(multi.AcceptEntries({0, 2}).Verdict, cvRefuse) << "a folder among files";
  EXPECT_EQ(multi.AcceptEntries({5}).Verdict, cvRefuse) << "a broken link names no file";
  TZRLFileChooserModel save(Request(true, {ofAllowMultiSelect}), u"/", u"/root", Answer(IDYES));
  EXPECT_EQ(save.AcceptEntries({2, 3}).Verdict, cvRefuse) << "a save takes one name";

  // The byte 0xFF occurs in no valid UTF-8 text. The file has to exist before the model is made,
  // because the model's entries are read without another call to SetFolder.
  Touch("bad-\xff-name.tvsk");
  TZRLFileChooserModel model(Request(false, {}), u"/", u"/root", Answer(IDYES));
  const auto& entries = model.Entries();
  const auto bad = std::find_if(entries.begin(), entries.end(), [](const TZRLChooserEntry& E) { return !E.ValidName; });
  ASSERT_NE(bad, entries.end());
  // The bad byte is shown as U+FFFD. The shown name can't be turned back into the bytes on disk,
  // which is why the entry is marked and then refused rather than returned as a path that names no
  // file.
  EXPECT_EQ(bad->Name, u"bad-\uFFFD-name.tvsk");
  const TZRLChooserOutcome outcome = model.AcceptEntries({static_cast<int32_t>(bad - entries.begin())});
  EXPECT_EQ(outcome.Verdict, cvRefuse);
  EXPECT_NE(outcome.Message.find(u"not valid UTF-8"), UnicodeString::npos);
  EXPECT_TRUE(model.Files().empty());
}

TEST_F(FileChooser, AFolderThatCannotBeReadKeepsTheChooserWhereItWasAndSaysWhy) {
  TZRLFileChooserModel model(Request(false, {}), u"/", u"/root", Answer(IDYES));
  const std::vector<UnicodeString> before = Names(model);
  UnicodeString error;
  EXPECT_FALSE(model.SetFolder(Root() + u"b.tvsk", error)) << "a file";
  EXPECT_NE(error.find(u"cannot be opened"), UnicodeString::npos);
  EXPECT_FALSE(model.SetFolder(Root() + u"gone", error));
  EXPECT_FALSE(model.SetFolder(u"relative", error));
  if (geteuid() != 0) {  // the superuser reads every folder
    fs::create_directory(Folder.Path() / "closed");
    fs::permissions(Folder.Path() / "closed", fs::perms::none);
    EXPECT_FALSE(model.SetFolder(Root() + u"closed", error));
    // A folder without permissions can't be opened, so they are given back to let the tree be
    // removed afterwards.
    fs::permissions(Folder.Path() / "closed", fs::perms::owner_all);
  }
  EXPECT_EQ(model.Folder(), Root());
  // The entries are those from before the failed calls; a fresh reading of the folder would now
  // list "closed" too, when that branch has run.
  EXPECT_EQ(Names(model), before);

  // A start folder that cannot be read: the given start, then the root.
  TZRLFileChooserRequest request = Request(false, {});
  request.InitialDir = Root() + u"gone";
  // InitialDir is gone, so the second argument is used, and it gains the closing slash that
  // Folder() returns. In the next model both are gone and "/" is what remains.
  TZRLFileChooserModel fallback(request, Root() + u"beta", u"/root", Answer(IDYES));
  EXPECT_EQ(fallback.Folder(), Root() + u"beta/");
  TZRLFileChooserModel root(request, Root() + u"gone", u"/root", Answer(IDYES));
  EXPECT_EQ(root.Folder(), u"/");
}

}  // namespace
