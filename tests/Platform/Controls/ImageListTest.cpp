// Image lists: a strip split by the width, replace and delete, drawing enabled and disabled, change
// links and free notification, and the data's stream round trip with its refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/Classes/ComponentStreams.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Controls/Actions.h"
#include "Platform/Controls/ImageList.h"
#include "Platform/Controls/Menus.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Support/ExpectRaises.h"

namespace {

// The fields run blue, green, red, alpha, so {0, 0, 255, 255} is opaque red and {255, 0, 0, 255}
// opaque blue.
constexpr TRGBQuad kRed{0, 0, 255, 255};
constexpr TRGBQuad kGreen{0, 255, 0, 255};
constexpr TRGBQuad kBlue{255, 0, 0, 255};
constexpr TRGBQuad kHalfYellow{0, 255, 255, 128};  // straight alpha
constexpr TRGBQuad kWhite{255, 255, 255, 255};

// A 32-bit strip of straight-alpha pictures, AWidth wide each, in the colours given, plus AExtra
// columns of black at its right.
TOwned<TBitmap> Strip(int32_t AWidth, int32_t AHeight, const std::vector<TRGBQuad>& AColors, int32_t AExtra = 0) {
  TOwned<TBitmap> bitmap = MakeOwned<TBitmap>();
  bitmap->SetPixelFormat(pf32bit);
  bitmap->SetAlphaFormat(afDefined);
  const int32_t width = AWidth * static_cast<int32_t>(AColors.size()) + AExtra;
  bitmap->SetSize(width, AHeight);
  // The buffer starts as opaque black, and the loops below never reach the last AExtra columns, so
  // those stay black. With three pictures of 4 and AExtra 3 a row is 15 pixels, and picture 2
  // starts row 1 at index 15 + 8 = 23.
  std::vector<TRGBQuad> pixels(static_cast<size_t>(width) * AHeight, TRGBQuad{0, 0, 0, 255});
  for (int32_t y = 0; y < AHeight; ++y)
    for (size_t i = 0; i < AColors.size(); ++i)
      for (int32_t x = 0; x < AWidth; ++x) pixels[y * width + i * AWidth + x] = AColors[i];
  WriteBitmapPixels(bitmap->Handle(), width, AHeight, pixels.data());
  return bitmap;
}

// Copies one picture out through GetBitmap and returns its pixels row by row. An index outside the
// list gives an empty vector instead of an exception. Partly transparent pixels of a 32-bit list
// come back premultiplied, so they differ from the colours handed to Strip.
std::vector<TRGBQuad> Picture(TCustomImageList* AList, int32_t AIndex) {
  TOwned<TBitmap> bitmap = MakeOwned<TBitmap>();
  if (!AList->GetBitmap(AIndex, bitmap.get())) return {};
  return ReadBitmapPixels(bitmap->Handle(), bitmap->Width(), bitmap->Height());
}

bool AllAre(const std::vector<TRGBQuad>& APixels, TRGBQuad AColor) {
  for (const TRGBQuad& q : APixels)
    if (!(q == AColor)) return false;
  // An empty vector counts as a failure; otherwise a picture that could not be read would match
  // whatever colour was asked for.
  return !APixels.empty();
}

// Makes an empty list without an owner, so the TOwned alone frees it. The depth is 32 bits because
// lower depths lose partial alpha; a test that wants masking lowers it before adding pictures.
TOwned<TImageList> List(int32_t AWidth, int32_t AHeight) {
  TOwned<TImageList> list = MakeOwned<TImageList>(nullptr);
  list->SetSize(AWidth, AHeight);
  list->SetColorDepth(cd32Bit);
  return list;
}

TEST(ImageList, AddSplitsAStripByTheWidth) {
  TOwned<TImageList> list = List(4, 3);
  // The strip is 4 * 3 + 3 = 15 columns wide, which holds three whole pictures. Add returns the
  // index of the first picture it added, here 0, and 3 for the next strip.
  EXPECT_EQ(list->Add(Strip(4, 3, {kRed, kGreen, kBlue}, 3).get()), 0);  // the narrow remainder is left out
  ASSERT_EQ(list->Count(), 3);
  EXPECT_TRUE(AllAre(Picture(list.get(), 0), kRed));
  EXPECT_TRUE(AllAre(Picture(list.get(), 2), kBlue));
  EXPECT_EQ(list->Add(Strip(4, 3, {kGreen}).get()), 3);
  // A strip without one whole picture and a null bitmap are both answered with -1 and no
  // exception, and the count stays at 4.
  EXPECT_EQ(list->Add(Strip(3, 3, {kGreen}).get()), -1) << "narrower than one picture";
  EXPECT_EQ(list->Add(nullptr), -1);
  EXPECT_EQ(list->Count(), 4);

  // Taller strips are cut, shorter ones leave the rest transparent; partial alpha is kept,
  // premultiplied.
  list->Add(Strip(4, 5, {kHalfYellow}).get());
  list->Add(Strip(4, 1, {kRed}).get());
  // Each colour byte is multiplied by alpha / 255: 255 * 128 / 255 = 128 for green and red, while
  // blue stays 0.
  EXPECT_TRUE(AllAre(Picture(list.get(), 4), TRGBQuad{0, 128, 128, 128}));
  const std::vector<TRGBQuad> shortOne = Picture(list.get(), 5);
  // A picture is 4 by 3, so the first 4 entries are the one row the strip supplied and the other 8
  // are rows it did not reach.
  EXPECT_TRUE(std::all_of(shortOne.begin(), shortOne.begin() + 4, [](const TRGBQuad& q) { return q == kRed; }));
  EXPECT_TRUE(std::all_of(shortOne.begin() + 4, shortOne.end(), [](const TRGBQuad& q) { return q == TRGBQuad{}; }));

  // A list of fewer bits keeps no partial alpha: masked, half and more is opaque.
  TOwned<TImageList> masked = List(4, 3);
  masked->SetColorDepth(cd24Bit);
  masked->Add(Strip(4, 3, {kHalfYellow, TRGBQuad{0, 0, 255, 100}}).get());
  // Alpha 128 becomes 255 and the colour stays the straight 255, not the premultiplied 128. Alpha
  // 100 in the second picture falls below half, so all four of its bytes become 0.
  EXPECT_TRUE(AllAre(Picture(masked.get(), 0), TRGBQuad{0, 255, 255, 255}));
  EXPECT_TRUE(AllAre(Picture(masked.get(), 1), TRGBQuad{}));
}

TEST(ImageList, ReplaceDeleteAndTheirErrors) {
  TOwned<TImageList> list = List(2, 2);
  list->Add(Strip(2, 2, {kRed, kGreen, kBlue}).get());
  // Only the first picture of the strip is used: white goes in at 1, the red one is ignored, and
  // the count does not change.
  list->Replace(1, Strip(2, 2, {kWhite, kRed}).get());
  EXPECT_TRUE(AllAre(Picture(list.get(), 1), kWhite));
  // Later pictures move down by one: white goes from 1 to 0 and blue from 2 to 1, so indexes held
  // from before a Delete no longer fit.
  list->Delete(0);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_TRUE(AllAre(Picture(list.get(), 0), kWhite));
  EXPECT_TRUE(AllAre(Picture(list.get(), 1), kBlue));

  // With two pictures left, 2 is the first index past the end. Delete and Replace raise for such
  // an index, while GetBitmap below only returns false.
  ExpectRaises<EInvalidOperation>([&] { list->Delete(2); }, u"Invalid image list index 2");
  ExpectRaises<EInvalidOperation>([&] { list->Replace(-1, Strip(2, 2, {kRed}).get()); }, u"Invalid image list index -1");
  ExpectRaises<EInvalidOperation>([&] { list->SetWidth(0); }, u"Invalid image size");
  EXPECT_FALSE(list->GetBitmap(5, MakeOwned<TBitmap>().get()));
  list->SetSize(3, 3);
  EXPECT_EQ(list->Count(), 0) << "pictures of the old size are dropped";
}

TEST(ImageList, DrawsEnabledInColourAndDisabledInGrey) {
  TOwned<TImageList> list = List(4, 4);
  list->Add(Strip(4, 4, {kRed, kHalfYellow, kBlue}).get());
  // Each picture gets a cell 8 columns wide: rows 0 to 3 hold it enabled, rows 4 to 7 disabled.
  // Pictures are 4 wide, so the right half of each cell must stay white.
  TOwned<TBitmap> target = MakeOwned<TBitmap>(24, 8);
  target->SetPixelFormat(pf24bit);
  target->Canvas()->Brush()->SetColor(clWhite);
  target->Canvas()->FillRect({0, 0, 24, 8});
  for (int32_t i = 0; i < 3; ++i) {
    list->Draw(target->Canvas(), i * 8, 0, i, true);
    list->Draw(target->Canvas(), i * 8, 4, i, false);
  }
  list->Draw(target->Canvas(), 0, 0, 7, true);  // outside the list: nothing
  const std::vector<TRGBQuad> pixels = ReadBitmapPixels(target->Handle(), 24, 8);
  const auto at = [&](int32_t X, int32_t Y) { return pixels[static_cast<size_t>(Y) * 24 + X]; };
  EXPECT_EQ(at(1, 1), kRed);
  EXPECT_EQ(at(17, 1), kBlue);
  // Premultiplied blue is 0 and the white beneath adds 255 * (255 - 128) / 255 = 127. Green is 128
  // + 127 = 255. The tolerance of 1 allows for rounding in the blend.
  EXPECT_NEAR(at(9, 1).rgbBlue, 127, 1) << "half yellow over white";
  EXPECT_EQ(at(9, 1).rgbGreen, 255);
  EXPECT_EQ(at(6, 0), kWhite) << "between the pictures";
  for (int32_t i = 0; i < 3; ++i) {
    const TRGBQuad q = at(i * 8 + 1, 5);
    // Equal channels alone would also hold for untouched white, so the next check asks for a value
    // below 255 to prove that something was drawn.
    EXPECT_TRUE(q.rgbRed == q.rgbGreen && q.rgbGreen == q.rgbBlue) << "picture " << i << " keeps colour";
    EXPECT_LT(q.rgbRed, 255) << "picture " << i << " left no mark";
  }
}

TEST(ImageList, ChangeLinksAndFreeNotification) {
  TOwned<TImageList> list = List(2, 2);
  TOwned<TChangeLink> link = MakeOwned<TChangeLink>();
  std::vector<TObject*> senders;
  link->OnChange = TNotifyEvent::FromCallable([&](TObject* ASender) { senders.push_back(ASender); });
  list->RegisterChanges(link.get());
  EXPECT_EQ(link->Sender(), list.get());
  list->Add(Strip(2, 2, {kRed, kGreen}).get());
  list->Replace(0, Strip(2, 2, {kBlue}).get());
  list->Delete(0);
  list->Clear();
  list->SetSize(4, 4);
  list->SetSize(4, 4);  // no change, no call
  // One notice each for Add, Replace, Delete, Clear and the first SetSize makes five. Adding a
  // strip of two pictures counts once, and a new size is announced even when the list is already
  // empty.
  EXPECT_EQ(senders, std::vector<TObject*>(5, list.get()));

  // Holders hear when the list goes, and the link outlives it.
  auto* actions = MakeOwned<TActionList>(nullptr).release();
  auto* menu = MakeOwned<TPopupMenu>(nullptr).release();
  actions->SetImages(list.get());
  menu->SetImages(list.get());
  // The list must go while both holders and the link are still alive, since the checks below read
  // their pointers after it.
  list.reset();
  EXPECT_EQ(link->Sender(), nullptr);
  EXPECT_EQ(actions->Images(), nullptr);
  EXPECT_EQ(menu->Images(), nullptr);
  Free(actions);
  Free(menu);

  // A link that goes first is forgotten.
  TOwned<TImageList> other = List(2, 2);
  TOwned<TChangeLink> brief = MakeOwned<TChangeLink>();
  other->RegisterChanges(brief.get());
  // Nothing is expected afterwards because the calls themselves are the check: a link still
  // registered would be called through a dead pointer by Clear or Add.
  brief.reset();
  other->Clear();
  other->Add(Strip(2, 2, {kRed}).get());
}

TEST(ImageList, DataRoundTripsAndShortOrInconsistentDataIsRefused) {
  TOwned<TImageList> list = List(3, 2);
  list->Add(Strip(3, 2, {kRed, kHalfYellow}).get());
  TOwned<TMemoryStream> data = MakeOwned<TMemoryStream>();
  list->WriteData(data.get());
  // A header of 16 bytes, then 2 pictures of 3 by 2 pixels at 4 bytes each: 16 + 48 = 64.
  EXPECT_EQ(data->Size(), 16 + 2 * 3 * 2 * 4);

  TOwned<TImageList> copy = List(16, 16);
  data->SetPosition(0);
  copy->ReadData(data.get());
  EXPECT_EQ(copy->Width(), 3);
  EXPECT_EQ(copy->Height(), 2);
  ASSERT_EQ(copy->Count(), 2);
  EXPECT_EQ(Picture(copy.get(), 1), Picture(list.get(), 1));

  const auto bytes = static_cast<const uint8_t*>(data->Memory());
  // Each case starts with a fresh list holding one 5 by 5 picture, so a read that changes the size
  // or drops pictures before it fails is noticed.
  const auto refused = [&](const std::vector<uint8_t>& ABytes, const char* AWhat) {
    TOwned<TImageList> target = List(5, 5);
    target->Add(Strip(5, 5, {kGreen}).get());
    TOwned<TReadOnlyMemoryStream> input =
        MakeOwned<TReadOnlyMemoryStream>(ABytes.data(), static_cast<int64_t>(ABytes.size()));
    EXPECT_THROW(target->ReadData(input.get()), EReadError) << AWhat;
    EXPECT_EQ(target->Width(), 5) << AWhat;
    EXPECT_EQ(target->Count(), 1) << AWhat << ": what it held stays";
  };
  const std::vector<uint8_t> whole(bytes, bytes + data->Size());
  // The cuts fall before any data, inside the first field, one byte short of the header, right
  // after the header with no pixels, and one byte short of the whole 64.
  for (size_t size : {size_t{0}, size_t{3}, size_t{15}, size_t{16}, whole.size() - 1})
    refused(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(size)), "truncated");
  const auto patched = [&](size_t AAt, std::vector<uint8_t> AValue) {
    std::vector<uint8_t> result = whole;
    std::copy(AValue.begin(), AValue.end(), result.begin() + static_cast<ptrdiff_t>(AAt));
    return result;
  };
  refused(patched(0, {'X'}), "signature");
  refused(patched(4, {0, 0, 0, 0}), "no width");
  refused(patched(8, {0xFF, 0xFF, 0xFF, 0xFF}), "negative height");
  // The bytes are little-endian, giving 2147483647. At 24 bytes a picture the total does not fit
  // in 32 bits, so the count must be checked without trusting such a product.
  refused(patched(12, {0xFF, 0xFF, 0xFF, 0x7F}), "a count far beyond the data");
  // Byte 16 is the first pixel. Blue 255 with alpha 16 cannot be premultiplied, where no channel
  // exceeds the alpha.
  refused(patched(16, {0xFF, 0, 0, 0x10}), "a pixel brighter than its alpha");
}

