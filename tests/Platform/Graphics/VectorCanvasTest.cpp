/*
 * Checks a drawing canvas by painting small shapes, pictures and text into memory and comparing
 * the resulting pixels with expected colours or character rows. TPicture owns a pixel buffer,
 * wraps it in an image and opens a canvas on that image, so a test draws through G() and reads the
 * same memory back through At, Row or Mask. Text tests measure with GDI through TTextFont and
 * compare those extents with where InkOf finds painted pixels. The recording canvas paints nothing
 * here: its tests look at the list of calls it kept. One test opens the canvas on a device context
 * instead, where origin and clip have to be set before the canvas is created.
 */
#include <cairo/cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Graphics/RecordingCanvas.h"
#include "Platform/Graphics/Text.h"
#include "Platform/Graphics/VectorCanvas.h"

namespace {

// Colours are written as alpha, red, green, blue from the top byte down, while TRGBQuad lists blue
// first: 0xFFFF0000 becomes {0, 0, 255, 255}.
constexpr TAlphaColor Red{0xFFFF0000};
constexpr TAlphaColor Blue{0xFF0000FF};
constexpr TRGBQuad RedPx{0, 0, 255, 255};
constexpr TRGBQuad BluePx{255, 0, 0, 255};

// A transparent premultiplied picture with a canvas on it.
class TPicture {
 public:
  TPicture(int32_t AWidth, int32_t AHeight) : FPixels(AWidth, AHeight, TAlphaRepresentation::Premultiplied, u"") {
    // The stride is four bytes a pixel with no padding. The image has to draw into FPixels itself,
    // because At reads that buffer and not the image. EXPECT is used since the ASSERT macros
    // return from the function and do not compile in a constructor.
    EXPECT_EQ(TGpStatus::Ok, TGpImage::Create(AWidth, AHeight, AWidth * 4, FPixels.Bits(),
                                              TAlphaRepresentation::Premultiplied, FImage));
    EXPECT_EQ(TGpStatus::Ok, GpCreateFromImage(FImage, FGraphics));
  }
  TGpGraphics& G() { return *FGraphics; }
  const TGpImage& Image() const { return FImage; }
  // Does no range check on X; the caller keeps both coordinates inside the picture. The reference
  // points into the live buffer, so it shows whatever was drawn last.
  TRGBQuad& At(int32_t X, int32_t Y) { return reinterpret_cast<TRGBQuad*>(FPixels.Row(Y))[X]; }
  // '#' for a pixel of AInk, '.' for a transparent one, '?' for anything else.
  std::string Mask(TRGBQuad AInk) {
    // A row takes the width plus one character because of its line break, so pixel (x, y) sits at
    // index y * (width + 1) + x.
    std::string s;
    for (int32_t y = 0; y < FImage.Height(); ++y) {
      for (int32_t x = 0; x < FImage.Width(); ++x) s += At(x, y) == AInk ? '#' : At(x, y) == TRGBQuad{} ? '.' : '?';
      s += '\n';
    }
    return s;
  }
  // Unlike Mask, this shows a blended or differently coloured pixel as '.', the same as a
  // transparent one. Use Mask where that difference matters.
  std::string Row(int32_t AY, TRGBQuad AInk) {
    std::string s;
    for (int32_t x = 0; x < FImage.Width(); ++x) s += At(x, AY) == AInk ? '#' : '.';
    return s;
  }

