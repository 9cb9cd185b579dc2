#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Support/ExpectRaises.h"
#include "Support/Pixels.h"
#include "ZRL/Graphics/SkinImagePixels.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"

namespace {

constexpr TRGBQuad kBackground = Px(40, 80, 120, 255);

// Opaque pixels told apart by their blue byte: x + 10 * y + 1.
std::vector<TRGBQuad> Numbered(int32_t AWidth, int32_t AHeight, uint8_t AAlpha = 255) {
  std::vector<TRGBQuad> pixels;
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) pixels.push_back(Px(static_cast<uint8_t>(x + 10 * y + 1), 7, 9, AAlpha));
  return pixels;
}

TOwned<TZRLBitmapLayer> Target(int32_t AWidth, int32_t AHeight, TRGBQuad AFill = kBackground) {
  TOwned<TZRLBitmapLayer> layer = MakeOwned<TZRLBitmapLayer>(AWidth, AHeight);
  std::fill_n(layer->Colors(), layer->ColorCount(), AFill);
  return layer;
}

TRGBQuad At(const TZRLBitmapLayer& ALayer, int32_t X, int32_t Y) { return ALayer.Colors()[Y * ALayer.Width() + X]; }

// The blue bytes of one row, as letters: what source column landed where.
std::vector<int> RowBlue(const TZRLBitmapLayer& ALayer, int32_t Y) {
  std::vector<int> row;
  for (int32_t x = 0; x < ALayer.Width(); ++x) row.push_back(At(ALayer, x, Y).rgbBlue);
  return row;
}

// The smallest rectangle holding every pixel that differs from AFill.
TRect Touched(const TZRLBitmapLayer& ALayer, TRGBQuad AFill = kBackground) {
  TRect r(ALayer.Width(), ALayer.Height(), 0, 0);
  for (int32_t y = 0; y < ALayer.Height(); ++y)
    for (int32_t x = 0; x < ALayer.Width(); ++x)
      if (At(ALayer, x, y) != AFill) r = TRect(std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1),
                                                std::max(r.Bottom, y + 1));
  return r;
}

// The premultiplied picture blended over APixel, as the library's colour arithmetic does it.
TRGBQuad Blended(TRGBQuad ABackground, TRGBQuad AStraight, uint8_t AAlpha) {
  TZRLColors::Premultiply(AStraight);
  TZRLColors::AlphaBlend(ABackground, AStraight, AAlpha, true);
  return ABackground;
}

TEST(SkinImageDraw, NothingVisibleNothingDrawnAndNothingComputed) {
  TOwned<TZRLSkinImage> image = ImageOf(Numbered(4, 4), 4, 4);
  image->Dormant();
  TOwned<TZRLBitmapLayer> target = Target(8, 8);
  IntersectClipRect(target->Handle(), 0, 0, 4, 4);
  for (const TRect& r : {TRect(2, 2, 2, 6), TRect(3, 3, 1, 1), TRect(5, 5, 8, 8)}) {
    image->Draw(target->Handle(), r, 0, uint8_t{255});
    image->Draw(target->Handle(), r, 0, false, uint8_t{255});
    image->Draw(target->Handle(), r, 0, 1, 128);
  }
  // The pixels were never even inflated: no frame was analysed.
  EXPECT_TRUE(image->IsDormant());
  EXPECT_EQ(Touched(*target), TRect(8, 8, 0, 0));
}

TEST(SkinImageDraw, TransparentFramesDrawNothingAtAnyAlpha) {
  // Frame 0 has alpha 0 everywhere; frame 1 gives the picture its alpha.
  std::vector<TRGBQuad> pixels(4 * 2, Px(0, 0, 0, 0));
  pixels[2] = Px(9, 9, 9, 200);
  TOwned<TZRLSkinImage> image = ImageOf(pixels, 4, 2);
  image->SetFrameCount(2);
  image->SetSizingMode(ismDefault);
  for (uint8_t alpha : {uint8_t{255}, uint8_t{128}, uint8_t{1}}) {
    TOwned<TZRLBitmapLayer> target = Target(6, 6);
    image->Draw(target->Handle(), target->ClientRect(), 0, alpha);
    EXPECT_EQ(Touched(*target), TRect(6, 6, 0, 0)) << int{alpha};
  }
}

