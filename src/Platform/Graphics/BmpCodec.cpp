// BMP, read and written by our own code.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <vector>

#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/ImageCodecRows.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/System/Format.h"

using namespace ImageCodecDetail;

namespace {

constexpr std::u16string_view kBmpFormat = u"BMP";
// DecodeDIB counts its offsets from the DIB header, so this size is subtracted from offsets in the
// file.
constexpr size_t kFileHeaderSize = 14;
// BI_RGB comes with the DIB header's other names from Gdi.h.
constexpr uint32_t BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

// Reads little-endian without a bounds check: the caller must have made sure that both bytes
// exist.
uint16_t Get16(std::span<const uint8_t> AData, size_t AOffset) {
  return static_cast<uint16_t>(AData[AOffset] | AData[AOffset + 1] << 8);
}
uint32_t Get32(std::span<const uint8_t> AData, size_t AOffset) {
  return static_cast<uint32_t>(Get16(AData, AOffset)) | static_cast<uint32_t>(Get16(AData, AOffset + 2)) << 16;
}

// One channel of a bit-field pixel, scaled to 8 bits (rounded); a channel without bits reads AMissing.
class TChannel {
 public:
  // The mask 0x7C00 gives a shift of 10 and a maximum of 31. Of a mask with gaps, just the lowest
  // unbroken group of bits counts. The 64-bit arithmetic lets a mask of all 32 bits work, where a
  // 32-bit shift by 32 would be undefined.
  TChannel(uint32_t AMask, uint8_t AMissing) : FMissing(AMissing) {
    if (AMask == 0) return;
    FShift = std::countr_zero(AMask);
    FMax = (uint64_t{1} << std::countr_one(AMask >> FShift)) - 1;
  }
  uint8_t operator()(uint32_t APixel) const {
    if (FMax == 0) return FMissing;
    // Adding half the maximum rounds to nearest: a 5-bit 16 becomes (16 * 255 + 15) / 31 = 132,
    // and 31 becomes 255.
    return static_cast<uint8_t>((((APixel >> FShift) & FMax) * 255 + FMax / 2) / FMax);
  }

