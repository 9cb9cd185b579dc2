// The equalizer display: what it reads and writes, its labels, the legend's slots and bars, and the
// demo curve.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "AttributesText.h"
#include "Platform/Graphics/RecordingCanvas.h"
#include "Platform/System/FormatSettings.h"
#include "SkinFixtures.h"
#include "ThemeEditor/KVX.Skin.Controls.Equalizer.h"

namespace {
using TDisplay = TKVXSkinnedEqualizerDisplay;

TOwned<TDisplay> NewDisplay(TKVXSkin* ASkin = nullptr) {
  return As<TDisplay>(TKVXBaseControl::Create(TDisplay::StaticClass(), ASkin, nullptr));
}

// Saves AView into a parentless node and returns the attributes as one string, so a test compares
// names, values and order at once.
std::u16string Saved(TKVXSkin* ASkin, TKVXBaseControl* AView) {
  TKVXSkinFiler filer(ASkin, vlDefault);
  filer.SetOptions({TKVXStoringOption::Colors, TKVXStoringOption::Fonts, TKVXStoringOption::Drawables,
                    TKVXStoringOption::AllOther});
  TOwned<TZRLXMLNode> node = MakeOwned<TZRLXMLNode>(nullptr);
  AView->SaveProperties(&filer, node.get());
  return AttributesText(node.get());
}

// A display laid out in ABounds with a label size that no font measured.
TOwned<TDisplay> LaidOut(const TRect& ABounds, const TRect& AOffsets, bool AVertical, TSize ASlotSize) {
  TOwned<TDisplay> display = NewDisplay();
  display->SetVertical(AVertical);
  // A created display spaces its labels at 1.1; with 1 a label takes up exactly its slot size,
  // which keeps the expected bands easy to work out.
  display->SetLegendLineSpacing(1);
  display->ContentOffsets()->SetValue(AOffsets);
  display->LegendLayer()->SetSlotSize(ASlotSize);
  // These two calls leave the slot size set above in place, whereas a Recalculate after a change
  // of the text size measures the label anew.
  display->Calculate(ABounds);
  display->UpdateLayout();
  return display;
}

// A slot's index is its band and its value a pixel position; an empty slot is a band left without
// a label. Only the indices are returned, in rising order.
std::vector<int32_t> SlotBands(const TDisplay* ADisplay) {
  std::vector<int32_t> bands;
  const auto& slots = ADisplay->LegendLayer()->Slots();
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i]) bands.push_back(static_cast<int32_t>(i));
  return bands;
}
}  // namespace

TEST(EqualizerDisplay, ReadDefaultsAndTheWrittenOrder) {
  TOwned<TKVXSkin> skin = NewTestSkin();
  TOwned<TDisplay> created = NewDisplay(skin.get());
  EXPECT_DOUBLE_EQ(created->LegendLineSpacing(), 1.1);
  EXPECT_EQ(created->PreampColor()->AsColor(), TAlphaColor{0xFF808080});
  EXPECT_EQ(created->LegendTextSize(), 0);

  TKVXSkinFiler filer(skin.get(), vlDefault);
  // Three values lie below their ranges and load as the least allowed: thickness 0.5 as 1, frame
  // size -2 as 0, legend text size -3 as 1. Knob size, knob colour and line spacing are left out
  // to show what a missing attribute reads as.
  TOwned<TZRLXMLDocument> document = Document(
      "<SkinnedEqualizerDisplay color_curve=\"255 1 2 3\" thickness=\"0.5\" content_frame_size=\"-2\" "
      "background_color0=\"255 9 9 9\" legend_text_size=\"-3\" content_offsets=\"1 2 3 4\"/>");
  TOwned<TDisplay> read = NewDisplay(skin.get());
  read->Load(&filer, document->Nodes(0));
  // A missing line spacing loads as 1.0, not as the 1.1 that a newly created display has, so the
  // two defaults must be kept apart.
  EXPECT_DOUBLE_EQ(read->LegendLineSpacing(), 1.0);
  EXPECT_TRUE(read->CurveKnobColor()->Equals(read->CurveColor()));
  EXPECT_DOUBLE_EQ(read->LineThickness(), 1.0);
  EXPECT_DOUBLE_EQ(read->ContentFrameSize(), 0.0);
  EXPECT_DOUBLE_EQ(read->CurveKnobSize(), 10.0);
  EXPECT_EQ(read->LegendTextSize(), 1);
  EXPECT_TRUE(Is<TKVXColor>(read->Skin()));
  // The knob colour copied from the curve's is written too.
  EXPECT_EQ(Saved(skin.get(), read.get()),
            u"background_color0=255 9 9 9;content_offsets=1 2 3 4;vertical=0;thickness=1;content_frame_size=0;"
            u"knob_size=10;legend_line_spacing=1;legend_offset=0;color_curve=255 1 2 3;knob_color=255 1 2 3;"
            u"legend_text_size=1;");

  // An empty knob colour stays empty through a save, though a missing one reads as the curve's.
  read->CurveKnobColor()->SetValue(Variant::Null());
  TOwned<TZRLXMLNode> node = MakeOwned<TZRLXMLNode>(nullptr);
  read->SaveProperties(&filer, node.get());
  TOwned<TDisplay> again = NewDisplay(skin.get());
  again->LoadProperties(&filer, node.get());
  EXPECT_TRUE(again->CurveKnobColor()->IsEmpty());
  EXPECT_FALSE(again->CurveColor()->IsEmpty());

  // Values that are no numbers read as the least allowed.
  TOwned<TZRLXMLDocument> odd = Document(
      "<SkinnedEqualizerDisplay legend_line_spacing=\"7\" knob_size=\"nan\" knob_color=\"@knob\"/>");
  read->Load(&filer, odd->Nodes(0));
  // 7 is a number above the range and is cut to the greatest spacing, 2; it is the nan knob size
  // that falls to its least, 0.
  EXPECT_DOUBLE_EQ(read->LegendLineSpacing(), 2.0);
  EXPECT_DOUBLE_EQ(read->CurveKnobSize(), 0.0);
  EXPECT_EQ(read->CurveKnobColor()->Value().AsString(), u"knob");
}