TEST(SkinImageDraw, AFrameOutOfRangeDrawsTheFirst) {
  TOwned<TZRLSkinImage> image = ImageOf(Numbered(6, 2), 6, 2);
  image->SetFrameCount(3);
  TOwned<TZRLBitmapLayer> first = Target(4, 4), outside = Target(4, 4);
  image->Draw(first->Handle(), first->ClientRect(), 0, uint8_t{255});
  image->Draw(outside->Handle(), outside->ClientRect(), 5, uint8_t{255});
  EXPECT_EQ(PixelsOf(*first), PixelsOf(*outside));
  EXPECT_EQ(At(*first, 0, 0).rgbBlue, 1);
}

TEST(SkinImageDraw, CentredFrameKeepsItsSize) {
  TOwned<TZRLSkinImage> image = ImageOf(Numbered(20, 20), 20, 20);
  image->SetStretchMode(isCenter);
  TOwned<TZRLBitmapLayer> target = Target(31, 31);
  image->Draw(target->Handle(), TRect(0, 0, 31, 31), 0, uint8_t{255});
  EXPECT_EQ(Touched(*target), TRect(5, 5, 25, 25));
  EXPECT_EQ(At(*target, 5, 5).rgbBlue, 1);
  EXPECT_EQ(At(*target, 24, 5).rgbBlue, 20);

  // A uniform frame is one fill of the centred rectangle too.
  std::vector<TRGBQuad> red(20 * 20, Px(0, 0, 255, 255));
  TOwned<TZRLSkinImage> uniform = ImageOf(red, 20, 20);
  uniform->SetStretchMode(isCenter);
  TOwned<TZRLBitmapLayer> filled = Target(31, 31);
  uniform->Draw(filled->Handle(), TRect(0, 0, 31, 31), 0, uint8_t{255});
  EXPECT_EQ(Touched(*filled), TRect(5, 5, 25, 25));
}

TEST(SkinImageDraw, TiledAreasSplitTheTargetIntoFiveParts) {
  // Columns 1..12; the tiles are columns 3-4 and 9-10.
  TOwned<TZRLSkinImage> image = ImageOf(Numbered(12, 1), 12, 1);
  image->SetTiledAreas({2, 2, 8, 2});
  image->SetStretchMode(isTile);
  ASSERT_EQ(image->ActualSizingMode(), ismTiledAreas);
  TOwned<TZRLBitmapLayer> target = Target(22, 1);
  image->Draw(target->Handle(), TRect(0, 0, 22, 1), 0, uint8_t{255});
  // head 0..2, first tile 2..9, middle 9..13, second tile 13..20, tail 20..22
  EXPECT_EQ(RowBlue(*target, 0),
            (std::vector<int>{1, 2, 3, 4, 3, 4, 3, 4, 3, 5, 6, 7, 8, 9, 10, 9, 10, 9, 10, 9, 11, 12}));
}

TEST(SkinImageDraw, MarginsKeepCornersAndFollowTheCentresState) {
  // A 6 x 6 frame with margins of 2 whose centre 2 x 2 is transparent, or one colour.
  const auto frame = [](TRGBQuad ACentre) {
    std::vector<TRGBQuad> pixels = Numbered(6, 6);
    for (int32_t y = 2; y < 4; ++y)
      for (int32_t x = 2; x < 4; ++x) pixels[y * 6 + x] = ACentre;
    TOwned<TZRLSkinImage> image = ImageOf(pixels, 6, 6);
    image->SetMargins(TRect(2, 2, 2, 2));
    return image;
  };
  const TRGBQuad green = Px(0, 255, 0, 255);
  for (const bool uniform : {false, true}) {
    TOwned<TZRLSkinImage> image = frame(uniform ? green : Px(0, 0, 0, 0));
    TOwned<TZRLBitmapLayer> target = Target(10, 10);
    image->Draw(target->Handle(), target->ClientRect(), 0, uint8_t{255});
    // Corners one to one.
    EXPECT_EQ(At(*target, 0, 0).rgbBlue, 1);
    EXPECT_EQ(At(*target, 1, 1).rgbBlue, 12);
    EXPECT_EQ(At(*target, 9, 0).rgbBlue, 6);
    EXPECT_EQ(At(*target, 8, 9).rgbBlue, 55);
    // The stretched centre (2..8) is left alone or filled.
    for (int32_t y = 2; y < 8; ++y)
      for (int32_t x = 2; x < 8; ++x) ASSERT_EQ(At(*target, x, y), uniform ? green : kBackground) << x << "," << y;
  }
}