// Pictures read later arrive at the first question about them, once and without a change notice,
// the same pictures the data gives; a new size or Clear drops a read that has not run.
TEST(ImageList, PicturesReadLaterArriveAtTheFirstQuestionUnannounced) {
  TOwned<TImageList> source = List(3, 2);
  source->Add(Strip(3, 2, {kRed, kHalfYellow}).get());
  TOwned<TMemoryStream> data = MakeOwned<TMemoryStream>();
  source->WriteData(data.get());
  int32_t reads = 0;
  const auto reader = [&](TCustomImageList* AList) {
    ++reads;
    // The lists made by later() share this one stream, so each read must rewind it first.
    data->SetPosition(0);
    AList->ReadData(data.get());
  };
  const auto later = [&] {
    TOwned<TImageList> list = List(3, 2);
    list->ReadDataLater(reader);
    return list;
  };
  TOwned<TChangeLink> link = MakeOwned<TChangeLink>();
  int32_t changes = 0;
  link->OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });

  TOwned<TImageList> list = later();
  // The link is registered before the first question, so a notice sent by the late read would be
  // counted; registering does not start the read.
  list->RegisterChanges(link.get());
  EXPECT_EQ(reads, 0);
  // Count sets off the read, and Picture on the next line finds the pictures already there, so
  // reads stays at 1.
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(Picture(list.get(), 1), Picture(source.get(), 1));
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(changes, 0);
  // Drawn as the list read at once draws.
  const auto drawn = [](TCustomImageList* AList) {
    TOwned<TBitmap> canvas = MakeOwned<TBitmap>();
    canvas->SetPixelFormat(pf32bit);
    canvas->SetSize(3, 2);
    AList->Draw(canvas->Canvas(), 0, 0, 1);
    return ReadBitmapPixels(canvas->Handle(), 3, 2);
  };
  TOwned<TImageList> drawnLater = later();
  // Draw is the first question put to drawnLater, which makes this the second read.
  EXPECT_EQ(drawn(drawnLater.get()), drawn(source.get()));

  TOwned<TImageList> resized = later();
  resized->SetSize(4, 4);
  EXPECT_EQ(resized->Count(), 0);
  TOwned<TImageList> cleared = later();
  cleared->RegisterChanges(link.get());
  cleared->Clear();
  EXPECT_EQ(changes, 1);  // its holders saw pictures go
  EXPECT_EQ(cleared->Count(), 0);
  // The two reads belong to list and drawnLater. Asking resized and cleared for their count
  // afterwards did not bring the dropped reads back.
  EXPECT_EQ(reads, 2);
}

TEST(ImageList, PicturesTravelInComponentStreamsOnlyWhileThereAreAny) {
  TOwned<TImageList> list = List(3, 2);
  list->Add(Strip(3, 2, {kRed, kBlue}).get());
  TOwned<TMemoryStream> stream = MakeOwned<TMemoryStream>();
  TWriter(stream.get()).WriteComponent(list.get());

  TOwned<TImageList> copy = List(16, 16);
  copy->Add(Strip(16, 16, {kGreen}).get());
  stream->SetPosition(0);
  TReader(stream.get()).ReadComponent(copy.get());
  EXPECT_EQ(copy->Width(), 3);
  // Two, not three: the pictures read replace the green one instead of joining it.
  ASSERT_EQ(copy->Count(), 2);
  EXPECT_TRUE(AllAre(Picture(copy.get(), 1), kBlue));

  // An empty list writes no "Bitmap": a reader keeps the pictures it has.
  list->Clear();
  TOwned<TMemoryStream> empty = MakeOwned<TMemoryStream>();
  TWriter(empty.get()).WriteComponent(list.get());
  empty->SetPosition(0);
  TReader(empty.get()).ReadComponent(copy.get());
  EXPECT_EQ(copy->Count(), 2);
}

}  // namespace
