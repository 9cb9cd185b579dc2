#pragma once
// What the decoder fuzz targets share: the first byte picks the alpha representation, the rest is
// the file.

#include <cstddef>
#include <cstdint>
#include <span>

#include "Platform/Graphics/ImageCodecs.h"

inline void FuzzCheck(bool ACondition) {
  if (!ACondition) __builtin_trap();
}

template <class D>
void FuzzDecoder(D ADecode, const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return;
  const auto alpha = AData[0] % 2 ? TAlphaRepresentation::Premultiplied : TAlphaRepresentation::Straight;
  try {
    const TDecodedImage image = ADecode(std::span(AData + 1, ASize - 1), alpha);
    FuzzCheck(image.Width() >= 1 && image.Height() >= 1 && image.Width() <= MaxImageSide &&
              image.Height() <= MaxImageSide && image.Alpha() == alpha);
    // Every pixel is readable, and premultiplied colours never exceed their alpha.
    unsigned sum = 0;
    for (size_t i = 0; i < image.ByteCount(); i += 4) {
      sum += image.Bits()[i];
      if (alpha == TAlphaRepresentation::Premultiplied)
        FuzzCheck(image.Bits()[i] <= image.Bits()[i + 3] && image.Bits()[i + 1] <= image.Bits()[i + 3] &&
                  image.Bits()[i + 2] <= image.Bits()[i + 3]);
    }
    FuzzCheck(sum != 0xFFFFFFFF);
  } catch (const EInvalidGraphic&) {
  }
}
