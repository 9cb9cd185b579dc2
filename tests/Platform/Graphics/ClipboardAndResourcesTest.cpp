/*
 * Checks that registering a clipboard format name twice gives the same identifier whatever its
 * case, and that pictures load from a hand-built resource module. The picture test puts a BMP and
 * a PNG file in memory, points resource entries at those bytes and compares the decoded pixels.
 * The buffers have to stay alive for as long as the module is used.
 */
#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "Platform/Graphics/ClipboardFormats.h"
#include "Platform/Graphics/PictureResources.h"
#include "Platform/System/Unicode.h"

namespace {

TEST(ClipboardFormats, NamesKeepOneIdentifierFromC000Up) {
  const uint16_t first = RegisterClipboardFormat(u"Test.Format.One");
  const uint16_t second = RegisterClipboardFormat(u"Test.Format.Two");
  EXPECT_GE(first, 0xC000);
  EXPECT_NE(first, second);
  EXPECT_EQ(RegisterClipboardFormat(u"test.format.one"), first);
  EXPECT_EQ(RegisterClipboardFormat(u"Test.Format.Two"), second);
  EXPECT_THROW(RegisterClipboardFormat(u""), EArgumentException);
}

TEST(PictureResources, BitmapEntriesAreBmpFilesAndPngEntriesPngFiles) {
  // One 24-bit pixel takes three bytes; the fourth pads the row to a multiple of four.
  const TByteVector bmp = BmpFile(InfoHeader(1, 1, 24), {}, {1, 2, 3, 0});
  TMemoryStream png;
  EncodePNG(MakeImage(2, 1, {1, 2, 3, 4, 5, 6, 7, 8}), &png);
  const TResourceEntry bitmapEntry{u"BITMAP", u"DOT", bmp.data(), bmp.size()};
  const TResourceEntry pngEntry{u"PNG", u"PAIR", static_cast<const uint8_t*>(png.Memory()), size_t(png.Size())};
  const TResourceEntry dataEntry{u"RCDATA", u"PAIR", bmp.data(), bmp.size()};
  const TResourceEntry* entries[] = {&bitmapEntry, &pngEntry, &dataEntry};
  const TResourceModule module{entries};

  const TDecodedImage dot = LoadPictureResource(&module, u"dot", RT_BITMAP, TAlphaRepresentation::Straight);
  EXPECT_EQ(Pixels(dot), (TByteVector{1, 2, 3, 255}));
  const TDecodedImage pair = LoadPictureResource(&module, u"PAIR", RT_PNG, TAlphaRepresentation::Straight);
  EXPECT_EQ(Pixels(pair), (TByteVector{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_THROW(LoadPictureResource(&module, u"MISSING", RT_PNG, TAlphaRepresentation::Straight), EResNotFound);
  // The name exists here, so the exception differs from that for MISSING.
  EXPECT_THROW(LoadPictureResource(&module, u"PAIR", RT_RCDATA, TAlphaRepresentation::Straight), EInvalidGraphic);
}

}  // namespace
