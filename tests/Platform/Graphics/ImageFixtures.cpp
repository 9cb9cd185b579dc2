/*
 * Builds small pictures in memory for tests, either as decoded BGRA images or as encoded file
 * bytes. BMP bytes are chained together through the byte writer, while PNG, JPEG and GIF bytes
 * come from the encoder libraries, whose output is gathered in a byte vector. An external
 * converter process supplies further files, and an existing PNG can be patched to claim another
 * size. Problems noticed here are recorded as non-fatal test failures, so the helper still returns
 * and the caller gets whatever bytes there are.
 */
#include "ImageFixtures.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Platform/System/Process.h"
#include "Platform/System/Unicode.h"

TByteWriter& TByteWriter::U8(std::initializer_list<uint8_t> AValues) {
  FBytes.insert(FBytes.end(), AValues);
  return *this;
}
// The casts keep the low 16 bits and drop anything above them. LE32 relies on this order too:
// 0x12345678 goes out as 78 56 34 12.
TByteWriter& TByteWriter::LE16(uint32_t AValue) { return U8({uint8_t(AValue), uint8_t(AValue >> 8)}); }
TByteWriter& TByteWriter::LE32(uint32_t AValue) { return LE16(AValue & 0xFFFF).LE16(AValue >> 16); }
TByteWriter& TByteWriter::BE16(uint32_t AValue) { return U8({uint8_t(AValue >> 8), uint8_t(AValue)}); }
TByteWriter& TByteWriter::BE32(uint32_t AValue) { return BE16(AValue >> 16).BE16(AValue & 0xFFFF); }
TByteWriter& TByteWriter::Text(std::string_view AText) {
  FBytes.insert(FBytes.end(), AText.begin(), AText.end());
  return *this;
}
TByteWriter& TByteWriter::Append(const TByteVector& ABytes) {
  FBytes.insert(FBytes.end(), ABytes.begin(), ABytes.end());
  return *this;
}

TDecodedImage MakeImage(int32_t AWidth, int32_t AHeight, const TByteVector& ABgra, TAlphaRepresentation AAlpha) {
  TDecodedImage image(AWidth, AHeight, AAlpha, u"image/x-test");
  EXPECT_EQ(ABgra.size(), image.ByteCount());
  // Copying the smaller of the two sizes keeps a fixture of the wrong length from reading or
  // writing past either buffer; the check above has already failed the test.
  std::copy_n(ABgra.begin(), std::min(ABgra.size(), image.ByteCount()), image.Bits());
  return image;
}

TByteVector Pixels(const TDecodedImage& AImage) {
  return TByteVector(AImage.Bits(), AImage.Bits() + AImage.ByteCount());
}

TDecodedImage MakeGradient(int32_t AWidth, int32_t AHeight) {
  TByteVector bgra;
  // Each channel wraps modulo 256, so alpha starts again at 0 after 256 pixels. Pixel 1 is blue 7,
  // green 18, red 252, alpha 1.
  for (int32_t i = 0; i < AWidth * AHeight; ++i)
    bgra.insert(bgra.end(), {uint8_t(i * 7), uint8_t(i * 13 + 5), uint8_t(255 - i * 3), uint8_t(i)});
  return MakeImage(AWidth, AHeight, bgra);
}

TDecodedImage PremultipliedCopy(const TDecodedImage& AStraight) {
  TDecodedImage result(AStraight.Width(), AStraight.Height(), TAlphaRepresentation::Premultiplied,
                       AStraight.MimeType());
  for (size_t i = 0; i < AStraight.ByteCount(); i += 4) {
    const unsigned alpha = AStraight.Bits()[i + 3];
    // Adding 127 before dividing rounds to the nearest value: colour 10 at alpha 150 gives 1627 /
    // 255 = 6, where plain division would give 5.
    for (int c = 0; c < 3; ++c) result.Bits()[i + c] = uint8_t((AStraight.Bits()[i + c] * alpha + 127) / 255);
    result.Bits()[i + 3] = uint8_t(alpha);
  }
  return result;
}

TByteVector InfoHeader(int32_t AWidth, int32_t AHeight, uint16_t ABitCount, uint32_t ACompression,
                       uint32_t AColorsUsed) {
  // A negative height passes through the cast as two's complement, which is how BMP marks top-down
  // rows: -2 is written as FE FF FF FF. The chain ends in a conversion that copies the bytes out
  // before the temporary writer is destroyed.
  return TByteWriter()
      .LE32(40)
      .LE32(uint32_t(AWidth))
      .LE32(uint32_t(AHeight))
      .LE16(1)
      .LE16(ABitCount)
      .LE32(ACompression)
      .LE32(0)
      .LE32(0)
      .LE32(0)
      .LE32(AColorsUsed)
      .LE32(0);
}

