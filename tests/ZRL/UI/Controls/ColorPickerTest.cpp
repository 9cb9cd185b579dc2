// The colour picker: the colour object's conversions and change reports, the picker's reading of
// it without alpha editing, its layout at 96 and 144 DPI, the gamut and the sliders under the
// mouse, the numeric and hexadecimal fields as typed into, and a field being worked with that its
// own change does not overwrite.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EditorsFixture.h"
#include "Platform/System/Math.h"
#include "Platform/Windows/Input.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ColorPicker.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.SpinEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"

namespace {

TAlphaColor ARGB(uint32_t AValue) { return TAlphaColor{AValue}; }

std::string Hex(TAlphaColor AColor) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(AColor));
  return text;
}

// ---- The colour object ----

TEST(ColorPickerColorInfo, AGreyRGBLosesItsHueAndSaturationWhatEverWasSetBefore) {
  TZRLColorPickerColorInfo color;
  int32_t changes = 0;
  color.OnChanged = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
  color.SetAlphaColor(ARGB(0xFF808000));
  // R, G or B that leaves all three bytes equal: H and S go to 0.
  struct TCase {
    void (TZRLColorPickerColorInfo::*Set)(uint8_t);
    uint32_t Start;
    uint8_t Value;
  };
  const TCase cases[] = {{&TZRLColorPickerColorInfo::SetB, 0xFF808000, 0x80},
                         {&TZRLColorPickerColorInfo::SetR, 0xFF204040, 0x40},
                         {&TZRLColorPickerColorInfo::SetG, 0xFF90FF90, 0x90}};
  for (const TCase& c : cases) {
    color.SetAlphaColor(ARGB(c.Start));
    ASSERT_GT(color.S(), 0);
    (color.*c.Set)(c.Value);
    EXPECT_EQ(color.H(), 0) << Hex(ARGB(c.Start));
    EXPECT_EQ(color.S(), 0) << Hex(ARGB(c.Start));
    EXPECT_EQ(color.R(), color.G());
    EXPECT_EQ(color.G(), color.B());
    EXPECT_EQ(color.Alpha(), 255);
  }
  // The markers: black, None transparent and Default opaque.
  color.SetAlphaColor(ARGB(0x80FF0000));
  color.SetAlphaColor(TAlphaColorHelper::None);
  EXPECT_EQ(color.AlphaColor(), TAlphaColorHelper::None);
  EXPECT_EQ(color.L(), 0);
  color.SetAlphaColor(ARGB(0x80FF0000));
  color.SetAlphaColor(TAlphaColorHelper::Default);
  EXPECT_EQ(color.AlphaColor(), ARGB(0xFF000000));
  EXPECT_EQ(color.H(), 0);
  // A colour comes back as it went in; Color keeps the alpha.
  color.SetAlphaColor(ARGB(0x80FF0000));
  EXPECT_EQ(color.AlphaColor(), ARGB(0x80FF0000));
  color.SetColor(RGB(0, 0, 255));
  EXPECT_EQ(color.AlphaColor(), ARGB(0x800000FF));
  EXPECT_FLOAT_EQ(color.GrayScale(), 255 * 0.11f);
}

TEST(ColorPickerColorInfo, OnChangedOncePerEffectiveChangeAndNoneForAnEqualValue) {
  TZRLColorPickerColorInfo color;
  int32_t changes = 0;
  color.OnChanged = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
  color.SetAlphaColor(ARGB(0xFF3366CC));
  EXPECT_EQ(changes, 1);
  color.SetAlphaColor(ARGB(0xFF3366CC));
  color.SetColor(RGB(0x33, 0x66, 0xCC));
  color.SetR(0x33);
  color.SetAlpha(255);
  color.SetH(color.H());
  EXPECT_EQ(changes, 1) << "equal values report nothing";
  color.SetL(0.25f);
  color.SetAlpha(10);
  color.SetG(0);
  EXPECT_EQ(changes, 4);
  // NaN is never equal, not even to itself.
  color.SetS(std::nanf(""));
  color.SetS(std::nanf(""));
  EXPECT_EQ(changes, 6);
}

// ---- The control ----

