#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/Graphics/SmartPicture.h"
#include "Support/ExpectRaises.h"

namespace {

// Four pixels a row, blue green red alpha: opaque, semi-transparent, nearly and fully transparent.
TDecodedImage Sample() {
  TDecodedImage image(4, 2, TAlphaRepresentation::Straight, MimeTypePNG);
  const uint8_t pixels[8][4] = {{10, 20, 30, 255}, {200, 100, 50, 128}, {255, 0, 0, 1}, {9, 8, 7, 0},
                                {0, 0, 0, 255},    {255, 255, 255, 64}, {1, 2, 3, 254}, {77, 66, 55, 33}};
  std::memcpy(image.Bits(), pixels, sizeof pixels);
  return image;
}

TOwned<TMemoryStream> Encoded(const TDecodedImage& AImage, void (*AEncode)(const TDecodedImage&, TStream*)) {
  TOwned<TMemoryStream> stream = MakeOwned<TMemoryStream>();
  AEncode(AImage, stream.get());
  stream->SetPosition(0);
  return stream;
}

void EncodeBMP24(const TDecodedImage& AImage, TStream* AStream) { EncodeBMP(AImage, AStream, 24); }

bool SamePixels(const TDecodedImage& A, const TDecodedImage& B) {
  return A.Width() == B.Width() && A.Height() == B.Height() && std::memcmp(A.Bits(), B.Bits(), A.ByteCount()) == 0;
}

}  // namespace

TEST(SmartPicture, KeepsStraightPixelsThroughReadAndWrite) {
  const TDecodedImage sample = Sample();
  TOwned<TSmartPicture> picture = MakeOwned<TSmartPicture>();
  picture->LoadFromStream(Encoded(sample, EncodePNG).get());
  EXPECT_EQ(picture->Width(), 4);
  EXPECT_EQ(picture->Height(), 2);
  EXPECT_EQ(picture->MimeType(), MimeTypePNG);
  EXPECT_TRUE(SamePixels(picture->Image(), sample));

  TMemoryStream saved;
  picture->SaveToStream(&saved);
  saved.SetPosition(0);
  TOwned<TSmartPicture> again = MakeOwned<TSmartPicture>();
  again->LoadFromStream(&saved);
  EXPECT_TRUE(SamePixels(again->Image(), sample));
  EXPECT_TRUE(again->Equals(picture.get()));
}

TEST(SmartPicture, ReadsJpegAndBmpBySignature) {
  TDecodedImage opaque = Sample();
  for (size_t i = 3; i < opaque.ByteCount(); i += 4) opaque.Bits()[i] = 255;
  struct TCase {
    void (*Encode)(const TDecodedImage&, TStream*);
    std::u16string_view MimeType;
  };
  for (const TCase& c : {TCase{EncodeJPEG, MimeTypeJPEG}, TCase{EncodeBMP24, MimeTypeBMP}}) {
    TOwned<TSmartPicture> picture = MakeOwned<TSmartPicture>();
    picture->LoadFromStream(Encoded(opaque, c.Encode).get());
    EXPECT_EQ(picture->MimeType(), c.MimeType);
    EXPECT_EQ(picture->Width(), 4);
    EXPECT_EQ(picture->Height(), 2);
    // Written again, it is a PNG.
    TMemoryStream saved;
    picture->SaveToStream(&saved);
    EXPECT_EQ(std::memcmp(saved.Memory(), "\x89PNG", 4), 0);
  }
  TOwned<TSmartPicture> bmp = MakeOwned<TSmartPicture>();
  bmp->LoadFromStream(Encoded(opaque, EncodeBMP24).get());
  EXPECT_TRUE(SamePixels(bmp->Image(), opaque));
}

TEST(SmartPicture, ABadFileLeavesThePictureAsItWas) {
  TOwned<TSmartPicture> picture = MakeOwned<TSmartPicture>();
  picture->LoadFromStream(Encoded(Sample(), EncodePNG).get());
  int changes = 0;
  picture->OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
  for (const std::string& bytes : {std::string("GIF89a and the rest"), std::string("\x89PNG\r\n\x1a\n broken"),
                                   std::string("nothing"), std::string()}) {
    TOwned<TReadOnlyMemoryStream> stream =
        MakeOwned<TReadOnlyMemoryStream>(bytes.data(), static_cast<int64_t>(bytes.size()));
    EXPECT_THROW(picture->LoadFromStream(stream.get()), EInvalidGraphic) << bytes;
    EXPECT_TRUE(SamePixels(picture->Image(), Sample()));
  }
  EXPECT_EQ(changes, 0);
}

