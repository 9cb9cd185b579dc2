// Projects that come from outside: archives of other writers, hand-written skin documents, and
// what killed saves leave behind.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Process.h"
#include "Platform/System/Unicode.h"
#include "SkinFixtures.h"
#include "Support/Environment.h"
#include "Support/ExpectRaises.h"
#include "Support/SecondReader.h"
#include "Support/TempFolder.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.Upgrade.h"

namespace {

using TNamedData = std::vector<std::pair<std::string, std::string>>;

// Archives written by Python's zipfile (in one run: Python is slow to start), the entries deflated
// and named exactly as given; empty when Python cannot be run.
std::vector<std::string> PythonZips(const std::vector<TNamedData>& AArchives) {
  // Contents go into numbered files and the names into a list beside them, so a name such as
  // "../x.xml" is never used as a path on disk, only handed to zipfile.
  TTempFolder folder;
  for (size_t a = 0; a < AArchives.size(); ++a) {
    const std::filesystem::path archive = folder.Path() / std::to_string(a);
    std::filesystem::create_directory(archive);
    std::string names;
    for (size_t i = 0; i < AArchives[a].size(); ++i) {
      WriteFile(archive / std::to_string(i), AArchives[a][i].second);
      // The line break stands between names, not after the last one: the script splits the list at
      // line breaks, and a trailing one would give an extra empty name with no numbered file to
      // read. An entry's name therefore must not hold a line break, and an archive needs at least
      // one entry.
      names += (i > 0 ? "\n" : "") + AArchives[a][i].first;
    }
    WriteFile(archive / "names", names);
  }
  // A ZipInfo made from the name keeps backslashes and leading dots as they are where "/" is the
  // path separator. Its own default is to store without compression, so the method is passed to
  // writestr.
  const char* script =
      "import os, sys, zipfile\n"
      "for d in sys.argv[1:]:\n"
      "    names = open(os.path.join(d, 'names'), encoding='utf-8').read().split('\\n')\n"
      "    with zipfile.ZipFile(os.path.join(d, 'out.zip'), 'w') as z:\n"
      "        for i, n in enumerate(names):\n"
      "            data = open(os.path.join(d, str(i)), 'rb').read()\n"
      "            z.writestr(zipfile.ZipInfo(n), data, zipfile.ZIP_DEFLATED)\n";
  std::vector<std::string> folders;
  for (size_t a = 0; a < AArchives.size(); ++a) folders.push_back((folder.Path() / std::to_string(a)).string());
  const bool written = RunPython(script, folders).has_value();
  // Sized before the outcome is looked at: when the run fails, callers still get one string per
  // archive, each empty, and can index the result or take its front.
  std::vector<std::string> archives(AArchives.size());
  if (!written) return archives;
  for (size_t a = 0; a < AArchives.size(); ++a)
    archives[a] = FileContent(folder.Path() / std::to_string(a) / "out.zip");
  return archives;
}

// Starts one interpreter per call; a test with many archives should collect them for PythonZips
// instead. Exactly one archive is passed, so front() is valid.
std::string PythonZip(const TNamedData& AEntries) { return PythonZips({AEntries}).front(); }

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would only
// leave the helper. Use it directly in the test's body, as a statement of its own, since an "else"
// after it would bind to its "if".
#define SKIP_WITHOUT(AArchive) \
  if ((AArchive).empty()) GTEST_SKIP() << "python3 is not installed (scripts/setup-deps installs it)"

// The document is at version 3200, the version the upgrades here lead to. It names "skin.png" as
// its picture, so archives opened as a whole skin carry that entry; those read only as a set of
// files can leave it out.
const std::string kSkinXml =
    R"(<skin name="Outside" version="3200"><themes><theme name="Default" skin="skin.png" isDefault="1"/></themes></skin>)";

// The text goes in unescaped, so callers must write attribute values as XML wants them, for
// instance "&#9;" for a tab.
std::string SkinXmlWithThemes(const std::string& AThemes) {
  return R"(<?xml version="1.0" encoding="utf-8"?><skin name="Outside" version="3200"><themes>)" + AThemes +
         "</themes></skin>";
}

// The template is set before the project is handed out, so it is in place at the first Load, which
// may end in a new project instead of the file's.
TOwned<TKVXSkinProject> NewProject() {
  TOwned<TKVXSkinProject> project = MakeOwned<TKVXSkinProject>(nullptr);
  project->SetTemplateFileName(Fixture("template"));
  return project;
}

}  // namespace