class ColorPicker : public EditorsFixture {
 protected:
  void SetUp() override {
    EditorsFixture::SetUp();
    // 20 x 17 frames, as the built-in skins have them.
    AddTexture(u"EditBox.Textures.SpinButton", 20, 17, 10);
    FForm->SetBounds(kFormOrigin.X, kFormOrigin.Y, 900, 600);
    FPicker = Make<TZRLColorPicker>(TRect(10, 10, 20, 20));
    FPicker->SetOnColorChanged(TNotifyEvent::FromCallable([this](TObject* Sender) {
      ++FChanges;
      FSender = Sender;
    }));
    Pump();
  }
  TZRLColorPickerSubClassViewInfo* View() const { return FPicker->ViewInfo(); }
  TZRLColorPickerColorInfo* Color() const { return FPicker->SubClass()->Color(); }
  TZRLSpinEdit* Field(TZRLColorPickerColorComponent AComponent) const { return View()->Edits(AComponent)->SpinEdit(); }
  TZRLEdit* HexField() const { return View()->HexCode()->HexEdit(); }
  // A press and release at P (client coordinates of the picker), through the loop.
  // Far enough apart that no two presses make a double click.
  void PressAt(const TPoint& P) {
    Advance(1000);
    FBackend->MovePointer(FPicker->ClientToScreen(P));
    Pump();
    FBackend->Press(TPointerButton::Left, FPicker->ClientToScreen(P));
    Pump();
    FBackend->Release(TPointerButton::Left, FPicker->ClientToScreen(P));
    Pump();
  }
  // A drag from AFrom to ATo with the left button.
  void DragFromTo(const TPoint& AFrom, const TPoint& ATo) {
    Advance(1000);
    FBackend->MovePointer(FPicker->ClientToScreen(AFrom));
    Pump();
    FBackend->Press(TPointerButton::Left, FPicker->ClientToScreen(AFrom));
    Pump();
    FBackend->MovePointer(FPicker->ClientToScreen(TPoint((AFrom.X + ATo.X) / 2, (AFrom.Y + ATo.Y) / 2)));
    Pump();
    FBackend->MovePointer(FPicker->ClientToScreen(ATo));
    Pump();
    FBackend->Release(TPointerButton::Left, FPicker->ClientToScreen(ATo));
    Pump();
  }
  void TypeInto(TZRLCustomEdit* AEdit, std::u16string_view AText) {
    AEdit->SetFocus();
    Pump();
    Type('A', {VK_CONTROL});
    TypeText(AText);
  }

  TZRLColorPicker* FPicker = nullptr;
  int32_t FChanges = 0;
  TObject* FSender = nullptr;
};

TEST_F(ColorPicker, WithoutAlphaEditingTheColourReadsOpaqueButZeroStaysZero) {
  FPicker->SetColor(ARGB(0x40FF0000));
  EXPECT_EQ(FPicker->Color(), ARGB(0x40FF0000));
  FPicker->Options()->SetAllowEditAlpha(false);
  EXPECT_EQ(FPicker->Color(), ARGB(0xFFFF0000));
  // Setting takes the alpha even so.
  FPicker->SetColor(ARGB(0x2000FF00));
  EXPECT_EQ(Color()->Alpha(), 0x20);
  FPicker->SetColor(TAlphaColorHelper::None);
  EXPECT_EQ(FPicker->Color(), TAlphaColorHelper::None);
  // No alpha slider, no A field, six hex digits.
  EXPECT_EQ(View()->Slider2(), nullptr);
  EXPECT_EQ(View()->Edits(cpccA), nullptr);
  ASSERT_NE(View()->Edits(cpccR), nullptr);
  EXPECT_EQ(HexField()->MaxLength(), 6);
  FPicker->SetColor(ARGB(0xFF123456));
  Pump();
  EXPECT_EQ(HexField()->Text(), u"123456");
  // Only the fields of R to L and the hex field show.
  int32_t edits = 0;
  for (int32_t i = 0; i < FPicker->ControlCount(); ++i)
    if (Cast<TZRLCustomEdit>(FPicker->Controls(i)) && FPicker->Controls(i)->Visible()) ++edits;
  EXPECT_EQ(edits, 7);
  // Back on: the A field and the slider return, the hex field takes eight digits.
  FPicker->Options()->SetAllowEditAlpha(true);
  ASSERT_NE(View()->Slider2(), nullptr);
  ASSERT_NE(View()->Edits(cpccA), nullptr);
  EXPECT_EQ(HexField()->MaxLength(), 8);
  EXPECT_EQ(HexField()->Text(), u"FF123456");
}

