// The library's image list: its packed stream (round trip, unpacked data, damaged and impossible
// data refused with the list unchanged), magenta strips, the source DPI and the drawn size, icons
// from the resources, and drawing stretched.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/Classes/ComponentStreams.h"
#include "Platform/Classes/Resources.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Classes/ZLib.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/PictureResources.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"
#include "ZRL/UI/ZRL.UI.ImageList.h"

// Checks the image list by building small strips of solid colours, passing them through the list
// and reading single pixels back. Strip makes the bitmap, List wraps it in a named list of square
// pictures, and Picture returns one picture as rows of pixels to compare. Bytes and PutUInt32
// serve the tests of the packed format, which alter a good stream in chosen places and read it
// into a list that already holds a picture. The function declared here supplies the module whose
// resources the icon test reads. The tests share no state, as each makes its own lists and
// streams.
HINST UITestResources() noexcept;

namespace {

// The fields run blue, green, red, alpha, so the third value of 255 is what makes this one red.
constexpr TRGBQuad Red{0, 0, 255, 255};
constexpr TRGBQuad Blue{255, 0, 0, 255};
constexpr TRGBQuad Clear{0, 0, 0, 0};

// A strip of AColors, ASize x ASize each, as a bitmap of the pixel format given (straight alpha).
TOwned<TBitmap> Strip(int32_t ASize, const std::vector<TRGBQuad>& AColors, TPixelFormat AFormat = pf32bit) {
  TOwned<TBitmap> bitmap = MakeOwned<TBitmap>();
  // The bitmap is 32-bit while the pixels are written, since they are given as four-byte quads. It
  // is turned into the format asked for only at the end, which is where a 24-bit strip loses its
  // alpha.
  bitmap->SetPixelFormat(pf32bit);
  bitmap->SetAlphaFormat(afDefined);
  const int32_t width = ASize * static_cast<int32_t>(AColors.size());
  bitmap->SetSize(width, ASize);
  std::vector<TRGBQuad> pixels(static_cast<size_t>(width) * ASize);
  // Dividing x by the picture's size picks the colour: with pictures of 4 pixels, columns 0 to 3
  // take the first colour and 4 to 7 the second.
  for (int32_t y = 0; y < ASize; ++y)
    for (int32_t x = 0; x < width; ++x) pixels[static_cast<size_t>(y * width + x)] = AColors[x / ASize];
  WriteBitmapPixels(bitmap->Handle(), width, ASize, pixels.data());
  bitmap->SetPixelFormat(AFormat);
  return bitmap;
}

// Returns the pixels row by row, so pixel (x, y) is at y * width + x. An index the list has no
// picture for gives an empty vector, which is why tests check Count before they index the result.
std::vector<TRGBQuad> Picture(TCustomImageList* AList, int32_t AIndex) {
  TOwned<TBitmap> bitmap = MakeOwned<TBitmap>();
  if (!AList->GetBitmap(AIndex, bitmap.get())) return {};
  return ReadBitmapPixels(bitmap->Handle(), bitmap->Width(), bitmap->Height());
}

TOwned<TZRLImageList> List(int32_t ASize, const std::vector<TRGBQuad>& AColors) {
  TOwned<TZRLImageList> list = MakeOwned<TZRLImageList>(nullptr);
  // The name is part of what is tested: the message of a refused read has to contain it.
  list->SetName(u"ilTest");
  list->SetSize(ASize);
  if (!AColors.empty()) list->AddBitmap(Strip(ASize, AColors).get());
  return list;
}

// Copies the stream from its start to its size, wherever its position stands, and leaves that
// position alone.
std::vector<uint8_t> Bytes(TMemoryStream* AStream) {
  const auto* bytes = static_cast<const uint8_t*>(AStream->Memory());
  return std::vector<uint8_t>(bytes, bytes + AStream->Size());
}

// Writes the lowest byte first, so 144 becomes the bytes 144, 0, 0, 0. The four bytes have to
// exist already; nothing is appended.
void PutUInt32(std::vector<uint8_t>& AData, size_t AAt, uint32_t AValue) {
  for (int i = 0; i < 4; ++i) AData[AAt + static_cast<size_t>(i)] = static_cast<uint8_t>(AValue >> (8 * i));
}

TEST(ZRLImageList, StartsAs32BitsUnmaskedAt96DPI) {
  TOwned<TZRLImageList> list = List(16, {});
  EXPECT_EQ(list->ColorDepth(), cd32Bit);
  EXPECT_FALSE(list->Masked());
  EXPECT_EQ(list->SourceDPI(), 96);
  EXPECT_TRUE(list->Scalable());
}

TEST(ZRLImageList, PackedDataRoundTripsThroughAComponentStream) {
  TOwned<TZRLImageList> list = List(4, {Red, Blue, Red});
  list->SetSourceDPI(144);
  TOwned<TMemoryStream> stream = MakeOwned<TMemoryStream>();
  TWriter(stream.get()).WriteComponent(list.get());

  // The pictures travel packed: the envelope's signature is in the stream, their bytes are not.
  const std::vector<uint8_t> written = Bytes(stream.get());
  const std::string text(written.begin(), written.end());
  EXPECT_NE(text.find("LICZ"), std::string::npos);
  EXPECT_EQ(text.find("IL32"), std::string::npos);

  // Starts out with another size, count and source DPI than the list written, so each value found
  // later must have come from the stream.
  TOwned<TZRLImageList> copy = List(16, {Blue});
  stream->SetPosition(0);
  TReader(stream.get()).ReadComponent(copy.get());
  EXPECT_EQ(copy->Width(), 4);
  EXPECT_EQ(copy->SourceDPI(), 144);
  ASSERT_EQ(copy->Count(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Picture(copy.get(), i), Picture(list.get(), i)) << i;
}

TEST(ZRLImageList, DataWithoutTheEnvelopeLoadsAsPlainListData) {
  TOwned<TImageList> plain = MakeOwned<TImageList>(nullptr);
  plain->SetSize(4, 4);
  plain->SetColorDepth(cd32Bit);
  plain->Add(Strip(4, {Blue, Red}).get());
  TOwned<TMemoryStream> data = MakeOwned<TMemoryStream>();
  // Written by the plain list class, so the data has no envelope and the reader must recognise
  // that by itself.
  plain->WriteData(data.get());

  TOwned<TZRLImageList> list = List(16, {});
  data->SetPosition(0);
  list->ReadData(data.get());
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(Picture(list.get(), 1), Picture(plain.get(), 1));
}

TEST(ZRLImageList, DamagedOrImpossibleDataIsRefusedAndTheListKeepsWhatItHeld) {
  TOwned<TZRLImageList> source = List(4, {Red, Blue});
  TOwned<TMemoryStream> data = MakeOwned<TMemoryStream>();
  source->WriteData(data.get());
  const std::vector<uint8_t> whole = Bytes(data.get());
  ASSERT_EQ(std::memcmp(whole.data(), "LICZ", 4), 0);
  // Two pictures of 4 x 4 pixels at four bytes each make 128 bytes, and the 16 in front of them
  // bring the data to 144. That fits the low byte of the length at offset 4, so reading two of its
  // bytes is enough for the check below.
  const uint32_t unpacked = 16 + 2 * 4 * 4 * 4;
  ASSERT_EQ(whole[4] | whole[5] << 8, static_cast<int>(unpacked));

  // Works on a copy of the good data and overwrites one length: offset 4 holds the unpacked one,
  // offset 8 the packed one. The rest stays valid, so a refusal comes from that field alone.
  const auto patched = [&](size_t AAt, uint32_t AValue) {
    std::vector<uint8_t> bytes = whole;
    PutUInt32(bytes, AAt, AValue);
    return bytes;
  };
  std::vector<uint8_t> damaged = whole;
  // The header takes 12 bytes, so offset 14 is the third byte of the packed data. The exclusive or
  // is sure to change it, whatever it was.
  damaged[14] ^= 0x5A;  // inside the packed stream
  // A list data of the right length that packs a size the list refuses.
  std::vector<uint8_t> wrongContent(unpacked, 0);
  const std::vector<uint8_t> wrongPacked = ZCompress(wrongContent.data(), wrongContent.size(), 6);
  // Builds the envelope by hand: the signature, room for the two lengths, then the packed bytes
  // from offset 12. Both lengths are true, so this data gets past the checks of the envelope and
  // is refused only for what it unpacks to.
  std::vector<uint8_t> packedGarbage = {'L', 'I', 'C', 'Z', 0, 0, 0, 0, 0, 0, 0, 0};
  PutUInt32(packedGarbage, 4, unpacked);
  PutUInt32(packedGarbage, 8, static_cast<uint32_t>(wrongPacked.size()));
  packedGarbage.insert(packedGarbage.end(), wrongPacked.begin(), wrongPacked.end());

  struct TCase {
    const char* What;
    std::vector<uint8_t> Data;
    bool Damaged;  // EZDecompressionError rather than EReadError
  };
  // Each entry breaks one thing. The first sets the packed length to the size of the whole stream,
  // 12 more than can follow the header. The two lengths next to the true one, 145 and 143, show
  // that unpacking must give exactly the size announced and not merely fit it.
  const TCase cases[] = {
      {"packed length past the stream", patched(8, static_cast<uint32_t>(whole.size())), false},
      {"unpacked length beyond the cap", patched(4, TZRLImageList::kMaxDataSize + 1), false},
      {"unpacked length the packed bytes cannot make", patched(4, 100'000'000), false},
      {"unpacked length longer than the data", patched(4, unpacked + 1), false},
      {"unpacked length shorter than the data", patched(4, unpacked - 1), false},
      {"the stream cut inside the packed data", std::vector<uint8_t>(whole.begin(), whole.end() - 5), false},
      {"a header and nothing else", std::vector<uint8_t>(whole.begin(), whole.begin() + 12), false},
      {"packed list data the list refuses", packedGarbage, false},
      {"damaged packed data", damaged, true},
  };
  for (const TCase& c : cases) {
    // A fresh list for each case, with a size and colour unlike the source's, so a partly applied
    // read would show in the checks after the try block.
    TOwned<TZRLImageList> target = List(8, {Blue});
    TReadOnlyMemoryStream input(c.Data.data(), static_cast<int64_t>(c.Data.size()));
    // The two handlers tell the kinds of refusal apart: damage inside the packed bytes has to
    // surface as the decompression error, and the other cases as a read error. A read that raises
    // nothing is recorded as a failure, and the loop goes on to the state of the list.
    try {
      target->ReadData(&input);
      ADD_FAILURE() << c.What << ": nothing was raised";
    } catch (const EZDecompressionError&) {
      EXPECT_TRUE(c.Damaged) << c.What;
    } catch (const EReadError& error) {
      EXPECT_FALSE(c.Damaged) << c.What;
      EXPECT_NE(error.Message().find(u"ilTest"), UnicodeString::npos) << c.What << ": the message names the list";
    }
    EXPECT_EQ(target->Width(), 8) << c.What;
    ASSERT_EQ(target->Count(), 1) << c.What;
    EXPECT_EQ(Picture(target.get(), 0)[0], Blue) << c.What;
  }
}

TEST(ZRLImageList, AMagentaStripOfFewerBitsLoadsWithATransparentBackground) {
  std::vector<TRGBQuad> colors = {Red, TRGBQuad{255, 0, 255, 255}};
  TOwned<TZRLImageList> list = List(4, {});
  list->AddBitmap(Strip(4, colors, pf24bit).get());
  ASSERT_EQ(list->Count(), 2);
  // Index 5 is the pixel at (1, 1) of a picture 4 pixels wide, one in from the edge.
  EXPECT_EQ(Picture(list.get(), 0)[5], Red);
  EXPECT_EQ(Picture(list.get(), 1)[5], Clear);
  // A 32-bit strip keeps its own alpha, magenta included.
  list->ReplaceBitmap(0, Strip(4, {TRGBQuad{255, 0, 255, 255}}).get());
  EXPECT_EQ(Picture(list.get(), 0)[5], (TRGBQuad{255, 0, 255, 255}));
  // The same magenta at 24 bits. The only difference from the replacement before it is the strip's
  // format, so that is what decides whether the colour turns transparent.
  list->ReplaceBitmap(0, Strip(4, {TRGBQuad{255, 0, 255, 255}}, pf24bit).get());
  EXPECT_EQ(Picture(list.get(), 0)[5], Clear);
}

TEST(ZRLImageList, SourceDPIAndTheSizeItDrawsAt) {
  TOwned<TZRLImageList> list = List(16, {});
  // At the default source of 96 DPI, a 16-pixel picture drawn at 144 is 16 * 144 / 96 = 24 pixels.
  EXPECT_EQ(zrGetImageListSize(list.get(), 144), TSize(24, 24));
  EXPECT_EQ(zrGetImageListSize(list.get(), 96), TSize(16, 16));

  // Values outside 96 to 480 are pulled to the nearer end instead of being refused.
  list->SetSourceDPI(500);
  EXPECT_EQ(list->SourceDPI(), 480);
  list->SetSourceDPI(10);
  EXPECT_EQ(list->SourceDPI(), 96);
  list->SetSourceDPI(192);
  // A source of 192 DPI means the picture is already drawn large, so at 144 it shrinks: 16 * 144 /
  // 192 = 12.
  EXPECT_EQ(zrGetImageListSize(list.get(), 144), TSize(12, 12));

  list->SetScalable(false);
  EXPECT_EQ(list->SourceDPI(), 0);
  EXPECT_EQ(zrGetImageListSize(list.get(), 144), TSize(16, 16));
  // Turning scaling on again starts from 96; the 192 set earlier is not remembered.
  list->SetScalable(true);
  EXPECT_EQ(list->SourceDPI(), 96);

  // Stored as set: 0 for a list that does not scale, the clamped value otherwise.
  const auto stored = [](int32_t ASourceDPI) {
    TOwned<TZRLImageList> source = List(16, {});
    source->SetSourceDPI(ASourceDPI);
    TMemoryStream stream;
    TWriter(&stream).WriteComponent(source.get());
    TOwned<TZRLImageList> copy = List(16, {});
    copy->SetSourceDPI(120);
    stream.SetPosition(0);
    TReader(&stream).ReadComponent(copy.get());
    return copy->SourceDPI();
  };
  EXPECT_EQ(stored(500), 480);
  EXPECT_EQ(stored(0), 0);
  EXPECT_EQ(stored(96), 120) << "the default is not written";

  // Other lists draw at their own size; nil at none.
  TOwned<TImageList> plain = MakeOwned<TImageList>(nullptr);
  EXPECT_EQ(zrGetImageListSize(plain.get(), 192), TSize(16, 16));
  EXPECT_EQ(zrGetImageListSize(nullptr, 192), TSize());
}

TEST(ZRLImageList, ASourceDPIChangeTellsTheChangeLinks) {
  TOwned<TZRLImageList> list = List(16, {});
  int changes = 0;
  TOwned<TChangeLink> link = MakeOwned<TChangeLink>();
  link->OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
  TCustomImageList* field = nullptr;
  TOwned<TComponent> holder = MakeOwned<TComponent>(nullptr);
  zrSetImageList(list.get(), field, link.get(), holder.get());
  EXPECT_EQ(field, list.get());
  EXPECT_EQ(changes, 1) << "the link fires as it is set";
  list->SetSourceDPI(120);
  // The same value a second time must stay silent, so the count goes from 1 to 2 and not to 3.
  list->SetSourceDPI(120);
  EXPECT_EQ(changes, 2);
  zrSetImageList(list.get(), field, link.get(), holder.get());
  EXPECT_EQ(changes, 2) << "nothing when it is set already";
  // The list is freed while the link is still attached, and the link must not be left pointing at
  // it.
  list.Free();
  EXPECT_EQ(link->Sender(), nullptr);
}

TEST(ZRLImageList, IconsComeFromThePNGEntriesOfTheResources) {
  TOwned<TZRLImageList> list = List(16, {Red});
  // The result is the index of the new picture: 1, as the red one holds 0. A missing icon is
  // reported by -1, while LoadFromResource further down raises an exception for a missing picture.
  EXPECT_EQ(list->AddIconFromResource(UITestResources(), u"TEST_ICON"), 1);
  const std::vector<TRGBQuad> icon = Picture(list.get(), 1);
  EXPECT_EQ(icon[0].rgbReserved, 0) << "its transparent corner, at the list's size";
  // The last pixel of a 16 x 16 picture, 15 * 16 + 15 = 255, where the icon is opaque green.
  EXPECT_EQ(icon[15 * 16 + 15], (TRGBQuad{0, 160, 0, 255}));
  EXPECT_EQ(list->AddIconFromResource(UITestResources(), u"NO_SUCH_ICON"), -1);
  EXPECT_EQ(list->Count(), 2);

  // A picture resource of any type loads as a strip: the 32-pixel icon is two 16-pixel pictures.
  list->LoadFromResource(UITestResources(), u"TEST_ICON", RT_PNG);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(Picture(list.get(), 0)[0], Clear);
  EXPECT_EQ(Picture(list.get(), 1)[15 * 16], (TRGBQuad{0, 160, 0, 255}));
  EXPECT_THROW(list->LoadFromResource(UITestResources(), u"NO_SUCH_ICON", RT_PNG), EResNotFound);
  EXPECT_EQ(list->Count(), 2) << "a picture that is not there changes nothing";
}

TEST(ZRLImageList, LoadsAStripFromABitmapFile) {
  TOwned<TBitmap> strip = Strip(4, {Red, TRGBQuad{255, 0, 255, 255}, Blue}, pf24bit);
  TMemoryStream file;
  strip->SaveToStream(&file);
  // Begins with a blue picture, so a count of 3 after loading shows that it was replaced and not
  // added to.
  TOwned<TZRLImageList> list = List(4, {Blue});
  file.SetPosition(0);
  list->LoadFromStream(&file);
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(Picture(list.get(), 0)[0], Red);
  EXPECT_EQ(Picture(list.get(), 1)[0], Clear) << "magenta of a 24-bit file";
}

TEST(ZRLImageList, DrawsStretchedAndDisabled) {
  TOwned<TZRLImageList> list = List(2, {Red});
  TZRLBitmapLayer target(8, 8);
  target.Reset();
  // A 2 x 2 picture stretched into a 4 x 4 rectangle. Pixel (3, 3) lies inside that rectangle and
  // (0, 0) outside it, so both the stretching and its bounds are covered.
  zrDrawImage(target.Canvas(), TRect(2, 2, 6, 6), list.get(), 0, true);
  EXPECT_EQ(target.Colors()[3 * 8 + 3], Red);
  EXPECT_EQ(target.Colors()[0], Clear);
  zrDrawImage(target.Canvas(), TRect(0, 0, 2, 2), list.get(), 0, false);
  const TRGBQuad disabled = target.Colors()[0];
  // The picture is pure red, with 255 of red and no blue, so the two can only be equal once the
  // colour has been taken out.
  EXPECT_EQ(disabled.rgbRed, disabled.rgbBlue) << "no colour left";
  // Nothing for a negative index or no list.
  target.Reset();
  zrDrawImage(target.Canvas(), TRect(0, 0, 2, 2), list.get(), -1, true);
  zrDrawImage(target.Canvas(), TRect(0, 0, 2, 2), nullptr, 0, true);
  EXPECT_EQ(target.Colors()[0], Clear);
}

}  // namespace
