#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"

namespace {

constexpr TRGBQuad Px(uint8_t B, uint8_t G, uint8_t R, uint8_t A) { return TRGBQuad{B, G, R, A}; }
TRGBQuad Grey(uint8_t AValue) { return Px(AValue, AValue, AValue, 255); }

std::vector<TRGBQuad> PixelsOf(const TZRLBitmapLayer& ALayer) {
  return {ALayer.Colors(), ALayer.Colors() + ALayer.ColorCount()};
}

void Fill(TZRLBitmapLayer& ALayer, const std::vector<TRGBQuad>& APixels) {
  std::copy(APixels.begin(), APixels.end(), ALayer.Colors());
}

// Letters told apart by their blue byte, row by row with "/" after each row.
std::string Letters(const TZRLBitmapLayer& ALayer) {
  std::string s;
  for (int32_t y = 0; y < ALayer.Height(); ++y) {
    for (int32_t x = 0; x < ALayer.Width(); ++x) s += static_cast<char>(ALayer.Colors()[y * ALayer.Width() + x].rgbBlue);
    s += '/';
  }
  return s;
}


TEST(Layers, AnEmptyLayerHasNoHandlesAndDrawsNothing) {
  TOwned<TZRLBitmapLayer> empty = MakeOwned<TZRLBitmapLayer>(0, 10);
  EXPECT_TRUE(empty->Empty());
  EXPECT_EQ(0, empty->ColorCount());
  EXPECT_EQ(nullptr, empty->Handle());
  EXPECT_EQ(nullptr, empty->Colors());
  TOwned<TZRLBitmapLayer> target = MakeOwned<TZRLBitmapLayer>(2, 2);
  Fill(*target, {Grey(1), Grey(2), Grey(3), Grey(4)});
  for (TZRLBlendMode mode : {bmNormal, bmMultiply, bmGrayscale}) empty->DrawBlend(target->Handle(), TPoint(0, 0), mode, 255);
  empty->DrawCopy(target->Handle(), TPoint(0, 0));
  EXPECT_EQ((std::vector<TRGBQuad>{Grey(1), Grey(2), Grey(3), Grey(4)}), PixelsOf(*target));
}

TEST(Layers, FlatIndicesAndFlips) {
  TOwned<TZRLBitmapLayer> layer = MakeOwned<TZRLBitmapLayer>(3, 2);
  EXPECT_EQ(-1, layer->CoordToFlatIndex(3, 0));
  EXPECT_EQ(-1, layer->CoordToFlatIndex(0, 2));
  EXPECT_EQ(-1, layer->CoordToFlatIndex(-1, 0));
  EXPECT_EQ(5, layer->CoordToFlatIndex(2, 1));

  struct TCase {
    bool Horizontally, Vertically;
    const char* Expected;
  };
  // ABC over DEF.
  for (const TCase& c : {TCase{false, false, "ABC/DEF/"}, TCase{true, false, "CBA/FED/"}, TCase{false, true, "DEF/ABC/"},
                         TCase{true, true, "FED/CBA/"}}) {
    Fill(*layer, {Grey('A'), Grey('B'), Grey('C'), Grey('D'), Grey('E'), Grey('F')});
    layer->Flip(c.Horizontally, c.Vertically);
    EXPECT_EQ(c.Expected, Letters(*layer)) << c.Horizontally << c.Vertically;
  }
  // An odd number of rows keeps the middle one.
  TOwned<TZRLBitmapLayer> odd = MakeOwned<TZRLBitmapLayer>(1, 3);
  Fill(*odd, {Grey('A'), Grey('B'), Grey('C')});
  odd->Flip(false, true);
  EXPECT_EQ("C/B/A/", Letters(*odd));
}

TEST(Layers, MirrorBlendsTheRowsAboveTheAxisAtFallingAlpha) {
  const std::vector<TRGBQuad> rows = {Grey(10), Grey(50), Grey(90), Grey(130), Grey(170), Grey(210), Grey(250), Grey(0)};
  TOwned<TZRLBitmapLayer> layer = MakeOwned<TZRLBitmapLayer>(1, 8);
  Fill(*layer, rows);
  layer->MakeMirror(3);
  // Rows 5, 6 and 7 take rows 5 (itself), 4 and 3 at alpha 60, 40 and 20.
  std::vector<TRGBQuad> expected = rows;
  const std::pair<int, int> sources[] = {{5, 5}, {6, 4}, {7, 3}};
  const int alphas[] = {60, 40, 20};
  for (int k = 0; k < 3; ++k) TZRLColors::AlphaBlend(expected[sources[k].first], rows[sources[k].second], alphas[k], false);
  EXPECT_EQ(expected, PixelsOf(*layer));
  EXPECT_NE(rows[6], expected[6]);

  Fill(*layer, rows);
  for (int size : {0, 4, -1}) layer->MakeMirror(size);  // 4 is half the height
  EXPECT_EQ(rows, PixelsOf(*layer));
}

TEST(Layers, MaskBytesMultiplyThePixels) {
  TOwned<TZRLMaskLayer> layer = MakeOwned<TZRLMaskLayer>(3, 1);
  layer->ApplyMask();  // no mask yet: nothing to apply
  Fill(*layer, {Px(0, 0, 0, 0), Px(0, 0, 0, 255), Px(0, 0, 0, 128)});
  layer->LoadMask();
  ASSERT_TRUE(layer->MaskLoaded());
  const std::vector<TRGBQuad> white(3, Grey(255));
  Fill(*layer, white);
  layer->ApplyMask();
  EXPECT_EQ((std::vector<TRGBQuad>{Px(0, 0, 0, 0), Grey(255), Px(128, 128, 128, 128)}), PixelsOf(*layer));

  layer->UnloadMask();
  Fill(*layer, white);
  layer->ApplyMask();
  EXPECT_EQ(white, PixelsOf(*layer));
}

TEST(Layers, TheOpaqueRunIsSkippedOnlyWhenItIsAThirdOfThePixels) {
  struct TCase {
    std::vector<uint8_t> Alphas;
    TPoint Range;
  };
  const TCase cases[] = {
      {{0, 255, 255, 255, 0, 0, 0, 0, 0}, TPoint(1, 4)},        // 3 of 9: skipped
      {{0, 255, 255, 0, 255, 0, 0, 0, 0}, TPoint()},            // 2 of 9: too short
      {{255, 255, 0, 255, 255, 255, 255, 0, 9}, TPoint(3, 7)},  // the longest run wins
      {{0, 0, 0, 0, 0, 255, 255, 255, 255}, TPoint()},          // a run nothing ends does not count
  };
  for (const TCase& c : cases) {
    TOwned<TZRLMaskLayer> layer = MakeOwned<TZRLMaskLayer>(9, 1);
    for (size_t i = 0; i < c.Alphas.size(); ++i) layer->Colors()[i] = Px(0, 0, 0, c.Alphas[i]);
    layer->LoadMask();
    EXPECT_EQ(c.Range, layer->OpaqueRange()) << testing::PrintToString(c.Alphas);
    // Skipped or not, the opaque pixels stay and the rest follow their mask.
    Fill(*layer, std::vector<TRGBQuad>(9, Grey(255)));
    layer->ApplyMask();
    for (size_t i = 0; i < c.Alphas.size(); ++i)
      EXPECT_EQ(c.Alphas[i], layer->Colors()[i].rgbReserved) << i;
  }
}

TEST(Layers, TheMaskClipIsARangeOfFlatIndices) {
  struct TCase {
    TRect Clip;
    int32_t First, Last;  // the flat indices the mask applies to: [First, Last)
  };
  const TCase cases[] = {
      {TRect(1, 1, 3, 2), 5, 11},   // from the top-left to the bottom-right corner, whole rows between
      {TRect(0, 0, 2, 2), 0, 10},   // a corner at flat index 0 leaves the start alone
      {TRect(2, 1, 4, 4), 6, 16},   // a corner outside the layer leaves the end alone
  };
  for (const TCase& c : cases) {
    TOwned<TZRLMaskLayer> layer = MakeOwned<TZRLMaskLayer>(4, 4);
    layer->LoadMask();  // all transparent: applying clears
    Fill(*layer, std::vector<TRGBQuad>(16, Grey(200)));
    layer->ApplyMask(c.Clip);
    for (int32_t i = 0; i < 16; ++i)
      EXPECT_EQ(i >= c.First && i < c.Last ? TRGBQuad{} : Grey(200), layer->Colors()[i]) << i;
  }
}

TEST(Layers, SmoothStretchTouchesOnlyTheClippedPartOfTheTarget) {
  TOwned<TZRLBitmapLayer> target = MakeOwned<TZRLBitmapLayer>(10, 10);
  const std::vector<TRGBQuad> before(100, Px(1, 2, 3, 255));
  Fill(*target, before);
  IntersectClipRect(target->Handle(), 0, 0, 5, 10);
  TOwned<TZRLBitmapLayer> layer = MakeOwned<TZRLBitmapLayer>(2, 2);
  Fill(*layer, std::vector<TRGBQuad>(4, Grey(255)));
  layer->DrawBlend(target->Handle(), TRect(2, 2, 8, 8), 255, true);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 2 && y < 8;
      EXPECT_EQ(inside ? Grey(255) : before[0], target->Colors()[y * 10 + x]) << x << "," << y;
    }
}