TEST_F(ColorPicker, LayoutPutsGamutSlidersAndTheColumnInARowAtBothDPIs) {
  for (const int32_t dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    FPicker->ScaleForPPI(dpi);
    Pump();
    const auto s = [dpi](int32_t AValue) { return MulDiv(AValue, dpi, 96); };
    const int32_t indent = s(6);
    EXPECT_EQ(View()->IndentBetweenElements(), indent);
    const TRect bounds = View()->Bounds();
    // The frame of 2 on each side (scaled) around the content.
    EXPECT_EQ(bounds, TRect(s(2), s(2), FPicker->ClientWidth() - s(2), FPicker->ClientHeight() - s(2)));
    // The measured size is the control's size.
    const TSize measured = View()->MeasureSize();
    EXPECT_EQ(measured.cx, bounds.Width());
    EXPECT_EQ(measured.cy, bounds.Height());

    const TRect gamut = View()->Gamut()->Bounds(), light = View()->Slider1()->Bounds();
    const TRect alpha = View()->Slider2()->Bounds(), preview = View()->Preview()->Bounds();
    EXPECT_EQ(gamut.TopLeft(), TPoint(bounds.Left + indent, bounds.Top + indent));
    // As high as the column; across it takes what the column and the sliders leave, which is one
    // indent more.
    EXPECT_EQ(gamut.Bottom, bounds.Bottom - indent);
    EXPECT_EQ(gamut.Width(), gamut.Height() + indent);
    EXPECT_GE(gamut.Height(), s(200));
    EXPECT_EQ(light.Left, gamut.Right + indent);
    EXPECT_EQ(alpha.Left, light.Right + indent);
    EXPECT_EQ(light.Width(), s(20));
    // The sliders reach 3 pixels above and below the gamut.
    EXPECT_EQ(light.Top, gamut.Top - 3);
    EXPECT_EQ(light.Bottom, gamut.Bottom + 3);
    EXPECT_EQ(alpha.Top, light.Top);
    // The column: the preview as wide as the column, then A | R G B | H S L, then the hex field.
    EXPECT_EQ(preview.Left, alpha.Right + indent);
    EXPECT_EQ(preview.Right, bounds.Right - indent);
    EXPECT_EQ(preview.Height(), preview.Width());
    EXPECT_EQ(preview.Top, bounds.Top + indent);
    int32_t top = preview.Bottom + indent;
    for (int32_t i = cpccA; i <= cpccL; ++i) {
      const TRect cell = View()->Edits(static_cast<TZRLColorPickerColorComponent>(i))->Bounds();
      EXPECT_EQ(cell.Top, top) << i;
      EXPECT_EQ(cell.Left, preview.Left);
      EXPECT_EQ(cell.Right, preview.Right);
      top = cell.Bottom + indent + (i == cpccA || i == cpccB || i == cpccL ? indent : 0);
    }
    EXPECT_EQ(View()->HexCode()->Bounds().Top, top);
    // The edit windows sit at the right end of their cells, as high as their cells.
    for (TZRLColorPickerSubClassCustomEditCell* cell :
         {static_cast<TZRLColorPickerSubClassCustomEditCell*>(View()->Edits(cpccH)),
          static_cast<TZRLColorPickerSubClassCustomEditCell*>(View()->HexCode())}) {
      EXPECT_EQ(cell->Edit()->BoundsRect(), cell->EditBounds());
      EXPECT_EQ(cell->EditBounds().Right, cell->Bounds().Right);
      EXPECT_EQ(cell->Edit()->Height(), cell->Bounds().Height());
    }
    // The spin field: three of the widest digit, the two buttons' frames and 8; the hex field eight
    // digits and 12.
    const int32_t button = FPicker->StyleEditButton()->Texture()->FrameWidth();
    const int32_t spinWidth = View()->Edits(cpccR)->GetEditWidth();
    const int32_t hexWidth = View()->HexCode()->GetEditWidth();
    EXPECT_EQ((spinWidth - 2 * button - s(8)) * 8, (hexWidth - s(12)) * 3);
    // A slider's content: 2 in on the left, 5 in at the top and the bottom, 4 short of the arrow.
    const TRect content = View()->Slider1()->ContentBounds();
    EXPECT_EQ(content, TRect(light.Left + s(2), light.Top + s(5), light.Right - s(5) - s(4), light.Bottom - s(5)));
  }
}

