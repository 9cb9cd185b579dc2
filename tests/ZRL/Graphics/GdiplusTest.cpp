/*
 * Checks the GDI+ style drawing layer by drawing into small in-memory bitmaps and comparing the
 * pixels that come out. One helper offers a bitmap through its device context, for the canvas
 * classes; the other wraps a premultiplied pixel buffer in an image, for the picture drawing
 * function. The first tests cover error codes, encoder lookup, the brush cache and the pen and
 * brush objects; the rest cover fills, outlines, gradients, nested painting, text and pictures.
 * Most expected pixels are worked out from the geometry or the premultiply table, and compared
 * exactly where the drawing allows it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Support/ExpectRaises.h"
#include "Support/Pixels.h"
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Gdiplus.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"

namespace {

// A 32-bit bitmap and its DC.
class TBitmapWithDC {
 public:
  TBitmapWithDC(int32_t AWidth, int32_t AHeight) : FBitmap(MakeOwned<TZRLBitmap>(AWidth, AHeight, pf32bit)) {}
  HDC DC() { return FBitmap->Canvas()->Handle(); }
  // Returns a snapshot of the whole bitmap, so later drawing does not alter it.
  TRGBColors Colors() {
    TRGBColors colors;
    zrGetBitmapColors(FBitmap.get(), colors);
    return colors;
  }
  // Pixels are stored row by row from the top. Each call copies the whole bitmap, which is fine at
  // these sizes.
  TRGBQuad At(int32_t X, int32_t Y) { return Colors()[Y * FBitmap->Width() + X]; }
  void Set(TRGBColors AColors) { zrSetBitmapColors(FBitmap.get(), AColors); }
  // The bounding box of the pixels that are not transparent; empty when all are.
  TRect InkBox() {
    const TRGBColors colors = Colors();
    const int32_t width = FBitmap->Width();
    // Starts inside out, so the first inked pixel sets all four sides. Right and Bottom are
    // exclusive: in a bitmap 4 wide, index 6 is x 2, y 1, and alone gives the box (2, 1, 3, 2).
    // With no ink the box stays inside out and counts as empty.
    TRect box(width, FBitmap->Height(), 0, 0);
    for (int32_t i = 0; i < static_cast<int32_t>(colors.size()); ++i)
      if (!(colors[i] == TRGBQuad{})) {
        box.Left = std::min(box.Left, i % width);
        box.Top = std::min(box.Top, i / width);
        box.Right = std::max(box.Right, i % width + 1);
        box.Bottom = std::max(box.Bottom, i / width + 1);
      }
    return box.IsEmpty() ? TRect() : box;
  }

 private:
  TOwned<TZRLBitmap> FBitmap;
};

// Premultiplied pixels with a canvas on them.
class TPixels {
 public:
  TPixels(int32_t AWidth, int32_t AHeight) : FPixels(AWidth, AHeight, TAlphaRepresentation::Premultiplied, u"") {
    // The image works on the buffer's own memory and not on a copy: pixels set through At show up
    // when the image is drawn, and drawing into the image shows up in At and Bytes.
    FImage = zrGdipCreateBitmap(AWidth, AHeight, FPixels.Bits(), TAlphaRepresentation::Premultiplied);
  }
  // Each call makes a new graphics object over the same pixels, so settings such as the
  // interpolation mode or the clip do not carry over between calls.
  TOwned<TGpGraphics> Graphics() {
    TOwned<TGpGraphics> g;
    zrGdipCheck(GpCreateFromImage(FImage, g));
    return g;
  }
  const TGpImage& Image() const { return FImage; }
  TRGBQuad& At(int32_t X, int32_t Y) { return reinterpret_cast<TRGBQuad*>(FPixels.Row(Y))[X]; }
  std::vector<uint8_t> Bytes() const { return {FPixels.Bits(), FPixels.Bits() + FPixels.ByteCount()}; }

 private:
  // Declared before the image, so it is destroyed after it; the image refers to this memory.
  TDecodedImage FPixels;
  TGpImage FImage;
};

TEST(Gdiplus, StatusCheckRaisesWithTheCode) {
  zrGdipCheck(TGpStatus::Ok);
  try {
    zrGdipCheck(TGpStatus::InvalidParameter);
    // Reached only if the failing status did not raise.
    FAIL();
  } catch (const EGdipException& e) {
    EXPECT_EQ(u"Invalid operation in GDI+ (Code: 2)", e.Message());
    EXPECT_EQ(TGpStatus::InvalidParameter, e.Status());
  }
  // A canvas made without a device context has nothing to draw on, so changing a setting raises
  // instead of being ignored.
  TOwned<TZRLGdiplusCanvas> none = MakeOwned<TZRLGdiplusCanvas>();
  ExpectRaises<EGdipException>([&] { none->SetInterpolationMode(imBilinear); },
                                u"Invalid operation in GDI+ (Code: 2)");
  ExpectRaises<EGdipException>([] { MakeOwned<TZRLGdiplusCanvas>(static_cast<HDC>(nullptr)); },
                               u"Invalid operation in GDI+ (Code: 2)");
  TBitmapWithDC layer(2, 2);
  TOwned<TZRLGdiplusCanvas> canvas = MakeOwned<TZRLGdiplusCanvas>(layer.DC());
  canvas->SetInterpolationMode(imNearestNeighbor);
  EXPECT_EQ(imNearestNeighbor, canvas->InterpolationMode());
  // A value the graphics object does not accept comes back as a bad status, which the canvas turns
  // into the same exception.
  ExpectRaises<EGdipException>([&] { canvas->SetInterpolationMode(static_cast<TGpInterpolationMode>(8)); },
                                u"Invalid operation in GDI+ (Code: 2)");
}

TEST(Gdiplus, EncoderLookupByMimeType) {
  const TImageCodec* codec = nullptr;
  // "image/jpg" is not the registered name, yet it must lead to the JPEG encoder, in whatever case
  // it is written.
  ASSERT_TRUE(zrGdipGetEncoderClsid(u"image/jpg", codec));
  EXPECT_EQ(MimeTypeJPEG, codec->MimeType);
  ASSERT_TRUE(zrGdipGetEncoderClsid(u"IMAGE/PNG", codec));
  EXPECT_EQ(MimeTypePNG, codec->MimeType);
  ASSERT_TRUE(zrGdipGetEncoderClsid(u"Image/JPG", codec));
  EXPECT_EQ(MimeTypeJPEG, codec->MimeType);
  EXPECT_FALSE(zrGdipGetEncoderClsid(u"image/gif", codec));  // read only
  // The pointer still held the JPEG codec from the lookup before; a failed lookup must clear it.
  EXPECT_EQ(nullptr, codec);
  // The start of a name is not enough for a match.
  EXPECT_FALSE(zrGdipGetEncoderClsid(u"image/jp", codec));
}

TEST(Gdiplus, BrushCacheEvictsTheOldestAndFreesItsBrush) {
  // Brushes cached by earlier drawing would shift the counts, so the cache is emptied before the
  // base count is taken.
  TZRLGdiplusSolidBrushCache::Flush();
  const int32_t before = TGpBrush::LiveCount();
  TGpSolidBrush* first = TZRLGdiplusSolidBrushCache::GetOrCreate(TAlphaColor{0xFF000000});
  EXPECT_EQ(TAlphaColor{0xFF000000}, first->Color());
  EXPECT_EQ(first, TZRLGdiplusSolidBrushCache::GetOrCreate(TAlphaColor{0xFF000000}));
  // Adds 511 colours to the first, which fills the cache to its 512 entries.
  for (uint32_t i = 1; i < 512; ++i) TZRLGdiplusSolidBrushCache::GetOrCreate(TAlphaColor{0xFF000000 + i});
  EXPECT_EQ(before + 512, TGpBrush::LiveCount());
  TGpSolidBrush* second = TZRLGdiplusSolidBrushCache::GetOrCreate(TAlphaColor{0xFF000001});
  // The 513th colour takes the first one's place; its brush is freed, not forgotten.
  TZRLGdiplusSolidBrushCache::GetOrCreate(TAlphaColor{0xFF000200});
  // One brush came and one went. The pointer in first is dead from here on and must not be
  // followed, while second has to stay valid.
  EXPECT_EQ(before + 512, TGpBrush::LiveCount());
  EXPECT_EQ(second, TZRLGdiplusSolidBrushCache::GetOrCreate(TAlphaColor{0xFF000001}));
  // The evicted colour gets a new brush, which pushes out another one. It is checked by colour and
  // not by address, since the freed address may be used again.
  TGpSolidBrush* again = TZRLGdiplusSolidBrushCache::GetOrCreate(TAlphaColor{0xFF000000});
  EXPECT_EQ(TAlphaColor{0xFF000000}, again->Color());
  EXPECT_EQ(before + 512, TGpBrush::LiveCount());
  TZRLGdiplusSolidBrushCache::Flush();
  EXPECT_EQ(before, TGpBrush::LiveCount());
}

TEST(Gdiplus, PenAndBrushKeepTheirHandlesInStep) {
  TOwned<TZRLGdiplusPen> pen = MakeOwned<TZRLGdiplusPen>();
  int32_t changes = 0;
  pen->OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
  TGpPen* handle = pen->Handle();
  // The handle is made on first use, and that must not look like an edit to a listener.
  EXPECT_EQ(0, changes);  // making the handle is no change
  EXPECT_EQ(TAlphaColor{0xFF000000}, handle->Color());
  pen->SetColor(TAlphaColor{0xFF102030});
  pen->SetStyle(gpsDashDot);
  // A negative width is stored as 0, which differs from the default and so counts as the third
  // change. Setting 0 after it changes nothing.
  pen->SetWidth(-3);
  pen->SetWidth(0);  // unchanged
  EXPECT_EQ(3, changes);
  // Edits are passed on to the existing handle, so a pointer taken earlier stays valid and up to
  // date.
  EXPECT_EQ(handle, pen->Handle());
  EXPECT_EQ(TAlphaColor{0xFF102030}, handle->Color());
  EXPECT_EQ(dsDashDot, handle->DashStyle());
  EXPECT_EQ(0.0f, handle->Width());

  TOwned<TZRLGdiplusBrush> brush = MakeOwned<TZRLGdiplusBrush>();
  brush->SetColor(TAlphaColor{0x80FFFFFF});
  EXPECT_EQ(TAlphaColor{0x80FFFFFF}, brush->Handle()->Color());
  brush->FreeHandle();
  EXPECT_FALSE(brush->HandleAllocated());
}

TEST(GdiplusCanvas, FillRectangleWithColourZeroClearsOnlyWhenCopying) {
  TBitmapWithDC layer(4, 1);
  layer.Set(TRGBColors(4, Px(10, 20, 30, 255)));
  TOwned<TZRLGdiplusCanvas> canvas = MakeOwned<TZRLGdiplusCanvas>(layer.DC());
  // Drawn over, a fully transparent colour leaves the pixels as they were; copied, it overwrites
  // them with zeros. Pixel 1 shows the first case, pixels 2 and 3 the second.
  canvas->FillRectangle(TAlphaColor{0}, TRect(0, 0, 2, 1), cmSourceOver);
  canvas->FillRectangle(TAlphaColor{0}, TRect(2, 0, 4, 1), cmSourceCopy);
  EXPECT_EQ(Px(10, 20, 30, 255), layer.At(1, 0));
  EXPECT_EQ(TRGBQuad{}, layer.At(2, 0));
  EXPECT_EQ(TRGBQuad{}, layer.At(3, 0));
  EXPECT_EQ(cmSourceOver, canvas->Handle()->CompositingMode());  // the mode was for the fill only
}

TEST(GdiplusCanvas, DrawRectangleOutlinesThePixelsInsideR) {
  TBitmapWithDC layer(12, 12);
  TOwned<TZRLGdiplusCanvas> canvas = MakeOwned<TZRLGdiplusCanvas>(layer.DC());
  // Right and bottom are exclusive, so the outline runs along rows and columns 0 and 9. The bitmap
  // is two pixels larger, so that a line drawn at 10 would be seen.
  canvas->DrawRectangle(TAlphaColor{0xFFFF0000}, TRect(0, 0, 10, 10));
  // Px takes blue, green, red and alpha in that order.
  const TRGBQuad red = Px(0, 0, 255, 255);
  for (int32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(red, layer.At(i, 0)) << i;
    EXPECT_EQ(red, layer.At(i, 9)) << i;
    EXPECT_EQ(red, layer.At(0, i)) << i;
    EXPECT_EQ(red, layer.At(9, i)) << i;
  }
  EXPECT_EQ(TRGBQuad{}, layer.At(10, 5));
  EXPECT_EQ(TRGBQuad{}, layer.At(5, 10));
  EXPECT_EQ(TRGBQuad{}, layer.At(5, 5));
}

TEST(GdiplusCanvas, GradientEndsLieOnTheGrownRectangle) {
  // Over R (0, 0, 10, 10) the gradient runs across (-1, -1, 11, 11): pixel 0's centre is 1/12 in,
  // pixel 9's 10/12; the backward diagonal goes from the top-right corner.
  const TAlphaColor from{0xFF000000}, to{0xFFF0F0F0};
  // The expected channel value at fraction T of the way from 0 to 240, rounded: 1/12 gives 20 and
  // 10/12 gives 200.
  auto at = [](double T) { return static_cast<int>(240 * T + 0.5); };
  struct TCase {
    TGpLinearGradientMode Mode;
    TPoint First, Last;
    double TFirst, TLast;
  };
  // A pixel is sampled at its whole coordinate, so pixel 9 lies (9 + 1) / 12 along. On the
  // backward diagonal x counts from the right, and the fraction is (1 - x + y) / 2: 0.125 at (9,
  // 0), which gives 30, and 0.875 at (0, 9), which gives 210.
  const TCase cases[] = {
      {gmHorizontal, {0, 5}, {9, 5}, 1.0 / 12, 10.0 / 12},
      {gmVertical, {5, 0}, {5, 9}, 1.0 / 12, 10.0 / 12},
      {gmForwardDiagonal, {0, 0}, {9, 9}, 1.0 / 12, 10.0 / 12},
      {gmBackwardDiagonal, {9, 0}, {0, 9}, (1 - 10.0 / 12 + 1.0 / 12) / 2, (1 - 1.0 / 12 + 10.0 / 12) / 2},
  };
  for (const TCase& c : cases) {
    TBitmapWithDC layer(10, 10);
    TOwned<TZRLGdiplusCanvas> canvas = MakeOwned<TZRLGdiplusCanvas>(layer.DC());
    canvas->FillRectangleByGradient(from, to, TRect(0, 0, 10, 10), c.Mode);
    const TRGBQuad first = layer.At(c.First.X, c.First.Y), last = layer.At(c.Last.X, c.Last.Y);
    // Two steps either way leave room for rounding in the gradient.
    EXPECT_NEAR(at(c.TFirst), first.rgbRed, 2) << int(c.Mode);
    EXPECT_NEAR(at(c.TLast), last.rgbRed, 2) << int(c.Mode);
    EXPECT_EQ(255, first.rgbReserved);
  }
}

TEST(GdiplusPaintCanvas, NestedPaintsRestoreInOrder) {
  TOwned<TZRLGdiplusPaintCanvas> canvas = MakeOwned<TZRLGdiplusPaintCanvas>();
  // Ending a paint that was never begun does nothing; the same is tried again once both paints are
  // over.
  canvas->EndPaint();
  EXPECT_EQ(nullptr, canvas->Handle());
  TBitmapWithDC outer(2, 1), inner(2, 1);
  canvas->BeginPaint(outer.DC());
  TGpGraphics* outerGraphics = canvas->Handle();
  canvas->BeginPaint(inner.DC());
  canvas->FillRectangle(TAlphaColor{0xFFFFFFFF}, TRect(0, 0, 1, 1));
  canvas->EndPaint();
  // The outer graphics object itself comes back, not a new one on the same device context.
  EXPECT_EQ(outerGraphics, canvas->Handle());
  canvas->FillRectangle(TAlphaColor{0xFFFFFFFF}, TRect(1, 0, 2, 1));
  canvas->EndPaint();
  EXPECT_EQ(nullptr, canvas->Handle());
  canvas->EndPaint();
  EXPECT_EQ(nullptr, canvas->Handle());
  // The inner fill went to pixel 0 and the outer to pixel 1, so a fill that reached the wrong
  // bitmap would show in one of these four checks.
  EXPECT_EQ(Px(255, 255, 255, 255), inner.At(0, 0));
  EXPECT_EQ(TRGBQuad{}, inner.At(1, 0));
  EXPECT_EQ(Px(255, 255, 255, 255), outer.At(1, 0));
  EXPECT_EQ(TRGBQuad{}, outer.At(0, 0));
}

// Tahoma (DejaVu Sans) at 13 pixels in red.
TOwned<TFont> RedFont() {
  TOwned<TFont> font = MakeOwned<TFont>();
  font->SetName(u"Tahoma");
  font->SetHeight(-13);
  // TColor keeps red in its low byte, unlike TAlphaColor, where opaque red is 0xFFFF0000.
  font->SetColor(TColor{0x0000FF});
  return font;
}

TEST(GdiplusCanvas, TextOutPlacesTheTextInsideRForEachAlignment) {
  const TOwned<TFont> font = RedFont();
  TSize extent;
  // The measured size of the text, not the box of its ink, decides how much room is left for
  // alignment.
  zrTextSize(font.get(), u"Hq", 1, 2, extent);
  const TRect R(10, 6, 70, 36);
  const TAlignment horizontal[] = {taLeftJustify, taCenter, taRightJustify};
  const TVerticalAlignment vertical[] = {taAlignTop, taVerticalCenter, taAlignBottom};
  // Where each alignment moves the text from the top-left: the free room, none, half or all of it.
  const int32_t shiftX[] = {0, (R.Width() - extent.cx) / 2, R.Width() - extent.cx};
  const int32_t shiftY[] = {0, (R.Height() - extent.cy) / 2, R.Height() - extent.cy};
  TRect topLeft;
  for (int32_t v = 0; v < 3; ++v)
    for (int32_t h = 0; h < 3; ++h) {
      TBitmapWithDC layer(80, 42);
      TOwned<TZRLGdiplusCanvas> canvas = MakeOwned<TZRLGdiplusCanvas>(layer.DC());
      canvas->TextOut(u"Hq", R, font.get(), horizontal[h], vertical[v], false, TAlphaColorHelper::Default,
                      trhAntiAlias);
      const TRect ink = layer.InkBox();
      ASSERT_FALSE(ink.IsEmpty()) << h << v;
      EXPECT_TRUE(ink.Left >= R.Left && ink.Top >= R.Top && ink.Right <= R.Right && ink.Bottom <= R.Bottom) << h << v;
      // The loops begin with left and top, so this reference is set before any other alignment is
      // compared with it.
      if (h == 0 && v == 0) topLeft = ink;
      // The ink must move by whole pixels and keep its size, so all nine cases have to render the
      // glyphs alike.
      EXPECT_EQ(TRect(topLeft.Left + shiftX[h], topLeft.Top + shiftY[v], topLeft.Right + shiftX[h],
                      topLeft.Bottom + shiftY[v]),
                ink)
          << h << v;
      // Default is the font's colour: every pixel is red at some coverage.
      for (const TRGBQuad& q : layer.Colors())
        EXPECT_TRUE(q.rgbBlue == 0 && q.rgbGreen == 0 && q.rgbRed == q.rgbReserved);
    }
  // The reference itself has to sit near the corner of R, or all nine cases could be off by the
  // same amount unnoticed.
  EXPECT_LE(topLeft.Left - R.Left, 2);
  EXPECT_LE(topLeft.Top - R.Top, extent.cy / 2);
}

TEST(GdiplusCanvas, TextOutColourAndRenderingHint) {
  const TOwned<TFont> font = RedFont();
  // The single-bit hints draw whole pixels of the colour, the others blend the glyphs' edges.
  TBitmapWithDC aliased(60, 20);
  TOwned<TZRLGdiplusCanvas> canvas = MakeOwned<TZRLGdiplusCanvas>(aliased.DC());
  canvas->TextOut(u"Hq", TRect(0, 0, 60, 20), font.get(), taLeftJustify, taAlignTop, false, TAlphaColorHelper::Default,
                  trhSingleBitPerPixel);
  EXPECT_EQ(trhSingleBitPerPixel, canvas->Handle()->TextRenderingHint());  // kept after the call
  int32_t inked = 0;
  for (const TRGBQuad& q : aliased.Colors())
    if (!(q == TRGBQuad{})) {
      // The font's red at full opacity, with no blended edge.
      EXPECT_EQ(Px(0, 0, 255, 255), q);
      ++inked;
    }
  EXPECT_GT(inked, 10);

  TBitmapWithDC smooth(60, 20);
  canvas = MakeOwned<TZRLGdiplusCanvas>(smooth.DC());
  // A colour passed in takes the place of the font's red: only green and alpha may be set, and
  // they are equal because the pixels are premultiplied.
  canvas->TextOut(u"Hq", TRect(0, 0, 60, 20), font.get(), taLeftJustify, taAlignTop, false, TAlphaColor{0xFF00FF00},
                  trhClearTypeGridFit);
  int32_t partial = 0;
  for (const TRGBQuad& q : smooth.Colors()) {
    EXPECT_TRUE(q.rgbBlue == 0 && q.rgbRed == 0 && q.rgbGreen == q.rgbReserved);
    if (q.rgbReserved > 0 && q.rgbReserved < 255) ++partial;
  }
  // Some pixels must be partly covered, which shows that the smooth hint took effect.
  EXPECT_GT(partial, 0);

  // Nothing for an empty rectangle or text.
  TBitmapWithDC none(20, 20);
  canvas = MakeOwned<TZRLGdiplusCanvas>(none.DC());
  canvas->TextOut(u"Hq", TRect(0, 0, 0, 20), font.get(), taLeftJustify, taAlignTop, false, TAlphaColorHelper::Default,
                  trhAntiAlias);
  canvas->TextOut(u"", TRect(0, 0, 20, 20), font.get(), taLeftJustify, taAlignTop, false, TAlphaColorHelper::Default,
                  trhAntiAlias);
  EXPECT_TRUE(none.InkBox().IsEmpty());
}

TEST(GdiplusCanvas, TextOutWrapsOnlyWhenAskedAndStaysInR) {
  const TOwned<TFont> font = RedFont();
  TSize extent;
  zrTextSize(font.get(), u"Hq", 1, 2, extent);
  const TRect R(2, 2, 40, 70);
  auto inkOf = [&](bool AWordWrap) {
    // The layer is larger than R on the right and at the bottom, so text that ran over would leave
    // ink there.
    TBitmapWithDC layer(60, 80);
    TOwned<TZRLGdiplusCanvas> canvas = MakeOwned<TZRLGdiplusCanvas>(layer.DC());
    canvas->TextOut(u"Hq Hq Hq Hq", R, font.get(), taLeftJustify, taAlignTop, AWordWrap, TAlphaColorHelper::Default,
                    trhAntiAlias);
    return layer.InkBox();
  };
  const TRect oneLine = inkOf(false), wrapped = inkOf(true);
  TSize whole;
  zrTextSize(font.get(), u"Hq Hq Hq Hq", 1, 11, whole);
  // Makes sure the line really is too long for R; otherwise the checks on cutting and wrapping
  // would prove nothing.
  ASSERT_GT(whole.cx, R.Width() + 20);
  EXPECT_LE(oneLine.Height(), extent.cy);
  EXPECT_LE(oneLine.Right, R.Right);  // cut at R's edge
  // Ink taller than two lines means that the text was broken into at least three.
  EXPECT_GT(wrapped.Height(), 2 * extent.cy);
  EXPECT_LE(wrapped.Right, R.Right);
  EXPECT_GE(wrapped.Top, R.Top);
}

// A 3 x 2 picture of half-transparent premultiplied pixels, each different.
TPixels Source() {
  TPixels p(3, 2);
  // The values run 7, 26, 45, 64, 83, 102. They stay below the alpha of 200, as premultiplied
  // channels must, and the different divisors below would expose swapped channels.
  uint8_t v = 7;
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x, v += 19) p.At(x, y) = Px(v, uint8_t(v / 2), uint8_t(v / 3), 200);
  return p;
}

TEST(GdipDrawImage, AlphaScalesEveryPremultipliedByte) {
  TPixels source = Source();
  for (uint8_t alpha : {uint8_t{0}, uint8_t{77}, uint8_t{128}, uint8_t{255}}) {
    TPixels dest(3, 2);
    // The destination starts out as zeros, so what ends up there is the scaled source alone.
    zrGdipDrawImage(dest.Graphics().get(), source.Image(), TRect(0, 0, 3, 2), TRect(0, 0, 3, 2), false, alpha);
    const std::vector<uint8_t> in = source.Bytes(), out = dest.Bytes();
    // The table is indexed by alpha * 256 + value. The alpha byte is scaled like the colours,
    // which keeps the result premultiplied.
    for (size_t i = 0; i < in.size(); ++i)
      EXPECT_EQ(TZRLColors::PremultiplyTable()[alpha * 256 + in[i]], out[i]) << int(alpha) << " byte " << i;
  }
}

TEST(GdipDrawImage, TextureAndTileByTileGiveTheSamePixels) {
  TPixels source = Source();
  // The 2 x 2 tile repeats over an area of 8 x 5, so the last row of tiles is cut in half.
  const TRect dest(1, 1, 9, 6), tile(1, 0, 3, 2);
  TPixels textured(10, 7), tiled(10, 7);
  zrGdipDrawImage(textured.Graphics().get(), source.Image(), dest, tile, true, 255);
  zrGdipDrawImage(tiled.Graphics().get(), source.Image(), dest, tile, true, 128);  // with attributes: tile by tile
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      const TRGBQuad t = textured.At(x, y);
      const bool inside = x >= 1 && x < 9 && y >= 1 && y < 6;
      // Tiling starts at the corner of the destination, not at the bitmap's origin: pixel (4, 5)
      // shows source pixel (1 + 3 % 2, 4 % 2) = (2, 0).
      EXPECT_EQ(inside ? source.At(1 + (x - 1) % 2, (y - 1) % 2) : TRGBQuad{}, t) << x << "," << y;
      // Row 128 of the table. The tiled result must equal the textured one scaled by it, which
      // ties the two ways of drawing together pixel by pixel.
      const uint8_t* pt = TZRLColors::PremultiplyTable() + 128 * 256;
      EXPECT_EQ(Px(pt[t.rgbBlue], pt[t.rgbGreen], pt[t.rgbRed], pt[t.rgbReserved]), tiled.At(x, y)) << x << "," << y;
    }
}

TEST(GdipDrawImage, StretchedPicturesKeepTheirEdges) {
  // Two opaque columns, red and blue, grown ten times bilinearly: no pixel fades into transparency.
  TPixels source(2, 2);
  source.At(0, 0) = source.At(0, 1) = Px(0, 0, 255, 255);
  source.At(1, 0) = source.At(1, 1) = Px(255, 0, 0, 255);
  TPixels dest(20, 20);
  zrGdipDrawImage(dest.Graphics().get(), source.Image(), TRect(0, 0, 20, 20), TRect(0, 0, 2, 2), false, 255);
  // Sampling past the source's border would mix in transparent pixels and lower the alpha along
  // the edges.
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(255, dest.At(x, y).rgbReserved) << x << "," << y;
  EXPECT_EQ(Px(0, 0, 255, 255), dest.At(0, 10));
  EXPECT_EQ(Px(255, 0, 0, 255), dest.At(19, 10));
  // Nearest neighbour shows the whole source: the last column and row are drawn too.
  TPixels nearest(6, 6);
  TOwned<TGpGraphics> g = nearest.Graphics();
  g->SetInterpolationMode(imNearestNeighbor);
  TPixels strip = Source();
  zrGdipDrawImage(g.get(), strip.Image(), TRect(0, 0, 6, 6), TRect(0, 0, 3, 2), false, 255);
  // Growing 3 x 2 to 6 x 6 makes each source pixel 2 wide and 3 high, so (5, 5) falls in (2, 1)
  // and (4, 0) in (2, 0).
  EXPECT_EQ(strip.At(2, 1), nearest.At(5, 5));
  EXPECT_EQ(strip.At(2, 0), nearest.At(4, 0));
}

TEST(GdipDrawImage, NothingForEmptyRectanglesOrOutsideTheClip) {
  TPixels source = Source();
  TPixels dest(4, 4);
  TOwned<TGpGraphics> g = dest.Graphics();
  zrGdipDrawImage(g.get(), source.Image(), TRect(0, 0, 0, 4), TRect(0, 0, 3, 2), false, 255);
  // A tile without height could never fill the destination by repetition, so it has to be caught
  // before tiling begins.
  zrGdipDrawImage(g.get(), source.Image(), TRect(0, 0, 4, 4), TRect(0, 0, 3, 0), true, 255);
  // Only the top-left pixel may be drawn from here on, and the last picture lies wholly outside
  // it.
  g->IntersectClip(TRectF{0, 0, 1, 1});
  zrGdipDrawImage(g.get(), source.Image(), TRect(2, 2, 4, 4), TRect(0, 0, 3, 2), false, 255);
  // 4 x 4 pixels of 4 bytes, all still zero.
  EXPECT_EQ(std::vector<uint8_t>(64, 0), dest.Bytes());
}

}  // namespace
