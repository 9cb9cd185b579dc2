// The skin model's generator as the build runs it, and the table the build makes of what it writes.

#include <gtest/gtest.h>

#include <string>

#include "Platform/Classes/Resources.h"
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

const uint8_t* Pixel(const TDecodedImage& AImage, int32_t X, int32_t Y) { return AImage.Row(Y) + X * 4; }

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
  EXPECT_EQ(Pixel(logo, 0, 0)[3], 0);
  EXPECT_EQ(Pixel(logo, 127, 127)[3], 0);
  const uint8_t* badge = Pixel(logo, 20, 64);
  EXPECT_EQ(badge[3], 255);
  EXPECT_GT(badge[0], badge[2]);
  const uint8_t* play = Pixel(logo, 56, 64);
  EXPECT_EQ(play[0] + play[1] + play[2] + play[3], 4 * 255);
  // The rounded corners are smooth: down a column through one, the alpha rises from clear to
  // opaque through values in between.
  int32_t partial = 0;
  uint8_t last = 0;
  for (int32_t y = 0; y < 40; ++y) {
    const uint8_t alpha = Pixel(logo, 5, y)[3];
    EXPECT_GE(alpha, last) << y;
    if (alpha != 0 && alpha != 255) ++partial;
    last = alpha;
  }
  EXPECT_GE(partial, 2);
  EXPECT_EQ(last, 255);
}