TEST_F(ColorPicker, GamutMapsThePointerToHueAndSaturationAndClampsAtEveryEdge) {
  FPicker->SetColor(ARGB(0xFF808080));
  const TRect content = View()->Gamut()->ContentBounds();
  const int32_t w = content.Width(), h = content.Height();
  // Clicks inside, and drags from the middle to points outside: each held to the content.
  const TPoint middle(content.Left + w / 2, content.Top + h / 2);
  const TPoint points[] = {{w / 3, h / 4}, {0, 0}, {w / 4, h - 1}, {w + 40, -30}, {-30, h + 40}, {w / 2, -15}, {w + 9, h / 2}};
  for (const TPoint& at : points) {
    const TPoint target(content.Left + at.X, content.Top + at.Y);
    if (content.Contains(target))
      PressAt(target);
    else
      DragFromTo(middle, target);
    const TPoint held(std::clamp(at.X, 0, w), std::clamp(at.Y, 0, h));
    EXPECT_FLOAT_EQ(Color()->H(), static_cast<float>(held.X) / w) << at.X << "," << at.Y;
    EXPECT_FLOAT_EQ(Color()->S(), 1 - static_cast<float>(held.Y) / h) << at.X << "," << at.Y;
    EXPECT_EQ(View()->Gamut()->CursorPosition(), held) << at.X << "," << at.Y;
  }
  // The right edge is H = 1, the same hue as H = 0.
  DragFromTo(middle, TPoint(content.Right + 5, content.Top));
  EXPECT_EQ(Color()->H(), 1);
  const TColor atOne = Color()->Color();
  Color()->SetH(0);
  EXPECT_EQ(Color()->Color(), atOne);
  // A drag follows the pointer.
  DragFromTo(TPoint(content.Left + 10, content.Top + 10), TPoint(content.Left + w / 2, content.Top + h / 2));
  EXPECT_NEAR(Color()->H(), 0.5, 1.0 / w);
  EXPECT_NEAR(Color()->S(), 0.5, 1.0 / h);
}

TEST_F(ColorPicker, TheGamutCursorIsFourTicksAroundAnOpenCentre) {
  Color()->SetH(0.5f);
  Color()->SetS(0.5f);
  Color()->SetL(0.5f);
  Pump();
  const TRect content = View()->Gamut()->ContentBounds();
  const TPoint c(content.Left + View()->Gamut()->CursorPosition().X, content.Top + View()->Gamut()->CursorPosition().Y);
  EXPECT_EQ(View()->Gamut()->CursorPosition(), TPoint(static_cast<int32_t>(Round(content.Width() * 0.5)), static_cast<int32_t>(Round(content.Height() * 0.5))));
  const auto ticks = View()->Gamut()->CursorTicks();
  // The 19-pixel square's origin is the cursor less 9; the middle of an edge (19 - 3) div 2 = 8.
  const TPoint o(c.X - 9, c.Y - 9);
  EXPECT_EQ(ticks[0], TRect(o.X, o.Y + 8, o.X + 5, o.Y + 11));
  EXPECT_EQ(ticks[1], TRect(o.X + 14, o.Y + 8, o.X + 19, o.Y + 11));
  EXPECT_EQ(ticks[2], TRect(o.X + 8, o.Y, o.X + 11, o.Y + 5));
  EXPECT_EQ(ticks[3], TRect(o.X + 8, o.Y + 14, o.X + 11, o.Y + 19));
  // Drawn black on the gamut, the centre open.
  EXPECT_EQ(PixelOf(FPicker, ticks[0].Left + 1, ticks[0].Top + 1), clBlack);
  EXPECT_NE(PixelOf(FPicker, c.X, c.Y), clBlack);
}