TEST(EqualizerDisplay, BandAndGainLabels) {
  struct TCase {
    int32_t Band;
    const char16_t* Point;
    const char16_t* Comma;
  };
  const TCase cases[] = {
      {0, u"31", u"31"},        {9, u"250", u"250"},        {15, u"1 k", u"1 k"},    {16, u"1.3 k", u"1,3 k"},
      {20, u"3.2 k", u"3,2 k"}, {26, u"12.5 k", u"12,5 k"}, {28, u"20 k", u"20 k"},
  };
  const TDisplay::TFreqBar frequencies(0, TKVXTextHorzAlignment::Right);
  TFormatSettings comma = TFormatSettings::Invariant();
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  for (const TCase& c : cases) {
    // The settings change between two calls on the same bar, so GetText has to format on each call
    // and must not keep a text: band 16 gives 1.3 k, then 1,3 k.
    SetUserFormatSettingsForTesting(TFormatSettings::Invariant());
    EXPECT_EQ(frequencies.GetText(c.Band), c.Point) << c.Band;
    SetUserFormatSettingsForTesting(comma);
    EXPECT_EQ(frequencies.GetText(c.Band), c.Comma) << c.Band;
  }
  SetUserFormatSettingsForTesting(TFormatSettings::Invariant());
  const TDisplay::TGainBar gains(0, TKVXTextHorzAlignment::Left);
  // The demo gains alternate with the parity of the band, +15 for even and -15 for odd ones, as in
  // the demo curve; band 28 is even.
  EXPECT_EQ(gains.GetText(0), u"+15.0");
  EXPECT_EQ(gains.GetText(1), u"-15.0");
  EXPECT_EQ(gains.GetText(28), u"+15.0");
}

TEST(EqualizerDisplay, LegendSlotsAndBars) {
  // On the 120 pixel wide area the curve starts at 32 and a band takes about 2 pixels. Band 0's
  // label covers 22 to 42 and band 10 would start at about 42, still too close, so band 11 is next
  // and then 22; one more step would pass band 28, the last. At 1000 pixels a band takes over 33
  // pixels, so every label fits.
  struct TCase {
    const char* Name;
    TRect Bounds, Offsets;
    bool Vertical;
    std::vector<int32_t> Bands;
    std::vector<std::pair<int32_t, int32_t>> Bars;  // position and alignment
  };
  // Slots 20 x 10 with spacing 1: a label needs 20 pixels after the one before (10 when vertical).
  const TCase cases[] = {
      {"no legend without offsets", {0, 0, 120, 100}, {}, false, {0, 11, 22}, {}},
      {"a narrow area leaves bands without labels", {0, 0, 120, 100}, {0, 10, 0, 10}, false, {0, 11, 22},
       {{5, 1}, {95, 1}}},
      {"a wide area labels every band", {0, 0, 1000, 100}, {0, 10, 0, 0}, false,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28},
       {{5, 1}}},
      {"vertical, by the slot height", {0, 0, 100, 120}, {20, 0, 19, 0}, true, {0, 6, 12, 18, 24}, {{0, 2}}},
  };
  for (const TCase& c : cases) {
    TOwned<TDisplay> display = LaidOut(c.Bounds, c.Offsets, c.Vertical, TSize(20, 10));
    // Slots are worked out even where no bar shows them. A bar needs an offset that holds a label:
    // 10 pixels suit the slot height when horizontal, while the 19 on the right of the vertical
    // case fall short of the slot width, 20.
    EXPECT_EQ(SlotBands(display.get()), c.Bands) << c.Name;
    std::vector<std::pair<int32_t, int32_t>> bars;
    for (const TDisplay::TBar* bar : *display->LegendLayer()->Bars()) bars.emplace_back(bar->Position, static_cast<int32_t>(bar->Alignment));
    EXPECT_EQ(bars, c.Bars) << c.Name;

    TGpRecordingGraphics canvas(c.Bounds);
    display->Draw(&canvas);
    size_t texts = 0;
    for (const TGpRecord& record : canvas.Records()) texts += record.Call == "DrawString" ? 1 : 0;
    EXPECT_EQ(texts, c.Bands.size() * c.Bars.size()) << c.Name;
  }
  // Horizontal slots are centred on their bands: the first starts half a label left of the curve.
  TOwned<TDisplay> display = LaidOut({0, 0, 120, 100}, {}, false, TSize(20, 10));
  EXPECT_EQ(display->LegendLayer()->Slots()[11], std::optional<int32_t>(44));
}