// ---- Archives of other writers ----

TEST(OutsideProjects, ArchivesOfInfoZipReadAsTheyWere) {
  // Written to a file, with ZIP64 records forced, and streamed (sizes in data descriptors after the
  // data): each form passes the check of the entries' data before it is read.
  TTempFolder folder;
  const TSkinEntries entries = {{u"skin.xml", kSkinXml}, {u"skin.png", TestPng(3)}};
  std::vector<UnicodeString> files;
  for (const auto& [name, content] : entries) {
    WriteFile(folder.Path() / UTF8Encode(name), content);
    files.push_back(folder.File(name));
  }
  // "-j" drops the folders from the paths given to zip, so the entries are named "skin.xml" and
  // "skin.png" and can be compared with the ones that went in; "-fz" forces the ZIP64 records.
  const struct {
    const char* Name;
    std::vector<UnicodeString> Options;
    bool Streamed;
  } forms[] = {{"file", {u"-q", u"-j"}, false}, {"zip64", {u"-q", u"-j", u"-fz"}, false}, {"streamed", {u"-q", u"-j"}, true}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.Name);
    std::vector<UnicodeString> arguments = {u"zip"};
    arguments.insert(arguments.end(), form.Options.begin(), form.Options.end());
    const UnicodeString output = folder.File(UTF8ToString(form.Name) + u".zip");
    // With "-" as the archive's name zip writes to its standard output, where it cannot go back to
    // fill in an entry's sizes. That is what brings about the data descriptors.
    arguments.push_back(form.Streamed ? UnicodeString(u"-") : output);
    arguments.insert(arguments.end(), files.begin(), files.end());
    std::string streamed;
    TProcessOptions options;
    // The output may come in several pieces, so each is appended. For the two forms written to a
    // file the text gathered here is not used.
    options.OnOutput = [&](const uint8_t* AData, size_t ACount) {
      streamed.append(reinterpret_cast<const char*>(AData), ACount);
    };
    const TProcessResult result = ExecuteProcess(arguments, options);
    // This comes before the exit code is judged: a program that never started is a reason to skip,
    // one that ran and failed is an error.
    if (!result.Started) GTEST_SKIP() << "zip is not installed (scripts/setup-deps installs it)";
    ASSERT_EQ(result.ExitCode, 0);
    const std::string archive = form.Streamed ? streamed : FileContent(UTF8Encode(output));
    TOwned<TKVXSkin> skin = NewTestSkin();
    LoadSkin(skin.get(), archive);
    EXPECT_EQ(EntriesOf(skin->Files()), entries);
  }
}

// ---- Entry names ----

