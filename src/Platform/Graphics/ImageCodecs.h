#pragma once
// The picture codecs: PNG, JPEG and GIF through their libraries, BMP of our own. Each decodes a whole
// file held in memory into a TDecodedImage and, where the format is written at all, encodes one
// into a stream. Every file is outside input: a broken or hostile one raises EInvalidGraphic,
// naming the format and the cause, and leaves nothing half-made behind.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <string_view>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Types.h"

ZRL_EXCEPTION_CLASS(EInvalidGraphic, Exception);

// How the colour channels of a pixel relate to its alpha.
enum class TAlphaRepresentation : uint8_t { Straight, Premultiplied };

// The MIME types of the codecs.
inline constexpr std::u16string_view MimeTypePNG = u"image/png";
inline constexpr std::u16string_view MimeTypeJPEG = u"image/jpeg";
inline constexpr std::u16string_view MimeTypeGIF = u"image/gif";
inline constexpr std::u16string_view MimeTypeBMP = u"image/bmp";

// The largest picture any decoder accepts: a side of at most MaxImageSide pixels and at most
// MaxImagePixels pixels in all (256 MiB of pixels).
inline constexpr int64_t MaxImageSide = 16384;
inline constexpr int64_t MaxImagePixels = int64_t{1} << 26;
// Raises EInvalidGraphic 'The %s picture is %dx%d pixels; pictures must be 1 to 16384 pixels on
// each side and 67108864 pixels at most.' (AFormat names the format) for a size beyond those limits.
void CheckImageSize(std::u16string_view AFormat, int64_t AWidth, int64_t AHeight);
// A header may claim any size within those limits, however few bytes follow it. Each format packs
// at most so many pixels into a byte (AMostPixels for the file's ABytes, worked out by its decoder
// from its densest coding); a claim beyond that is a hostile or broken file, refused before its
// pixels are allocated: EInvalidGraphic 'The %s picture claims %dx%d pixels, more than its %d bytes
// can hold.'
void CheckImageBacked(std::u16string_view AFormat, int64_t AWidth, int64_t AHeight, size_t ABytes, int64_t AMostPixels);

// A decoded picture: 32-bit pixels blue, green, red, alpha, rows top-down, Width * 4 bytes a row, in
// a 16-byte-aligned block (so a cairo image surface can wrap it). A value: copies copy the pixels.
class TDecodedImage {
 public:
  TDecodedImage() = default;
  // All pixels zero (transparent black). The size is checked with CheckImageSize first, so an
  // oversized picture never allocates.
  TDecodedImage(int32_t AWidth, int32_t AHeight, TAlphaRepresentation AAlpha, std::u16string_view AMimeType);
  TDecodedImage(const TDecodedImage& AOther);
  TDecodedImage& operator=(const TDecodedImage& AOther);
  TDecodedImage(TDecodedImage&&) noexcept = default;
  TDecodedImage& operator=(TDecodedImage&&) noexcept = default;

  bool Empty() const noexcept { return FBits == nullptr; }
  int32_t Width() const noexcept { return FWidth; }
  int32_t Height() const noexcept { return FHeight; }
  int32_t Stride() const noexcept { return FWidth * 4; }
  uint8_t* Bits() noexcept { return FBits.get(); }
  const uint8_t* Bits() const noexcept { return FBits.get(); }
  uint8_t* Row(int32_t AY) noexcept { return FBits.get() + static_cast<size_t>(AY) * Stride(); }
  const uint8_t* Row(int32_t AY) const noexcept { return FBits.get() + static_cast<size_t>(AY) * Stride(); }
  size_t ByteCount() const noexcept { return static_cast<size_t>(FWidth) * FHeight * 4; }
  TAlphaRepresentation Alpha() const noexcept { return FAlpha; }
  // The MIME type of the file the pixels came from.
  const UnicodeString& MimeType() const noexcept { return FMimeType; }

 private:
  // The block comes from malloc, whose blocks are 16-byte aligned on every platform we build for.
  struct TMallocFree {
    void operator()(uint8_t* ABits) const noexcept { std::free(ABits); }
  };
  static_assert(alignof(std::max_align_t) >= 16);

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  TAlphaRepresentation FAlpha = TAlphaRepresentation::Straight;
  UnicodeString FMimeType;
  std::unique_ptr<uint8_t[], TMallocFree> FBits;
};

// ---- The codecs ----
//
// Decoders give straight alpha, or premultiplied when asked. Encoders take either and write
// straight alpha. Encoding errors of the stream propagate unchanged.

// Every colour type and bit depth as 8-bit BGRA; tRNS gives alpha; interlaced files are read; gamma
// and colour profiles are ignored (the pixels as stored). The size is checked from the header, before
// anything is allocated for the pixels.
TDecodedImage DecodePNG(std::span<const uint8_t> AData, TAlphaRepresentation AAlpha);
// RGBA, 8 bits a channel, alpha unpremultiplied.
void EncodePNG(const TDecodedImage& AImage, TStream* AStream);

// Grey, RGB and CMYK (Adobe-inverted when the file has the Adobe marker) as opaque BGRA; progressive
// files are read; no rotation from metadata. Data that libjpeg finds corrupt (even where it would
// only warn and fill the rest with grey) is refused.
TDecodedImage DecodeJPEG(std::span<const uint8_t> AData, TAlphaRepresentation AAlpha);
// The library's default quality; alpha is dropped.
void EncodeJPEG(const TDecodedImage& AImage, TStream* AStream);

// The first frame composed on the logical screen (transparent where it does not reach); the
// transparent index gives alpha 0.
TDecodedImage DecodeGIF(std::span<const uint8_t> AData, TAlphaRepresentation AAlpha);

// Core, info, V4 and V5 headers; 1, 4, 8, 16, 24 and 32 bits; RLE4, RLE8 and bit fields (with an
// alpha mask); bottom-up and top-down. A 32-bit BI_RGB file keeps its fourth byte as alpha unless it
// is 0 in every pixel: then the picture is opaque. Runs that leave their row or the picture, and
// colour indices past the colour table, are refused.
TDecodedImage DecodeBMP(std::span<const uint8_t> AData, TAlphaRepresentation AAlpha);
// ABitCount 24 (alpha dropped) or 32 (a V5 header with an alpha mask).
void EncodeBMP(const TDecodedImage& AImage, TStream* AStream, int ABitCount);

// ---- The registry ----

struct TImageCodec {
  std::u16string_view MimeType;
  // Whether the first bytes of a file are this format's signature.
  bool (*Matches)(std::span<const uint8_t> AData);
  TDecodedImage (*Decode)(std::span<const uint8_t> AData, TAlphaRepresentation AAlpha);
  // nullptr for a format that is read only (GIF).
  void (*Encode)(const TDecodedImage& AImage, TStream* AStream);
};

// The codec of a MIME type (ASCII case ignored), or nullptr.
const TImageCodec* FindImageCodec(std::u16string_view AMimeType) noexcept;
// Decodes a file of any of the formats, recognised by its signature; raises EInvalidGraphic
// "The data is not a picture in a known format." when none matches.
TDecodedImage DecodeImage(std::span<const uint8_t> AData, TAlphaRepresentation AAlpha);
// The rest of AStream, from its position, decoded as above.
TDecodedImage DecodeImage(TStream* AStream, TAlphaRepresentation AAlpha);
