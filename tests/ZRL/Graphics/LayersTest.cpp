/*
 * Checks bitmap layers, mask layers, the blur filter and the blend modes by filling layers with
 * known pixels, running an operation and comparing the pixels that result. The expected pixels are
 * written by hand or worked out with the pixel routines of TZRLColors and
 * TZRLBlendModeSoftwareImpl, so a failure points at the layer code around those routines. Random
 * input comes from fixed seeds and repeats on each run. The blur core cache, its factory and the
 * processor count outlive a single test, so the tests that change them set them again at their
 * end.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/WorkPool.h"
#include "Support/ExpectRaises.h"
#include "Support/Pixels.h"
#include "ZRL/Graphics/SkinImagePixels.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.Software.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"

namespace {

TRGBQuad Grey(uint8_t AValue) { return Px(AValue, AValue, AValue, 255); }

// Copies without a size check: APixels may hold fewer pixels than the layer, which leaves the rest
// as they were, but must not hold more.
void Fill(TZRLBitmapLayer& ALayer, const std::vector<TRGBQuad>& APixels) {
  std::copy(APixels.begin(), APixels.end(), ALayer.Colors());
}

// Premultiplied pixels of every kind: opaque, transparent and in between.
std::vector<TRGBQuad> RandomPixels(size_t ACount, uint32_t ASeed) {
  std::mt19937 random(ASeed);
  std::vector<TRGBQuad> pixels(ACount);
  for (TRGBQuad& q : pixels) {
    const uint32_t bits = random(), kind = random() % 4;
    // The kind gives about a quarter opaque pixels, a quarter transparent ones and half with a
    // random alpha.
    q = Px(bits, bits >> 8, bits >> 16, kind == 0 ? 255 : kind == 1 ? 0 : bits >> 24);
    // Needs the final alpha, so it comes after the pixel is put together. A transparent pixel
    // loses its random colour here.
    TZRLColors::Premultiply(q);
  }
  return pixels;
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

// The layers' blend modes and blur core, installed by the library's start in the test main.
class Layers : public testing::Test {};

TEST_F(Layers, AnEmptyLayerHasNoHandlesAndDrawsNothing) {
  TOwned<TZRLBitmapLayer> empty = MakeOwned<TZRLBitmapLayer>(0, 10);
  EXPECT_TRUE(empty->Empty());
  EXPECT_EQ(0, empty->ColorCount());
  EXPECT_EQ(nullptr, empty->Handle());
  EXPECT_EQ(nullptr, empty->Colors());
  TOwned<TZRLBitmapLayer> target = MakeOwned<TZRLBitmapLayer>(2, 2);
  Fill(*target, {Grey(1), Grey(2), Grey(3), Grey(4)});
  // The source has no handle and no pixels, so each kind of mode has to return before it touches
  // them. The target's four greys show whether anything was drawn.
  for (TZRLBlendMode mode : {bmNormal, bmMultiply, bmGrayscale}) empty->DrawBlend(target->Handle(), TPoint(0, 0), mode, 255);
  empty->DrawCopy(target->Handle(), TPoint(0, 0));
  EXPECT_EQ((std::vector<TRGBQuad>{Grey(1), Grey(2), Grey(3), Grey(4)}), PixelsOf(*target));
}

TEST_F(Layers, FlatIndicesAndFlips) {
  TOwned<TZRLBitmapLayer> layer = MakeOwned<TZRLBitmapLayer>(3, 2);
  // Column 3 is one past the right edge. Plain arithmetic would give 0 * 3 + 3 = 3, a valid index
  // that belongs to the next row, so each coordinate has to be checked by itself.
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
    // Flip works in place, so each case starts from the letters again.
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

TEST_F(Layers, MirrorBlendsTheRowsAboveTheAxisAtFallingAlpha) {
  // Each row has its own grey, so a row taken from the wrong place changes the result.
  const std::vector<TRGBQuad> rows = {Grey(10), Grey(50), Grey(90), Grey(130), Grey(170), Grey(210), Grey(250), Grey(0)};
  TOwned<TZRLBitmapLayer> layer = MakeOwned<TZRLBitmapLayer>(1, 8);
  Fill(*layer, rows);
  layer->MakeMirror(3);
  // Rows 5, 6 and 7 take rows 5 (itself), 4 and 3 at alpha 60, 40 and 20.
  std::vector<TRGBQuad> expected = rows;
  // Pairs of target row and source row. With 8 rows and a size of 3 the axis is row 8 - 3 = 5, and
  // row 5 + k takes row 5 - k.
  const std::pair<int, int> sources[] = {{5, 5}, {6, 4}, {7, 3}};
  const int alphas[] = {60, 40, 20};
  // Reads the sources from the untouched rows, so the order of the three blends does not matter.
  for (int k = 0; k < 3; ++k) TZRLColors::AlphaBlend(expected[sources[k].first], rows[sources[k].second], alphas[k], false);
  EXPECT_EQ(expected, PixelsOf(*layer));
  // Guards against a test that passes because nothing was blended: row 6 goes from 210 to about
  // 204, with 170 mixed in at 40 of 255.
  EXPECT_NE(rows[6], expected[6]);

  Fill(*layer, rows);
  for (int size : {0, 4, -1}) layer->MakeMirror(size);  // 4 is half the height
  EXPECT_EQ(rows, PixelsOf(*layer));
}

TEST_F(Layers, MaskBytesMultiplyThePixels) {
  TOwned<TZRLMaskLayer> layer = MakeOwned<TZRLMaskLayer>(3, 1);
  layer->ApplyMask();  // no mask yet: nothing to apply
  // LoadMask takes the mask from the alpha of the pixels the layer holds at that moment, so the
  // mask is drawn first and the content put over it afterwards.
  Fill(*layer, {Px(0, 0, 0, 0), Px(0, 0, 0, 255), Px(0, 0, 0, 128)});
  layer->LoadMask();
  ASSERT_TRUE(layer->MaskLoaded());
  const std::vector<TRGBQuad> white(3, Grey(255));
  Fill(*layer, white);
  layer->ApplyMask();
  // White under mask byte 128 becomes 255 * 128 / 255 = 128 in each channel, alpha included, so
  // the pixel stays premultiplied.
  EXPECT_EQ((std::vector<TRGBQuad>{Px(0, 0, 0, 0), Grey(255), Px(128, 128, 128, 128)}), PixelsOf(*layer));

  layer->UnloadMask();
  Fill(*layer, white);
  layer->ApplyMask();
  EXPECT_EQ(white, PixelsOf(*layer));
}

TEST_F(Layers, TheOpaqueRunIsSkippedOnlyWhenItIsAThirdOfThePixels) {
  struct TCase {
    std::vector<uint8_t> Alphas;
    // First index of the run in X and the index just past its end in Y; TPoint() stands for no run
    // to skip.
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
    // The content was opaque white, so the alpha after the mask is the mask byte itself: 255 * 9 /
    // 255 = 9 for the last pixel of the third case.
    for (size_t i = 0; i < c.Alphas.size(); ++i)
      EXPECT_EQ(c.Alphas[i], layer->Colors()[i].rgbReserved) << i;
  }
}

TEST_F(Layers, TheMaskClipIsARangeOfFlatIndices) {
  struct TCase {
    TRect Clip;
    int32_t First, Last;  // the flat indices the mask applies to: [First, Last)
  };
  // On a layer 4 wide the first clip starts at 1 * 4 + 1 = 5 and ends before 2 * 4 + 3 = 11. Pixel
  // 8 lies in column 0, outside the rectangle, and is masked all the same.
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

// Counts the cores the filters make, so that reuse and eviction show.
int32_t CoresMade = 0;
// Still returns a working core, since the test also blurs with it.
IRef<IZRLBlurFilterCore> CountingFactory() {
  ++CoresMade;
  return TZRLStackBlurSoftwareImpl::DoCreateBlurFilterCore();
}

TEST_F(Layers, BlurRadiusIsClampedAndCoresAreSharedEightAtATime) {
  // Cores cached by earlier tests would be handed out without a call to the factory and spoil the
  // counts.
  BlurFilterCores()->Clear();
  const TZRLBlurFilterCoreFactory installed = BlurFilterCoreFactory();
  BlurFilterCoreFactory() = &CountingFactory;
  CoresMade = 0;
  TOwned<TZRLBlurFilter> filter = MakeOwned<TZRLBlurFilter>();
  EXPECT_EQ(20, filter->Radius());
  EXPECT_EQ(20, filter->Size());
  filter->SetRadius(100);
  EXPECT_EQ(32, filter->Radius());
  EXPECT_EQ(32, filter->Size());

  TOwned<TZRLBitmapLayer> layer = MakeOwned<TZRLBitmapLayer>(3, 1);
  const std::vector<TRGBQuad> pixels = {Grey(255), Px(0, 0, 0, 0), Grey(0)};
  Fill(*layer, pixels);
  // Radius 0 leaves the pixels alone, yet its core is made and cached like the others and counts
  // among the four below.
  filter->SetRadius(0);
  EXPECT_EQ(0, filter->Size());
  filter->Apply(layer.get());
  EXPECT_EQ(pixels, PixelsOf(*layer));
  filter->SetRadius(1);
  filter->Apply(layer.get());
  EXPECT_NE(pixels, PixelsOf(*layer));

  // 20, 32, 0 and 1 are cached; five more radii drop the first three.
  EXPECT_EQ(4, CoresMade);
  TOwned<TZRLBlurFilter> other = MakeOwned<TZRLBlurFilter>();  // 20 again: shared
  other->SetRadius(32);
  EXPECT_EQ(4, CoresMade);
  // Five radii not asked for before, each made once: 4 + 5 = 9.
  for (int32_t radius : {2, 3, 4, 5, 6}) other->SetRadius(radius);
  EXPECT_EQ(9, CoresMade);
  other->SetRadius(1);  // still cached
  EXPECT_EQ(9, CoresMade);
  other->SetRadius(20);  // dropped
  EXPECT_EQ(10, CoresMade);
  // The factory goes back first and the cache is emptied after it, so later tests get cores from
  // the installed factory only.
  BlurFilterCoreFactory() = installed;
  BlurFilterCores()->Clear();
}

TEST_F(Layers, DrawBlendWithAModeEqualsBlendingTheLayersDirectly) {
  const int32_t w = 5, h = 4;
  const std::vector<TRGBQuad> foreground = RandomPixels(w * h, 1);
  std::vector<TRGBQuad> background = RandomPixels(9 * 7, 2);
  for (TZRLBlendMode mode : {bmMultiply, bmScreen, bmDifference, bmGrayscale}) {
    SCOPED_TRACE(int(mode));
    TOwned<TZRLBitmapLayer> target = MakeOwned<TZRLBitmapLayer>(9, 7);
    Fill(*target, background);
    TOwned<TZRLBitmapLayer> layer = MakeOwned<TZRLBitmapLayer>(w, h);
    Fill(*layer, foreground);
    // The layer covers columns 3 to 7 and rows 2 to 5 of the 9 x 7 target, which leaves a border
    // on each side to show a blend that strays.
    layer->DrawBlend(target->Handle(), TPoint(3, 2), mode, 200);

    std::vector<TRGBQuad> expected = background;
    for (int32_t y = 0; y < h; ++y) {
      // The target is 9 wide, so the first blended pixel is 2 * 9 + 3 = 21.
      TRGBQuad* row = expected.data() + (y + 2) * 9 + 3;
      // Grayscale has no table and goes through a function of its own.
      if (mode == bmGrayscale)
        TZRLBlendModeSoftwareImpl::BlendGrayscale(foreground.data() + y * w, row, w, 200);
      else
        TZRLBlendModeSoftwareImpl::BlendTable(foreground.data() + y * w, row, w, TZRLBlendModeSoftwareImpl::Table(mode), 200);
    }
    EXPECT_EQ(expected, PixelsOf(*target));
  }
}

TEST_F(Layers, SmoothStretchTouchesOnlyTheClippedPartOfTheTarget) {
  TOwned<TZRLBitmapLayer> target = MakeOwned<TZRLBitmapLayer>(10, 10);
  const std::vector<TRGBQuad> before(100, Px(1, 2, 3, 255));
  Fill(*target, before);
  // Cuts columns 5 to 7 off the rectangle drawn below, so the stretch may write columns 2 to 4
  // only.
  IntersectClipRect(target->Handle(), 0, 0, 5, 10);
  TOwned<TZRLBitmapLayer> layer = MakeOwned<TZRLBitmapLayer>(2, 2);
  // One colour throughout, so smoothing cannot change a value and the check is about the area
  // alone.
  Fill(*layer, std::vector<TRGBQuad>(4, Grey(255)));
  layer->DrawBlend(target->Handle(), TRect(2, 2, 8, 8), 255, true);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 2 && y < 8;
      EXPECT_EQ(inside ? Grey(255) : before[0], target->Colors()[y * 10 + x]) << x << "," << y;
    }
}

TEST_F(Layers, ResizeKeepsThePixelsOnlyAtTheSameSize) {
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

TEST_F(Layers, TintKeepsAlphaAndResetClearsEverything) {
  TOwned<TZRLBitmapLayer> layer = MakeOwned<TZRLBitmapLayer>(3, 1);
  Fill(*layer, {Px(0, 0, 0, 0), Px(10, 20, 30, 255), Px(10, 20, 30, 128)});
  layer->ApplyTint(RGB(255, 0, 0));
  // The tint replaces the colour and is premultiplied by the alpha kept: red at alpha 128 is 128.
  // Blue comes first in a pixel, so red is the third value.
  EXPECT_EQ((std::vector<TRGBQuad>{Px(0, 0, 0, 0), Px(0, 0, 255, 255), Px(0, 0, 128, 128)}), PixelsOf(*layer));
  // Reset has to clear the whole bitmap whatever the origin. A fill of logical columns 0 to 2
  // under this origin would reach only the first pixel and leave the other two tinted.
  SetWindowOrgEx(layer->Handle(), 2, 0, nullptr);
  layer->Reset();
  EXPECT_EQ(std::vector<TRGBQuad>(3), PixelsOf(*layer));
  TPoint origin;
  GetWindowOrgEx(layer->Handle(), &origin);
  EXPECT_EQ(TPoint(2, 0), origin);
}

TEST_F(Layers, BlendModesNeedLayersOfOneSize) {
  // Both layers hold 12 pixels, so comparing pixel counts would not tell them apart; width and
  // height have to be compared.
  TOwned<TZRLBitmapLayer> background = MakeOwned<TZRLBitmapLayer>(4, 3);
  TOwned<TZRLBitmapLayer> foreground = MakeOwned<TZRLBitmapLayer>(3, 4);
  for (TZRLBlendFunction blend : {&TZRLBlendModeSoftwareImpl::DoMultiply, &TZRLBlendModeSoftwareImpl::DoGrayScale})
    ExpectRaises<EInvalidOperation>([&] { blend(background.get(), foreground.get(), 255); },
                                    u"TZRLBlendModeSoftwareImpl");
}

TEST_F(Layers, ChunksOnFourProcessorsGiveThePixelsOfOneChunk) {
  // Just over one chunk, in four chunks with a remainder in the last (65,537 pixels would need a
  // side beyond the largest picture: it is prime).
  const int32_t width = 13109, height = 5, count = width * height;
  const std::vector<TRGBQuad> foreground = RandomPixels(count, 3), background = RandomPixels(count, 4);
  SetProcessorCount(4);
  ASSERT_EQ((std::vector<int32_t>{16386, 16386, 16386, 16387}), TZRLBlendModeSoftwareImpl::ChunkSizes(count, 4));
  for (TZRLBlendMode mode : {bmOverlay, bmDivide, bmGrayscale}) {
    SCOPED_TRACE(int(mode));
    TOwned<TZRLBitmapLayer> fore = MakeOwned<TZRLBitmapLayer>(width, height),
                            back = MakeOwned<TZRLBitmapLayer>(width, height);
    Fill(*fore, foreground);
    Fill(*back, background);
    // The background comes first and receives the result. The expected pixels below come from one
    // call over the whole count, so a gap or an overlap between chunks shows.
    BlendFunctions()[mode](back.get(), fore.get(), 170);
    std::vector<TRGBQuad> expected = background;
    if (mode == bmGrayscale)
      TZRLBlendModeSoftwareImpl::BlendGrayscale(foreground.data(), expected.data(), count, 170);
    else
      TZRLBlendModeSoftwareImpl::BlendTable(foreground.data(), expected.data(), count, TZRLBlendModeSoftwareImpl::Table(mode), 170);
    EXPECT_EQ(expected, PixelsOf(*back));
  }
  SetProcessorCount(0);
}

TEST_F(Layers, NormalModeIsTheLayersAlphaBlend) {
  const std::vector<TRGBQuad> foreground = RandomPixels(6, 5), background = RandomPixels(6, 6);
  TOwned<TZRLBitmapLayer> fore = MakeOwned<TZRLBitmapLayer>(3, 2), viaMode = MakeOwned<TZRLBitmapLayer>(3, 2),
                          direct = MakeOwned<TZRLBitmapLayer>(3, 2);
  Fill(*fore, foreground);
  Fill(*viaMode, background);
  Fill(*direct, background);
  // Blends into its first argument, while DrawBlend below is called on the foreground and given
  // the target's handle.
  TZRLBlendModeSoftwareImpl::DoNormal(viaMode.get(), fore.get(), 99);
  fore->DrawBlend(direct->Handle(), TPoint(0, 0), 99);
  EXPECT_EQ(PixelsOf(*direct), PixelsOf(*viaMode));
  // Two blends that both did nothing would also agree, so the background has to have changed.
  EXPECT_NE(background, PixelsOf(*viaMode));
}

}  // namespace