TEST(OutsideProjects, EntryNamesThatLeaveTheProjectAreRefused) {
  // Names are judged part by part, with "/" and "\" both as separators. "views/../../x.xml" goes
  // one folder down and two up, so it ends outside; "views/./x.xml" would stay inside, yet a "."
  // part is refused just like "..". A drive counts with or without a separator after it, as
  // "c:x.xml" shows.
  const struct {
    const char* Name;
    const char16_t* Cause;
  } cases[] = {
      {"../x.xml", u"its name leads out of its folder"},
      {"views/../../x.xml", u"its name leads out of its folder"},
      {"..\\x.xml", u"its name leads out of its folder"},
      {"views/./x.xml", u"its name leads out of its folder"},
      {"/x.xml", u"its name is absolute"},
      {"\\x.xml", u"its name is absolute"},
      {"C:/x.xml", u"its name starts with a drive"},
      {"c:x.xml", u"its name starts with a drive"},
      {"views//x.xml", u"its name has an empty folder name"},
      {"../", u"its name leads out of its folder"},  // a folder's entry, though it would be dropped
  };
  std::vector<TNamedData> made;
  // A good "skin.xml" comes first in each archive, so a reader that took entries over one at a
  // time would already have stored it when it meets the bad name.
  for (const auto& c : cases) made.push_back({{"skin.xml", kSkinXml}, {c.Name, "<x/>"}});
  const std::vector<std::string> archives = PythonZips(made);
  // One look is enough for the whole set: the archives come from a single run, and a failed run
  // leaves each of them empty.
  SKIP_WITHOUT(archives.front());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::string& archive = archives[i];
    SCOPED_TRACE(c.Name);
    TOwned<TKVXSkinFiles> files = MakeOwned<TKVXSkinFiles>();
    // An entry from before the load. After the refusal it must be the only one: neither dropped in
    // favour of the new content nor joined by the archive's "skin.xml".
    files->New(u"held.xml")->WriteBuffer("held", 4);
    TReadOnlyMemoryStream stream(archive.data(), static_cast<int64_t>(archive.size()));
    // The message quotes the name as the archive spells it, so "..\x.xml" keeps its backslash
    // here.
    ExpectRaises<EKVXSkinContentError>([&] { files->LoadFromStream(&stream); },
                                       u"The project's entry \"" + UTF8ToString(c.Name) + u"\" is refused: " +
                                           c.Cause + u".");
    EXPECT_EQ(files->SortedNames(), std::vector<UnicodeString>{u"held.xml"});
  }
  // The same names, read well from another writer's archive when they stay inside.
  const std::string fine = PythonZip({{"skin.xml", kSkinXml}, {"views/x..y.xml", "<x/>"}, {"a.b/.c.xml", "<c/>"}});
  // Dots are refused only as a whole part: "x..y.xml" and ".c.xml" pass. The entries are kept with
  // "\" between folders, whatever the archive used, so "a.b/.c.xml" is found as "a.b\.c.xml".
  TOwned<TKVXSkinFiles> files = MakeOwned<TKVXSkinFiles>();
  TReadOnlyMemoryStream stream(fine.data(), static_cast<int64_t>(fine.size()));
  files->LoadFromStream(&stream);
  EXPECT_EQ(files->SortedNames(), (std::vector<UnicodeString>{u"a.b\\.c.xml", u"skin.xml", u"views\\x..y.xml"}));

  // Nor is such a name ever written, whatever put it among the entries.
  files->New(u"..\\x.xml")->WriteBuffer("x", 1);
  TMemoryStream saved;
  // The message shows the name in its archive form, with "/", though it was added with "\".
  ExpectRaises<EKVXSkinContentError>([&] { files->SaveToStream(&saved); },
                                     u"The project's entry \"../x.xml\" is refused: its name leads out of its folder.");
  // The names are checked before the first byte goes out. The three good entries are not written
  // either, so the stream does not end up with half an archive.
  EXPECT_EQ(saved.Size(), 0);
}

// ---- Theme names ----

