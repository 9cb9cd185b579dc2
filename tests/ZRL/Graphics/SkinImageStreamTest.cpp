/*
 * These tests pin down the byte format in which a skin image is saved, and how the image behaves
 * when it reads good, old, foreign or broken input. Input streams are built byte by byte with a
 * small writer, handed to an image through a load helper, and checked through the getters, the
 * pixels, or a second save compared byte for byte. Alongside the chunked format they cover the two
 * legacy layouts, import and export of ordinary picture files, and loading from resources. Several
 * tests slice chunks out of a freshly saved stream or rely on fixed header sizes, so a change to
 * the format's layout reaches many of them at once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Support/ExpectRaises.h"
#include "Support/Pixels.h"
#include "ZRL/Graphics/SkinImagePixels.h"
#include "Support/TempFolder.h"
#include "ZRL/Graphics/ZRL.Graphics.Images.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"

namespace {

using TBytesList = std::vector<uint8_t>;

// Little-endian bytes, laid out field by field as the format's tables give them.
class TBytesWriter {
 public:
  // Copies the characters without a terminating zero or a length, as the 8-byte signatures and
  // 4-byte chunk names need.
  TBytesWriter& Text(const char* S) {
    FBytes.insert(FBytes.end(), S, S + std::strlen(S));
    return *this;
  }
  TBytesWriter& Byte(uint8_t V) {
    FBytes.push_back(V);
    return *this;
  }
  TBytesWriter& Int(int32_t V) {
    // The cast to unsigned makes the shift well defined for negative values: -1 becomes FF FF FF
    // FF, and 258 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i) FBytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(V) >> (8 * i)));
    return *this;
  }
  TBytesWriter& Ints(std::initializer_list<int32_t> AValues) {
    for (int32_t v : AValues) Int(v);
    return *this;
  }
  TBytesWriter& Raw(const TBytesList& ABytes) {
    FBytes.insert(FBytes.end(), ABytes.begin(), ABytes.end());
    return *this;
  }
  // Writes four bytes per pixel in the order blue, green, red, reserved, with no count in front,
  // so the caller gives the size first.
  TBytesWriter& Pixels(const std::vector<TRGBQuad>& APixels) {
    for (const TRGBQuad& q : APixels) Byte(q.rgbBlue).Byte(q.rgbGreen).Byte(q.rgbRed).Byte(q.rgbReserved);
    return *this;
  }
  // The size field counts the payload alone, not the eight bytes of name and size: a 5-byte "draw"
  // payload takes 13 bytes in the stream. As the size is taken from the data it cannot disagree
  // with it; tests that need a false size write the name and number with Text and Int instead.
  TBytesWriter& Chunk(const char* AID, const TBytesWriter& AData) {
    return Text(AID).Int(static_cast<int32_t>(AData.FBytes.size())).Raw(AData.FBytes);
  }
  const TBytesList& Bytes() const { return FBytes; }

 private:
  TBytesList FBytes;
};

// The payload is 5 bytes: four of flags, one for the stretch mode. The mode is a plain byte so
// that tests can write values no mode has.
TBytesWriter DrawChunkData(int32_t AFlags, uint8_t AStretch) { return TBytesWriter().Int(AFlags).Byte(AStretch); }

// The payload is 1 + 4 + 16 + 16 + 1 + 16 = 54 bytes, rectangles as left, top, right, bottom.
// Nothing is checked here, so layout and tiled mode may be out of range.
TBytesWriter LaytChunkData(uint8_t ALayout, int32_t AFrames, TRect AMargins, TRect AContent, uint8_t ATiledMode,
                           TZRLSkinImageTiledAreas AAreas) {
  return TBytesWriter()
      .Byte(ALayout)
      .Int(AFrames)
      .Ints({AMargins.Left, AMargins.Top, AMargins.Right, AMargins.Bottom})
      .Ints({AContent.Left, AContent.Top, AContent.Right, AContent.Bottom})
      .Byte(ATiledMode)
      .Ints({AAreas.Part1TileStart, AAreas.Part1TileWidth, AAreas.Part2TileStart, AAreas.Part2TileWidth});
}

// The bytes are copied into the vector because the stream's memory goes away with the stream on
// return.
TBytesList Saved(TZRLSkinImage& AImage) {
  TMemoryStream stream;
  AImage.SaveToStream(&stream);
  const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
  return TBytesList(bytes, bytes + stream.Size());
}

// Each call reads from a new stream starting at its first byte. Exceptions pass through to the
// caller, which the tests for refused input depend on.
void Load(TZRLSkinImage& AImage, const TBytesList& ABytes) {
  TBytesStream stream(ABytes);
  AImage.LoadFromStream(&stream);
}

// With no pixels the stream holds three chunks and no pixel chunk. The expected bytes are written
// by hand and used in both directions: the save must produce them, and an image loaded from them
// must save them again, which also catches a field that is read wrongly but has no getter check
// here.
TEST(SkinImageStream, AnEmptyImageIsWrittenAsItsParameters) {
  TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
  image->SetMargins(TRect(1, 2, 3, 4));
  image->SetStretchMode(isTile);
  image->SetHitTestMask(ihtmMask);
  const TBytesList expected = TBytesWriter()
                                  .Text("ZRLIMG32")
                                  .Int(1)
                                  .Int(3)
                                  .Chunk("draw", DrawChunkData(1, 1))
                                  .Chunk("layt", LaytChunkData(0, 1, TRect(1, 2, 3, 4), TRect(), 0, {}))
                                  .Chunk("ifam", TBytesWriter().Byte(1).Int(0).Int(0).Int(0))
                                  .Bytes();
  EXPECT_EQ(expected, Saved(*image));

  TOwned<TZRLSkinImage> loaded = MakeOwned<TZRLSkinImage>();
  Load(*loaded, expected);
  EXPECT_TRUE(loaded->Empty());
  EXPECT_EQ(TRect(1, 2, 3, 4), loaded->Margins());
  EXPECT_EQ(isTile, loaded->StretchMode());
  EXPECT_EQ(ihtmMask, loaded->HitTestMask());
  EXPECT_EQ(expected, Saved(*loaded));
}

TEST(SkinImageStream, PixelsAndParametersRoundTrip) {
  TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
  const std::vector<TRGBQuad> pixels = {Px(10, 20, 30, 255), Px(200, 100, 50, 128)};
  image->LoadFromBits(pixels.data(), 2, 1);
  // The two columns give two frames of one pixel each, so mask frame index 1 further down names a
  // frame that exists.
  image->SetFrameCount(2);
  image->SetAllowColoration(false);
  image->SetSizingMode(ismTiledAreas);
  image->SetStretchMode(isCenter);
  // The negative offset checks that the sign survives the trip through four bytes.
  image->SetContentOffsets(TRect(-1, 0, 1, 2));
  image->SetTiledAreas({0, 1, 1, 0});
  image->SetTiledAreasMode(tpmVertical);
  image->SetHitTestMask(ihtmTransparent);
  image->SetHitTestMaskFrameIndex(1);
  // Read before saving, so the loaded copies are compared with pixels that no save could have
  // touched.
  const std::vector<TRGBQuad> before = PixelsOf(*image);
  const TBytesList saved = Saved(*image);

  TOwned<TZRLSkinImage> loaded = MakeOwned<TZRLSkinImage>();
  Load(*loaded, saved);
  // Checked before anything asks the loaded image for its pixels; the pixel comparison comes later
  // for that reason.
  EXPECT_TRUE(loaded->IsDormant());
  EXPECT_EQ(2, loaded->FrameCount());
  EXPECT_FALSE(loaded->AllowColoration());
  EXPECT_EQ(ismTiledAreas, loaded->SizingMode());
  EXPECT_EQ(isCenter, loaded->StretchMode());
  EXPECT_EQ(TRect(-1, 0, 1, 2), loaded->ContentOffsets());
  EXPECT_TRUE(loaded->TiledAreas().Compare({0, 1, 1, 0}));
  EXPECT_EQ(tpmVertical, loaded->TiledAreasMode());
  EXPECT_EQ(ihtmTransparent, loaded->HitTestMask());
  EXPECT_EQ(1, loaded->HitTestMaskFrameIndex());
  EXPECT_TRUE(loaded->HasAlpha());
  EXPECT_EQ(before, PixelsOf(*loaded));
  EXPECT_TRUE(image->Equals(loaded.get()));

  // Through a file.
  TTempFolder folder;
  image->SaveToFile(folder.File(u"picture.zrlimg"));
  TOwned<TZRLSkinImage> fromFile = MakeOwned<TZRLSkinImage>();
  fromFile->LoadFromFile(folder.File(u"picture.zrlimg"));
  EXPECT_EQ(before, PixelsOf(*fromFile));
}

// The second stream has a 12-byte "xtra" chunk between "draw" and "layt" and counts it in its
// total of 4. The reader has to step over it by its size, or the layout after it would be read
// from the wrong place.
TEST(SkinImageStream, UnknownChunksAreSkipped) {
  TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
  image->SetMargins(TRect(1, 1, 1, 1));
  image->SetContentOffsets(TRect(2, 2, 2, 2));
  const TBytesList plain = TBytesWriter()
                               .Text("ZRLIMG32")
                               .Ints({1, 3})
                               .Chunk("draw", DrawChunkData(3, 0))
                               .Chunk("layt", LaytChunkData(0, 1, TRect(1, 1, 1, 1), TRect(2, 2, 2, 2), 0, {}))
                               .Chunk("fram", TBytesWriter().Byte(2).Int(0))
                               .Bytes();
  const TBytesList extra = TBytesWriter()
                               .Text("ZRLIMG32")
                               .Ints({1, 4})
                               .Chunk("draw", DrawChunkData(3, 0))
                               .Chunk("xtra", TBytesWriter().Ints({7, 7, 7}))
                               .Chunk("layt", LaytChunkData(0, 1, TRect(1, 1, 1, 1), TRect(2, 2, 2, 2), 0, {}))
                               .Chunk("fram", TBytesWriter().Byte(2).Int(0))
                               .Bytes();
  TOwned<TZRLSkinImage> a = MakeOwned<TZRLSkinImage>(), b = MakeOwned<TZRLSkinImage>();
  Load(*a, plain);
  Load(*b, extra);
  EXPECT_EQ(Saved(*a), Saved(*b));
  // Equal saves would also come from two images that had both read nothing, so these checks show
  // that the values really arrived.
  EXPECT_EQ(TRect(2, 2, 2, 2), b->ContentOffsets());
  EXPECT_EQ(ismMargins, b->SizingMode());
  EXPECT_EQ(ihtmTransparent, b->HitTestMask());
}

TEST(SkinImageStream, ModeBytesOutsideTheirValuesReadAsTheFirst) {
  const TBytesList bytes = TBytesWriter()
                               .Text("ZRLIMG32")
                               .Ints({1, 3})
                               .Chunk("draw", DrawChunkData(1, 7))
                               .Chunk("layt", LaytChunkData(5, 1, TRect(), TRect(), 9, {}))
                               .Chunk("fram", TBytesWriter().Byte(200).Int(0))
                               .Bytes();
  TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
  // The image starts with modes other than the first of each kind. If the reader merely ignored
  // the bytes 7, 5, 9 and 200, these values would remain and the checks below would fail.
  image->SetStretchMode(isTile);
  image->SetLayout(ilVertical);
  image->SetTiledAreasMode(tpmVertical);
  image->SetHitTestMask(ihtmMask);
  Load(*image, bytes);
  EXPECT_EQ(isStretch, image->StretchMode());
  EXPECT_EQ(ilHorizontal, image->Layout());
  EXPECT_EQ(tpmHorizontal, image->TiledAreasMode());
  EXPECT_EQ(ihtmOpaque, image->HitTestMask());
}

TEST(SkinImageStream, ShortStreamsLeaveTheImageEmpty) {
  TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
  const TRGBQuad pixel = Px(1, 2, 3, 255);
  image->LoadFromBits(&pixel, 1, 1);
  image->SetMargins(TRect(1, 0, 0, 0));
  // Seven bytes are one short of the signature. The load still drops the old pixel but raises
  // nothing, and the margins set before stay as they were.
  Load(*image, TBytesWriter().Text("ZRLIMG3").Bytes());
  EXPECT_TRUE(image->Empty());
  EXPECT_EQ(TRect(1, 0, 0, 0), image->Margins());
  Load(*image, {});
  EXPECT_TRUE(image->Empty());
}

TEST(SkinImageStream, OtherContentIsImportedAsAPictureFile) {
  // A known magic with another version is no skin image: the picture decoder refuses it.
  TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
  // The signature matches but the version is 2, so the bytes are not read as chunks. The stretch
  // mode is checked after the exception to show that the "draw" chunk had no effect.
  const TBytesList version2 = TBytesWriter().Text("ZRLIMG32").Ints({2, 3}).Chunk("draw", DrawChunkData(0, 2)).Bytes();
  EXPECT_THROW(Load(*image, version2), EInvalidGraphic);
  EXPECT_EQ(isStretch, image->StretchMode());

  // A PNG keeps its alpha.
  const std::vector<TRGBQuad> straight = {Px(0, 0, 255, 128), Px(0, 255, 0, 255), Px(9, 9, 9, 0)};
  TOwned<TZRLImage> picture = MakeOwned<TZRLImage>();
  picture->LoadFromBits(straight.data(), 3, 1, afDefined);
  TMemoryStream png;
  picture->SaveToStream(&png, TZRLImageFormatPNG::Class());
  // Saving leaves the position behind the last byte. Without the rewind the load would find no
  // data, which counts as an empty image and not as an error.
  png.SetPosition(0);
  image->SetFrameCount(1);
  image->LoadFromStream(&png);
  EXPECT_EQ(3, image->Width());
  EXPECT_EQ(1, image->FrameCount());
  EXPECT_TRUE(image->HasAlpha());
  // The pixels come back premultiplied: 255 at alpha 128 becomes 255 * 128 / 255 = 128, the opaque
  // pixel is unchanged, and the one with alpha 0 loses its 9, 9, 9 and is all zero.
  EXPECT_EQ((std::vector<TRGBQuad>{Px(0, 0, 128, 128), Px(0, 255, 0, 255), Px(0, 0, 0, 0)}), PixelsOf(*image));
}

TEST(SkinImageStream, AGifFrameSmallerThanItsScreenImportsWhole) {
  // 35 bytes: a 256 x 128 screen (as many pixels as bytes this few can hold), one 1 x 1 frame in its
  // corner. The import copies the decoded picture into the image without keeping more copies of it
  // than it needs.
  const TBytesList gif = {'G', 'I', 'F', '8', '9', 'a', 0x00, 0x01, 0x80, 0x00, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                          ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 0x02, 0x02, 0x4C, 0x01, 0x00, ';'};
  TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
  Load(*image, gif);
  // The pixel comparison at the end is written for exactly this size, so a wrong size stops the
  // test here.
  ASSERT_EQ(256, image->Width());
  ASSERT_EQ(128, image->Height());

  // The same bytes decoded directly as a picture serve as the reference, so the expected pixels
  // need not be spelled out.
  TOwned<TZRLImage> picture = MakeOwned<TZRLImage>();
  TReadOnlyMemoryStream stream(gif.data(), static_cast<int64_t>(gif.size()));
  picture->LoadFromStream(&stream);
  TOwned<TZRLBitmap> bitmap = picture->ToBitmap(afIgnored);
  EXPECT_EQ(ReadBitmapPixels(bitmap->Handle(), 256, 128), PixelsOf(*image));
}

// The legacy layout: the 12-byte header, the 58-byte header, the pixels, one byte per frame in the
// second version, then the content offsets.
struct TLegacy {
  // Not brace-initialised in place, nor grown by a brace list below: g++ 12 at -O2 reports false
  // bounds and initialisation warnings for both once the whole test is inlined into one function.
  static TBytesList TwoPixels();

  // The defaults describe a valid second-version stream of two frames, each one pixel wide. Tests
  // change single fields, and Bytes writes whatever they hold without checking that they agree.
  int32_t Version = 2;
  // Two pixels of four bytes. It is written as given and not derived from Pixels, so a test can
  // claim more or less than follows; a test that wants a consistent stream has to change both.
  int32_t ByteCount = 8;
  uint8_t Premultiplied = 0, HasAlpha = 1;
  int32_t FrameCount = 2;
  uint8_t HitTestMask = 1;
  int32_t HitTestMaskFrameIndex = 1;
  uint8_t Layout = 0;
  TRect Margins{1, 0, 1, 0};
  // The meaning depends on the version: 1 is read as isTile in the second version but as isStretch
  // in the first.
  uint8_t Stretch = 1;
  TZRLSkinImageTiledAreas TiledAreas{0, 1, 1, 1};
  uint8_t TiledAreasMode = 1;
  int32_t Width = 2, Height = 1;
  TBytesList Pixels = TwoPixels();
  // Has no effect when Version is 1, since that layout has no frame bytes.
  bool WithFrameBytes = true;
  bool WithContentOffsets = true;

  TBytesList Bytes() const {
    TBytesWriter w;
    // The signature alone tells the versions apart; the number after it is 1 in both. Together
    // they make the 12-byte header.
    w.Text(Version == 1 ? "VaVazOde" : "TSEIMG32").Int(1);
    // From here to Height the fields add up to the 58 bytes of the second header, with no padding:
    // 50 up to the tiled areas mode, then two sizes of four bytes.
    w.Int(ByteCount).Byte(Premultiplied).Byte(HasAlpha).Int(FrameCount).Byte(HitTestMask).Int(HitTestMaskFrameIndex);
    w.Byte(Layout).Ints({Margins.Left, Margins.Top, Margins.Right, Margins.Bottom}).Byte(Stretch);
    w.Ints(
        {TiledAreas.Part1TileStart, TiledAreas.Part1TileWidth, TiledAreas.Part2TileStart, TiledAreas.Part2TileWidth});
    w.Byte(TiledAreasMode).Int(Width).Int(Height).Raw(Pixels);
    // The filler is not zero, so a reader that fails to skip one byte per frame gets visibly wrong
    // content offsets instead of 5, 6, 7, 8.
    if (Version == 2 && WithFrameBytes)
      for (int32_t i = 0; i < FrameCount; ++i) w.Byte(0xEE);
    if (WithContentOffsets) w.Ints({5, 6, 7, 8});
    return w.Bytes();
  }
};

TBytesList TLegacy::TwoPixels() {
  static constexpr uint8_t kPixels[] = {10, 20, 30, 255, 40, 50, 60, 128};
  return TBytesList(std::begin(kPixels), std::end(kPixels));
}

TEST(SkinImageStream, LegacyFormats) {
  TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
  // Both settings are made before loading because the legacy layout does not carry them: they must
  // still be there afterwards.
  image->SetAllowColoration(false);
  image->SetSizingMode(ismMargins);
  TLegacy legacy;
  Load(*image, legacy.Bytes());
  EXPECT_EQ(2, image->FrameCount());
  EXPECT_EQ(ihtmMask, image->HitTestMask());
  EXPECT_EQ(1, image->HitTestMaskFrameIndex());
  EXPECT_EQ(TRect(1, 0, 1, 0), image->Margins());
  EXPECT_EQ(isTile, image->StretchMode());
  EXPECT_TRUE(image->TiledAreas().Compare({0, 1, 1, 1}));
  EXPECT_EQ(tpmVertical, image->TiledAreasMode());
  EXPECT_EQ(TRect(5, 6, 7, 8), image->ContentOffsets());  // after the two frame bytes
  EXPECT_FALSE(image->AllowColoration());                 // not part of the format
  EXPECT_EQ(ismMargins, image->SizingMode());
  // The stream's premultiplied byte is 0, so the pixels are kept as they were written. They are
  // read through Bits, where the pixel with alpha 128 still shows 40, 50, 60 unscaled.
  EXPECT_EQ(ibsUnpremultiplied, image->BitsState());
  EXPECT_EQ(Px(10, 20, 30, 255), image->Bits()[0]);
  EXPECT_EQ(Px(40, 50, 60, 128), image->Bits()[1]);

  struct Case {
    const char* Name;
    TLegacy Legacy;
    TZRLStretchMode Stretch;
    TRect Content;
    std::vector<TRGBQuad> Pixels;
  };
  // Returns a changed copy of the default stream, so each row below shows just what sets it apart.
  const auto with = [](auto AChange) {
    TLegacy l;
    AChange(l);
    return l;
  };
  const std::vector<TRGBQuad> both = {Px(10, 20, 30, 255), Px(40, 50, 60, 128)};
  // The rows vary one thing at a time. Stretch 3 in the first version is isCenter, and 9 falls
  // back to isStretch. A stream that ends after the pixels gives zero offsets. With a byte count
  // of 4 for two pixels, the second pixel stays all zero while the fields after the data are still
  // found.
  const Case cases[] = {
      {"first version, stretch 3",
       with([](TLegacy& l) { l.Version = 1, l.Stretch = 3; }),
       isCenter,
       {5, 6, 7, 8},
       both},
      {"first version, stretch 1",
       with([](TLegacy& l) { l.Version = 1, l.Stretch = 1; }),
       isStretch,
       {5, 6, 7, 8},
       both},
      {"four frame bytes",
       with([](TLegacy& l) { l.FrameCount = 4, l.Width = 4, l.ByteCount = 16, l.Pixels.resize(16); }),
       isTile,
       {5, 6, 7, 8},
       {both[0], both[1], {}, {}}},
      {"ends after the pixels",
       with([](TLegacy& l) { l.WithFrameBytes = false, l.WithContentOffsets = false; }),
       isTile,
       {0, 0, 0, 0},
       both},
      {"surplus pixel bytes skipped",
       with([](TLegacy& l) {
         // The 2 x 1 picture needs 8 bytes but 12 are claimed and present. The reader must pass
         // over the last 4, or the frame bytes and content offsets would be read four bytes too
         // early.
         l.ByteCount = 12;
         for (uint8_t surplus : {1, 2, 3, 4}) l.Pixels.push_back(surplus);
       }),
       isTile,
       {5, 6, 7, 8},
       both},
      {"fewer pixel bytes",
       with([](TLegacy& l) { l.ByteCount = 4, l.Pixels.resize(4); }),
       isTile,
       {5, 6, 7, 8},
       {Px(10, 20, 30, 255), {}}},
      {"stretch byte out of range", with([](TLegacy& l) { l.Stretch = 9; }), isStretch, {5, 6, 7, 8}, both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new image for each row keeps one row's offsets and modes from passing for the result of
    // the next.
    TOwned<TZRLSkinImage> loaded = MakeOwned<TZRLSkinImage>();
    Load(*loaded, c.Legacy.Bytes());
    EXPECT_EQ(c.Stretch, loaded->StretchMode());
    EXPECT_EQ(c.Content, loaded->ContentOffsets());
    EXPECT_EQ(c.Pixels, std::vector<TRGBQuad>(loaded->Bits(), loaded->Bits() + loaded->Width() * loaded->Height()));
  }
}

TEST(SkinImageStream, ABitzChunkAfterPixelsLeavesTheStreamAtItsEnd) {
  TOwned<TZRLSkinImage> source = MakeOwned<TZRLSkinImage>();
  // A single pixel keeps the compressed chunk short. The slice below takes its size from
  // saved[20], the lowest of the four size bytes, which is the whole size only while the chunk's
  // data stays under 256 bytes.
  const TRGBQuad pixel = Px(1, 2, 3, 255);
  source->LoadFromBits(&pixel, 1, 1);
  const TBytesList saved = Saved(*source);
  // The saved stream's "bitz" chunk starts after the header.
  TBytesList bitz(saved.begin() + 16, saved.begin() + 24 + saved[20]);
  const TBytesList bytes = TBytesWriter()
                               .Text("ZRLIMG32")
                               .Ints({1, 3})
                               .Chunk("bits", TBytesWriter().Ints({0, 1, 1}).Pixels({pixel}))
                               .Raw(bitz)
                               .Chunk("draw", DrawChunkData(0, 2))
                               .Bytes();
  TBytesStream stream(bytes);
  TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
  // The image already has raw pixels from "bits" when the compressed chunk arrives, and this is
  // refused as an invalid state.
  ExpectRaises<EZRLSkinImageException>([&] { image->LoadFromStream(&stream); }, u"InvalidState");
  // The sum is the 16-byte header, the "bits" chunk of 8 + 16 bytes, and the whole "bitz" chunk.
  // So the chunk is consumed before the exception is raised, and the "draw" chunk behind it is
  // still unread.
  EXPECT_EQ(static_cast<int64_t>(16 + 8 + 16 + bitz.size()), stream.Position());
  EXPECT_EQ(Px(1, 2, 3, 255), image->Bits()[0]);  // what was read so far stays
}

// A picture never has more frames than rows (or columns) to cut them from, whatever order the
// chunks come in or whatever frame count the image held before: otherwise a frame is 0 pixels high
// and the stream written back reads as another one.
TEST(SkinImageStream, TheFrameCountFitsThePictureRead) {
  // One column of four rows, which a vertical layout can cut into four frames of one row.
  const std::vector<TRGBQuad> column(4, Px(1, 2, 3, 255));
  TOwned<TZRLSkinImage> tall = MakeOwned<TZRLSkinImage>();
  tall->LoadFromBits(column.data(), 1, 4);
  const TBytesList tallSaved = Saved(*tall);
  // The saved stream's "bitz" chunk starts after the header.
  const TBytesList tallBitz(tallSaved.begin() + 16, tallSaved.begin() + 24 + tallSaved[20]);
  // Layout 1 is vertical. Four frames suit the four-row picture but not the two rows that replace
  // it, where 2 / 4 would give a frame height of 0.
  const TBytesWriter fourFrames = LaytChunkData(1, 4, {}, {}, 0, {});
  const TBytesWriter twoRows = TBytesWriter().Ints({0, 1, 2}).Pixels({column[0], column[1]});
  struct Case {
    const char* Name;
    TBytesList Bytes;
    // Matters most for the stream without a "layt" chunk: there the count of 4 and the vertical
    // layout come from the image itself and meet a picture of two rows.
    int32_t FramesBefore;
  } cases[] = {
      {"raw pixels, then fewer raw pixels",
       TBytesWriter()
           .Text("ZRLIMG32")
           .Ints({1, 3})
           .Chunk("bits", TBytesWriter().Ints({0, 1, 4}).Pixels(column))
           .Chunk("layt", fourFrames)
           .Chunk("bits", twoRows)
           .Bytes(),
       1},
      {"compressed pixels, then fewer raw pixels",
       TBytesWriter().Text("ZRLIMG32").Ints({1, 3}).Raw(tallBitz).Chunk("layt", fourFrames).Chunk("bits", twoRows).Bytes(),
       1},
      {"no layout chunk over an image of four frames",
       TBytesWriter().Text("ZRLIMG32").Ints({1, 1}).Chunk("bits", twoRows).Bytes(), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
    // Gives the image four rows first, so that a FramesBefore of 4 is a valid count at the moment
    // it is set.
    image->LoadFromBits(column.data(), 1, 4);
    image->SetLayout(ilVertical);
    image->SetFrameCount(c.FramesBefore);
    Load(*image, c.Bytes);
    EXPECT_EQ(2, image->Height());
    // The test asks for a count that fits, not for a particular one.
    EXPECT_LE(image->FrameCount(), 2);
    EXPECT_GE(image->FrameHeight(), 1);
    const TBytesList written = Saved(*image);
    TOwned<TZRLSkinImage> back = MakeOwned<TZRLSkinImage>();
    Load(*back, written);
    // If the saved count did not fit the saved picture, reading would adjust it and the second
    // save would differ from the first.
    EXPECT_EQ(written, Saved(*back));
  }
}

TEST(SkinImageStream, HostileSizesAreRefusedBeforeAllocating) {
  // ADataSize is what the chunk claims for its compressed data and AData is the number of zero
  // bytes really there, so the two can disagree while the chunk's own size stays correct.
  const auto bitz = [](int32_t W, int32_t H, int32_t ADataSize, int32_t AData) {
    TBytesWriter data;
    data.Ints({0, W, H, ADataSize});
    for (int32_t i = 0; i < AData; ++i) data.Byte(0);
    return TBytesWriter().Text("ZRLIMG32").Ints({1, 1}).Chunk("bitz", data).Bytes();
  };
  // Raw pixels have no size field of their own; what they need follows from W and H. At 1000 x
  // 1000 that is 4,000,000 bytes, and the chunk offers 8.
  const auto bits = [](int32_t W, int32_t H, int32_t AData) {
    TBytesWriter data;
    data.Ints({0, W, H});
    for (int32_t i = 0; i < AData; ++i) data.Byte(0);
    return TBytesWriter().Text("ZRLIMG32").Ints({1, 1}).Chunk("bits", data).Bytes();
  };
  const auto legacy = [](int32_t W, int32_t H) {
    TLegacy l;
    // The byte count is the largest a signed 32-bit number can hold, yet only the default eight
    // pixel bytes follow.
    l.Width = W, l.Height = H, l.ByteCount = 0x7FFFFFFF;
    return l.Bytes();
  };
  const std::u16string corrupted = u"Dormant data has been corrupted";
  // The exact message shows which check refused the stream. Rows sit on both sides of the limits:
  // 16385 is one too wide and 8192 x 8193 one row too large, while 16384 x 4096, as many pixels as
  // 8192 x 8192, passes the size limits and fails for lack of data. 65536 x 65536 is 2 to the
  // power of 32, which wraps to 0 in 32-bit arithmetic. In the rows with chunk size 0x7FFFFFF0 the
  // data fits the claimed chunk, so comparing with the chunk size alone would not stop them.
  struct Case {
    const char* Name;
    TBytesList Bytes;
    std::u16string Message;
  } cases[] = {
      {"bitz width 0", bitz(0, 5, 0, 0), u"Cannot create image handle (0 x 5)"},
      {"bitz negative height", bitz(5, -1, 0, 0), u"Cannot create image handle (5 x -1)"},
      {"bitz too wide", bitz(16385, 1, 0, 0), u"Cannot create image handle (16385 x 1)"},
      {"bitz too many pixels", bitz(65536, 65536, 0, 0), u"Cannot create image handle (65536 x 65536)"},
      {"bitz square too large", bitz(8192, 8193, 0, 0), u"Cannot create image handle (8192 x 8193)"},
      {"bitz negative data size", bitz(1, 1, -1, 4), corrupted},
      {"bitz data beyond the chunk", bitz(1, 1, 5, 4), corrupted},
      {"bitz huge data size", bitz(1, 1, 0x7FFFFFFF, 4), corrupted},
      {"bits pixels beyond the chunk", bits(1000, 1000, 8), u"Stream read error"},
      {"bits too large", bits(-4, 4, 0), u"Cannot create image handle (-4 x 4)"},
      {"legacy too large", legacy(100000, 100000), u"Cannot create image handle (100000 x 100000)"},
      {"legacy one side 0", legacy(0, 3), u"Cannot create image handle (0 x 3)"},
      // Chunk sizes far beyond the stream's end.
      {"bitz data beyond the stream",
       TBytesWriter().Text("ZRLIMG32").Ints({1, 1}).Text("bitz").Int(0x7FFFFFF0).Ints({0, 1, 1, 0x10000000}).Bytes(),
       corrupted},
      {"bits pixels beyond the stream",
       TBytesWriter().Text("ZRLIMG32").Ints({1, 1}).Text("bits").Int(0x7FFFFFF0).Ints({0, 1000, 1000, 0}).Bytes(),
       u"The picture claims 1000 x 1000 pixels, more than its data can hold"},
      // Sizes within the limits that the few bytes after them cannot make.
      {"bitz claim beyond its data", bitz(16384, 4096, 4, 4), u"The picture claims 16384 x 4096 pixels, more than its data can hold"},
      {"legacy claim beyond its stream", legacy(16384, 4096), u"The picture claims 16384 x 4096 pixels, more than its data can hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
    try {
      Load(*image, c.Bytes);
      // Reached when the load returns normally; without it a stream that was accepted would go
      // unnoticed.
      ADD_FAILURE() << "nothing was raised";
    } catch (const Exception& e) {
      EXPECT_EQ(c.Message, e.Message());
    }
    // A refused stream must not leave a picture of the claimed size behind.
    EXPECT_TRUE(image->Empty());
  }
  // A chunk count far beyond the chunks ends at the stream's end.
  TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
  EXPECT_THROW(Load(*image, TBytesWriter().Text("ZRLIMG32").Ints({1, 0x7FFFFFFF}).Bytes()), EReadError);
  // A negative chunk size ends the reading quietly.
  Load(*image, TBytesWriter().Text("ZRLIMG32").Ints({1, 2}).Text("draw").Int(-1).Bytes());
  EXPECT_TRUE(image->Empty());
}

TEST(SkinImageStream, ExportToPictureFiles) {
  struct Case {
    const char* Name;
    TZRLImageFormatClass Format;
    std::vector<TRGBQuad> Pixels;  // straight
    // Converts the image's own pixels before saving. The file must come out right from either
    // state, so the same PNG pixels are tried both ways.
    bool Premultiply;
  } cases[] = {
      {"PNG with alpha", TZRLImageFormatPNG::Class(), {Px(0, 0, 255, 128), Px(1, 2, 3, 255), {}}, false},
      {"PNG with alpha, premultiplied", TZRLImageFormatPNG::Class(), {Px(0, 0, 255, 128), Px(1, 2, 3, 255), {}}, true},
      {"PNG opaque", TZRLImageFormatPNG::Class(), {Px(0, 0, 255, 255), Px(1, 2, 3, 255), Px(9, 8, 7, 255)}, false},
      {"BMP with alpha", TZRLImageFormatBMP::Class(), {Px(0, 0, 255, 128), Px(1, 2, 3, 255), {}}, true},
      {"BMP opaque", TZRLImageFormatBMP::Class(), {Px(0, 0, 255, 255), Px(1, 2, 3, 255), Px(9, 8, 7, 255)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
    image->LoadFromBits(c.Pixels.data(), 3, 1);
    if (c.Premultiply) image->CheckBitsState(ibsPremultiplied);
    TMemoryStream file;
    image->SaveToStream(&file, c.Format);
    file.SetPosition(0);
    TOwned<TZRLSkinImage> back = MakeOwned<TZRLSkinImage>();
    back->LoadFromStream(&file);
    EXPECT_EQ(image->HasAlpha(), back->HasAlpha());
    // PixelsOf brings both sides to the same premultiplied form, so 255 at alpha 128 is compared
    // as 128 whatever state the image was in when it was written.
    EXPECT_EQ(PixelsOf(*image), PixelsOf(*back));
  }
  TMemoryStream nothing;
  // An empty image writes no bytes at all, not even a file header, and raises nothing.
  MakeOwned<TZRLSkinImage>()->SaveToStream(&nothing, TZRLImageFormatPNG::Class());
  EXPECT_EQ(0, nothing.Size());
}

}  // namespace

namespace {

TEST(SkinImageStream, Resources) {
  TOwned<TZRLSkinImage> source = MakeOwned<TZRLSkinImage>();
  // The first pixel is the key colour. Read from the skin image stream it stays an opaque colour;
  // read from the bitmap it becomes transparent.
  const std::vector<TRGBQuad> pixels = {Px(255, 0, 255, 255), Px(1, 2, 3, 255)};
  source->LoadFromBits(pixels.data(), 2, 1);
  source->SetFrameCount(2);
  const TBytesList stream = Saved(*source);

  // A 24-bit bitmap file: the key colour turns transparent.
  TOwned<TBitmap> bitmap = MakeOwned<TBitmap>(2, 1);
  // A 24-bit bitmap stores no alpha, so transparency found after loading can come only from the
  // key colour.
  bitmap->SetPixelFormat(pf24bit);
  WriteBitmapPixels(bitmap->Handle(), 2, 1, pixels.data());
  TMemoryStream bmp;
  bitmap->SaveToStream(&bmp);

  // The entries are given raw pointers into the saved bytes and the bitmap stream. Keep both alive
  // and unchanged until the last load below.
  const TResourceEntry image{u"SKINIMAGE", u"BUTTON", stream.data(), stream.size()};
  const TResourceEntry picture{RT_BITMAP, u"BUTTON", static_cast<const uint8_t*>(bmp.Memory()),
                               static_cast<size_t>(bmp.Size())};
  const TResourceEntry* entries[] = {&image, &picture};
  const TResourceModule module{entries};

  TOwned<TZRLSkinImage> loaded = MakeOwned<TZRLSkinImage>();
  // The name comes before the type here, while the entries above list the type first. Both entries
  // are named BUTTON, so the type decides which one is loaded.
  loaded->LoadFromResource(&module, u"BUTTON", u"SKINIMAGE");
  EXPECT_EQ(2, loaded->FrameCount());
  EXPECT_EQ(PixelsOf(*source), PixelsOf(*loaded));

  loaded->LoadFromResource(&module, u"BUTTON", RT_BITMAP);
  EXPECT_TRUE(loaded->HasAlpha());
  // The key-coloured pixel turns all zero, colour included, and its neighbour stays opaque.
  EXPECT_EQ((std::vector<TRGBQuad>{{}, Px(1, 2, 3, 255)}), PixelsOf(*loaded));
  EXPECT_THROW(loaded->LoadFromResource(&module, u"MISSING", u"SKINIMAGE"), Exception);
}

}  // namespace
