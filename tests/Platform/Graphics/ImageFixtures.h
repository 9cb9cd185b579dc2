#pragma once
// Tiny picture files made by the tests themselves: BMP and ICO written byte by byte, PNG, JPEG and
// GIF encoded with the libraries the codecs use.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "Platform/Graphics/ImageCodecs.h"

using TByteVector = std::vector<uint8_t>;

// Appends little- or big-endian integers and text to a byte vector.
class TByteWriter {
 public:
  TByteWriter& U8(std::initializer_list<uint8_t> AValues);
  TByteWriter& LE16(uint32_t AValue);
  TByteWriter& LE32(uint32_t AValue);
  TByteWriter& BE16(uint32_t AValue);
  TByteWriter& BE32(uint32_t AValue);
  TByteWriter& Text(std::string_view AText);
  TByteWriter& Append(const TByteVector& ABytes);
  const TByteVector& Bytes() const { return FBytes; }
  operator TByteVector() const { return FBytes; }  // NOLINT: builders read as values

 private:
  TByteVector FBytes;
};

// A picture whose pixels are given top-down as BGRA.
TDecodedImage MakeImage(int32_t AWidth, int32_t AHeight, const TByteVector& ABgra,
                        TAlphaRepresentation AAlpha = TAlphaRepresentation::Straight);
TByteVector Pixels(const TDecodedImage& AImage);
// A picture of deterministic colours with every alpha value from 0 up, repeated.
TDecodedImage MakeGradient(int32_t AWidth, int32_t AHeight);
TDecodedImage PremultipliedCopy(const TDecodedImage& AStraight);

// A 40-byte info header; a BMP file of a header, a colour table and pixels (offset filled in).
TByteVector InfoHeader(int32_t AWidth, int32_t AHeight, uint16_t ABitCount, uint32_t ACompression = 0,
                       uint32_t AColorsUsed = 0);
TByteVector BmpFile(const TByteVector& AHeader, const TByteVector& ATable, const TByteVector& APixels);

// A PNG through libpng: rows packed as libpng takes them for the colour type and depth.
struct TPngFixture {
  int Width = 1;
  int Height = 1;
  int ColorType = 0;  // PNG_COLOR_TYPE_...
  int BitDepth = 8;
  bool Interlaced = false;
  TByteVector Rows{};
  TByteVector Palette{};       // red, green, blue triples
  TByteVector Transparency{};  // tRNS alpha of palette entries
  bool TransparentColor = false;
  uint16_t TransparentRed = 0, TransparentGreen = 0, TransparentBlue = 0, TransparentGrey = 0;
};
TByteVector MakePNG(const TPngFixture& AFixture);
// The signature, an IHDR chunk of that size and an empty IDAT chunk.
TByteVector PngHeaderOnly(uint32_t AWidth, uint32_t AHeight);

enum class TJpegKind { Grey, Rgb, Progressive, CmykAdobe };
// A JPEG of RGB pixels (converted for the kind) through libjpeg.
TByteVector MakeJPEG(int AWidth, int AHeight, const TByteVector& ARgb, TJpegKind AKind);

// A GIF through giflib: a screen, a global colour table, and frames given by their indices.
struct TGifFrame {
  int Left = 0, Top = 0, Width = 1, Height = 1;
  bool Interlaced = false;
  int Transparent = -1;
  TByteVector Indices{};  // rows top-down
};
TByteVector MakeGIF(int AScreenWidth, int AScreenHeight, const TByteVector& APaletteRgb,
                    const std::vector<TGifFrame>& AFrames);

// A picture file written by ImageMagick's convert (scripts/setup-deps installs it): files made by a
// writer other than ours. The arguments make the picture and end with the output format written to
// standard output, such as "BMP3:-". Fails the test and answers nothing when convert fails.
TByteVector ConvertedByImageMagick(const std::vector<std::string_view>& AArguments);

// APng with its IHDR size replaced (and the chunk's CRC made to match).
TByteVector WithPngSize(TByteVector APng, uint32_t AWidth, uint32_t AHeight);

// Expects AAction to raise EInvalidGraphic whose message starts with APrefix.
#define EXPECT_INVALID_GRAPHIC(AAction, APrefix)                                        \
  do {                                                                                  \
    try {                                                                               \
      (void)(AAction);                                                                  \
      ADD_FAILURE() << "nothing was raised";                                            \
    } catch (const EInvalidGraphic& error) {                                            \
      EXPECT_TRUE(error.Message().starts_with(APrefix)) << UTF8Encode(error.Message()); \
    }                                                                                   \
  } while (false)
