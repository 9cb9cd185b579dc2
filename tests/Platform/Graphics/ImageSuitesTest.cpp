// PngSuite and the BMP suite, read where the shared test data lies beside the repository: every good
// file decodes equal to its reference rendering, every broken one is refused with the format's error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "ImageFixtures.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/System/Unicode.h"

namespace {

namespace fs = std::filesystem;

// The suite's folder, or a skip naming where it was looked for.
#define SUITE_FOLDER(AName, AFolder)                                                  \
  const fs::path AFolder = fs::path(SKINEDITOR_TESTDATA_DIR) / AName;                 \
  if (!fs::is_directory(AFolder))                                                     \
    GTEST_SKIP() << AFolder.string()                                                  \
                 << " is absent: the suite is read from the shared test data beside " \
                    "the repository, never copied into it";

TByteVector ReadFile(const fs::path& APath) {
  std::ifstream stream(APath, std::ios::binary);
  return TByteVector(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::vector<fs::path> FilesOf(const fs::path& AFolder, std::string_view AExtension) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(AFolder))
    if (entry.path().extension() == AExtension) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Equal pixels, where a pixel of alpha 0 equals any other of alpha 0 (its colour shows nowhere), and
// channels may differ by ATolerance.
void ExpectSamePicture(const TDecodedImage& AImage, const TDecodedImage& AReference, int ATolerance = 0) {
  ASSERT_EQ(AImage.Width(), AReference.Width());
  ASSERT_EQ(AImage.Height(), AReference.Height());
  int differences = 0;
  std::string first;
  for (int32_t y = 0; y < AImage.Height(); ++y)
    for (int32_t x = 0; x < AImage.Width(); ++x) {
      const uint8_t* a = AImage.Row(y) + x * 4;
      const uint8_t* b = AReference.Row(y) + x * 4;
      const auto near = [ATolerance](uint8_t A, uint8_t B) { return std::abs(A - B) <= ATolerance; };
      if (near(a[3], b[3]) && (a[3] == 0 || std::equal(a, a + 3, b, near))) continue;
      if (differences++ == 0)
        first = testing::PrintToString(std::vector<int>{x, y, a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]});
    }
  EXPECT_EQ(differences, 0) << "the first at x, y and BGRA decoded, BGRA of the reference: " << first;
}

// Refused with the format's error: its cause, or the size it will not take.
void ExpectRefused(TDecodedImage (*ADecode)(std::span<const uint8_t>, TAlphaRepresentation), const fs::path& AFile,
                   std::u16string_view AFormat) {
  SCOPED_TRACE(AFile.filename().string());
  EXPECT_INVALID_GRAPHIC(ADecode(ReadFile(AFile), TAlphaRepresentation::Straight), u"The " + UnicodeString(AFormat) + u" picture ");
}

// ---- PngSuite: png/ holds the files, bmp/ their renderings as 32-bit BMP files ----

TEST(PngSuite, EveryGoodFileEqualsItsRendering) {
  SUITE_FOLDER("pngsuite", suite);
  int compared = 0;
  for (const fs::path& file : FilesOf(suite / "png", ".png")) {
    const std::string name = file.stem().string();
    if (name.starts_with("x")) continue;  // the broken ones
    SCOPED_TRACE(name);
    const fs::path reference = suite / "bmp" / (name + ".bmp");
    ASSERT_TRUE(fs::exists(reference));
    // libpng rounds 16-bit samples to 8 bits; the renderings cut off the low byte.
    const TByteVector data = ReadFile(file);
    const int tolerance = data.size() > 24 && data[24] == 16 ? 1 : 0;
    ExpectSamePicture(DecodePNG(data, TAlphaRepresentation::Straight), DecodeBMP(ReadFile(reference), TAlphaRepresentation::Straight), tolerance);
    ++compared;
  }
  EXPECT_GT(compared, 0) << "no PNG file in " << (suite / "png").string();
}

TEST(PngSuite, EveryBrokenFileIsRefused) {
  SUITE_FOLDER("pngsuite", suite);
  for (const fs::path& file : FilesOf(suite / "png", ".png"))
    if (file.filename().string().starts_with("x")) ExpectRefused(DecodePNG, file, u"PNG");
}

// ---- The BMP suite: g/ good, q/ questionable, b/ bad, x/ related formats; html/ the renderings ----

TEST(BmpSuite, EveryGoodFileEqualsItsRendering) {
  SUITE_FOLDER("bmpsuite", suite);
  // Each good file and its reference rendering, as the suite's page pairs them.
  const std::map<std::string, std::string> references = {
      {"pal1", "pal1"},         {"pal1wb", "pal1"},         {"pal1bg", "pal1bg"},
      {"pal4", "pal4"},         {"pal4gs", "pal4gs"},       {"pal4rle", "pal4"},
      {"pal8", "pal8"},         {"pal8-0", "pal8"},         {"pal8gs", "pal8gs"},
      {"pal8rle", "pal8"},      {"pal8w126", "pal8w126"},   {"pal8w125", "pal8w125"},
      {"pal8w124", "pal8w124"}, {"pal8topdown", "pal8"},    {"pal8os2", "pal8"},
      {"pal8v4", "pal8"},       {"pal8v5", "pal8"},         {"rgb16", "rgb16"},
      {"rgb16bfdef", "rgb16"},  {"rgb16-565", "rgb16-565"}, {"rgb16-565pal", "rgb16-565"},
      {"rgb24", "rgb24"},       {"rgb24pal", "rgb24"},      {"rgb32", "rgb24"},
      {"rgb32bfdef", "rgb24"},  {"rgb32bf", "rgb24"},       {"pal8nonsquare", "pal8nonsquare-e"},
  };
  for (const fs::path& file : FilesOf(suite / "g", ".bmp")) {
    const std::string name = file.stem().string();
    SCOPED_TRACE(name);
    const auto reference = references.find(name);
    ASSERT_NE(reference, references.end()) << "a good file without its rendering in the table";
    ExpectSamePicture(DecodeBMP(ReadFile(file), TAlphaRepresentation::Straight),
                      DecodePNG(ReadFile(suite / "html" / (reference->second + ".png")), TAlphaRepresentation::Straight));
  }
}

TEST(BmpSuite, EveryBadFileIsRefusedButWhereOnlyAFieldNoReaderNeedsIsWrong) {
  SUITE_FOLDER("bmpsuite", suite);
  // These hold a whole picture and are read as it: the wrong field is one the pixels never depend on
  // (and many writers fill carelessly), or a colour channel without bits, which reads as 0.
  const std::map<std::string, std::string> readAs = {
      {"badbitssize", "pal1"},  // the size of the pixel data
      {"badfilesize", "pal1"},  // the size of the file
      {"baddens1", "pal1"},     // the pixels an inch
      {"baddens2", "pal1"},    {"rgb16-880", "rgb16-880"},
  };
  for (const fs::path& file : FilesOf(suite / "b", ".bmp")) {
    const auto picture = readAs.find(file.stem().string());
    if (picture == readAs.end()) {
      ExpectRefused(DecodeBMP, file, u"BMP");
      continue;
    }
    SCOPED_TRACE(file.filename().string());
    ExpectSamePicture(DecodeBMP(ReadFile(file), TAlphaRepresentation::Straight),
                      DecodePNG(ReadFile(suite / "html" / (picture->second + ".png")), TAlphaRepresentation::Straight));
  }
}

TEST(BmpSuite, QuestionableFilesAreReadOrRefusedWithTheBmpError) {
  SUITE_FOLDER("bmpsuite", suite);
  for (const char* folder : {"q", "x"})
    for (const fs::path& file : FilesOf(suite / folder, ".bmp")) {
      SCOPED_TRACE(file.filename().string());
      try {
        const TDecodedImage image = DecodeBMP(ReadFile(file), TAlphaRepresentation::Straight);
        EXPECT_GT(image.Width(), 0);
      } catch (const EInvalidGraphic& error) {
        EXPECT_TRUE(error.Message().starts_with(u"The BMP picture")) << UTF8Encode(error.Message());
      }
    }
}

}  // namespace