 private:
  // The order of these fields matters: members are destroyed in reverse, so the canvas goes first,
  // then the image, and the pixels they draw on last.
  TDecodedImage FPixels;
  TGpImage FImage;
  TOwned<TGpGraphics> FGraphics;
};

TEST(GpMatrix, RoundTripsAndRectangles) {
  TGpMatrix m;
  m.Scale(2, 3);
  // Append applies the move after the scale: (1, 2) scales to (2, 6) and then moves to (7, 2).
  m.Translate(5, -4, TGpMatrixOrder::Append);
  EXPECT_EQ((TPointF{7, 2}), m.TransformPoint({1, 2}));
  TGpMatrix inverse = m;
  ASSERT_TRUE(inverse.Invert());
  EXPECT_EQ((TPointF{1, 2}), inverse.TransformPoint(m.TransformPoint({1, 2})));
  // Prepend: the translation happens before the scale.
  TGpMatrix prepended;
  prepended.Scale(2, 3);
  // With no order given the move is prepended: (0, 0) moves to (1, 1) and then scales to (2, 3).
  prepended.Translate(1, 1);
  EXPECT_EQ((TPointF{2, 3}), prepended.TransformPoint({0, 0}));
  // A rotation-free transform keeps rectangles: a mirror swaps the edges back into order.
  TGpMatrix mirror(-1, 0, 0, 2, 10, 0);
  // x becomes 10 - x and y becomes 2y, so the edges 1 and 3 map to 9 and 7 and must be swapped,
  // while 1 and 4 map to 2 and 8.
  EXPECT_EQ((TRectF{7, 2, 9, 8}), mirror.TransformRect(TRectF{1, 1, 3, 4}));
  // The determinant is 1 * 4 - 2 * 2 = 0, so there is no inverse. A failed Invert must leave the
  // matrix as it was, not half changed.
  TGpMatrix singular(1, 2, 2, 4, 0, 0);
  EXPECT_FALSE(singular.Invert());
  EXPECT_EQ(TGpMatrix(1, 2, 2, 4, 0, 0), singular);
}

TEST(GpGraphics, WorldTransformIsReadBackAndSavedAlone) {
  TPicture p(20, 20);
  TGpGraphics& g = p.G();
  EXPECT_EQ(TGpStatus::Ok, g.ScaleTransform(2, 2));
  EXPECT_DOUBLE_EQ(2, g.Transform().ScaleX());
  // A zero factor would make the transform impossible to invert, so it is refused and the scale of
  // 2 set before stays in force.
  EXPECT_EQ(TGpStatus::InvalidParameter, g.ScaleTransform(0, 1));
  EXPECT_DOUBLE_EQ(2, g.Transform().ScaleX());

  g.SaveTransform();
  g.IntersectClip(TRectF{0, 0, 5, 5});  // 10 x 10 pixels at this scale
  // This move is what RestoreTransform has to undo; without it the restored matrix would prove
  // nothing.
  EXPECT_EQ(TGpStatus::Ok, g.TranslateTransform(3, 0));
  EXPECT_EQ(TGpStatus::Ok, g.RestoreTransform());
  EXPECT_EQ(TGpMatrix(2, 0, 0, 2, 0, 0), g.Transform());
  EXPECT_EQ(TRect(0, 0, 10, 10), g.ClipBounds());  // the clip stays as it was
  // The single saved transform has already been taken back, so a second restore finds none and
  // reports it.
  EXPECT_EQ(TGpStatus::WrongState, g.RestoreTransform());

  // At scale 2 the edges 1 and 2 land on pixels 2 and 4. The right and bottom edges are exclusive,
  // so pixels 2 and 3 are painted and 4 is not.
  g.FillRectangle(TGpSolidBrush(Red), TRectF{1, 1, 2, 2});
  EXPECT_EQ(RedPx, p.At(2, 2));
  EXPECT_EQ(RedPx, p.At(3, 3));
  EXPECT_EQ(TRGBQuad{}, p.At(4, 4));
}

TEST(GpGraphics, ClipStackWithTwoExcludedRectangles) {
  TPicture p(8, 3);
  TGpGraphics& g = p.G();
  g.SaveClip();
  // The exclusions add up: this one removes columns 1 and 2, the next one column 5, and neither
  // replaces the other.
  g.ExcludeClip(TRectF{1, 0, 3, 3});
  g.ExcludeClip(TRectF{5, 0, 6, 3});
  EXPECT_TRUE(g.HasClip());
  EXPECT_FALSE(g.IsVisible(TRectF{1, 0, 3, 1}));
  // Column 2 is excluded but column 3 is not; a rectangle counts as visible when only part of it
  // is.
  EXPECT_TRUE(g.IsVisible(TRectF{2, 0, 4, 1}));
  g.FillRectangle(TGpSolidBrush(Red), TRectF{0, 0, 8, 1});
  EXPECT_EQ("#..##.##", p.Row(0, RedPx));
  EXPECT_EQ(TGpStatus::Ok, g.RestoreClip());
  EXPECT_FALSE(g.HasClip());
  // Row 1 lies inside both excluded rectangles and has not been painted yet, so a full row shows
  // that the restore lifted them.
  g.FillRectangle(TGpSolidBrush(Red), TRectF{0, 1, 8, 2});
  EXPECT_EQ("########", p.Row(1, RedPx));
  EXPECT_EQ(TGpStatus::WrongState, g.RestoreClip());
}

TEST(GpGraphics, FillsCoverThePixelsInsideInBothOffsetModes) {
  for (TGpPixelOffsetMode mode : {pomNone, pomHalf}) {
    TPicture p(12, 12);
    p.G().SetPixelOffsetMode(mode);
    // Edges at 1 and 11 give pixels 1 to 10 in both modes: a fill must not shift or grow with the
    // offset mode, although a line does.
    p.G().FillRectangle(TGpSolidBrush(Red), TRectF{1, 1, 11, 11});
    for (int32_t i = 0; i < 12; ++i) {
      const bool inside = i >= 1 && i <= 10;
      EXPECT_EQ(inside, p.At(i, 5) == RedPx) << i << " mode " << int(mode);
      EXPECT_EQ(inside, p.At(5, i) == RedPx) << i << " mode " << int(mode);
    }
  }
}

TEST(GpGraphics, AFilledEllipseIsAliasedUnlessSmoothingIsOn) {
  // Returns the number of pixels that are neither full red nor transparent, which are the blended
  // ones on the edge.
  auto partlyCovered = [](TGpSmoothingMode AMode) {
    TPicture p(24, 16);
    p.G().SetSmoothingMode(AMode);
    p.G().FillEllipse(TGpSolidBrush(Red), TRectF{2, 2, 22, 14});
    int32_t partly = 0, full = 0;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 24; ++x) {
        partly += !(p.At(x, y) == RedPx) && !(p.At(x, y) == TRGBQuad{});
        full += p.At(x, y) == RedPx;
      }
    // The ellipse has half axes 10 and 6, an area of about 188 pixels. The bound of 150 leaves
    // room for edge pixels and still catches an empty or tiny fill, which would otherwise pass the
    // aliased case with 0 blended pixels.
    EXPECT_GT(full, 150);
    return partly;
  };
  EXPECT_EQ(0, partlyCovered(smNone));
  EXPECT_GT(partlyCovered(smAntiAlias), 0);
}

