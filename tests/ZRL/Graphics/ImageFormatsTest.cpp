/*
 * Checks what each image format class can tell from raw bytes: picture size, signature match, MIME
 * type and other names, and clipboard format. Headers are assembled by hand from small byte
 * builders, so a test controls each field and its byte order. SizeCases feeds the size test, where
 * a local GetSize wraps the bytes in a stream and passes it to the format under test. The formats
 * are reached through the pointers that Class() returns, which the tests also compare by identity.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Platform/Graphics/ClipboardFormats.h"
#include "ZRL/Graphics/ZRL.Graphics.Images.h"

namespace {

using TBytes8 = std::vector<uint8_t>;

TBytes8 Join(std::initializer_list<TBytes8> AParts) {
  TBytes8 out;
  for (const TBytes8& part : AParts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
// The casts keep the low 8 bits of each shifted value, so LE16(300) gives 0x2C, 0x01, while
// BE16(300) below gives the same two bytes reversed.
TBytes8 LE16(uint32_t AValue) { return {uint8_t(AValue), uint8_t(AValue >> 8)}; }
TBytes8 LE32(uint32_t AValue) { return Join({LE16(AValue & 0xFFFF), LE16(AValue >> 16)}); }
TBytes8 BE16(uint32_t AValue) { return {uint8_t(AValue >> 8), uint8_t(AValue)}; }
TBytes8 BE32(uint32_t AValue) { return Join({BE16(AValue >> 16), BE16(AValue & 0xFFFF)}); }
TBytes8 Text(const std::string& AText) { return TBytes8(AText.begin(), AText.end()); }

const TBytes8 kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// 14 bytes, 2 for the letters and three zero fields of 4. The accepted BMP rows all use it, so a
// size must be found without help from those fields.
const TBytes8 kBmpFileHeader = Join({Text("BM"), LE32(0), LE32(0), LE32(0)});

// Size is compared only when Found is true; rejected rows leave it empty.
struct TSizeCase {
  const char* Name;
  TZRLImageFormatClass Format;
  TBytes8 Header;  // exactly the bytes GetSize reads
  bool Found;
  TSize Size;
};

std::vector<TSizeCase> SizeCases() {
  const auto png = TZRLImageFormatPNG::Class(), jpeg = TZRLImageFormatJPEG::Class(), jpg = TZRLImageFormatJPG::Class(),
             bmp = TZRLImageFormatBMP::Class(), gif = TZRLImageFormatGIF::Class();
  // A JPEG segment length counts its own two bytes but not the marker: 2 + 4 + 10 = 16. A reader
  // that skips by this length lands exactly on the next 0xFF.
  const TBytes8 app0 = Join({{0xFF, 0xE0}, BE16(16), Text("JFIF"), TBytes8(10, 0)});
  // A JPEG frame stores height before width, so BE16(480), BE16(640) must come back as 640 x 480.
  // The top-down BMP stores its height as -200, the bits 0xFFFFFF38, and must report 200.
  return {
      {"PNG", png, Join({kPngSignature, BE32(13), Text("IHDR"), BE32(640), BE32(480)}), true, {640, 480}},
      {"PNG whose first chunk is not IHDR",
       png,
       Join({kPngSignature, BE32(4), Text("gAMA"), BE32(1), BE32(1)}),
       false,
       {}},
      {"PNG of a width beyond 2^31",
       png,
       Join({kPngSignature, BE32(13), Text("IHDR"), BE32(0x80000000), BE32(1)}),
       false,
       {}},
      {"JPEG with APP0 before SOF0",
       jpeg,
       Join({{0xFF, 0xD8}, app0, {0xFF, 0xC0}, BE16(17), {8}, BE16(480), BE16(640)}),
       true,
       {640, 480}},
      {"progressive SOF2", jpg, Join({{0xFF, 0xD8, 0xFF, 0xC2}, BE16(17), {8}, BE16(3), BE16(5)}), true, {5, 3}},
      {"JPEG that reaches the scan first", jpeg, Join({{0xFF, 0xD8, 0xFF, 0xDA}, BE16(8)}), false, {}},
      {"JPEG with DHT (0xC4), which is no frame",
       jpeg,
       Join({{0xFF, 0xD8, 0xFF, 0xC4}, BE16(2), {0xFF, 0xD9}}),
       false,
       {}},
      // A length below 2 would move the reader back into the bytes it has read.
      {"JPEG segment length below 2", jpeg, Join({{0xFF, 0xD8, 0xFF, 0xE1}, BE16(0)}), false, {}},
      {"JPEG without a marker", jpeg, {0xFF, 0xD8, 0x00, 0xC0}, false, {}},
      {"BMP core header", bmp, Join({kBmpFileHeader, LE32(12), LE16(300), LE16(200)}), true, {300, 200}},
      {"BMP info header", bmp, Join({kBmpFileHeader, LE32(40), LE32(300), LE32(200)}), true, {300, 200}},
      {"BMP top-down", bmp, Join({kBmpFileHeader, LE32(124), LE32(300), LE32(uint32_t(-200))}), true, {300, 200}},
      {"BMP of width 0", bmp, Join({kBmpFileHeader, LE32(40), LE32(0), LE32(200)}), false, {}},
      {"BMP without BM", bmp, Join({Text("BA"), TBytes8(12, 0), LE32(40), LE32(3), LE32(2)}), false, {}},
      {"GIF", gif, Join({Text("GIF89a"), LE16(320), LE16(240)}), true, {320, 240}},
      {"GIF of height 0", gif, Join({Text("GIF87a"), LE16(320), LE16(0)}), false, {}},
  };
}

// AStart is where the stream stands when the format receives it, which lets a test put other bytes
// before the header.
bool GetSize(TZRLImageFormatClass AFormat, const TBytes8& AData, TSize& ASize, size_t AStart = 0) {
  TReadOnlyMemoryStream stream(AData.data(), int64_t(AData.size()));
  stream.SetPosition(int64_t(AStart));
  return AFormat->GetSize(&stream, ASize);
}

TEST(ImageFormats, GetSizeReadsTheHeaderAndFailsOnEveryTruncation) {
  for (const TSizeCase& c : SizeCases()) {
    SCOPED_TRACE(c.Name);
    TSize size;
    EXPECT_EQ(GetSize(c.Format, c.Header, size), c.Found);
    if (c.Found) {
      EXPECT_EQ(size, c.Size);
    }
    // Runs only for rows with a size. The 24-byte PNG header, for instance, is cut to every length
    // from 0 to 23, and each cut must fail. This works only while a row carries no bytes beyond
    // the last one needed; a spare byte would let the longest cut succeed.
    for (size_t length = 0; c.Found && length < c.Header.size(); ++length) {
      const TBytes8 truncated(c.Header.begin(), c.Header.begin() + long(length));
      EXPECT_FALSE(GetSize(c.Format, truncated, size)) << "truncated to " << length;
    }
  }
}

TEST(ImageFormats, GetSizeStartsAtTheStreamPosition) {
  const TBytes8 png = Join({kPngSignature, BE32(13), Text("IHDR"), BE32(7), BE32(9)});
  TSize size;
  EXPECT_TRUE(GetSize(TZRLImageFormatPNG::Class(), Join({Text("junk"), png}), size, 4));
  EXPECT_EQ(size, TSize(7, 9));
  // GIF alone seeks to its offset 6 from the start.
  EXPECT_TRUE(GetSize(TZRLImageFormatGIF::Class(), Join({Text("GIF89a"), LE16(3), LE16(4)}), size, 8));
  // The data is 10 bytes long and the stream stood at 8, so 3 x 4 can only come from bytes 6 to 9,
  // counted from the start of the stream.
  EXPECT_EQ(size, TSize(3, 4));
}

// Every format gets four bytes, the length of the longest signature. Formats with shorter ones
// must accept differing bytes after it, as the JPEG rows ending in 0x00 and 0xE0 show.
TEST(ImageFormats, CheckSignatureOfEachFormat) {
  struct TCase {
    TZRLImageFormatClass Format;
    std::array<uint8_t, 4> Signature;
    bool Expected;
  };
  const TCase cases[] = {
      {TZRLImageFormatPNG::Class(), {0x89, 'P', 'N', 'G'}, true},
      {TZRLImageFormatPNG::Class(), {0x00, 'P', 'N', 'G'}, true},  // any first byte
      {TZRLImageFormatPNG::Class(), {0x89, 'P', 'N', 'J'}, false},
      {TZRLImageFormatJPEG::Class(), {0xFF, 0xD8, 0xFF, 0x00}, true},
      {TZRLImageFormatJPG::Class(), {0xFF, 0xD8, 0xFF, 0xE0}, true},
      {TZRLImageFormatJPEG::Class(), {0xFF, 0xD8, 0x00, 0x00}, false},
      {TZRLImageFormatGIF::Class(), {'G', 'I', 'F', '8'}, true},
      {TZRLImageFormatGIF::Class(), {'G', 'I', 'E', '8'}, false},
      {TZRLImageFormatBMP::Class(), {'B', 'M', 0, 0}, true},
      {TZRLImageFormatBMP::Class(), {'M', 'B', 0, 0}, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].Format->CheckSignature(cases[i].Signature), cases[i].Expected) << "case " << i;
}

TEST(ImageFormats, ClassOperationsOfTheTable) {
  struct TCase {
    TZRLImageFormatClass Format;
    const char16_t* MimeType;
    const char16_t* Ext;
    const char16_t* Description;
    int32_t SignatureSize;
  };
  const TCase cases[] = {
      {TZRLImageFormatBMP::Class(), u"image/bmp", u".bmp", u"Bitmap Image", 2},
      {TZRLImageFormatJPEG::Class(), u"image/jpeg", u".jpeg", u"JPEG Image", 3},
      {TZRLImageFormatJPG::Class(), u"image/jpg", u".jpg", u"JPEG Image", 3},
      {TZRLImageFormatGIF::Class(), u"image/gif", u".gif", u"GIF Image", 3},
      {TZRLImageFormatPNG::Class(), u"image/png", u".png", u"PNG Image", 4},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(c.Format->MimeType(), c.MimeType);
    EXPECT_EQ(c.Format->Ext(), c.Ext);
    EXPECT_EQ(c.Format->Description(), c.Description);
    EXPECT_EQ(c.Format->SignatureSize(), c.SignatureSize);
  }
  // JPG is a kind of JPEG by inheritance, yet has its own class object. Code that compares class
  // pointers therefore tells the two apart.
  EXPECT_NE(dynamic_cast<const TZRLImageFormatJPEG*>(TZRLImageFormatJPG::Class()), nullptr);
  EXPECT_NE(TZRLImageFormatJPG::Class(), TZRLImageFormatJPEG::Class());
}

TEST(ImageFormats, ClipboardFormatsAndPngRegisteredOnce) {
  EXPECT_EQ(TZRLImageFormatBMP::Class()->ClipboardFormat(), CF_BITMAP);
  EXPECT_EQ(TZRLImageFormatJPEG::Class()->ClipboardFormat(), 0);
  EXPECT_EQ(TZRLImageFormatGIF::Class()->ClipboardFormat(), 0);
  const uint16_t png = TZRLImageFormatPNG::Class()->ClipboardFormat();
  // Windows hands out registered clipboard formats from 0xC000 upwards. Registering a name again
  // returns the same number, so both the repeated call and the direct registration must match the
  // first result.
  EXPECT_GE(png, 0xC000);
  EXPECT_EQ(TZRLImageFormatPNG::Class()->ClipboardFormat(), png);
  EXPECT_EQ(RegisterClipboardFormat(u"PNG"), png);
}

}  // namespace