TEST(EqualizerDisplay, TheLabelSizeIsMeasured) {
  // A slot of 1 x 1 is too small for a real label, so a wider one afterwards proves that
  // Recalculate measured it.
  TOwned<TDisplay> display = LaidOut({0, 0, 300, 100}, {}, false, TSize(1, 1));
  display->SetLegendTextSize(10);
  display->Recalculate();
  display->UpdateLayout();
  const TSize small = display->LegendLayer()->SlotSize();
  display->SetLegendTextSize(20);
  display->Recalculate();
  display->UpdateLayout();
  const TSize large = display->LegendLayer()->SlotSize();
  EXPECT_GT(small.cx, 1);
  EXPECT_GT(large.cx, small.cx);
  EXPECT_GT(large.cy, small.cy);
}

TEST(EqualizerDisplay, CurvePoints) {
  // The curve spans the content less 32 pixels a side: 32, 32, 88, 68.
  for (bool vertical : {false, true}) {
    TOwned<TDisplay> display = LaidOut({0, 0, 120, 100}, {}, vertical, TSize());
    EXPECT_EQ(display->CurveRect(), TRect(32, 32, 88, 68));
    const std::vector<float>& points = display->CurveLayer()->Points();
    // 29 bands with an x and a y each. The loop below indexes up to 57, so a wrong size has to
    // stop the test here.
    ASSERT_EQ(points.size(), 58u);
    struct TPoint2 {
      int32_t Band;
      float X, Y;
    };
    // Even bands at +15 dB, odd ones at -15 dB; +15 is the bottom of a horizontal display and
    // the left of a vertical one.
    const std::vector<TPoint2> expected =
        vertical ? std::vector<TPoint2>{{0, 32, 32}, {1, 88, 32 + 37.0F / 28}, {28, 32, 32 + 37}}
                 : std::vector<TPoint2>{{0, 32, 68}, {1, 32 + 57.0F / 28, 32}, {28, 32 + 57, 68}};
    // Horizontal bands are spread over 57 pixels, one more than the width of 56, so band 28 lands
    // at 89 rather than 88; the gains reach exactly the edges, 32 and 68.
    for (const TPoint2& p : expected) {
      EXPECT_FLOAT_EQ(points[static_cast<size_t>(p.Band) * 2], p.X) << vertical << " " << p.Band;
      EXPECT_FLOAT_EQ(points[static_cast<size_t>(p.Band) * 2 + 1], p.Y) << vertical << " " << p.Band;
    }
  }
}

TEST(EqualizerDisplay, DrawsTheLayersInOrder) {
  TOwned<TDisplay> display = LaidOut({0, 0, 120, 100}, {}, false, TSize());
  display->PreampColor()->SetValue(Variant(uint32_t{0xFF000001}));
  display->ContentFrameColor()->SetValue(Variant(uint32_t{0xFF000002}));
  display->CurveColor()->SetValue(Variant(uint32_t{0xFF000003}));
  display->CurveKnobColor()->SetValue(Variant(uint32_t{0xFF000004}));
  display->SetCurveKnobSize(3);
  TGpRecordingGraphics canvas(TRect(0, 0, 120, 100));
  display->Draw(&canvas);
  // Runs of one colour are collapsed, so each layer adds one entry however many shapes it draws,
  // and a layer drawn in two separate passes would show up as a repeated colour.
  std::vector<uint32_t> colors;
  for (const TGpRecord& record : canvas.Records())
    if (colors.empty() || colors.back() != static_cast<uint32_t>(record.Color)) colors.push_back(static_cast<uint32_t>(record.Color));
  EXPECT_EQ(colors, (std::vector<uint32_t>{0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004}));
  // The preamp line at gain 0 across the content.
  EXPECT_EQ(canvas.Records()[0].Bounds, (TRectF{0, 50, 120, 50}));
}
