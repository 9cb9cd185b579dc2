// The editor's generator as the build runs it: the palette's pictures, the views' glyphs and the
// image lists, the same bytes on every run.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "Platform/System/Process.h"
#include "Platform/System/Unicode.h"
#include "Support/TempFolder.h"

TEST(EditorGenerator, WritesTheSameBytesOnEveryRun) {
  TTempFolder temp;
  // Returns the exit code instead of checking it, so that the ASSERT in the test's own body can
  // stop the test before it reads a folder that was not filled.
  const auto run = [&](const UnicodeString& AFolder) {
    const TProcessResult result =
        ExecuteProcess({UTF8ToString(EDITOR_GENERATOR), temp.File(AFolder)}, TProcessOptions());
    EXPECT_TRUE(result.Started);
    return result.ExitCode;
  };
  ASSERT_EQ(run(u"first"), 0);
  ASSERT_EQ(run(u"second"), 0);
  // The map is sorted by file name, so the order in which the directory lists its entries cannot
  // matter, and one comparison covers both names and bytes.
  const auto content = [&](const char* AFolder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path() / AFolder / "RCDATA"))
      files[entry.path().filename().string()] = FileContent(entry.path());
    return files;
  };
  const auto first = content("first");
  for (const char* name : {"PALETTEBAR_BACKGROUND.zrlimg", "PALETTEBAR_BUTTONS.zrlimg", "PALETTEBAR_SEPARATOR.zrlimg",
                           "PALETTEBAR_CURSOR.zrlimg", "PALETTEBAR_MORE.zrlimg", "GLYPH_SKINNEDBUTTON.zrlimg",
                           "GLYPH_SKINNEDEDIT.zrlimg", "ABOUT_LOGO.zrlimg"})
    EXPECT_TRUE(first.contains(name)) << name;
  // The data module's 24 image lists.
  for (const char* name : {"ILIMAGES.licz", "ILIMAGESDARK150.licz", "ILLARGEIMAGES200.licz", "ILSTRUCTUREDARK.licz"})
    EXPECT_TRUE(first.contains(name)) << name;
  // 42 files in all. The exact count catches a file too many or too few that the names checked
  // above would not show.
  EXPECT_EQ(first.size(), 5u + 1u + 12u + 24u);
  EXPECT_EQ(content("second"), first);
}