TEST(SkinImageDraw, TilesUnderAClipAndThroughALayerAgree) {
  // A partly transparent 4 x 4 tile, blended at 200: 9 tiles go one by one, 12 through a layer.
  std::vector<TRGBQuad> tile = Numbered(4, 4);
  for (size_t i = 0; i < tile.size(); ++i) tile[i].rgbReserved = static_cast<uint8_t>(i * 16);
  TOwned<TZRLSkinImage> image = ImageOf(tile, 4, 4);
  image->SetStretchMode(isTile);
  TOwned<TZRLBitmapLayer> nine = Target(12, 12), twelve = Target(12, 16);
  image->Draw(nine->Handle(), nine->ClientRect(), 0, uint8_t{200});
  image->Draw(twelve->Handle(), twelve->ClientRect(), 0, uint8_t{200});
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      const TRGBQuad expected = Blended(kBackground, tile[(y % 4) * 4 + x % 4], 200);
      ASSERT_EQ(At(*twelve, x, y), expected) << x << "," << y;
      if (y < 12) {
        ASSERT_EQ(At(*nine, x, y), expected) << x << "," << y;
      }
    }
}

TEST(SkinImageDraw, UniformFramesFadeAsBlendedPicturesDo) {
  // One colour in every pixel: drawn as a fill, yet with the constant alpha a blend would apply.
  // The fill's own premultiplication rounds a translucent colour by itself, so that one may be a
  // unit off; an opaque one is exact.
  for (const TRGBQuad color : {Px(20, 50, 200, 255), Px(20, 50, 200, 128)}) {
    TOwned<TZRLSkinImage> image = ImageOf(std::vector<TRGBQuad>(9, color), 3, 3);
    ASSERT_NE(image->GetFrameInfo(0), 1);
    ASSERT_NE(image->GetFrameInfo(0), 2);
    TOwned<TZRLBitmapLayer> target = Target(3, 3);
    image->Draw(target->Handle(), target->ClientRect(), 0, uint8_t{128});
    const TRGBQuad drawn = At(*target, 1, 1), blended = Blended(kBackground, color, 128);
    if (color.rgbReserved == 255) {
      EXPECT_EQ(drawn, blended);
      continue;
    }
    for (const auto channel : {&TRGBQuad::rgbBlue, &TRGBQuad::rgbGreen, &TRGBQuad::rgbRed, &TRGBQuad::rgbReserved})
      EXPECT_NEAR(drawn.*channel, blended.*channel, 1);
  }
}

TEST(SkinImageDraw, DisabledAndCrossFadeForms) {
  std::vector<TRGBQuad> pixels = Numbered(4, 2);
  for (size_t i = 4; i < 8; ++i) pixels[i] = Px(200, static_cast<uint8_t>(30 + i), 90, 160);  // not opaque
  TOwned<TZRLSkinImage> image = ImageOf(pixels, 4, 2);
  image->SetLayout(ilVertical);
  image->SetFrameCount(2);

  TOwned<TZRLBitmapLayer> disabled = Target(4, 1);
  image->Draw(disabled->Handle(), disabled->ClientRect(), 0, false, uint8_t{100});
  TOwned<TZRLBitmapLayer> mixed = Target(4, 1);
  image->Draw(mixed->Handle(), mixed->ClientRect(), 0, 1, 70);
  for (int32_t x = 0; x < 4; ++x) {
    TRGBQuad grey = pixels[x];
    TZRLColors::MakeDisabled(grey);
    TRGBQuad expected = kBackground;
    TZRLColors::AlphaBlend(expected, grey, 100, true);
    EXPECT_EQ(At(*disabled, x, 0), expected) << x;

    TRGBQuad first = pixels[x], second = pixels[4 + x];
    TZRLColors::Premultiply(second);
    TZRLColors::AlphaBlend(first, second, 70, false);
    expected = kBackground;
    TZRLColors::AlphaBlend(expected, first, 255, true);
    EXPECT_EQ(At(*mixed, x, 0), expected) << x;
  }
}

TEST(SkinImageDraw, DrawClippedOutsideTheClipDrawsNothingAndRestoresIt) {
  TOwned<TZRLSkinImage> image = ImageOf(Numbered(4, 4), 4, 4);
  TOwned<TZRLBitmapLayer> target = Target(20, 20);
  IntersectClipRect(target->Handle(), 0, 0, 10, 10);
  image->DrawClipped(target->Handle(), TRect(12, 12, 18, 18), TRect(0, 0, 20, 20), 0);
  EXPECT_EQ(Touched(*target), TRect(20, 20, 0, 0));
  TRect box;
  GetClipBox(target->Handle(), box);
  EXPECT_EQ(box, TRect(0, 0, 10, 10));

  image->DrawClipped(target->Handle(), TRect(2, 2, 6, 6), TRect(0, 0, 20, 20), 0);
  EXPECT_EQ(Touched(*target), TRect(2, 2, 6, 6));
  GetClipBox(target->Handle(), box);
  EXPECT_EQ(box, TRect(0, 0, 10, 10));
}

