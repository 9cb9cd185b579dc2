/*
 * Builds ICO files byte by byte and checks how they are listed, decoded, chosen from and refused.
 * IconFile puts the directory in front of the entries' data, which comes from the bitmap constants
 * or from MakePNG. The reader's functions are tested first and then TIcon, which must keep its old
 * contents when a load fails.
 */
#include <gtest/gtest.h>
#include <png.h>

#include "ImageFixtures.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/Icon.h"
#include "Platform/Graphics/IconReader.h"
#include "Platform/System/Unicode.h"

namespace {


// Size and BitCount go into the directory only; the picture in Data carries its own header, and
// nothing here checks that they agree.
struct TIconFixtureEntry {
  int Size;
  uint16_t BitCount;
  TByteVector Data;
};

TByteVector IconFile(const std::vector<TIconFixtureEntry>& AEntries) {
  TByteWriter file;
  file.LE16(0).LE16(1).LE16(uint32_t(AEntries.size()));
  // The data starts after the 6-byte header and 16 bytes for each entry: with two entries at 6 +
  // 32 = 38. Each later offset adds the lengths before it, so the data must be appended in the
  // same order.
  uint32_t offset = uint32_t(6 + 16 * AEntries.size());
  for (const TIconFixtureEntry& entry : AEntries) {
    file.U8({uint8_t(entry.Size), uint8_t(entry.Size), 0, 0}).LE16(1).LE16(entry.BitCount);
    file.LE32(uint32_t(entry.Data.size())).LE32(offset);
    offset += uint32_t(entry.Data.size());
  }
  for (const TIconFixtureEntry& entry : AEntries) file.Append(entry.Data);
  return file;
}

// Bitmap entries: the header height is doubled; pixel rows, then 1-bit mask rows, bottom-up.
const TByteVector kEightBit = TByteWriter()
                                  .Append(InfoHeader(2, 4, 8, 0, 2))
                                  .U8({0, 0, 255, 0, 0, 255, 0, 0})        // red, green
                                  .U8({0, 1, 0, 0, 1, 1, 0, 0})            // bottom row, top row
                                  .U8({0b10000000, 0, 0, 0, 0, 0, 0, 0});  // bottom-left masked
// The alpha of 128 is not 0, so it counts, and the mask bit that would clear the pixel has no
// effect.
const TByteVector kOwnAlpha =
    TByteWriter().Append(InfoHeader(1, 2, 32)).U8({10, 20, 30, 128}).U8({0b10000000, 0, 0, 0});  // mask ignored
// Each fourth byte is 0, so the mask decides: the left pixel becomes opaque and the right one
// clear.
const TByteVector kNoAlpha =
    TByteWriter().Append(InfoHeader(2, 2, 32)).U8({1, 2, 3, 0, 4, 5, 6, 0}).U8({0b01000000, 0, 0, 0});

TEST(IconReader, DecodesBitmapAndPngEntriesWithTheirMasks) {
  TPngFixture png{.Width = 3, .Height = 3, .ColorType = PNG_COLOR_TYPE_RGB_ALPHA, .Rows = TByteVector(36, 7)};
  const TByteVector file = IconFile({{2, 8, kEightBit}, {1, 32, kOwnAlpha}, {2, 32, kNoAlpha}, {3, 32, MakePNG(png)}});
  const std::vector<TDecodedImage> pictures = DecodeIcon(file, TAlphaRepresentation::Straight);
  ASSERT_EQ(pictures.size(), 4u);
  const TByteVector red = {0, 0, 255, 255}, green = {0, 255, 0, 255}, clear(4, 0);
  TByteVector expected;
  // Top row first. The stored bottom row is red, green, but its left pixel is masked, so red never
  // shows.
  for (const TByteVector* pixel : {&green, &green, &clear, &green})
    expected.insert(expected.end(), pixel->begin(), pixel->end());
  EXPECT_EQ(Pixels(pictures[0]), expected);
  EXPECT_EQ(Pixels(pictures[1]), (TByteVector{10, 20, 30, 128}));
  EXPECT_EQ(Pixels(pictures[2]), (TByteVector{1, 2, 3, 255, 0, 0, 0, 0}));
  EXPECT_EQ(pictures[3].MimeType(), u"image/png");
  // With every byte equal to 7, the decoded BGRA bytes are the same as the PNG's RGBA rows.
  EXPECT_EQ(Pixels(pictures[3]), TByteVector(36, 7));
}

TEST(IconReader, ChoosesTheNearestSizeAndTheMostColoursAmongEquals) {
  const std::vector<TIconEntry> entries = {{16, 16, 8}, {32, 32, 8}, {32, 32, 32}, {48, 48, 32}};
  // 16 is 4 away from 20 and 32 is 12 away. For 30 both entries of 32 are equally near, and the
  // one with 32 bits wins over the one with 8.
  EXPECT_EQ(NearestIconEntry(entries, 20), 0u);
  EXPECT_EQ(NearestIconEntry(entries, 30), 2u);
  EXPECT_EQ(NearestIconEntry(entries, 100), 3u);
}

TEST(IconReader, RefusesBrokenFiles) {
  TByteVector pastEnd = IconFile({{2, 8, kEightBit}, {1, 32, kOwnAlpha}});
  // One byte less puts the end of the second entry's data past the end of the file; the message
  // counts entries from 1.
  pastEnd.resize(pastEnd.size() - 1);
  EXPECT_INVALID_GRAPHIC(ReadIconDirectory(pastEnd), u"The ICO picture cannot be read: entry 2 lies beyond the end");
  TByteVector noMask = kNoAlpha;
  // The last 4 bytes are the only mask row. The bitmap reader finds the loss, so the message names
  // BMP rather than ICO.
  noMask.resize(noMask.size() - 4);
  EXPECT_INVALID_GRAPHIC(DecodeIcon(IconFile({{2, 32, noMask}}), TAlphaRepresentation::Straight),
                         u"The BMP picture cannot be read: the icon's mask");
  EXPECT_INVALID_GRAPHIC(ReadIconDirectory(TByteWriter().LE16(0).LE16(1).LE16(0).Bytes()),
                         u"The ICO picture cannot be read: the icon holds no");
  EXPECT_INVALID_GRAPHIC(ReadIconDirectory(TByteWriter().LE16(0).LE16(3).LE16(1).Bytes()),
                         u"The ICO picture cannot be read: the directory's type is 3, not an icon's 1.");
  EXPECT_INVALID_GRAPHIC(ReadIconDirectory(TByteWriter().LE16(1).LE16(1).LE16(1).Bytes()),
                         u"The ICO picture cannot be read: the icon directory is missing.");
}

TEST(IconReader, NamesACursorAsTheReasonItIsRefused) {
  TByteVector file = ConvertedByImageMagick({"-size", "16x16", "xc:red", "ICO:-"});
  ASSERT_FALSE(file.empty());
  // The unchanged file decodes, so the refusal below comes from the changed type alone.
  ASSERT_EQ(DecodeIcon(file, TAlphaRepresentation::Straight).size(), 1u);
  // A cursor's directory differs in its type, and keeps hot spots where an icon keeps planes and bits.
  file[2] = 2;
  EXPECT_INVALID_GRAPHIC(ReadIconDirectory(file),
                         u"The ICO picture cannot be read: the file is a cursor, and only icons are read.");
}



// ---- TIcon ----

TEST(Icon, ShowsTheEntryNearestItsSizeAndKeepsWhatItHeldWhenAFileIsBroken) {
  TPngFixture small{.Width = 3, .Height = 3, .ColorType = PNG_COLOR_TYPE_RGB_ALPHA, .Rows = TByteVector(36, 7)};
  const TByteVector file = IconFile({{2, 8, kEightBit}, {3, 32, MakePNG(small)}});
  TIcon icon;
  EXPECT_TRUE(icon.Empty());
  icon.LoadFromBytes(file);
  // The distances from 32 are 29 and 30, so the entry of 3 wins over the entry of 2.
  EXPECT_EQ(icon.Width(), 3) << "32 asked for: the larger entry";
  icon.SetSize(2, 2);
  EXPECT_EQ(icon.Width(), 2);
  // The size given here decides, not the size set on the icon, which is still 2.
  EXPECT_EQ(Pixels(icon.Picture(30, TAlphaRepresentation::Straight)), TByteVector(36, 7));

  // A broken file, even one whose directory reads, changes nothing.
  TByteVector broken = file;
  // Hits the checksum that closes the PNG entry. The icon's size of 2 would pick the intact bitmap
  // entry, so loading has to check more than the picture it would show.
  broken.back() ^= 0xFF;
  EXPECT_INVALID_GRAPHIC(icon.LoadFromBytes(broken), u"");
  EXPECT_INVALID_GRAPHIC(icon.LoadFromBytes(TByteVector{0, 0, 2, 0, 1, 0}), u"");
  EXPECT_EQ(icon.Width(), 2);
  EXPECT_EQ(icon.Data(), file);

  // Written back as it was read; an empty icon has nothing to write.
  TMemoryStream saved;
  icon.SaveToStream(&saved);
  // Compared byte for byte: the file is kept as read and not encoded anew.
  EXPECT_EQ(TByteVector(static_cast<const uint8_t*>(saved.Memory()),
                        static_cast<const uint8_t*>(saved.Memory()) + saved.Size()),
            file);
  icon.Clear();
  EXPECT_THROW(icon.SaveToStream(&saved), EInvalidGraphic);
}

}  // namespace
