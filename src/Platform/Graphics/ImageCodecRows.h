#pragma once
// What the codecs share inside the layer: pixel conversions of one row and their error messages.

#include <cstdint>
#include <span>
#include <string_view>

#include "Platform/Graphics/ImageCodecs.h"

namespace ImageCodecDetail {

inline uint8_t Premultiply(uint32_t AChannel, uint32_t AAlpha) noexcept {
  return static_cast<uint8_t>((AChannel * AAlpha + 127) / 255);
}
// The straight channel of a premultiplied one; 0 under alpha 0.
inline uint8_t Unpremultiply(uint32_t AChannel, uint32_t AAlpha) noexcept {
  if (AAlpha == 0) return 0;
  const uint32_t value = (AChannel * 255u + AAlpha / 2) / AAlpha;
  return static_cast<uint8_t>(value > 255 ? 255 : value);
}

// Premultiplies AWidth BGRA pixels in place.
void PremultiplyRow(uint8_t* ARow, int32_t AWidth) noexcept;
// Premultiplies the row when the picture asks for it; decoders call it as each row is complete.
inline void FinishRow(TDecodedImage& AImage, int32_t AY) noexcept {
  if (AImage.Alpha() == TAlphaRepresentation::Premultiplied) PremultiplyRow(AImage.Row(AY), AImage.Width());
}
// Row AY with straight alpha: the picture's own row when it is straight, else unpremultiplied into
// ABuffer (Width * 4 bytes).
const uint8_t* StraightRow(const TDecodedImage& AImage, int32_t AY, uint8_t* ABuffer) noexcept;

// A device-independent bitmap without the file header: the core, info, V4 or V5 header, the colour
// table and the pixels. The pixels start APixelOffset bytes into ADib, or right after the colour
// table when it is 0. For an icon entry the header's height is doubled and a 1-bit AND mask follows
// the pixels; it makes pixels transparent when the entry has no alpha of its own.
TDecodedImage DecodeDIB(std::span<const uint8_t> ADib, uint64_t APixelOffset, bool AIcon, TAlphaRepresentation AAlpha);

// EInvalidGraphic 'The %s picture cannot be read: %s.' (the format's short name and the cause).
[[noreturn]] void RaiseDecodeError(std::u16string_view AFormat, std::u16string_view ACause);
[[noreturn]] void RaiseDecodeError(std::u16string_view AFormat, const char* ACause);
// EInvalidGraphic 'The %s picture cannot be written: %s.'
[[noreturn]] void RaiseEncodeError(std::u16string_view AFormat, const char* ACause);

}  // namespace ImageCodecDetail
