/*
 * Draws formatted text into a small white bitmap and judges the result by its pixels and by the
 * state left on the device context. The fixture owns the bitmap, a font and a layout; Drawn clears
 * the picture, lays out a text over the whole of it, draws it and returns a copy of the pixels, so
 * two drawings can be compared. Tests that draw without Drawn must call Clear themselves when
 * something was drawn before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Platform/Graphics/Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.TextLayout.h"

namespace {

// A white 32-bit picture, its canvas in a fixed font, and a layout in a font of its own.
class TextLayoutDrawing : public testing::Test {
 protected:
  static constexpr int32_t kWidth = 200, kHeight = 40;
  TOwned<TZRLBitmap> FBitmap = MakeOwned<TZRLBitmap>(kWidth, kHeight, pf32bit);
  TOwned<TFont> FFont = MakeOwned<TFont>();
  TOwned<TZRLTextLayout> FLayout = MakeOwned<TZRLTextLayout>(FFont.get());

  void SetUp() override {
    // Both fonts are set alike because zrDrawFormattedText is given only the canvas, while the
    // layout uses FFont; their pixels can match only if the two fonts agree.
    for (TFont* font : {FFont.get(), Canvas()->Font()}) {
      font->SetName(u"Tahoma");
      font->SetHeight(-13);
      font->SetColor(clBlack);
    }
    Clear();
  }
  TCanvas* Canvas() { return FBitmap->Canvas(); }
  HDC DC() { return Canvas()->Handle(); }
  void Clear() { zrFillRect(DC(), TRect(0, 0, kWidth, kHeight), clWhite); }
  TRGBColors Pixels() {
    TRGBColors colors;
    zrGetBitmapColors(FBitmap.get(), colors);
    return colors;
  }
  // Pixels are stored row by row from the top without padding, so (3, 2) is at index 2 * 200 + 3 =
  // 403. Each call copies the whole picture again.
  TRGBQuad At(int32_t X, int32_t Y) { return Pixels()[static_cast<size_t>(Y * kWidth + X)]; }
  bool IsDark(int32_t X, int32_t Y) { return At(X, Y).rgbRed < 128; }
  TRGBColors Drawn(const UnicodeString& AText) {
    Clear();
    FLayout->SetText(AText, TZRLTextFormatSettings::Default());
    FLayout->SetBounds(TRect(0, 0, kWidth, kHeight));
    FLayout->Draw(Canvas());
    return Pixels();
  }
  // Whether some pixel row runs dark across the whole of the block's width.
  bool HasLineAcross(TZRLTextLayoutBlock* ABlock) {
    const TRect r = ABlock->Bounds();
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
      // Starting from the width keeps an empty block from counting as a line, since the inner loop
      // would not run for it.
      bool dark = r.Width() > 0;
      for (int32_t x = r.Left; x < r.Right && dark; ++x) dark = IsDark(x, y);
      if (dark) return true;
    }
    return false;
  }
};

std::vector<TRect> ClipRects(HDC DC) {
  // GetClipRgn copies into a region that must already exist, and the caller still has to delete
  // it. It returns 1 only when a clip is set; otherwise the list stays empty, so a comparison
  // means something only after a clip was made.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  std::vector<TRect> rects;
  if (GetClipRgn(DC, region) == 1) rects = GetRegionRects(region);
  DeleteObject(region);
  return rects;
}

TPoint WindowOrigin(HDC DC) {
  TPoint origin;
  GetWindowOrgEx(DC, &origin);
  return origin;
}

TEST_F(TextLayoutDrawing, TheDCsClipAndOriginAreAsTheyWere) {
  // The clip is set while the origin is still 0, 0, so its numbers are device pixels. The bold and
  // link tags below make the drawing switch fonts and colours, which it must undo as well.
  IntersectClipRect(DC(), 2, 3, 150, 30);
  SetWindowOrgEx(DC(), 1, 2, nullptr);
  const std::vector<TRect> clip = ClipRects(DC());
  FLayout->SetText(u"[B]bold[/B] [URL=x]link[/URL]", TZRLTextFormatSettings::Default());
  FLayout->SetBounds(TRect(0, 0, 120, 30));

  FLayout->Draw(Canvas());
  EXPECT_EQ(clip, ClipRects(DC()));
  EXPECT_EQ(TPoint(1, 2), WindowOrigin(DC()));
  FLayout->DrawTo(Canvas(), TRect(10, 10, 100, 30), TPoint(5, 6));
  EXPECT_EQ(clip, ClipRects(DC()));
  EXPECT_EQ(TPoint(1, 2), WindowOrigin(DC()));
  // The canvas keeps its own font and brush.
  EXPECT_FALSE(Canvas()->Font()->Style().Contains(fsBold));
  EXPECT_EQ(clBlack, Canvas()->Font()->Color());
}

TEST_F(TextLayoutDrawing, DrawToShiftsTheText) {
  const TRGBColors atOrigin = Drawn(u"Hello");
  Clear();
  FLayout->DrawTo(Canvas(), TRect(0, 0, kWidth, kHeight), TPoint(10, 5));
  const TRGBColors shifted = Pixels();
  // Only the part that stays inside the picture after the shift is compared: 190 by 35 pixels. The
  // assertion stops at the first difference instead of reporting thousands.
  for (int32_t y = 0; y + 5 < kHeight; ++y)
    for (int32_t x = 0; x + 10 < kWidth; ++x)
      ASSERT_EQ(atOrigin[y * kWidth + x].rgbRed, shifted[(y + 5) * kWidth + x + 10].rgbRed) << x << ", " << y;
}

TEST_F(TextLayoutDrawing, NothingIsCalculatedForAClippedOutRectangle) {
  FLayout->SetText(u"Hello", TZRLTextFormatSettings::Default());
  FLayout->SetBounds(TRect(0, 0, kWidth, kHeight));
  const TRGBColors before = Pixels();
  // The rectangle lies outside both the picture and the layout's bounds. The rows are still
  // uncalculated here, so a count of 0 shows that the layout pass was skipped, not just the
  // painting.
  FLayout->Draw(Canvas(), TRect(500, 500, 600, 600));
  EXPECT_EQ(0, FLayout->Rows()->Count());
  EXPECT_EQ(before, Pixels());
  FLayout->Draw(Canvas());
  EXPECT_EQ(1, FLayout->Rows()->Count());
  EXPECT_NE(before, Pixels());
}

TEST_F(TextLayoutDrawing, UnderlinesAndFillsRunOnAcrossSpaces) {
  Drawn(u"[U]aa bb[/U]");
  // Style switches are blocks too: [U] is 0, "aa" 1, the space 2. Without tags the same space is
  // at index 1.
  TZRLTextLayoutBlock* space = FLayout->Blocks()->GetItem(2);
  ASSERT_TRUE(Is<TZRLTextLayoutBlockSpace>(space));
  EXPECT_TRUE(HasLineAcross(space));
  Drawn(u"aa bb");
  EXPECT_FALSE(HasLineAcross(FLayout->Blocks()->GetItem(1)));

  Drawn(u"[BACKCOLOR=Yellow]aa bb[/BACKCOLOR] cc");
  const TRect filled = FLayout->Blocks()->GetItem(2)->Bounds();
  // The bytes run blue, green, red, reserved. The middle of a space is sampled because no glyph
  // covers the fill there.
  const TRGBQuad yellow{0, 255, 255, 255};
  EXPECT_EQ(yellow, At((filled.Left + filled.Right) / 2, (filled.Top + filled.Bottom) / 2));
  const TRect plain = FLayout->Blocks()->GetItem(5)->Bounds();
  EXPECT_EQ(TRGBQuad({255, 255, 255, 255}), At((plain.Left + plain.Right) / 2, (plain.Top + plain.Bottom) / 2));
}

TEST_F(TextLayoutDrawing, DrawFormattedTextDrawsWithoutTheTags) {
  const TRect r(0, 0, kWidth, kHeight);
  const TRGBColors blank = Pixels();
  zrDrawFormattedText(Canvas(), u"", r, taLeftJustify, taAlignTop, false);
  EXPECT_EQ(blank, Pixels());
  zrDrawFormattedText(Canvas(), u"Hello", TRect(), taLeftJustify, taAlignTop, false);
  EXPECT_EQ(blank, Pixels());

  zrDrawFormattedText(Canvas(), u"[B]Hello[/B]", r, taLeftJustify, taAlignTop, false);
  const TRGBColors tagged = Pixels();
  Clear();
  zrDrawFormattedText(Canvas(), u"Hello", r, taLeftJustify, taAlignTop, false);
  const TRGBColors plain = Pixels();
  EXPECT_NE(tagged, plain);
  // The same as the text in a bold font.
  FFont->SetStyle(TFontStyles{fsBold});
  // FFont is bold now, so a match shows that the tags changed the style and took up no room
  // themselves.
  EXPECT_EQ(tagged, Drawn(u"Hello"));
}

TEST_F(TextLayoutDrawing, LinksTakeAHueOfBlue) {
  struct TCase {
    TColor Text;
    uint8_t Saturation;
    uint8_t Lightness;
  };
  for (const TCase& c : {TCase{clBlack, 154, 100}, TCase{clWhite, 154, 200}, TCase{TColor(0x0000C0), 255, 96}}) {
    FFont->SetColor(c.Text);
    TColor expected{0};
    // The clamp matters only for the red text: its lightness of 96 is raised to 100.
    TZRLColors::HSLtoRGBi(154, c.Saturation, std::clamp<uint8_t>(c.Lightness, 100, 200), expected);
    EXPECT_EQ(expected, FLayout->GetDefaultHyperLinkColor()) << static_cast<int32_t>(c.Text);
    const TColor link = FLayout->GetDefaultHyperLinkColor();
    // A TColor keeps red in its lowest byte and blue in bits 16 to 23.
    EXPECT_GT(static_cast<int32_t>(link) >> 16 & 0xFF, static_cast<int32_t>(link) & 0xFF);  // more blue than red
  }
}

}  // namespace