TEST_F(ColorPicker, SlidersSetLightnessAndAlphaFromTheTopAndPlaceTheirCursors) {
  FPicker->SetColor(ARGB(0xFFFF0000));
  Pump();
  TZRLColorPickerSubClassSliderCell* light = View()->Slider1();
  TZRLColorPickerSubClassSliderCell* alpha = View()->Slider2();
  const TRect lc = light->ContentBounds(), ac = alpha->ContentBounds();
  // Lightness 0.5 sits in the middle (halves to even); the top is white, the bottom black.
  EXPECT_EQ(light->CursorPosition().Y, Round(0.5 * lc.Height()));
  // Presses on the slider's frame above and below its content are held to the ends.
  PressAt(TPoint(lc.Left + 2, lc.Top - 3));
  EXPECT_EQ(Color()->L(), 1);
  EXPECT_EQ(Color()->AlphaColor(), ARGB(0xFFFFFFFF));
  PressAt(TPoint(lc.Left + 2, lc.Bottom + 3));
  EXPECT_EQ(Color()->L(), 0);
  PressAt(TPoint(lc.Left + 2, lc.Top + lc.Height() / 4));
  EXPECT_NEAR(Color()->L(), 0.75, 1.0 / lc.Height());
  // Alpha: the rounded share of the height; the cursor by MulDiv.
  const int32_t h = ac.Height();
  for (const int32_t y : {0, 1, h / 3, h - 1, h, h + 4}) {
    PressAt(TPoint(ac.Left + 2, ac.Top + y));
    const int32_t held = std::clamp(y, 0, h);
    EXPECT_EQ(Color()->Alpha(), static_cast<uint8_t>(std::nearbyint(held * 255.0 / h))) << y;
    EXPECT_EQ(alpha->CursorPosition().Y, MulDiv(h, Color()->Alpha(), 255)) << y;
  }
  // The arrow follows the cursor: its top at the cell's top plus the cursor's Y.
  EXPECT_EQ(alpha->GetArrowBounds(),
            TRect(alpha->Bounds().Right - 5, alpha->Bounds().Top + alpha->CursorPosition().Y, alpha->Bounds().Right,
                  alpha->Bounds().Top + alpha->CursorPosition().Y + 9));
  // The lightness slider's picture: white at the top, black at the bottom, within a row's step of
  // the gradient or two (cairo samples each row at its middle).
  Pump();
  const TColor top = PixelOf(FPicker, lc.Left + 2, lc.Top), bottom = PixelOf(FPicker, lc.Left + 2, lc.Bottom - 1);
  const int32_t step = 2 * (255 / (lc.Height() / 2) + 1);
  EXPECT_GE(GetRValue(top), 255 - step);
  EXPECT_LE(GetRValue(bottom), step);
}

TEST_F(ColorPicker, TheGamutsHueRunsAcrossItsColumns) {
  Pump();
  const TRect content = View()->Gamut()->ContentBounds();
  // The top row is fully saturated: at chosen columns the hue is the column's share, within a unit.
  for (const double share : {0.0, 1.0 / 6, 1.0 / 3, 0.5, 2.0 / 3}) {
    const int32_t x = static_cast<int32_t>(share * content.Width());
    const TColor pixel = PixelOf(FPicker, content.Left + x, content.Top);
    uint8_t r, g, b;
    TZRLColors::HSLtoRGB(static_cast<float>(x) / content.Width(), 1, 0.5f, r, g, b);
    EXPECT_NEAR(GetRValue(pixel), r, 1) << share;
    EXPECT_NEAR(GetGValue(pixel), g, 1) << share;
    EXPECT_NEAR(GetBValue(pixel), b, 1) << share;
  }
  // The bottom row is grey.
  const TColor grey = PixelOf(FPicker, content.Left + content.Width() / 3, content.Bottom - 1);
  EXPECT_NEAR(GetRValue(grey), GetBValue(grey), 3);
}