TEST(GpGraphics, DashLengthsFollowThePenWidth) {
  struct TCase {
    TGpDashStyle Style;
    float Width;
    const char* Row;
  };
  // Dash and gap lengths are multiples of the pen width, starting at the line's first point. A
  // dash is 3 on and 1 off, so width 2 gives 6 on and 2 off. A dot is 1 on and 1 off. The line's
  // end cuts the pattern: the last dash of dsDashDot keeps 2 of its 3 pixels.
  const TCase cases[] = {
      {dsSolid, 1, "####################"},
      {dsDash, 1, "###.###.###.###.###."},
      {dsDot, 1, "#.#.#.#.#.#.#.#.#.#."},
      {dsDashDot, 1, "###.#.###.#.###.#.##"},
      {dsDashDotDot, 1, "###.#.#.###.#.#.###."},
      {dsDash, 2, "######..######..####"},
      {dsDot, 2, "##..##..##..##..##.."},
  };
  for (const TCase& c : cases) {
    TPicture p(20, 5);
    p.G().DrawLine(TGpPen(Red, c.Width, c.Style), TPointF{0, 2}, TPointF{20, 2});
    EXPECT_EQ(c.Row, p.Row(2, RedPx)) << int(c.Style) << " width " << c.Width;
  }
}

TEST(GpGraphics, ASplinePassesThroughItsPoints) {
  TPicture p(40, 40);
  const std::vector<TPointF> points = {{3, 30}, {12, 5}, {25, 33}, {36, 8}};
  EXPECT_EQ(TGpStatus::Ok, p.G().DrawCurve(TGpPen(Red), points, 0.5f));
  // Flat caps: the last segment stops at its point's centre, so the pixel before it shows the end.
  for (const TPointF& pt : std::span(points).first(3))
    EXPECT_EQ(RedPx, p.At(int32_t(pt.X), int32_t(pt.Y))) << pt.X << "," << pt.Y;
  // Its bend leaves the straight lines between them.
  EXPECT_NE(RedPx, p.At(7, 18));
  TPicture closed(40, 40);
  EXPECT_EQ(TGpStatus::Ok, closed.G().FillClosedCurve(TGpSolidBrush(Red), points, 0.5f));
  EXPECT_EQ(RedPx, closed.At(20, 20));
  // One point is refused for an open curve, and two for a closed one.
  EXPECT_EQ(TGpStatus::InvalidParameter, p.G().DrawCurve(TGpPen(Red), std::span(points).first(1), 0.5f));
  EXPECT_EQ(TGpStatus::InvalidParameter, p.G().DrawClosedCurve(TGpPen(Red), std::span(points).first(2), 0.5f));
}