 private:
  int FShift = 0;
  uint64_t FMax = 0;
  uint8_t FMissing;
};

// What the decoder needs from the header. Height is positive once read, with the row order kept in
// TopDown, and TableOffset counts from the start of the DIB.
struct TDib {
  int32_t Width = 0;
  int32_t Height = 0;
  bool TopDown = false;
  uint16_t BitCount = 0;
  uint32_t Compression = BI_RGB;
  std::array<uint32_t, 4> Masks{};  // red, green, blue, alpha
  size_t TableOffset = 0;
  size_t TableCount = 0;
  size_t TableEntrySize = 4;
};

// Checks the header and locates the masks and the colour table. Later steps rely on these checks:
// the dimensions have passed CheckImageSize, the depth and compression fit together, and the whole
// colour table lies inside ADib.
TDib ReadHeader(std::span<const uint8_t> ADib, uint64_t APixelOffset, bool AIcon) {
  TDib dib;
  if (ADib.size() < 4) RaiseDecodeError(kBmpFormat, u"the header ends early");
  const uint32_t headerSize = Get32(ADib, 0);
  int64_t height = 0;
  uint32_t colorsUsed = 0;
  uint16_t planes = 0;
  // The core header has unsigned 16-bit dimensions and no compression or colour count, so such a
  // picture is bottom-up and uncompressed, with table entries of 3 bytes.
  if (headerSize == 12) {
    if (ADib.size() < 12) RaiseDecodeError(kBmpFormat, u"the header ends early");
    dib.Width = Get16(ADib, 4);
    height = Get16(ADib, 6);
    planes = Get16(ADib, 8);
    dib.BitCount = Get16(ADib, 10);
    dib.TableEntrySize = 3;
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124) {
    if (ADib.size() < headerSize) RaiseDecodeError(kBmpFormat, u"the header ends early");
    dib.Width = static_cast<int32_t>(Get32(ADib, 4));
    height = static_cast<int32_t>(Get32(ADib, 8));
    planes = Get16(ADib, 12);
    dib.BitCount = Get16(ADib, 14);
    dib.Compression = Get32(ADib, 16);
    colorsUsed = Get32(ADib, 32);
  } else {
    RaiseDecodeError(kBmpFormat, Format(u"a header of %d bytes is not supported", {headerSize}));
  }
  dib.TopDown = height < 0;
  // The height is held in 64 bits so that negating -2147483648 cannot overflow.
  height = std::abs(height);
  // An icon's header counts the picture and its mask stacked together: a 32-pixel icon states 64.
  // This comes before the size check, which must see the real height.
  if (AIcon) height /= 2;
  CheckImageSize(kBmpFormat, dib.Width, height);
  dib.Height = static_cast<int32_t>(height);

  if (planes != 1) RaiseDecodeError(kBmpFormat, Format(u"the header gives %d planes where there is always 1", {planes}));
  const uint16_t bits = dib.BitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    RaiseDecodeError(kBmpFormat, Format(u"%d bits a pixel are not supported", {bits}));
  const uint32_t c = dib.Compression;
  const bool bitFields = c == BI_BITFIELDS || c == BI_ALPHABITFIELDS;
  if ((c == BI_RLE8 && bits != 8) || (c == BI_RLE4 && bits != 4) || (bitFields && bits != 16 && bits != 32) ||
      (c != BI_RGB && c != BI_RLE8 && c != BI_RLE4 && !bitFields))
    RaiseDecodeError(kBmpFormat, Format(u"compression %d with %d bits a pixel is not supported", {c, bits}));

  dib.TableOffset = headerSize;
  if (bitFields) {
    // The masks follow the 40-byte header, or sit inside a larger one (alpha from 56 bytes on).
    const size_t count = c == BI_ALPHABITFIELDS ? 4 : 3;
    if (headerSize == 40) {
      if (ADib.size() < 40 + count * 4) RaiseDecodeError(kBmpFormat, u"the header ends early");
      dib.TableOffset += count * 4;
    } else if (headerSize < 40 + count * 4) {
      RaiseDecodeError(kBmpFormat, u"the header has no room for the bit fields");
    }
    // A header of 56 bytes or more has its alpha mask read even under BI_BITFIELDS, which requires
    // just three masks. A 52-byte header ends after blue, so alpha stays 0.
    const size_t read = headerSize == 40 ? count : (headerSize >= 56 ? 4 : 3);
    for (size_t i = 0; i < read; ++i) dib.Masks[i] = Get32(ADib, 40 + i * 4);
  } else if (bits == 16) {
    // Five bits for each colour; the alpha mask of 0 makes every pixel opaque.
    dib.Masks = {0x7C00, 0x03E0, 0x001F, 0};
  } else if (bits == 32) {
    dib.Masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};  // the fourth byte as stored
  }
  if (bits <= 8) {
    const size_t full = size_t{1} << bits;
    // Some writers keep a table longer than the bit count can index; a count the file has no room for
    // is no count at all.
    const uint64_t tableEnd = APixelOffset > dib.TableOffset ? APixelOffset : ADib.size();
    if (colorsUsed > full && colorsUsed > (tableEnd - dib.TableOffset) / dib.TableEntrySize)
      RaiseDecodeError(kBmpFormat, Format(u"the header declares %d colours, more than the file holds", {colorsUsed}));
    // At 4 bits a pixel, a count of 0 means all 16 entries, 10 stays 10, and 256 is cut to 16. The
    // pixel offset can shorten this further: pixels at 48 after a 40-byte header leave room for
    // two 4-byte entries.
    dib.TableCount = colorsUsed == 0 || colorsUsed > full ? full : colorsUsed;
    // A file whose pixels start sooner has a shorter table (core headers say nothing of its size).
    if (APixelOffset > dib.TableOffset)
      dib.TableCount = std::min<uint64_t>(dib.TableCount, (APixelOffset - dib.TableOffset) / dib.TableEntrySize);
    if (ADib.size() < dib.TableOffset + dib.TableCount * dib.TableEntrySize)
      RaiseDecodeError(kBmpFormat, u"the colour table ends early");
  }
  return dib;
}

