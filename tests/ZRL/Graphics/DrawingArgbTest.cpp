/*
 * Checks the ARGB drawing helpers by painting on small bitmaps and reading the pixels back.
 * Colours go in as TAlphaColor with straight alpha and come out as premultiplied quads, so the
 * expected values combine premultiplying with source-over composition. TTestBitmap32 layers turn
 * their pixels into letters through a legend, which lets frames and hatches be compared as
 * pictures. A thread through the tests is that the markers None and Default draw nothing in fills,
 * frames and selections, while the focus rectangle and the colour preview give them a meaning of
 * their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Support/Pixels.h"
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "Support/Bitmap32.h"

namespace {

// An opaque background that is neither clear nor one of the drawn colours, so pixels left alone
// can be told from painted ones.
constexpr TRGBQuad Grey{10, 10, 10, 255};

using TLayer = TTestBitmap32;

TEST(DrawingArgb, FillComposesSourceOverWithPremultipliedAlpha) {
  TOwned<TZRLBitmap> bitmap = MakeOwned<TZRLBitmap>(3, 1, pf32bit);
  // One clear, one translucent and one opaque pixel, so each kind of destination alpha meets the
  // same fill.
  TRGBColors pixels = {TRGBQuad{}, Px(0, 0, 100, 100), Px(200, 200, 200, 255)};
  zrSetBitmapColors(bitmap.get(), pixels);
  // Blue at alpha 0x80: premultiplied (128, 0, 0, 128); over D: S + D * (255 - 128) / 255.
  zrFillRect(bitmap->Canvas()->Handle(), TRect(0, 0, 3, 1), TAlphaColor{0x800000FF});
  TRGBColors out;
  zrGetBitmapColors(bitmap.get(), out);
  EXPECT_EQ(Px(128, 0, 0, 128), out[0]);
  EXPECT_EQ(Px(128, 0, 50, 178), out[1]);  // 100 * 127 / 255 = 49.8, 100 + 78 = 178
  // 200 * 127 / 255 = 99.6 becomes 100, and blue adds 128 to it. Alpha is 128 + 127 = 255, so an
  // opaque pixel stays opaque.
  EXPECT_EQ(Px(228, 100, 100, 255), out[2]);
  for (TAlphaColor marker : {TAlphaColorHelper::None, TAlphaColorHelper::Default}) {
    // The pixels must stay exactly as the blue fill left them; a marker taken as a colour would
    // change them.
    zrFillRect(bitmap->Canvas()->Handle(), TRect(0, 0, 3, 1), marker);
    TRGBColors again;
    zrGetBitmapColors(bitmap.get(), again);
    EXPECT_EQ(out, again);
  }
}

TEST(DrawingArgb, AnOpaquePictureStaysOpaque) {
  // A 24-bit bitmap has no alpha to store, so its pixels must read back with 255 whatever is
  // drawn.
  TOwned<TZRLBitmap> bitmap = MakeOwned<TZRLBitmap>(2, 1, pf24bit);
  zrFillRect(bitmap->Canvas()->Handle(), TRect(0, 0, 1, 1), TAlphaColor{0x80FF0000});
  TOwned<TZRLGdiplusCanvas> canvas = MakeOwned<TZRLGdiplusCanvas>(bitmap->Canvas()->Handle());
  // Source copy writes the colour without blending. Even a wholly transparent one leaves black
  // that reads as opaque.
  canvas->FillRectangle(TAlphaColor{0}, TRect(1, 0, 2, 1), cmSourceCopy);
  TRGBColors out;
  zrGetBitmapColors(bitmap.get(), out);
  EXPECT_EQ(Px(0, 0, 128, 255), out[0]);
  EXPECT_EQ(Px(0, 0, 0, 255), out[1]);
}

TEST(DrawingArgb, FramesOnTheSidesNamed) {
  TLayer layer(5, 4);
  zrDrawFrame(layer.DC(), TRect(0, 0, 5, 4), TAlphaColor{0xFFFF0000}, TZRLBorders{mLeft, mBottom}, 1);
  const TRGBQuad red = Px(0, 0, 255, 255), blue = Px(255, 0, 0, 255);
  EXPECT_EQ("r....\nr....\nr....\nrrrrr\n", layer.Letters({{'r', red}, {'.', TRGBQuad{}}}));
  TLayer doubled(5, 4);
  // The second frame lies one pixel inside the first. In a 5 x 4 rectangle that leaves 3 x 2,
  // which a one-pixel frame fills completely.
  zrDrawDoubleFrame(doubled.DC(), TRect(0, 0, 5, 4), TAlphaColor{0xFFFF0000}, TAlphaColor{0xFF0000FF});
  EXPECT_EQ("rrrrr\nrbbbr\nrbbbr\nrrrrr\n", doubled.Letters({{'r', red}, {'b', blue}, {'.', TRGBQuad{}}}));
  zrDrawFrame(doubled.DC(), TRect(0, 0, 5, 4), TAlphaColorHelper::None);
  EXPECT_EQ("rrrrr\nrbbbr\nrbbbr\nrrrrr\n", doubled.Letters({{'r', red}, {'b', blue}, {'.', TRGBQuad{}}}));
}

TEST(DrawingArgb, GradientChoiceTable) {
  // f: the "from" colour alone, t: the "to" colour alone, g: a gradient, .: nothing.
  const TAlphaColor red{0xFFFF0000}, blue{0xFF0000FF};
  const TAlphaColor none = TAlphaColorHelper::None, def = TAlphaColorHelper::Default;
  struct TCase {
    TAlphaColor From, To;
    char Expected;
  };
  const TCase alphaCases[] = {{red, blue, 'g'}, {red, none, 'f'}, {red, def, 'f'}, {none, blue, 't'},
                              {def, blue, 't'}, {red, red, 'f'}, {none, def, '.'}, {none, none, '.'}};
  // Judges a layer by its two end pixels. The tests run from nothing to one colour to a gradient,
  // so {red, red} counts as 'f' although it would also match 't'.
  auto kind = [](TLayer& ALayer, TRGBQuad AFrom, TRGBQuad ATo) {
    const TRGBQuad first = ALayer.At(0, 0), last = ALayer.At(9, 0);
    if (first == TRGBQuad{} && last == TRGBQuad{}) return '.';
    if (first == AFrom && last == AFrom) return 'f';
    if (first == ATo && last == ATo) return 't';
    // The ends of a gradient need not be the pure colours, so it is enough that red falls and blue
    // rises from left to right. The '?' stands for any other result and matches no expected
    // letter.
    return first.rgbRed > last.rgbRed && first.rgbBlue < last.rgbBlue ? 'g' : '?';
  };
  const TRGBQuad redPx = Px(0, 0, 255, 255), bluePx = Px(255, 0, 0, 255);
  for (const TCase& c : alphaCases) {
    // Each case needs a clear layer, since '.' means that nothing was painted.
    TLayer layer(10, 1);
    zrFillRectByGradient(layer.DC(), TRect(0, 0, 10, 1), c.From, c.To, gmHorizontal);
    EXPECT_EQ(c.Expected, kind(layer, redPx, bluePx))
        << std::hex << static_cast<uint32_t>(c.From) << " " << static_cast<uint32_t>(c.To);
  }
  struct TColorCase {
    TColor From, To;
    char Expected;
  };
  const TColorCase colorCases[] = {{clRed, clBlue, 'g'}, {clNone, clBlue, 't'}, {clRed, clNone, 'f'},
                                   {clRed, clRed, 'f'},  {clNone, clNone, '.'}};
  for (const TColorCase& c : colorCases) {
    TLayer layer(10, 1);
    zrFillRectByGradient(layer.DC(), TRect(0, 0, 10, 1), c.From, c.To, gmHorizontal);
    EXPECT_EQ(c.Expected, kind(layer, redPx, bluePx)) << std::hex << static_cast<int32_t>(c.From) << " " << static_cast<int32_t>(c.To);
  }
  // The TColor gradient is opaque whatever the colours.
  TLayer layer(10, 1);
  zrFillRectByGradient(layer.DC(), TRect(0, 0, 10, 1), clRed, clBlue, gmHorizontal);
  EXPECT_EQ(255, layer.At(5, 0).rgbReserved);
}

TEST(DrawingArgb, FocusRectangleIsDottedInTheOpaqueColour) {
  TLayer none(6, 4, Grey);
  zrDrawFocusRect(none.DC(), TRect(0, 0, 6, 4), clNone);
  EXPECT_EQ("gggggg\ngggggg\ngggggg\ngggggg\n", none.Letters({{'g', Grey}}));
  TLayer black(6, 4, Grey);
  // clDefault draws in black, whereas clNone above draws nothing.
  zrDrawFocusRect(black.DC(), TRect(0, 0, 6, 4), clDefault);
  const TRGBQuad blackPx = Px(0, 0, 0, 255);
  const std::string mask = black.Letters({{'g', Grey}, {'#', blackPx}});
  EXPECT_EQ("#g#g#g", mask.substr(0, 6));  // dotted
  // A row takes seven characters with its line break, so 7 + 2 is the third pixel of the second
  // row.
  EXPECT_EQ('g', mask[7 + 2]);             // the inside is left alone
  EXPECT_EQ(std::string::npos, mask.find('?'));
  TLayer fromFont(6, 4, Grey);
  // The overload without a colour takes the canvas's font colour, so the dots turn red.
  fromFont.Canvas()->Font()->SetColor(clRed);
  zrDrawFocusRect(fromFont.Canvas(), TRect(0, 0, 6, 4));
  EXPECT_EQ(Px(0, 0, 255, 255), fromFont.At(0, 0));
}

TEST(DrawingArgb, SelectionRectangleFilledAtAlpha100WithAnOpaqueFrame) {
  TLayer layer(4, 3);
  // The given alpha 0x40 is not used: the frame is opaque, and the inside gets alpha 100,
  // premultiplied to blue 255 * 100 / 255 = 100.
  zrDrawSelectionRect(layer.DC(), TRect(0, 0, 4, 3), TAlphaColor{0x400000FF});
  EXPECT_EQ(Px(255, 0, 0, 255), layer.At(0, 0));
  EXPECT_EQ(Px(255, 0, 0, 255), layer.At(3, 2));
  EXPECT_EQ(Px(100, 0, 0, 100), layer.At(1, 1));
  for (TAlphaColor marker : {TAlphaColorHelper::None, TAlphaColorHelper::Default}) {
    TLayer untouched(4, 3);
    zrDrawSelectionRect(untouched.DC(), TRect(0, 0, 4, 3), marker);
    EXPECT_EQ("....\n....\n....\n", untouched.Letters({{'.', TRGBQuad{}}}));
  }
}

TEST(DrawingArgb, ColourPreviewFramesHatchAndColour) {
  // The hatch is made of 4 x 4 cells that start inside the two one-pixel frames, at (2, 2).
  const TRGBQuad border = Px(0x80, 0x80, 0x80, 255), white = Px(255, 255, 255, 255), hatch = Px(0xBF, 0xBF, 0xBF, 255);
  const std::initializer_list<std::pair<char, TRGBQuad>> legend = {{'b', border}, {'w', white}, {'h', hatch}};
  TLayer none(12, 12);
  zrDrawColorPreview(none.Canvas(), TRect(0, 0, 12, 12), TAlphaColorHelper::None);
  EXPECT_EQ("bbbbbbbbbbbb\n"
            "bwwwwwwwwwwb\n"
            "bwhhhhwwwwwb\n"
            "bwhhhhwwwwwb\n"
            "bwhhhhwwwwwb\n"
            "bwhhhhwwwwwb\n"
            "bwwwwwhhhhwb\n"
            "bwwwwwhhhhwb\n"
            "bwwwwwhhhhwb\n"
            "bwwwwwhhhhwb\n"
            "bwwwwwwwwwwb\n"
            "bbbbbbbbbbbb\n",
            none.Letters(legend));
  // R is out of the clip afterwards.
  EXPECT_FALSE(RectVisible(none.DC(), TRect(0, 0, 12, 12)));

  // The pixels checked are known from the picture above: (6, 2) lies in a white cell and (2, 2) in
  // a hatched one. Both end up opaque, because the colour is blended over them.
  TLayer colour(12, 12);
  zrDrawColorPreview(colour.Canvas(), TRect(0, 0, 12, 12), TAlphaColor{0x80FF0000});
  // Red at 128 over white: 255 * 127 / 255 = 127 and 128 + 127; over 0xBF: 191 * 127 / 255 = 95.
  EXPECT_EQ(Px(127, 127, 255, 255), colour.At(6, 2));
  EXPECT_EQ(Px(95, 95, 223, 255), colour.At(2, 2));
  EXPECT_EQ(border, colour.At(0, 5));
}

TEST(DrawingArgb, ColourPreviewOfDefaultShowsAQuestionMark) {
  const TRGBQuad border = Px(0x80, 0x80, 0x80, 255), white = Px(255, 255, 255, 255);
  TLayer unset(24, 24);
  TCanvas* canvas = unset.Canvas();
  canvas->Font()->SetName(u"Tahoma");
  canvas->Font()->SetHeight(-13);
  // TColor keeps red in its low byte, so this is red. It differs from the border colour, which
  // shows that the question mark does not use the font's colour.
  canvas->Font()->SetColor(TColor{0x0000FF});
  canvas->Font()->SetQuality(fqNonAntialiased);  // whole pixels of the colour
  zrDrawColorPreview(canvas, TRect(0, 0, 24, 24), TAlphaColorHelper::Default);
  EXPECT_EQ(border, unset.At(0, 0));
  EXPECT_EQ(white, unset.At(1, 12));
  EXPECT_EQ(border, unset.At(23, 23));
  // Inside the frames: white, and a "?" in the border colour over it, about the middle.
  TRect ink(24, 24, 0, 0);
  // The rectangle starts inside out, so the first ink pixel sets all four sides. The loops leave
  // out the two frames on each side.
  for (int32_t y = 2; y < 22; ++y)
    for (int32_t x = 2; x < 22; ++x) {
      const TRGBQuad q = unset.At(x, y);
      if (q == white) continue;
      EXPECT_EQ(border, q) << x << "," << y;
      ink = TRect(std::min(ink.Left, x), std::min(ink.Top, y), std::max(ink.Right, x + 1), std::max(ink.Bottom, y + 1));
    }
  ASSERT_FALSE(ink.IsEmpty());
  // Left + Right is twice the centre, and 24 is twice 12, so the tolerance 3 allows the glyph to
  // be 1.5 pixels off.
  EXPECT_NEAR(ink.Left + ink.Right, 24, 3);
  EXPECT_NEAR(ink.Top + ink.Bottom, 24, 5);
  // The canvas's font colour and brush are the caller's again.
  EXPECT_EQ(TColor{0x0000FF}, canvas->Font()->Color());
  EXPECT_EQ(bsSolid, canvas->Brush()->Style());
}

}  // namespace
