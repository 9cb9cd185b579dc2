#include "ThemeEditor/KVX.Skin.Images.h"

ZRL_IMPLEMENT_CLASS(TKVXSmartImage)

bool TKVXSmartImage::IsGrayscale() const noexcept {
  const TDecodedImage& image = Image();
  if (image.Empty()) return true;
  // An HSL saturation above 0 is exactly a pixel whose channels differ.
  const uint8_t* pixel = image.Bits();
  const uint8_t* const end = pixel + image.ByteCount();
  for (; pixel != end; pixel += 4)
    if (pixel[0] != pixel[1] || pixel[1] != pixel[2]) return false;
  return true;
}