class TDibReader {
 public:
  TDibReader(std::span<const uint8_t> ADib, const TDib& AInfo) : FDib(ADib), FInfo(AInfo) {
    // Entries are stored blue, green, red, the order the image uses too. A fourth byte is ignored
    // and alpha set to 255. ReadHeader has limited the count to 256 and checked the bytes.
    for (size_t i = 0; i < AInfo.TableCount; ++i) {
      const size_t at = AInfo.TableOffset + i * AInfo.TableEntrySize;
      FPalette[i] = {ADib[at], ADib[at + 1], ADib[at + 2], 255};
    }
  }

  // The picture's row of a row in file order.
  int32_t ImageRow(int32_t AFileRow) const { return FInfo.TopDown ? AFileRow : FInfo.Height - 1 - AFileRow; }

  // Expects the caller to have checked that AStride * Height bytes follow AOffset; the row reads
  // here are unchecked. Color masks serve 16 and 32 bits, the palette serves 8 bits and fewer.
  void ReadPixels(TDecodedImage& AImage, size_t AOffset, uint64_t AStride) const {
    const TChannel red(FInfo.Masks[0], 0), green(FInfo.Masks[1], 0), blue(FInfo.Masks[2], 0),
        alpha(FInfo.Masks[3], 255);
    for (int32_t r = 0; r < FInfo.Height; ++r) {
      const uint8_t* source = FDib.data() + AOffset + r * AStride;
      const int32_t y = ImageRow(r);
      uint8_t* pixel = AImage.Row(y);
      for (int32_t x = 0; x < FInfo.Width; ++x, pixel += 4) {
        switch (FInfo.BitCount) {
          case 1:
          case 4:
          case 8: {
            const int bits = FInfo.BitCount;
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1
            // by 0; at 1 bit, x = 3 shifts by 4.
            const int shift = 8 - bits - (x * bits) % 8;
            SetIndex(pixel, source[x * bits / 8] >> shift & ((1 << bits) - 1));
            break;
          }
          case 24:
            pixel[0] = source[x * 3], pixel[1] = source[x * 3 + 1], pixel[2] = source[x * 3 + 2], pixel[3] = 255;
            break;
          default: {
            const uint32_t value = FInfo.BitCount == 16 ? Get16(FDib, AOffset + r * AStride + x * 2)
                                                        : Get32(FDib, AOffset + r * AStride + x * 4);
            pixel[0] = blue(value), pixel[1] = green(value), pixel[2] = red(value), pixel[3] = alpha(value);
          }
        }
      }
      FinishRow(AImage, y);
    }
  }

