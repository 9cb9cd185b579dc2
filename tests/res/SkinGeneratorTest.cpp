// The skin model's generator as the build runs it, and the table the build makes of what it writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "Platform/Classes/Resources.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/Graphics/PictureResources.h"
#include "Platform/System/Process.h"
#include "Platform/System/Unicode.h"
#include "Support/TempFolder.h"

HINST SkinModelResources() noexcept;

namespace {

int32_t RunGenerator(const std::vector<UnicodeString>& AArguments) {
  std::vector<UnicodeString> arguments{UTF8ToString(SKIN_MODEL_GENERATOR)};
  arguments.insert(arguments.end(), AArguments.begin(), AArguments.end());
  const TProcessResult result = ExecuteProcess(arguments, TProcessOptions());
  EXPECT_TRUE(result.Started);
  return result.ExitCode;
}

const uint8_t* PixelAt(const TDecodedImage& AImage, int32_t X, int32_t Y) { return AImage.Row(Y) + X * 4; }

}  // namespace

TEST(SkinGenerator, DrawsTheSameLogoOnEveryRunAndTheBuildEmbedsIt) {
  TTempFolder temp;
  ASSERT_EQ(RunGenerator({temp.File(u"first")}), 0);
  ASSERT_EQ(RunGenerator({temp.File(u"second")}), 0);
  const std::string first = FileContent(temp.Path() / "first/PNG/DEFAULT_LOGO.png");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(FileContent(temp.Path() / "second/PNG/DEFAULT_LOGO.png"), first);

  const TResourceEntry* entry = FindResource(SkinModelResources(), u"DEFAULT_LOGO", RT_PNG);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry->Data), entry->Size), first);

  // Without a folder, it says how it is run.
  EXPECT_EQ(RunGenerator({}), 2);
}

TEST(SkinGenerator, TheLogoIsABadgeWithSmoothEdges) {
  const TDecodedImage logo =
      LoadPictureResource(SkinModelResources(), u"DEFAULT_LOGO", RT_PNG, TAlphaRepresentation::Straight);
  ASSERT_EQ(logo.Width(), 128);
  ASSERT_EQ(logo.Height(), 128);
  // Clear around the badge, which is opaque: dark blue with a white play sign.
  EXPECT_EQ(PixelAt(logo, 0, 0)[3], 0);
  EXPECT_EQ(PixelAt(logo, 127, 127)[3], 0);
  const uint8_t* badge = PixelAt(logo, 20, 64);
  EXPECT_EQ(badge[3], 255);
  EXPECT_GT(badge[0], badge[2]);
  const uint8_t* play = PixelAt(logo, 56, 64);
  EXPECT_EQ(play[0] + play[1] + play[2] + play[3], 4 * 255);
  // The rounded corners are smooth: down a column through one, the alpha rises from clear to
  // opaque through values in between.
  int32_t partial = 0;
  uint8_t last = 0;
  for (int32_t y = 0; y < 40; ++y) {
    const uint8_t alpha = PixelAt(logo, 5, y)[3];
    EXPECT_GE(alpha, last) << y;
    if (alpha != 0 && alpha != 255) ++partial;
    last = alpha;
  }
  EXPECT_GE(partial, 2);
  EXPECT_EQ(last, 255);
}

namespace {

// A template project's skin.xml: a default theme with an atlas and a logo but no preview, the home
// glyph away from the corner and a glyph of another name in it.
constexpr std::string_view kTemplateSkin = R"(<?xml version="1.0" encoding="utf-8"?>
<skin version="3200">
	<themes>
		<theme name="Day" skin="themes/day/atlas.png" purpose="day"/>
		<theme name="Default" logo="themes/default/logo.png" skin="themes/default/atlas.png" isDefault="1"/>
	</themes>
	<glyphs>
		<glyph name="glyph.home" value="60 10 108 58"/>
		<glyph name="glyph.other" value="0 0 32 32"/>
	</glyphs>
</skin>
)";

TDecodedImage DecodedFile(const std::filesystem::path& APath) {
  const std::string data = FileContent(APath);
  return DecodePNG({reinterpret_cast<const uint8_t*>(data.data()), data.size()}, TAlphaRepresentation::Straight);
}

int32_t OpaquePixels(const TDecodedImage& AImage, const TRect& APlace) {
  int32_t count = 0;
  for (int32_t y = APlace.Top; y < APlace.Bottom; ++y)
    for (int32_t x = APlace.Left; x < APlace.Right; ++x) count += PixelAt(AImage, x, y)[3] != 0;
  return count;
}

}  // namespace

TEST(SkinGenerator, DrawsTheTemplatePicturesWhereItsSkinXmlNamesAndPlacesThem) {
  TTempFolder temp;
  for (const char* folder : {"first", "second"}) {
    std::filesystem::create_directories(temp.Path() / folder);
    WriteFile(temp.Path() / folder / "skin.xml", kTemplateSkin);
    ASSERT_EQ(RunGenerator({u"--template", temp.File(UTF8ToString(folder))}), 0);
  }
  const std::filesystem::path first = temp.Path() / "first/themes/default";
  for (const char* picture : {"atlas.png", "logo.png"}) {
    const std::string content = FileContent(first / picture);
    ASSERT_FALSE(content.empty()) << picture;
    EXPECT_EQ(FileContent(temp.Path() / "second/themes/default" / picture), content) << picture;
  }
  // Only the default theme's pictures, and no preview where none is named.
  EXPECT_FALSE(std::filesystem::exists(temp.Path() / "first/themes/day"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(first), {}), 2);

  // The atlas reaches just to the farthest glyph; the glyphs are drawn in their places and nothing
  // between them.
  const TDecodedImage atlas = DecodedFile(first / "atlas.png");
  ASSERT_EQ(atlas.Width(), 108);
  ASSERT_EQ(atlas.Height(), 58);
  EXPECT_GT(OpaquePixels(atlas, TRect(60, 10, 108, 58)), 200);
  EXPECT_GT(OpaquePixels(atlas, TRect(0, 0, 32, 32)), 200);
  EXPECT_EQ(OpaquePixels(atlas, TRect(32, 0, 60, 58)), 0);
  EXPECT_EQ(OpaquePixels(atlas, TRect(0, 32, 60, 58)), 0);
  EXPECT_EQ(DecodedFile(first / "logo.png").Width(), 128);
}

TEST(SkinGenerator, RefusesATemplateWithoutADefaultThemeAtlas) {
  TTempFolder temp;
  for (const std::string_view skin :
       {std::string_view(R"(<skin><themes><theme name="Default" logo="logo.png" isDefault="1"/></themes></skin>)"),
        std::string_view(R"(<skin><themes><theme name="Day" skin="skin.png"/></themes></skin>)"),
        std::string_view("<nothing/>")}) {
    WriteFile(temp.Path() / "skin.xml", skin);
    EXPECT_EQ(RunGenerator({u"--template", temp.File(u"")}), 1) << skin;
  }
  // Nothing was drawn.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), {}), 1);
}