TEST(OutsideProjects, ThemeNamesThatCannotBeOneFolderAreRefusedWhenReadAndWhenAdded) {
  // The separator rule answers first for "../../../x"; the rule about "." and ".." is for names
  // that consist of nothing else.
  const struct {
    const char16_t* Name;
    const char16_t* Cause;
  } cases[] = {
      {u"../../../x", u"it holds a \"/\" or \"\\\""},
      {u"a\\b", u"it holds a \"/\" or \"\\\""},
      {u"..", u"it is no folder name of its own"},
      {u".", u"it is no folder name of its own"},
      {u"", u"it is empty"},
      {u"Night\tOwl", u"it holds a control character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Name));
    const UnicodeString message = u"The theme name \"" + UnicodeString(c.Name) + u"\" cannot be used: " + c.Cause + u".";
    // As the default theme of a skin document: nothing of it is ever stored under that name.
    const std::string attribute = UTF8Encode(UnicodeString(c.Name)) == "Night\tOwl" ? "Night&#9;Owl" : UTF8Encode(c.Name);
    TOwned<TKVXSkin> skin = NewTestSkin();
    ExpectRaises<EInvalidOperation>(
        [&] {
          LoadSkin(skin.get(), ArchiveOf({{u"skin.xml", SkinXmlWithThemes("<theme name=\"" + attribute +
                                                                         "\" skin=\"skin.png\" isDefault=\"1\"/>")},
                                          {u"skin.png", TestPng(1)}}));
        },
        message);
    TOwned<TKVXSkin> loaded = LoadedSkin({{u"skin.xml", kSkinXml}, {u"skin.png", TestPng(1)}});
    // Both forms of Add are tried on a skin that loaded well. The second also names the existing
    // theme "Default", so only the new name can be at fault, and the count shows that neither call
    // left a theme behind.
    ExpectRaises<EInvalidOperation>([&] { loaded->Themes()->Add(c.Name); }, message);
    ExpectRaises<EInvalidOperation>([&] { loaded->Themes()->Add(c.Name, u"Default"); }, message);
    EXPECT_EQ(loaded->Themes()->Count(), 1);
  }
}

TEST(OutsideProjects, ThemesThatWouldShareAFolderAreRefused) {
  // The second pair needs case rules beyond ASCII: "É" and "é" must count as the same letter. The
  // third has the lower-case name first, so the outcome does not depend on which spelling comes
  // first.
  const struct {
    const char* First;
    const char* Second;
  } pairs[] = {{"Night", "NIGHT"}, {"Été", "ÉTÉ"}, {"night", "Night"}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.Second);
    TOwned<TKVXSkin> skin = NewTestSkin();
    ExpectRaises<EInvalidOperation>(
        [&] {
          LoadSkin(skin.get(),
                   ArchiveOf({{u"skin.xml", SkinXmlWithThemes(R"(<theme name="Default" skin="skin.png" isDefault="1"/>)"
                                                              R"(<theme name=")" + std::string(p.First) + R"("/>)"
                                                              R"(<theme name=")" + std::string(p.Second) + R"("/>)")},
                              {u"skin.png", TestPng(1)}}));
        },
        u"The themes \"" + UTF8ToString(p.First) + u"\" and \"" + UTF8ToString(p.Second) +
            u"\" would share one folder: theme names must differ in more than letter case.");
    TOwned<TKVXSkin> loaded = LoadedSkin({{u"skin.xml", kSkinXml}, {u"skin.png", TestPng(1)}});
    loaded->Themes()->Add(UTF8ToString(p.First));
    ExpectRaises<EInvalidOperation>([&] { loaded->Themes()->Add(UTF8ToString(p.Second)); }, u"TKVXSkinThemes.Add");
    // Find ignores case as well: asked for "NIGHT" it returns the theme stored as "Night", which
    // also shows that the refused Add did not rename it.
    EXPECT_EQ(loaded->Themes()->Find(UTF8ToString(p.Second))->Name, UTF8ToString(p.First));
  }
}

TEST(OutsideProjects, AProjectWhoseSkinDocumentHoldsItsViewsIsRefusedAndKeptAsItIs) {
  // Views inside "skin.xml" (no "views" folder) would open as none and be gone with the next save.
  TTempFolder folder;
  // One version that would need an upgrade and one that is current, so the refusal must hold on
  // both ways through Load.
  for (const char* version : {"2700", "3200"}) {
    SCOPED_TRACE(version);
    const UnicodeString name = folder.File(UTF8ToString(std::string(version) + ".tvsk"));
    WriteFile(UTF8Encode(name),
              ArchiveOf({{u"skin.xml", std::string(R"(<skin name="Inline" version=")") + version +
                                           R"("><views><view name="main"><com.tavu.skinengine.controls.)"
                                           R"(SkinnedContainer name="lvNavigator"/></view></views></skin>)"},
                         {u"logo.png", TestPng(1)},
                         {u"skin.png", TestPng(2)}}));
    const std::string before = FileContent(UTF8Encode(name));
    TOwned<TKVXSkinProject> project = NewProject();
    ExpectRaises<EKVXSkinContentError>(
        [&] { project->Load(name); },
        u"The skin document \"skin.xml\" holds views of its own (a \"views\" element); views are read only from the "
        u"project's \"views\" folder, so the project cannot be opened.");
    // Unlike a refused upgrade, after which a new project is open, this refusal leaves no project
    // loaded at all.
    EXPECT_FALSE(project->Loaded());
    EXPECT_EQ(FileContent(UTF8Encode(name)), before);
  }
}

// ---- Entries that hold no XML, or XML with syntax errors ----

