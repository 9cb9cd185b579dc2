/*
 * Exercises TZRLSkinImage as a data model: frame layout, alpha analysis, sizing modes, dormant
 * storage, equality, change notification, bitmap exchange and the lifetime of the shared renderer.
 * Tests mostly build a picture from literal pixels with ImageOf, change it through its setters and
 * read it back through PixelsOf or Bits. The two reads differ: GetPixel, which PixelsOf uses,
 * wakes a dormant image and leaves it premultiplied, while Bits shows the pixels as they are
 * stored. The order of reads and checks within a test therefore matters. Px takes its bytes as
 * blue, green, red, alpha, so Px(0, 0, 255, 255) is opaque red.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/Classes/ZLib.h"
#include "Support/ExpectRaises.h"
#include "Support/Pixels.h"
#include "ZRL/Graphics/SkinImagePixels.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"

namespace {

// Alpha defaults to 0 because fuchsia acts as the key colour in pictures that carry no alpha;
// Fuchsia(255) is an ordinary opaque colour.
constexpr TRGBQuad Fuchsia(uint8_t A = 0) { return Px(255, 0, 255, A); }

// Counts the change notifications an image sends.
class TChangeCounter : public TObject {
  ZRL_CLASS(TChangeCounter, TObject)
 public:
  int32_t Count = 0;
  TObject* LastSender = nullptr;
  // Keeps the sender as well as the count, so a test can check that the image passes itself.
  void Changed(TObject* ASender) {
    ++Count;
    LastSender = ASender;
  }
};
ZRL_IMPLEMENT_CLASS(TChangeCounter)

// Removes another listener from the image while it is told of a change.
class TListenerRemover : public TObject {
  ZRL_CLASS(TListenerRemover, TObject)
 public:
  TZRLSkinImage* Image = nullptr;
  // Has to name the same object and method as the handler that was added, since removal compares
  // both.
  TNotifyEvent Other;
  // Runs inside the image's walk over its listeners, so the list shrinks while it is being walked.
  void Changed(TObject*) { Image->ListenerRemove(Other); }
};
ZRL_IMPLEMENT_CLASS(TListenerRemover)

TEST(SkinImageModel, FramesAlongTheLayout) {
  // Only the size matters here: 10 columns shared by 3 frames give a frame width of 3, with one
  // column left over.
  TOwned<TZRLSkinImage> image = ImageOf(std::vector<TRGBQuad>(10 * 4), 10, 4);
  image->SetFrameCount(3);
  EXPECT_EQ(3, image->FrameCount());
  EXPECT_EQ(TSize(3, 4), image->FrameSize());
  EXPECT_EQ(TRect(0, 0, 3, 4), image->GetFrameRect(0));
  EXPECT_EQ(TRect(3, 0, 6, 4), image->GetFrameRect(1));
  EXPECT_EQ(TRect(6, 0, 9, 4), image->GetFrameRect(2));  // the last column is in no frame
  EXPECT_EQ(TRect(0, 0, 3, 4), image->GetFrameRect(3));  // outside: the first frame
  EXPECT_EQ(TRect(0, 0, 3, 4), image->GetFrameRect(-1));
  // The count is held between 1 and the pixels along the layout: 20 frames over 10 columns become
  // 10, and 0 becomes 1.
  image->SetFrameCount(20);
  EXPECT_EQ(10, image->FrameCount());
  image->SetFrameCount(0);
  EXPECT_EQ(1, image->FrameCount());

  // The vertical layout divides the height, so the limit is now the 4 rows: 20 becomes 4 frames of
  // 10 x 1, and frame 3 is the bottom row.
  image->SetLayout(ilVertical);
  image->SetFrameCount(20);
  EXPECT_EQ(4, image->FrameCount());
  EXPECT_EQ(TRect(0, 3, 10, 4), image->GetFrameRect(3));

  // Setting the frame size it has, a side of 0, or any size on an empty image changes nothing.
  image->SetFrameSize(image->FrameSize());
  image->SetFrameSize(TSize(0, 7));
  EXPECT_EQ(TSize(10, 1), image->FrameSize());

  TOwned<TZRLSkinImage> empty = MakeOwned<TZRLSkinImage>();
  empty->SetFrameSize(TSize(3, 3));
  EXPECT_TRUE(empty->Empty());
  // With no pixels to divide, the count stays 1 whatever is asked for.
  empty->SetFrameCount(5);
  EXPECT_EQ(1, empty->FrameCount());
  EXPECT_TRUE(empty->Empty());
}

// Alpha 0 in every pixel together with some colour is read as a picture without an alpha channel.
// Its pixels become opaque except the fuchsia ones, which become transparent, and it is these that
// make HasAlpha true. One pixel with a nonzero alpha is enough to leave the picture as it is.
TEST(SkinImageModel, HasAlphaRecoversOnlyPicturesWithColourAndNoAlpha) {
  const TRGBQuad red0 = Px(0, 0, 200, 0), blue0 = Px(200, 0, 0, 0);
  struct Case {
    const char* Name;
    std::vector<TRGBQuad> Pixels;
    bool HasAlpha;
    std::vector<TRGBQuad> After;  // premultiplied
  } cases[] = {
      {"no alpha, key colour", {red0, Fuchsia(), blue0}, true, {Px(0, 0, 200, 255), {}, Px(200, 0, 0, 255)}},
      {"no alpha, no key colour", {red0, blue0}, false, {Px(0, 0, 200, 255), Px(200, 0, 0, 255)}},
      // A cleared picture is wholly transparent, not opaque black.
      {"all bytes 0", {{}, {}, {}}, true, {{}, {}, {}}},
      {"opaque", {Px(1, 2, 3, 255), Fuchsia(255)}, false, {Px(1, 2, 3, 255), Fuchsia(255)}},
      {"partly transparent", {Px(0, 0, 200, 255), Px(0, 0, 200, 0)}, true, {Px(0, 0, 200, 255), {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwned<TZRLSkinImage> image = ImageOf(c.Pixels, static_cast<int32_t>(c.Pixels.size()), 1);
    EXPECT_EQ(c.HasAlpha, image->HasAlpha());
    // The values read are premultiplied, so Px(0, 0, 200, 0) in the last case comes back as all
    // zeros: its colour is scaled by alpha 0.
    EXPECT_EQ(c.After, PixelsOf(*image));
  }
  EXPECT_FALSE(MakeOwned<TZRLSkinImage>()->HasAlpha());
}

// A frame state is 0 for a wholly transparent frame, 2 for an opaque one of several colours, 1 for
// other mixtures, and otherwise the single colour of the frame as ARGB. That colour is straight:
// red at alpha 128 gives 0x80FF0000, where the premultiplied value would be 0x80800000.
TEST(SkinImageModel, FrameStates) {
  const TRGBQuad red128 = Px(0, 0, 255, 128), red = Px(0, 0, 255, 255), green = Px(0, 255, 0, 255);
  struct Case {
    const char* Name;
    std::vector<TRGBQuad> Frame;  // 2 x 2, straight
    TZRLSkinImageFrameState State;
  } cases[] = {
      {"uniform red at alpha 128", {red128, red128, red128, red128}, static_cast<TZRLSkinImageFrameState>(0x80FF0000)},
      {"transparent", {Px(5, 5, 5, 0), {}, {}, {}}, 0},
      {"two opaque colours", {red, green, green, red}, 2},
      {"varying alpha", {red, red128, red, red}, 1},
      {"uniform alpha 128, two colours", {red128, Px(0, 255, 0, 128), red128, red128}, 1},
      {"uniform opaque colour", {green, green, green, green}, static_cast<TZRLSkinImageFrameState>(0xFF00FF00)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The frame under test is the second of two, the first holding something else.
    std::vector<TRGBQuad> pixels = {Px(9, 9, 9, 255), Px(9, 9, 9, 255), c.Frame[0], c.Frame[1],
                                    Px(9, 9, 9, 7),   Px(9, 9, 9, 255), c.Frame[2], c.Frame[3]};
    TOwned<TZRLSkinImage> image = ImageOf(pixels, 4, 2);
    image->SetFrameCount(2);
    // The first frame mixes alpha 255 and 7, hence 1. Its nonzero alphas also keep the picture
    // from being taken for one without alpha, which would make the transparent case opaque.
    EXPECT_EQ(1, image->GetFrameInfo(0));
    EXPECT_EQ(c.State, image->GetFrameInfo(1));
    // Without margins or tiled areas the content is the whole frame, so both states agree.
    EXPECT_EQ(c.State, image->GetFrameContentInfo(1));
  }
  // Opaque are the state 2 and the colours whose top byte is 0xFF; 1 makes no promise about alpha.
  EXPECT_TRUE(zrIsFrameStateOpaque(2));
  EXPECT_TRUE(zrIsFrameStateOpaque(static_cast<TZRLSkinImageFrameState>(0xFF00FF00)));
  EXPECT_FALSE(zrIsFrameStateOpaque(static_cast<TZRLSkinImageFrameState>(0x80FF0000)));
  EXPECT_FALSE(zrIsFrameStateOpaque(1));

  TOwned<TZRLSkinImage> image = ImageOf({red}, 1, 1);
  // Valid indices run from 0 to FrameCount() - 1. Here an index outside raises, unlike
  // GetFrameRect, which falls back to the first frame.
  ExpectRaises<EZRLSkinImageException>([&] { image->GetFrameInfo(1); }, u"Invalid FrameInfo Index");
  ExpectRaises<EZRLSkinImageException>([&] { image->GetFrameInfo(-1); }, u"Invalid FrameInfo Index");
}

TEST(SkinImageModel, ContentStatesFollowTheMargins) {
  // 4 x 4 frames: a red border round a green centre of 2 x 2, and a wholly green frame.
  const TRGBQuad r = Px(0, 0, 255, 255), g = Px(0, 255, 0, 255);
  const std::vector<TRGBQuad> pixels = {r, r, r, r, g, g, g, g,  //
                                        r, g, g, r, g, g, g, g,  //
                                        r, g, g, r, g, g, g, g,  //
                                        r, r, r, r, g, g, g, g};
  TOwned<TZRLSkinImage> image = ImageOf(pixels, 8, 4);
  image->SetFrameCount(2);
  EXPECT_EQ(2, image->GetFrameContentInfo(0));  // no margins: the frame's own state
  // One pixel off each side leaves the 2 x 2 centre of the first frame, which is all green, so its
  // content is a uniform colour while the frame itself stays at 2.
  image->SetMargins(TRect(1, 1, 1, 1));
  EXPECT_EQ(2, image->GetFrameInfo(0));
  EXPECT_EQ(static_cast<TZRLSkinImageFrameState>(0xFF00FF00), image->GetFrameContentInfo(0));
  EXPECT_EQ(static_cast<TZRLSkinImageFrameState>(0xFF00FF00), image->GetFrameContentInfo(1));
  // Tiled areas take over: content states are the frames' states again.
  image->SetTiledAreas({1, 1, 2, 1});
  // The mode is still ismDefault, in which tiled areas win over margins, so the red border counts
  // again.
  EXPECT_EQ(2, image->GetFrameContentInfo(0));
  // Margins from a file may be negative or larger than the frame: the analysis stays in the picture.
  image->SetSizingMode(ismMargins);
  image->SetMargins(TRect(-5, -5, -5, -5));
  EXPECT_EQ(2, image->GetFrameContentInfo(0));
  // Margins of 3 from both sides take 6 of 4 pixels. No content is left, and that gives the same
  // state as a transparent frame, 0.
  image->SetMargins(TRect(3, 3, 3, 3));
  EXPECT_EQ(0, image->GetFrameContentInfo(0));
  // The extremes test the arithmetic too: a right edge of 4 minus INT32_MIN does not fit in 32
  // bits.
  image->SetMargins(TRect(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX));
  EXPECT_EQ(0, image->GetFrameContentInfo(0));
}

// An explicit mode holds only if its own data is set and otherwise gives ismDefault, even when the
// other kind of data is there. ismDefault picks tiled areas first, then margins, and stays
// ismDefault with neither.
TEST(SkinImageModel, ActualSizingMode) {
  const TRect margins(1, 2, 3, 4);
  const TZRLSkinImageTiledAreas areas{1, 2, 5, 2};
  struct Case {
    TZRLSkinImageSizingMode Mode;
    bool Margins, Areas;
    TZRLSkinImageSizingMode Actual;
  } cases[] = {
      {ismDefault, false, false, ismDefault},   {ismDefault, true, false, ismMargins},
      {ismDefault, false, true, ismTiledAreas}, {ismDefault, true, true, ismTiledAreas},
      {ismMargins, true, true, ismMargins},     {ismMargins, false, true, ismDefault},
      {ismTiledAreas, true, false, ismDefault}, {ismTiledAreas, true, true, ismTiledAreas},
  };
  for (const Case& c : cases) {
    // The image stays empty: the mode follows from the parameters alone and needs no pixels.
    TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
    image->SetSizingMode(c.Mode);
    if (c.Margins) image->SetMargins(margins);
    if (c.Areas) image->SetTiledAreas(areas);
    EXPECT_EQ(c.Actual, image->ActualSizingMode()) << int(c.Mode) << c.Margins << c.Areas;
  }
}

TEST(SkinImageModel, DormantPixelsComeBackAsTheyWere) {
  std::vector<TRGBQuad> pixels;
  // Alpha runs from 0 to 252 in steps of 4, so the round trip covers transparent and partly
  // transparent pixels, not just opaque ones.
  for (int i = 0; i < 64; ++i) pixels.push_back(Px(i * 3, 255 - i, i * 2, static_cast<uint8_t>(i * 4)));
  TOwned<TZRLSkinImage> image = ImageOf(pixels, 8, 8);
  TChangeCounter counter;
  image->ListenerAdd(MethodOf<&TChangeCounter::Changed>(&counter));
  // This read premultiplies the pixels, so it is the premultiplied form that goes dormant below.
  const std::vector<TRGBQuad> before = PixelsOf(*image);
  const bool hasAlpha = image->HasAlpha();
  image->Dormant();
  EXPECT_TRUE(image->IsDormant());
  // Neither Bits nor Width wakes the image: the pixels are gone from memory, but the size is still
  // known.
  EXPECT_EQ(nullptr, image->Bits());
  EXPECT_EQ(8, image->Width());
  // Going dormant changes how the picture is stored, not the picture, so listeners hear nothing.
  EXPECT_EQ(0, counter.Count);
  // Reading wakes the image. The values match only if the bits state survives along with the
  // pixels, because premultiplying a second time would darken the partly transparent ones.
  EXPECT_EQ(before, PixelsOf(*image));
  EXPECT_FALSE(image->IsDormant());
  EXPECT_EQ(hasAlpha, image->HasAlpha());
  EXPECT_EQ(ibsPremultiplied, image->BitsState());
}

// The image's "ZRLIMG32" stream with one byte of its compressed pixels changed or cut.
TOwned<TZRLSkinImage> CorruptedImage(int32_t AOffset, bool ATruncate) {
  std::vector<TRGBQuad> pixels(16 * 16);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = Px(i, i * 7, i * 13, 255);
  TOwned<TZRLSkinImage> image = ImageOf(pixels, 16, 16);
  TMemoryStream stream;
  image->SaveToStream(&stream);
  // Points into the stream's own buffer, so the edits below change what LoadFromStream will read.
  auto* bytes = static_cast<uint8_t*>(stream.Memory());
  // The header (16), the chunk's id and size (8), flags, width, height (12), DataSize (4).
  constexpr int32_t data = 16 + 8 + 12 + 4;
  int32_t dataSize;
  // DataSize is the last header field, the 4 bytes just before the compressed data at offset 40.
  std::memcpy(&dataSize, bytes + data - 4, 4);
  // A negative offset counts from the end: -1 is the last byte of the data, which in a zlib stream
  // belongs to the checksum.
  const int32_t at = AOffset >= 0 ? AOffset : dataSize + AOffset;
  if (ATruncate) {
    std::memcpy(bytes + data - 4, &at, 4);  // the stream holds fewer bytes than the pixels need
  } else {
    // XOR with a nonzero value changes the byte whatever it held.
    bytes[data + at] ^= 0x5A;
  }
  stream.SetPosition(0);
  // Loading keeps the pixels compressed and does not inflate them, so the damage goes unnoticed
  // until a pixel is first read.
  image->LoadFromStream(&stream);
  EXPECT_TRUE(image->IsDormant());
  return image;
}

TEST(SkinImageModel, CorruptDormantDataRaisesAndKeepsTheSize) {
  struct Case {
    const char* Name;
    int32_t Offset;
    bool Truncate;
    std::u16string_view Message;  // empty: zlib's own message
  } cases[] = {
      {"header", 0, false, u""},
      {"checksum", -1, false, u""},
      {"cut short", 10, true, u"Dormant data has been corrupted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwned<TZRLSkinImage> image = CorruptedImage(c.Offset, c.Truncate);
    TRGBQuad q{};
    try {
      // The first access to a pixel has to inflate the data, and this is where the damage
      // surfaces.
      image->GetPixel(0, 0, q);
      ADD_FAILURE() << "nothing was raised";
    } catch (const EZDecompressionError& e) {
      // The two handlers tell the source of the error apart: zlib's exception is accepted only in
      // rows with an empty Message, and the image's own must match the text of its row.
      EXPECT_TRUE(c.Message.empty());
      EXPECT_FALSE(e.Message().empty());
    } catch (const EZRLSkinImageException& e) {
      EXPECT_EQ(c.Message, e.Message());
    }
    // After the failure the image is awake with its old size and cleared pixels. The next read
    // therefore answers with a transparent pixel and does not raise again.
    EXPECT_FALSE(image->IsDormant());
    EXPECT_EQ(16, image->Width());
    EXPECT_EQ(16, image->Height());
    EXPECT_TRUE(image->GetPixel(15, 15, q));
    EXPECT_EQ(TRGBQuad{}, q);
  }
  // A byte in the middle of the deflated data breaks either zlib's decoding or the pixel count.
  TOwned<TZRLSkinImage> image = CorruptedImage(20, false);
  TRGBQuad q{};
  EXPECT_THROW(image->GetPixel(0, 0, q), Exception);
}

TEST(SkinImageModel, EqualsAndHashCode) {
  // Equality needs a picture: two empty images are not equal, even with the same parameters.
  EXPECT_FALSE(MakeOwned<TZRLSkinImage>()->Equals(MakeOwned<TZRLSkinImage>().get()));

  const std::vector<TRGBQuad> pixels = {Px(1, 2, 3, 255), Px(4, 5, 6, 128)};
  TOwned<TZRLSkinImage> image = ImageOf(pixels, 2, 1);
  image->SetMargins(TRect(1, 0, 0, 0));
  TOwned<TZRLSkinImage> clone = MakeOwned<TZRLSkinImage>();
  clone->Assign(image.get());
  EXPECT_TRUE(image->Equals(clone.get()));
  EXPECT_EQ(image->GetHashCode(), clone->GetHashCode());
  EXPECT_EQ(TRect(1, 0, 0, 0), clone->Margins());

  clone->Dormant();
  // A dormant image and an awake one are unequal in both directions, even with the same picture.
  // The comparison does not wake the dormant one, as the dormant copy taken next shows.
  EXPECT_FALSE(image->Equals(clone.get()));
  EXPECT_FALSE(clone->Equals(image.get()));
  // A dormant source is copied dormant, by its compressed bytes.
  TOwned<TZRLSkinImage> second = MakeOwned<TZRLSkinImage>();
  second->Assign(clone.get());
  EXPECT_TRUE(second->IsDormant());
  EXPECT_TRUE(second->Equals(clone.get()));
  EXPECT_EQ(clone->GetHashCode(), second->GetHashCode());
  // Besides comparing, this leaves image premultiplied, which the comparisons below depend on.
  EXPECT_EQ(PixelsOf(*image), PixelsOf(*second));

  TOwned<TZRLSkinImage> other = ImageOf(pixels, 2, 1);
  EXPECT_FALSE(image->Equals(other.get()));  // the margins differ
  other->SetMargins(TRect(1, 0, 0, 0));
  EXPECT_FALSE(image->Equals(other.get()));  // reading image's pixels premultiplied them
  // Called only for its effect: reading premultiplies other, which brings both images to the same
  // bits state.
  PixelsOf(*other);
  EXPECT_TRUE(image->Equals(other.get()));
  other->SetStretchMode(isTile);
  EXPECT_FALSE(image->Equals(other.get()));
  EXPECT_EQ(0, MakeOwned<TZRLSkinImage>()->GetHashCode());
}

TEST(SkinImageModel, OneNotificationPerOutermostUpdate) {
  TChangeCounter counter, second;
  TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>(MethodOf<&TChangeCounter::Changed>(&counter));
  // The first call changes the margins and notifies; the second finds them equal and stays silent.
  image->SetMargins(TRect(1, 1, 1, 1));
  image->SetMargins(TRect(1, 1, 1, 1));  // the same value: no change
  EXPECT_EQ(1, counter.Count);
  EXPECT_EQ(image.get(), counter.LastSender);

  image->BeginUpdate();
  image->BeginUpdate();
  image->SetStretchMode(isTile);
  image->SetLayout(ilVertical);
  // The inner EndUpdate sends nothing. The outer one sends a single notification for both setters,
  // taking the count from 1 to 2.
  image->EndUpdate();
  EXPECT_EQ(1, counter.Count);
  image->EndUpdate();
  EXPECT_EQ(2, counter.Count);

  image->BeginUpdate();
  image->SetStretchMode(isCenter);
  // Closes the block without the notification that EndUpdate would have sent.
  image->CancelUpdate();
  EXPECT_EQ(2, counter.Count);

  // Removal compares object and method; a listener removed during a walk is not called in it.
  TListenerRemover remover;
  remover.Image = image.get();
  remover.Other = MethodOf<&TChangeCounter::Changed>(&second);
  image->ListenerRemove(MethodOf<&TChangeCounter::Changed>(&counter));
  // Added before second, so it is told first and removes second before the walk gets there.
  image->ListenerAdd(MethodOf<&TListenerRemover::Changed>(&remover));
  image->ListenerAdd(MethodOf<&TChangeCounter::Changed>(&second));
  image->SetStretchMode(isStretch);
  EXPECT_EQ(2, counter.Count);
  EXPECT_EQ(0, second.Count);
  image->ListenerAdd(MethodOf<&TChangeCounter::Changed>(&counter));
  image->ListenerRemove(MethodOf<&TListenerRemover::Changed>(&remover));
  // Only counter is listening now, so this change raises it by one, from 2 to 3.
  image->SetStretchMode(isTile);
  EXPECT_EQ(3, counter.Count);
}

TEST(SkinImageModel, CheckBitsStateConvertsOnlyPicturesWithAlpha) {
  // No alpha anywhere: the picture is made opaque, and premultiplying leaves its colours.
  TOwned<TZRLSkinImage> opaque = ImageOf({Px(10, 20, 30, 0), Px(40, 50, 60, 0)}, 2, 1);
  // Both alphas are 0 but there is colour, so they become 255 first; scaling by 255 / 255 then
  // leaves the colours alone.
  opaque->CheckBitsState(ibsPremultiplied);
  EXPECT_EQ(ibsPremultiplied, opaque->BitsState());
  EXPECT_EQ(Px(10, 20, 30, 255), opaque->Bits()[0]);

  TOwned<TZRLSkinImage> image = ImageOf({Px(200, 100, 50, 128)}, 1, 1);
  image->CheckBitsState(ibsPremultiplied);
  // Each colour is scaled by 128 / 255 and rounded: 200 gives 100.4, so 100; 100 gives 50; 50
  // gives 25.
  EXPECT_EQ(Px(100, 50, 25, 128), image->Bits()[0]);
  image->CheckBitsState(ibsUnpremultiplied);
  EXPECT_EQ(ibsUnpremultiplied, image->BitsState());
  // The way back is not exact: 100 * 255 / 128 is 199.2, so blue returns as 199 and not 200, while
  // 50 and 25 round back to 100 and 50.
  EXPECT_EQ(Px(199, 100, 50, 128), image->Bits()[0]);
}

// Of these rows only the 24-bit one turns fuchsia into a transparent pixel. The 32-bit rows keep
// it and pass their alpha format on as the bits state; pfDevice keeps it too, even with afIgnored.
TEST(SkinImageModel, LoadFromBitmapKeysFuchsiaOnlyForPicturesWithoutAlpha) {
  struct Case {
    TPixelFormat Format;
    TAlphaFormat Alpha;
    // Hides the function of the same name only inside the struct; the rows below still call the
    // function.
    TRGBQuad Fuchsia;
    TZRLSkinImageBitsState State;
  } cases[] = {
      {pf24bit, afIgnored, TRGBQuad{}, ibsUnpremultiplied},
      {pf32bit, afDefined, Fuchsia(255), ibsUnpremultiplied},
      {pf32bit, afPremultiplied, Fuchsia(255), ibsPremultiplied},
      {pfDevice, afIgnored, Fuchsia(255), ibsUnpremultiplied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Format));
    TOwned<TBitmap> bitmap = MakeOwned<TBitmap>(2, 1);
    bitmap->SetPixelFormat(c.Format);
    bitmap->SetAlphaFormat(c.Alpha);
    const TRGBQuad source[2] = {Fuchsia(255), Px(1, 2, 3, 255)};
    WriteBitmapPixels(bitmap->Handle(), 2, 1, source);
    TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
    image->Assign(bitmap.get());
    // Bits is used here because GetPixel would premultiply the picture and so hide the state it
    // was loaded with.
    EXPECT_EQ(c.State, image->BitsState());
    EXPECT_EQ(c.Fuchsia, image->Bits()[0]);
    EXPECT_EQ(Px(1, 2, 3, 255), image->Bits()[1]);
  }
}

TEST(SkinImageModel, SaveToBitmap) {
  TOwned<TBitmap> bitmap = MakeOwned<TBitmap>();
  TOwned<TZRLSkinImage> opaque = ImageOf({Px(1, 2, 3, 255), Px(4, 5, 6, 255)}, 2, 1);
  opaque->SaveToBitmap(bitmap.get());
  // A picture without transparency is saved as 24 bits with no alpha format.
  EXPECT_EQ(pf24bit, bitmap->PixelFormat());
  EXPECT_EQ(afIgnored, bitmap->AlphaFormat());
  EXPECT_EQ(2, bitmap->Width());
  EXPECT_EQ((std::vector<TRGBQuad>{Px(1, 2, 3, 255), Px(4, 5, 6, 255)}), ReadBitmapPixels(bitmap->Handle(), 2, 1));

  TOwned<TZRLSkinImage> image = ImageOf({Px(200, 100, 50, 128), Px(4, 5, 6, 255)}, 2, 1);
  image->CheckBitsState(ibsPremultiplied);
  image->SaveToBitmap(bitmap.get());
  EXPECT_EQ(pf32bit, bitmap->PixelFormat());
  // Saving a picture with alpha converts the image itself to straight colours, not just the copy
  // in the bitmap.
  EXPECT_EQ(ibsUnpremultiplied, image->BitsState());
  // The 200 has been through premultiplying and back, hence 199.
  EXPECT_EQ(Px(199, 100, 50, 128), ReadBitmapPixels(bitmap->Handle(), 2, 1)[0]);

  // The bitmap still holds the previous picture; saving an empty image has to clear it.
  MakeOwned<TZRLSkinImage>()->SaveToBitmap(bitmap.get());
  EXPECT_TRUE(bitmap->Empty());
}

TEST(SkinImageModel, TheRendererLivesWithTheImages) {
  // Holds only while no image is alive, so an image leaked by an earlier test in the same process
  // would show up here.
  ASSERT_EQ(nullptr, TZRLSkinImageRenderer::Instance());
  {
    TOwned<TZRLSkinImage> first = MakeOwned<TZRLSkinImage>();
    TZRLSkinImageRenderer* renderer = TZRLSkinImageRenderer::Instance();
    ASSERT_NE(nullptr, renderer);
    TOwned<TZRLSkinImage> second = MakeOwned<TZRLSkinImage>();
    EXPECT_EQ(renderer, TZRLSkinImageRenderer::Instance());
    // The renderer must outlast the image that brought it into being, as long as another image is
    // left.
    first.Free();
    EXPECT_EQ(renderer, TZRLSkinImageRenderer::Instance());
    renderer->SetBitsChanged(false);
    // An empty image already has one frame, so nothing changes and the flag stays down.
    second->SetFrameCount(1);  // no change
    EXPECT_FALSE(renderer->BitsChanged());
    // A real change raises the renderer's flag even for an empty image without listeners.
    second->SetLayout(ilVertical);
    EXPECT_TRUE(renderer->BitsChanged());
  }
  EXPECT_EQ(nullptr, TZRLSkinImageRenderer::Instance());
}

TEST(SkinImageModel, ColorationAndClearing) {
  TChangeCounter counter;
  TOwned<TZRLSkinImage> image = ImageOf({Px(0, 0, 255, 255)}, 1, 1);
  image->ListenerAdd(MethodOf<&TChangeCounter::Changed>(&counter));
  image->SetAllowColoration(false);
  // Coloration is switched off, so the schema has no effect and sends no notification.
  image->ApplyColorSchema(TZRLColorSchema::Create(100, 100));
  EXPECT_EQ(Px(0, 0, 255, 255), image->Bits()[0]);
  image->SetAllowColoration(true);
  image->ApplyColorSchema(TZRLColorSchema::Default());  // not assigned
  EXPECT_EQ(Px(0, 0, 255, 255), image->Bits()[0]);
  image->Dormant();
  image->ApplyColorSchema(TZRLColorSchema::Create(100, 100));
  // Applying the schema woke the dormant image; Bits would otherwise be null here.
  EXPECT_NE(Px(0, 0, 255, 255), image->Bits()[0]);
  // The three are the two switches of AllowColoration and the one schema that took effect; going
  // dormant adds none.
  EXPECT_EQ(3, counter.Count);

  // Clearing keeps the parameters.
  image->SetMargins(TRect(1, 1, 1, 1));
  image->Clear();
  EXPECT_TRUE(image->Empty());
  EXPECT_EQ(TRect(1, 1, 1, 1), image->Margins());
  // One for the margins and one for Clear. Clearing the image again, now that it is empty, is no
  // change.
  EXPECT_EQ(5, counter.Count);
  image->Clear();
  EXPECT_EQ(5, counter.Count);
}

TEST(SkinImageModel, SizesBeyondThePlatformAreRefused) {
  TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
  // A single pixel is enough because the size must be refused before the source is read; copying w
  // * h pixels would run past it.
  const TRGBQuad pixel{};
  // A negative side, a side that is too long, and a pair of shorter sides whose product is
  // 67117056 pixels.
  for (const auto& size : {std::pair{-1, 5}, std::pair{16385, 1}, std::pair{8192, 8193}}) {
    const int w = size.first, h = size.second;
    ExpectRaises<EZRLSkinImageException>([&] { image->LoadFromBits(&pixel, w, h); },
                                         u"Cannot create image handle (" + IntToStr(w) + u" x " + IntToStr(h) + u")");
    EXPECT_TRUE(image->Empty());
    EXPECT_EQ(0, image->Width());
  }
}

}  // namespace