TEST(Layers, ResizeKeepsThePixelsOnlyAtTheSameSize) {
  TOwned<TZRLBitmapLayer> layer = MakeOwned<TZRLBitmapLayer>(2, 2);
  const std::vector<TRGBQuad> pixels = {Grey(1), Grey(2), Grey(3), Grey(4)};
  Fill(*layer, pixels);
  layer->Resize(2, 2);
  EXPECT_EQ(pixels, PixelsOf(*layer));
  layer->Resize(TRect(0, 0, 3, 1));
  EXPECT_EQ(std::vector<TRGBQuad>(3), PixelsOf(*layer));
  layer->Resize(0, 0);
  EXPECT_TRUE(layer->Empty());
}

TEST(Layers, TintKeepsAlphaAndResetClearsEverything) {
  TOwned<TZRLBitmapLayer> layer = MakeOwned<TZRLBitmapLayer>(3, 1);
  Fill(*layer, {Px(0, 0, 0, 0), Px(10, 20, 30, 255), Px(10, 20, 30, 128)});
  layer->ApplyTint(RGB(255, 0, 0));
  EXPECT_EQ((std::vector<TRGBQuad>{Px(0, 0, 0, 0), Px(0, 0, 255, 255), Px(0, 0, 128, 128)}), PixelsOf(*layer));
  SetWindowOrgEx(layer->Handle(), 2, 0, nullptr);
  layer->Reset();
  EXPECT_EQ(std::vector<TRGBQuad>(3), PixelsOf(*layer));
  TPoint origin;
  GetWindowOrgEx(layer->Handle(), &origin);
  EXPECT_EQ(TPoint(2, 0), origin);
}

}  // namespace