TEST(GpGraphics, RoundedRectangleIsFilledAndOutlinedInOneColour) {
  TPicture p(12, 10);
  // The picture is 12 by 10, one more than the rectangle each way, because the outline is drawn on
  // the edges 11 and 9 themselves, where a fill alone would stop at 10 and 8.
  p.G().FillRoundedRectangle(Red, TRectF{0, 0, 11, 9}, 3, 3);
  const std::string mask = p.Mask(RedPx);
  // A '?' would be a blended pixel or one of another colour, for instance along the seam between
  // fill and outline.
  EXPECT_EQ(std::string::npos, mask.find('?'));
  EXPECT_EQ('.', mask[0]);                       // the corner is cut
  EXPECT_EQ("############", p.Row(4, RedPx));    // the outline reaches the rectangle's last pixel
  // Row 9 starts at 9 * 13, as a mask row has 12 pixels and a line break.
  EXPECT_EQ('#', mask[9 * 13 + 5]);              // and its bottom row
}

TEST(GpGraphics, RectangleSetIsFilledWithoutOutline) {
  TPicture p(10, 2);
  const TRectF rects[] = {{0, 0, 2, 1}, {5, 0, 7, 1}, {8, 1, 10, 2}};
  // Right edges are exclusive: 0 to 2 paints columns 0 and 1. An outline would also mark column 2,
  // which the mask below expects to stay transparent.
  EXPECT_EQ(TGpStatus::Ok, p.G().FillRectangles(TGpSolidBrush(Blue), rects));
  EXPECT_EQ("##...##...\n........##\n", p.Mask(BluePx));
}

TEST(GpGraphics, OneLineCoversWholePixelsOnlyWithCentresOnIntegers) {
  TPicture none(6, 6), half(6, 6);
  half.G().SetPixelOffsetMode(pomHalf);
  // A pen of width 1 at y = 2 covers 1.5 to 2.5. With centres on integers that is exactly row 2.
  none.G().DrawLine(TGpPen(Red), TPointF{0, 2}, TPointF{6, 2});
  // Smoothing is needed here, as without it partly covered pixels would not show as blended ones.
  half.G().SetSmoothingMode(smAntiAlias);
  half.G().DrawLine(TGpPen(Red), TPointF{0, 2}, TPointF{6, 2});
  EXPECT_EQ("######", none.Row(2, RedPx));
  EXPECT_EQ("......", none.Row(1, RedPx));
  // Half puts the line on the pixels' edge: two rows of half-covered pixels.
  EXPECT_NE(TRGBQuad{}, half.At(3, 1));
  EXPECT_NE(TRGBQuad{}, half.At(3, 2));
  EXPECT_NE(RedPx, half.At(3, 2));
}

TEST(GpGraphics, CompositingSourceCopyReplacesAlpha) {
  TPicture p(4, 1);
  p.G().FillRectangle(TGpSolidBrush(Red), TRectF{0, 0, 4, 1});
  // In the default mode the half-transparent blue blends over opaque red, so alpha stays 255. The
  // copy below writes 128 and leaves no red behind.
  p.G().FillRectangle(TGpSolidBrush(TAlphaColor{0x800000FF}), TRectF{0, 0, 2, 1});
  p.G().SetCompositingMode(cmSourceCopy);
  p.G().FillRectangle(TGpSolidBrush(TAlphaColor{0x800000FF}), TRectF{2, 0, 4, 1});
  EXPECT_EQ(255, p.At(0, 0).rgbReserved);
  EXPECT_EQ(128, p.At(2, 0).rgbReserved);
  EXPECT_EQ(0, p.At(2, 0).rgbRed);
}

