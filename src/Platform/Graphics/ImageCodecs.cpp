/*
 * Holds what the picture formats share: size limits, the pixel buffer of TDecodedImage, alpha
 * conversion of rows, error messages and the codec table. DecodeImage chooses a codec by the
 * data's leading bytes and FindImageCodec by MIME type, both from kCodecs. Pixels take four bytes
 * with alpha in the last, and the row functions and the opacity scan rely on that. Refused
 * pictures raise EInvalidGraphic, while a buffer that cannot be allocated raises std::bad_alloc.
 */
#include "Platform/Graphics/ImageCodecs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Graphics/ImageCodecRows.h"
#include "Platform/System/Format.h"
#include "Platform/System/StringUtils.h"
#include "Platform/System/Unicode.h"

void CheckImageSize(std::u16string_view AFormat, int64_t AWidth, int64_t AHeight) {
  // The sides are tested before their product, so huge sizes from a header are refused without
  // being multiplied.
  if (AWidth < 1 || AHeight < 1 || AWidth > MaxImageSide || AHeight > MaxImageSide || AWidth * AHeight > MaxImagePixels)
    throw EInvalidGraphic(
        Format(u"The %s picture is %dx%d pixels; pictures must be 1 to %d pixels on each side and %d pixels at most.",
               {AFormat, AWidth, AHeight, MaxImageSide, MaxImagePixels}));
}

// AMostPixels is the caller's bound on what the data could hold; ABytes serves only the message.
// The product must fit 64 bits, which sizes that have passed CheckImageSize ensure.
void CheckImageBacked(std::u16string_view AFormat, int64_t AWidth, int64_t AHeight, size_t ABytes, int64_t AMostPixels) {
  if (AWidth * AHeight > AMostPixels)
    throw EInvalidGraphic(Format(u"The %s picture claims %dx%d pixels, more than its %d bytes can hold.",
                                 {AFormat, AWidth, AHeight, static_cast<int64_t>(ABytes)}));
}

TDecodedImage::TDecodedImage(int32_t AWidth, int32_t AHeight, TAlphaRepresentation AAlpha,
                             std::u16string_view AMimeType)
    : FWidth(AWidth), FHeight(AHeight), FAlpha(AAlpha), FMimeType(AMimeType) {
  // Comes before the allocation, so a refused size costs no memory. The message names the MIME
  // type as the format.
  CheckImageSize(AMimeType, AWidth, AHeight);
  // Zeroed by the system as the pages are first touched: a picture refused part way through its
  // rows has cost only the rows it reached.
  FBits.reset(static_cast<uint8_t*>(std::calloc(ByteCount(), 1)));
  if (!FBits) throw std::bad_alloc();
}

TDecodedImage::TDecodedImage(const TDecodedImage& AOther)
    : FWidth(AOther.FWidth), FHeight(AOther.FHeight), FAlpha(AOther.FAlpha), FMimeType(AOther.FMimeType) {
  if (AOther.FBits) {
    // The copy overwrites every byte, so zeroed memory is not needed here. A source without a
    // buffer gives a copy without one.
    FBits.reset(static_cast<uint8_t*>(std::malloc(ByteCount())));
    if (!FBits) throw std::bad_alloc();
    std::memcpy(FBits.get(), AOther.FBits.get(), ByteCount());
  }
}

TDecodedImage& TDecodedImage::operator=(const TDecodedImage& AOther) {
  // The temporary is completed first and then moved in, so a failed allocation leaves this picture
  // as it was.
  if (this != &AOther) *this = TDecodedImage(AOther);
  return *this;
}