TEST(SkinImageDraw, ThreadsDrawingAtOnceTakeTurnsAtTheRenderer) {
  // Two pictures drawn at once into layers of their own, blended (every part through the shared
  // memory DC): each thread's result is what drawing alone gives.
  std::vector<TRGBQuad> pixels = Numbered(6, 6);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i].rgbReserved = static_cast<uint8_t>(100 + i);
  TOwned<TZRLSkinImage> images[2] = {ImageOf(pixels, 6, 6), ImageOf(Numbered(6, 6, 255), 6, 6)};
  images[0]->SetMargins(TRect(2, 2, 2, 2));
  images[1]->SetStretchMode(isTile);
  TOwned<TZRLBitmapLayer> alone[2] = {Target(40, 30), Target(40, 30)};
  TOwned<TZRLBitmapLayer> together[2] = {Target(40, 30), Target(40, 30)};
  for (int i = 0; i < 2; ++i) images[i]->Draw(alone[i]->Handle(), alone[i]->ClientRect(), 0, uint8_t{200});
  std::thread threads[2];
  for (int i = 0; i < 2; ++i)
    threads[i] = std::thread([&, i] {
      for (int round = 0; round < 50; ++round) {
        std::fill_n(together[i]->Colors(), together[i]->ColorCount(), kBackground);
        images[i]->Draw(together[i]->Handle(), together[i]->ClientRect(), 0, uint8_t{200});
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(PixelsOf(*together[i]), PixelsOf(*alone[i])) << i;
}

TEST(SkinImageHitTest, ModesThresholdAndMapping) {
  // A 6 x 6 frame with margins of 2: the left column is alpha 127, the second 128; the centre
  // (2..4) is opaque on its left half and transparent on its right half.
  std::vector<TRGBQuad> pixels(36, Px(0, 0, 0, 255));
  for (int32_t y = 0; y < 6; ++y) {
    pixels[y * 6 + 0] = Px(0, 0, 0, 127);
    pixels[y * 6 + 1] = Px(0, 0, 0, 128);
    pixels[y * 6 + 3] = Px(0, 0, 0, 0);
  }
  TOwned<TZRLSkinImage> image = ImageOf(pixels, 6, 6);
  image->SetMargins(TRect(2, 2, 2, 2));
  image->SetHitTestMask(ihtmMask);
  const TRect bounds(100, 100, 140, 120);  // centre part 102..138 x 102..118
  struct Case {
    int32_t X, Y;
    bool Hit;
  } cases[] = {
      {100, 110, false},  // a corner column maps 1:1 onto alpha 127
      {101, 110, true},   // and onto 128
      {110, 110, true},   // the left half of the stretched centre
      {125, 110, false},  // the right half maps onto the transparent column
      {139, 110, true},   // the right margin, 1:1
      {99, 110, false},   // outside every part: taken as it is, outside the frame
  };
  for (const Case& c : cases) EXPECT_EQ(image->HitTest(bounds, c.X, c.Y), c.Hit) << c.X << "," << c.Y;
  EXPECT_FALSE(image->HitTest(TRect(5, 5, 5, 9), 5, 6));

  image->SetHitTestMask(ihtmOpaque);
  EXPECT_TRUE(image->HitTest(bounds, 125, 110));
  image->SetHitTestMask(ihtmTransparent);
  EXPECT_FALSE(image->HitTest(bounds, 110, 110));

  TOwned<TZRLSkinImage> empty = MakeOwned<TZRLSkinImage>();
  empty->SetHitTestMask(ihtmMask);
  EXPECT_TRUE(empty->HitTest(TRect(0, 0, 0, 0), 3, 3));
}

TEST(SkinImageHitTest, DefaultSizingMapsTheWholeBoundsProportionally) {
  // 4 x 1: opaque, transparent, opaque, transparent, stretched into 40 pixels.
  TOwned<TZRLSkinImage> image =
      ImageOf({Px(0, 0, 0, 255), Px(0, 0, 0, 0), Px(0, 0, 0, 255), Px(0, 0, 0, 0)}, 4, 1);
  image->SetHitTestMask(ihtmMask);
  EXPECT_TRUE(image->HitTestCore(TRect(0, 0, 40, 10), 0, 4, 2));
  EXPECT_FALSE(image->HitTestCore(TRect(0, 0, 40, 10), 0, 14, 2));
  EXPECT_TRUE(image->HitTestCore(TRect(0, 0, 40, 10), 0, 24, 2));
  EXPECT_FALSE(image->HitTestCore(TRect(0, 0, 40, 10), 7, 34, 2));  // a bad index is frame 0
  EXPECT_FALSE(image->HitTestCore(TRect(0, 0, 40, 10), 0, 4, 9));   // rounds onto the row below the frame
}

TEST(SkinImageFrameSize, FramesAreResampledAndStacked) {
  // Two 2 x 2 frames side by side, red and blue.
  std::vector<TRGBQuad> pixels = {Px(0, 0, 255, 255), Px(0, 0, 255, 255), Px(255, 0, 0, 255), Px(255, 0, 0, 255),
                                  Px(0, 0, 255, 255), Px(0, 0, 255, 255), Px(255, 0, 0, 255), Px(255, 0, 0, 255)};
  TOwned<TZRLSkinImage> image = ImageOf(pixels, 4, 2);
  image->SetFrameCount(2);
  image->SetFrameSize(TSize(5, 3));
  EXPECT_EQ(image->Layout(), ilVertical);
  EXPECT_EQ(image->FrameCount(), 2);
  EXPECT_EQ(image->FrameSize(), TSize(5, 3));
  ASSERT_EQ(image->Width(), 5);
  ASSERT_EQ(image->Height(), 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      TRGBQuad q{};
      ASSERT_TRUE(image->GetPixel(x, y, q));
      EXPECT_EQ(q, y < 3 ? Px(0, 0, 255, 255) : Px(255, 0, 0, 255)) << x << "," << y;
    }

  // A size no picture can have raises before anything changes.
  ExpectRaises<EZRLSkinImageException>([&] { image->SetFrameSize(TSize(-3, 2)); },
                                       u"Cannot create image handle (-3 x 4)");
  EXPECT_EQ(image->FrameSize(), TSize(5, 3));
}

TEST(MaskLayerFromSkinImage, KnownFramesKeepNoBytes) {
  // Frame 0 opaque, frame 1 partly transparent, frame 2 transparent.
  std::vector<TRGBQuad> pixels = Numbered(6, 1);
  pixels[2] = Px(1, 1, 1, 0);
  pixels[3] = Px(1, 1, 1, 90);
  pixels[4] = pixels[5] = Px(0, 0, 0, 0);
  TOwned<TZRLSkinImage> image = ImageOf(pixels, 6, 1);
  image->SetFrameCount(3);
  TOwned<TZRLMaskLayer> layer = MakeOwned<TZRLMaskLayer>(2, 1);
  const std::vector<TRGBQuad> content = {Px(50, 60, 70, 255), Px(50, 60, 70, 255)};

  layer->LoadMask(image.get(), 0);
  EXPECT_TRUE(layer->MaskInfoValid());
  EXPECT_FALSE(layer->MaskLoaded());
  std::copy(content.begin(), content.end(), layer->Colors());
  layer->ApplyMask();
  EXPECT_EQ(PixelsOf(*layer), content);  // opaque: nothing changes

  layer->LoadMask(image.get(), 1);
  EXPECT_FALSE(layer->MaskInfoValid());
  EXPECT_TRUE(layer->MaskLoaded());
  std::copy(content.begin(), content.end(), layer->Colors());
  layer->LoadMask(image.get(), 1);  // the same frame again: the layer is not even cleared
  EXPECT_EQ(PixelsOf(*layer), content);
  layer->ApplyMask();
  EXPECT_EQ(At(*layer, 0, 0), Px(0, 0, 0, 0));
  EXPECT_EQ(At(*layer, 1, 0).rgbReserved, 90);

  layer->LoadMask(image.get(), 2);
  EXPECT_TRUE(layer->MaskInfoValid());
  EXPECT_FALSE(layer->MaskLoaded());
  std::copy(content.begin(), content.end(), layer->Colors());
  layer->ApplyMask();
  EXPECT_EQ(PixelsOf(*layer), std::vector<TRGBQuad>(2, Px(0, 0, 0, 0)));  // transparent: cleared
}

}  // namespace
