// The library's picture loading any bytes: it either holds a picture of a known format (straight
// pixels for a PNG, premultiplied for the rest) that crops, resizes and saves, or raises
// EInvalidGraphic and keeps the picture it held.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzImage.h"
#include "ZRL/Graphics/ZRL.Graphics.Images.h"

namespace {
std::vector<uint8_t> BytesOf(const TZRLImage& AImage) {
  const TDecodedImage& pixels = AImage.Pixels();
  return {pixels.Bits(), pixels.Bits() + pixels.ByteCount()};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const TRGBQuad held[] = {{1, 2, 3, 255}, {0, 0, 0, 0}};
  TOwned<TZRLImage> image = MakeOwned<TZRLImage>(held, 2, 1);
  const std::vector<uint8_t> before = BytesOf(*image);
  TOwned<TReadOnlyMemoryStream> input = MakeOwned<TReadOnlyMemoryStream>(AData, static_cast<int64_t>(ASize));
  try {
    image->LoadFromStream(input.get());
  } catch (const EInvalidGraphic&) {
    FuzzCheck(BytesOf(*image) == before && image->Format() == TZRLImageFormatBMP::Class());
    return 0;
  }
  const bool png = image->Format() == TZRLImageFormatPNG::Class();
  FuzzCheck(png || image->Format() == TZRLImageFormatJPG::Class() || image->Format() == TZRLImageFormatGIF::Class() ||
            image->Format() == TZRLImageFormatBMP::Class());
  FuzzCheck(image->Pixels().Alpha() ==
            (png ? TAlphaRepresentation::Straight : TAlphaRepresentation::Premultiplied));
  FuzzCheck(image->Width() >= 1 && image->Height() >= 1 && image->Width() <= MaxImageSide &&
            image->Height() <= MaxImageSide);

  // Cropped by a pixel where it can be, then down to a small picture, then saved and read back.
  if (image->Width() > 2 && image->Height() > 2) image->Crop(TRect(1, 1, 1, 1));
  image->Resize(3, 2);
  FuzzCheck(image->Pixels().Alpha() == TAlphaRepresentation::Premultiplied);
  for (size_t i = 0; i < image->Pixels().ByteCount(); i += 4) {
    const uint8_t* q = image->Pixels().Bits() + i;
    FuzzCheck(q[0] <= q[3] && q[1] <= q[3] && q[2] <= q[3]);
  }
  TOwned<TMemoryStream> saved = MakeOwned<TMemoryStream>();
  image->SaveToStream(saved.get(), TZRLImageFormatPNG::Class());
  saved->SetPosition(0);
  TOwned<TZRLImage> reloaded = MakeOwned<TZRLImage>(saved.get());
  FuzzCheck(reloaded->Width() == 3 && reloaded->Height() == 2);
  return 0;
}