TEST(OutsideProjects, AnUpgradeRefusesAnEntryThatHoldsNoXmlAndChangesNothing) {
  // The bytes follow a fixed formula, so each run tests the same junk. As 37 is odd, 256 steps
  // pass through all 256 byte values, zero included, and 700 bytes go round more than twice. The
  // first byte is then set to 0x8F, which cannot begin a UTF-8 character.
  std::string junk;
  for (int i = 0; i < 700; ++i) junk += static_cast<char>((i * 37 + 11) % 256);
  junk[0] = '\x8f';
  TSkinEntries entries = FileEntries(Fixture("2900"));
  entries[u"views\\junk.xml"] = junk;
  TOwned<TKVXSkinFiles> files = MakeOwned<TKVXSkinFiles>();
  for (const auto& [name, content] : entries)
    files->New(name)->WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
  ExpectRaises<EKVXSkinContentError>([&] { TKVXSkinConverter::Convert(files.get(), 2900, 3200); },
                                     u"The entry \"views/junk.xml\" cannot be upgraded: it holds no XML.");
  // The whole set is compared, not just the junk entry: an upgrade that had already rewritten
  // other entries before it met the junk would show here.
  EXPECT_EQ(EntriesOf(files.get()), entries);

  // Opened as a project, it falls back to a new one and says why; the file stays as it was.
  TTempFolder folder;
  const UnicodeString name = folder.File(u"junk.tvsk");
  WriteFile(UTF8Encode(name), ArchiveOf(entries));
  const std::string before = FileContent(UTF8Encode(name));
  TOwned<TKVXSkinProject> project = NewProject();
  ExpectRaises<EKVXSkinContentError>([&] { project->Load(name); },
                                     u"The entry \"views/junk.xml\" cannot be upgraded: it holds no XML.");
  EXPECT_TRUE(project->Loaded());
  // An empty file name means the new project is not tied to the refused file.
  EXPECT_EQ(project->FileName(), u"");
  EXPECT_EQ(FileContent(UTF8Encode(name)), before);
}

TEST(OutsideProjects, XmlSyntaxTellsWellFormedRecoveredAndNoXml) {
  // The long well-formed case gathers what a simple scan would trip over: a byte order mark, ">"
  // inside an entity's value and an attribute, a tag within CDATA, spaces around "=" and before a
  // closing ">", and an instruction after the root. Text that is blank or starts with markup
  // counts at worst as recovered; text that starts with anything else, the binary form apart, is
  // no XML.
  const struct {
    const char* Text;
    TKVXXmlSyntax Syntax;
  } cases[] = {
      {"<skin/>", xsWellFormed},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!-- a --><!DOCTYPE skin [<!ENTITY a \"x>\">]>"
       "<skin a='1' b = \"x > y\"><![CDATA[<not/>]]>text &amp; more<c/></skin >\n<?end?>",
       xsWellFormed},
      {"<skin name=\"My skin author=\"Ana\" version=\"3200\"/>", xsRecovered},  // an unclosed quote
      {"<skin><a></skin>", xsRecovered},
      {"<skin></a></skin>", xsRecovered},
      {"<skin>", xsRecovered},
      {"<skin/><skin/>", xsRecovered},
      {"<skin/>after", xsRecovered},
      {"<skin a=\"<\"/>", xsRecovered},
      {"<skin a=1/>", xsRecovered},
      {"<skin a=\"1\"b=\"2\"/>", xsRecovered},
      {"<skin><!-- open</skin>", xsRecovered},
      {"", xsRecovered},  // no element: the document reads empty
      {"  \n", xsRecovered},
      {"<?xml version=\"1.0\"?>", xsRecovered},
      {"plain text", xsNoXml},
      {"\x89PNG", xsNoXml},
      {"SXML....", xsWellFormed},  // the binary form has no syntax of its own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(SkinXmlSyntax(c.Text), c.Syntax);
  }
  // The length is given because the text would otherwise end at the zero byte and leave "<skin>",
  // which is merely recovered. The 15 characters are 6 before the zero, the zero, 7 after it and
  // the literal's own closing zero.
  EXPECT_EQ(SkinXmlSyntax(std::string("<skin>\0</skin>", 15)), xsNoXml);
}

