#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Support/ExpectRaises.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.Software.h"

namespace {
using Impl = TZRLBlendModeSoftwareImpl;

constexpr TRGBQuad Quad(uint8_t B, uint8_t G, uint8_t R, uint8_t A) { return {B, G, R, A}; }

constexpr TZRLBlendMode kTableModes[] = {bmMultiply,   bmScreen, bmOverlay,  bmAddition, bmSubstract,
                                         bmDifference, bmDivide, bmLighten, bmDarken};

int T(TZRLBlendMode AMode, int F, int B) { return Impl::Table(AMode)[F * 256 + B]; }

TEST(BlendTables, CornerValues) {
  struct Case {
    TZRLBlendMode Mode;
    int F, B, Expected;
  } cases[] = {
      {bmMultiply, 255, 255, 254},   {bmMultiply, 0, 200, 0},     {bmScreen, 0, 0, 1},
      {bmScreen, 255, 10, 255},      {bmOverlay, 100, 127, 99},   {bmOverlay, 100, 128, 102},
      {bmAddition, 255, 255, 255},   {bmAddition, 100, 27, 127},  {bmSubstract, 200, 100, 0},
      {bmSubstract, 100, 200, 100},  {bmDifference, 10, 200, 190}, {bmDifference, 200, 10, 190},
      {bmDivide, 0, 1, 255},         {bmDivide, 0, 0, 0},         {bmDivide, 127, 100, 200},
      {bmLighten, 3, 200, 200},      {bmDarken, 3, 200, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(T(c.Mode, c.F, c.B), c.Expected) << int(c.Mode) << ": " << c.F << "," << c.B;
  for (int b = 0; b <= 255; ++b) EXPECT_EQ(T(bmDivide, 255, b), b);
  EXPECT_EQ(Impl::Table(bmNormal), nullptr);
  EXPECT_EQ(Impl::Table(bmGrayscale), nullptr);
  EXPECT_EQ(Impl::Table(bmScreen), Impl::Table(bmScreen));
  EXPECT_NE(Impl::Table(bmScreen), Impl::Table(bmMultiply));
}

TEST(BlendTableStep, TransparentPixelsOnEitherSide) {
  const std::vector<TRGBQuad> foreground = {Quad(0, 0, 0, 0), Quad(10, 20, 30, 40), Quad(10, 20, 30, 255)};
  const std::vector<TRGBQuad> background = {Quad(1, 2, 3, 200), Quad(0, 0, 0, 0), Quad(0, 0, 0, 0)};
  for (TZRLBlendMode mode : kTableModes) {
    std::vector<TRGBQuad> result = background;
    Impl::BlendTable(foreground.data(), result.data(), 3, Impl::Table(mode), 255);
    EXPECT_EQ(result[0], background[0]) << int(mode);  // a transparent foreground leaves it
    EXPECT_EQ(result[1], foreground[1]) << int(mode);  // a transparent background takes it as it is
    EXPECT_EQ(result[2], foreground[2]) << int(mode);
  }
}

TEST(BlendTableStep, SemiTransparentPairsWorkedByHand) {
  struct Case {
    TZRLBlendMode Mode;
    TRGBQuad F, B;
    uint8_t Alpha;
    TRGBQuad Expected;
  } cases[] = {
      // F unpremultiplied is (0, 128, 255, 128); mixed with T at background alpha 200, premultiplied
      // again to (0, 34, 67, 128), then blended over the background.
      {bmMultiply, Quad(0, 64, 128, 128), Quad(100, 100, 100, 200), 255, Quad(50, 84, 117, 228)},
      // The same pair at constant alpha 128: (0, 17, 34, 64) over the background.
      {bmMultiply, Quad(0, 64, 128, 128), Quad(100, 100, 100, 200), 128, Quad(75, 92, 109, 214)},
      // Opaque pair: the table value itself.
      {bmDifference, Quad(200, 50, 0, 255), Quad(20, 80, 255, 255), 255, Quad(180, 30, 255, 255)},
  };
  for (const Case& c : cases) {
    TRGBQuad b = c.B;
    Impl::BlendTable(&c.F, &b, 1, Impl::Table(c.Mode), c.Alpha);
    EXPECT_EQ(b, c.Expected) << int(c.Mode) << " alpha " << int(c.Alpha) << ": B" << int(b.rgbBlue) << " G"
                             << int(b.rgbGreen) << " R" << int(b.rgbRed) << " A" << int(b.rgbReserved);
  }
}

// Any bytes, not only premultiplied ones, with each alpha class well represented.
std::vector<TRGBQuad> SeededPixels(uint32_t ASeed, int ACount) {
  std::mt19937 random(ASeed);
  std::vector<TRGBQuad> pixels(ACount);
  for (TRGBQuad& q : pixels) {
    const uint32_t bits = random(), kind = random() % 4;
    q = Quad(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF, kind == 0 ? 0 : kind == 1 ? 255 : bits >> 24);
    if (random() % 2) q.rgbBlue = q.rgbGreen = q.rgbRed = std::min<uint8_t>(q.rgbRed, q.rgbReserved);
  }
  return pixels;
}

TEST(BlendTableStep, RunsGiveWhatSinglePixelsGive) {
  // Runs go through the four-pixel path and the block split; one pixel at a time does not.
  const int count = 600;
  const std::vector<TRGBQuad> foreground = SeededPixels(1, count), background = SeededPixels(2, count);
  for (TZRLBlendMode mode : kTableModes) {
    for (uint8_t alpha : {0, 77, 255}) {
      std::vector<TRGBQuad> run = background, single = background;
      Impl::BlendTable(foreground.data(), run.data(), count, Impl::Table(mode), alpha);
      for (int i = 0; i < count; ++i) Impl::BlendTable(&foreground[i], &single[i], 1, Impl::Table(mode), alpha);
      ASSERT_EQ(run, single) << int(mode) << " alpha " << int(alpha);
    }
  }
}

// The modes worked out without tables against their tables, at every vector width the processor
// has. The unpremultiply is the new step: every foreground channel value under every alpha,
// against backgrounds of any bytes. Then each mode's function: an opaque foreground over an opaque
// background combines to the function's value itself, so every channel pair (f, b) is checked
// once. Then runs of every length up to past a block, at odd offsets, for the padded tail.
TEST(BlendArithmeticStep, GivesTheTablesPixelsBitForBit) {
  std::vector<TRGBQuad> foreground, background = SeededPixels(5, 65536);
  for (int a = 0; a <= 255; ++a)
    for (int c = 0; c <= 255; ++c) foreground.push_back(Quad(c, (c + 85) & 255, (c + 170) & 255, a));
  for (int f = 0; f <= 255; ++f)
    for (int b = 0; b <= 255; ++b) {
      foreground.push_back(Quad(f, 255 - f, f, 255));
      background.push_back(Quad(b, b, 255 - b, 255));
    }
  const int count = static_cast<int>(foreground.size());
  int served = 0;
  for (TZRLBlendMode mode : kTableModes) {
    if (!Impl::HasArithmetic(mode)) continue;
    ++served;
    // At constant alpha 255 each combined pixel shows through whole; the runs below take another.
    std::vector<TRGBQuad> viaTable = background;
    Impl::BlendTable(foreground.data(), viaTable.data(), count, Impl::Table(mode), 255);
    for (int32_t width : Impl::ArithmeticWidths()) {
      std::vector<TRGBQuad> viaArithmetic = background;
      Impl::BlendArithmetic(foreground.data(), viaArithmetic.data(), count, mode, 255, width);
      if (viaTable == viaArithmetic) continue;
      const auto i = std::mismatch(viaTable.begin(), viaTable.end(), viaArithmetic.begin()).first - viaTable.begin();
      FAIL() << "mode " << int(mode) << ", width " << width << ", pixel " << i << ": F " << int(foreground[i].rgbBlue)
             << "," << int(foreground[i].rgbReserved) << " B " << int(background[i].rgbBlue) << ","
             << int(background[i].rgbReserved);
    }
    for (int length = 1; length <= 262; ++length) {
      const int offset = length * 997 % (count - 300) + 1;
      // One pixel either side of the run, which must stay as it is.
      const std::vector<TRGBQuad> before(background.begin() + offset - 1, background.begin() + offset + length + 1);
      std::vector<TRGBQuad> viaTable = before;
      Impl::BlendTable(&foreground[offset], &viaTable[1], length, Impl::Table(mode), 200);
      for (int32_t width : Impl::ArithmeticWidths()) {
        std::vector<TRGBQuad> viaArithmetic = before;
        Impl::BlendArithmetic(&foreground[offset], &viaArithmetic[1], length, mode, 200, width);
        ASSERT_EQ(viaTable, viaArithmetic) << "mode " << int(mode) << ", width " << width << ": " << length
                                           << " pixels at " << offset;
      }
      ASSERT_EQ(viaTable.front(), before.front());
      ASSERT_EQ(viaTable.back(), before.back());
    }
    // Blend takes the arithmetic.
    std::vector<TRGBQuad> viaBlend = background;
    viaTable = background;
    Impl::Blend(foreground.data(), viaBlend.data(), 5001, mode, 99);
    Impl::BlendTable(foreground.data(), viaTable.data(), 5001, Impl::Table(mode), 99);
    EXPECT_EQ(viaTable, viaBlend) << int(mode);
  }
  // Every mode but divide has arithmetic, at SSE2's width at least; with no SSE2 none has.
#if defined(__SSE2__)
  EXPECT_EQ(served, 8);
  EXPECT_FALSE(Impl::HasArithmetic(bmDivide));
  EXPECT_EQ(Impl::ArithmeticWidths().back(), 16);
#endif
  // A width the processor lacks, or no width, leaves the pixels.
  std::vector<TRGBQuad> untouched = background;
  for (int32_t width : {0, 8, 128}) Impl::BlendArithmetic(foreground.data(), untouched.data(), 64, bmAddition, 255, width);
  EXPECT_EQ(untouched, background);
  EXPECT_FALSE(Impl::HasArithmetic(bmNormal));
  EXPECT_FALSE(Impl::HasArithmetic(bmGrayscale));
}

TEST(BlendGrayscaleStep, ForegroundAlphaDecidesHowGrey) {
  const std::vector<TRGBQuad> foreground = {Quad(9, 9, 9, 255), Quad(0, 0, 0, 0), Quad(0, 0, 0, 128), Quad(1, 1, 1, 255)};
  std::vector<TRGBQuad> background = {Quad(255, 0, 0, 255), Quad(255, 0, 0, 255), Quad(255, 0, 0, 255),
                                      Quad(255, 0, 255, 255)};
  Impl::BlendGrayscale(foreground.data(), background.data(), 4, 255);
  EXPECT_EQ(background[0], Quad(77, 77, 77, 255));     // opaque: grey of blue
  EXPECT_EQ(background[1], Quad(255, 0, 0, 255));      // transparent: unchanged
  EXPECT_EQ(background[2], Quad(166, 39, 39, 255));    // half way
  EXPECT_EQ(background[3], Quad(255, 0, 255, 255));    // the key colour stays
}

TEST(BlendChunks, SplitTable) {
  struct Case {
    int32_t Count, Processors;
    std::vector<int32_t> Expected;
  } cases[] = {
      {0, 4, {0}},
      {65536, 4, {65536}},
      {65537, 4, {16384, 16384, 16384, 16385}},
      {65537, 1, {65537}},
      {100003, 0, {100003}},  // processor count unknown
      {1920 * 1080, 8, std::vector<int32_t>(8, 259200)},
  };
  for (const Case& c : cases) EXPECT_EQ(Impl::ChunkSizes(c.Count, c.Processors), c.Expected) << c.Count;
}

// The blur by its definition: per pass, the weighted sum with clamped indices divided by (r + 1)^2.
std::vector<TRGBQuad> ReferenceBlur(const std::vector<TRGBQuad>& APixels, int W, int H, int R) {
  auto pass = [&](const std::vector<TRGBQuad>& AIn, bool AColumns) {
    std::vector<TRGBQuad> out(AIn.size());
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        int sums[4] = {};
        for (int k = -R; k <= R; ++k) {
          const int sx = AColumns ? x : std::clamp(x + k, 0, W - 1);
          const int sy = AColumns ? std::clamp(y + k, 0, H - 1) : y;
          const auto* p = reinterpret_cast<const uint8_t*>(&AIn[sy * W + sx]);
          for (int c = 0; c < 4; ++c) sums[c] += (R + 1 - std::abs(k)) * p[c];
        }
        auto* q = reinterpret_cast<uint8_t*>(&out[y * W + x]);
        for (int c = 0; c < 4; ++c) q[c] = static_cast<uint8_t>(sums[c] / ((R + 1) * (R + 1)));
      }
    }
    return out;
  };
  return pass(pass(APixels, false), true);
}

TEST(StackBlur, OneWhitePixelAtRadiusOne) {
  std::vector<TRGBQuad> pixels(25);
  pixels[12] = Quad(255, 255, 255, 255);
  IRef<TZRLStackBlurSoftwareImpl> blur = MakeCounted<TZRLStackBlurSoftwareImpl>();
  blur->Setup(1);
  EXPECT_EQ(blur->GetSize(), 1);
  blur->Apply(pixels, 5, 5);
  // Rows: 63 127 63 (1-2-1 of 255, divided by 4); then the columns the same way.
  const uint8_t expected[25] = {0, 0,  0,  0,  0,  //
                                0, 15, 31, 15, 0,  //
                                0, 31, 63, 31, 0,  //
                                0, 15, 31, 15, 0,  //
                                0, 0,  0,  0,  0};
  for (int i = 0; i < 25; ++i) EXPECT_EQ(pixels[i], Quad(expected[i], expected[i], expected[i], expected[i])) << i;
}

TEST(StackBlur, MatchesTheWeightedSumsAtEveryRadius) {
  std::mt19937 random(7);
  const int w = 13, h = 7;
  std::vector<TRGBQuad> pixels(w * h);
  for (TRGBQuad& q : pixels) {
    const uint32_t bits = random();
    q = Quad(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF, bits >> 24);
  }
  // Radii beyond the picture's size repeat the edges many times over.
  for (int radius : {1, 2, 3, 8, 20, 32}) {
    std::vector<TRGBQuad> blurred = pixels;
    IRef<TZRLStackBlurSoftwareImpl> blur = MakeCounted<TZRLStackBlurSoftwareImpl>();
    blur->Setup(radius);
    blur->Apply(blurred, w, h);
    EXPECT_EQ(blurred, ReferenceBlur(pixels, w, h, radius)) << "radius " << radius;
  }
}

TEST(StackBlur, UniformPicturesAndNoOps) {
  const std::vector<TRGBQuad> uniform(40 * 3, Quad(10, 200, 255, 77));
  IRef<TZRLStackBlurSoftwareImpl> blur = MakeCounted<TZRLStackBlurSoftwareImpl>();
  for (int radius : {1, 2, 8, 20, 32}) {
    std::vector<TRGBQuad> pixels = uniform;
    blur->Setup(radius);
    blur->Apply(pixels, 40, 3);
    EXPECT_EQ(pixels, uniform) << "radius " << radius;
  }

  std::vector<TRGBQuad> pixels = {Quad(255, 0, 0, 255), Quad(0, 0, 0, 0), Quad(9, 9, 9, 9)};
  const std::vector<TRGBQuad> original = pixels;
  for (int radius : {0, -3}) {
    IRef<TZRLStackBlurSoftwareImpl> none = MakeCounted<TZRLStackBlurSoftwareImpl>();
    none->Setup(radius);
    none->Apply(pixels, 3, 1);
    EXPECT_EQ(pixels, original);
  }
  // A single row or column: only one pass has anything to mix.
  blur->Setup(1);
  blur->Apply(pixels, 3, 1);
  EXPECT_EQ(pixels[1], Quad(66, 2, 2, 66));
}

TEST(StackBlur, Errors) {
  IRef<TZRLStackBlurSoftwareImpl> blur = MakeCounted<TZRLStackBlurSoftwareImpl>();
  ExpectRaises<EArgumentOutOfRangeException>([&] { blur->Setup(33); }, u"The blur radius 33 is larger than 32");
  EXPECT_EQ(blur->GetSize(), 0);
  blur->Setup(2);
  std::vector<TRGBQuad> pixels(11);
  ExpectRaises<EArgumentOutOfRangeException>([&] { blur->Apply(pixels, 4, 3); },
                                             u"The picture to blur holds fewer pixels than its width times its height");
}
}  // namespace
