// A bitmap loading any bytes as a BMP file: it either takes a picture (whose pixels read back the
// same after saving and loading again) or raises EInvalidGraphic and stays as it was.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzImage.h"
#include "Platform/Graphics/Graphics.h"

namespace {
std::vector<TRGBQuad> Pixels(TBitmap* ABitmap) {
  return ReadBitmapPixels(ABitmap->Handle(), ABitmap->Width(), ABitmap->Height());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TOwned<TBitmap> bitmap = MakeOwned<TBitmap>(2, 3);
  TOwned<TReadOnlyMemoryStream> input = MakeOwned<TReadOnlyMemoryStream>(AData, static_cast<int64_t>(ASize));
  try {
    bitmap->LoadFromStream(input.get());
  } catch (const EInvalidGraphic&) {
    FuzzCheck(bitmap->Width() == 2 && bitmap->Height() == 3 && bitmap->PixelFormat() == pfDevice);
    return 0;
  }
  FuzzCheck(bitmap->Width() >= 1 && bitmap->Height() >= 1 && bitmap->Width() <= MaxImageSide &&
            bitmap->Height() <= MaxImageSide);
  const std::vector<TRGBQuad> pixels = Pixels(bitmap.get());
  if (bitmap->PixelFormat() != pf32bit)
    for (const TRGBQuad& q : pixels) FuzzCheck(q.rgbReserved == 255);
  TOwned<TMemoryStream> saved = MakeOwned<TMemoryStream>();
  bitmap->SaveToStream(saved.get());
  saved->SetPosition(0);
  TOwned<TBitmap> again = MakeOwned<TBitmap>();
  again->LoadFromStream(saved.get());
  FuzzCheck(Pixels(again.get()) == pixels);
  return 0;
}
