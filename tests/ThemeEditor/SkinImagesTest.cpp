#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "Platform/System/ClassRegistry.h"
#include "ThemeEditor/KVX.Skin.Images.h"

namespace {

TDecodedImage Pixels(const std::vector<std::array<uint8_t, 4>>& APixels) {
  TDecodedImage image(static_cast<int32_t>(APixels.size()), 1, TAlphaRepresentation::Straight, MimeTypePNG);
  std::memcpy(image.Bits(), APixels.data(), image.ByteCount());
  return image;
}

}  // namespace

TEST(SkinImages, IsGrayscale) {
  struct TCase {
    std::vector<std::array<uint8_t, 4>> Pixels;  // blue, green, red, alpha
    bool Grayscale;
  };
  const TCase cases[] = {
      {{{0, 0, 0, 255}, {128, 128, 128, 10}, {255, 255, 255, 0}}, true},
      {{{0, 0, 0, 255}, {10, 10, 11, 255}}, false},
      {{{10, 11, 10, 255}}, false},
      {{{200, 0, 0, 0}}, false},  // a transparent pixel's colour counts too
  };
  for (const TCase& c : cases) {
    TOwned<TKVXSmartImage> image = MakeOwned<TKVXSmartImage>();
    image->SetImage(Pixels(c.Pixels));
    EXPECT_EQ(image->IsGrayscale(), c.Grayscale);
  }
  EXPECT_TRUE(MakeOwned<TKVXSmartImage>()->IsGrayscale());
}

TEST(SkinImages, ASemiTransparentAtlasIsSavedPixelForPixel) {
  TDecodedImage atlas(16, 16, TAlphaRepresentation::Straight, MimeTypePNG);
  for (size_t i = 0; i < atlas.ByteCount(); ++i) atlas.Bits()[i] = static_cast<uint8_t>(i * 7 + i / 4);
  TOwned<TKVXSmartImage> image = MakeOwned<TKVXSmartImage>();
  image->SetImage(atlas);
  TMemoryStream saved;
  image->SaveToStream(&saved);
  saved.SetPosition(0);
  TOwned<TKVXSmartImage> again = MakeOwned<TKVXSmartImage>();
  again->LoadFromStream(&saved);
  EXPECT_TRUE(again->Equals(image.get()));
  EXPECT_EQ(std::memcmp(again->Image().Bits(), atlas.Bits(), atlas.ByteCount()), 0);
}

TEST(SkinImages, TheClassIsFoundByName) { EXPECT_EQ(FindClass(u"TKVXSmartImage"), TKVXSmartImage::StaticClass()); }
