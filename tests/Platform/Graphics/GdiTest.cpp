/*
 * Exercises a GDI-style drawing layer: object lifetimes, regions, clips, saved states, fills,
 * shapes and blits. Most tests draw through the DC of a small TSurface and then read its pixels
 * directly; a new surface reads as all zero bytes, so whatever differs was painted. Colours go in
 * as RGB values and come out as blue, green, red and alpha, with the colours premultiplied. An
 * object is normally replaced in its DC before it is deleted, and a deletion that comes earlier is
 * put off until nothing holds the object.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Exceptions.h"
#include "Support/Pixels.h"
#include "TestSurface.h"

namespace {

// FillRect takes the brush as an argument, so nothing has to be selected or put back around the
// fill.
void FillSolid(HDC ADC, const TRect& R, TColor AColor) {
  HBRUSH brush = CreateSolidBrush(AColor);
  FillRect(ADC, R, brush);
  DeleteObject(brush);
}

TEST(GdiObjects, DeletingASelectedObjectWaitsForItsDeselection) {
  TSurface s(4, 4);
  HBRUSH red = CreateSolidBrush(clRed);
  HGDIOBJ old = SelectObject(s.DC(), red);
  // A new DC starts out with the stock white brush.
  EXPECT_EQ(GetStockObject(WHITE_BRUSH), old);
  EXPECT_TRUE(DeleteObject(red));
  // Still usable while selected, and answered back when replaced.
  EXPECT_EQ(OBJ_BRUSH, GetObjectType(GetCurrentObject(s.DC(), OBJ_BRUSH)));
  EXPECT_TRUE(PatBlt(s.DC(), 0, 0, 1, 1, PATCOPY));
  EXPECT_EQ(Px(0, 0, 255, 255), s.At(0, 0));
  // Only the handle's value is compared. This call also lets go of the brush, so the deletion put
  // off above can take place.
  EXPECT_EQ(red, SelectObject(s.DC(), old));
  // Saved states hold their objects too.
  HPEN pen = CreatePen(PS_SOLID, 1, clBlue);
  SelectObject(s.DC(), pen);
  SaveDC(s.DC());
  SelectObject(s.DC(), GetStockObject(BLACK_PEN));
  DeleteObject(pen);
  // At this point only the saved state holds the pen. Level -1 means the most recently saved
  // state, and restoring it selects the pen again.
  RestoreDC(s.DC(), -1);
  EXPECT_EQ(pen, GetCurrentObject(s.DC(), OBJ_PEN));
  // Replacing the pen once more gives up its last use.
  SelectObject(s.DC(), GetStockObject(BLACK_PEN));
  EXPECT_FALSE(DeleteObject(nullptr));
}

TEST(GdiObjects, DibSectionsDescribeThemselvesAndDeviceBitmapsKeepTheirPixels) {
  HBITMAP ddb = CreateCompatibleBitmap(nullptr, 3, 2);
  DIBSECTION ds;
  // GetObject returns the number of bytes it filled in: just a BITMAP for a device bitmap, which
  // has no bits to point at, but a whole DIBSECTION for the surface's bitmap further down.
  EXPECT_EQ(static_cast<int32_t>(sizeof(BITMAP)), GetObject(ddb, sizeof(ds), &ds));
  EXPECT_EQ(nullptr, ds.dsBm.bmBits);
  EXPECT_EQ(3, ds.dsBm.bmWidth);
  // Three pixels of four bytes each.
  EXPECT_EQ(12, ds.dsBm.bmWidthBytes);

  // Written bottom-up, read top-down: the rows swap.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 3;
  // A positive height means the first row in memory is the bottom one, so up[0] to up[2] land in
  // row 1. Read back with height -2, top row first, they come out as down[3] to down[5].
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biBitCount = 32;
  std::vector<TRGBQuad> up{Px(1, 1, 1, 1), Px(2, 2, 2, 2), Px(3, 3, 3, 3),
                           Px(4, 4, 4, 4), Px(5, 5, 5, 5), Px(6, 6, 6, 6)};
  EXPECT_EQ(2, SetDIBits(nullptr, ddb, 0, 2, up.data(), &info, DIB_RGB_COLORS));
  info.bmiHeader.biHeight = -2;
  std::vector<TRGBQuad> down(6);
  EXPECT_EQ(2, GetDIBits(nullptr, ddb, 0, 2, down.data(), &info, DIB_RGB_COLORS));
  EXPECT_EQ((std::vector<TRGBQuad>{up[3], up[4], up[5], up[0], up[1], up[2]}), down);

  // An opaque bitmap reads alpha 255 whatever was written or drawn.
  SetBitmapOpaque(ddb, true);
  SetDIBits(nullptr, ddb, 0, 2, up.data(), &info, DIB_RGB_COLORS);
  GetDIBits(nullptr, ddb, 0, 2, down.data(), &info, DIB_RGB_COLORS);
  for (const TRGBQuad& q : down) EXPECT_EQ(255, q.rgbReserved);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ddb);
  FillRect(dc, TRect(0, 0, 3, 2), GetStockObject(BLACK_BRUSH));
  GetDIBits(dc, ddb, 0, 2, down.data(), &info, DIB_RGB_COLORS);
  // The stock black brush otherwise writes alpha 0 as well, so the 255 here comes from the opaque
  // setting. Element 4 is the middle pixel of the second row.
  EXPECT_EQ(Px(0, 0, 0, 255), down[4]);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(ddb);

  TSurface s(5, 4);
  ASSERT_EQ(static_cast<int32_t>(sizeof(DIBSECTION)), GetObject(s.Bitmap(), sizeof(ds), &ds));
  // The bits pointer leads to the very pixels that At reads, and the negative height says that
  // they run from the top down.
  EXPECT_EQ(&s.At(0, 0), ds.dsBm.bmBits);
  EXPECT_EQ(-4, ds.dsBmih.biHeight);
  EXPECT_EQ(32, ds.dsBmih.biBitCount);
  EXPECT_EQ(nullptr, CreateCompatibleBitmap(nullptr, -1, 2));
}

TEST(GdiRegions, CombineOffsetAndQuery) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  TRect box;
  // Kind is expected twice, from the combining call and from GetRgnBox. Inside and Outside are
  // probe points, needed because different shapes can share one bounding box.
  struct TCase {
    int32_t Mode;
    int32_t Kind;
    TRect Box;
    TPoint Inside, Outside;
  };
  // The two squares overlap in (5, 5) to (10, 10). Point (7, 7) lies in that overlap, so AND keeps
  // it while XOR and DIFF drop it; (12, 2) is in neither square yet within the box of their union.
  // Right and bottom edges are exclusive, so (10, 10) is outside the copy of a.
  const TCase cases[] = {
      {RGN_AND, SIMPLEREGION, TRect(5, 5, 10, 10), TPoint(7, 7), TPoint(2, 2)},
      {RGN_OR, COMPLEXREGION, TRect(0, 0, 15, 15), TPoint(12, 12), TPoint(12, 2)},
      {RGN_XOR, COMPLEXREGION, TRect(0, 0, 15, 15), TPoint(2, 2), TPoint(7, 7)},
      {RGN_DIFF, COMPLEXREGION, TRect(0, 0, 10, 10), TPoint(2, 7), TPoint(7, 7)},
      {RGN_COPY, SIMPLEREGION, TRect(0, 0, 10, 10), TPoint(9, 9), TPoint(10, 10)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    EXPECT_EQ(c.Kind, CombineRgn(r, a, b, c.Mode));
    EXPECT_EQ(c.Kind, GetRgnBox(r, box));
    EXPECT_EQ(c.Box, box);
    EXPECT_TRUE(PtInRegion(r, c.Inside.X, c.Inside.Y));
    EXPECT_FALSE(PtInRegion(r, c.Outside.X, c.Outside.Y));
  }
  // The destination may be a source.
  EXPECT_EQ(SIMPLEREGION, CombineRgn(a, a, b, RGN_AND));
  // After the AND, a is (5, 5) to (10, 10), so the shift brings it to the origin.
  EXPECT_EQ(SIMPLEREGION, OffsetRgn(a, -5, -5));
  GetRgnBox(a, box);
  EXPECT_EQ(TRect(0, 0, 5, 5), box);
  // One shared pixel, (4, 4), is enough. The next rectangle starts at x = 5, just past the
  // exclusive right edge, so touching does not count.
  EXPECT_TRUE(RectInRegion(a, TRect(4, 4, 20, 20)));
  EXPECT_FALSE(RectInRegion(a, TRect(5, 0, 20, 20)));
  EXPECT_TRUE(SetRectRgn(a, 0, 0, 0, 0));
  // An empty region is a valid one with an all-zero box, whereas a null source handle makes
  // CombineRgn report an error.
  EXPECT_EQ(NULLREGION, GetRgnBox(a, box));
  EXPECT_EQ(TRect(), box);
  EXPECT_EQ(RGN_ERROR, CombineRgn(r, a, nullptr, RGN_OR));
  for (HRGN h : {a, b, r}) DeleteObject(h);
}

TEST(GdiClip, NoClipDiffersFromAnEmptyClip) {
  TSurface s(8, 8);
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  // The answer is 0 when the DC has no clip and 1 when it has one, even an empty one. Without a
  // clip, the box is the whole surface.
  EXPECT_EQ(0, GetClipRgn(s.DC(), rgn));
  TRect box;
  EXPECT_EQ(SIMPLEREGION, GetClipBox(s.DC(), box));
  EXPECT_EQ(TRect(0, 0, 8, 8), box);

  // An empty region as the clip lets nothing through; null, further down, removes the clip and so
  // lets everything through again.
  EXPECT_EQ(NULLREGION, SelectClipRgn(s.DC(), rgn));
  EXPECT_EQ(1, GetClipRgn(s.DC(), rgn));
  EXPECT_EQ(NULLREGION, GetClipBox(s.DC(), box));
  EXPECT_FALSE(RectVisible(s.DC(), TRect(0, 0, 8, 8)));
  FillSolid(s.DC(), TRect(0, 0, 8, 8), clRed);
  EXPECT_EQ(TRGBQuad{}, s.At(3, 3));

  SelectClipRgn(s.DC(), nullptr);
  EXPECT_EQ(0, GetClipRgn(s.DC(), rgn));
  DeleteObject(rgn);
}

TEST(GdiClip, RectanglesAreLogicalAndTheClipDevice) {
  TSurface s(10, 10);
  SetWindowOrgEx(s.DC(), -2, -2, nullptr);  // logical (0, 0) is device (2, 2)
  // Device is logical minus the window origin, so (0, 0) to (4, 4) becomes (2, 2) to (6, 6).
  // GetClipRgn hands back those device coordinates.
  EXPECT_EQ(SIMPLEREGION, IntersectClipRect(s.DC(), 0, 0, 4, 4));
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(1, GetClipRgn(s.DC(), rgn));
  TRect box;
  GetRgnBox(rgn, box);
  EXPECT_EQ(TRect(2, 2, 6, 6), box);
  EXPECT_EQ(COMPLEXREGION, ExcludeClipRect(s.DC(), 1, 1, 2, 2));
  GetClipBox(s.DC(), box);
  // GetClipBox answers in logical coordinates, unlike GetClipRgn, and a hole inside the clip does
  // not shrink the box.
  EXPECT_EQ(TRect(0, 0, 4, 4), box);
  EXPECT_FALSE(RectVisible(s.DC(), TRect(1, 1, 2, 2)));
  // Most of this rectangle lies outside the clip, but pixel (3, 3) gets through, and that is
  // enough.
  EXPECT_TRUE(RectVisible(s.DC(), TRect(3, 3, 9, 9)));
  // In device terms this covers the whole surface, so the clip alone shapes the picture. The hole
  // at logical (1, 1) shows up at device (3, 3).
  FillSolid(s.DC(), TRect(-2, -2, 8, 8), clWhite);
  EXPECT_EQ(
      "..........\n"
      "..........\n"
      "..####....\n"
      "..#.##....\n"
      "..####....\n"
      "..####....\n"
      "..........\n",
      s.Mask(TRect(0, 0, 10, 7), TRGBQuad{}));

  // Without a clip, excluding leaves the picture less the rectangle.
  SelectClipRgn(s.DC(), nullptr);
  SetWindowOrgEx(s.DC(), 0, 0, nullptr);
  ExcludeClipRect(s.DC(), 0, 0, 10, 5);
  GetClipBox(s.DC(), box);
  EXPECT_EQ(TRect(0, 5, 10, 10), box);
  DeleteObject(rgn);
}

TEST(GdiClip, SaveAndRestoreTheWholeState) {
  TSurface s(4, 4);
  HBRUSH brush = CreateSolidBrush(clRed);
  const int32_t level = SaveDC(s.DC());
  EXPECT_EQ(1, level);
  // Each setting is moved off its initial value, so that one the restore forgets shows up in the
  // checks below.
  IntersectClipRect(s.DC(), 0, 0, 1, 1);
  SetWindowOrgEx(s.DC(), 3, 4, nullptr);
  SetBrushOrgEx(s.DC(), 1, 2, nullptr);
  SelectObject(s.DC(), brush);
  SetTextColor(s.DC(), clBlue);
  SetBkMode(s.DC(), TRANSPARENT);
  SetStretchBltMode(s.DC(), HALFTONE);
  // A second state goes on top of the first. Restoring level 1 discards this one too, which is why
  // the next RestoreDC finds nothing.
  SaveDC(s.DC());
  SelectClipRgn(s.DC(), nullptr);
  EXPECT_TRUE(RestoreDC(s.DC(), level));
  EXPECT_FALSE(RestoreDC(s.DC(), -1));  // nothing saved any more
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(0, GetClipRgn(s.DC(), rgn));
  TPoint org;
  GetWindowOrgEx(s.DC(), &org);
  EXPECT_EQ(TPoint(0, 0), org);
  GetBrushOrgEx(s.DC(), &org);
  EXPECT_EQ(TPoint(0, 0), org);
  EXPECT_EQ(GetStockObject(WHITE_BRUSH), GetCurrentObject(s.DC(), OBJ_BRUSH));
  EXPECT_EQ(clBlack, GetTextColor(s.DC()));
  EXPECT_EQ(OPAQUE, GetBkMode(s.DC()));
  EXPECT_EQ(BLACKONWHITE, GetStretchBltMode(s.DC()));
  DeleteObject(rgn);
  // The restore has deselected the brush and dropped the second state that held it.
  DeleteObject(brush);
}

TEST(GdiObjects, DibSectionsOnLentPixelsDrawThereAndGiveThemBackWhenGone) {
  // Pixel (x, y) is element y * 3 + x, as the rows follow each other without padding.
  alignas(16) TRGBQuad pixels[3 * 2] = {};
  int released = 0;
  HBITMAP lent = CreateDIBSectionOn(3, 2, reinterpret_cast<uint8_t*>(pixels), [&released] { ++released; });
  ASSERT_NE(lent, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, lent);
  FillSolid(dc, TRect(1, 1, 3, 2), RGB(10, 20, 30));
  // This is pixel (2, 1), the last one in the filled rectangle; pixels[3] is (0, 1), just left of
  // it.
  EXPECT_EQ(Px(30, 20, 10, 255), pixels[3 + 2]);
  EXPECT_EQ(TRGBQuad{}, pixels[3]);
  // Still selected: deleting waits for the DC to let go, and only then are the pixels given back.
  DeleteObject(lent);
  EXPECT_EQ(released, 0);
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_EQ(released, 1);
  // A size no bitmap may have gives the pixels back at once.
  EXPECT_EQ(CreateDIBSectionOn(0, 2, reinterpret_cast<uint8_t*>(pixels), [&released] { ++released; }), nullptr);
  // The callback runs even if no bitmap is made, so the caller need not give the pixels back
  // itself after a failure.
  EXPECT_EQ(released, 2);
}

TEST(GdiDrawing, FillsWritePremultipliedPixelsAndTheBlackBrushClears) {
  TSurface s(4, 1);
  // Starting from a nonzero value tells a cleared pixel, which turns to zero, from one that the
  // null brush leaves alone.
  s.Fill(Px(9, 9, 9, 9), 4);
  FillSolid(s.DC(), TRect(0, 0, 2, 1), RGB(10, 20, 30));
  // Black from the stock brush is zero in all four bytes, alpha included, while a brush made by
  // CreateSolidBrush writes alpha 255.
  FillRect(s.DC(), TRect(2, 0, 3, 1), GetStockObject(BLACK_BRUSH));
  FillRect(s.DC(), TRect(3, 0, 4, 1), GetStockObject(NULL_BRUSH));
  EXPECT_EQ(Px(30, 20, 10, 255), s.At(1, 0));
  EXPECT_EQ(TRGBQuad{}, s.At(2, 0));
  EXPECT_EQ(Px(9, 9, 9, 9), s.At(3, 0));
}

TEST(GdiDrawing, SolidFillsCoverExactlyTheirRectangleAtEveryOffsetAndWidth) {
  // Widths around the fill's blocks of four pixels, from every offset within a block.
  for (int32_t left = 0; left < 5; ++left) {
    // Width 0 must paint nothing. The furthest fill ends at 4 + 13 = 17, which leaves spare
    // columns where an overrun would show; row 0 does the same for a fill that strays upwards.
    for (int32_t width = 0; width <= 13; ++width) {
      TSurface s(20, 2);
      FillSolid(s.DC(), TRect(0, 0, 20, 2), clWhite);
      FillSolid(s.DC(), TRect(left, 1, left + width, 2), clRed);
      for (int32_t x = 0; x < 20; ++x) {
        ASSERT_EQ(Px(255, 255, 255, 255), s.At(x, 0)) << left << " " << width << " " << x;
        const bool inside = x >= left && x < left + width;
        ASSERT_EQ(inside ? Px(0, 0, 255, 255) : Px(255, 255, 255, 255), s.At(x, 1)) << left << " " << width << " " << x;
      }
    }
  }
}

TEST(GdiDrawing, PatternFillsStayAnchoredToTheBrushOriginInDeviceCoordinates) {
  HBITMAP tile = CreateCompatibleBitmap(nullptr, 2, 1);
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = -1;
  info.bmiHeader.biBitCount = 32;
  const TRGBQuad pattern[2] = {Px(0, 0, 255, 255), Px(255, 0, 0, 255)};
  SetDIBits(nullptr, tile, 0, 1, pattern, &info, DIB_RGB_COLORS);
  HBRUSH brush = CreatePatternBrush(tile);
  DeleteObject(tile);  // the brush keeps its own copy

  TSurface s(6, 1);
  FillRect(s.DC(), TRect(0, 0, 3, 1), brush);
  // Moving the window origin does not shift the pattern: it is the brush origin that anchors it.
  SetWindowOrgEx(s.DC(), 7, 0, nullptr);
  // With the window origin at 7, logical 10 to 13 is device 3 to 6, right after the first fill.
  // Device pixel 3 must take pattern[1]; a pattern tied to the rectangle or to logical coordinates
  // would begin with pattern[0] there.
  FillRect(s.DC(), TRect(10, 0, 13, 1), brush);
  for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(pattern[x % 2], s.At(x, 0)) << x;
  // The origin marks where pattern[0] falls, now device x = 1, so x = 0 takes pattern[1].
  SetBrushOrgEx(s.DC(), 1, 0, nullptr);
  FillRect(s.DC(), TRect(7, 0, 13, 1), brush);
  for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(pattern[(x + 1) % 2], s.At(x, 0)) << x;
  DeleteObject(brush);
}

TEST(GdiGuards, APatternBrushOfAFillThatRaisesIsDeletedAndTheDCGetsItsBrushBack) {
  HBITMAP tile = CreateCompatibleBitmap(nullptr, 2, 2);
  TSurface s(4, 4);
  const HGDIOBJ before = GetCurrentObject(s.DC(), OBJ_BRUSH);
  // Carries the handle's value out of the block for comparison only. On the throw the guards
  // unwind in reverse order: the DC gets its old brush back first, and then the pattern brush, no
  // longer selected, is deleted.
  HBRUSH used = nullptr;
  // The brush left behind would be a leak the sanitizer's check reports when the program ends.
  EXPECT_THROW(
      {
        const TGdiHandle<HBRUSH> brush(CreatePatternBrush(tile));
        const TSelectGuard select(s.DC(), brush.Get());
        used = brush.Get();
        EXPECT_EQ(used, GetCurrentObject(s.DC(), OBJ_BRUSH));
        FillRect(s.DC(), TRect(0, 0, 4, 4), brush.Get());
        throw EAbort(u"fill failed");
      },
      EAbort);
  EXPECT_NE(used, nullptr);
  EXPECT_EQ(before, GetCurrentObject(s.DC(), OBJ_BRUSH));
  // Released, the handle is the caller's to delete.
  TGdiHandle<HBRUSH> kept(CreateSolidBrush(clRed));
  // Release empties the guard, so its destructor does not delete the brush a second time.
  HBRUSH released = kept.Release();
  EXPECT_FALSE(kept);
  EXPECT_TRUE(DeleteObject(released));
  DeleteObject(tile);
}

TEST(GdiDrawing, ShapesStayInsideTheirRectangles) {
  TSurface s(12, 10);
  HPEN pen = CreatePen(PS_SOLID, 1, clRed);
  HGDIOBJ old = SelectObject(s.DC(), pen);
  RoundRect(s.DC(), 2, 1, 10, 9, 4, 4);
  SelectObject(s.DC(), old);
  DeleteObject(pen);
  const TRGBQuad red = Px(0, 0, 255, 255);
  int32_t painted = 0;
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      if (s.At(x, y) == TRGBQuad{}) continue;
      ++painted;
      EXPECT_EQ(red, s.At(x, y));
      EXPECT_TRUE(TRect(2, 1, 10, 9).Contains(TPoint(x, y))) << x << "," << y;
    }
  // The loop checks only pixels that were painted and would pass on an empty surface; this makes
  // sure that an outline was drawn at all.
  EXPECT_GT(painted, 20);
  EXPECT_EQ(TRGBQuad{}, s.At(2, 1));  // the corner is rounded off
  EXPECT_EQ(red, s.At(5, 1));
  EXPECT_EQ(TRGBQuad{}, s.At(5, 4));  // no fill

  TSurface t(8, 5);
  HBRUSH brush = CreateSolidBrush(clWhite);
  SelectObject(t.DC(), brush);
  // Without a pen only the brush's fill is left to see.
  SelectObject(t.DC(), GetStockObject(NULL_PEN));
  // The mask fits edges measured at pixel centres: at y = 1.5 the triangle spans x from 1.5 to
  // 6.5, which is pixels 1 to 6, and each row below loses one pixel at either end.
  const TPoint triangle[3] = {TPoint(1, 1), TPoint(7, 1), TPoint(4, 4)};
  Polygon(t.DC(), triangle, 3);
  SelectObject(t.DC(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
  EXPECT_EQ(
      "........\n"
      ".######.\n"
      "..####..\n"
      "...##...\n"
      "........\n",
      t.Mask(TRect(0, 0, 8, 5), TRGBQuad{}));
}

TEST(GdiBlits, BitBltCopiesAllFourBytesAndPatInvertTwiceRestores) {
  TSurface a(3, 2), b(3, 2);
  const TRGBQuad half = Px(10, 20, 30, 128);
  a.Fill(half, 6);
  // The copy starts at column 1, so column 0 of b has to stay zero.
  ASSERT_TRUE(BitBlt(b.DC(), 1, 0, 2, 2, a.DC(), 0, 0, SRCCOPY));
  EXPECT_EQ(half, b.At(1, 1));
  EXPECT_EQ(TRGBQuad{}, b.At(0, 0));

  HBRUSH white = CreateSolidBrush(clWhite);
  SelectObject(b.DC(), white);
  // PATINVERT combines colours with the brush by exclusive or and leaves alpha alone: 10 becomes
  // 10 ^ 255 = 245, while 128 stays 128.
  PatBlt(b.DC(), 0, 0, 3, 2, PATINVERT);
  EXPECT_EQ(Px(245, 235, 225, 128), b.At(1, 0));
  EXPECT_EQ(Px(255, 255, 255, 0), b.At(0, 0));
  PatBlt(b.DC(), 0, 0, 3, 2, PATINVERT);
  EXPECT_EQ(half, b.At(1, 0));
  EXPECT_EQ(TRGBQuad{}, b.At(0, 0));
  SelectObject(b.DC(), GetStockObject(WHITE_BRUSH));
  DeleteObject(white);

  // Overlapping copies within one picture read the pixels as they were.
  a.At(0, 0) = Px(1, 1, 1, 1);
  a.At(1, 0) = Px(2, 2, 2, 2);
  // Shifts the row right by one. Copying pixel by pixel from the left would overwrite pixel 1
  // before reading it and leave the value 1 in both places.
  BitBlt(a.DC(), 1, 0, 2, 1, a.DC(), 0, 0, SRCCOPY);
  EXPECT_EQ(Px(1, 1, 1, 1), a.At(1, 0));
  EXPECT_EQ(Px(2, 2, 2, 2), a.At(2, 0));
}

TEST(GdiBlits, StretchBltRepeatsAndDropsWholePixels) {
  TSurface src(2, 2), dest(4, 4);
  // The third pixel has colour but alpha 0, which survives only if the bytes are copied as they
  // are.
  const TRGBQuad q[4] = {Px(1, 0, 0, 255), Px(2, 0, 0, 128), Px(3, 0, 0, 0), Px(4, 0, 0, 255)};
  for (int32_t i = 0; i < 4; ++i) src.At(i % 2, i / 2) = q[i];
  ASSERT_TRUE(StretchBlt(dest.DC(), 0, 0, 4, 4, src.DC(), 0, 0, 2, 2, SRCCOPY));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(q[(y / 2) * 2 + x / 2], dest.At(x, y)) << x << "," << y;
  // Shrinking samples one pixel too.
  TSurface small(1, 1);
  // The sample is taken at floor(1 * 4 / 2) = 2 on both axes, and pixel (2, 2) was filled from
  // q[3] by the enlargement above.
  StretchBlt(small.DC(), 0, 0, 1, 1, dest.DC(), 0, 0, 4, 4, SRCCOPY);
  EXPECT_EQ(q[3], small.At(0, 0));
  // HALFTONE smooths: a pixel between two sources takes from both.
  TSurface wide(4, 1);
  wide.Fill(Px(255, 255, 255, 255), 4);
  // The mode that counts is the one of the destination DC.
  SetStretchBltMode(wide.DC(), HALFTONE);
  TSurface pair(2, 1);
  pair.At(0, 0) = Px(0, 0, 0, 255);
  pair.At(1, 0) = Px(255, 255, 255, 255);
  StretchBlt(wide.DC(), 0, 0, 4, 1, pair.DC(), 0, 0, 2, 1, SRCCOPY);
  EXPECT_GT(wide.At(1, 0).rgbBlue, 0);
  EXPECT_LT(wide.At(1, 0).rgbBlue, 255);
}

TEST(GdiBlits, AlphaBlendFailsOutsideTheSourceAndHonoursTheClip) {
  TSurface src(2, 2), dest(2, 2);
  src.Fill(Px(0, 0, 200, 200), 4);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Source columns 1 to 3 reach past a surface two pixels wide; the call fails and does not crop.
  EXPECT_FALSE(AlphaBlend(dest.DC(), 0, 0, 2, 2, src.DC(), 1, 0, 2, 2, blend));
  IntersectClipRect(dest.DC(), 0, 0, 1, 2);
  EXPECT_TRUE(AlphaBlend(dest.DC(), 0, 0, 2, 2, src.DC(), 0, 0, 2, 2, blend));
  // Over empty pixels, a premultiplied source at constant alpha 255 arrives unchanged.
  EXPECT_EQ(Px(0, 0, 200, 200), dest.At(0, 1));
  EXPECT_EQ(TRGBQuad{}, dest.At(1, 1));
}

TEST(GdiBlits, AlphaBlendGivesTheSameBytesStretchedOrNot) {
  // Every source alpha with colours up to it, over destinations of every kind; the 1:1 blit and the
  // one stretched by a whole factor of 1 in each pixel's own row must follow the same rule.
  const int32_t w = 256, h = 4;
  // The doubled height forces a real stretch, and every source row then fills two rows, of which
  // the even one is compared with the 1:1 result.
  TSurface src(w, h), dest(w, h), stretched(w, h * 2);
  uint32_t seed = 1;
  // A small generator with a fixed seed, so that a failure can be repeated. Unsigned overflow
  // simply wraps, and the byte comes from bits 16 to 23 because the low bits of such a generator
  // repeat after few steps.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, static_cast<uint8_t>(seed >> 16); };
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t a = static_cast<uint8_t>(x);
      // The remainder by a + 1 keeps each colour at or below alpha, as premultiplied pixels
      // require, and gives 0 for alpha 0. The order in which the arguments are evaluated may vary,
      // but the bound holds either way.
      src.At(x, y) = Px(static_cast<uint8_t>(next() % (a + 1)), static_cast<uint8_t>(next() % (a + 1)),
                        static_cast<uint8_t>(next() % (a + 1)), a);
      const uint8_t da = next();
      dest.At(x, y) = stretched.At(x, 2 * y) = stretched.At(x, 2 * y + 1) =
          Px(static_cast<uint8_t>(next() % (da + 1)), static_cast<uint8_t>(next() % (da + 1)),
             static_cast<uint8_t>(next() % (da + 1)), da);
    }
  for (uint8_t alpha : {uint8_t{255}, uint8_t{200}, uint8_t{1}}) {
    TSurface one(w, h), two(w, h * 2);
    // Blending overwrites its destination, so every alpha value starts from new copies.
    BitBlt(one.DC(), 0, 0, w, h, dest.DC(), 0, 0, SRCCOPY);
    BitBlt(two.DC(), 0, 0, w, h * 2, stretched.DC(), 0, 0, SRCCOPY);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(one.DC(), 0, 0, w, h, src.DC(), 0, 0, w, h, blend));
    ASSERT_TRUE(AlphaBlend(two.DC(), 0, 0, w, h * 2, src.DC(), 0, 0, w, h, blend));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) ASSERT_EQ(two.At(x, 2 * y), one.At(x, y)) << int(alpha) << ": " << x << "," << y;
  }
}

TEST(GdiBlits, StretchedBlitsSampleByTheRuleUnderAComplexClip) {
  // A 3 x 2 source into 7 x 5 and into 2 x 1, with a hole in the clip: every pixel the clip lets
  // through takes source pixel floor((2i + 1) * source / (2 * destination)) on each axis, copied or
  // blended by the rule a * b / 255 rounded to nearest, saturated; the rest stays as it was.
  auto mul = [](uint32_t A, uint32_t B) {
    // Divides by 255 with shifts alone. For 40 * 200, t is 8128, and (8128 + 31) >> 8 gives 31,
    // the rounded value of 8000 / 255.
    const uint32_t t = A * B + 128;
    return (t + (t >> 8)) >> 8;
  };
  TSurface src(3, 2);
  const TRGBQuad q[6] = {Px(10, 20, 30, 40),   Px(200, 100, 50, 255), Px(0, 0, 0, 0),
                         Px(60, 60, 60, 100), Px(1, 2, 3, 200),     Px(90, 80, 70, 255)};
  for (int32_t i = 0; i < 6; ++i) src.At(i % 3, i / 3) = q[i];
  const TRGBQuad background = Px(50, 150, 250, 255);
  for (const TSize size : {TSize(7, 5), TSize(2, 1)})
    for (const bool blend : {false, true}) {
      TSurface dest(7, 5);
      dest.Fill(background, 35);
      // The hole covers columns 2 and 3 of rows 1 and 2. The 2 x 1 blit does not reach it, so
      // there the size alone bounds the change.
      ExcludeClipRect(dest.DC(), 2, 1, 4, 3);
      const BLENDFUNCTION function{AC_SRC_OVER, 0, 200, AC_SRC_ALPHA};
      ASSERT_TRUE(blend ? AlphaBlend(dest.DC(), 0, 0, size.cx, size.cy, src.DC(), 0, 0, 3, 2, function)
                        : StretchBlt(dest.DC(), 0, 0, size.cx, size.cy, src.DC(), 0, 0, 3, 2, SRCCOPY));
      for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) {
          TRGBQuad expected = background;
          if (x < size.cx && y < size.cy && !(x >= 2 && x < 4 && y >= 1 && y < 3)) {
            // At size 7 x 5, pixel (3, 4) takes column 7 * 3 / 14 = 1 and row 9 * 2 / 10 = 1,
            // which is q[4]. At size 2 x 1, pixel (1, 0) takes column 9 / 4 = 2 and row 1, which
            // is q[5].
            const TRGBQuad s = q[((2 * y + 1) * 2 / (2 * size.cy)) * 3 + (2 * x + 1) * 3 / (2 * size.cx)];
            if (!blend) {
              expected = s;
            } else {
              // What remains of the background after the source alpha is scaled by the constant
              // 200. For q[0], alpha 40 becomes 31 and keep is 224, so blue ends as 8 + 44 = 52.
              const uint32_t keep = 255 - mul(s.rgbReserved, 200);
              // AD comes in holding the background value and goes out holding the blended one.
              auto mix = [&](uint8_t AS, uint8_t& AD) { AD = static_cast<uint8_t>(std::min<uint32_t>(255, mul(AS, 200) + mul(AD, keep))); };
              mix(s.rgbBlue, expected.rgbBlue);
              mix(s.rgbGreen, expected.rgbGreen);
              mix(s.rgbRed, expected.rgbRed);
              mix(s.rgbReserved, expected.rgbReserved);
            }
          }
          ASSERT_EQ(dest.At(x, y), expected) << size.cx << (blend ? " blend " : " copy ") << x << "," << y;
        }
    }
}

TEST(GdiBrushes, PatternFillsRepeatFromTheBrushOrigin) {
  // A 3 x 2 pattern over a row that starts mid-pattern and spans it several times.
  TSurface tile(3, 2), dest(11, 3);
  // Every tile pixel has its own blue value, 1 to 6, so a wrong row or column cannot go unnoticed.
  for (int32_t i = 0; i < 6; ++i) tile.At(i % 3, i / 3) = Px(static_cast<uint8_t>(i + 1), 0, 0, 255);
  HBRUSH brush = CreatePatternBrush(tile.Bitmap());
  SetBrushOrgEx(dest.DC(), 2, 1, nullptr);
  FillRect(dest.DC(), TRect(1, 0, 11, 3), brush);
  DeleteObject(brush);
  // In C++ the remainder of a negative number is negative or zero. At x = 1 the offset from the
  // origin is -1, and adding 3 before taking the remainder again yields tile column 2.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 1; x < 11; ++x)
      EXPECT_EQ(dest.At(x, y), tile.At(((x - 2) % 3 + 3) % 3, ((y - 1) % 2 + 2) % 2)) << x << "," << y;
}

TEST(GdiScreen, ReadsThroughTheCaptureAndReportsTheScreenDpi) {
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(96, GetDeviceCaps(screen, LOGPIXELSY));
  SetScreenDPI(144);
  EXPECT_EQ(144, GetDeviceCaps(screen, LOGPIXELSX));
  // The DPI belongs to no single DC, so it is put back for later tests.
  SetScreenDPI(96);

  TSurface s(2, 1);
  BitBlt(s.DC(), 0, 0, 2, 1, screen, 100, 50, SRCCOPY);
  EXPECT_EQ(Px(0, 0, 0, 255), s.At(1, 0));  // blank without a capture

  // The callback receives the wanted screen area and writes its pixels. Blue carries the screen
  // column, so 100 and 101 below prove that the source position was passed on; with one row
  // requested, the stride is not needed.
  SetScreenCapture([](const TRect& AArea, uint8_t* ABits, int32_t /*AStride*/) {
    auto* p = reinterpret_cast<TRGBQuad*>(ABits);
    for (int32_t x = AArea.Left; x < AArea.Right; ++x) *p++ = Px(static_cast<uint8_t>(x), 0, 0, 255);
  });
  BitBlt(s.DC(), 0, 0, 2, 1, screen, 100, 50, SRCCOPY);
  SetScreenCapture(nullptr);
  EXPECT_EQ(Px(100, 0, 0, 255), s.At(0, 0));
  EXPECT_EQ(Px(101, 0, 0, 255), s.At(1, 0));
  // Drawing onto the screen does nothing.
  FillSolid(screen, TRect(0, 0, 10, 10), clRed);
  EXPECT_EQ(1, ReleaseDC(nullptr, screen));
}

}  // namespace