TEST(GpGraphics, TintedPixelsAtOpacity128) {
  // Straight source pixels: opaque white, half-transparent green, transparent.
  uint8_t source[] = {255, 255, 255, 255, 0, 200, 0, 200, 9, 9, 9, 0};
  TGpImage image;
  ASSERT_EQ(TGpStatus::Ok, TGpImage::Create(3, 1, 12, source, TAlphaRepresentation::Straight, image));
  TPicture p(3, 1);
  // The tint replaces the source colour and keeps only its alpha, scaled by 128. White and green
  // therefore end in the same hue at different strengths.
  TGpImageAttributes attributes{TGpColorMatrix::Tint(TAlphaColor{0xFF3060C0}, 128)};
  EXPECT_EQ(TGpStatus::Ok, p.G().DrawImage(image, TRectF{0, 0, 3, 1}, TRect(0, 0, 3, 1), &attributes));
  // Alpha 255 * 128 / 255 = 128, 200 * 128 / 255 = 100.4 -> 100; the tint premultiplied by it.
  EXPECT_EQ((TRGBQuad{96, 48, 24, 128}), p.At(0, 0));  // 0xC0, 0x60, 0x30 at 128
  // Blue 192 * 100 / 255 = 75.3 gives 75, green 96 * 100 / 255 = 37.6 gives 38, red 48 * 100 / 255
  // = 18.8 gives 19.
  EXPECT_EQ((TRGBQuad{75, 38, 19, 100}), p.At(1, 0));
  // The source pixel has colour 9, 9, 9 but alpha 0, and that colour must not leak into the
  // result.
  EXPECT_EQ(TRGBQuad{}, p.At(2, 0));
}

TEST(GpGraphics, PicturesAreDrawnFromStraightOrPremultipliedPixels) {
  // The same pixel in two forms: straight red 200 at alpha 128 is 200 * 128 / 255 = 100.4, so 100
  // when premultiplied. Both must draw alike.
  uint8_t straight[] = {0, 0, 200, 128};
  uint8_t premultiplied[] = {0, 0, 100, 128};
  TGpImage a, b;
  ASSERT_EQ(TGpStatus::Ok, TGpImage::Create(1, 1, 4, straight, TAlphaRepresentation::Straight, a));
  ASSERT_EQ(TGpStatus::Ok, TGpImage::Create(1, 1, 4, premultiplied, TAlphaRepresentation::Premultiplied, b));
  TPicture p(2, 1);
  p.G().DrawImage(a, TRectF{0, 0, 1, 1}, TRect(0, 0, 1, 1));
  p.G().DrawImage(b, TRectF{1, 0, 2, 1}, TRect(0, 0, 1, 1));
  EXPECT_EQ((TRGBQuad{0, 0, 100, 128}), p.At(0, 0));
  EXPECT_EQ((TRGBQuad{0, 0, 100, 128}), p.At(1, 0));
  // The source rectangle is two pixels wide but the picture only one, so the call is refused
  // instead of reading past the row.
  EXPECT_EQ(TGpStatus::InvalidParameter, p.G().DrawImage(a, TRectF{0, 0, 1, 1}, TRect(0, 0, 2, 1)));
  TGpImage none;
  EXPECT_EQ(TGpStatus::InvalidParameter, TGpImage::Create(0, 1, 4, straight, TAlphaRepresentation::Straight, none));
}

TEST(GpGraphics, TextureBrushTilesFromItsOrigin) {
  uint8_t tile[] = {0, 0, 255, 255, 255, 0, 0, 255};  // red, blue
  TGpImage image;
  ASSERT_EQ(TGpStatus::Ok, TGpImage::Create(2, 1, 8, tile, TAlphaRepresentation::Premultiplied, image));
  for (TGpPixelOffsetMode mode : {pomNone, pomHalf}) {
    TPicture p(7, 1);
    p.G().SetPixelOffsetMode(mode);
    TGpTextureBrush brush(image, TRect(0, 0, 2, 1));
    TGpMatrix at;
    // Moves the tile's origin to x = 1: red falls on odd columns and blue on even ones. Column 0
    // lies left of the origin and shows that the tiling also runs backwards.
    at.Translate(1, 0);
    brush.SetTransform(at);
    p.G().FillRectangle(brush, TRectF{0, 0, 7, 1});
    EXPECT_EQ(BluePx, p.At(0, 0));
    EXPECT_EQ(RedPx, p.At(1, 0));
    EXPECT_EQ(BluePx, p.At(2, 0));
    EXPECT_EQ(RedPx, p.At(5, 0));
  }
}