TEST(SmartPicture, EqualityIsPixelExact) {
  TOwned<TSmartPicture> a = MakeOwned<TSmartPicture>();
  TOwned<TSmartPicture> b = MakeOwned<TSmartPicture>();
  EXPECT_TRUE(a->Equals(b.get()));  // both empty
  a->SetImage(Sample());
  EXPECT_FALSE(a->Equals(b.get()));
  EXPECT_FALSE(b->Equals(a.get()));
  b->SetImage(Sample());
  EXPECT_TRUE(a->Equals(b.get()));
  TDecodedImage changed = Sample();
  changed.Bits()[7] ^= 1;  // the alpha of one pixel
  b->SetImage(changed);
  EXPECT_FALSE(a->Equals(b.get()));
  b->SetImage(TDecodedImage(2, 4, TAlphaRepresentation::Straight, MimeTypePNG));
  a->SetImage(TDecodedImage(4, 2, TAlphaRepresentation::Straight, MimeTypePNG));
  EXPECT_FALSE(a->Equals(b.get()));
  EXPECT_FALSE(a->Equals(nullptr));
}

TEST(SmartPicture, AssignCopiesAndTellsOfEveryChange) {
  TOwned<TSmartPicture> source = MakeOwned<TSmartPicture>();
  source->SetImage(Sample());
  TOwned<TSmartPicture> target = MakeOwned<TSmartPicture>();
  int changes = 0;
  target->OnChange = TNotifyEvent::FromCallable([&](TObject* ASender) {
    EXPECT_EQ(ASender, target.get());
    ++changes;
  });
  target->Assign(source.get());
  EXPECT_TRUE(target->Equals(source.get()));
  EXPECT_EQ(changes, 1);
  target->Assign(nullptr);
  EXPECT_TRUE(target->Empty());
  EXPECT_EQ(changes, 2);
  TOwned<TPersistent> other = MakeOwned<TPersistent>();
  EXPECT_THROW(target->Assign(other.get()), EConvertError);
  EXPECT_EQ(changes, 2);
}

TEST(SmartPicture, AnEmptyPictureHasNoPngForm) {
  TOwned<TSmartPicture> picture = MakeOwned<TSmartPicture>();
  TMemoryStream stream;
  EXPECT_THROW(picture->SaveToStream(&stream), EInvalidGraphic);
  EXPECT_EQ(stream.Size(), 0);
}

TEST(SmartPicture, PremultipliedPixelsAreKeptStraight) {
  TDecodedImage premultiplied(1, 1, TAlphaRepresentation::Premultiplied, MimeTypePNG);
  const uint8_t pixel[4] = {50, 64, 100, 128};
  std::memcpy(premultiplied.Bits(), pixel, 4);
  TOwned<TSmartPicture> picture = MakeOwned<TSmartPicture>();
  picture->SetImage(premultiplied);
  const uint8_t* bits = picture->Image().Bits();
  EXPECT_EQ(picture->Image().Alpha(), TAlphaRepresentation::Straight);
  EXPECT_EQ(bits[0], 100);
  EXPECT_EQ(bits[1], 128);
  EXPECT_EQ(bits[2], 199);
  EXPECT_EQ(bits[3], 128);
}

TEST(SmartPicture, ReadsTheRestOfAMemoryStreamInPlace) {
  TOwned<TMemoryStream> png = Encoded(Sample(), EncodePNG);
  TMemoryStream stream;
  stream.WriteBuffer("abc", 3);
  png->SaveToStream(&stream);
  stream.SetPosition(3);
  TOwned<TSmartPicture> picture = MakeOwned<TSmartPicture>();
  picture->LoadFromStream(&stream);
  EXPECT_TRUE(SamePixels(picture->Image(), Sample()));
  EXPECT_EQ(stream.Position(), stream.Size());
  // Past the end there is nothing to read.
  stream.SetPosition(stream.Size() + 5);
  EXPECT_THROW(picture->LoadFromStream(&stream), EInvalidGraphic);
}

TEST(SmartPicture, TakeImageHandsThePixelsOverAndEmptiesThePicture) {
  TOwned<TSmartPicture> picture = MakeOwned<TSmartPicture>();
  picture->SetImage(Sample());
  int changes = 0;
  picture->OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
  const TDecodedImage taken = picture->TakeImage();
  EXPECT_TRUE(SamePixels(taken, Sample()));
  EXPECT_TRUE(picture->Empty());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(picture->TakeImage().Empty());
  EXPECT_EQ(changes, 1);
}