namespace ImageCodecDetail {

// Must run once per row: channel 200 under alpha 128 becomes 25727 / 255 = 100, and a second pass
// would darken it to 50. Alpha 255 would change nothing and is skipped.
void PremultiplyRow(uint8_t* ARow, int32_t AWidth) noexcept {
  for (int32_t x = 0; x < AWidth; ++x, ARow += 4) {
    const uint8_t alpha = ARow[3];
    if (alpha == 255) continue;
    ARow[0] = Premultiply(ARow[0], alpha);
    ARow[1] = Premultiply(ARow[1], alpha);
    ARow[2] = Premultiply(ARow[2], alpha);
  }
}

// Callers have to read through the returned pointer, because ABuffer stays unwritten when the
// picture is already straight.
const uint8_t* StraightRow(const TDecodedImage& AImage, int32_t AY, uint8_t* ABuffer) noexcept {
  const uint8_t* row = AImage.Row(AY);
  if (AImage.Alpha() == TAlphaRepresentation::Straight) return row;
  uint8_t* out = ABuffer;
  for (int32_t x = 0; x < AImage.Width(); ++x, row += 4, out += 4) {
    const uint32_t alpha = row[3];
    // Rounding makes the way back inexact: 100 under alpha 128 gives 25564 / 128 = 199, where the
    // straight value may have been 200.
    for (int c = 0; c < 3; ++c) out[c] = Unpremultiply(row[c], alpha);
    out[3] = row[3];
  }
  return ABuffer;
}

void RaiseDecodeError(std::u16string_view AFormat, std::u16string_view ACause) {
  throw EInvalidGraphic(Format(u"The %s picture cannot be read: %s.", {AFormat, ACause}));
}

void RaiseDecodeError(std::u16string_view AFormat, const char* ACause) {
  RaiseDecodeError(AFormat, UTF8ToString(ACause));
}

void RaiseEncodeError(std::u16string_view AFormat, const char* ACause) {
  throw EInvalidGraphic(Format(u"The %s picture cannot be written: %s.", {AFormat, UTF8ToString(ACause)}));
}

}  // namespace ImageCodecDetail

namespace {

bool StartsWith(std::span<const uint8_t> AData, std::initializer_list<uint8_t> ASignature) {
  // The length test comes first so that std::equal never reads past data shorter than the
  // signature.
  return AData.size() >= ASignature.size() && std::equal(ASignature.begin(), ASignature.end(), AData.begin());
}

bool IsPNG(std::span<const uint8_t> AData) { return StartsWith(AData, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}); }
bool IsJPEG(std::span<const uint8_t> AData) { return StartsWith(AData, {0xFF, 0xD8, 0xFF}); }
// The four bytes shared by GIF87a and GIF89a, so both versions match.
bool IsGIF(std::span<const uint8_t> AData) { return StartsWith(AData, {'G', 'I', 'F', '8'}); }
bool IsBMP(std::span<const uint8_t> AData) { return StartsWith(AData, {'B', 'M'}); }

// A picture with any transparency keeps it in 32 bits; an opaque one needs only 24.
void EncodeBMPForRegistry(const TDecodedImage& AImage, TStream* AStream) {
  bool opaque = true;
  // Looks at bytes 3, 7, 11 and so on, the alpha of each pixel, and stops at the first that is not
  // 255.
  for (size_t i = 3; opaque && i < AImage.ByteCount(); i += 4) opaque = AImage.Bits()[i] == 255;
  EncodeBMP(AImage, AStream, opaque ? 24 : 32);
}

// The signatures differ in their first byte, so no data matches two rows and their order does not
// affect the result. GIF has a null encoder, which code that writes through the table has to test
// for.
constexpr TImageCodec kCodecs[] = {
    {MimeTypePNG, IsPNG, DecodePNG, EncodePNG},
    {MimeTypeJPEG, IsJPEG, DecodeJPEG, EncodeJPEG},
    {MimeTypeGIF, IsGIF, DecodeGIF, nullptr},
    {MimeTypeBMP, IsBMP, DecodeBMP, EncodeBMPForRegistry},
};

}  // namespace

// The result points into the static table: it stays valid and is not the caller's to free.
const TImageCodec* FindImageCodec(std::u16string_view AMimeType) noexcept {
  for (const TImageCodec& codec : kCodecs)
    if (SameText(codec.MimeType, AMimeType)) return &codec;
  return nullptr;
}

TDecodedImage DecodeImage(std::span<const uint8_t> AData, TAlphaRepresentation AAlpha) {
  // The first match is final: if its decoder raises, no other codec is tried.
  for (const TImageCodec& codec : kCodecs)
    if (codec.Matches(AData)) return codec.Decode(AData, AAlpha);
  throw EInvalidGraphic(u"The data is not a picture in a known format.");
}

TDecodedImage DecodeImage(TStream* AStream, TAlphaRepresentation AAlpha) {
  std::vector<uint8_t> data;
  uint8_t chunk[65536];
  // A short read does not end the loop, only a count of 0 or less does. Reading starts at the
  // stream's current position, and the signature is expected there.
  for (int32_t count; (count = AStream->Read(chunk, sizeof chunk)) > 0;) data.insert(data.end(), chunk, chunk + count);
  return DecodeImage(data, AAlpha);
}