TEST(GpGraphics, TextSmoothingOfTheRenderingHints) {
  EXPECT_EQ(TGpTextAntialias::None, GpTextAntialias(trhSingleBitPerPixel));
  EXPECT_EQ(TGpTextAntialias::None, GpTextAntialias(trhSingleBitPerPixelGridFit));
  // Even the ClearType hint gives grey smoothing, not subpixel colours.
  for (TGpTextRenderingHint hint : {trhSystemDefault, trhAntiAliasGridFit, trhAntiAlias, trhClearTypeGridFit})
    EXPECT_EQ(TGpTextAntialias::Gray, GpTextAntialias(hint)) << int(hint);
}

TEST(GpGraphics, TextDrawsOnAContextWithTransformClipAndTheHintsSmoothing) {
  for (auto [hint, expected] : {std::pair{trhClearTypeGridFit, CAIRO_ANTIALIAS_GRAY},
                                std::pair{trhSingleBitPerPixel, CAIRO_ANTIALIAS_NONE}}) {
    TPicture p(8, 4);
    p.G().TranslateTransform(2, 1);
    p.G().IntersectClip(TRectF{0, 0, 3, 2});
    p.G().SetTextRenderingHint(hint);
    // Starts at a value neither case expects, so the check below also fails if the callback does
    // not run.
    cairo_antialias_t smoothing = CAIRO_ANTIALIAS_DEFAULT;
    EXPECT_EQ(TGpStatus::Ok, p.G().DrawWithCairo("Text", TRectF{0, 0, 3, 2}, Red, [&](void* ACairo) {
      auto* cr = static_cast<cairo_t*>(ACairo);
      cairo_font_options_t* options = cairo_font_options_create();
      cairo_get_font_options(cr, options);
      smoothing = cairo_font_options_get_antialias(options);
      cairo_font_options_destroy(options);
      cairo_rectangle(cr, 0, 0, 1, 1);  // the world's (0, 0) is the picture's (2, 1)
      cairo_set_source_rgb(cr, 1, 0, 0);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0, 0, 1);
      // World x = 3 is pixel 5, while the clip ends after pixel 4. Blue that got through would
      // appear as '?' in the mask.
      cairo_rectangle(cr, 3, 0, 1, 1);  // outside the clip
      cairo_fill(cr);
    }));
    EXPECT_EQ(expected, smoothing);
    EXPECT_EQ("........\n..#.....\n........\n........\n", p.Mask(RedPx));
  }
  // A recording canvas has no cairo context to hand out, so it keeps the call's name and colour
  // and leaves the callback alone.
  TGpRecordingGraphics recording(TRect(0, 0, 8, 4));
  bool ran = false;
  recording.DrawWithCairo("Text", TRectF{1, 1, 5, 3}, Blue, [&](void*) { ran = true; });
  EXPECT_FALSE(ran);
  ASSERT_EQ(1u, recording.Records().size());
  EXPECT_EQ("Text", recording.Records()[0].Call);
  EXPECT_EQ(Blue, recording.Records()[0].Color);
}

// Tahoma (DejaVu Sans) at 13 pixels, and its extents.
class TTextFont {
 public:
  TTextFont() {
    LOGFONT lf;
    // In GDI a negative height asks for the character height and a positive one for the taller
    // cell height.
    lf.lfHeight = -13;
    lf.lfWeight = 400;
    lf.lfFaceName = u"Tahoma";
    FFont = CreateFontIndirect(lf);
    FDC = CreateCompatibleDC(nullptr);
    FOld = SelectObject(FDC, FFont);
  }
  ~TTextFont() {
    // GDI objects should not be deleted while selected, so the old font goes back in first, then
    // the context and the font are released.
    SelectObject(FDC, FOld);
    DeleteDC(FDC);
    DeleteObject(FFont);
  }
  // The object owns its handles; a copy would release them a second time.
  TTextFont(const TTextFont&) = delete;
  TTextFont& operator=(const TTextFont&) = delete;
  HFONT Handle() const { return FFont; }
  TSize Extent(std::u16string_view AText) const {
    TSize size;
    GetTextExtentPoint32(FDC, AText, size);
    return size;
  }