  // Run-length pixels: pixels the runs skip stay transparent. A run or delta that leaves its row or
  // the picture is a broken file. Some writers encode each row with its padding, so a run may end
  // in the row's padding (up to the next four bytes); its pixels there are dropped.
  void ReadRuns(TDecodedImage& AImage, size_t AOffset) const {
    const bool four = FInfo.Compression == BI_RLE4;
    // The row's width in pixels with its padding: 5 pixels at 8 bits fill 40 bits, rounded up to
    // 64, which gives 8.
    const int64_t rowEnd = (int64_t{FInfo.Width} * FInfo.BitCount + 31) / 32 * 32 / FInfo.BitCount;
    size_t at = AOffset;
    // Encoded data has no length known beforehand, so each byte is checked as it is taken.
    auto next = [&]() -> uint8_t {
      if (at >= FDib.size()) RaiseDecodeError(kBmpFormat, u"the pixel data ends early");
      return FDib[at++];
    };
    int64_t x = 0, row = 0;
    // The whole run is checked before its first pixel is written, so put needs to test only for
    // padding.
    auto startRun = [&](int ACount) {
      if (x + ACount > rowEnd) RaiseDecodeError(kBmpFormat, u"a run passes the end of its row");
    };
    auto put = [&](int AIndex) {
      // The row needs no test: the loop returns or raises an error before row can reach Height. In
      // the padding x still advances, keeping the position right for the next run.
      if (x < FInfo.Width) SetIndex(AImage.Row(ImageRow(static_cast<int32_t>(row))) + x * 4, AIndex);
      ++x;
    };
    for (;;) {
      const uint8_t count = next(), value = next();
      if (count > 0) {
        startRun(count);
        // With 4 bits the two halves of the byte alternate, high half first: a count of 3 with
        // 0x12 gives 1, 2, 1.
        for (int i = 0; i < count; ++i) put(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
      } else if (value == 0) {
        x = 0, ++row;
        if (row >= FInfo.Height) return;  // the end of the picture, whether or not an end code follows
      } else if (value == 1) {
        return;
      } else if (value == 2) {
        // Two separate statements fix the order of the reads: the step right comes first, then the
        // step in rows. The column is kept when the row changes.
        x += next();
        row += next();
        if (x > rowEnd || row >= FInfo.Height) RaiseDecodeError(kBmpFormat, u"a delta moves outside the picture");
      } else {
        // Absolute run of `value` pixels, padded to a 16-bit boundary.
        startRun(value);
        uint8_t pair = 0;
        for (int i = 0; i < value; ++i) {
          if (!four) {
            put(next());
          } else {
            // One byte holds two pixels, so a new one is taken on even positions and its low half
            // used on odd ones.
            if (i % 2 == 0) pair = next();
            put(i % 2 == 0 ? pair >> 4 : pair & 15);
          }
        }
        // Three pixels at 8 bits take 3 bytes and are followed by a filler byte; so are 5 pixels
        // at 4 bits. Without skipping it, the next pair would be read one byte off.
        const int bytes = four ? (value + 1) / 2 : value;
        if (bytes % 2 != 0) next();
      }
    }
  }

  // Pixels whose bit is set in the 1-bit mask become transparent.
  void ApplyMask(TDecodedImage& AImage, size_t AOffset) const {
    // Mask rows are padded to 4 bytes by themselves, whatever the depth of the picture: 33 pixels
    // take 8 bytes.
    const uint64_t stride = (static_cast<uint64_t>(FInfo.Width) + 31) / 32 * 4;
    if (AOffset + stride * FInfo.Height > FDib.size()) RaiseDecodeError(kBmpFormat, u"the icon's mask ends early");
    for (int32_t r = 0; r < FInfo.Height; ++r) {
      const uint8_t* source = FDib.data() + AOffset + r * stride;
      // The mask shares the picture's row order. Clearing the colour along with the alpha gives a
      // transparent pixel that is valid both straight and premultiplied.
      uint8_t* row = AImage.Row(ImageRow(r));
      for (int32_t x = 0; x < FInfo.Width; ++x)
        if (source[x / 8] & (0x80 >> (x % 8))) std::fill_n(row + x * 4, 4, uint8_t{0});
    }
  }

 private:
  void SetIndex(uint8_t* APixel, int AIndex) const {
    // The table may be shorter than the bit count can address, so a pixel can name an entry that
    // is not there.
    if (static_cast<size_t>(AIndex) >= FInfo.TableCount)
      RaiseDecodeError(kBmpFormat, Format(u"colour index %d lies past the colour table of %d entries",
                                       {AIndex, static_cast<int64_t>(FInfo.TableCount)}));
    std::copy_n(FPalette[AIndex].begin(), 4, APixel);
  }

  std::span<const uint8_t> FDib;
  // A reference: the header given to the constructor must outlive the reader.
  const TDib& FInfo;
  std::array<std::array<uint8_t, 4>, 256> FPalette{};
};

// Low byte first, the counterpart of Get16.
void Put16(std::vector<uint8_t>& AData, uint16_t AValue) {
  AData.push_back(static_cast<uint8_t>(AValue));
  AData.push_back(static_cast<uint8_t>(AValue >> 8));
}
void Put32(std::vector<uint8_t>& AData, uint32_t AValue) {
  Put16(AData, static_cast<uint16_t>(AValue));
  Put16(AData, static_cast<uint16_t>(AValue >> 16));
}

}  // namespace

