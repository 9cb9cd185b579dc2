// The UI framework's generator as the build runs it: the skins, cursors and drop-zone markers it
// writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/System/Process.h"
#include "Platform/System/Unicode.h"
#include "Support/TempFolder.h"

namespace {

// Gives the generator its output folder as the sole argument. A failed start is recorded without
// ending the test and an exit code still comes back, so callers assert 0 before they read what was
// written.
int32_t RunGenerator(const UnicodeString& AFolder) {
  const TProcessResult result = ExecuteProcess({UTF8ToString(ZRL_UI_GENERATOR), AFolder}, TProcessOptions());
  EXPECT_TRUE(result.Started);
  return result.ExitCode;
}

// Keys are paths relative to AFolder, so the maps of two different folders are equal when their
// file names and bytes agree. A subfolder without files leaves no trace.
std::map<std::string, std::string> FolderContent(const std::filesystem::path& AFolder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(AFolder))
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), AFolder).string()] = FileContent(entry.path());
  return files;
}

// A view, not a copy: AText must outlive the span, so pass a named string rather than a temporary.
std::span<const uint8_t> Bytes(const std::string& AText) {
  return {reinterpret_cast<const uint8_t*>(AText.data()), AText.size()};
}

// Reads ABytes bytes, at most 4, as a little-endian number, starting from the highest: 16 00 00 00
// (hex) gives 22. The cast keeps bytes from 0x80 up from being sign-extended, and at() throws past
// the end.
uint32_t Word(const std::string& AData, size_t AOffset, int32_t ABytes) {
  uint32_t value = 0;
  for (int32_t i = ABytes - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(AData.at(AOffset + i));
  return value;
}

// Blue, green, red, alpha.
std::vector<uint8_t> PixelBytes(const TDecodedImage& AImage, int32_t X, int32_t Y) {
  const uint8_t* p = AImage.Row(Y) + X * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Alpha is part of each comparison, so the 24-bit markers must decode as fully opaque to match.
const std::vector<uint8_t> kMagenta{0xFF, 0x00, 0xFF, 0xFF};
const std::vector<uint8_t> kBlack{0x00, 0x00, 0x00, 0xFF};
const std::vector<uint8_t> kWhite{0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

TEST(UIGenerator, WritesTheSameBytesOnEveryRun) {
  TTempFolder temp;
  ASSERT_EQ(RunGenerator(temp.File(u"first")), 0);
  ASSERT_EQ(RunGenerator(temp.File(u"second")), 0);
  const auto first = FolderContent(temp.Path() / "first");
  // Two runs that both left a file out would still compare equal, so the expected names are
  // checked by themselves.
  for (const char* name : {"RCDATA/ZRLDEFAULTSKIN.bin", "RCDATA/ZRLDEFAULTSKIN_DARK.bin", "CURSOR/CR_DRAG.cur",
                           "CURSOR/CR_REMOVE.cur", "CURSOR/CR_DRAGLINK.cur", "BITMAP/CCDW_DOWN.bmp",
                           "BITMAP/CCDW_UP.bmp"})
    EXPECT_TRUE(first.contains(name)) << name;
  EXPECT_EQ(FolderContent(temp.Path() / "second"), first);
}

TEST(UIGenerator, CursorsAreCursorFilesWithTheHotSpotAtTheArrowsTip) {
  TTempFolder temp;
  ASSERT_EQ(RunGenerator(temp.File(u"out")), 0);
  std::vector<std::string> pictures;
  for (const char* name : {"CR_DRAG", "CR_REMOVE", "CR_DRAGLINK"}) {
    SCOPED_TRACE(name);
    const std::string file = FileContent(temp.Path() / "out/CURSOR" / (std::string(name) + ".cur"));
    // A 6-byte header and one 16-byte directory entry; the last field read below ends at byte 22.
    ASSERT_GE(file.size(), 22u);
    EXPECT_EQ(Word(file, 2, 2), 2u);  // a cursor, not an icon
    // One picture in the file, so the single entry read below describes all of it.
    EXPECT_EQ(Word(file, 4, 2), 1u);
    EXPECT_EQ(Word(file, 6, 1), 32u);
    EXPECT_EQ(Word(file, 7, 1), 32u);
    EXPECT_EQ(Word(file, 10, 2), 1u);  // hot spot
    EXPECT_EQ(Word(file, 12, 2), 1u);
    const uint32_t size = Word(file, 14, 4), offset = Word(file, 18, 4);
    // The picture must end exactly where the file does, which also keeps the subspan below in
    // range.
    ASSERT_EQ(offset + size, file.size());
    const TDecodedImage image = DecodePNG(Bytes(file).subspan(offset, size), TAlphaRepresentation::Straight);
    ASSERT_EQ(image.Width(), 32);
    EXPECT_GT(PixelBytes(image, 1, 1)[3], 0);   // the tip is drawn
    EXPECT_EQ(PixelBytes(image, 31, 0)[3], 0);  // around it, nothing
    // The raw pixels are kept as a string so that whole pictures compare with one operator.
    pictures.emplace_back(reinterpret_cast<const char*>(image.Bits()), image.ByteCount());
  }
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[0], pictures[2]);
  EXPECT_NE(pictures[1], pictures[2]);
}

TEST(UIGenerator, DropMarkersAreRimmedArrowsOnMagentaIn24Bits) {
  TTempFolder temp;
  ASSERT_EQ(RunGenerator(temp.File(u"out")), 0);
  const std::string down = FileContent(temp.Path() / "out/BITMAP/CCDW_DOWN.bmp");
  const std::string up = FileContent(temp.Path() / "out/BITMAP/CCDW_UP.bmp");
  // The bit count is the two bytes at offset 28, hence at least 30.
  ASSERT_GE(down.size(), 30u);
  ASSERT_GE(up.size(), 30u);
  EXPECT_EQ(Word(down, 28, 2), 24u);
  EXPECT_EQ(Word(up, 28, 2), 24u);
  const TDecodedImage d = DecodeBMP(Bytes(down), TAlphaRepresentation::Straight);
  const TDecodedImage u = DecodeBMP(Bytes(up), TAlphaRepresentation::Straight);
  // Equal sizes let w, h and mid serve both pictures, in the pixel loop too.
  ASSERT_EQ(d.Width(), u.Width());
  ASSERT_EQ(d.Height(), u.Height());
  const int32_t w = d.Width(), h = d.Height(), mid = w / 2;
  // Down: wide at the top, its point at the bottom; up the other way round. A white rim round the
  // black, so that the arrow shows on a dark skin too.
  EXPECT_EQ(PixelBytes(d, mid, 0), kWhite);
  // Black already in the second row: the rim is one pixel thick here.
  EXPECT_EQ(PixelBytes(d, mid, 1), kBlack);
  EXPECT_EQ(PixelBytes(d, 0, 0), kWhite);
  // The arrow has narrowed by the last row, leaving both corners to the background.
  EXPECT_EQ(PixelBytes(d, 0, h - 1), kMagenta);
  EXPECT_EQ(PixelBytes(d, w - 1, h - 1), kMagenta);
  EXPECT_EQ(PixelBytes(u, mid, h - 1), kWhite);
  EXPECT_EQ(PixelBytes(u, mid, h - 2), kBlack);
  EXPECT_EQ(PixelBytes(u, 0, 0), kMagenta);
  EXPECT_EQ(PixelBytes(u, w - 1, 0), kMagenta);
  // Only the three colours: no edge pixel mixes into the magenta the marker window leaves out.
  for (const TDecodedImage* image : {&d, &u})
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const auto p = PixelBytes(*image, x, y);
        EXPECT_TRUE(p == kMagenta || p == kBlack || p == kWhite) << x << "," << y;
      }
}