 private:
  HFONT FFont;
  HDC FDC;
  HGDIOBJ FOld;
};

// The columns and rows a picture's ink covers.
TRect InkOf(TPicture& APicture, int32_t AWidth, int32_t AHeight) {
  // The box starts inside out, so the first painted pixel sets all four edges. Right and Bottom
  // are exclusive. With no ink it stays inverted, and an empty rectangle is returned.
  TRect box(AWidth, AHeight, 0, 0);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x)
      if (!(APicture.At(x, y) == TRGBQuad{})) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
  return box.IsEmpty() ? TRect() : box;
}

TEST(GpGraphics, TrailingSpacesCountOnlyWithTheirFlag) {
  const TTextFont font;
  // Text is aligned to the far edge, so whatever counts towards its width pushes the ink left. The
  // left edge of the ink thus tells whether the spaces were measured.
  auto inkLeft = [&](std::u16string_view AText, uint32_t AFlags) {
    TPicture p(100, 20);
    TGpStringFormat format;
    format.Flags = AFlags;
    format.Alignment = saFar;
    EXPECT_EQ(TGpStatus::Ok, p.G().DrawString(AText, font.Handle(), TRectF{0, 0, 100, 20}, format, Red));
    return InkOf(p, 100, 20).Left;
  };
  // The width of the three trailing spaces alone, as GDI measures them; the ink must move by
  // exactly this much.
  const int32_t spaces = font.Extent(u"ab   ").cx - font.Extent(u"ab").cx;
  ASSERT_GT(spaces, 0);
  const int32_t plain = inkLeft(u"ab", 0);
  EXPECT_EQ(plain, inkLeft(u"ab   ", 0));
  EXPECT_EQ(plain, inkLeft(u"ab", sffMeasureTrailingSpaces));
  EXPECT_EQ(plain - spaces, inkLeft(u"ab   ", sffMeasureTrailingSpaces));
  EXPECT_EQ(plain - spaces, inkLeft(u"ab   ", sffMeasureTrailingSpaces | sffNoWrap));
}

TEST(GpGraphics, StringLinesEndAtLineBreaksAndSitTogether) {
  const TTextFont font;
  const int32_t line = font.Extent(u"ab").cy;
  TGpStringFormat format;
  format.Flags = sffNoWrap;
  format.LineAlignment = saFar;
  TPicture one(60, 40), two(60, 40);
  EXPECT_EQ(TGpStatus::Ok, one.G().DrawString(u"ab", font.Handle(), TRectF{0, 0, 60, 40}, format, Red));
  // The pair \r\n must count as one break. Taken as two, it would leave an empty line between and
  // put the first line two line heights up.
  EXPECT_EQ(TGpStatus::Ok, two.G().DrawString(u"ab\r\nab", font.Handle(), TRectF{0, 0, 60, 40}, format, Red));
  const TRect last = InkOf(one, 60, 40), both = InkOf(two, 60, 40);
  // The last line stays at the bottom; the first sits a line above it.
  EXPECT_EQ(last.Bottom, both.Bottom);
  EXPECT_EQ(last.Top - line, both.Top);
  // Compares the topmost ink row of both lines, so the first line must also have the same
  // horizontal position and shapes.
  for (int32_t x = 0; x < 60; ++x) EXPECT_EQ(one.At(x, last.Top), two.At(x, last.Top - line)) << x;

  // Clipped to the rectangle, through the world transform.
  TPicture clipped(60, 40);
  clipped.G().TranslateTransform(5, 5);
  // Without wrapping the text stays on one line wider than 12, so only the clip can stop it. The
  // rectangle's 0 to 12 becomes 5 to 17 after the move.
  EXPECT_EQ(TGpStatus::Ok, clipped.G().DrawString(u"abcdefgh", font.Handle(), TRectF{0, 0, 12, 30}, format, Red));
  const TRect ink = InkOf(clipped, 60, 40);
  EXPECT_GE(ink.Left, 5);
  EXPECT_LE(ink.Right, 17);

  EXPECT_EQ(TGpStatus::InvalidParameter, clipped.G().DrawString(u"ab", nullptr, TRectF{0, 0, 60, 40}, format, Red));
  TGpRecordingGraphics recording(TRect(0, 0, 60, 40));
  recording.DrawString(u"ab", font.Handle(), TRectF{1, 2, 30, 20}, format, Blue);
  ASSERT_EQ(1u, recording.Records().size());
  EXPECT_EQ("DrawString", recording.Records()[0].Call);
  EXPECT_EQ((TRectF{1, 2, 30, 20}), recording.Records()[0].Bounds);
  EXPECT_EQ(Blue, recording.Records()[0].Color);
}