namespace ImageCodecDetail {

// Decodes a picture from its DIB header on, for BMP files and icons alike. APixelOffset counts
// from that header, and 0 means the pixels follow the colour table. The checks made here on offset
// and length are what ReadPixels relies on.
TDecodedImage DecodeDIB(std::span<const uint8_t> ADib, uint64_t APixelOffset, bool AIcon, TAlphaRepresentation AAlpha) {
  TDib info = ReadHeader(ADib, APixelOffset, AIcon);
  const size_t tableEnd = info.TableOffset + info.TableCount * info.TableEntrySize;
  const uint64_t offset = APixelOffset == 0 ? tableEnd : APixelOffset;
  if (offset > ADib.size()) RaiseDecodeError(kBmpFormat, u"the pixels lie beyond the end of the file");
  // Rows are padded to 4 bytes: 3 pixels at 24 bits make 72 bits, stored in 12 bytes. 64-bit
  // arithmetic keeps wide rows from overflowing.
  const uint64_t stride = (static_cast<uint64_t>(info.Width) * info.BitCount + 31) / 32 * 4;
  const bool runs = info.Compression == BI_RLE8 || info.Compression == BI_RLE4;
  if (!runs && offset + stride * info.Height > ADib.size()) RaiseDecodeError(kBmpFormat, u"the pixel data ends early");

  // 32 bits without bit fields define no alpha: most writers leave the fourth byte 0, some keep
  // alpha there. A fourth byte that is 0 in every pixel is no alpha, and the picture is opaque; an
  // icon's mask gives it transparency instead.
  bool ownAlpha = info.BitCount == 32 && info.Masks[3] != 0;
  // Outside icons, an alpha mask declared by bit fields counts as it stands, even if it is 0 in
  // every pixel.
  if (ownAlpha && (AIcon || info.Compression == BI_RGB)) {
    ownAlpha = false;
    // Stops at the first pixel with alpha. Rows of 32-bit pixels have no padding, so steps of 4
    // bytes visit just pixels.
    for (uint64_t i = 0; !ownAlpha && i < stride * info.Height; i += 4)
      ownAlpha = (Get32(ADib, offset + i) & info.Masks[3]) != 0;
    // Without a mask, the alpha channel reads as 255. This has to happen before ReadPixels builds
    // its channels.
    if (!ownAlpha) info.Masks[3] = 0;
  }

  TDecodedImage image(info.Width, info.Height, AAlpha, MimeTypeBMP);
  const TDibReader reader(ADib, info);
  if (runs) {
    if (info.TopDown) RaiseDecodeError(kBmpFormat, u"run-length pixels must be stored bottom-up");
    reader.ReadRuns(image, offset);
  } else {
    reader.ReadPixels(image, offset, stride);
  }
  // The mask follows directly after the colour rows. An icon with alpha of its own skips it.
  if (AIcon && !ownAlpha && !runs) reader.ApplyMask(image, offset + stride * info.Height);
  return image;
}

}  // namespace ImageCodecDetail