TEST_F(ColorPicker, FieldsShowTheComponentsOnTheByteScaleAndTypingSetsThem) {
  Color()->SetAlpha(200);
  Color()->SetH(0.5f);
  Color()->SetS(1);
  Color()->SetL(0.5f);
  Pump();
  // H 0.5 is 127.5 on the byte scale: halves to even give 128.
  EXPECT_EQ(Field(cpccH)->Value().AsInteger(), 128);
  EXPECT_EQ(Field(cpccS)->Value().AsInteger(), 255);
  EXPECT_EQ(Field(cpccL)->Value().AsInteger(), 128);
  EXPECT_EQ(Field(cpccA)->Value().AsInteger(), 200);
  EXPECT_EQ(Field(cpccR)->Value().AsInteger(), Color()->R());
  EXPECT_EQ(HexField()->Text(), UnicodeString(u"C8") + TAlphaColorHelper::ToString(Color()->AlphaColor()).substr(2));

  // Typing: R as a byte, H as a share of 255.
  TypeInto(Field(cpccR), u"10");
  EXPECT_EQ(Color()->R(), 10);
  TypeInto(Field(cpccH), u"51");
  EXPECT_FLOAT_EQ(Color()->H(), 51 / 255.0f);
  TypeInto(Field(cpccA), u"64");
  EXPECT_EQ(Color()->Alpha(), 64);
  // The other fields follow; the one typed into keeps what was typed.
  EXPECT_EQ(Field(cpccH)->InnerEdit()->Text(), u"51");
  EXPECT_EQ(HexField()->Text().substr(0, 2), u"40");
  EXPECT_GT(FChanges, 0);
  EXPECT_EQ(FSender, Color()) << "the colour object is the event's Sender";
}

TEST_F(ColorPicker, TheHexFieldReadsDigitsFiltersKeysAndIsNotOverwrittenWhileTyped) {
  FPicker->SetColor(ARGB(0xFF0000FF));
  Pump();
  struct TCase {
    const char16_t* Typed;
    uint32_t Color;
  };
  const TCase cases[] = {{u"80FF0000", 0x80FF0000}, {u"F00", 0xFFF00000}, {u"00ff00", 0xFF00FF00}, {u"1234567", 0x01234567}};
  for (const TCase& c : cases) {
    TypeInto(HexField(), c.Typed);
    EXPECT_EQ(Hex(Color()->AlphaColor()), Hex(ARGB(c.Color))) << std::string(c.Typed, c.Typed + 3);
    // The field keeps the text typed: its own change does not rewrite it.
    EXPECT_EQ(HexField()->Text(), c.Typed);
  }
  // Letters beyond F and other characters are dropped.
  TypeInto(HexField(), u"G1z-2 3#");
  EXPECT_EQ(HexField()->Text(), u"123");
  EXPECT_EQ(Color()->AlphaColor(), ARGB(0xFF123000));
  // Eight digits at most.
  TypeInto(HexField(), u"FFAABBCCDD");
  EXPECT_EQ(HexField()->Text(), u"FFAABBCC");
  // Emptied, it reads the Default marker: opaque black here.
  TypeInto(HexField(), u"");
  Type(VK_BACK);
  EXPECT_EQ(HexField()->Text(), u"");
  EXPECT_EQ(Color()->AlphaColor(), ARGB(0xFF000000));
  // Leaving the field shows the colour's digits again at the next change.
  Field(cpccR)->SetFocus();
  Pump();
  Color()->SetAlpha(0x11);
  Pump();
  EXPECT_EQ(HexField()->Text(), u"11000000");
  EXPECT_TRUE(View()->HexCode()->IsAllowedKey(u'\b'));
}

TEST_F(ColorPicker, AFieldBeingTypedIntoKeepsItsTextWhileTheOthersFollow) {
  FPicker->SetColor(ARGB(0xFF000000));
  Pump();
  // Typing 2 then 0 into G: after "2" the colour's G is 2; the field still shows "2", then "20".
  Field(cpccG)->SetFocus();
  Pump();
  Type('A', {VK_CONTROL});
  TypeText(u"2");
  EXPECT_EQ(Color()->G(), 2);
  EXPECT_EQ(Field(cpccG)->InnerEdit()->Text(), u"2");
  TypeText(u"0");
  EXPECT_EQ(Color()->G(), 20);
  EXPECT_EQ(Field(cpccG)->InnerEdit()->Text(), u"20");
  // L follows: 20 / 2 / 255 of lightness is 10 on its scale.
  EXPECT_EQ(Field(cpccL)->Value().AsInteger(), std::lround(Color()->L() * 255));
  EXPECT_EQ(HexField()->Text(), u"FF001400");
  // A press on the gamut makes it the pressed cell: its cursor is where the pointer put it.
  const TRect content = View()->Gamut()->ContentBounds();
  PressAt(TPoint(content.Left + 7, content.Top + 9));
  EXPECT_EQ(View()->Gamut()->CursorPosition(), TPoint(7, 9));
}

}  // namespace
