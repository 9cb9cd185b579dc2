// The colour palette: its two layouts and their numbers, the tints, the selected cell's frame, clicks
// and the hint.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ControlsFixture.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ColorPalette.h"

namespace {

// Checks the palette first by its numbers and then on the screen. Laid builds a palette of its own
// for the tests that read sizes, cell bounds and options, while the tests of pixels, clicks and
// hints place one on the fixture's form and pump the loop before reading. In the office layout the
// cells are listed column by column, a colour followed by its tints, so with five tints Cells()[6]
// is the second colour. The tint calculation is tested by itself, without a control.
class ColorPalette : public ControlsFixture {
 protected:
  // A palette of its own, laid out in a width.
  TOwned<TZRLColorPalette> Laid(int32_t AWidth, TZRLColorPaletteStyle AStyle = cpsOffice) {
    TOwned<TZRLColorPalette> palette = MakeOwned<TZRLColorPalette>(nullptr);
    palette->OptionsView()->SetStyle(AStyle);
    // Setting the style changes the layout but leaves the items alone, so they are filled for the
    // style separately.
    palette->Items()->Populate(AStyle);
    // The height of 10 is only a start, since the palette takes its own: 92 for the office colours
    // in a width of 300.
    palette->SetBounds(0, 0, AWidth, 10);
    return palette;
  }
  static void SetColors(TZRLColorPalette* APalette, const std::vector<uint32_t>& AColors) {
    APalette->Items()->BeginUpdate();
    APalette->Items()->Clear();
    for (uint32_t color : AColors) APalette->Items()->Add(TAlphaColor{color});
    APalette->Items()->EndUpdate();
  }
};

TEST_F(ColorPalette, OfficeLayoutSpreadsItsColumnsAndTakesTheSizeOfItsCells) {
  // 15 colours of 16 pixels in 300: (300 - 240) div 14 = 4 between them.
  TOwned<TZRLColorPalette> palette = Laid(300);
  EXPECT_EQ(palette->Items()->Count(), 15);
  EXPECT_EQ(palette->Items()->Items(0)->Color(), TAlphaColor{0xFF0000FF});
  // This is 296, not 300: 60 div 14 leaves a remainder of 4, which the palette gives up.
  EXPECT_EQ(palette->Width(), 15 * 16 + 14 * 4);
  // The five tints overlap only four times, so taking 2 off for each of the five needs the last 2
  // back: 16 + 4 + 80 - 10 + 2 = 92.
  EXPECT_EQ(palette->Height(), 16 + 4 + 16 * 5 - 2 * 5 + 2);
  const auto& cells = palette->ViewInfo()->Cells();
  ASSERT_EQ(cells.size(), 15u * 6);
  // A column: the colour, then its five tints from 4 below it, each reaching 2 over the one above.
  const struct {
    TRect Bounds;
    // Only the first tint has a top line and only the last a bottom line, so the strip of tints
    // reads as one frame without lines between them.
    TZRLBorders Borders;
  } column[] = {{{0, 0, 16, 16}, zrAllBorders},       {{0, 20, 16, 36}, {mLeft, mTop, mRight}},
                {{0, 34, 16, 50}, {mLeft, mRight}},   {{0, 48, 16, 64}, {mLeft, mRight}},
                {{0, 62, 16, 78}, {mLeft, mRight}},   {{0, 76, 16, 92}, {mLeft, mRight, mBottom}}};
  for (size_t i = 0; i < std::size(column); ++i) {
    EXPECT_EQ(RectText(cells[i]->Bounds()), RectText(column[i].Bounds)) << i;
    EXPECT_EQ(cells[i]->Borders(), column[i].Borders) << i;
  }
  EXPECT_EQ(cells[6]->Bounds(), TRect(20, 0, 36, 16));
  // The tints go from light to dark down the column.
  float previous = 2;
  // Lightness is at most 1, so the starting value of 2 lets the first tint pass.
  for (size_t i = 1; i < 6; ++i) {
    float h = 0, s = 0, l = 0;
    const TAlphaColor tint = cells[i]->Color();
    TZRLColors::RGBtoHSL(TAlphaColorHelper::R(tint), TAlphaColorHelper::G(tint), TAlphaColorHelper::B(tint), h, s, l);
    EXPECT_LT(l, previous) << i;
    previous = l;
  }
  // Laid out again in the width it took, it stays as it is.
  palette->SetBounds(0, 0, palette->Width(), palette->Height());
  // (296 - 240) div 14 is 4 again, now without a remainder, so a second layout has nothing more to
  // take off.
  EXPECT_EQ(palette->Width(), 296);
  EXPECT_EQ(palette->ViewInfo()->Cells()[6]->Bounds(), TRect(20, 0, 36, 16));
}

TEST_F(ColorPalette, EdgesOfTheLayouts) {
  {
    SCOPED_TRACE("an empty palette takes no room in either layout");
    for (TZRLColorPaletteStyle style : {cpsOffice, cpsClassic}) {
      TOwned<TZRLColorPalette> palette = Laid(300, style);
      palette->Items()->Clear();
      EXPECT_EQ(palette->Width(), 0);
      EXPECT_EQ(palette->Height(), 0);
    }
  }
  {
    SCOPED_TRACE("a colour 0 has no tints, and its column keeps the full height");
    TOwned<TZRLColorPalette> palette = Laid(300);
    // A fixed spacing is needed for the height below: left automatic, three colours in 300 would
    // come out (300 - 48) div 2 = 126 apart instead of 4.
    palette->OptionsView()->SetCellSpacing(4);
    SetColors(palette.get(), {0xFFFF0000, 0, 0xFF0000FF});
    EXPECT_EQ(palette->ViewInfo()->Cells().size(), 6u + 1 + 6);
    EXPECT_EQ(palette->Height(), 92);
    // Cell 6 is the colour 0 itself; its column ends at 16 while the palette's height still
    // follows the columns with tints.
    EXPECT_EQ(palette->ViewInfo()->Cells()[6]->Bounds().Bottom, 16);
  }
  {
    SCOPED_TRACE("one tint is framed on all four sides");
    TOwned<TZRLColorPalette> palette = Laid(300);
    palette->OptionsView()->SetStyleOfficeTintCount(1);
    EXPECT_EQ(palette->Height(), 16 + 4 + 16);
    EXPECT_EQ(palette->ViewInfo()->Cells()[1]->Borders(), zrAllBorders);
  }
  {
    SCOPED_TRACE("classic rows wrap at the width, and stay wrapped there");
    TOwned<TZRLColorPalette> palette = Laid(100, cpsClassic);
    ASSERT_EQ(palette->Items()->Count(), 20);
    EXPECT_EQ(palette->Items()->Items(9)->Color(), TAlphaColor{0xFFA6CAF0});
    // (100 mod 16) div 19 = 0 apart: six cells to a row, four rows.
    EXPECT_EQ(palette->Width(), 96);
    EXPECT_EQ(palette->Height(), 64);
    const auto& cells = palette->ViewInfo()->Cells();
    EXPECT_EQ(cells[5]->Bounds(), TRect(80, 0, 96, 16));
    EXPECT_EQ(cells[6]->Bounds(), TRect(0, 16, 16, 32));
    // 19 is 3 x 6 + 1, so the last cell is the second one in the fourth row, which holds only two.
    EXPECT_EQ(cells[19]->Bounds(), TRect(16, 48, 32, 64));
    palette->SetBounds(0, 0, palette->Width(), palette->Height());
    EXPECT_EQ(palette->Width(), 96);
    EXPECT_EQ(palette->Height(), 64);
  }
  {
    SCOPED_TRACE("a spacing of its own, scaled with the cells");
    TOwned<TZRLColorPalette> palette = Laid(300);
    SetColors(palette.get(), {0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
    palette->OptionsView()->SetCellSpacing(2);
    palette->ScaleForPPI(144);
    EXPECT_EQ(palette->Width(), 3 * 24 + 2 * 3);
    // At 144 DPI the cell of 16 becomes 24 and the spacing of 2 becomes 3, but the overlap of the
    // tints stays at 2 pixels: 24 + 3 + 120 - 10 + 2 = 139.
    EXPECT_EQ(palette->Height(), 24 + 3 + 24 * 5 - 2 * 5 + 2);
  }
}

TEST_F(ColorPalette, OptionsAreHeldInTheirRangesAndAssignedWhole) {
  TOwned<TZRLColorPalette> palette = MakeOwned<TZRLColorPalette>(nullptr);
  TZRLColorPaletteOptionsView* options = palette->OptionsView();
  struct Case {
    int32_t Set, TintCount, CellSize, Spacing;
  };
  // The same number goes to all three setters, whose limits differ: 20 is cut to 10 for the tint
  // count alone, and -5 becomes 1, 1 and -1. The last case leaves all three at 7, away from their
  // defaults.
  for (const Case& c : std::vector<Case>{{0, 1, 1, 0}, {20, 10, 20, 20}, {-5, 1, 1, -1}, {7, 7, 7, 7}}) {
    options->SetStyleOfficeTintCount(c.Set);
    options->SetCellSize(c.Set);
    options->SetCellSpacing(c.Set);
    EXPECT_EQ(options->StyleOfficeTintCount(), c.TintCount) << c.Set;
    EXPECT_EQ(options->CellSize(), c.CellSize) << c.Set;
    EXPECT_EQ(options->CellSpacing(), c.Spacing) << c.Set;
  }
  TOwned<TZRLColorPalette> other = MakeOwned<TZRLColorPalette>(nullptr);
  other->OptionsView()->SetStyle(cpsClassic);
  // options was fetched before this call and is read after it, so the assignment must reach the
  // object the palette already has. The values of 7 left by the loop have to give way to the other
  // palette's 16, -1 and 5.
  palette->SetOptionsView(other->OptionsView());
  EXPECT_EQ(options->Style(), cpsClassic);
  EXPECT_EQ(options->CellSize(), 16);
  EXPECT_EQ(options->CellSpacing(), -1);
  EXPECT_EQ(options->StyleOfficeTintCount(), 5);
  // The layout changes, the colours stay until Populate.
  EXPECT_EQ(palette->Items()->Count(), 15);
}

TEST(ColorPaletteTint, EachLightnessBandKeepsHueSaturationAndAlpha) {
  struct Case {
    uint32_t Color;
    float Low, Span;  // the tints' lightness: Low + Span x factor
  };
  // For the half transparent red the factors give a lightness of about 0.92, 0.75 and 0.58, so a
  // greater factor means a lighter tint.
  for (const Case& c : std::vector<Case>{{0xFFFFCCCC, 0.8f, 0.2f},     // lightness 0.9
                                         {0x80FF0000, 0.5f, 0.5f},     // 0.5, half transparent
                                         {0xFF800000, 0.0f, 0.49f}}) {  // 0.25
    SCOPED_TRACE(UTF8Encode(TAlphaColorHelper::ToString(TAlphaColor{c.Color})));
    float h0 = 0, s0 = 0, l0 = 0;
    const TAlphaColor color{c.Color};
    TZRLColors::RGBtoHSL(TAlphaColorHelper::R(color), TAlphaColorHelper::G(color), TAlphaColorHelper::B(color), h0,
                         s0, l0);
    for (double factor : {5.0 / 6, 0.5, 1.0 / 6}) {
      const TAlphaColor tint = TZRLColorPaletteViewInfo::Tint(color, factor);
      float h = 0, s = 0, l = 0;
      TZRLColors::RGBtoHSL(TAlphaColorHelper::R(tint), TAlphaColorHelper::G(tint), TAlphaColorHelper::B(tint), h, s, l);
      // A tint is stored in whole bytes, so converting it back to HSL gives rounded values; the
      // alpha is a byte on both sides and must match exactly.
      EXPECT_NEAR(l, c.Low + c.Span * factor, 0.01) << factor;
      EXPECT_NEAR(h, h0, 0.01) << factor;
      EXPECT_NEAR(s, s0, 0.02) << factor;
      EXPECT_EQ(TAlphaColorHelper::A(tint), TAlphaColorHelper::A(color));
    }
  }
}

TEST_F(ColorPalette, TheSelectedCellsFrameStaysAboveTheTintBelowIt) {
  TZRLColorPalette* palette = Place<TZRLColorPalette>(TRect(10, 10, 310, 20));
  palette->Style()->ColorBorder1()->SetValue(TAlphaColor{0xFF000000});
  palette->Style()->ColorBorder2()->SetValue(TAlphaColor{0xFFFFFFFF});
  palette->Style()->ColorSelectedBorder1()->SetValue(TAlphaColor{0xFFFF0000});
  palette->Style()->ColorSelectedBorder2()->SetValue(TAlphaColor{0xFF00FF00});
  // The second tint of the first column, at (0, 34, 16, 50); the third reaches 2 over its bottom.
  const TZRLColorPaletteItemViewInfo* cell = palette->ViewInfo()->Cells()[2].get();
  ASSERT_EQ(cell->Bounds(), TRect(0, 34, 16, 50));
  palette->SetColor(cell->Color());
  Pump();
  // Rows 34 and 49 are each shared with a neighbouring tint. The third tint starts at row 48, so
  // painting the cells simply in their order would cover the lower edge of the selected frame.
  for (int32_t x = 0; x < 16; ++x) {
    EXPECT_EQ(PixelOf(palette, x, 34), 0xFF0000u) << x;  // over the tint above
    EXPECT_EQ(PixelOf(palette, x, 49), 0xFF0000u) << x;  // under the tint below
  }
  // The inner line runs from 1 to 14, because columns 0 and 15 belong to the outer one.
  for (int32_t x = 1; x < 15; ++x) EXPECT_EQ(PixelOf(palette, x, 48), 0x00FF00u) << x;
  // An unselected cell: its outer line black, the inner white, its colour inside.
  EXPECT_EQ(PixelOf(palette, 20, 0), 0x000000u);
  EXPECT_EQ(PixelOf(palette, 21, 1), 0xFFFFFFu);
  // This green is the second item's own colour; it only happens to equal ColorSelectedBorder2
  // above.
  EXPECT_EQ(PixelOf(palette, 28, 8), 0x00FF00u);
}

TEST_F(ColorPalette, ATranslucentColourShowsTheHatchUnderIt) {
  TZRLColorPalette* palette = Place<TZRLColorPalette>(TRect(10, 10, 310, 20));
  SetColors(palette, {0x00000000, 0x80FF0000});
  Pump();
  // No colour: the hatch alone, 0xBFBFBF in the top-left cell of 4, white beside it.
  EXPECT_EQ(PixelOf(palette, 2, 2), 0xBFBFBFu);
  EXPECT_EQ(PixelOf(palette, 5, 2), 0xFFFFFFu);
  // Half red over the two greys of the hatch.
  const TRect second = palette->ViewInfo()->Cells()[1]->Bounds();
  const uint32_t overGrey = PixelOf(palette, second.Left + 2, 2);
  const uint32_t overWhite = PixelOf(palette, second.Left + 5, 2);
  // Alpha 0x80 lets 127/255 of the hatch through: 255 becomes 127 (0x7F) and 191 becomes 95
  // (0x5F). Red stays full over white, as both layers have it at 255.
  EXPECT_NEAR(static_cast<int>(overWhite & 0xFF), 0x7F, 2);
  EXPECT_NEAR(static_cast<int>(overGrey & 0xFF), 0x5F, 2);
  EXPECT_NEAR(static_cast<int>(overWhite >> 16), 0xFF, 2);
}

TEST_F(ColorPalette, AClickSelectsOnceAndTheHintNamesTheColourUnderThePointer) {
  TZRLColorPalette* palette = Place<TZRLColorPalette>(TRect(10, 10, 310, 20));
  SetColors(palette, {0xFF0000FF, 0x00000000, 0x80FF8000});
  // The cells now start at 0, 20 and 40, which puts x = 5, 25 and 45 inside them and 18 in the gap
  // from 16 to 19.
  palette->OptionsView()->SetCellSpacing(4);
  int32_t changes = 0;
  palette->OnColorChanged = TNotifyEvent::FromCallable([&changes](TObject*) { ++changes; });
  Pump();
  FBackend->Click(OnScreen(palette, TPoint(5, 5)));
  Pump();
  EXPECT_EQ(palette->Color(), TAlphaColor{0xFF0000FF});
  EXPECT_EQ(changes, 1);
  FBackend->Click(OnScreen(palette, TPoint(8, 8)));  // the selected cell again
  Pump();
  // The second click lands on another point of the same cell, so the colour is unchanged and the
  // event must stay silent.
  EXPECT_EQ(changes, 1);
  FBackend->Click(OnScreen(palette, TPoint(45, 5)));
  Pump();
  EXPECT_EQ(palette->Color(), TAlphaColor{0x80FF8000});
  EXPECT_EQ(changes, 2);

  struct Case {
    TPoint At;
    std::u16string Hint;
  };
  // The gap comes after a cell with a hint, so it also shows that the old hint is cleared. Colour
  // 0 reads as "None", the others as their eight digits with the alpha first.
  for (const Case& c : std::vector<Case>{{{5, 5}, u"FF0000FF"},
                                         {{25, 5}, u"None"},
                                         {{18, 5}, u""},  // between two cells
                                         {{45, 5}, u"80FF8000"}}) {
    FBackend->MovePointer(OnScreen(palette, c.At));
    Pump();
    EXPECT_EQ(UTF8Encode(palette->Hint()), UTF8Encode(c.Hint)) << c.At.X << "," << c.At.Y;
  }
}

}  // namespace