TEST(GpGraphics, OnADcItDrawsInLogicalCoordinatesInsideTheClipItFound) {
  const BITMAPINFO info = TopDownBitmapInfo(10, 4);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bitmap);
  // Logical x = -2 is now device pixel 0, so device x is logical x plus 2. This comes before the
  // clip call, which takes logical coordinates.
  SetWindowOrgEx(dc, -2, 0, nullptr);
  IntersectClipRect(dc, 0, 0, 5, 4);  // device pixels 2..6
  TOwned<TGpGraphics> g;
  ASSERT_EQ(TGpStatus::Ok, GpCreateFromDC(dc, g));
  SelectClipRgn(dc, nullptr);          // later changes of the DC do not reach the canvas
  DeleteObject(bitmap);                // nor does the picture go while the canvas draws on it
  // The rectangle spans device pixels 0 to 9, the whole row, so the unpainted ends come from the
  // clip alone.
  g->FillRectangle(TGpSolidBrush(Red), TRectF{-2, 0, 8, 1});
  // The pixels are read before the canvas and the DC go, because the bitmap's own handle has
  // already been deleted above.
  const auto* px = static_cast<const TRGBQuad*>(bits);
  std::string row;
  for (int32_t x = 0; x < 10; ++x) row += px[x] == RedPx ? '#' : '.';
  EXPECT_EQ("..#####...", row);
  g.reset();
  DeleteDC(dc);

  TOwned<TGpGraphics> none;
  EXPECT_EQ(TGpStatus::InvalidParameter, GpCreateFromDC(nullptr, none));
}

TEST(GpRecordingGraphics, KeepsCallsWithTransformAndClip) {
  TGpRecordingGraphics g(TRect(0, 0, 100, 50));
  g.FillRectangle(TGpSolidBrush(Red), TRectF{1, 2, 11, 12});
  g.TranslateTransform(10, 5);
  g.IntersectClip(TRectF{0, 0, 20, 20});
  g.DrawEllipse(TGpPen(Blue, 2), TRectF{0, 0, 4, 6});
  uint8_t pixel[4] = {};
  TGpImage image;
  TGpImage::Create(1, 1, 4, pixel, TAlphaRepresentation::Premultiplied, image);
  g.DrawImage(image, TRectF{0, 0, 8, 8}, TRect(0, 0, 1, 1));
  // The move and the clip make no records of their own; they show up as state in the later ones.
  // ASSERT stops the test before it indexes a list that is too short.
  ASSERT_EQ(3u, g.Records().size());
  const TGpRecord& fill = g.Records()[0];
  EXPECT_EQ("FillRectangle", fill.Call);
  EXPECT_EQ((TRectF{1, 2, 11, 12}), fill.Bounds);
  EXPECT_EQ(Red, fill.Color);
  // The first record still shows no clip although one was set afterwards: a record holds the state
  // at the time of its call.
  EXPECT_FALSE(fill.Clipped);
  EXPECT_EQ(TRect(0, 0, 100, 50), fill.ClipBounds);
  const TGpRecord& ellipse = g.Records()[1];
  EXPECT_EQ("DrawEllipse", ellipse.Call);
  // Bounds stay in world coordinates as passed, with the transform kept beside them. ClipBounds is
  // in device pixels: 0 to 20 moved by (10, 5) gives 10 to 30 and 5 to 25.
  EXPECT_EQ((TRectF{0, 0, 4, 6}), ellipse.Bounds);
  EXPECT_EQ(Blue, ellipse.Color);
  EXPECT_EQ(TGpMatrix(1, 0, 0, 1, 10, 5), ellipse.Transform);
  EXPECT_TRUE(ellipse.Clipped);
  EXPECT_EQ(TRect(10, 5, 30, 25), ellipse.ClipBounds);
  EXPECT_EQ("DrawImage", g.Records()[2].Call);
}

}  // namespace