TByteVector BmpFile(const TByteVector& AHeader, const TByteVector& ATable, const TByteVector& APixels) {
  // Pixels start after the 14-byte file header, the info header and the table. A 40-byte header
  // with an 8-byte table gives 62, and 8 bytes of pixels make the file size 70.
  const uint32_t offset = uint32_t(14 + AHeader.size() + ATable.size());
  return TByteWriter()
      .Text("BM")
      .LE32(offset + uint32_t(APixels.size()))
      .LE32(0)
      .LE32(offset)
      .Append(AHeader)
      .Append(ATable)
      .Append(APixels);
}

namespace {

void AppendPng(png_structp APng, png_bytep AData, size_t ACount) {
  // The pointer is the output vector that WritePng registers with png_set_write_fn.
  auto* out = static_cast<TByteVector*>(png_get_io_ptr(APng));
  out->insert(out->end(), AData, AData + ACount);
}

// Owns the libpng setup and teardown, and lets AWrite issue the calls that define the picture.
// With no error handlers given, a libpng error jumps back to the setjmp below, which then returns
// non-zero and takes the failure branch.
template <class F>
TByteVector WritePng(F AWrite) {
  TByteVector out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    ADD_FAILURE() << "libpng could not write the fixture";
  } else {
    png_set_write_fn(png, &out, AppendPng, nullptr);
    AWrite(png, info);
  }
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

TByteVector MakePNG(const TPngFixture& AFixture) {
  return WritePng([&](png_structp APng, png_infop AInfo) {
    png_set_IHDR(APng, AInfo, AFixture.Width, AFixture.Height, AFixture.BitDepth, AFixture.ColorType,
                 AFixture.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // An incomplete triple at the end is ignored: 7 bytes give 2 entries.
    for (size_t i = 0; i + 2 < AFixture.Palette.size(); i += 3)
      palette.push_back({AFixture.Palette[i], AFixture.Palette[i + 1], AFixture.Palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(APng, AInfo, palette.data(), int(palette.size()));
    png_color_16 color{0, AFixture.TransparentRed, AFixture.TransparentGreen, AFixture.TransparentBlue,
                       AFixture.TransparentGrey};
    // Palette alphas take precedence; the single transparent colour is used only when there are
    // none.
    if (!AFixture.Transparency.empty())
      png_set_tRNS(APng, AInfo, AFixture.Transparency.data(), int(AFixture.Transparency.size()), nullptr);
    else if (AFixture.TransparentColor)
      png_set_tRNS(APng, AInfo, nullptr, 0, &color);
    png_write_info(APng, AInfo);
    // The row stride is derived from the data, so Rows must hold Height equally long rows and
    // Height must not be zero: 24 bytes at height 2 give 12 per row.
    const size_t rowBytes = AFixture.Rows.size() / size_t(AFixture.Height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < AFixture.Height; ++y)
      rows.push_back(const_cast<png_bytep>(AFixture.Rows.data() + y * rowBytes));
    // png_write_image runs the Adam7 passes itself, so interlaced fixtures also supply plain
    // top-down rows.
    png_write_image(APng, rows.data());
    png_write_end(APng, AInfo);
  });
}

TByteVector PngHeaderOnly(uint32_t AWidth, uint32_t AHeight) {
  return WritePng([&](png_structp APng, png_infop AInfo) {
    png_set_IHDR(APng, AInfo, AWidth, AHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(APng, AInfo);
    // No image data backs the declared size, and without png_write_end the file has no IEND chunk.
    png_write_chunk(APng, reinterpret_cast<png_const_bytep>("IDAT"), nullptr, 0);
  });
}

TByteVector MakeJPEG(int AWidth, int AHeight, const TByteVector& ARgb, TJpegKind AKind) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = AWidth;
  info.image_height = AHeight;
  const int components = AKind == TJpegKind::Grey ? 1 : AKind == TJpegKind::CmykAdobe ? 4 : 3;
  info.input_components = components;
  info.in_color_space = AKind == TJpegKind::Grey ? JCS_GRAYSCALE : AKind == TJpegKind::CmykAdobe ? JCS_CMYK : JCS_RGB;
  // Defaults depend on in_color_space, so it must be set first. The progressive script must come
  // after this call, which resets the scan settings, and before compression starts.
  jpeg_set_defaults(&info);
  if (AKind == TJpegKind::Progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  TByteVector row(size_t(AWidth * components));
  for (int y = 0; y < AHeight; ++y) {
    for (int x = 0; x < AWidth; ++x) {
      const uint8_t* rgb = &ARgb[size_t((y * AWidth + x) * 3)];
      uint8_t* out = &row[size_t(x * components)];
      if (AKind == TJpegKind::Grey) {
        // Only the red byte becomes the grey value; green and blue are ignored.
        out[0] = rgb[0];
      } else if (AKind == TJpegKind::CmykAdobe) {
        // Adobe stores the inks inverted: 255 is no ink. No black ink here.
        out[0] = rgb[0], out[1] = rgb[1], out[2] = rgb[2], out[3] = 255;
      } else {
        std::copy_n(rgb, 3, out);
      }
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  // The buffer pointer and size are final only after jpeg_finish_compress. The library allocated
  // the buffer with malloc, so it is copied here and then freed by hand.
  TByteVector out(buffer, buffer + size);
  std::free(buffer);
  jpeg_destroy_compress(&info);
  return out;
}

namespace {

int AppendGif(GifFileType* AGif, const GifByteType* AData, int ACount) {
  auto* out = static_cast<TByteVector*>(AGif->UserData);
  out->insert(out->end(), AData, AData + ACount);
  // giflib takes a count other than the one requested as a write error.
  return ACount;
}

}  // namespace

TByteVector MakeGIF(int AScreenWidth, int AScreenHeight, const TByteVector& APaletteRgb,
                    const std::vector<TGifFrame>& AFrames) {
  TByteVector out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGif, &error);
  // Must precede the screen descriptor, which writes the version; graphic control extensions
  // belong to GIF89a.
  EGifSetGifVersion(gif, true);
  // giflib accepts only colour maps whose size is a power of two, so the palette is padded with
  // black: 5 colours become 8 entries.
  int count = 2;
  while (count * 3 < int(APaletteRgb.size())) count *= 2;
  std::vector<GifColorType> colors(size_t(count), GifColorType{0, 0, 0});
  for (size_t i = 0; i < APaletteRgb.size() / 3; ++i)
    colors[i] = {APaletteRgb[i * 3], APaletteRgb[i * 3 + 1], APaletteRgb[i * 3 + 2]};
  ColorMapObject* map = GifMakeMapObject(count, colors.data());
  bool ok = EGifPutScreenDesc(gif, AScreenWidth, AScreenHeight, 8, 0, map) == GIF_OK;
  for (const TGifFrame& frame : AFrames) {
    // A negative index means no transparency. The control extension applies to the image that
    // follows it, so it is written before the descriptor.
    if (frame.Transparent >= 0) {
      GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, frame.Transparent};
      GifByteType extension[4];
      EGifGCBToExtension(&control, extension);
      ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
    }
    ok = ok &&
         EGifPutImageDesc(gif, frame.Left, frame.Top, frame.Width, frame.Height, frame.Interlaced, nullptr) == GIF_OK;
    // Interlaced rows are written in pass order.
    std::vector<int> order;
    if (frame.Interlaced) {
      // Each pair is the first row and step of one pass. Height 10 gives 0, 8, then 4, then 2, 6,
      // then 1, 3, 5, 7, 9.
      for (auto [start, step] : std::initializer_list<std::pair<int, int>>{{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < frame.Height; y += step) order.push_back(y);
    } else {
      for (int y = 0; y < frame.Height; ++y) order.push_back(y);
    }
    for (int y : order)
      ok = ok &&
           EGifPutLine(gif, const_cast<GifPixelType*>(&frame.Indices[size_t(y * frame.Width)]), frame.Width) == GIF_OK;
  }
  // The close call stands left of the && so that it runs, and releases the encoder, even after an
  // earlier step failed.
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  GifFreeMapObject(map);
  EXPECT_TRUE(ok) << "giflib could not write the fixture";
  return out;
}

TByteVector ConvertedByImageMagick(const std::vector<std::string_view>& AArguments) {
  std::vector<UnicodeString> arguments{u"convert"};
  for (std::string_view argument : AArguments) arguments.push_back(UTF8ToString(argument));
  TByteVector out;
  std::string error;
  TProcessOptions options;
  // Output may arrive in several pieces, so both callbacks append.
  options.OnOutput = [&](const uint8_t* AData, size_t ACount) { out.insert(out.end(), AData, AData + ACount); };
  options.OnError = [&](const uint8_t* AData, size_t ACount) { error.append(AData, AData + ACount); };
  options.TimeoutMilliseconds = 60000;
  const TProcessResult result = ExecuteProcess(arguments, options);
  // Empty output counts as failure even when the exit code is 0.
  if (!result.Started || result.ExitCode != 0 || out.empty()) {
    ADD_FAILURE() << "ImageMagick's convert (installed by scripts/setup-deps) did not write the picture: " << error;
    return {};
  }
  return out;
}

TByteVector WithPngSize(TByteVector APng, uint32_t AWidth, uint32_t AHeight) {
  // The IHDR chunk follows the signature: length, type, width, height, five bytes, CRC.
  if (APng.size() < 33) {
    ADD_FAILURE() << "no IHDR chunk";
    return APng;
  }
  for (int i = 0; i < 4; ++i) {
    // Big-endian, highest byte first: width 300 becomes 00 00 01 2C.
    APng[16 + i] = uint8_t(AWidth >> (24 - 8 * i));
    APng[20 + i] = uint8_t(AHeight >> (24 - 8 * i));
  }
  uint32_t crc = 0xFFFFFFFF;
  // The CRC covers the chunk's type and data, bytes 12 to 28, but not its length field. It must be
  // computed after the new size is in place.
  for (size_t i = 12; i < 29; ++i) {
    crc ^= APng[i];
    for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320u : 0u);
  }
  crc = ~crc;
  for (int i = 0; i < 4; ++i) APng[29 + i] = uint8_t(crc >> (24 - 8 * i));
  return APng;
}
