/*
 * Draws shapes through a picture's device context and checks the bytes that come back from its
 * image. Pixels are four bytes in the order blue, green, red, alpha, with the colours
 * premultiplied. Smooth edges come from drawing large and reducing, since a shape filled directly
 * covers its pixels fully or not at all. The last test takes such a reduced picture through PNG
 * and back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Graphics/Colors.h"
#include "Support/ExpectRaises.h"
#include "gen/GeneratedPicture.h"

namespace {

const uint8_t* Pixel(const TDecodedImage& AImage, int32_t X, int32_t Y) { return AImage.Row(Y) + X * 4; }

// The right and bottom edges are exclusive once filled: Box(2, 2, 6, 6) covers pixels 2 to 5 each
// way.
std::vector<TPoint> Box(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) {
  return {{ALeft, ATop}, {ARight, ATop}, {ARight, ABottom}, {ALeft, ABottom}};
}

}  // namespace

TEST(GeneratedPicture, StartsClearAndFillsShapesOpaqueWithoutAnOutline) {
  TOwned<TGeneratedPicture> picture = MakeOwned<TGeneratedPicture>(8, 8);
  const TDecodedImage clear = picture->Image();
  for (size_t i = 0; i < clear.ByteCount(); ++i) ASSERT_EQ(clear.Bits()[i], 0) << i;

  FillShape(picture->DC(), Box(2, 2, 6, 6), RGB(200, 100, 50));
  const TDecodedImage image = picture->Image();
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
      const uint8_t* p = Pixel(image, x, y);
      EXPECT_EQ(p[0], inside ? 50 : 0) << x << "," << y;
      EXPECT_EQ(p[1], inside ? 100 : 0) << x << "," << y;
      EXPECT_EQ(p[2], inside ? 200 : 0) << x << "," << y;
      EXPECT_EQ(p[3], inside ? 255 : 0) << x << "," << y;
    }
}

TEST(GeneratedPicture, ReducedSmoothsEdgesAndKeepsSolidAreas) {
  TOwned<TGeneratedPicture> large = MakeOwned<TGeneratedPicture>(16, 8);
  // The left half solid; in the right half, a block half covered.
  FillShape(large->DC(), Box(0, 0, 8, 8), RGB(255, 255, 255));
  // Reduced by 4, pixel (3, 0) is made from columns 12 to 15 and rows 0 to 3. This box fills 8 of
  // those 16 pixels, so the alpha should be near 128; the bounds below leave room for the filter.
  FillShape(large->DC(), Box(12, 0, 14, 4), RGB(255, 255, 255));
  TOwned<TGeneratedPicture> small = large->Reduced(4);
  ASSERT_EQ(small->Width(), 4);
  ASSERT_EQ(small->Height(), 2);
  const TDecodedImage image = small->Image();
  EXPECT_EQ(Pixel(image, 0, 0)[3], 255);
  EXPECT_EQ(Pixel(image, 0, 1)[3], 255);
  const uint8_t* edge = Pixel(image, 3, 0);
  EXPECT_GT(edge[3], 64);
  EXPECT_LT(edge[3], 192);
  EXPECT_EQ(edge[0], edge[3]);  // white, premultiplied

  // Neither 16 nor 8 divides by 3.
  ExpectRaises<EArgumentOutOfRangeException>([&] { large->Reduced(3); },
                                             u"A picture of 16x8 pixels cannot be reduced 3 times.");
  ExpectRaises<EArgumentOutOfRangeException>([&] { large->Reduced(0); },
                                             u"A picture of 16x8 pixels cannot be reduced 0 times.");
  ExpectRaises<EArgumentOutOfRangeException>([] { TGeneratedPicture(0, 4); },
                                             u"A picture of 0x4 pixels cannot be drawn.");
}

TEST(GeneratedPicture, ItsPngHoldsItsPixels) {
  TOwned<TGeneratedPicture> large = MakeOwned<TGeneratedPicture>(32, 32);
  // Curved outlines leave partly covered pixels after the reduction, which the alpha count below
  // relies on.
  FillShape(large->DC(), RingSegment({16, 16}, 6, 14, -60, 200), RGB(30, 160, 90));
  FillShape(large->DC(), RoundedRectangle(TRect(2, 2, 30, 12), 4), RGB(250, 20, 120));
  TOwned<TGeneratedPicture> picture = large->Reduced(2);
  const TBytes png = picture->EncodePNG();
  // Decoded premultiplied to match Image(); with straight alpha the colours of partly clear pixels
  // would differ.
  const TDecodedImage decoded = DecodePNG(png, TAlphaRepresentation::Premultiplied);
  const TDecodedImage image = picture->Image();
  ASSERT_EQ(decoded.Width(), 16);
  ASSERT_EQ(decoded.Height(), 16);
  int32_t partial = 0;
  for (size_t i = 0; i < image.ByteCount(); ++i) {
    EXPECT_EQ(decoded.Bits()[i], image.Bits()[i]) << i;
    // Every fourth byte, from index 3, is an alpha.
    if (i % 4 == 3 && image.Bits()[i] != 0 && image.Bits()[i] != 255) ++partial;
  }
  EXPECT_GT(partial, 0);  // the edges are smooth, and survive the file
  EXPECT_EQ(picture->EncodePNG(), png);
}
