/*
 * Feeds TSmartPicture encoded files and decoded pixels, and checks that it keeps them with
 * straight alpha through saving, comparing, copying, drawing and handing over. Much of the input
 * comes from one 4 by 2 sample: Encoded turns it into a rewound stream for LoadFromStream, while
 * SetImage takes it without a codec. Results are compared byte for byte by SamePixels, or read
 * back from a bitmap by Pixels where a canvas is involved. Where a test counts OnChange calls, it
 * sets the handler after the picture has its first content, unless that first change is itself
 * under test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Graphics/SmartPicture.h"
#include "Support/ExpectRaises.h"
#include "Support/TempFolder.h"

namespace {

// Four pixels a row, blue green red alpha: opaque, semi-transparent, nearly and fully transparent.
TDecodedImage Sample() {
  // The bytes are stored as given, with no conversion, because the image is declared Straight.
  TDecodedImage image(4, 2, TAlphaRepresentation::Straight, MimeTypePNG);
  // The pixel {9, 8, 7, 0} has a colour under alpha 0. Any path that premultiplied on the way
  // would turn that colour to 0 and fail the byte comparison.
  const uint8_t pixels[8][4] = {{10, 20, 30, 255}, {200, 100, 50, 128}, {255, 0, 0, 1}, {9, 8, 7, 0},
                                {0, 0, 0, 255},    {255, 255, 255, 64}, {1, 2, 3, 254}, {77, 66, 55, 33}};
  // Eight pixels of four bytes are 32 bytes, exactly 4 * 2 * 4 of the image; table and image size
  // must change together.
  std::memcpy(image.Bits(), pixels, sizeof pixels);
  return image;
}

// The caller owns the result. A temporary lives to the end of the full expression, so
// Encoded(...).get() may be passed to a call but not kept after it.
TOwned<TMemoryStream> Encoded(const TDecodedImage& AImage, void (*AEncode)(const TDecodedImage&, TStream*)) {
  TOwned<TMemoryStream> stream = MakeOwned<TMemoryStream>();
  AEncode(AImage, stream.get());
  // Writing leaves the position behind the last byte and LoadFromStream reads from the position
  // on, so without this it would find nothing.
  stream->SetPosition(0);
  return stream;
}

// Fixes the bit count so that the encoder fits the two-argument pointer Encoded takes. At 24 bits
// there is no alpha, so only an opaque image comes back equal.
void EncodeBMP24(const TDecodedImage& AImage, TStream* AStream) { EncodeBMP(AImage, AStream, 24); }

// The sizes are compared first because memcmp reads A.ByteCount() bytes from both images, which
// stays inside B only when they agree. MIME type and alpha representation take no part.
bool SamePixels(const TDecodedImage& A, const TDecodedImage& B) {
  return A.Width() == B.Width() && A.Height() == B.Height() && std::memcmp(A.Bits(), B.Bits(), A.ByteCount()) == 0;
}

// The length is given explicitly: encoded data may hold zero bytes, and a string built from the
// pointer alone would end at the first.
std::string Bytes(TMemoryStream* AStream) {
  return std::string(static_cast<const char*>(AStream->Memory()), static_cast<size_t>(AStream->Size()));
}

std::vector<TRGBQuad> Pixels(TBitmap* ABitmap) {
  return ReadBitmapPixels(ABitmap->Handle(), ABitmap->Width(), ABitmap->Height());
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
  // Saving has moved the position to the end; the second picture must start at the signature.
  saved.SetPosition(0);
  TOwned<TSmartPicture> again = MakeOwned<TSmartPicture>();
  again->LoadFromStream(&saved);
  EXPECT_TRUE(SamePixels(again->Image(), sample));
  EXPECT_TRUE(again->Equals(picture.get()));
}

TEST(SmartPicture, ReadsJpegAndBmpBySignature) {
  TDecodedImage opaque = Sample();
  // Byte 3 of each pixel is its alpha, so i runs 3, 7, up to 31. Neither JPEG nor a 24-bit BMP
  // stores alpha, so only an opaque source can be compared afterwards.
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
    // The hex escape ends before the P, which is no hex digit, so four bytes are compared: 0x89,
    // P, N and G.
    EXPECT_EQ(std::memcmp(saved.Memory(), "\x89PNG", 4), 0);
  }
  // Pixels are compared for BMP alone; JPEG is lossy, so the loop above checks only its type and
  // size.
  TOwned<TSmartPicture> bmp = MakeOwned<TSmartPicture>();
  bmp->LoadFromStream(Encoded(opaque, EncodeBMP24).get());
  EXPECT_TRUE(SamePixels(bmp->Image(), opaque));
}

TEST(SmartPicture, ABadFileLeavesThePictureAsItWas) {
  TOwned<TSmartPicture> picture = MakeOwned<TSmartPicture>();
  picture->LoadFromStream(Encoded(Sample(), EncodePNG).get());
  int changes = 0;
  // Set after the good load, so a count above 0 can only come from a load that failed.
  picture->OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
  // Four ways to fail: the signature of another format, a PNG signature with nonsense behind it,
  // text without a signature, and no bytes at all. The second gets past recognition and must fail
  // while decoding.
  for (const std::string& bytes : {std::string("GIF89a and the rest"), std::string("\x89PNG\r\n\x1a\n broken"),
                                   std::string("nothing"), std::string()}) {
    TOwned<TReadOnlyMemoryStream> stream =
        MakeOwned<TReadOnlyMemoryStream>(bytes.data(), static_cast<int64_t>(bytes.size()));
    EXPECT_THROW(picture->LoadFromStream(stream.get()), EInvalidGraphic) << bytes;
    // Checked after each failure, since a decoder writing straight into the held image would
    // already have spoilt it.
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
  // Index 7 is 1 * 4 + 3, the second pixel's alpha: 128 ^ 1 gives 129, a difference of one step.
  changed.Bits()[7] ^= 1;  // the alpha of one pixel
  b->SetImage(changed);
  EXPECT_FALSE(a->Equals(b.get()));
  // 2 by 4 and 4 by 2 both take 32 bytes, so equality has to look at width and height, not at the
  // byte count.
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
  // Assigning null empties the picture and counts as a change of its own.
  target->Assign(nullptr);
  EXPECT_TRUE(target->Empty());
  EXPECT_EQ(changes, 2);
  TOwned<TPersistent> other = MakeOwned<TPersistent>();
  // A class that cannot be converted is refused before anything is announced: the count stays at
  // 2.
  EXPECT_THROW(target->Assign(other.get()), EConvertError);
  EXPECT_EQ(changes, 2);
}

TEST(SmartPicture, AnEmptyPictureHasNoPngForm) {
  TOwned<TSmartPicture> picture = MakeOwned<TSmartPicture>();
  TMemoryStream stream;
  EXPECT_THROW(picture->SaveToStream(&stream), EInvalidGraphic);
  // The refusal comes before the first byte, so no partial file is left in the stream.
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
  // Straight colour is colour * 255 / alpha, rounded: 50 * 255 / 128 = 99.6 gives 100, 64 gives
  // 127.5 and so 128, 100 gives 199.2 and so 199. Alpha itself stays 128.
  EXPECT_EQ(bits[0], 100);
  EXPECT_EQ(bits[1], 128);
  EXPECT_EQ(bits[2], 199);
  EXPECT_EQ(bits[3], 128);
}

TEST(SmartPicture, IsThePictureClassOfPngFiles) {
  EXPECT_EQ(TPicture::GraphicClassOf(u"PNG"), TSmartPicture::StaticClass());
  EXPECT_EQ(TPicture::GraphicClassOf(u"png"), TSmartPicture::StaticClass());

  TTempFolder folder;
  const std::string png = Bytes(Encoded(Sample(), EncodePNG).get());
  WriteFile(folder.Path() / "logo.Png", png);
  TOwned<TPicture> picture = MakeOwned<TPicture>();
  picture->LoadFromFile(folder.File(u"logo.Png"));
  // An assertion that ends the test, because the static_cast below is valid only for this class.
  ASSERT_TRUE(Is<TSmartPicture>(picture->Graphic()));
  EXPECT_EQ(picture->Width(), 4);
  EXPECT_EQ(picture->Height(), 2);
  EXPECT_TRUE(SamePixels(static_cast<TSmartPicture*>(picture->Graphic())->Image(), Sample()));

  // The holder's copy is a smart picture too, and saves the same file.
  TOwned<TPicture> copy = MakeOwned<TPicture>();
  copy->Assign(picture.get());
  ASSERT_TRUE(Is<TSmartPicture>(copy->Graphic()));
  copy->SaveToFile(folder.File(u"copy.png"));
  // Whole files are compared, so saving the copy must give the very bytes EncodePNG gave for the
  // sample.
  EXPECT_EQ(FileContent(folder.Path() / "copy.png"), png);
  // Its size is the file's.
  ExpectRaises<ENotSupportedException>([&] { copy->Graphic()->SetSize(1, 1); },
                                       u"Cannot change the size of a TSmartPicture");
}

TEST(SmartPicture, DrawsOnACanvasBlendedByItsAlpha) {
  TOwned<TSmartPicture> picture = MakeOwned<TSmartPicture>();
  picture->SetImage(Sample());
  TOwned<TBitmap> target = MakeOwned<TBitmap>();
  target->SetPixelFormat(pf32bit);
  target->SetSize(8, 4);
  const TRGBQuad ground{40, 80, 120, 255};
  // TColor holds red in the low byte and blue in the third, the reverse of TRGBQuad: red 120,
  // green 80 and blue 40 make 0x285078.
  target->Canvas()->Brush()->SetColor(TColor(ground.rgbRed | ground.rgbGreen << 8 | ground.rgbBlue << 16));
  target->Canvas()->FillRect(TRect(0, 0, 8, 4));

  // Through the graphic's own interface, stretched to twice its size: each pixel covers two by two.
  TGraphic* graphic = picture.get();
  target->Canvas()->StretchDraw(TRect(0, 0, 8, 4), graphic);

  const std::vector<TRGBQuad> pixels = Pixels(target.get());
  const TDecodedImage sample = Sample();
  const uint8_t* source = sample.Bits();
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      // Halving the target's coordinates finds the source pixel: x 5, y 3 gives (1 * 4 + 2) * 4 =
      // 24, the pixel {1, 2, 3, 254}.
      const uint8_t* s = source + ((y / 2) * 4 + x / 2) * 4;
      const uint32_t a = s[3];
      const TRGBQuad& p = pixels[static_cast<size_t>(y) * 8 + x];
      const uint8_t got[3] = {p.rgbBlue, p.rgbGreen, p.rgbRed};
      const uint8_t under[3] = {ground.rgbBlue, ground.rgbGreen, ground.rgbRed};
      for (int c = 0; c < 3; ++c) {
        // Adding 127 before the division rounds to the nearest. For the second pixel's blue: (200
        // * 128 + 40 * 127 + 127) / 255 = 120.
        const int expected = static_cast<int>((s[c] * a + under[c] * (255 - a) + 127) / 255);
        // Opaque and clear pixels are exact; the blend of the others may round either way.
        EXPECT_LE(std::abs(got[c] - expected), a == 0 || a == 255 ? 0 : 1) << x << "," << y << " channel " << c;
      }
      // The target stays opaque whatever the source's alpha, even under the fully transparent
      // pixel.
      EXPECT_EQ(p.rgbReserved, 255);
    }

  // An empty picture draws nothing.
  const std::vector<TRGBQuad> before = Pixels(target.get());
  picture->Clear();
  picture->Draw(target->Canvas(), TRect(0, 0, 8, 4));
  const std::vector<TRGBQuad> after = Pixels(target.get());
  EXPECT_EQ(std::memcmp(before.data(), after.data(), before.size() * sizeof(TRGBQuad)), 0);
}

TEST(SmartPicture, ReadsTheRestOfAMemoryStreamInPlace) {
  TOwned<TMemoryStream> png = Encoded(Sample(), EncodePNG);
  TMemoryStream stream;
  stream.WriteBuffer("abc", 3);
  png->SaveToStream(&stream);
  // The three bytes before the PNG must not be seen: the picture starts at the position, not at
  // the start of the memory.
  stream.SetPosition(3);
  TOwned<TSmartPicture> picture = MakeOwned<TSmartPicture>();
  picture->LoadFromStream(&stream);
  EXPECT_TRUE(SamePixels(picture->Image(), Sample()));
  EXPECT_EQ(stream.Position(), stream.Size());
  // Past the end there is nothing to read.
  stream.SetPosition(stream.Size() + 5);
  // The position is 5 past the end, so the count of bytes left would be -5; it has to be treated
  // as no data, not as a huge length.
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
  // A second take finds nothing to hand over: it returns an empty image and, as nothing changed,
  // does not call OnChange.
  EXPECT_TRUE(picture->TakeImage().Empty());
  EXPECT_EQ(changes, 1);
}