TDecodedImage DecodeBMP(std::span<const uint8_t> AData, TAlphaRepresentation AAlpha) {
  if (AData.size() < kFileHeaderSize || AData[0] != 'B' || AData[1] != 'M')
    RaiseDecodeError(kBmpFormat, u"the file header is missing");
  const uint32_t pixels = Get32(AData, 10);
  const auto dib = AData.subspan(kFileHeaderSize);
  // Some writers leave the pixel offset 0: the pixels then follow the colour table.
  if (pixels != 0 && pixels < kFileHeaderSize + 12)
    RaiseDecodeError(kBmpFormat, u"the pixel offset points into the header");
  // Turns a file offset into one from the DIB header: 54 becomes 40. The check above keeps the
  // subtraction from wrapping and the result from becoming 0, which would mean no offset.
  return DecodeDIB(dib, pixels == 0 ? 0 : pixels - kFileHeaderSize, false, AAlpha);
}

// Writes the headers first, then the rows from the bottom up. 24 bits drop the alpha; 32 bits keep
// it, in a larger header that can declare an alpha mask.
void EncodeBMP(const TDecodedImage& AImage, TStream* AStream, int ABitCount) {
  if (ABitCount != 24 && ABitCount != 32)
    throw EArgumentException(u"A BMP file is written with 24 or 32 bits a pixel.");
  if (AImage.Empty()) RaiseEncodeError(kBmpFormat, "the picture is empty");
  // 5 pixels at 24 bits make 120 bits, so a row takes 16 bytes, the last one padding.
  const uint32_t stride = (static_cast<uint32_t>(AImage.Width()) * ABitCount + 31) / 32 * 4;
  const uint32_t imageSize = stride * static_cast<uint32_t>(AImage.Height());
  const uint32_t headerSize = ABitCount == 24 ? 40 : 124;
  std::vector<uint8_t> header;
  header.push_back('B');
  header.push_back('M');
  // Fields are appended in file order, so moving one of these calls shifts everything after it.
  Put32(header, static_cast<uint32_t>(kFileHeaderSize) + headerSize + imageSize);
  Put32(header, 0);
  Put32(header, static_cast<uint32_t>(kFileHeaderSize) + headerSize);
  Put32(header, headerSize);
  Put32(header, static_cast<uint32_t>(AImage.Width()));
  Put32(header, static_cast<uint32_t>(AImage.Height()));  // bottom-up, as every reader knows it
  Put16(header, 1);
  Put16(header, static_cast<uint16_t>(ABitCount));
  Put32(header, ABitCount == 24 ? BI_RGB : BI_BITFIELDS);
  Put32(header, imageSize);
  Put32(header, 3780);  // 96 pixels an inch
  Put32(header, 3780);
  Put32(header, 0);
  Put32(header, 0);
  // These fields add 16 + 4 + 48 + 4 + 12 = 84 bytes to the first 40, reaching the 124 that
  // headerSize promises. The pixel offset depends on that sum, and resize fills its bytes with 0.
  if (ABitCount == 32) {
    for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) Put32(header, mask);
    Put32(header, 0x73524742);               // 'sRGB'
    header.resize(header.size() + 36 + 12);  // end points and gamma, unused with sRGB
    Put32(header, 4);                        // LCS_GM_IMAGES
    header.resize(header.size() + 12);       // no profile; reserved
  }
  AStream->WriteBuffer(header.data(), static_cast<int64_t>(header.size()));

  // Both buffers are reused for every row. The row buffer starts as zeros and the 24-bit copy
  // never touches its end, so the padding is written as 0.
  std::vector<uint8_t> straight(static_cast<size_t>(AImage.Stride())), row(stride);
  for (int32_t y = AImage.Height() - 1; y >= 0; --y) {
    // The file stores straight alpha, so the row is taken through StraightRow, and its returned
    // pointer is read instead of the scratch buffer.
    const uint8_t* source = StraightRow(AImage, y, straight.data());
    if (ABitCount == 32) {
      std::copy_n(source, AImage.Stride(), row.begin());
    } else {
      for (int32_t x = 0; x < AImage.Width(); ++x) std::copy_n(source + x * 4, 3, row.begin() + x * 3);
    }
    AStream->WriteBuffer(row.data(), stride);
  }
}
