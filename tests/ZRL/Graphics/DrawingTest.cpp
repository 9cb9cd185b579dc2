/*
 * Checks the GDI drawing helpers on small 32-bit bitmaps: clip and origin handling, frames,
 * hatches, arrows, blits, regions made from bitmaps, and a control's background painted from its
 * parent. TTarget owns the bitmap and gives it back as quads, letters or a mask, in device
 * coordinates whatever the window origin is. ClipAndOrigin turns the state of a DC into a string,
 * so a test can compare it before and after a call. TFakeControl stands in for a control tree and
 * writes its paint calls to a log shared by the tree, which shows their order and the origin of
 * each.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Support/Pixels.h"
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"

namespace {

// A 32-bit bitmap to draw on, read back as quads or as a mask of pixels that differ from black.
class TTarget {
 public:
  TTarget(int32_t AWidth, int32_t AHeight) : FBitmap(MakeOwned<TZRLBitmap>(AWidth, AHeight, pf32bit)) {}
  HDC DC() { return FBitmap->Canvas()->Handle(); }
  TZRLBitmap* Bitmap() { return FBitmap.get(); }
  // Reads the whole bitmap on each call, and At does so for a single pixel. Loops over many pixels
  // should fetch the colours once.
  TRGBColors Colors() {
    TRGBColors colors;
    zrGetBitmapColors(FBitmap.get(), colors);
    return colors;
  }
  TRGBQuad At(int32_t X, int32_t Y) { return Colors()[Y * FBitmap->Width() + X]; }
  // zrSetBitmapColors gets a copy, so the caller's array stays as it was and can serve as the
  // expectation.
  void Set(const TRGBColors& AColors) {
    TRGBColors copy = AColors;
    zrSetBitmapColors(FBitmap.get(), copy);
  }
  // r red, b blue, w white, . all zero, ? anything else.
  std::string Letters() {
    const TRGBColors colors = Colors();
    std::string s;
    for (int32_t y = 0; y < FBitmap->Height(); ++y) {
      for (int32_t x = 0; x < FBitmap->Width(); ++x) {
        const TRGBQuad q = colors[y * FBitmap->Width() + x];
        s += q == Px(0, 0, 255, 255)       ? 'r'
             : q == Px(255, 0, 0, 255)     ? 'b'
             : q == Px(255, 255, 255, 255) ? 'w'
             : q == TRGBQuad{}             ? '.'
                                           : '?';
      }
      s += '\n';
    }
    return s;
  }
  // A pixel counts as clear only when all four bytes are 0, so opaque black gives '#'.
  std::string Mask() {
    const TRGBColors colors = Colors();
    std::string s;
    for (int32_t y = 0; y < FBitmap->Height(); ++y) {
      for (int32_t x = 0; x < FBitmap->Width(); ++x) s += colors[y * FBitmap->Width() + x] == TRGBQuad{} ? '.' : '#';
      s += '\n';
    }
    return s;
  }

 private:
  TOwned<TZRLBitmap> FBitmap;
};

// The clip (as a region's bounds, or "none") and the window origin of a DC.
std::string ClipAndOrigin(HDC DC) {
  // GetClipRgn copies into a region that must already exist. It returns 1 when the DC has a clip
  // and 0 when it has none, and the region made here has to be deleted in both cases.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  std::string s = "none";
  if (GetClipRgn(DC, rgn) == 1) {
    TRect box;
    GetRgnBox(rgn, box);
    s = std::to_string(box.Left) + "," + std::to_string(box.Top) + "," + std::to_string(box.Right) + "," +
        std::to_string(box.Bottom);
  }
  DeleteObject(rgn);
  TPoint origin;
  GetWindowOrgEx(DC, &origin);
  return s + " @" + std::to_string(origin.X) + "," + std::to_string(origin.Y);
}

TEST(RegionManager, KeepsEightSpareHandlesAndGivesThemOutFromTheFirstSlot) {
  // Start from empty slots.
  for (int32_t i = 0; i < TZRLRegionManager::SlotCount; ++i) DeleteObject(TZRLRegionManager::Get());
  std::vector<HRGN> released;
  for (int32_t i = 0; i < 9; ++i) {
    HRGN h = CreateRectRgn(0, 0, 0, 0);
    // Release sets the variable to null, so the handle is noted first.
    released.push_back(h);
    TZRLRegionManager::Release(h);
    EXPECT_EQ(nullptr, h);
  }
  // The last released sits in slot 0; the first was carried past slot 7 and deleted.
  for (int32_t i = 8; i >= 1; --i) EXPECT_EQ(released[i], TZRLRegionManager::Get()) << i;
  HRGN fresh = TZRLRegionManager::Get();
  // The first released handle is left out of the comparison: it has been deleted, and the system
  // may give the same value to a new region.
  EXPECT_EQ(std::set<HRGN>(released.begin() + 1, released.end()).count(fresh), 0u);
  EXPECT_EQ(OBJ_REGION, GetObjectType(fresh));
  DeleteObject(fresh);
  // A handle given out by Get belongs to the caller, so the test deletes these eight.
  for (int32_t i = 1; i <= 8; ++i) DeleteObject(released[i]);
}

TEST(ClipHelpers, SaveRestoreAndMoveTheOrigin) {
  TTarget t(10, 10);
  EXPECT_EQ(nullptr, zrSaveClipRegion(t.DC()));  // no clip
  // The result tells whether anything is left to draw on. The next rectangle, (6, 6) to (8, 8),
  // misses (1, 1) to (5, 5), so it gives false.
  EXPECT_TRUE(zrIntersectClipRect(t.DC(), TRect(1, 1, 5, 5)));
  HRGN saved = zrSaveClipRegion(t.DC());
  ASSERT_NE(nullptr, saved);
  EXPECT_FALSE(zrIntersectClipRect(t.DC(), TRect(6, 6, 8, 8)));
  zrRestoreClipRegion(t.DC(), saved);
  EXPECT_EQ("1,1,5,5 @0,0", ClipAndOrigin(t.DC()));
  // Null stands for "no clip", the same value zrSaveClipRegion returned at the start, so save and
  // restore also pair up on a DC without one.
  zrRestoreClipRegion(t.DC(), nullptr);
  EXPECT_EQ("none @0,0", ClipAndOrigin(t.DC()));

  TPoint origin;
  zrMoveWindowOrg(t.DC(), 3, 4, origin);
  EXPECT_EQ(TPoint(0, 0), origin);
  zrFillRect(t.DC(), TRect(0, 0, 1, 1), clWhite);
  // Logical (0, 0) now falls on device (3, 4), which moves the drawing right and down.
  EXPECT_EQ(Px(255, 255, 255, 255), t.At(3, 4));
}

TEST(ClipHelpers, EveryHelperLeavesClipAndOriginAsTheyWere) {
  TTarget t(40, 40), source(10, 10);
  // Each entry gives a helper a reason to touch the DC's clip, origin or brushes. The two tile
  // entries cover 4 and 16 tiles, on both sides of the switch from single blits to a pattern.
  const std::vector<std::pair<const char*, std::function<void(HDC)>>> helpers = {
      {"frame", [](HDC DC) { zrDrawFrame(DC, TRect(0, 0, 20, 20), clRed, TZRLBorders{mLeft}, 3); }},
      {"double frame", [](HDC DC) { zrDrawDoubleFrame(DC, TRect(0, 0, 20, 20), clRed, clBlue); }},
      {"hatch", [](HDC DC) { zrDrawHatch(DC, TRect(2, 2, 30, 30)); }},
      {"arrow", [](HDC DC) { zrDrawArrow(DC, TRect(0, 0, 10, 10), clRed, 3, 96); }},
      {"drop-down", [](HDC DC) { zrDrawDropDownArrow(DC, TRect(0, 0, 10, 10), clRed, TPoint(5, 3)); }},
      {"tile few", [&](HDC DC) { zrTileBlt(DC, source.DC(), TRect(0, 0, 20, 20), TRect(0, 0, 10, 10)); }},
      {"tile many", [&](HDC DC) { zrTileBlt(DC, source.DC(), TRect(0, 0, 35, 35), TRect(0, 0, 10, 10)); }},
  };
  for (const auto& [name, helper] : helpers) {
    SCOPED_TRACE(name);
    for (bool clipped : {false, true}) {
      SelectClipRgn(t.DC(), nullptr);
      if (clipped) IntersectClipRect(t.DC(), 1, 2, 30, 31);
      SetWindowOrgEx(t.DC(), -3, -2, nullptr);
      // Taken after the setup, so only what the helper changes can make a difference.
      const std::string before = ClipAndOrigin(t.DC());
      helper(t.DC());
      EXPECT_EQ(before, ClipAndOrigin(t.DC()));
    }
  }
}

TEST(FillHelpers, FramesOnChosenSidesAndTheBlackFill) {
  TTarget t(6, 5);
  zrDrawFrame(t.DC(), TRect(0, 0, 6, 5), clNone, 1);
  EXPECT_EQ(std::string::npos, t.Mask().find('#'));
  // With a width of 2, the left side takes two columns and the bottom two rows.
  zrDrawFrame(t.DC(), TRect(0, 0, 6, 5), clRed, TZRLBorders{mLeft, mBottom}, 2);
  EXPECT_EQ(
      "rr....\n"
      "rr....\n"
      "rr....\n"
      "rrrrrr\n"
      "rrrrrr\n",
      t.Letters());
  // The mask is empty afterwards, so this fill writes 0 into the alpha byte too.
  zrFillRectBlack(t.DC(), TRect(0, 0, 6, 5));
  EXPECT_EQ(std::string::npos, t.Mask().find('#'));
  // The inner frame moves in only on the sides that are drawn. The left has no frame, so the blue
  // row starts at x = 0.
  zrDrawDoubleFrame(t.DC(), TRect(0, 0, 6, 5), clRed, clBlue, TZRLBorders{mTop, mRight});
  EXPECT_EQ(
      "rrrrrr\n"
      "bbbbbr\n"
      "....br\n"
      "....br\n"
      "....br\n",
      t.Letters());
}

TEST(FillHelpers, HatchCellsStayAnchoredAtTheRectangle) {
  TTarget t(12, 12);
  // The shifted origin tells a hatch anchored at the rectangle from one anchored at the DC: device
  // x is logical x - 5.
  SetWindowOrgEx(t.DC(), 5, 0, nullptr);
  zrDrawHatch(t.DC(), TRect(7, 1, 15, 9), clWhite, clBlue, 2);  // device (2, 1) to (10, 9)
  SetWindowOrgEx(t.DC(), 0, 0, nullptr);
  const TRGBQuad white = Px(255, 255, 255, 255), blue = Px(255, 0, 0, 255);
  EXPECT_EQ(blue, t.At(2, 1));
  EXPECT_EQ(blue, t.At(3, 2));
  // Cells are 2 pixels wide, so device x 2 and 3 belong to the first, blue cell and x 4 starts a
  // white one.
  EXPECT_EQ(white, t.At(4, 1));
  EXPECT_EQ(white, t.At(2, 3));
  EXPECT_EQ(blue, t.At(4, 3));
  EXPECT_EQ(TRGBQuad{}, t.At(1, 1));
  // The right edge is exclusive: logical 15 is device 10, which is not painted.
  EXPECT_EQ(TRGBQuad{}, t.At(10, 1));
}

TEST(GlyphHelpers, ArrowsGrowWithTheDpiAndTheDropDownTriangle) {
  TTarget right(5, 7);
  zrDrawArrow(right.DC(), TRect(0, 0, 5, 7), clWhite, 1, 96);
  EXPECT_EQ(
      ".....\n"
      ".#...\n"
      ".##..\n"
      ".###.\n"
      ".##..\n"
      ".#...\n"
      ".....\n",
      right.Mask());
  TTarget down(9, 6);
  // At 144 DPI the arrow is 4 rows deep and 7 pixels wide, against 3 and 5 at 96, and is still
  // centred in its rectangle.
  zrDrawArrow(down.DC(), TRect(0, 0, 9, 6), clWhite, 3, 144);
  EXPECT_EQ(
      ".........\n"
      ".#######.\n"
      "..#####..\n"
      "...###...\n"
      "....#....\n"
      ".........\n",
      down.Mask());
  TTarget up(5, 4);
  zrDrawArrow(up.DC(), TRect(0, 0, 5, 4), clWhite, 2, 96);
  EXPECT_EQ(
      "..#..\n"
      ".###.\n"
      "#####\n"
      ".....\n",
      up.Mask());

  TTarget drop(10, 8);
  zrDrawDropDownArrow(drop.DC(), TRect(0, 0, 10, 8), clWhite, TPoint(6, 3));
  // Top edge (2, 2) to (8, 2), apex (5, 6).
  EXPECT_EQ(
      "..........\n"
      "..........\n"
      "..######..\n"
      "...####...\n"
      "....##....\n"
      "..........\n"
      "..........\n"
      "..........\n",
      drop.Mask());
  // A rectangle without width draws nothing: (2, 2) keeps the white of the first triangle and does
  // not turn red.
  zrDrawDropDownArrow(drop.DC(), TRect(0, 0, 0, 8), clRed, TPoint(6, 3));
  EXPECT_EQ(Px(255, 255, 255, 255), drop.At(2, 2));
}

TEST(BlitHelpers, UnscaledAlphaBlendEqualsTheColourArithmetic) {
  const uint8_t alphas[] = {0, 128, 255};
  TRGBColors sources, dests;
  for (uint8_t a : alphas) {
    // The channels never exceed the alpha, so the sources are valid premultiplied pixels: alpha
    // 128 gives (42, 64, 128, 128).
    sources.push_back(Px(static_cast<uint8_t>(a / 3), static_cast<uint8_t>(a / 2), a, a));
    dests.push_back(Px(200, 100, 50, 255));
    dests.push_back(Px(40, 30, 20, 60));
  }
  for (bool perPixel : {false, true})
    for (uint8_t constant : alphas) {
      // The upper row of the destination holds the opaque pixels and the lower row the translucent
      // ones. They lie in pairs in dests, hence the indexes 2 * i and 2 * i + 1.
      TTarget src(static_cast<int32_t>(sources.size()), 1), dest(static_cast<int32_t>(sources.size()), 2);
      src.Set(sources);
      TRGBColors d;
      for (size_t i = 0; i < sources.size(); ++i) d.push_back(dests[2 * i]);
      for (size_t i = 0; i < sources.size(); ++i) d.push_back(dests[2 * i + 1]);
      dest.Set(d);
      const int32_t n = static_cast<int32_t>(sources.size());
      // Source and destination have the same size, so no scaling disturbs the comparison.
      zrAlphaBlend(dest.DC(), src.DC(), TRect(0, 0, n, 1), TRect(0, 0, n, 1), constant, perPixel);
      zrAlphaBlend(dest.DC(), src.DC(), TRect(0, 1, n, 2), TRect(0, 0, n, 1), constant, perPixel);
      const TRGBColors result = dest.Colors();
      for (int32_t i = 0; i < 2 * n; ++i) {
        TRGBQuad expected = d[i];
        // i % n gives both rows the same source pixels. The blit has to match the colour function
        // to the last bit.
        TZRLColors::AlphaBlend(expected, sources[i % n], constant, perPixel);
        EXPECT_EQ(expected, result[i]) << "pixel " << i << " constant " << int(constant) << " per pixel " << perPixel;
      }
    }
}

TEST(BlitHelpers, TilingByBlitsAndByPatternGiveTheSamePixels) {
  TTarget source(14, 12);
  TRGBColors colors;
  // There are 168 pixels, fewer than 256, so blue alone identifies a source pixel and a wrong
  // offset cannot pass unnoticed.
  for (int32_t i = 0; i < 14 * 12; ++i)
    colors.push_back(Px(static_cast<uint8_t>(i), static_cast<uint8_t>(i / 7), 9, static_cast<uint8_t>(100 + i % 50)));
  source.Set(colors);
  // The tile leaves a margin on all sides of the source, so reading outside it would bring in
  // wrong pixels.
  const TRect tile(2, 1, 12, 11);                                         // 10 x 10
  for (const TRect& dest : {TRect(3, 2, 23, 52), TRect(3, 2, 33, 42)}) {  // 10 and 12 tiles
    SCOPED_TRACE(dest.Width());
    TTarget t(40, 60);
    // Tiles have to start at the destination's corner even when the window origin is not (0, 0).
    SetWindowOrgEx(t.DC(), 1, -1, nullptr);
    zrTileBlt(t.DC(), source.DC(), dest, tile);
    const TRGBColors result = t.Colors();
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        const int32_t lx = x + 1, ly = y - 1;  // logical
        const bool inside = TRect(dest).Contains(TPoint(lx, ly));
        // Device (2, 3) is logical (3, 2), the corner of the destination, and so expects the
        // tile's corner (2, 1), index 1 * 14 + 2 = 16.
        const TRGBQuad expected =
            inside ? colors[(tile.Top + (ly - dest.Top) % 10) * 14 + tile.Left + (lx - dest.Left) % 10] : TRGBQuad{};
        ASSERT_EQ(expected, result[y * 40 + x]) << x << "," << y;
      }
  }
}

TEST(BlitHelpers, StretchModesAndMemoryDCs) {
  TTarget source(2, 1), dest(4, 2);
  source.Set({Px(1, 0, 0, 255), Px(2, 0, 0, 255)});
  // Stretching doubles each source pixel to a, a, b, b, while tiling below repeats the pair as a,
  // b, a, b.
  zrDrawByStretchMode(dest.DC(), source.DC(), TRect(0, 0, 4, 1), isStretch, TRect(0, 0, 2, 1));
  zrDrawByStretchMode(dest.DC(), source.DC(), TRect(0, 1, 4, 2), isTile, TRect(0, 0, 2, 1));
  const TRGBQuad a = Px(1, 0, 0, 255), b = Px(2, 0, 0, 255);
  EXPECT_EQ((TRGBColors{a, a, b, b, a, b, a, b}), dest.Colors());

  IntersectClipRect(dest.DC(), 1, 0, 3, 2);
  // The made-up value shows that the call sets this variable; one that started as null would prove
  // nothing.
  HBITMAP bitmap = nullptr, old = reinterpret_cast<HBITMAP>(1);
  HDC mem = zrCreateMemoryDC(dest.DC(), TRect(1, 0, 5, 2), bitmap, old);
  EXPECT_EQ(nullptr, old);
  TPoint origin;
  GetWindowOrgEx(mem, &origin);
  // The memory DC takes over the rectangle's corner as its origin, so code can draw with the same
  // coordinates as on the original DC.
  EXPECT_EQ(TPoint(1, 0), origin);
  TRect box;
  GetClipBox(mem, box);
  EXPECT_EQ(TRect(1, 0, 3, 2), box);  // the DC's clip box, in the same logical coordinates
  BITMAP bm;
  GetObject(bitmap, sizeof(bm), &bm);
  // The bitmap has the rectangle's full width, 5 - 1 = 4, although the clip lets only two columns
  // through.
  EXPECT_EQ(4, bm.bmWidth);
  zrDeleteMemoryDC(mem, bitmap, old);
}

TEST(RegionFromBitmap, RunsOfPixelsOtherThanTheKey) {
  const TRGBQuad key = Px(255, 0, 255, 0), white = Px(255, 255, 255, 255), dark = Px(1, 2, 3, 255);
  TOwned<TZRLBitmap> b = MakeOwned<TZRLBitmap>(4, 2, pf32bit);
  TRGBColors colors{dark, key, dark, dark, key, key, white, key};
  zrSetBitmapColors(b.get(), colors);
  HRGN region = zrCreateRegionFromBitmap(b.get());
  ASSERT_NE(nullptr, region);
  TRect box;
  EXPECT_EQ(COMPLEXREGION, GetRgnBox(region, box));
  EXPECT_EQ(TRect(0, 0, 4, 2), box);
  // i % 4 is the column and i / 4 the row, so index 6 is the single white pixel at (2, 1).
  for (int32_t i = 0; i < 8; ++i)
    EXPECT_EQ(i == 0 || i == 2 || i == 3 || i == 6, PtInRegion(region, i % 4, i / 4)) << i;
  DeleteObject(region);

  // pf1bit keys on white.
  b->SetPixelFormat(pf1bit);
  colors = {dark, white, white, white, white, white, white, dark};
  zrSetBitmapColors(b.get(), colors);
  region = zrCreateRegionFromBitmap(b.get());
  EXPECT_TRUE(PtInRegion(region, 0, 0));
  EXPECT_FALSE(PtInRegion(region, 1, 0));
  EXPECT_TRUE(PtInRegion(region, 3, 1));
  DeleteObject(region);

  b->SetPixelFormat(pf32bit);
  colors.assign(8, key);
  zrSetBitmapColors(b.get(), colors);
  // When all pixels have the key colour the result is null and not an empty region, so there is
  // nothing to delete.
  EXPECT_EQ(nullptr, zrCreateRegionFromBitmap(b.get()));
}

// A control tree that records what is painted, with the window origin at the time; a control with
// a mark paints one white pixel there (its own coordinates).
class TFakeControl : public TZRLUnknownObject, public virtual IZRLBackgroundControl {
  ZRL_CLASS(TFakeControl, TZRLUnknownObject)
 public:
  TFakeControl(std::string AName, TRect ABounds, std::vector<std::string>* ALog)
      : FName(std::move(AName)), FBounds(ABounds), FLog(ALog) {}
  // Children are kept in the order they are added, the order a walk through Child sees. The
  // pointers are not owned, so the controls must outlive the tree.
  void Add(TFakeControl* AChild) {
    FChildren.push_back(AChild);
    AChild->FParent = this;
  }

  IZRLBackgroundControl* ParentControl() override { return FParent; }
  int32_t ChildCount() override { return static_cast<int32_t>(FChildren.size()); }
  IZRLBackgroundControl* Child(int32_t AIndex) override { return FChildren[AIndex]; }
  TRect BoundsRect() override { return FBounds; }
  bool Visible() override { return IsVisible; }
  bool Windowed() override { return IsWindowed; }
  bool WindowVisible() override { return IsVisible; }
  void SetPaintCopy(bool AValue) override { PaintCopy = AValue; }
  void EraseBackground(HDC DC) override { Record(DC, "erase"); }
  void Paint(HDC DC) override {
    // Logged before the exception is thrown, so a failing paint still leaves its entry.
    Record(DC, "paint");
    if (Raise) throw Exception(u"paint failed");
    if (Mark) zrFillRect(DC, TRect(Mark->X, Mark->Y, Mark->X + 1, Mark->Y + 1), clWhite);
  }

  std::optional<TPoint> Mark;
  bool IsVisible = true;
  bool IsWindowed = true;
  bool PaintCopy = false;
  bool Raise = false;

 private:
  std::string FName;
  TRect FBounds;
  std::vector<std::string>* FLog;
  TFakeControl* FParent = nullptr;
  std::vector<TFakeControl*> FChildren;

  // Notes the flag and the origin as they are during the call, which shows what the caller had set
  // up at that moment.
  void Record(HDC DC, const char* AWhat) {
    TPoint origin;
    GetWindowOrgEx(DC, &origin);
    FLog->push_back(FName + " " + AWhat + (PaintCopy ? " copy" : "") + " @" + std::to_string(origin.X) + "," +
                    std::to_string(origin.Y));
  }
};

TEST(ParentBackground, PaintsTheParentAndTheSiblingsBeforeTheControl) {
  std::vector<std::string> log;
  TFakeControl parent("parent", TRect(0, 0, 100, 100), &log);
  TFakeControl below("below", TRect(5, 5, 50, 50), &log), inner("inner", TRect(10, 20, 20, 30), &log),
      plain("plain", TRect(0, 0, 10, 10), &log), control("control", TRect(10, 20, 40, 40), &log),
      above("above", TRect(0, 0, 100, 100), &log);
  // A child without a window of its own is expected to be passed over when siblings are painted.
  plain.IsWindowed = false;
  parent.Add(&below);
  below.Add(&inner);
  parent.Add(&plain);
  parent.Add(&control);
  parent.Add(&above);

  TTarget t(30, 20);
  IntersectClipRect(t.DC(), 0, 0, 25, 15);
  SetWindowOrgEx(t.DC(), 2, 3, nullptr);
  const std::string before = ClipAndOrigin(t.DC());
  // The parent's origin is the DC's (2, 3) plus the control's place (10, 20), so (12, 23). Going
  // down to a child subtracts its place: below has (12 - 5, 23 - 5) = (7, 18) and inner (-3, -2).
  // The walk ends at the control itself, so above is not painted.
  zrDrawParentBackground(&control, t.DC(), TRect(0, 0, 30, 20), true);
  EXPECT_EQ((std::vector<std::string>{"parent erase copy @12,23", "parent paint copy @12,23", "below erase copy @7,18",
                                      "below paint copy @7,18", "inner erase copy @-3,-2", "inner paint copy @-3,-2"}),
            log);
  EXPECT_EQ(before, ClipAndOrigin(t.DC()));
  EXPECT_FALSE(parent.PaintCopy);

  // Without siblings only the parent; a hidden control does not stop the walk.
  log.clear();
  control.IsVisible = false;
  zrDrawParentBackground(&control, t.DC(), TRect(0, 0, 30, 20), true);
  // Parent, below, inner and above make two entries each. As the walk now runs past the hidden
  // control, above is painted too.
  EXPECT_EQ(8u, log.size());
  log.clear();
  zrDrawParentBackground(&control, t.DC(), TRect(0, 0, 30, 20), false);
  EXPECT_EQ(2u, log.size());

  // A paint that raises leaves the DC as it was.
  below.Raise = true;
  EXPECT_THROW(zrDrawParentBackground(&control, t.DC(), TRect(0, 0, 30, 20), true), Exception);
  EXPECT_EQ(before, ClipAndOrigin(t.DC()));
  // The paint-copy flag is cleared again even though Paint threw.
  EXPECT_FALSE(below.PaintCopy);

  // No parent: nothing.
  log.clear();
  zrDrawParentBackground(&parent, t.DC(), TRect(0, 0, 30, 20), true);
  EXPECT_TRUE(log.empty());
}

TEST(ParentBackground, ARectangleAwayFromTheControlsOriginShowsThePartOfTheParentBehindIt) {
  std::vector<std::string> log;
  TFakeControl parent("parent", TRect(0, 0, 100, 100), &log), control("control", TRect(20, 10, 60, 40), &log);
  parent.Add(&control);
  parent.Mark = TPoint(25, 14);  // behind the control's (5, 4)
  TTarget t(40, 30);
  // The origin depends on the control's place and not on the rectangle: the mark at (25, 14) less
  // (20, 10) lands on (5, 4).
  zrDrawParentBackground(&control, t.DC(), TRect(5, 4, 15, 12), false);
  EXPECT_EQ(Px(255, 255, 255, 255), t.At(5, 4));
  EXPECT_EQ(Px(0, 0, 0, 0), t.At(6, 5));
  EXPECT_EQ((std::vector<std::string>{"parent erase copy @20,10", "parent paint copy @20,10"}), log);
}

TEST(SharedCanvases, MeasureOnAOnePixelBitmapAndGiveTheScreenBack) {
  HDC dc = zrMeasureCanvas()->Handle();
  // The handle must be the same on a second call, because the canvas is shared and its bitmap
  // stays selected.
  EXPECT_EQ(dc, zrMeasureCanvas()->Handle());
  BITMAP bm;
  ASSERT_GT(GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof(bm), &bm), 0);
  EXPECT_EQ(1, bm.bmWidth);
  EXPECT_EQ(32, bm.bmBitsPixel);

  TZRLScreenCanvas* screen = zrScreenCanvas();
  EXPECT_EQ(96, GetDeviceCaps(screen->Handle(), LOGPIXELSY));
  // While the canvas is locked, Release has to leave the handle alone; once it is unlocked, the
  // same call gives it back.
  screen->Lock();
  screen->Release();
  EXPECT_TRUE(screen->HandleAllocated());
  screen->Unlock();
  screen->Release();
  EXPECT_FALSE(screen->HandleAllocated());
}

}  // namespace

ZRL_IMPLEMENT_CLASS(TFakeControl, IZRLBackgroundControl)