TEST(OutsideProjects, AProjectOpenedFromEntriesWithSyntaxErrorsSaysWhichOnes) {
  // An unclosed quote: the name swallows the author, as the lenient reader reads it.
  const std::string archive =
      PythonZip({{"skin.xml", R"(<skin name="My skin author="Ana" version="3200"><themes>)"
                              R"(<theme name="Default" skin="skin.png" isDefault="1"/></themes></skin>)"},
                 {"skin.png", TestPng(1)},
                 {"views/main.xml", "<main><a></main>"},
                 {"views/fine.xml", "<fine/>"}});
  SKIP_WITHOUT(archive);
  TTempFolder folder;
  const UnicodeString name = folder.File(u"quote.tvsk");
  WriteFile(UTF8Encode(name), archive);
  TOwned<TKVXSkinProject> project = NewProject();
  project->Load(name);
  // The name's value ends at the next quote, as "My skin author=", so no author attribute is left
  // to hold "Ana".
  EXPECT_NE(project->Skin()->Details()->Author(), u"Ana");
  // Entries are listed by their inner names, with "\", and the well-formed "views/fine.xml" is not
  // among them.
  EXPECT_EQ(project->RecoveredEntries(), (std::vector<UnicodeString>{u"skin.xml", u"views\\main.xml"}));
  EXPECT_EQ(project->Skin()->RecoveredEntries(), project->RecoveredEntries());

  // Every project of every version, upgraded and saved, opens again without one.
  for (const char* version : {"2500", "2700", "2850", "2900", "3000", "3200"}) {
    SCOPED_TRACE(version);
    // On the first round the list still holds the two entries from the load above, so its being
    // empty afterwards shows that each Load starts it afresh.
    project->Load(Fixture(version));
    EXPECT_TRUE(project->RecoveredEntries().empty());
    // No program lies at this path, so the save does not depend on an optimiser being installed;
    // it must succeed without one.
    project->Skin()->Files()->SetOptimizer(u"/nonexistent/optipng");
    project->Save(name);
    project->Load(name);
    EXPECT_TRUE(project->RecoveredEntries().empty());
  }
  project->Unload();
  EXPECT_TRUE(project->RecoveredEntries().empty());
}

TEST(OutsideProjects, DamagedPicturesOfEveryThemeAreNamedWhenTheSkinOpensAndShowAsNone) {
  const std::string logo = TestPng(10), atlas = TestPng(60), preview = TestPng(110), night = TestPng(160);
  // One byte of the pixel data changed: the chunk's checksum no longer holds.
  std::string damagedPixels = atlas;
  // The chunk's data starts 4 bytes after the start of its type "IDAT", so +6 is the third data
  // byte, just past the two-byte zlib header. XOR with a value other than zero is sure to change
  // it.
  damagedPixels[damagedPixels.find("IDAT") + 6] ^= 0x5A;
  const TSkinEntries entries = {
      {u"skin.xml", SkinXmlWithThemes(R"(<theme name="Day" logo="themes/day/logo.png" skin="themes/day/skin.png" )"
                                      R"(preview="themes/day/preview.png" isDefault="1"/>)"
                                      R"(<theme name="Night" skin="themes/night/skin.png"/>)")},
      {u"themes\\day\\logo.png", logo},
      {u"themes\\day\\skin.png", atlas},
      {u"themes\\day\\preview.png", preview},
      {u"themes\\night\\skin.png", night}};
  // The cut takes 10 bytes back from "IEND": 4 for that chunk's length, 4 for the checksum of the
  // chunk before, and 2 of that chunk's data.
  const struct {
    const char16_t* Entry;
    std::string Content;
  } cases[] = {
      {u"themes\\day\\skin.png", damagedPixels},
      {u"themes\\day\\skin.png", atlas.substr(0, atlas.find("IEND") - 10)},  // cut inside its pixels
      {u"themes\\day\\logo.png", "no picture"},
      {u"themes\\day\\preview.png", damagedPixels},
      {u"themes\\night\\skin.png", damagedPixels},  // a theme that does not show yet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Entry));
    TSkinEntries damaged = entries;
    damaged[c.Entry] = c.Content;
    TOwned<TKVXSkin> skin = LoadedSkin(damaged);
    // Exactly one name is expected, also when the damage is in "Night" while "Day" is the theme
    // shown: pictures are checked for each theme at opening, not when a theme is first used.
    EXPECT_EQ(skin->RecoveredEntries(), std::vector<UnicodeString>{c.Entry});
    // What is damaged is drawn as nothing; the rest as it is.
    const auto shows = [&](TKVXSmartImage* APicture, const UnicodeString& AEntry, const std::string& APng) {
      // The expected picture stays empty when the entry asked about is the damaged one; otherwise
      // it is read from the undamaged bytes. The same call thus checks both "drawn as nothing" and
      // "drawn as it is".
      TOwned<TKVXSmartImage> expected = MakeOwned<TKVXSmartImage>();
      if (AEntry != c.Entry) {
        TReadOnlyMemoryStream stream(APng.data(), static_cast<int64_t>(APng.size()));
        expected->LoadFromStream(&stream);
      }
      return APicture->Equals(expected.get());
    };
    EXPECT_TRUE(shows(skin->Texture(), u"themes\\day\\skin.png", atlas));
    EXPECT_TRUE(shows(skin->Preview(), u"themes\\day\\preview.png", preview));
    // A damaged logo gives way to the built-in one.
    EXPECT_EQ(shows(skin->Logo(), u"themes\\day\\logo.png", logo), UnicodeString(c.Entry) != u"themes\\day\\logo.png");
    skin->SetTheme(skin->Themes()->Find(u"Night"));
    EXPECT_TRUE(shows(skin->Texture(), u"themes\\night\\skin.png", night));
  }
}

