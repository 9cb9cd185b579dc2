/*
 * Exercises TZRLImage from loading to saving: which format and alpha representation it reports,
 * how it resizes, crops, draws and converts, and what it keeps after an error. Pictures come from
 * generated files, from pixel arrays or from bitmaps, and most results are read back as a flat
 * list of pixels through QuadsOf. Whether the pixels held are straight or premultiplied runs
 * through the whole set, since it decides which values a test must expect. Px takes blue, green,
 * red and alpha in that order.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "Platform/Graphics/ImageFixtures.h"
#include "Support/ExpectRaises.h"
#include "Support/Pixels.h"
#include "Support/TempFolder.h"
#include "ZRL/Graphics/ZRL.Graphics.Images.h"

namespace {

// Reads the pixels as one block of 4 bytes each, row after row with no padding between rows. The
// width is widened before the multiplication so that the product is not computed in 32 bits. The
// result is a copy, so it still holds the old values after the image is changed.
std::vector<TRGBQuad> QuadsOf(const TDecodedImage& AImage) {
  const auto* first = reinterpret_cast<const TRGBQuad*>(AImage.Bits());
  return {first, first + static_cast<size_t>(AImage.Width()) * AImage.Height()};
}

// The stream ends with this call, so whatever a test reads from the image afterwards has to come
// from the image itself.
void LoadBytes(TZRLImage& AImage, const TByteVector& ABytes) {
  TBytesStream stream(ABytes);
  AImage.LoadFromStream(&stream);
}

// A 32-bit bitmap and its DC, to draw on.
class TTarget {
 public:
  TTarget(int32_t AWidth, int32_t AHeight) : FBitmap(MakeOwned<TZRLBitmap>(AWidth, AHeight, pf32bit, true)) {}
  HDC DC() { return FBitmap->Canvas()->Handle(); }
  // Fetches all the colours again on each call, so it sees whatever was drawn through DC() before.
  // X and Y must lie inside the bitmap: on a 10 x 8 target, At(9, 7) reads index 7 * 10 + 9 = 79,
  // the last one.
  TRGBQuad At(int32_t X, int32_t Y) {
    TRGBColors colors;
    zrGetBitmapColors(FBitmap.get(), colors);
    return colors[Y * FBitmap->Width() + X];
  }

 private:
  TOwned<TZRLBitmap> FBitmap;
};

TEST(ZRLImage, FilesKeepTheirFormatAndAlphaRepresentation) {
  struct TCase {
    const char* Name;
    TByteVector File;
    TZRLImageFormatClass Format;
    TAlphaRepresentation Alpha;
  };
  TPngFixture png;
  png.ColorType = PNG_COLOR_TYPE_RGBA;
  png.Rows = {200, 100, 50, 128};
  // The PNG bytes run red, green, blue, alpha and the BMP bytes blue, green, red, alpha, so 200,
  // 100, 50, 128 and 50, 100, 200, 128 are the same colour. A JPEG file is reported as the JPG
  // class, not its JPEG base.
  const TCase cases[] = {
      {"png", MakePNG(png), TZRLImageFormatPNG::Class(), TAlphaRepresentation::Straight},
      {"jpeg", MakeJPEG(2, 1, {10, 20, 30, 40, 50, 60}, TJpegKind::Rgb), TZRLImageFormatJPG::Class(),
       TAlphaRepresentation::Premultiplied},
      {"gif", MakeGIF(1, 1, {1, 2, 3}, {TGifFrame{0, 0, 1, 1, false, -1, {0}}}), TZRLImageFormatGIF::Class(), TAlphaRepresentation::Premultiplied},
      {"bmp", BmpFile(InfoHeader(1, 1, 32), {}, {50, 100, 200, 128}), TZRLImageFormatBMP::Class(),
       TAlphaRepresentation::Premultiplied},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TZRLImage image;
    LoadBytes(image, c.File);
    EXPECT_EQ(c.Format, image.Format());
    EXPECT_EQ(c.Alpha, image.Pixels().Alpha());
  }
  // The straight PNG pixel as stored; the BMP pixel premultiplied.
  TZRLImage image;
  LoadBytes(image, cases[0].File);
  EXPECT_EQ(Px(50, 100, 200, 128), QuadsOf(image.Pixels())[0]);
  LoadBytes(image, cases[3].File);
  TRGBQuad premultiplied = Px(50, 100, 200, 128);
  // The expected value goes through the library's own Premultiply, so its rounding need not be
  // repeated here. Red 200 at alpha 128 becomes about 200 * 128 / 255 = 100.
  TZRLColors::Premultiply(premultiplied);
  EXPECT_EQ(premultiplied, QuadsOf(image.Pixels())[0]);
}

TEST(ZRLImage, JpegSavesThroughTheJpegEncoderWithTheOneArgumentSave) {
  TZRLImage image;
  // 4 x 3 pixels of 3 bytes each, all 90. JPEG is lossy, so only the format and the size are
  // compared after the round trip.
  LoadBytes(image, MakeJPEG(4, 3, TByteVector(4 * 3 * 3, 90), TJpegKind::Rgb));
  ASSERT_EQ(u"image/jpg", image.Format()->MimeType());
  TMemoryStream saved;
  image.SaveToStream(&saved);
  // Writing leaves the position behind the saved bytes, so the stream must be rewound before it is
  // loaded.
  saved.SetPosition(0);
  TZRLImage reloaded(&saved);
  EXPECT_EQ(TZRLImageFormatJPG::Class(), reloaded.Format());
  EXPECT_EQ(TSize(4, 3), TSize(reloaded.Width(), reloaded.Height()));
}

TEST(ZRLImage, PixelsMadeInMemoryReportBmpAndSaveAsPngWithTheirAlpha) {
  // Premultiplied pixels whose straight values are exact.
  const TRGBQuad bits[] = {Px(0, 0, 0, 0), Px(255, 0, 0, 255), Px(0, 128, 0, 128), Px(17, 34, 51, 255)};
  // No alpha format is passed here, and the values are taken as premultiplied. No colour channel
  // may then exceed its alpha, which holds for all four pixels.
  TZRLImage image(bits, 2, 2);
  EXPECT_EQ(TZRLImageFormatBMP::Class(), image.Format());
  EXPECT_EQ(TAlphaRepresentation::Premultiplied, image.Pixels().Alpha());
  EXPECT_EQ(std::vector<TRGBQuad>(bits, bits + 4), QuadsOf(image.Pixels()));

  TTempFolder folder;
  const UnicodeString name = folder.File(u"made.png");
  image.SaveToFile(name, TZRLImageFormatPNG::Class());
  TZRLImage reloaded(name);
  EXPECT_EQ(TZRLImageFormatPNG::Class(), reloaded.Format());
  // A PNG stores straight alpha, so green 128 at alpha 128 comes back as 128 * 255 / 128 = 255.
  // Opaque and fully clear pixels keep their values.
  EXPECT_EQ((std::vector<TRGBQuad>{Px(0, 0, 0, 0), Px(255, 0, 0, 255), Px(0, 255, 0, 128), Px(17, 34, 51, 255)}),
            QuadsOf(reloaded.Pixels()));
}

TEST(ZRLImage, AThirtyTwoBitBmpWithoutAlphaSavesAsAnOpaquePng) {
  // 32-bit BI_RGB with the fourth byte 0 in every pixel, as ImageMagick writes a clear picture.
  const TByteVector file = ConvertedByImageMagick({"-size", "3x2", "xc:#c08040", "-fill", "#20a0e0", "-draw",
                                                    "point 2,1", "-alpha", "set", "-channel", "A", "-evaluate", "set",
                                                    "0", "+channel", "-define", "bmp3:alpha=true", "BMP3:-"});
  // Stops the test when the conversion produced nothing, before the next line indexes into the
  // file.
  ASSERT_FALSE(file.empty());
  // Byte 28 is the low byte of the bit count: 14 bytes of file header, then offset 14 in the info
  // header. It proves that the converter really wrote 32 bits per pixel, without which the test
  // would not reach the case it is about.
  ASSERT_EQ(32, file[28]);
  TZRLImage image;
  LoadBytes(image, file);
  TMemoryStream saved;
  image.SaveToStream(&saved, TZRLImageFormatPNG::Class());
  saved.SetPosition(0);
  TZRLImage reloaded(&saved);
  const TRGBQuad brown = Px(0x40, 0x80, 0xC0, 255), blue = Px(0xE0, 0xA0, 0x20, 255);
  // The point at 2,1 is index 1 * 3 + 2 = 5, the last pixel. All six are expected with alpha 255
  // although the file holds 0 for each.
  EXPECT_EQ((std::vector<TRGBQuad>{brown, brown, brown, brown, brown, blue}), QuadsOf(reloaded.Pixels()));
}

TEST(ZRLImage, SaveAndResizeErrors) {
  TZRLImage empty;
  TMemoryStream stream;
  ExpectRaises<EInvalidOperation>([&] { empty.SaveToStream(&stream); }, u"Image is empty");

  const TRGBQuad bits[] = {Px(1, 2, 3, 255)};
  TZRLImage image(bits, 1, 1);
  ExpectRaises<EInvalidOperation>([&] { image.Resize(0, 10); }, u"The 0x10 is not valid resolution for an image");
  ExpectRaises<EInvalidArgument>([&] { image.SaveToStream(&stream, TZRLImageFormatGIF::Class()); },
                                 u"Codec for the \"image/gif\" was not found");

  // Differs from the BMP format in its MIME type alone. That the save is still refused shows that
  // the encoder is looked up by this text and not by the base class.
  class TFormatNobodyWrites : public TZRLImageFormatBMP {
   public:
    UnicodeString MimeType() const override { return u"image/x-nobody"; }
  };
  const TFormatNobodyWrites unknown;
  ExpectRaises<EInvalidArgument>([&] { image.SaveToStream(&stream, &unknown); },
                                 u"Codec for the \"image/x-nobody\" was not found");
  // All the refused saves above share this stream, so a size of 0 shows that none of them wrote
  // anything before raising.
  EXPECT_EQ(0, stream.Size());
  EXPECT_EQ(1, image.Width());
}

TEST(ZRLImage, AFailedLoadKeepsThePictureHeld) {
  const TRGBQuad bits[] = {Px(1, 2, 3, 255), Px(4, 5, 6, 255)};
  TZRLImage image(bits, 2, 1);
  EXPECT_INVALID_GRAPHIC(LoadBytes(image, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}), u"The data is not a picture");
  EXPECT_INVALID_GRAPHIC(image.LoadFromBits(bits, 0, 1, afDefined), u"The bitmap picture is 0x1 pixels");
  // Checked after both failures: neither unreadable data nor a width of 0 may disturb the pixels
  // or the format already held.
  EXPECT_EQ(std::vector<TRGBQuad>(bits, bits + 2), QuadsOf(image.Pixels()));
  EXPECT_EQ(TZRLImageFormatBMP::Class(), image.Format());
}

TEST(ZRLImage, CropKeepsTheInnerPixelsAndResizeToTheSameSizeChangesNothing) {
  std::vector<TRGBQuad> bits;
  // Each pixel carries its own index as its blue value, so the expected lists show directly which
  // cells survived.
  for (uint8_t i = 0; i < 16; ++i) bits.push_back(Px(i, 0, 0, 255));
  TZRLImage image(bits.data(), 4, 4);
  image.Resize(4, 4);
  EXPECT_EQ(bits, QuadsOf(image.Pixels()));
  // The rectangle holds margins to cut from each side, not corner positions. One pixel off every
  // side of 4 x 4 leaves the 2 x 2 middle, indices 5, 6, 9 and 10.
  image.Crop(TRect(1, 1, 1, 1));
  EXPECT_EQ((std::vector<TRGBQuad>{Px(5, 0, 0, 255), Px(6, 0, 0, 255), Px(9, 0, 0, 255), Px(10, 0, 0, 255)}),
            QuadsOf(image.Pixels()));
  EXPECT_EQ(TZRLImageFormatBMP::Class(), image.Format());
}

TEST(ZRLImage, DrawWithMarginsCopiesTheCornersOneToOne) {
  // Opaque corners told apart from a grey body.
  std::vector<TRGBQuad> bits(16, Px(128, 128, 128, 255));
  bits[0] = Px(255, 0, 0, 255);
  bits[3] = Px(0, 255, 0, 255);
  bits[12] = Px(0, 0, 255, 255);
  bits[15] = Px(40, 80, 120, 255);
  TZRLImage image(bits.data(), 4, 4);
  TTarget target(10, 8);
  // The last rectangle gives margins of 1 on each side. The four corner pixels keep their size,
  // and the 2 x 2 middle is left to fill 8 x 6 of the target. Scaling the picture as a whole would
  // enlarge or blend the corners.
  image.Draw(target.DC(), TRect(0, 0, 10, 8), image.ClientRect(), TRect(1, 1, 1, 1));
  EXPECT_EQ(bits[0], target.At(0, 0));
  EXPECT_EQ(bits[3], target.At(9, 0));
  EXPECT_EQ(bits[12], target.At(0, 7));
  EXPECT_EQ(bits[15], target.At(9, 7));
  EXPECT_EQ(Px(128, 128, 128, 255), target.At(5, 4));
}

TEST(ZRLImage, ToBitmapGivesTheAlphaFormatAskedFor) {
  const TRGBQuad straight = Px(50, 100, 200, 128);
  TRGBQuad premultiplied = straight;
  TZRLColors::Premultiply(premultiplied);
  TRGBQuad roundTrip = premultiplied;
  // Premultiplying loses precision, so going back need not restore the start value: red 200
  // becomes about 100, and 100 * 255 / 128 is about 199. Cases that start from premultiplied
  // pixels therefore expect this value and not the straight one.
  TZRLColors::Unpremultiply(roundTrip);
  struct TCase {
    TAlphaFormat Held;  // afDefined: straight pixels; afPremultiplied: premultiplied ones
    TAlphaFormat Asked;
    TRGBQuad Expected;
  };
  const TCase cases[] = {
      {afDefined, afIgnored, straight},         {afDefined, afDefined, straight},
      {afDefined, afPremultiplied, premultiplied}, {afPremultiplied, afIgnored, roundTrip},
      {afPremultiplied, afDefined, roundTrip},     {afPremultiplied, afPremultiplied, premultiplied},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Held) << " as " << int(c.Asked));
    TZRLImage image;
    image.LoadFromBits(c.Held == afDefined ? &straight : &premultiplied, 1, 1, c.Held);
    TOwned<TZRLBitmap> bitmap = image.ToBitmap(c.Asked);
    EXPECT_EQ(pf32bit, bitmap->PixelFormat());
    EXPECT_EQ(c.Asked, bitmap->AlphaFormat());
    TRGBColors colors;
    zrGetBitmapColors(bitmap.get(), colors);
    // Guards the index below; the bitmap must hold exactly one pixel.
    ASSERT_EQ(1u, colors.size());
    EXPECT_EQ(c.Expected, colors[0]);
  }
}

TEST(ZRLImage, ColorSchemaAppliesToEveryPngAsItsStraightPixels) {
  // A palette PNG and a 16-bit one: decoded to 32 bits, so the schema never runs past the pixels.
  TPngFixture palette;
  palette.Width = 3;
  palette.ColorType = PNG_COLOR_TYPE_PALETTE;
  palette.Palette = {200, 40, 40, 40, 200, 40, 40, 40, 200};
  // One alpha value per palette entry, so the three pixels are opaque, half clear and fully clear.
  palette.Transparency = {255, 128, 0};
  palette.Rows = {0, 1, 2};
  TPngFixture deep;
  deep.Width = 2;
  deep.ColorType = PNG_COLOR_TYPE_RGB_ALPHA;
  deep.BitDepth = 16;
  // Each 16-bit sample is stored high byte first: 2 pixels of 4 channels at 2 bytes make 16 bytes.
  // The first pixel has alpha 0xFFFF and the second 0x6400.
  deep.Rows = {200, 0, 40, 0, 40, 0, 255, 255, 40, 0, 200, 0, 40, 0, 100, 0};
  const TZRLColorSchema schema = TZRLColorSchema::Create(170, 100);
  for (const TByteVector& file : {MakePNG(palette), MakePNG(deep)}) {
    TZRLImage image;
    LoadBytes(image, file);
    ASSERT_EQ(TAlphaRepresentation::Straight, image.Pixels().Alpha());
    // Must be taken before the image is changed. The schema is then applied once to this copy and
    // once to the image, and both must agree.
    std::vector<TRGBQuad> expected = QuadsOf(image.Pixels());
    TZRLColors::ApplyColorSchema(expected, schema);
    image.ApplyColorSchema(schema);
    EXPECT_EQ(expected, QuadsOf(image.Pixels()));
  }
  // Any other picture is shifted as its premultiplied pixels.
  const TRGBQuad bits[] = {Px(20, 20, 100, 128)};
  TZRLImage made(bits, 1, 1);
  std::vector<TRGBQuad> expected(bits, bits + 1);
  TZRLColors::ApplyColorSchema(expected, schema);
  made.ApplyColorSchema(schema);
  EXPECT_EQ(expected, QuadsOf(made.Pixels()));
}

TEST(ZRLImage, BitmapsAndGraphicsKeepOrDropTheirAlpha) {
  const TRGBQuad semi = Px(10, 20, 100, 128), fuchsia = Px(255, 0, 255, 255), red = Px(0, 0, 255, 255);
  TZRLBitmap bitmap(2, 1, pf32bit);
  // Set before the colours are written, so semi goes in as a value that is already premultiplied;
  // its largest channel, 100, stays below its alpha of 128.
  bitmap.SetAlphaFormat(afPremultiplied);
  TRGBColors colors = {semi, red};
  zrSetBitmapColors(&bitmap, colors);

  // A 32-bit bitmap by its pixels, premultiplied; any other opaque.
  TZRLImage image;
  image.Assign(&bitmap);
  EXPECT_EQ(TZRLImageFormatBMP::Class(), image.Format());
  EXPECT_EQ(TAlphaRepresentation::Premultiplied, image.Pixels().Alpha());
  EXPECT_EQ((std::vector<TRGBQuad>{semi, red}), QuadsOf(image.Pixels()));
  bitmap.SetPixelFormat(pf24bit);
  image.Assign(&bitmap);
  // With 24 bits per pixel there is no alpha left to read, so the pixel that had alpha 128 must
  // now come out opaque.
  EXPECT_EQ(255, QuadsOf(image.Pixels())[0].rgbReserved);

  // A transparent graphic without alpha loses its key colour.
  colors = {fuchsia, red};
  zrSetBitmapColors(&bitmap, colors);
  // No key colour is named. The first pixel, fuchsia, is the one that becomes clear, with its
  // colour channels zeroed as well, while red stays opaque.
  bitmap.SetTransparent(true);
  image.LoadFromGraphic(&bitmap);
  EXPECT_EQ((std::vector<TRGBQuad>{Px(0, 0, 0, 0), red}), QuadsOf(image.Pixels()));

  // Another picture: its pixels.
  TZRLImage other;
  other.Assign(&image);
  EXPECT_EQ(QuadsOf(image.Pixels()), QuadsOf(other.Pixels()));
}

TEST(ZRLImage, CloneCopiesPixelsFormatAndSettings) {
  TPngFixture png;
  png.ColorType = PNG_COLOR_TYPE_RGBA;
  png.Rows = {1, 2, 3, 4};
  TZRLImage image;
  LoadBytes(image, MakePNG(png));
  image.SetStretchQuality(sqNearestNeighbor);
  image.SetPixelOffsetMode(ipomHalf);
  TOwned<TZRLImage> clone = image.Clone();
  EXPECT_EQ(TZRLImageFormatPNG::Class(), clone->Format());
  EXPECT_EQ(sqNearestNeighbor, clone->StretchQuality());
  EXPECT_EQ(ipomHalf, clone->PixelOffsetMode());
  EXPECT_EQ(QuadsOf(image.Pixels()), QuadsOf(clone->Pixels()));
  // Equal contents at different addresses: the clone has its own pixel buffer, so it does not
  // share storage with the source.
  EXPECT_NE(image.Pixels().Bits(), clone->Pixels().Bits());
}

}  // namespace
