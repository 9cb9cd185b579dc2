/*
 * Exercises the in-memory set of a skin's files: reading and writing it as a zip archive, looking
 * up, creating and cloning entries, hashing the content, and shrinking PNG entries with an outside
 * program. Names use backslashes in memory and forward slashes in the archive and in error texts,
 * and the tests look at both sides. Most go through small helpers that pass whole archives around
 * as strings. The PNG tests replace the optimiser with shell scripts, so each outcome of a run can
 * be produced at will; the last one runs the real program if it is installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Graphics/ImageCodecs.h"
#include "Support/ExpectRaises.h"
#include "Support/TempFolder.h"
#include "ThemeEditor/KVX.Skin.Files.h"

namespace {

// Copies the whole stream from its memory, whatever its position, and does not move that position.
std::string Content(TMemoryStream* AStream) {
  return {static_cast<const char*>(AStream->Memory()), static_cast<size_t>(AStream->Size())};
}

// New empties an entry that already exists, so putting a name a second time replaces its content
// instead of appending to it.
void Put(TKVXSkinFiles& AFiles, std::u16string_view AName, const std::string& AData) {
  TMemoryStream* stream = AFiles.New(AName);
  stream->WriteBuffer(AData.data(), static_cast<int64_t>(AData.size()));
}

// The stream over the archive ends with this function while the entries are read later, so the
// loaded files must hold their own data.
TOwned<TKVXSkinFiles> LoadedFrom(const std::string& AArchive) {
  TOwned<TKVXSkinFiles> files = MakeOwned<TKVXSkinFiles>();
  TOwned<TReadOnlyMemoryStream> stream =
      MakeOwned<TReadOnlyMemoryStream>(AArchive.data(), static_cast<int64_t>(AArchive.size()));
  files->LoadFromStream(stream.get());
  return files;
}

std::string Saved(TKVXSkinFiles& AFiles) {
  TMemoryStream stream;
  AFiles.SaveToStream(&stream);
  return Content(&stream);
}

// Lists the names as the archive stores them, in stored order. Going through TKVXSkinFiles would
// hide the slashes, the folders and the order that the tests want to see.
std::vector<UnicodeString> ArchiveNames(const std::string& AArchive) {
  TOwned<TReadOnlyMemoryStream> stream =
      MakeOwned<TReadOnlyMemoryStream>(AArchive.data(), static_cast<int64_t>(AArchive.size()));
  TZipReader reader(stream.get());
  std::vector<UnicodeString> names;
  for (int32_t i = 0; i < reader.Count(); ++i) names.push_back(reader.Name(i));
  return names;
}

std::string ContainerFixture() { return FileContent(SKIN_MODEL_TEST_CONTAINER); }

}  // namespace

TEST(SkinFiles, ReadsAnArchiveOfAnotherWriter) {
  // The fixture holds directory entries and an empty file besides its four files.
  const std::vector<UnicodeString> stored = ArchiveNames(ContainerFixture());
  // Makes sure the fixture really has the entries that must disappear; otherwise the list below
  // would prove nothing.
  for (const char16_t* name : {u"themes/", u"themes/day/", u"views/", u"themes/day/empty.png", u"views/main.xml"})
    ASSERT_NE(std::find(stored.begin(), stored.end(), name), stored.end()) << UTF8Encode(name);
  TOwned<TKVXSkinFiles> files = LoadedFrom(ContainerFixture());
  // Folders and the empty file are left out. The two names that differ only in case stay separate
  // entries, with the capital letter sorted first.
  EXPECT_EQ(files->SortedNames(), (std::vector<UnicodeString>{u"skin.xml", u"themes\\day\\logo.png", u"views\\Main.xml",
                                                              u"views\\main.xml"}));
  EXPECT_EQ(Content(files->Get(u"themes\\day\\logo.png")), "day logo bytes");
  EXPECT_EQ(Content(files->Get(u"views\\main.xml")), "<main/>");
  EXPECT_EQ(Content(files->Get(u"views\\Main.xml")), "<Main/>");
  // Lookups take the name exactly as held: neither the archive's slashes nor another case will
  // find it.
  EXPECT_FALSE(files->ContainsKey(u"themes/day/logo.png"));
  EXPECT_FALSE(files->ContainsKey(u"VIEWS\\MAIN.XML"));
}

TEST(SkinFiles, ANameEndingInABackslashIsAFolderToo) {
  // Saved again it would end in "/" and vanish on the next read: it is dropped at once.
  TZipWriter writer;
  // Given one byte of content, so it can only be dropped for its name and not for being empty.
  writer.Add(u"themes\\", "x", 1);
  writer.Add(u"themes\\skin.xml", "<skin/>", 7);
  TMemoryStream written;
  writer.Close(&written);
  TOwned<TKVXSkinFiles> files = LoadedFrom(Content(&written));
  EXPECT_EQ(files->SortedNames(), std::vector<UnicodeString>{u"themes\\skin.xml"});
}

TEST(SkinFiles, SavesNamesWithSlashesInNameOrderAndReadsThemBack) {
  TOwned<TKVXSkinFiles> files = MakeOwned<TKVXSkinFiles>();
  Put(*files, u"views\\main.xml", "<main/>");
  Put(*files, u"skin.xml", "<skin/>");
  Put(*files, u"themes\\day\\skin.png", "atlas");
  files->New(u"empty.txt");
  const std::string archive = Saved(*files);
  // The empty file is written to the archive, yet the read below leaves it out, so a save and a
  // load do not bring back an entry without content.
  EXPECT_EQ(ArchiveNames(archive),
            (std::vector<UnicodeString>{u"empty.txt", u"skin.xml", u"themes/day/skin.png", u"views/main.xml"}));

  TOwned<TKVXSkinFiles> again = LoadedFrom(archive);
  EXPECT_EQ(again->SortedNames(),
            (std::vector<UnicodeString>{u"skin.xml", u"themes\\day\\skin.png", u"views\\main.xml"}));
  EXPECT_EQ(Content(again->Get(u"views\\main.xml")), "<main/>");
  // Compares the reloaded set with its own round trip, since the first set still holds the empty
  // file that the second has lost.
  EXPECT_EQ(again->CalculateHash(), LoadedFrom(Saved(*again))->CalculateHash());
}

TEST(SkinFiles, EqualContentFilledInAnyOrderHashesAndSavesAlike) {
  // Neither ascending nor descending, with one pair that differs only in case, so equal results
  // cannot come from the order of filling.
  const std::vector<std::pair<UnicodeString, std::string>> entries = {
      {u"skin.xml", "<skin/>"}, {u"b.xml", "b"}, {u"a.xml", "a"}, {u"views\\x.xml", "x"}, {u"A.xml", "A"}};
  TOwned<TKVXSkinFiles> forward = MakeOwned<TKVXSkinFiles>();
  TOwned<TKVXSkinFiles> backward = MakeOwned<TKVXSkinFiles>();
  for (const auto& [name, data] : entries) Put(*forward, name, data);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) Put(*backward, it->first, it->second);
  EXPECT_EQ(forward->CalculateHash(), backward->CalculateHash());
  EXPECT_EQ(forward->CalculateHash().size(), 32u);
  EXPECT_EQ(ArchiveNames(Saved(*forward)), ArchiveNames(Saved(*backward)));
  EXPECT_EQ(ArchiveNames(Saved(*forward)).front(), u"A.xml");

  // One byte of the same length changes, so the hash must depend on the content and not just on
  // names and sizes.
  Put(*backward, u"b.xml", "B");
  EXPECT_NE(forward->CalculateHash(), backward->CalculateHash());
}

TEST(SkinFiles, GetNewAndClone) {
  TOwned<TKVXSkinFiles> files = MakeOwned<TKVXSkinFiles>();
  ExpectRaises<EKVXNotFoundException>([&] { files->Get(u"themes\\night\\skin.png"); },
                                      u"The themes/night/skin.png was not found");
  // The failed lookup must not leave an empty entry behind; only the second argument of the next
  // call asks for one to be made.
  EXPECT_FALSE(files->ContainsKey(u"themes\\night\\skin.png"));
  TMemoryStream* created = files->Get(u"themes\\night\\skin.png", true);
  EXPECT_EQ(created->Size(), 0);
  EXPECT_TRUE(files->ContainsKey(u"themes\\night\\skin.png"));

  Put(*files, u"logo.png", "logo");
  TMemoryStream* logo = files->Get(u"logo.png");
  logo->SetPosition(3);
  // Get returns the shared stream rewound to its start. A pointer obtained earlier sees this too,
  // so a position does not survive another Get.
  EXPECT_EQ(files->Get(u"logo.png")->Position(), 0);
  EXPECT_EQ(files->New(u"logo.png"), logo);  // the same stream, emptied
  EXPECT_EQ(logo->Size(), 0);

  Put(*files, u"logo.png", "logo");
  files->Get(u"logo.png")->SetPosition(2);
  // The copy has all four bytes even though the source stood at position 2.
  EXPECT_TRUE(files->Clone(u"logo.png", u"themes\\day\\logo.png"));
  EXPECT_EQ(Content(files->Get(u"themes\\day\\logo.png")), "logo");
  // A missing source is reported by the result and not by an exception, and no target entry is
  // made.
  EXPECT_FALSE(files->Clone(u"missing.png", u"themes\\day\\other.png"));
  EXPECT_FALSE(files->ContainsKey(u"themes\\day\\other.png"));
  // Cloning an entry onto itself succeeds and keeps the data, which emptying the target before
  // reading the source would destroy.
  EXPECT_TRUE(files->Clone(u"logo.png", u"logo.png"));
  EXPECT_EQ(Content(files->Get(u"logo.png")), "logo");
}

TEST(SkinFiles, AFailedReadKeepsTheEntriesHeld) {
  TOwned<TKVXSkinFiles> files = LoadedFrom(ContainerFixture());
  // The hash stands for the complete set of entries and is compared again after each failed read.
  const UnicodeString before = files->CalculateHash();

  const std::string notAnArchive = "no archive";
  TOwned<TReadOnlyMemoryStream> stream = MakeOwned<TReadOnlyMemoryStream>(notAnArchive.data(), 10);
  EXPECT_THROW(files->LoadFromStream(stream.get()), EZipException);
  EXPECT_EQ(files->CalculateHash(), before);

  // "a/b" and "a\b" are one name in memory.
  TZipWriter writer;
  // Both names turn into "a\b" when read. Keeping either one would silently lose the other's
  // content, so the whole archive is refused.
  writer.Add(u"a/b", "1", 1);
  writer.Add(u"a\\b", "2", 1);
  TMemoryStream written;
  writer.Close(&written);
  const std::string twice = Content(&written);
  stream = MakeOwned<TReadOnlyMemoryStream>(twice.data(), static_cast<int64_t>(twice.size()));
  ExpectRaises<EListError>([&] { files->LoadFromStream(stream.get()); }, u"The entry \"a/b\" occurs twice in the archive.");
  EXPECT_EQ(files->CalculateHash(), before);

  TOwned<TKVXSkinFiles> large = MakeOwned<TKVXSkinFiles>();
  Put(*large, u"big.bin", std::string(100, 'b'));
  const std::string archive = Saved(*large);
  // The entry has 100 bytes, one more than the first limit of 99. The limits belong to the set
  // that reads; the one that wrote the archive had no need of them.
  files->SetArchiveLimits({99, 1000, 10});
  stream = MakeOwned<TReadOnlyMemoryStream>(archive.data(), static_cast<int64_t>(archive.size()));
  ExpectRaises<EZipException>([&] { files->LoadFromStream(stream.get()); }, u"The big.bin is too large");
  EXPECT_EQ(files->CalculateHash(), before);
}

// ---- The PNG pass ----

namespace {

const std::string kPngSignature = "\x89PNG\r\n\x1a\n";
// Eight signature bytes and 56 filler bytes, 64 in all. It is not a real image, which is enough
// here because the fake programs never decode it.
const std::string kEntry = kPngSignature + std::string(56, 'p');

// Supplies fake optimisers in a temporary folder. All scripts of one test append to the same log,
// so it shows how often they ran and with which arguments.
class SkinFilesOptimizer : public testing::Test {
 protected:
  // A fake optimiser: a shell script that logs its arguments and then runs ABody on "$3".
  UnicodeString Fake(const std::string& ABody) {
    // The counter gives each script a file name of its own, so one test can make several.
    const std::filesystem::path script = FFolder.Path() / ("fake" + std::to_string(++FCount));
    // ABody comes last, so its exit code becomes that of the script. The log line is written
    // before it and exists even when the body fails.
    WriteFile(script, "#!/bin/sh\necho \"$1 $2 $3\" >> '" + (FFolder.Path() / "log").string() + "'\n" + ABody + "\n");
    // Without the execute permission the script could not be started, and it would look like a
    // missing optimiser.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return FFolder.File(UTF8ToString(script.filename().string()));
  }
  std::string Log() { return FileContent(FFolder.Path() / "log"); }

  TTempFolder FFolder;
  int FCount = 0;
};

}  // namespace

TEST_F(SkinFilesOptimizer, KeepsOnlyASmallerPngFromACleanRun) {
  struct TCase {
    const char* Name;
    std::string Body;
    bool Replaced;
  };
  // The result is taken only if the run succeeds and the file is smaller and still begins with the
  // PNG signature. "shrinks" leaves 8 + 5 = 13 bytes of the 64, "grows" makes 128, and an emptied
  // file is smaller but has no signature. The signature is written with octal escapes, \211 for
  // 0x89 and \032 for 0x1a, which the shell's printf understands.
  const TCase cases[] = {
      {"shrinks", "printf '\\211PNG\\r\\n\\032\\nsmall' > \"$3\"", true},
      {"grows", "cat \"$3\" \"$3\" > \"$3.x\" && mv \"$3.x\" \"$3\"", false},
      {"empties", ": > \"$3\"", false},
      {"deletes", "rm \"$3\"", false},
      {"shrinks and fails", "printf '\\211PNG\\r\\n\\032\\nsmall' > \"$3\"; exit 1", false},
      {"shrinks to no PNG", "printf 'small' > \"$3\"", false},
      {"leaves it alone", "true", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwned<TKVXSkinFiles> files = MakeOwned<TKVXSkinFiles>();
    files->SetOptimizer(Fake(c.Body));
    Put(*files, u"themes\\day\\skin.png", kEntry);
    files->Optimize();
    EXPECT_EQ(Content(files->Get(u"themes\\day\\skin.png")), c.Replaced ? kPngSignature + "small" : kEntry);
  }
  // Every run had the arguments "-strip all" and a temporary file, which is gone.
  std::istringstream lines(Log());
  std::string line;
  int runs = 0;
  while (std::getline(lines, line)) {
    ++runs;
    // A search limited to position 0 finds the text only at the start, so this is a test for a
    // prefix.
    ASSERT_EQ(line.rfind("-strip all ", 0), 0u) << line;
    // "-strip all " has 11 characters, and the rest of the line is the path of the temporary file.
    // It must be gone after failed runs too.
    EXPECT_FALSE(std::filesystem::exists(line.substr(11))) << line;
  }
  // Five of the cases expect an unchanged entry after the file was altered or the run failed and
  // one after nothing was done, and all six would also pass if no script had ever started. The
  // count rules that out.
  EXPECT_EQ(runs, static_cast<int>(std::size(cases)));
}

TEST_F(SkinFilesOptimizer, TakesPngEntriesOfAnyCaseOnly) {
  TOwned<TKVXSkinFiles> files = MakeOwned<TKVXSkinFiles>();
  files->SetOptimizer(Fake("printf '\\211PNG\\r\\n\\032\\nsmall' > \"$3\""));
  // All five entries have the same content, so the name alone decides. The extension must be the
  // last one, and "png" without a dot does not count.
  for (const char16_t* name : {u"a.png", u"b.PNG", u"c.jpg", u"d.png.xml", u"png"}) Put(*files, name, kEntry);
  files->Optimize();
  for (const char16_t* name : {u"a.png", u"b.PNG"}) EXPECT_EQ(Content(files->Get(name)), kPngSignature + "small");
  for (const char16_t* name : {u"c.jpg", u"d.png.xml", u"png"}) EXPECT_EQ(Content(files->Get(name)), kEntry);
}

TEST_F(SkinFilesOptimizer, AMissingOptimizerChangesNothing) {
  TOwned<TKVXSkinFiles> files = MakeOwned<TKVXSkinFiles>();
  files->SetOptimizer(FFolder.File(u"no-such-program"));
  Put(*files, u"a.png", kEntry);
  // A program that cannot be started is no error for the caller: nothing is raised and the entry
  // stays as it was.
  files->Optimize();
  EXPECT_EQ(Content(files->Get(u"a.png")), kEntry);
}

TEST(SkinFilesOptimizerRun, TheRealOptimizerKeepsThePixels) {
  if (!std::filesystem::exists("/usr/bin/optipng")) GTEST_SKIP() << "optipng is not installed";
  // Opaque grey stored as RGBA: the optimiser can always make it smaller.
  TDecodedImage image(32, 32, TAlphaRepresentation::Straight, MimeTypePNG);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      uint8_t* pixel = image.Row(y) + x * 4;
      // The largest value is 31 * 8 = 248, so the grey fits a byte without wrapping.
      pixel[0] = pixel[1] = pixel[2] = static_cast<uint8_t>(x * 8);
      pixel[3] = 255;
    }
  TOwned<TKVXSkinFiles> files = MakeOwned<TKVXSkinFiles>();
  // No optimiser named: the one in PATH.
  EncodePNG(image, files->New(u"tiny.png"));
  // A copy is needed, as the pass may replace the content of the entry.
  const std::string before = Content(files->Get(u"tiny.png"));
  files->Optimize();
  const std::string after = Content(files->Get(u"tiny.png"));
  EXPECT_LT(after.size(), before.size());
  const TDecodedImage decoded =
      DecodePNG(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(after.data()), after.size()),
                TAlphaRepresentation::Straight);
  // The size has to be right before the bytes are compared, because the comparison reads the
  // source image's byte count from both buffers.
  ASSERT_EQ(decoded.Width(), 32);
  ASSERT_EQ(decoded.Height(), 32);
  // Both images hold straight alpha, so an optimiser that loses nothing gives exactly the same
  // bytes.
  EXPECT_EQ(0, std::memcmp(decoded.Bits(), image.Bits(), image.ByteCount()));
}
