/*
 * Exercises TZRLSkinImageSet, which keeps one picture per DPI in ascending order, shares
 * reference-counted items between sets and caches tinted variants of them. The helpers mark each
 * picture with a blue byte: ItemOf writes it, SetOf adds such items to a new set and Mark reads it
 * back, so a test can tell which picture answers for a DPI. Mark also wakes a dormant item, so
 * dormancy has to be checked before it. An item pointer is good only while somebody holds a
 * reference, which is why tests take one of their own before the set lets an item go.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Classes/Streams.h"
#include "Support/ExpectRaises.h"
#include "Support/Pixels.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImageSet.h"

namespace {

// An item of ADPI holding a 2 x 2 picture whose first pixel's blue byte is AMark.
TOwned<TZRLSkinImageSetItem> ItemOf(int32_t ADPI, uint8_t AMark) {
  TOwned<TZRLSkinImageSetItem> item = MakeOwned<TZRLSkinImageSetItem>(ADPI);
  // Opaque pixels, so that the mark reads back unchanged from GetPixel, which returns
  // premultiplied colours.
  const std::vector<TRGBQuad> pixels = {Px(AMark, 20, 30, 255), Px(1, 2, 3, 255), Px(4, 5, 6, 255),
                                        Px(7, 8, 9, 255)};
  item->LoadFromBits(pixels.data(), 2, 2);
  return item;
}

TOwned<TZRLSkinImageSet> SetOf(std::initializer_list<std::pair<int32_t, uint8_t>> AItems) {
  // Without a picture for 96 the empty 96 item stays: SetOf({{144, 1}}) holds 96 and 144.
  TOwned<TZRLSkinImageSet> set = MakeOwned<TZRLSkinImageSet>();
  for (const auto& [dpi, mark] : AItems) set->Add(ItemOf(dpi, mark));
  // The empty 96 item of a new set goes when a picture for 96 came.
  return set;
}

std::vector<int32_t> DPIs(const TZRLSkinImageSet& ASet) {
  std::vector<int32_t> dpis;
  for (int32_t i = 0; i < ASet.Count(); ++i) dpis.push_back(ASet.Items(i)->DPI());
  return dpis;
}

int Mark(TZRLSkinImage* AImage) {
  TRGBQuad q{};
  // -1 lies outside the range of a byte, so a picture that does not answer cannot pass for a
  // marked one.
  return AImage->GetPixel(0, 0, q) ? q.rgbBlue : -1;
}

TEST(SkinImageSet, ANewSetHoldsOneEmpty96Item) {
  TOwned<TZRLSkinImageSet> set = MakeOwned<TZRLSkinImageSet>();
  EXPECT_EQ(DPIs(*set), std::vector<int32_t>{96});
  EXPECT_TRUE(set->IsEmpty());
  EXPECT_EQ(set->Items(0)->ReferenceCount(), 1);
}

TEST(SkinImageSet, GetPicksTheLargestDPINotAbove) {
  // Added out of order on purpose; the set sorts its items by DPI.
  TOwned<TZRLSkinImageSet> set = SetOf({{144, 2}, {192, 3}, {96, 1}});
  EXPECT_EQ(DPIs(*set), (std::vector<int32_t>{96, 144, 192}));
  // 120 lies between 96 and 144 and gets 96, and 480 gets the largest there is. 50 is below all
  // the items, so the smallest answers.
  struct Case {
    int32_t Asked, Given;
  } cases[] = {{96, 96}, {120, 96}, {144, 144}, {191, 144}, {480, 192}, {50, 96}};
  for (const Case& c : cases) EXPECT_EQ(set->Get(c.Asked)->DPI(), c.Given) << c.Asked;

  TOwned<TZRLSkinImageSet> larger = SetOf({{120, 1}, {144, 2}});
  larger->Delete(0);  // the empty 96 item
  EXPECT_EQ(DPIs(*larger), (std::vector<int32_t>{120, 144}));
  // No item is at or below 96 any more, so Get falls back to the smallest, 120, and does not fail.
  EXPECT_EQ(larger->Get(96)->DPI(), 120);
  EXPECT_EQ(larger->Get(130)->DPI(), 120);
}

TEST(SkinImageSet, AddAndDeleteErrors) {
  TOwned<TZRLSkinImageSet> set = MakeOwned<TZRLSkinImageSet>();
  ExpectRaises<Exception>([&] { set->Add(50); }, u"The 50 dpi is not valid.");
  ExpectRaises<Exception>([&] { set->Add(481); }, u"The 481 dpi is not valid.");
  set->Add(144);
  ExpectRaises<Exception>([&] { set->Add(144); }, u"Image for 144 dpi is already exists.");
  // Index 1 is the 144 item; the empty 96 item that remains may not be deleted, so a set is left
  // with at least one.
  set->Delete(1);
  ExpectRaises<EInvalidOperation>([&] { set->Delete(0); }, u"You cannot delete the last image");
  EXPECT_EQ(DPIs(*set), std::vector<int32_t>{96});
}

TEST(SkinImageSet, AddingAnItemOfTheSameDPIReplacesTheOld) {
  TOwned<TZRLSkinImageSet> set = SetOf({{144, 1}});
  TZRLSkinImageSetItem* old = set->Find(144);
  // Raises the count to 2, so the item survives when the set lets go of it.
  old->ReferenceAdd();  // a user still drawing with it
  set->Add(ItemOf(144, 2));
  EXPECT_EQ(DPIs(*set), (std::vector<int32_t>{96, 144}));
  EXPECT_EQ(Mark(set->Find(144)), 2);
  // The set has dropped its reference and the one taken above is left. The old item is marked as
  // releasing, yet its picture can still be read.
  EXPECT_EQ(old->ReferenceCount(), 1);
  EXPECT_TRUE(old->Releasing());
  EXPECT_EQ(Mark(old), 1);
  old->ReferenceRemove();  // the last holder: freed (the sanitizer reports a leak otherwise)
}

TEST(SkinImageSet, ClearKeepsThe96ItemEmptiedWithItsParameters) {
  TOwned<TZRLSkinImageSet> set = SetOf({{96, 1}, {144, 2}});
  set->Items(0)->SetMargins(TRect(1, 2, 3, 4));
  set->Clear();
  ASSERT_EQ(DPIs(*set), std::vector<int32_t>{96});
  EXPECT_TRUE(set->Items(0)->Empty());
  EXPECT_EQ(set->Items(0)->Margins(), TRect(1, 2, 3, 4));
  EXPECT_TRUE(set->IsEmpty());
}

TEST(SkinImageSet, StreamKeepsOrderAndStopsAfterTheSet) {
  TOwned<TZRLSkinImageSet> set = SetOf({{96, 1}, {144, 2}});
  // A parameter other than the default, to show that each item's settings travel with its picture.
  set->Items(1)->SetFrameCount(2);
  TMemoryStream stream;
  set->SaveToStream(&stream);
  const int64_t end = stream.Position();
  stream.WriteBuffer("NEXU", 4);  // what follows the set, and almost a separator

  // First with foreign bytes after the set, then with the stream ending right there. The longer
  // tail must come first, because SetSize(end) cuts those bytes off.
  for (const int64_t tail : {int64_t{4}, int64_t{0}}) {
    stream.SetSize(end + tail);
    stream.SetPosition(0);
    TOwned<TZRLSkinImageSet> loaded = MakeOwned<TZRLSkinImageSet>();
    loaded->LoadFromStream(&stream);
    // Looking for a further item must not use up bytes that belong to whatever follows.
    EXPECT_EQ(stream.Position(), end) << tail;
    ASSERT_EQ(DPIs(*loaded), (std::vector<int32_t>{96, 144}));
    // Checked before Mark, which would wake the item.
    EXPECT_TRUE(loaded->Items(1)->IsDormant());
    EXPECT_EQ(Mark(loaded->Items(0)), 1);
    EXPECT_EQ(Mark(loaded->Items(1)), 2);
    EXPECT_EQ(loaded->Items(1)->FrameCount(), 2);
  }
}

TEST(SkinImageSet, AFailingStreamLeavesTheSetAsItWas) {
  TOwned<TZRLSkinImageSet> source = SetOf({{96, 1}, {144, 2}});
  TMemoryStream stream;
  source->SaveToStream(&stream);
  stream.SetSize(stream.Size() - 20);  // the second item is cut short
  stream.SetPosition(0);
  TOwned<TZRLSkinImageSet> set = SetOf({{192, 7}});
  EXPECT_THROW(set->LoadFromStream(&stream), Exception);
  // The 96 item in the stream is complete and only the second one fails, yet nothing of the first
  // has reached the set.
  EXPECT_EQ(DPIs(*set), (std::vector<int32_t>{96, 192}));
  EXPECT_EQ(Mark(set->Find(192)), 7);
}

TEST(SkinImageSet, DPIFromAStreamIsKeptInRange) {
  for (const auto& [written, read] : {std::pair{50, 96}, std::pair{1000, 480}, std::pair{200, 200}}) {
    // The item's constructor takes 50 and 1000 as they are, so values out of range can get into a
    // stream. Loading moves them to the nearer end of 96 to 480 and leaves 200 alone.
    TOwned<TZRLSkinImageSetItem> item = ItemOf(written, 1);
    TMemoryStream stream;
    item->SaveToStream(&stream);
    stream.SetPosition(0);
    TOwned<TZRLSkinImageSet> set = MakeOwned<TZRLSkinImageSet>();
    set->LoadFromStream(&stream);
    EXPECT_EQ(DPIs(*set), std::vector<int32_t>{read}) << written;
  }
}

TEST(SkinImageSet, SharedItemsAreCountedAndMadeUnique) {
  TOwned<TZRLSkinImageSet> a = SetOf({{96, 1}, {144, 2}});
  TOwned<TZRLSkinImageSet> b = a->Clone();
  ASSERT_EQ(b->Count(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    // Clone shares the items and does not copy the pictures: same pointers, two references each.
    EXPECT_EQ(a->Items(i), b->Items(i));
    EXPECT_EQ(a->Items(i)->ReferenceCount(), 2);
  }
  EXPECT_TRUE(a->Equals(b.get()));
  // Replaces b's items with copies of its own and gives up its references, so each count on both
  // sides falls back to 1.
  b->MakeUnique();
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_NE(a->Items(i), b->Items(i));
    EXPECT_EQ(a->Items(i)->ReferenceCount(), 1);
    EXPECT_EQ(b->Items(i)->ReferenceCount(), 1);
    EXPECT_EQ(Mark(b->Items(i)), i + 1);
  }
}

TEST(SkinImageSet, AnItemWithOneHolderLeftGoesDormant) {
  TOwned<TZRLSkinImageSet> set = SetOf({{144, 1}});
  TZRLSkinImageSetItem* item = set->Find(144);
  item->ReferenceAdd();
  EXPECT_FALSE(item->IsDormant());
  // Only the set holds the item now. It is not freed, but its pixels are compressed until the next
  // read.
  item->ReferenceRemove();
  EXPECT_TRUE(item->IsDormant());
  EXPECT_EQ(Mark(item), 1);
}

TEST(SkinImageSet, ChangingASharedSetLeavesTheOtherPicturesAlone) {
  {  // Clear
    TOwned<TZRLSkinImageSet> a = SetOf({{96, 1}, {144, 2}});
    TOwned<TZRLSkinImageSet> b = a->Clone();
    // The item is still shared, so this reaches a as well. Clear then has to give b an empty item
    // of its own with these margins, because emptying the shared one would take a's picture too.
    b->Items(0)->SetMargins(TRect(3, 3, 3, 3));
    b->Clear();
    EXPECT_EQ(Mark(a->Items(0)), 1);
    EXPECT_TRUE(b->IsEmpty());
    EXPECT_EQ(b->Items(0)->Margins(), TRect(3, 3, 3, 3));
  }
  {  // LoadFromStream
    TOwned<TZRLSkinImageSet> a = SetOf({{96, 1}, {144, 2}});
    TOwned<TZRLSkinImageSet> b = a->Clone();
    TOwned<TZRLSkinImageSet> other = SetOf({{96, 9}});
    TMemoryStream stream;
    other->SaveToStream(&stream);
    stream.SetPosition(0);
    b->LoadFromStream(&stream);
    EXPECT_EQ(Mark(a->Items(0)), 1);
    EXPECT_EQ(Mark(b->Items(0)), 9);
  }
  {  // Assign from a single picture
    TOwned<TZRLSkinImageSet> a = SetOf({{96, 1}, {144, 2}});
    TOwned<TZRLSkinImageSet> b = a->Clone();
    TOwned<TZRLSkinImageSetItem> picture = ItemOf(96, 5);
    // The single picture replaces everything b held and keeps its own DPI, 96.
    b->Assign(picture.get());
    EXPECT_EQ(Mark(a->Items(0)), 1);
    EXPECT_EQ(Mark(a->Items(1)), 2);
    EXPECT_EQ(DPIs(*b), std::vector<int32_t>{96});
    EXPECT_EQ(Mark(b->Items(0)), 5);
  }
  {  // Assign from one of its own items, which the clearing lets go
    TOwned<TZRLSkinImageSet> a = SetOf({{96, 1}, {144, 2}});
    // The source belongs to the set being cleared, so it has to stay alive until its picture is
    // taken over. The set ends with 144 alone, without an empty 96 item.
    a->Assign(a->Items(1));
    EXPECT_EQ(DPIs(*a), std::vector<int32_t>{144});
    EXPECT_EQ(Mark(a->Items(0)), 2);
  }
}

TEST(SkinImageSet, ImportsCheckTheDPIBeforeRemovingAnything) {
  TOwned<TZRLSkinImageSet> set = SetOf({{96, 1}, {144, 2}});
  TOwned<TZRLSkinImageSetItem> picture = ItemOf(96, 5);
  TMemoryStream stream;
  picture->SaveToStream(&stream);
  stream.SetPosition(0);
  // The DPI is refused before the old items go, so a bad argument costs the set nothing.
  ExpectRaises<Exception>([&] { set->ImportFromImageStream(&stream, 50); }, u"The 50 dpi is not valid.");
  EXPECT_EQ(DPIs(*set), (std::vector<int32_t>{96, 144}));
  EXPECT_EQ(Mark(set->Items(1)), 2);

  // A plain picture stream takes the DPI asked for; this one's own chunk says 96.
  TOwned<TZRLSkinImage> plain = MakeOwned<TZRLSkinImage>();
  plain->Assign(picture.get());
  TMemoryStream plainStream;
  plain->SaveToStream(&plainStream);
  plainStream.SetPosition(0);
  // The import replaces both items with one, filed under the DPI passed in.
  set->ImportFromImageStream(&plainStream, 144);
  EXPECT_EQ(DPIs(*set), std::vector<int32_t>{144});
  EXPECT_EQ(Mark(set->Items(0)), 5);
}

TEST(SkinImageSet, TintedVariantsAreCachedPerSourceItem) {
  TOwned<TZRLSkinImageSet> set = SetOf({{96, 1}, {144, 2}});
  const TAlphaColor red = TAlphaColorHelper::FromARGB(255, 255, 0, 0);
  // The colour and mode are part of the cache key along with the source item: the same request
  // returns the same object, another mode a new one.
  TZRLSkinImageSetItem* variant = set->Get(144, red, cmTint);
  ASSERT_TRUE(Is<TZRLSkinImageSetTintedItem>(variant));
  EXPECT_EQ(set->Get(144, red, cmTint), variant);
  EXPECT_NE(set->Get(144, red, cmHue), variant);
  TRGBQuad q{};
  ASSERT_TRUE(variant->GetPixel(0, 0, q));
  EXPECT_EQ(q, Px(0, 0, 255, 255));  // a full-strength tint replaces the colour

  // 120 is served by the 96 item: its variant is made once and found again from either DPI.
  TZRLSkinImageSetItem* low = set->Get(120, red, cmTint);
  EXPECT_EQ(low->DPI(), 96);
  EXPECT_EQ(set->Get(96, red, cmTint), low);
  EXPECT_EQ(set->Get(120, red, cmTint), low);
  // Three variants: 144 tinted, 144 with cmHue, and the 96 one shared by the requests for 96 and
  // 120.
  EXPECT_EQ(set->TintedItems()->Count(), 3);
  // None and Default ask for the item itself.
  EXPECT_EQ(set->Get(144, TAlphaColorHelper::None, cmTint), set->Find(144));
  EXPECT_EQ(set->Get(144, TAlphaColorHelper::Default, cmTint), set->Find(144));

  // A held variant outlives a change of the set; the others go with the cache.
  variant->ReferenceAdd();
  // A change to one item empties the whole cache, including variants made from the 144 item, which
  // did not change.
  set->Items(0)->SetMargins(TRect(1, 1, 1, 1));
  EXPECT_EQ(set->TintedItems()->Count(), 0);
  EXPECT_EQ(variant->ReferenceCount(), 1);
  ASSERT_TRUE(variant->GetPixel(0, 0, q));
  // The old variant is still held, so its address cannot have been reused, and a different pointer
  // proves that a new variant was made.
  EXPECT_NE(set->Get(144, red, cmTint), variant);
  variant->ReferenceRemove();
}

TEST(SkinImageSet, ItemDescribesItself) {
  TOwned<TZRLSkinImageSetItem> item = MakeOwned<TZRLSkinImageSetItem>(120);
  const std::vector<TRGBQuad> pixels(32 * 32, Px(1, 2, 3, 255));
  item->LoadFromBits(pixels.data(), 32, 32);
  // The percentage is relative to 96 dpi: 120 / 96 is 125%.
  EXPECT_EQ(item->ToString(), u"125% / 120 dpi - 32x32");
  TOwned<TZRLSkinImageSetItem> clone = item->Clone();
  EXPECT_EQ(clone->DPI(), 120);
  EXPECT_TRUE(clone->Equals(item.get()));
  TOwned<TZRLSkinImageSetItem> other = MakeOwned<TZRLSkinImageSetItem>(144);
  // Copies the picture but not the DPI. Equals takes the DPI into account, so the two differ even
  // with the same pixels, whereas Clone keeps it and compares equal.
  other->CopyFrom(item.get());
  EXPECT_EQ(other->DPI(), 144);
  EXPECT_FALSE(other->Equals(item.get()));
}

}  // namespace
