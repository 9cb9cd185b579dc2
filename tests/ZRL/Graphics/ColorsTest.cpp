/*
 * Pins down the colour arithmetic of TZRLColors and TAlphaColorHelper with exact expected values:
 * the rounding tables, premultiplying, blending, tinting, hue changes, the HSL and HSV conversions
 * and the text forms. The pixel tests build values with Quad, change them in place and compare
 * whole pixels, alpha included. Many later numbers rest on the rounding that the table tests check
 * first, because blended and disabled pixels are built from such rounded products. The conversion
 * tests go there and back and ask for the same colour again. The tests share only constants and
 * small helpers, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Platform/System/Unicode.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"

namespace {
using C = TZRLColors;
using H = TAlphaColorHelper;

// The arguments run blue, green, red, alpha, with the colours in the reverse order of RGB(r, g,
// b), so Quad(0, 0, 255, 255) is opaque red.
constexpr TRGBQuad Quad(uint8_t B, uint8_t G, uint8_t R, uint8_t A) { return {B, G, R, A}; }
constexpr TRGBQuad kFuchsia = Quad(255, 0, 255, 255);

// Both tables are flat with 256 entries to a row, so the pair (128, 255) sits at 128 * 256 + 255 =
// 33023.
uint8_t PT(int A, int B) { return C::PremultiplyTable()[A * 256 + B]; }
uint8_t UT(int A, int B) { return C::UnpremultiplyTable()[A * 256 + B]; }

std::string Show(TRGBQuad Q) {
  return "B" + std::to_string(Q.rgbBlue) + " G" + std::to_string(Q.rgbGreen) + " R" + std::to_string(Q.rgbRed) +
         " A" + std::to_string(Q.rgbReserved);
}

TEST(ColorTables, SpotValues) {
  // The row for alpha 255 must be the identity, or opaque pixels would change when premultiplied.
  for (int x = 0; x <= 255; ++x) EXPECT_EQ(PT(255, x), x);
  EXPECT_EQ(PT(128, 255), 128);
  // 64 * 255 / 128 = 127.5, which rounds up to 128.
  EXPECT_EQ(UT(64, 128), 128);
  // 0 / 0 has no quotient, so the entry is fixed at 255.
  EXPECT_EQ(UT(0, 0), 255);
  // A channel above the alpha reads the mirrored entry: 100 * 255 / 200 = 127.5, rounded away from zero.
  EXPECT_EQ(UT(200, 100), 128);
  EXPECT_EQ(UT(255, 1), 1);
}

TEST(ColorTables, WholeTablesMatchRoundedQuotientsAndAreSymmetric) {
  for (int a = 0; a <= 255; ++a) {
    for (int b = 0; b <= 255; ++b) {
      // Rounds a * b / 255 to the nearest integer without floats: for 128 and 100 it is (25600 +
      // 255) / 510 = 50, as 12800 / 255 is 50.2. A tie cannot occur, because 2 * a * b is even and
      // an odd multiple of 255 is odd.
      ASSERT_EQ(PT(a, b), (2 * a * b + 255) / 510) << a << "," << b;
      // Dividing the smaller value by the larger gives (a, b) and (b, a) the same expectation. For
      // 100 and 200 it is (51000 + 200) / 400 = 128.
      const int lo = std::min(a, b), hi = std::max(a, b);
      ASSERT_EQ(UT(a, b), hi == 0 ? 255 : (2 * lo * 255 + hi) / (2 * hi)) << a << "," << b;
    }
  }
}

TEST(ColorPixels, PremultiplyAndUnpremultiply) {
  TRGBQuad q = Quad(10, 20, 30, 0);
  C::Premultiply(q);
  // Alpha 0 wipes the colour channels too, so the colour cannot be recovered afterwards.
  EXPECT_EQ(q, Quad(0, 0, 0, 0));
  q = Quad(10, 20, 30, 255);
  C::Premultiply(q);
  EXPECT_EQ(q, Quad(10, 20, 30, 255));
  std::vector<TRGBQuad> pixels = {Quad(50, 100, 200, 128), Quad(10, 20, 30, 0), Quad(10, 20, 30, 255)};
  C::Premultiply(pixels);
  // 50 * 128 / 255 = 25.1, while 100 gives 50.2 and 200 gives 100.4, so each rounds down.
  EXPECT_EQ(pixels[0], Quad(25, 50, 100, 128));
  C::Unpremultiply(pixels);
  // The way back rounds a second time: 25 * 255 / 128 = 49.8 becomes 50, but 100 * 255 / 128 =
  // 199.2 becomes 199, one less than the 200 it started from. A round trip is exact only where the
  // alpha leaves enough precision.
  EXPECT_EQ(pixels[0], Quad(50, 100, 199, 128));
  EXPECT_EQ(pixels[1], Quad(0, 0, 0, 0));
  EXPECT_EQ(pixels[2], Quad(10, 20, 30, 255));
  // With alpha 0 there is nothing to divide by, so the pixel stays as it is instead of taking
  // values from the table.
  TRGBQuad straight = Quad(10, 20, 30, 0);
  C::Unpremultiply(straight);
  EXPECT_EQ(straight, Quad(10, 20, 30, 0));
}

TEST(ColorPixels, AlphaBlend) {
  // S is blended over D. Alpha scales the source as a whole, and PerChannel says whether the
  // source's own alpha counts as well.
  struct Case {
    TRGBQuad D, S;
    int32_t Alpha;
    bool PerChannel;
    // In full, the case with source alpha 128 gives blue 0 + 200 * 127 / 255 = 100, green 128 +
    // 100 * 127 / 255 = 178, red 128 + 0 and alpha 128 + 127 = 255.
    TRGBQuad Expected;
  } cases[] = {
      // An opaque source at full alpha is copied exactly.
      {Quad(1, 2, 3, 4), Quad(200, 100, 50, 255), 255, true, Quad(200, 100, 50, 255)},
      // Without per-channel alpha, full alpha copies whatever the source's alpha is.
      {Quad(1, 2, 3, 4), Quad(20, 10, 5, 100), 255, false, Quad(20, 10, 5, 100)},
      // Worked by hand: A2 = 128, each channel S.c + D.c * 127 / 255.
      {Quad(200, 100, 0, 255), Quad(0, 128, 128, 128), 255, true, Quad(100, 178, 128, 255)},
      // Constant alpha 0 leaves the destination.
      {Quad(7, 8, 9, 10), Quad(200, 100, 50, 255), 0, true, Quad(7, 8, 9, 10)},
      // A source that is not premultiplied saturates instead of wrapping to a dark value.
      {Quad(10, 20, 30, 40), Quad(255, 255, 255, 0), 255, true, Quad(255, 255, 255, 40)},
      // The constant alpha is kept to 0..255.
      {Quad(1, 2, 3, 4), Quad(200, 100, 50, 255), 300, true, Quad(200, 100, 50, 255)},
      {Quad(7, 8, 9, 10), Quad(200, 100, 50, 255), -5, true, Quad(7, 8, 9, 10)},
  };
  for (const Case& c : cases) {
    // AlphaBlend overwrites its first argument, so c.D stays untouched for the failure message.
    TRGBQuad d = c.D;
    C::AlphaBlend(d, c.S, c.Alpha, c.PerChannel);
    EXPECT_EQ(d, c.Expected) << Show(c.D) << " <- " << Show(c.S) << " at " << c.Alpha << ": " << Show(d);
  }
  TColor color = clBlack;
  C::AlphaBlend(color, clWhite, 128);
  EXPECT_EQ(color, RGB(128, 128, 128));
  color = clBtnFace;  // resolved before blending
  // Alpha 0 keeps the destination's look, yet the variable now holds the resolved RGB value and no
  // longer the system colour constant.
  C::AlphaBlend(color, clBlack, 0);
  EXPECT_EQ(color, ColorToRGB(clBtnFace));
}

TEST(ColorPixels, AlphaBlendOverARunGivesWhatEachPixelGives) {
  // The fixed seed gives the same pixels on each run, so a failure can be repeated.
  std::mt19937 random(3);
  // 67 is odd, so code that takes pixels in groups of two, four or eight also has to get a
  // remainder right.
  std::vector<TRGBQuad> source(67), target(67);
  for (auto* pixels : {&source, &target})
    for (TRGBQuad& q : *pixels) {
      const uint32_t bits = random();
      // About a third of the pixels are forced opaque, to reach that special case often. The
      // others take their channels and alpha from separate bits, so a channel may exceed its alpha
      // and the sums have to saturate.
      q = Quad(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF, random() % 3 == 0 ? 255 : bits >> 24);
    }
  for (bool perChannel : {true, false}) {
    // -1 and 256 lie just outside the range and must act as 0 and 255; 1 and 254 lie just inside
    // it, where no shortcut for the ends may apply.
    for (int32_t alpha : {-1, 0, 1, 128, 254, 255, 256}) {
      // Blending works in place, so both ways need a fresh copy of the same target.
      std::vector<TRGBQuad> run = target, single = target;
      C::AlphaBlend(run, source, alpha, perChannel);
      for (size_t i = 0; i < single.size(); ++i) C::AlphaBlend(single[i], source[i], alpha, perChannel);
      ASSERT_EQ(run, single) << alpha << " " << perChannel;
    }
  }
  // Only the pairs both runs hold.
  std::vector<TRGBQuad> shorter(3, Quad(1, 2, 3, 4));
  // Three pixels against 67: the shorter run sets the length. Full alpha without per-channel alpha
  // is a plain copy, so the result is the first three source pixels.
  C::AlphaBlend(shorter, source, 255, false);
  EXPECT_EQ(shorter, std::vector<TRGBQuad>(source.begin(), source.begin() + 3));
}

TEST(ColorPixels, GreyAndDisabledSkipTheKeyColour) {
  std::vector<TRGBQuad> pixels = {Quad(255, 0, 0, 255), Quad(0, 0, 255, 255), kFuchsia, Quad(255, 0, 255, 7)};
  // A pixel of the key colour has to stay exactly fuchsia, since a grey version of it would no
  // longer match the key.
  C::Grayscale(pixels);
  EXPECT_EQ(pixels[0], Quad(77, 77, 77, 255));  // pure blue
  EXPECT_EQ(pixels[1], Quad(28, 28, 28, 255));  // pure red
  EXPECT_EQ(pixels[2], kFuchsia);
  EXPECT_EQ(pixels[3], Quad(255, 0, 255, 7));  // the key test ignores alpha

  pixels = {Quad(255, 255, 255, 255), Quad(0, 0, 128, 128), kFuchsia, Quad(9, 9, 9, 0)};
  // The input counts as premultiplied. Alpha is halved, 255 to 128 and 128 to 64, and the grey is
  // premultiplied with the new alpha: white gives 255 * 128 / 255 = 128, and grey 28 gives 28 * 64
  // / 255 = 7.
  C::MakeDisabled(pixels);
  EXPECT_EQ(pixels[0], Quad(128, 128, 128, 128));
  // Unpremultiplied red 255, alpha 64, grey 28 premultiplied again.
  EXPECT_EQ(pixels[1], Quad(7, 7, 7, 64));
  EXPECT_EQ(pixels[2], kFuchsia);
  // A pixel with alpha 0 is passed over even though its channels are not zero.
  EXPECT_EQ(pixels[3], Quad(9, 9, 9, 0));
}

TEST(ColorPixels, Tint) {
  const std::vector<TRGBQuad> original = {Quad(100, 100, 100, 200), Quad(0, 0, 0, 0)};
  std::vector<TRGBQuad> pixels = original;
  // The tint's alpha is its strength, so 0 changes nothing.
  C::Tint(pixels, Quad(0, 0, 255, 0));
  EXPECT_EQ(pixels, original);
  // At full strength the tint replaces the colour, but each pixel keeps its own alpha, even 0.
  C::Tint(pixels, Quad(1, 2, 3, 255));
  EXPECT_EQ(pixels, (std::vector<TRGBQuad>{Quad(1, 2, 3, 200), Quad(1, 2, 3, 0)}));
  pixels = original;
  C::Tint(pixels, Quad(0, 0, 255, 128));
  // Blue and green: 100 * 127 / 255 = 49.8, so 50. Red adds the tint's 255 * 128 / 255 = 128 to
  // that and reaches 178.
  EXPECT_EQ(pixels[0], Quad(50, 50, 178, 200));
}

TEST(ColorPixels, MakeTransparentAndArePremultiplied) {
  std::vector<TRGBQuad> pixels = {Quad(1, 2, 3, 4), Quad(1, 2, 3, 200), Quad(3, 2, 1, 4)};
  // The key matches on colour alone: its alpha 99 equals neither 4 nor 200, yet both pixels are
  // cleared. A pixel that does not match becomes opaque, here from alpha 4 to 255.
  C::MakeTransparent(pixels, Quad(1, 2, 3, 99));
  EXPECT_EQ(pixels, (std::vector<TRGBQuad>{Quad(0, 0, 0, 0), Quad(0, 0, 0, 0), Quad(3, 2, 1, 255)}));

  // With no pixels there is none to break the rule, so the answer is true.
  EXPECT_TRUE(C::ArePremultiplied(std::vector<TRGBQuad>{}));
  // A channel may equal its alpha, as red 30 does here; only a greater one breaks the rule.
  EXPECT_TRUE(C::ArePremultiplied(std::vector<TRGBQuad>{Quad(10, 20, 30, 30), Quad(0, 0, 0, 0)}));
  // One bad pixel is enough: green 1 is above alpha 0.
  EXPECT_FALSE(C::ArePremultiplied(std::vector<TRGBQuad>{Quad(10, 20, 30, 30), Quad(0, 1, 0, 0)}));
  EXPECT_FALSE(C::ArePremultiplied(std::vector<TRGBQuad>{Quad(31, 20, 30, 30)}));
}

TEST(ColorPixels, HueChangesKeepLightnessAndSkipTheKeyColour) {
  std::vector<TRGBQuad> pixels = {Quad(0, 0, 255, 77), kFuchsia};
  // Hue is counted in 255 steps round the circle, so 85 is a third of the way, which is green. The
  // second number is the saturation in percent.
  C::ChangeHue(pixels, 85, 100);  // red turned green, alpha kept
  EXPECT_EQ(pixels[0], Quad(0, 255, 0, 77));
  EXPECT_EQ(pixels[1], kFuchsia);

  // An intensity above 100 saturates fully instead of wrapping to a pale colour.
  TRGBQuad muted = Quad(64, 64, 191, 255);
  // The lightness is (191 + 64) / 2, the middle of the range, where full saturation at hue 0 is
  // pure red.
  C::ChangeHue(muted, 0, 250);
  EXPECT_EQ(muted, Quad(0, 0, 255, 255));

  pixels = {Quad(100, 100, 100, 255), kFuchsia};
  C::ChangeColor(pixels, Quad(0, 0, 255, 255));  // grey 100 takes red's hue and saturation
  // Lightness 100 at full saturation spreads the channels from 0 to 2 * 100 = 200.
  EXPECT_EQ(pixels[0], Quad(0, 0, 200, 255));
  EXPECT_EQ(pixels[1], kFuchsia);
}

TEST(ColorSchema, AppliesToValidColoursOnly) {
  EXPECT_FALSE(TZRLColorSchema::Default().IsAssigned());
  // A value-initialised schema equals hue 0 at 100 percent, so it differs from Default(), which
  // counts as not assigned.
  EXPECT_EQ(TZRLColorSchema{}, TZRLColorSchema::Create(0, 100));
  const auto green = TZRLColorSchema::Create(85, 100);

  TColor color = clRed;
  // An unassigned schema must leave the colour alone, so callers can apply one without testing it
  // first.
  C::ApplyColorSchema(color, TZRLColorSchema::Default());
  EXPECT_EQ(color, clRed);
  C::ApplyColorSchema(color, green);
  EXPECT_EQ(color, clLime);
  // Markers stay markers: clNone would otherwise come back as white and be drawn.
  for (TColor marker : {clNone, clDefault}) {
    color = marker;
    C::ApplyColorSchema(color, green);
    EXPECT_EQ(color, marker);
  }

  // A TAlphaColor reads alpha, red, green, blue from the top byte down. The hue changes and alpha
  // 0x80 stays.
  EXPECT_EQ(H::ApplyColorSchema(static_cast<TAlphaColor>(0x80FF0000), green), static_cast<TAlphaColor>(0x8000FF00));
  EXPECT_EQ(H::ApplyColorSchema(H::None, green), H::None);
  EXPECT_EQ(H::ApplyColorSchema(H::Default, green), H::Default);

  std::vector<TRGBQuad> pixels = {Quad(0, 0, 255, 255)};
  C::ApplyColorSchema(pixels, green);
  EXPECT_EQ(pixels[0], Quad(0, 255, 0, 255));
}

TEST(ColorHSL, FloatingPoint) {
  float h, s, l;
  C::RGBtoHSL(128, 128, 128, h, s, l);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s, 0);
  // Lightness is (max + min) / 510, which gives 256 / 510 for three channels of 128.
  EXPECT_FLOAT_EQ(l, 256.0f / 510);
  // With saturation 0 the hue must not matter, so 0.7 is as good as the 0 returned above.
  EXPECT_EQ(C::HSLtoRGB(0.7f, 0, l), RGB(128, 128, 128));
  C::RGBtoHSL(clBlue, h, s, l);
  // In the floating-point HSL form the hue is a fraction of the circle from 0 to 1, so blue at 240
  // degrees is 2 / 3.
  EXPECT_FLOAT_EQ(h, 2.0f / 3);
  EXPECT_FLOAT_EQ(s, 1);
  EXPECT_FLOAT_EQ(l, 0.5f);
  // Red is the maximum and blue above green: the hue wraps below 1.
  C::RGBtoHSL(255, 0, 51, h, s, l);
  // (green - blue) / (max - min) / 6 = -51 / 255 / 6 = -0.2 / 6, and adding 1 brings it back into
  // range.
  EXPECT_FLOAT_EQ(h, 1 - 0.2f / 6);

  for (TColor color : {clRed, clLime, clBlue, clFuchsia, clTeal, clSkyBlue, clCream, RGB(12, 200, 77), RGB(250, 3, 128)}) {
    C::RGBtoHSL(color, h, s, l);
    // The comparison is exact, so the way back has to land on the same bytes despite float error.
    EXPECT_EQ(C::HSLtoRGB(h, s, l), color) << static_cast<int32_t>(color);
  }
  EXPECT_TRUE(C::IsDark(clNavy));
  EXPECT_FALSE(C::IsDark(clBtnFace));
  // The system colour is resolved to 0xF0F0F0 before each channel is taken from 255, which leaves
  // 0x0F.
  EXPECT_EQ(C::Invert(clBtnFace), RGB(0x0F, 0x0F, 0x0F));
}

TEST(ColorHSL, Integer) {
  struct Case {
    // All six values are bytes. Hue 85 and 170 are a third and two thirds of 255, and pure red has
    // lightness 255 / 2, rounded up to 128.
    uint8_t R, G, B, H, S, L;
  } cases[] = {
      {255, 0, 0, 0, 255, 128},
      {0, 255, 0, 85, 255, 128},
      {0, 0, 255, 170, 255, 128},
      {100, 100, 100, 0, 0, 100},
      // Red is the maximum, blue just above green: -255 / 255 / 6 truncates to hue 0, not 254.
      {255, 0, 1, 0, 255, 128},
      {255, 0, 60, 245, 255, 128},
  };
  for (const Case& c : cases) {
    uint8_t h, s, l;
    C::RGBtoHSLi(c.R, c.G, c.B, h, s, l);
    // For (255, 0, 60) the hue is -60 / 255 / 6 of the circle, which is -10 of 255 steps, and
    // wraps to 245.
    EXPECT_EQ(h, c.H) << int(c.R) << "," << int(c.G) << "," << int(c.B);
    EXPECT_EQ(s, c.S) << int(c.R) << "," << int(c.G) << "," << int(c.B);
    EXPECT_EQ(l, c.L) << int(c.R) << "," << int(c.G) << "," << int(c.B);
  }
  // Pure colours, black, white and grey come back exactly; byte precision is too coarse to expect
  // that of an arbitrary colour.
  for (TColor color : {clRed, clLime, clBlue, clWhite, clBlack, clGray}) {
    uint8_t h, s, l;
    C::RGBtoHSLi(color, h, s, l);
    TColor back;
    C::HSLtoRGBi(h, s, l, back);
    EXPECT_EQ(back, color) << static_cast<int32_t>(color);
  }
  for (uint8_t l : {0, 60, 128, 200, 255}) {
    TColor grey;
    C::HSLtoRGBi(123, 0, l, grey);
    // Without saturation the lightness is the grey level itself, and hue 123 has no effect.
    EXPECT_EQ(grey, RGB(l, l, l));
    for (uint8_t s : {40, 255}) {
      TColor at0, at255;
      C::HSLtoRGBi(0, s, l, at0);
      C::HSLtoRGBi(255, s, l, at255);
      // Hue 255 closes the circle and must equal hue 0; a circle of 256 steps would leave a small
      // difference.
      EXPECT_EQ(at0, at255) << int(s) << "," << int(l);
    }
  }
}

TEST(ColorHSV, ConversionsAndRoundTrips) {
  float h, s, v;
  C::RGBtoHSV(0, 255, 0, h, s, v);
  // HSV hues are in degrees, unlike the 0 to 1 of the HSL functions, while saturation and value
  // run from 0 to 1.
  EXPECT_FLOAT_EQ(h, 120);
  C::RGBtoHSV(clBlue, h, s, v);
  EXPECT_FLOAT_EQ(h, 240);
  C::RGBtoHSV(255, 0, 128, h, s, v);
  // Red is the maximum and green is 0, so the hue is 60 * (0 - 128) / 255, about -30 degrees, and
  // 360 is added.
  EXPECT_FLOAT_EQ(h, 360 - 128 * 60.0f / 255);
  C::RGBtoHSV(0, 0, 0, h, s, v);
  EXPECT_EQ(h, 0);
  // For black the maximum is 0, so dividing by it for the saturation has to be avoided.
  EXPECT_EQ(s, 0);
  EXPECT_EQ(v, 0);
  C::RGBtoHSV(80, 80, 80, h, s, v);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s, 0);
  EXPECT_FLOAT_EQ(v, 80.0f / 255);
  for (TColor color : {clRed, clYellow, clLime, clAqua, clBlue, clFuchsia, clSkyBlue, RGB(12, 200, 77), RGB(1, 2, 3)}) {
    C::RGBtoHSV(color, h, s, v);
    EXPECT_EQ(C::HSVtoRGB(h, s, v), color) << static_cast<int32_t>(color);
  }
  // 60 degrees lies on the border of two sectors of the circle, and either formula has to give
  // yellow.
  EXPECT_EQ(C::HSVtoRGB(60, 1, 1), clYellow);
}

// Marker names are recognised whatever their case, and empty text means Default. Other text is
// fitted to six digits (opaque) or eight (alpha first): "8000" becomes "800000" and then
// 0xFF800000.
TEST(ColorText, AlphaColorFromString) {
  struct Case {
    const char16_t* Text;
    uint32_t Expected;
  } cases[] = {
      {u"FF8000", 0xFFFF8000},
      {u"8000", 0xFF800000},
      {u"80FF0000", 0x80FF0000},
      {u"ff8000", 0xFFFF8000},
      {u"12345", 0xFF123450},          // padded to six, then opaque
      {u"1234567", 0x01234567},        // seven: one "0" in front
      {u"80FF0000EEEE", 0x80FF0000},   // after the eighth: ignored
      {u"zz8000", 0xFF008000},         // a pair that is not hex reads 0
      {u"#ff8000", 0x00FF8000},        // seven characters: "0#" is the alpha
      {u"", 0x00010203},
      {u"Default", 0x00010203},
      {u"default", 0x00010203},
      {u"None", 0},
      {u"NONE", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<uint32_t>(H::FromString(c.Text)), c.Expected) << UTF8Encode(c.Text);
}

TEST(ColorText, AlphaColorToStringReadsBack) {
  EXPECT_EQ(H::ToString(H::None), u"None");
  EXPECT_EQ(H::ToString(H::Default), u"Default");
  EXPECT_EQ(H::ToString(static_cast<TAlphaColor>(0x80FF0000)), u"80FF0000");
  // The leading zeros matter: "ABCDEF" has six digits and would read back as the opaque
  // 0xFFABCDEF.
  EXPECT_EQ(H::ToString(static_cast<TAlphaColor>(0x00ABCDEF)), u"00ABCDEF");
  // The first two values are the markers None and Default, which travel as words. The others have
  // to travel as eight digits.
  for (uint32_t value : {0u, 0x00010203u, 0x00ABCDEFu, 0xFFFFFFFFu, 0x01000000u, 0x0DEF0000u, 0xFF000000u}) {
    const auto color = static_cast<TAlphaColor>(value);
    EXPECT_EQ(H::FromString(H::ToString(color)), color) << UTF8Encode(H::ToString(color));
  }
}

// The text is in the order red, green, blue. Colour names work with or without "cl" and in either
// case, and digits after the sixth are ignored.
TEST(ColorText, ColorStrings) {
  struct Case {
    const char16_t* Text;
    TColor Expected;
  } cases[] = {
      {u"#ff8000", RGB(255, 128, 0)},
      {u"ff8000", RGB(255, 128, 0)},
      {u"#FF8000", RGB(255, 128, 0)},
      {u"Red", clRed},
      {u"clRed", clRed},
      {u"CLRED", clRed},
      {u"btnface", clBtnFace},
      {u"None", clNone},
      {u"Default", clDefault},
      {u"abc", RGB(0x0A, 0xBC, 0)},  // odd: "0" in front, then padded to six
      {u"ff800012", RGB(255, 128, 0)},
      {u"rgb(1, 2)", RGB(0x0B, 0x12, 0)},  // only the hex digits "b12" survive
      {u"", clBlack},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zrStringToColor(c.Text), c.Expected) << UTF8Encode(c.Text);

  EXPECT_EQ(zrColorToString(clNone), u"None");
  EXPECT_EQ(zrColorToString(clDefault), u"Default");
  EXPECT_EQ(zrColorToString(RGB(255, 128, 0)), u"FF8000");
  // The low byte of the system colour constant, 0x0F, is taken as red. The text reads back as a
  // plain dark red, so clBtnFace is not in the round trip below.
  EXPECT_EQ(zrColorToString(clBtnFace), u"0F0000");  // system colours are not resolved
  for (TColor color : {clNone, clDefault, clBlack, clWhite, RGB(1, 2, 3), RGB(0xAB, 0xCD, 0xEF)})
    EXPECT_EQ(zrStringToColor(zrColorToString(color)), color) << UTF8Encode(zrColorToString(color));
}

TEST(AlphaColorHelper, MarkersAndComponents) {
  // Default is 0x00010203, whose alpha byte is 0, yet GetAlpha reports 255. C::ToQuad follows
  // GetAlpha, while H::ToQuad copies the raw bytes.
  EXPECT_EQ(H::GetAlpha(H::Default), 255);
  EXPECT_EQ(C::ToQuad(H::Default), Quad(3, 2, 1, 255));
  EXPECT_EQ(H::ToQuad(H::Default), Quad(3, 2, 1, 0));
  // The markers pass through unchanged and the alpha 10 is dropped, since mixing it in would make
  // them ordinary colours.
  EXPECT_EQ(H::FromColor(clDefault, 10), H::Default);
  EXPECT_EQ(H::FromColor(clNone, 10), H::None);
  EXPECT_EQ(H::FromColor(clBtnFace, 10), static_cast<TAlphaColor>(0x0AF0F0F0));
  EXPECT_EQ(H::ToColor(H::Default), clDefault);
  EXPECT_EQ(H::ToColor(H::None), clNone);
  EXPECT_EQ(H::ToColor(static_cast<TAlphaColor>(0x80112233)), RGB(0x11, 0x22, 0x33));
  EXPECT_FALSE(H::IsValid(H::None));
  EXPECT_FALSE(H::IsValid(H::Default));
  // Opaque black is a real colour: None is the value 0 with alpha included.
  EXPECT_TRUE(H::IsValid(static_cast<TAlphaColor>(0xFF000000)));

  TAlphaColor color = H::FromARGB(1, 2, 3, 4);
  EXPECT_EQ(static_cast<uint32_t>(color), 0x01020304u);
  // Each setter replaces its own byte only: 0x01020304 becomes 0x01AA0304 and then 0xBBAA0304.
  H::SetR(color, 0xAA);
  H::SetA(color, 0xBB);
  EXPECT_EQ(static_cast<uint32_t>(color), 0xBBAA0304u);
  EXPECT_EQ(H::FromColor(H::ToQuad(color)), color);

  // Only Default gives way to the fallback. None is a choice of its own, no colour, and is kept.
  EXPECT_EQ(zrResolveDefaultColor(H::Default, H::None), H::None);
  EXPECT_EQ(zrResolveDefaultColor(color, H::None), color);
  EXPECT_EQ(zrResolveDefaultColor(clDefault, clRed), clRed);
  EXPECT_EQ(zrResolveDefaultColor(clNone, clRed), clNone);
}
}  // namespace
