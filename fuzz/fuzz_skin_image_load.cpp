// A skin image loading any bytes (its own stream, the legacy layouts, or a picture file), then
// reading every pixel it claims, its frame states and alpha, and writing itself. A load may stop
// with the stream's, the format's or the picture decoder's errors, and inflating damaged pixels with
// zlib's or the format's error, never crash. What it holds afterwards writes a stream that reads
// back to the same stream.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Classes/ZLib.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"

namespace {
std::string StreamOf(TZRLSkinImage& AImage) {
  TMemoryStream stream;
  AImage.SaveToStream(&stream);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

void TouchPixels(TZRLSkinImage& AImage) {
  TRGBQuad q{};
  const int64_t count = int64_t{AImage.Width()} * AImage.Height();
  Check(AImage.GetPixel(0, 0, q) == (count > 0));
  if (count > 0) {
    Check(AImage.GetPixel(AImage.Width() - 1, AImage.Height() - 1, q));
    Check(!AImage.GetPixel(AImage.Width(), AImage.Height() - 1, q));
    (void)AImage.HasAlpha();
  }
  Check(!AImage.GetPixel(-1, 0, q));
  for (int32_t i = 0; i < AImage.FrameCount(); ++i) {
    (void)AImage.GetFrameInfo(i);
    (void)AImage.GetFrameContentInfo(i);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
  try {
    TReadOnlyMemoryStream stream(AData, static_cast<int64_t>(ASize));
    image->LoadFromStream(&stream);
  } catch (const EZRLSkinImageException&) {
  } catch (const EReadError&) {
  } catch (const EInvalidGraphic&) {
  }
  Check(image->FrameCount() >= 1 && image->Width() >= 0 && image->Height() >= 0);
  Check(image->Empty() == (image->Width() == 0 || image->Height() == 0));

  try {
    TouchPixels(*image);
  } catch (const EZDecompressionError&) {
    Check(!image->IsDormant());
  } catch (const EZRLSkinImageException&) {
    Check(!image->IsDormant());
  }
  // Damaged pixels are gone after the first error: the picture reads as blank from here on.
  TouchPixels(*image);

  const std::string first = StreamOf(*image);
  TOwned<TZRLSkinImage> back = MakeOwned<TZRLSkinImage>();
  TReadOnlyMemoryStream saved(first.data(), static_cast<int64_t>(first.size()));
  back->LoadFromStream(&saved);
  Check(back->Width() == image->Width() && back->Height() == image->Height());
  Check(StreamOf(*back) == first);
  return 0;
}
