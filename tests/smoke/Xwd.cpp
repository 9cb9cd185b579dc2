/*
 * Turns an X window dump held in memory into 0xFFRRGGBB pixels, and such pixels into a PNG file.
 * The header is read whole and checked before a pixel is touched, so the decoding loops need no
 * bounds checks of their own. The two directions share only TScreenshot, whose rows are packed
 * without padding.
 */
#include "Xwd.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/ImageCodecs.h"

namespace {
// The header: 25 big-endian 32-bit fields, then the window's name.
enum THeaderField : size_t {
  HeaderSize, FileVersion, PixmapFormat, PixmapDepth, PixmapWidth, PixmapHeight, XOffset, ByteOrder, BitmapUnit,
  BitmapBitOrder, BitmapPad, BitsPerPixel, BytesPerLine, VisualClass, RedMask, GreenMask, BlueMask, BitsPerRgb,
  ColormapEntries, ColorCount, FieldCount = 25
};
constexpr size_t ColorEntrySize = 12;

// The caller makes sure that four bytes exist at AAt. Without the casts a byte would be shifted as
// a signed int, and 24 places can reach its sign bit.
uint32_t BigEndian(std::span<const uint8_t> AFile, size_t AAt) {
  return uint32_t(AFile[AAt]) << 24 | uint32_t(AFile[AAt + 1]) << 16 | uint32_t(AFile[AAt + 2]) << 8 | AFile[AAt + 3];
}

// Scales a channel of fewer than eight bits up to 0..255: under mask 0xF800 a field of 16 gives 16
// * 255 / 31 = 131. A zero mask leaves early, since __builtin_ctz(0) is undefined and the division
// would be by zero.
uint32_t Channel(uint32_t AValue, uint32_t AMask) {
  if (!AMask) return 0;
  const int shift = __builtin_ctz(AMask);
  return ((AValue & AMask) >> shift) * 255 / (AMask >> shift);
}
}  // namespace

TScreenshot ReadXwd(std::span<const uint8_t> AFile) {
  if (AFile.size() < FieldCount * 4) throw std::runtime_error("XWD file shorter than its header");
  uint32_t header[FieldCount];
  for (size_t i = 0; i < FieldCount; ++i) header[i] = BigEndian(AFile, i * 4);
  if (header[FileVersion] != 7) throw std::runtime_error("XWD file of version " + std::to_string(header[FileVersion]));
  if (header[PixmapFormat] != 2 || (header[BitsPerPixel] != 32 && header[BitsPerPixel] != 24))
    throw std::runtime_error("XWD picture not in 24- or 32-bit ZPixmap format");
  TScreenshot shot;
  shot.Width = static_cast<int32_t>(header[PixmapWidth]);
  shot.Height = static_cast<int32_t>(header[PixmapHeight]);
  // The pixels follow the header and the colour entries. Both sums are done in 64 bits so that
  // large header fields cannot wrap round and pass the size check below.
  const uint64_t start = uint64_t(header[HeaderSize]) + uint64_t(header[ColorCount]) * ColorEntrySize;
  const uint64_t stride = header[BytesPerLine];
  const uint32_t bytesPerPixel = header[BitsPerPixel] / 8;
  // A width or height above INT32_MAX has turned negative in the cast and is refused here. The
  // stride may exceed the row, as 304 bytes for 101 pixels of 3 bytes.
  if (shot.Width <= 0 || shot.Height <= 0 || stride < uint64_t(shot.Width) * bytesPerPixel ||
      start + stride * uint64_t(shot.Height) > AFile.size())
    throw std::runtime_error("XWD file shorter than its picture");
  shot.Pixels.resize(static_cast<size_t>(shot.Width) * shot.Height);
  const bool msbFirst = header[ByteOrder] != 0;
  for (int32_t y = 0; y < shot.Height; ++y) {
    const uint8_t* row = AFile.data() + start + stride * y;
    for (int32_t x = 0; x < shot.Width; ++x) {
      const uint8_t* p = row + x * bytesPerPixel;
      // The hex bytes 11 22 33 become 0x332211 with the least significant byte first, 0x112233
      // with the most significant first.
      uint32_t value = 0;
      for (uint32_t b = 0; b < bytesPerPixel; ++b)
        value |= uint32_t(p[b]) << (msbFirst ? 8 * (bytesPerPixel - 1 - b) : 8 * b);
      shot.Pixels[static_cast<size_t>(y) * shot.Width + x] = 0xFF000000u | Channel(value, header[RedMask]) << 16 |
                                                             Channel(value, header[GreenMask]) << 8 |
                                                             Channel(value, header[BlueMask]);
    }
  }
  return shot;
}

void WritePng(const TScreenshot& AShot, const std::string& AFileName) {
  // ReadXwd sets alpha to 0xFF, and for opaque pixels premultiplied and straight colour are the
  // same.
  TDecodedImage image(AShot.Width, AShot.Height, TAlphaRepresentation::Premultiplied, MimeTypePNG);
  for (int32_t y = 0; y < AShot.Height; ++y)
    std::memcpy(image.Row(y), &AShot.Pixels[static_cast<size_t>(y) * AShot.Width], static_cast<size_t>(AShot.Width) * 4);
  TMemoryStream png;
  EncodePNG(image, &png);
  std::ofstream(AFileName, std::ios::binary)
      .write(static_cast<const char*>(png.Memory()), static_cast<std::streamsize>(png.Size()));
}