// ---- Leftovers of killed saves ----

TEST(OutsideProjects, OpeningOrSavingAProjectRemovesWhatItsKilledSavesLeft) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"p.tvsk");
  std::filesystem::copy_file(UTF8Encode(Fixture("3200")), UTF8Encode(name));
  const std::filesystem::path& path = folder.Path();
  // The pattern is a dot, the project's file name, "~" and exactly eight lower-case hexadecimal
  // digits.
  const char* leftovers[] = {".p.tvsk~0123abcd", ".p.tvsk~ffffffff"};
  // Near misses that must stay: seven digits, nine digits, capitals, another project's name, no
  // leading dot, and letters that are not hexadecimal digits.
  const char* others[] = {".p.tvsk~0123abc", ".p.tvsk~0123abcde", ".p.tvsk~0123ABCD", ".q.tvsk~0123abcd",
                          "p.tvsk~0123abcd", ".p.tvsk~0123abcg", ".p.tvsk~held0000"};
  auto make = [&] {
    for (const char* file : leftovers) WriteFile(path / file, "cut short");
    for (const char* file : others) WriteFile(path / file, "someone else's");
  };
  // Sorted, because a directory is listed in no particular order; the expected names are sorted
  // the same way.
  auto remaining = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  std::vector<std::string> expected(std::begin(others), std::end(others));
  expected.push_back("p.tvsk");
  // A save under way holds its file: one of the exact pattern, locked, stays.
  WriteFile(path / ".p.tvsk~1234abcd", "a save under way");
  // A flock lock belongs to the open file, not to the process, so the project's own attempt meets
  // it although the test runs in the same process. The descriptor must stay open until the last
  // check, as closing it gives up the lock.
  const int held = ::open((path / ".p.tvsk~1234abcd").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  expected.push_back(".p.tvsk~1234abcd");
  std::sort(expected.begin(), expected.end());

  make();
  TOwned<TKVXSkinProject> project = NewProject();
  project->Load(name);
  EXPECT_EQ(remaining(), expected);
  // The Load above has removed the first set, so the leftovers are laid out again to see Save
  // remove them by itself.
  make();
  project->Skin()->Files()->SetOptimizer(u"/nonexistent/optipng");
  project->Save();
  EXPECT_EQ(remaining(), expected);
  ::close(held);
}

