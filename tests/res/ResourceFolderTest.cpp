/*
 * Checks that a resource folder writes each resource to a file at type/name.extension below its
 * root, and that pictures go in as PNG. Parts that could lead out of that root are refused with an
 * exception before a file is written. The generators' shared main is run in process with a
 * callback that fills the folder, and answers with 0 for success, 1 for a failure and 2 for wrong
 * arguments.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Graphics/Colors.h"
#include "Platform/System/Exceptions.h"
#include "Support/ExpectRaises.h"
#include "Support/TempFolder.h"
#include "gen/GeneratedPicture.h"
#include "gen/ResourceFolder.h"

namespace {

// A view only: the text must outlive the span, as the literals used here do.
std::span<const uint8_t> BytesOf(std::string_view AText) {
  return {reinterpret_cast<const uint8_t*>(AText.data()), AText.size()};
}

size_t FileCount(const std::filesystem::path& AFolder) {
  size_t count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(AFolder))
    if (entry.is_regular_file()) ++count;
  return count;
}

void WriteGreeting(TResourceFolder* AFolder) { AFolder->Add(u"RCDATA", u"Greeting", u"txt", BytesOf("hello")); }
void Fail(TResourceFolder* /*AFolder*/) { throw Exception(u"No picture today."); }

// AArguments is taken by value, so the strings that argv points into are this function's own and
// live until the generator returns.
int RunMain(std::vector<std::string> AArguments, void (*AGenerate)(TResourceFolder*)) {
  std::vector<char*> argv;
  for (std::string& argument : AArguments) argv.push_back(argument.data());
  return RunResourceGenerator(static_cast<int>(argv.size()), argv.data(), AGenerate);
}

}  // namespace

TEST(ResourceFolder, WritesEachResourceWhereTheTableLooksForIt) {
  TTempFolder temp;
  TOwned<TResourceFolder> folder = MakeOwned<TResourceFolder>(temp.File(u"out"));
  // The dot in the name must survive: the extension is appended, not put in place of ".v2".
  folder->Add(u"RCDATA", u"Notes.v2", u"txt", BytesOf("first"));
  folder->Add(u"RCDATA", u"Notes.v2", u"txt", BytesOf("second"));  // replaces
  folder->Add(u"RCDATA", u"Empty", u"bin", {});
  EXPECT_EQ(FileContent(temp.Path() / "out/RCDATA/Notes.v2.txt"), "second");
  EXPECT_EQ(FileContent(temp.Path() / "out/RCDATA/Empty.bin"), "");

  TOwned<TGeneratedPicture> picture = MakeOwned<TGeneratedPicture>(3, 2);
  FillShape(picture->DC(), std::vector<TPoint>{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, RGB(1, 2, 3));
  folder->AddPicture(u"DOT", *picture);
  const std::string png = FileContent(temp.Path() / "out/PNG/DOT.png");
  const TBytes expected = picture->EncodePNG();
  EXPECT_EQ(png, std::string(expected.begin(), expected.end()));
  // Three files from four additions, as the second Notes.v2 took the first one's place.
  EXPECT_EQ(FileCount(temp.Path()), 3u);
}

TEST(ResourceFolder, RefusesPartsThatWouldLeaveTheFolder) {
  TTempFolder temp;
  TOwned<TResourceFolder> folder = MakeOwned<TResourceFolder>(temp.File(u"out"));
  struct TCase {
    std::u16string_view Type, Name, Extension, Message;
  };
  // Each case spoils one part and leaves the others valid, so the message must name the right one.
  for (const TCase& c : {
           TCase{u"", u"A", u"png", u"\"\" cannot be the type of a resource."},
           TCase{u"..", u"A", u"png", u"\"..\" cannot be the type of a resource."},
           TCase{u"PNG", u"../../A", u"png", u"\"../../A\" cannot be the name of a resource."},
           TCase{u"PNG", u".hidden", u"png", u"\".hidden\" cannot be the name of a resource."},
           TCase{u"PNG", u"A", u"png/x", u"\"png/x\" cannot be the extension of a resource."},
       })
    ExpectRaises<EArgumentException>([&] { folder->Add(c.Type, c.Name, c.Extension, BytesOf("x")); }, c.Message);
  EXPECT_EQ(FileCount(temp.Path()), 0u);
}

TEST(ResourceFolder, TheGeneratorsMainTakesOneFolderAndTellsOfFailures) {
  TTempFolder temp;
  const std::string out = (temp.Path() / "out").string();
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"generator"}, std::vector<std::string>{"generator", out, "more"}}) {
    // The capture has to start before the run, and GetCapturedStderr ends it, so each run needs
    // its own.
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunMain(arguments, WriteGreeting), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Usage: generator <folder to fill with the resources>\n");
  }
  EXPECT_EQ(FileCount(temp.Path()), 0u);
  testing::internal::CaptureStderr();
  // The callback's exception must not leave the main: it becomes a line on stderr and exit code 1.
  EXPECT_EQ(RunMain({"generator", out}, Fail), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "generator: No picture today.\n");
  EXPECT_EQ(RunMain({"generator", out}, WriteGreeting), 0);
  EXPECT_EQ(FileContent(temp.Path() / "out/RCDATA/Greeting.txt"), "hello");
}
