/*
 * Checks the PNG, JPEG, GIF and BMP codecs against files whose pixels are known, and then the
 * rules they share. The valid files come from fixture builders, from bytes written out here or
 * from ImageMagick, and broken ones are mostly made by changing a few bytes of a valid file.
 * Decoded pixels are compared as BGRA, top row first, in straight or premultiplied alpha. PngCases
 * and BmpCases also feed FormatFiles, which runs each decoder through the same tests for damaged,
 * oversized and unbacked files.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>

#include "ImageFixtures.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/System/Format.h"
#include "Platform/System/Unicode.h"
#include "Support/AllocationWatch.h"

namespace {

constexpr auto Straight = TAlphaRepresentation::Straight;
constexpr auto Premultiplied = TAlphaRepresentation::Premultiplied;

// Runs an encoder into memory and copies the bytes out before the stream is destroyed. An encoder
// with a further parameter, such as EncodeBMP with its bit count, has to be wrapped in a lambda.
TByteVector Encode(const TDecodedImage& AImage, const std::function<void(const TDecodedImage&, TStream*)>& AEncode) {
  TMemoryStream stream;
  AEncode(AImage, &stream);
  const auto* data = static_cast<const uint8_t*>(stream.Memory());
  return TByteVector(data, data + stream.Size());
}

// Works on its own copy, so the valid file stays usable; an index past the end throws instead of
// writing outside the data.
TByteVector WithByte(TByteVector AData, size_t AIndex, uint8_t AValue) {
  AData.at(AIndex) = AValue;
  return AData;
}

// Returns the position where the last match begins, or AData.size() if there is none.
size_t FindLast(const TByteVector& AData, std::initializer_list<uint8_t> APattern) {
  return size_t(std::find_end(AData.begin(), AData.end(), APattern.begin(), APattern.end()) - AData.begin());
}

// Returns the position of the first match, or AData.size() if there is none. WithByte throws on
// such an index, so a pattern that is missing cannot go unnoticed there.
size_t Find(const TByteVector& AData, std::initializer_list<uint8_t> APattern) {
  return size_t(std::search(AData.begin(), AData.end(), APattern.begin(), APattern.end()) - AData.begin());
}

// ---- PNG ----

struct TPngCase {
  const char* Name;
  // A case that names no height has a single row.
  TPngFixture Fixture;
  TByteVector Expected;  // BGRA, straight
};

std::vector<TPngCase> PngCases() {
  std::vector<TPngCase> cases;
  // The byte 0b00011011 holds the indices 0, 1, 2 and 3. Transparency lists only three alphas, so
  // the fourth colour, white, is opaque; blue keeps its colour although its alpha is 0.
  cases.push_back({"palette 2-bit with tRNS",
                   {.Width = 4,
                    .ColorType = PNG_COLOR_TYPE_PALETTE,
                    .BitDepth = 2,
                    .Rows = {0b00011011},
                    .Palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255},
                    .Transparency = {255, 128, 0}},
                   {0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 0, 255, 255, 255, 255}});
  // Only the top three bits, 1, 0, 1, are pixels; the rest of the byte is padding.
  cases.push_back({"grey 1-bit",
                   {.Width = 3, .ColorType = PNG_COLOR_TYPE_GRAY, .BitDepth = 1, .Rows = {0b10100000}},
                   {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}});
  // A 16-bit sample is brought down to 8 bits: 0x8080 = 128 * 257 gives 128.
  cases.push_back({"grey 16-bit",
                   {.Width = 2, .ColorType = PNG_COLOR_TYPE_GRAY, .BitDepth = 16, .Rows = {0xFF, 0xFF, 0x80, 0x80}},
                   {255, 255, 255, 255, 128, 128, 128, 255}});
  // The grey value 40 is repeated in blue, green and red, and 90 becomes the alpha.
  cases.push_back({"grey and alpha",
                   {.Width = 1, .ColorType = PNG_COLOR_TYPE_GRAY_ALPHA, .BitDepth = 8, .Rows = {40, 90}},
                   {40, 40, 40, 90}});
  cases.push_back(
      {"RGB 16-bit",
       {.Width = 1, .ColorType = PNG_COLOR_TYPE_RGB, .BitDepth = 16, .Rows = {0xFF, 0xFF, 0x80, 0x80, 0, 0}},
       {0, 128, 255, 255}});
  // The second pixel matches the transparent colour in all three channels, so its alpha is 0 while
  // its colour bytes are kept.
  cases.push_back({"RGB with a transparent colour",
                   {.Width = 2,
                    .ColorType = PNG_COLOR_TYPE_RGB,
                    .BitDepth = 8,
                    .Rows = {1, 2, 3, 4, 5, 6},
                    .TransparentColor = true,
                    .TransparentRed = 4,
                    .TransparentGreen = 5,
                    .TransparentBlue = 6},
                   {3, 2, 1, 255, 6, 5, 4, 0}});
  // The samples are red 0, green 255, blue 128 and alpha 128, which in BGRA order read 128, 255,
  // 0, 128.
  cases.push_back({"RGBA 16-bit",
                   {.Width = 1,
                    .ColorType = PNG_COLOR_TYPE_RGB_ALPHA,
                    .BitDepth = 16,
                    .Rows = {0, 0, 0xFF, 0xFF, 0x80, 0x80, 0x80, 0x80}},
                   {128, 255, 0, 128}});
  // Interlaced: every pixel distinct, so a pixel put in the wrong place shows.
  TPngFixture interlaced{.Width = 9, .Height = 9, .ColorType = PNG_COLOR_TYPE_RGB_ALPHA, .Interlaced = true};
  TByteVector expected;
  // Pixel i holds red i, green i + 1, blue i + 2 and alpha i * 3. The largest alpha is 80 * 3 =
  // 240, so nothing wraps round in a byte.
  for (uint8_t i = 0; i < 81; ++i) {
    interlaced.Rows.insert(interlaced.Rows.end(), {i, uint8_t(i + 1), uint8_t(i + 2), uint8_t(i * 3)});
    expected.insert(expected.end(), {uint8_t(i + 2), uint8_t(i + 1), i, uint8_t(i * 3)});
  }
  // FormatFiles takes the last case as its valid PNG, so a case added after this one changes what
  // the shared tests run on.
  cases.push_back({"interlaced RGBA", interlaced, expected});
  return cases;
}

TEST(PngCodec, DecodesEveryColourTypeToStraightBGRA) {
  for (const TPngCase& c : PngCases()) {
    SCOPED_TRACE(c.Name);
    const TDecodedImage image = DecodePNG(MakePNG(c.Fixture), Straight);
    EXPECT_EQ(image.Width(), c.Fixture.Width);
    EXPECT_EQ(image.Height(), c.Fixture.Height);
    EXPECT_EQ(image.MimeType(), u"image/png");
    EXPECT_EQ(Pixels(image), c.Expected);
  }
}

TEST(PngCodec, PremultipliesOnRequestAlsoForInterlacedFiles) {
  for (const TPngCase& c : PngCases()) {
    SCOPED_TRACE(c.Name);
    const TDecodedImage image = DecodePNG(MakePNG(c.Fixture), Premultiplied);
    EXPECT_EQ(image.Alpha(), Premultiplied);
    // The expected straight pixels go through PremultipliedCopy, so the decoder has to round
    // exactly as that function does, whether or not the file is interlaced.
    EXPECT_EQ(Pixels(image), Pixels(PremultipliedCopy(MakeImage(c.Fixture.Width, c.Fixture.Height, c.Expected))));
  }
}

TEST(PngCodec, RoundTripKeepsEveryAlphaValue) {
  const TDecodedImage original = MakeGradient(16, 16);
  const TByteVector file = Encode(original, EncodePNG);
  EXPECT_EQ(Pixels(DecodePNG(file, Straight)), Pixels(original));
  // A premultiplied picture is written straight: it reads back as the premultiplied original.
  const TDecodedImage premultiplied = PremultipliedCopy(original);
  // The straight original cannot be compared here, because premultiplying loses detail at low
  // alpha: red 200 at alpha 1 becomes 1 and reads back straight as 255. Premultiplied again it is
  // 1, so that form is stable.
  EXPECT_EQ(Pixels(DecodePNG(Encode(premultiplied, EncodePNG), Premultiplied)), Pixels(premultiplied));
}

TEST(PngCodec, RefusesAnOversizedPictureFromItsHeaderBeforeAllocating) {
  const TByteVector bilevel = ConvertedByImageMagick(
      {"-size", "1x1", "xc:white", "-define", "png:bit-depth=1", "-define", "png:color-type=0", "PNG:-"});
  ASSERT_FALSE(bilevel.empty());
  // The bit depth follows the 8-byte signature, the chunk's length and type, and the width and
  // height: 8 + 8 + 8 = 24.
  ASSERT_EQ(bilevel[24], 1) << "a 1-bit picture";
  // The second size breaks only the limit on a side. The third keeps both sides within 16384 but
  // has 67125248 pixels, more than the 67108864 allowed.
  for (auto [width, height] : std::initializer_list<std::pair<uint32_t, uint32_t>>{
           {2147483647, 2147483647}, {16385, 1}, {16384, 4097}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    const TByteVector file = WithPngSize(bilevel, width, height);
    // Started once the file has been built, so that only the decoder's allocations are measured.
    TAllocationWatch watch;
    EXPECT_INVALID_GRAPHIC(DecodePNG(file, Straight),
                           Format(u"The PNG picture is %dx%d pixels; ", {int64_t{width}, int64_t{height}}));
    // libpng's row buffers for such a width would take gigabytes.
    if (TAllocationWatch::Available()) {
      EXPECT_LT(watch.LargestAllocation(), size_t{1} << 20);
    }
  }
}

// ---- JPEG ----

TByteVector Quadrants() {
  // 16 x 16 RGB: red, green, blue and grey quadrants.
  TByteVector rgb;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Numbers the quadrants 0 to 3, left to right and then down: x 9, y 3 gives 0 * 2 + 1 = 1,
      // the green one. Each is 8 x 8 pixels, the size of a JPEG block.
      const int q = (y / 8) * 2 + x / 8;
      const uint8_t colors[4][3] = {{220, 30, 30}, {30, 200, 40}, {20, 40, 210}, {128, 128, 128}};
      rgb.insert(rgb.end(), colors[q], colors[q] + 3);
    }
  return rgb;
}

// Compares the middle of each quadrant: at the edges the chroma subsampling blends the colours.
void ExpectNear(const TDecodedImage& AImage, const TByteVector& ARgb, bool AGrey) {
  int worst = 0;
  for (int i = 0; i < AImage.Width() * AImage.Height(); ++i) {
    // Keeps columns and rows 2 to 5 of each quadrant. The arithmetic takes the picture to be 16
    // pixels wide, so callers must pass one of that width: pixel 37 is x 5, y 2 and is compared,
    // pixel 33 is x 1 and is skipped.
    if (i % 16 % 8 < 2 || i % 16 % 8 > 5 || i / 16 % 8 < 2 || i / 16 % 8 > 5) continue;
    const uint8_t* pixel = AImage.Bits() + i * 4;
    // The decoded pixel is BGRA and ARgb is RGB, hence pixel[2 - c] against channel c. For a grey
    // picture all three channels are compared with the first byte of the RGB pixel, which serves
    // only if the encoder took its grey from there.
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(pixel[2 - c] - ARgb[size_t(i * 3 + (AGrey ? 0 : c))]));
    EXPECT_EQ(pixel[3], 255);
  }
  EXPECT_LE(worst, 24) << "beyond the codec's loss at quality 75 (a swapped channel is off by 180)";
}

TEST(JpegCodec, DecodesGreyRgbProgressiveAndAdobeCmyk) {
  const TByteVector rgb = Quadrants();
  for (auto kind : {TJpegKind::Grey, TJpegKind::Rgb, TJpegKind::Progressive, TJpegKind::CmykAdobe}) {
    SCOPED_TRACE(int(kind));
    const TDecodedImage image = DecodeJPEG(MakeJPEG(16, 16, rgb, kind), Straight);
    // The sizes are asserted and not just expected, because ExpectNear indexes rgb by the decoded
    // size.
    ASSERT_EQ(image.Width(), 16);
    ASSERT_EQ(image.Height(), 16);
    ExpectNear(image, rgb, kind == TJpegKind::Grey);
  }
}

TEST(JpegCodec, RoundTripKeepsSizeAndColours) {
  const TByteVector rgb = Quadrants();
  TByteVector bgra;
  // Turns RGB into opaque BGRA, the layout MakeImage is given throughout these tests.
  for (size_t i = 0; i < rgb.size(); i += 3) bgra.insert(bgra.end(), {rgb[i + 2], rgb[i + 1], rgb[i], 255});
  const TDecodedImage image = DecodeJPEG(Encode(MakeImage(16, 16, bgra), EncodeJPEG), Straight);
  EXPECT_EQ(image.MimeType(), u"image/jpeg");
  ExpectNear(image, rgb, false);
}

TEST(JpegCodec, RefusesCorruptDataThatLibjpegOnlyWarnsOf) {
  const TByteVector baseline = ConvertedByImageMagick({"rose:", "JPEG:-"});
  const TByteVector progressive = ConvertedByImageMagick({"rose:", "-interlace", "JPEG", "JPEG:-"});
  const TByteVector grey = ConvertedByImageMagick({"-size", "16x16", "xc:gray50", "JPEG:-"});
  ASSERT_FALSE(baseline.empty() || progressive.empty() || grey.empty());
  // The untouched files must decode first; otherwise a refusal below could have another cause than
  // the damage done to them.
  for (const TByteVector* file : {&baseline, &progressive, &grey}) EXPECT_GT(DecodeJPEG(*file, Straight).Width(), 0);

  // The last scan cut in the middle, with or without the end marker after what is left.
  auto cutLastScan = [](TByteVector AFile, bool AEndMarker) {
    // A progressive file has several scans, and cutting the last one leaves the earlier ones
    // whole. What is kept is half of the bytes from the scan's marker to the end of the file.
    const size_t scan = FindLast(AFile, {0xFF, 0xDA});
    AFile.resize(scan + (AFile.size() - scan) / 2);
    if (AEndMarker) AFile.insert(AFile.end(), {0xFF, 0xD9});
    return AFile;
  };
  // A frame header claiming 16384 x 4096 over the data of 16 x 16 pixels.
  TByteVector claimsMore = grey;
  // The size follows the marker, the segment length and the sample precision: 2 + 2 + 1 = 5 bytes
  // on from the marker.
  const size_t frame = Find(claimsMore, {0xFF, 0xC0});
  ASSERT_LT(frame, claimsMore.size());
  // 0x1000 is 4096 and 0x4000 is 16384, high byte first.
  const uint8_t claimedSize[] = {0x10, 0x00, 0x40, 0x00};  // the height, then the width
  std::copy_n(claimedSize, 4, claimsMore.begin() + frame + 5);
  // Bytes that belong to no segment, between the scan and the end marker.
  TByteVector junk = baseline;
  // The last two bytes are the end marker, so the stray bytes land just in front of it.
  junk.insert(junk.end() - 2, {1, 2, 3});

  const UnicodeString endedByMarker =
      u"The JPEG picture cannot be read: Corrupt JPEG data: premature end of data segment.";
  // The message for the stray bytes stops before the detail that libjpeg adds; the other messages
  // are given in full.
  const struct {
    const char* Name;
    TByteVector File;
    UnicodeString Message;
  } cases[] = {
      {"baseline scan cut, then an end marker", cutLastScan(baseline, true), endedByMarker},
      {"last progressive scan cut, then an end marker", cutLastScan(progressive, true), endedByMarker},
      {"baseline scan cut at the end of the file", cutLastScan(baseline, false),
       u"The JPEG picture cannot be read: Premature end of JPEG file."},
      // Refused from its header, before the pixels are allocated.
      {"a small file claiming 16384 x 4096", claimsMore,
       Format(u"The JPEG picture claims 16384x4096 pixels, more than its %d bytes can hold.",
              {int64_t(claimsMore.size())})},
      {"junk before the end marker", junk, u"The JPEG picture cannot be read: Corrupt JPEG data: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_INVALID_GRAPHIC(DecodeJPEG(c.File, Straight), c.Message);
  }
}

// ---- GIF ----

TEST(GifCodec, ComposesTheFirstFrameWithItsTransparentIndex) {
  const TByteVector palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  // The frame covers x 1 to 2 and y 1 to 2. Index 1 is the transparent one, so its top row is red,
  // clear and its bottom row blue, red; the screen around it stays clear.
  TGifFrame first{.Left = 1, .Top = 1, .Width = 2, .Height = 2, .Transparent = 1, .Indices = {0, 1, 2, 0}};
  // Blue over the whole screen, so every pixel would come out blue if this frame were drawn as
  // well.
  TGifFrame second{.Width = 4, .Height = 3, .Indices = TByteVector(12, 2)};  // never shown
  const TDecodedImage image = DecodeGIF(MakeGIF(4, 3, palette, {first, second}), Straight);
  ASSERT_EQ(image.Width(), 4);
  ASSERT_EQ(image.Height(), 3);
  const TByteVector clear(4, 0), red = {0, 0, 255, 255}, blue = {255, 0, 0, 255};
  TByteVector expected;
  for (const TByteVector* pixel : {&clear, &clear, &clear, &clear,  //
                                   &clear, &red, &clear, &clear,    //
                                   &clear, &blue, &red, &clear})
    expected.insert(expected.end(), pixel->begin(), pixel->end());
  EXPECT_EQ(Pixels(image), expected);
}

TEST(GifCodec, ClipsAFrameToTheScreen) {
  const TByteVector palette = {255, 0, 0, 0, 255, 0};
  // The frame reaches one column and one row past the 2 x 2 screen. Only its first index, red,
  // falls inside, at the bottom-right pixel.
  const TGifFrame frame{.Left = 1, .Top = 1, .Width = 2, .Height = 2, .Indices = {0, 1, 1, 0}};
  const TDecodedImage image = DecodeGIF(MakeGIF(2, 2, palette, {frame}), Straight);
  EXPECT_EQ(Pixels(image), (TByteVector{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255}));
}

TEST(GifCodec, ReadsInterlacedRowsIntoPlace) {
  TByteVector palette, indices;
  for (uint8_t i = 0; i < 10; ++i) palette.insert(palette.end(), {i, uint8_t(i * 10), 0}), indices.push_back(i);
  // Ten interlaced rows are stored in the order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9. The green value is
  // ten times the row number, so a decoder that kept the stored order would show 80 in row 1.
  const TDecodedImage image = DecodeGIF(
      MakeGIF(1, 10, palette, {{.Width = 1, .Height = 10, .Interlaced = true, .Indices = indices}}), Straight);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(image.Row(y)[1], y * 10) << "row " << y;
}

// ---- BMP ----

struct TBmpCase {
  const char* Name;
  // The size as decoded: Height is positive even where the file's header has a negative one.
  int32_t Width, Height;
  TByteVector File;
  TByteVector Expected;  // BGRA, top-down, straight
};

std::vector<TBmpCase> BmpCases() {
  // Colour table entries are blue, green, red and an unused byte; the alphas expected from them
  // are 255 all the same.
  const TByteVector blackWhite = {0, 0, 0, 0, 255, 255, 255, 0};
  const TByteVector fourColours = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 9, 9, 9, 0};
  const TByteVector k = {0, 0, 0, 255}, w = {255, 255, 255, 255}, r = {0, 0, 255, 255}, g = {0, 255, 0, 255},
                    b = {255, 0, 0, 255}, grey = {9, 9, 9, 255}, none(4, 0);
  auto join = [](std::initializer_list<TByteVector> APixels) {
    TByteVector out;
    for (const TByteVector& p : APixels) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // FormatFiles takes the first case as its valid BMP and changes its bit count, so the order of
  // the cases matters there.
  std::vector<TBmpCase> cases;
  // Rows are stored bottom-up unless the height is negative, each padded to 4 bytes.
  cases.push_back({"1-bit", 3, 2, BmpFile(InfoHeader(3, 2, 1), blackWhite, {0b01000000, 0, 0, 0, 0b10100000, 0, 0, 0}),
                   join({w, k, w, k, w, k})});
  // Two indices to a byte, high half first: 0x01 0x20 gives 0, 1, 2, and the last half byte is
  // padding.
  cases.push_back({"4-bit with 4 colours used", 3, 1,
                   BmpFile(InfoHeader(3, 1, 4, 0, 4), fourColours, {0x01, 0x20, 0, 0}), join({r, g, b})});
  // The height of -2 marks a file stored from the top, so indices 0, 1 are the upper row.
  cases.push_back({"8-bit top-down", 2, 2, BmpFile(InfoHeader(2, -2, 8, 0, 4), fourColours, {0, 1, 0, 0, 2, 3, 0, 0}),
                   join({r, g, b, grey})});
  cases.push_back(
      {"16-bit 5-5-5", 2, 1, BmpFile(InfoHeader(2, 1, 16), {}, TByteWriter().LE16(0x7C00).LE16(0x001F)), join({r, b})});
  // The three masks stand where a colour table would. 0x07E0 fills the six green bits, and 63 out
  // of 63 becomes 255.
  cases.push_back({"16-bit bit fields 5-6-5", 2, 1,
                   BmpFile(InfoHeader(2, 1, 16, 3), TByteWriter().LE32(0xF800).LE32(0x07E0).LE32(0x001F),
                           TByteWriter().LE16(0x07E0).LE16(0xFFFF)),
                   join({g, w})});
  // A row of 3 bytes is padded to 4. The pixel stored first, 1, 2, 3, is the lower one and so
  // comes last in the result.
  cases.push_back({"24-bit with row padding",
                   1,
                   2,
                   BmpFile(InfoHeader(1, 2, 24), {}, {1, 2, 3, 0, 4, 5, 6, 0}),
                   {4, 5, 6, 255, 1, 2, 3, 255}});
  cases.push_back({"32-bit BI_RGB keeps the fourth byte",
                   1,
                   1,
                   BmpFile(InfoHeader(1, 1, 32), {}, {10, 20, 30, 40}),
                   {10, 20, 30, 40}});
  // The stored bytes read as the number 0x0A141E28. The masks take red 10 from the top byte, then
  // green 20, blue 30 and alpha 40, so the channels come out in an order that plain copying would
  // get wrong.
  cases.push_back({"32-bit alpha bit fields",
                   1,
                   1,
                   BmpFile(InfoHeader(1, 1, 32, 6),
                           TByteWriter().LE32(0xFF000000).LE32(0xFF0000).LE32(0xFF00).LE32(0xFF), {40, 30, 20, 10}),
                   {30, 20, 10, 40}});
  // The masks are part of this header, so no table is passed to BmpFile; the resize fills the
  // remaining fields with zeros.
  TByteVector v5 = TByteWriter()
                       .LE32(124)
                       .LE32(1)
                       .LE32(1)
                       .LE16(1)
                       .LE16(32)
                       .LE32(3)
                       .LE32(0)
                       .LE32(0)
                       .LE32(0)
                       .LE32(0)
                       .LE32(0)
                       .LE32(0xFF0000)
                       .LE32(0xFF00)
                       .LE32(0xFF)
                       .LE32(0xFF000000);
  v5.resize(124);
  cases.push_back({"V5 header with an alpha mask", 1, 1, BmpFile(v5, {}, {1, 2, 3, 4}), {1, 2, 3, 4}});
  TByteVector v4 = InfoHeader(2, 1, 24);
  // Makes a V4 header of the 40-byte one by raising the size in its first field to 108 and adding
  // zeros up to that length.
  v4[0] = 108;
  v4.resize(108);
  cases.push_back({"V4 header", 2, 1, BmpFile(v4, {}, {1, 2, 3, 4, 5, 6, 0, 0}), {1, 2, 3, 255, 4, 5, 6, 255}});
  // The oldest header is 12 bytes long with 16-bit sizes, and its table has 3 bytes to a colour.
  // Reading it 4 bytes at a time would turn the second colour into something other than green.
  cases.push_back(
      {"core header with colour triples", 2, 1,
       BmpFile(TByteWriter().LE32(12).LE16(2).LE16(1).LE16(1).LE16(8), {0, 0, 255, 0, 255, 0}, {1, 0, 0, 0}),
       join({g, r})});
  // RLE8: a run of 2, an absolute run of 3 (padded), end of line; a delta skips a pixel, end.
  cases.push_back(
      {"RLE8", 5, 2,
       BmpFile(InfoHeader(5, 2, 8, 1, 4), fourColours, {2, 1, 0, 3, 2, 3, 0, 0, 0, 0, 0, 2, 1, 0, 1, 0, 0, 1}),
       join({none, r, none, none, none, g, g, b, grey, r})});
  // RLE4: a run of 3 alternating colours 1 and 2, an absolute run of 3, end of bitmap.
  cases.push_back({"RLE4", 6, 1, BmpFile(InfoHeader(6, 1, 4, 2, 4), fourColours, {3, 0x12, 0, 3, 0x30, 0x10, 0, 1}),
                   join({g, b, g, grey, r, g})});
  return cases;
}

TEST(BmpCodec, ReadsEveryDepthHeaderAndCompression) {
  for (const TBmpCase& c : BmpCases()) {
    SCOPED_TRACE(c.Name);
    const TDecodedImage image = DecodeBMP(c.File, Straight);
    EXPECT_EQ(image.Width(), c.Width);
    EXPECT_EQ(image.Height(), c.Height);
    EXPECT_EQ(Pixels(image), c.Expected);
    // The same file is decoded again with premultiplied alpha and has to match the straight
    // expectation after PremultipliedCopy.
    EXPECT_EQ(Pixels(DecodeBMP(c.File, Premultiplied)),
              Pixels(PremultipliedCopy(MakeImage(c.Width, c.Height, c.Expected))));
  }
}

TEST(BmpCodec, Writes24And32BitsThatReadBackEqual) {
  TDecodedImage picture = MakeGradient(5, 3);  // odd width: 24-bit rows are padded
  const TByteVector with32 =
      Encode(picture, [](const TDecodedImage& AImage, TStream* AStream) { EncodeBMP(AImage, AStream, 32); });
  EXPECT_EQ(Pixels(DecodeBMP(with32, Straight)), Pixels(picture));
  // 24 bits keep no alpha, so the picture is made opaque before it is compared with its 24-bit
  // copy.
  for (size_t i = 3; i < picture.ByteCount(); i += 4) picture.Bits()[i] = 255;
  const TByteVector with24 =
      Encode(picture, [](const TDecodedImage& AImage, TStream* AStream) { EncodeBMP(AImage, AStream, 24); });
  // A file header of 14 bytes, an info header of 40, and three rows of 5 * 3 = 15 bytes, each
  // padded to 16.
  EXPECT_EQ(with24.size(), 14u + 40u + 3u * 16u);
  EXPECT_EQ(Pixels(DecodeBMP(with24, Straight)), Pixels(picture));
}

// Reads a little-endian number. The top byte is widened to unsigned before the shift, since a
// value of 128 or more shifted by 24 does not fit a signed int.
uint32_t Get32(const TByteVector& AData, size_t AAt) {
  return AData.at(AAt) | AData.at(AAt + 1) << 8 | AData.at(AAt + 2) << 16 | uint32_t(AData.at(AAt + 3)) << 24;
}

// The picture ImageMagick makes from APicture and then AOutput.
TByteVector Converted(std::vector<std::string_view> APicture, std::initializer_list<std::string_view> AOutput) {
  // APicture is a copy, so one description can be written out with several sets of output options,
  // which must follow the drawing commands.
  APicture.insert(APicture.end(), AOutput);
  return ConvertedByImageMagick(APicture);
}

TEST(BmpCodec, ThirtyTwoBitsWhoseFourthByteIsZeroEverywhereAreOpaque) {
  const std::vector<std::string_view> picture = {"-size", "5x3", "gradient:#2040c0-#e0a020",
                                                 "-fill", "#10f010", "-draw", "point 3,1"};
  // ImageMagick keeps alpha in the fourth byte of a 32-bit BI_RGB file: a clear picture leaves it 0
  // everywhere, as most writers of such files do.
  const TByteVector zeroFourth =
      Converted(picture, {"-alpha", "set", "-channel", "A", "-evaluate", "set", "0", "+channel", "-define",
                          "bmp3:alpha=true", "BMP3:-"});
  const TByteVector opaque = Converted(picture, {"-alpha", "off", "BMP3:-"});
  ASSERT_FALSE(zeroFourth.empty() || opaque.empty());
  // Offsets in the file count the 14-byte file header: the bit count is at 28, the compression at
  // 30 and the position of the pixels at 10.
  ASSERT_EQ(zeroFourth[28], 32);
  ASSERT_EQ(Get32(zeroFourth, 30), 0u) << "BI_RGB";
  const size_t pixels = Get32(zeroFourth, 10);
  // Proves what the test rests on, that every fourth byte really is 0. Rows of 32-bit pixels need
  // no padding, so steps of 4 stay on that byte.
  for (size_t i = pixels + 3; i < zeroFourth.size(); i += 4) ASSERT_EQ(zeroFourth[i], 0) << i;

  const TByteVector expected = Pixels(DecodeBMP(opaque, Straight));
  EXPECT_EQ(Pixels(DecodeBMP(zeroFourth, Straight)), expected);
  // An opaque picture has the same bytes in both representations, so the straight expectation
  // serves here as well.
  EXPECT_EQ(Pixels(DecodeBMP(zeroFourth, Premultiplied)), expected);
  // One fourth byte that is not 0 makes them all alpha, as stored (the first pixel is the bottom-left).
  const TDecodedImage withAlpha = DecodeBMP(WithByte(zeroFourth, pixels + 3, 128), Straight);
  // The first stored pixel is at the left of the bottom row, which is row 2 of 3. The others now
  // count as fully transparent instead of opaque.
  EXPECT_EQ(withAlpha.Row(2)[3], 128);
  EXPECT_EQ(withAlpha.Row(0)[3], 0);
}

TEST(BmpCodec, RefusesRunsOutsideTheirRowOrThePictureAndIndicesPastTheTable) {
  // Blue with three other colours in the bottom row; ImageMagick writes it with a table of 256.
  const std::vector<std::string_view> picture = {
      "-size", "6x2",  "xc:#2040c0", "-fill", "#e0a020", "-draw", "point 1,1", "-fill", "#10f010",
      "-draw", "point 2,1", "-fill", "#f01010", "-draw", "point 3,1", "-type", "Palette"};
  const TByteVector runs = Converted(picture, {"-compress", "RLE", "BMP3:-"});
  const TByteVector plain = Converted(picture, {"-compress", "None", "BMP3:-"});
  const TByteVector rgb = Converted(picture, {"-type", "TrueColor", "BMP3:-"});
  ASSERT_FALSE(runs.empty() || plain.empty() || rgb.empty());
  ASSERT_EQ(Get32(runs, 30), 1u) << "BI_RLE8";
  ASSERT_EQ(Get32(runs, 46), 256u) << "colours used";
  // ImageMagick encodes each row with its padding, so its runs end past the picture's width.
  const TByteVector expected = Pixels(DecodeBMP(rgb, Straight));
  // The runs must decode to the same pixels as the uncompressed file, even though they reach into
  // the padding of each row.
  EXPECT_EQ(Pixels(DecodeBMP(runs, Straight)), expected);
  EXPECT_EQ(Pixels(DecodeBMP(plain, Straight)), expected);

  const size_t start = Get32(runs, 10);
  ASSERT_EQ(runs.at(start), 1) << "the first code is a run of one pixel";
  // Replaces the first ACount bytes of the pixel data by ACodes. With 1 only the length of the
  // first run changes, with 2 the whole first code goes, and with 0 the new codes are put in front
  // of it.
  auto replaced = [&](size_t ACount, std::initializer_list<uint8_t> ACodes) {
    TByteVector file = runs;
    file.erase(file.begin() + long(start), file.begin() + long(start + ACount));
    file.insert(file.begin() + long(start), ACodes);
    return file;
  };
  auto withTwoColours = [](TByteVector AFile) {
    // The number of colours used stands at offset 46, after 14 + 32 bytes. Only this number
    // shrinks; the table and the indices stay, so index 3 now lies past the stated 2 entries.
    std::copy_n(TByteWriter().LE32(2).Bytes().begin(), 4, AFile.begin() + 46);  // the colours used
    return AFile;
  };
  const UnicodeString prefix = u"The BMP picture cannot be read: ";
  const UnicodeString pastRow = prefix + u"a run passes the end of its row.";
  const UnicodeString outside = prefix + u"a delta moves outside the picture.";
  const struct {
    const char* Name;
    TByteVector File;
    UnicodeString Message;
  } cases[] = {
      // The row is 6 pixels, padded to 8.
      {"a run of 9", replaced(1, {9}), pastRow},
      {"an absolute run of 9", replaced(2, {0, 9, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0}), pastRow},
      {"a delta past the padded row", replaced(0, {0, 2, 9, 0}), outside},
      {"a delta below the picture", replaced(0, {0, 2, 0, 2}), outside},
      {"run-length indices past the colours used", withTwoColours(runs),
       prefix + u"colour index 3 lies past the colour table of 2 entries."},
      {"indices past the colours used", withTwoColours(plain),
       prefix + u"colour index 3 lies past the colour table of 2 entries."},
      {"an index past a table of 2",
       BmpFile(InfoHeader(1, 1, 8, 0, 2), {0, 0, 0, 0, 255, 255, 255, 0}, {7, 0, 0, 0}),
       prefix + u"colour index 7 lies past the colour table of 2 entries."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_INVALID_GRAPHIC(DecodeBMP(c.File, Straight), c.Message);
  }
}

// ---- What every decoder refuses ----

struct TFormatFiles {
  const char16_t* Name;
  // Also compared with the registry's entry, to show that a MIME type leads to this decoder.
  TDecodedImage (*Decode)(std::span<const uint8_t>, TAlphaRepresentation);
  TByteVector Valid;
  TByteVector Corrupt;
  // Claims sides beyond 16384, to be refused for its size alone.
  TByteVector Oversized;
  // A size within the limits in a file of a few dozen bytes.
  TByteVector Unbacked;
};

// A frame header and a scan header of one component, and no data.
TByteVector JpegHeaderOnly(uint16_t AWidth, uint16_t AHeight) {
  // The height comes before the width in a JPEG frame header, the reverse of the parameters, and
  // both are stored high byte first.
  return TByteWriter()
      .U8({0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8})
      .BE16(AHeight)
      .BE16(AWidth)
      .U8({1, 1, 0x11, 0})
      .U8({0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0});
}

// A logical screen without a colour table or a picture.
TByteVector GifHeaderOnly(uint16_t AWidth, uint16_t AHeight) {
  // Comes to 6 + 2 + 2 + 3 = 13 bytes, the number that the message for an unbacked GIF has to
  // quote.
  return TByteWriter().Text("GIF89a").LE16(AWidth).LE16(AHeight).U8({0, 0, 0});
}

std::vector<TFormatFiles> FormatFiles() {
  const TByteVector png = MakePNG(PngCases().back().Fixture);
  const TByteVector jpeg = MakeJPEG(16, 16, Quadrants(), TJpegKind::Rgb);
  const TByteVector gif = MakeGIF(2, 2, {1, 2, 3}, {{.Width = 2, .Height = 2, .Indices = {0, 0, 0, 0}}});
  const TByteVector bmp = BmpCases()[0].File;
  // The changed bytes are found from a marker: 6 past the start of the name IDAT skips the name
  // and the 2-byte zlib header, and 4 past a JPEG frame marker skips the marker and the segment
  // length. Byte 28 of a BMP is its bit count.
  return {
      // A changed pixel byte breaks the data's checksum.
      {u"PNG", DecodePNG, png, WithByte(png, Find(png, {'I', 'D', 'A', 'T'}) + 6, 0x55), PngHeaderOnly(100000, 100000),
       PngHeaderOnly(16384, 4096)},
      // A sample precision of 7 bits.
      {u"JPEG", DecodeJPEG, jpeg, WithByte(jpeg, Find(jpeg, {0xFF, 0xC0}) + 4, 7), JpegHeaderOnly(60000, 60000),
       JpegHeaderOnly(16384, 4096)},
      // An image descriptor that is no record type.
      {u"GIF", DecodeGIF, gif, WithByte(gif, Find(gif, {0x2C}), 0x99), GifHeaderOnly(60000, 60000),
       GifHeaderOnly(16384, 4096)},
      // 7 bits a pixel.
      {u"BMP", DecodeBMP, bmp, WithByte(bmp, 28, 7), BmpFile(InfoHeader(100000, 100000, 32), {}, {}),
       BmpFile(InfoHeader(16384, 4096, 32), {}, {})},
  };
}

TEST(ImageDecoders, RefuseTruncatedAndCorruptFilesNamingTheFormat) {
  for (const TFormatFiles& f : FormatFiles()) {
    SCOPED_TRACE(UTF8Encode(f.Name));
    const UnicodeString prefix = u"The " + UnicodeString(f.Name) + u" picture cannot be read: ";
    EXPECT_EQ(f.Decode(f.Valid, Straight).Width() > 0, true);
    // Cuts to nothing, to within the first header, to half, and to just short of the end. Taking 3
    // bytes off removes more than the 2-byte end marker of a JPEG or the 1-byte trailer of a GIF,
    // so real content is lost too.
    for (size_t size : {size_t{0}, size_t{5}, f.Valid.size() / 2, f.Valid.size() - 3}) {
      SCOPED_TRACE(size);
      EXPECT_INVALID_GRAPHIC(f.Decode(std::span(f.Valid).first(size), Straight), prefix);
    }
    EXPECT_INVALID_GRAPHIC(f.Decode(f.Corrupt, Straight), prefix);
  }
}

TEST(ImageDecoders, RefuseHugeSizesBeforeAllocatingPixels) {
  for (const TFormatFiles& f : FormatFiles()) {
    SCOPED_TRACE(UTF8Encode(f.Name));
    // JPEG and GIF store their sizes in 16 bits, at most 65535, so they cannot claim the 100000
    // used for the other two.
    const UnicodeString size = f.Name == std::u16string_view(u"PNG") || f.Name == std::u16string_view(u"BMP")
                                   ? u"100000x100000"
                                   : u"60000x60000";
    EXPECT_INVALID_GRAPHIC(f.Decode(f.Oversized, Straight), u"The " + UnicodeString(f.Name) + u" picture is " + size +
                                                                u" pixels; pictures must be 1 to 16384 pixels");
  }
}

// A header may claim up to 67108864 pixels; a few bytes after it cannot make them, and the decoder
// refuses before it allocates what the header claims.
TEST(ImageDecoders, RefuseSizesTheirBytesCannotHoldBeforeAllocatingPixels) {
  for (const TFormatFiles& f : FormatFiles()) {
    SCOPED_TRACE(UTF8Encode(f.Name));
    ASSERT_LT(f.Unbacked.size(), 100u);
    TAllocationWatch watch;
    EXPECT_INVALID_GRAPHIC(f.Decode(f.Unbacked, Straight), u"The " + UnicodeString(f.Name) + u" picture ");
    if (TAllocationWatch::Available()) {
      // Four bytes for each of 16384 x 4096 pixels would be 256 MiB, far above the 1 MiB allowed
      // here.
      EXPECT_LT(watch.LargestAllocation(), size_t{1} << 20);
    }
  }
  EXPECT_INVALID_GRAPHIC(DecodeGIF(GifHeaderOnly(16384, 4096), Straight),
                         u"The GIF picture claims 16384x4096 pixels, more than its 13 bytes can hold.");
}

TEST(ImageDecoders, SizeLimitCountsSidesAndPixels) {
  // Exactly 67108864 pixels, the largest count accepted. One more row makes it 67125248, which is
  // refused below although each side is within its limit.
  EXPECT_NO_THROW(CheckImageSize(u"BMP", 16384, 4096));
  for (auto [w, h] : std::initializer_list<std::pair<int, int>>{{16385, 1}, {1, 0}, {-1, 5}, {16384, 4097}})
    EXPECT_THROW(CheckImageSize(u"BMP", w, h), EInvalidGraphic) << w << "x" << h;
}

// ---- The registry ----

TEST(ImageCodecRegistry, FindsCodecsByMimeTypeAndFilesBySignature) {
  // Comparing pointers shows that both spellings lead to the same registry entry, so case does not
  // matter.
  EXPECT_EQ(FindImageCodec(u"IMAGE/PNG"), FindImageCodec(u"image/png"));
  EXPECT_EQ(FindImageCodec(u"image/tiff"), nullptr);
  // GIF is read but not written, so callers must check Encode for null before they use it.
  EXPECT_EQ(FindImageCodec(u"image/gif")->Encode, nullptr);
  for (const TFormatFiles& f : FormatFiles()) {
    const TDecodedImage image = DecodeImage(f.Valid, Straight);
    EXPECT_NE(FindImageCodec(image.MimeType()), nullptr);
    EXPECT_EQ(FindImageCodec(image.MimeType())->Decode, f.Decode);
  }
  // These four bytes begin a little-endian TIFF file, a format without a codec here.
  EXPECT_INVALID_GRAPHIC(DecodeImage(TByteVector{'I', 'I', '*', 0}, Straight), u"The data is not a picture");
  // From a stream, the picture starts at its position.
  const TByteVector bmp = TByteWriter().Text("junk").Append(FormatFiles().back().Valid);
  TReadOnlyMemoryStream stream(bmp.data(), int64_t(bmp.size()));
  // Skips the four bytes of junk; read from the start of the stream, the data would not begin with
  // a BMP signature.
  stream.SetPosition(4);
  EXPECT_EQ(DecodeImage(&stream, Straight).MimeType(), u"image/bmp");
}

TEST(ImageCodecRegistry, BmpEncoderKeepsTransparencyInThirtyTwoBits) {
  const TImageCodec* bmp = FindImageCodec(u"image/bmp");
  TDecodedImage picture = MakeGradient(2, 2);
  EXPECT_EQ(Pixels(DecodeBMP(Encode(picture, bmp->Encode), Straight)), Pixels(picture));
  for (size_t i = 3; i < picture.ByteCount(); i += 4) picture.Bits()[i] = 255;
  const TByteVector opaque = Encode(picture, bmp->Encode);
  // Once each alpha is 255 nothing is lost without it, so the encoder chooses 24 bits; byte 28
  // holds the bit count.
  EXPECT_EQ(opaque[28], 24);
}

TEST(ImageEncoders, AFailingStreamRaisesItsOwnError) {
  const TDecodedImage picture = MakeGradient(64, 64);
  for (auto encode : {EncodePNG, EncodeJPEG}) {
    // An empty read-only stream refuses the first write. The stream's own exception has to come
    // out through the encoding library, not be turned into an error about the picture.
    TReadOnlyMemoryStream stream(nullptr, 0);
    EXPECT_THROW(encode(picture, &stream), EWriteError);
  }
}

}  // namespace