TEST(OutsideProjects, ThePngPassLeavesNoTemporaryFileAndAFullDiskNamesTheProject) {
  TTempFolder folder;
  TTempFolder temp;
  // Temporary folders now go to a place of the test's own, so what is listed there later can only
  // come from this test. The variable must be set before the first save, and the guard has to live
  // until the end.
  const TEnvironmentGuard tmpdir("TMPDIR", temp.Path().string());
  // The folder of a pass that was killed, which no one holds.
  std::filesystem::create_directory(temp.Path() / "tvsk-png-Ab12Cd");
  WriteFile(temp.Path() / "tvsk-png-Ab12Cd" / "entry.png", "cut short");
  std::filesystem::create_directory(temp.Path() / "tvsk-png-other");  // not of the pattern

  const UnicodeString name = folder.File(u"p.tvsk");
  std::filesystem::copy_file(UTF8Encode(Fixture("3200")), UTF8Encode(name));
  TOwned<TKVXSkinProject> project = NewProject();
  project->Load(name);
  // An optimiser that fails after leaving a file of its own beside the entry's.
  WriteFile(folder.Path() / "optimizer", "#!/bin/sh\ncp \"$3\" \"$3.bak\"\nexit 3\n");
  // Without the right to execute, the script could not start, and the stray ".bak" file it is
  // meant to leave would never exist.
  std::filesystem::permissions(folder.Path() / "optimizer", std::filesystem::perms::owner_all);
  project->Skin()->Files()->SetOptimizer(folder.File(u"optimizer"));
  // The optimiser's exit code of 3 must not make the save fail.
  project->Save();
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) left.push_back(entry.path().filename());
  // One listing checks three things: the pass removed its own folder despite the extra file in it,
  // it cleared the killed pass's folder, and it left the name outside the pattern alone.
  EXPECT_EQ(left, std::vector<std::string>{"tvsk-png-other"});

  const std::string before = FileContent(UTF8Encode(name));
  // Put in place only now, since the save above had to succeed. errno is set because the expected
  // message ends with the system's text for it.
  const TSaveWriteOverride fullDisk([](int, const void*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  });
  ExpectRaises<EFCreateError>([&] { project->Save(); },
                              u"Cannot save \"" + name +
                                  u"\": the PNG pass cannot write \"themes/default/logo.png\" to a temporary file (" +
                                  SysErrorMessage(ENOSPC) + u"). The previous file is kept.");
  left.clear();
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"tvsk-png-other"});
  EXPECT_EQ(FileContent(UTF8Encode(name)), before);
}

// ---- Line breaks in attribute values ----

TEST(OutsideProjects, AnUpgradedLabelKeepsItsLineBreakAndTabForOtherReaders) {
  TSkinEntries entries = FileEntries(Fixture("3000"));
  std::string& main = entries[u"views\\main.xml"];
  // Finds the end of the first control's opening tag, so the label becomes its first child. The
  // fixture's view must have a tag that starts with "<com." and ends its line; the 2 steps over
  // ">" and the line break.
  const size_t rootEnd = main.find(">\n", main.find("<com.")) + 2;
  main.insert(rootEnd, "\t<com.tavu.skinengine.controls.SkinnedLabel name=\"outside.label\" text=\"A&#10;B&#9;C\"/>\n");
  TTempFolder folder;
  const UnicodeString name = folder.File(u"label.tvsk");
  WriteFile(UTF8Encode(name), ArchiveOf(entries));
  TOwned<TKVXSkinProject> project = NewProject();
  project->Load(name);
  // Makes sure an upgrade took place; otherwise the rest would only test a plain save.
  ASSERT_EQ(project->Skin()->Details()->Version(), 3200);
  project->Skin()->Files()->SetOptimizer(u"/nonexistent/optipng");
  project->Save();

  // The value as Python's XML reader reads it from the saved file.
  const char* script =
      "import sys, zipfile, xml.etree.ElementTree as ET\n"
      "root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('views/main.xml'))\n"
      "for e in root.iter():\n"
      "    if e.get('name') == 'outside.label': sys.stdout.buffer.write(e.get('text').encode('utf-8'))\n";
  const std::optional<std::string> value = RunPython(script, {UTF8Encode(name)});
  if (!value) GTEST_SKIP() << "python3 is not installed (scripts/setup-deps installs it)";
  // Had the file been saved with a literal line break and tab, Python's reader would have turned
  // both into spaces and given "A B C". A label lost in the upgrade would give empty output and
  // fail here too.
  EXPECT_EQ(*value, "A\nB\tC");
}
