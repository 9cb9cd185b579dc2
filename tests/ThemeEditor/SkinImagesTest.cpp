#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/ClipboardFormats.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/Windows/Clipboard.h"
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

// Copy puts the picture on the clipboard as a bitmap at once and hands its PNG bytes back, for the
// caller to place: both decode to the picture's pixels, semi-transparent ones included.
TEST(SkinImages, ClipboardExportOffersABitmapAndThePNG) {
  TDecodedImage atlas(9, 5, TAlphaRepresentation::Straight, MimeTypePNG);
  for (size_t i = 0; i < atlas.ByteCount(); ++i) atlas.Bits()[i] = static_cast<uint8_t>(i * 37 + (i % 4 == 3 ? 1 : 0));
  TOwned<TKVXSmartImage> image = MakeOwned<TKVXSmartImage>();
  image->SetImage(atlas);

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  uint16_t format = 0;
  HGLOBAL data = nullptr;
  image->SaveToClipboardFormat(format, data);
  EXPECT_EQ(format, RegisterClipboardFormat(u"PNG"));
  ASSERT_NE(SetClipboardData(format, data), nullptr);
  CloseClipboard();

  ASSERT_TRUE(OpenClipboard(nullptr));
  for (const uint16_t offered : {RegisterClipboardFormat(u"PNG"), CF_BITMAP}) {
    SCOPED_TRACE(offered);
    ASSERT_TRUE(IsClipboardFormatAvailable(offered));
    TOwned<TKVXSmartImage> pasted = MakeOwned<TKVXSmartImage>();
    pasted->LoadFromClipboardFormat(offered, GetClipboardData(offered));
    EXPECT_TRUE(pasted->Equals(image.get()));
  }
  CloseClipboard();

  // A picture read from another format has no PNG bytes to hand: the bitmap comes back instead.
  TOwned<TBytesStream> bmp = MakeOwned<TBytesStream>();
  EncodeBMP(atlas, bmp.get(), 32);
  bmp->SetPosition(0);
  TOwned<TKVXSmartImage> fromBitmap = MakeOwned<TKVXSmartImage>();
  fromBitmap->LoadFromStream(bmp.get());
  fromBitmap->SaveToClipboardFormat(format, data);
  EXPECT_EQ(format, CF_BITMAP);
  GlobalFree(data);
  // With the clipboard closed the bitmap has nowhere to go, and is let go (the leak check sees it).
  image->SaveToClipboardFormat(format, data);
  GlobalFree(data);
  // And an empty picture has nothing to offer.
  EXPECT_THROW(MakeOwned<TKVXSmartImage>()->SaveToClipboardFormat(format, data), EInvalidGraphic);
}
