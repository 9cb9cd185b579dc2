/*
 * Draws a skin's preview of an equalizer: a zig-zag curve with knobs, a line at gain 0, a frame,
 * and labels for frequencies and gains. The display owns four layers, which read their geometry
 * and colours back through a plain pointer to it. A change of bounds or orientation only marks the
 * layout as due; the next DrawCore lets UpdateLayout work out the content and curve areas and has
 * the layers place themselves, then draws them in list order. Sizes from a skin file pass through
 * setters that limit them, and label positions saturate, so extreme files still give a usable
 * layout.
 */
#include "ThemeEditor/KVX.Skin.Controls.Equalizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Text.h"
#include "Platform/System/Format.h"
#include "Platform/System/FormatSettings.h"
#include "Platform/System/Math.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Properties.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"

namespace {
// AValue limited to ALow .. AHigh; a value that is no number (a file may hold "nan") becomes ALow.
double Limited(double AValue, double ALow, double AHigh) {
  // The negated test is what catches "nan": every comparison with it is false, so it leaves here
  // as ALow. Written as AValue < ALow, the test would let it through to the integer conversions.
  if (!(AValue >= ALow)) return ALow;
  return AValue > AHigh ? AHigh : AValue;
}

// Sizes beyond any screen are cut here, so that the layout never turns them into integers that
// overflow.
constexpr double kLargestSize = 1 << 20;

// A pixel position; sums of hostile offsets saturate instead of overflowing.
int32_t Saturated(int64_t AValue) noexcept {
  // The sum must already be 64 bits wide when it arrives; adding two int32_t values first would
  // overflow before the clamp could help.
  return static_cast<int32_t>(std::clamp<int64_t>(AValue, INT32_MIN, INT32_MAX));
}

// The curve spans 32 pixels less than the content on every side.
constexpr int32_t kCurveInset = 32;
// The gain the display shows on either side of 0, in decibels.
constexpr float kGainRange = 15.0F;

// A negative height asks for characters of that height, a positive one for a whole line cell
// including its leading. At 0 the font keeps the height it was created with.
TOwned<TFont> LegendFont(int32_t ACharacterHeight) {
  TOwned<TFont> font = MakeOwned<TFont>();
  if (ACharacterHeight > 0) font->SetHeight(-ACharacterHeight);
  return font;
}
}  // namespace

// Indexed by band number, so the order is the order of the labels. The curve and the label slots
// space the bands evenly by index and do not read these values. A missing entry would compile and
// leave a 0 at the end, because std::array fills the rest.
const std::array<float, TKVXSkinnedEqualizerDisplay::BandCount> TKVXSkinnedEqualizerDisplay::BandFrequencies = {
    31.5F, 40,   50,   63,   80,   100,  125,  160,  200,  250,   315,   400,   500,   630,  800,
    1000,  1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};

ZRL_IMPLEMENT_CLASS_NAMED(TKVXSkinnedEqualizerDisplay::TBar, "TBar")
ZRL_IMPLEMENT_CLASS_NAMED(TKVXSkinnedEqualizerDisplay::TFreqBar, "TFreqBar")
ZRL_IMPLEMENT_CLASS_NAMED(TKVXSkinnedEqualizerDisplay::TGainBar, "TGainBar")
ZRL_IMPLEMENT_CLASS_NAMED(TKVXSkinnedEqualizerDisplay::TLayer, "TLayer")
ZRL_IMPLEMENT_CLASS_NAMED(TKVXSkinnedEqualizerDisplay::TPreampLayer, "TPreampLayer")
ZRL_IMPLEMENT_CLASS_NAMED(TKVXSkinnedEqualizerDisplay::TContentFrameLayer, "TContentFrameLayer")
ZRL_IMPLEMENT_CLASS_NAMED(TKVXSkinnedEqualizerDisplay::TCurveLayer, "TCurveLayer")
ZRL_IMPLEMENT_CLASS_NAMED(TKVXSkinnedEqualizerDisplay::TLegendLayer, "TLegendLayer")

// ---- Bars -----------------------------------------------------------------------------------------

UnicodeString TKVXSkinnedEqualizerDisplay::TFreqBar::GetText(int32_t AIndex) const {
  // A band without a frequency gets an empty label rather than a read beyond the table.
  if (AIndex < 0 || AIndex >= BandCount) return {};
  // The cast drops the fraction, which matters for the first band alone: 31.5 is shown as "31".
  const auto frequency = static_cast<int32_t>(BandFrequencies[static_cast<size_t>(AIndex)]);
  if (frequency < 1000) return IntToStr(int64_t{frequency});
  // Whole thousands go without a decimal: 2000 gives "2 k", while 12500 falls through to the next
  // line and gives "12.5 k".
  if (frequency % 1000 == 0) return Format(u"%d k", {frequency / 1000});
  return FormatFloat(u"0.0 k", frequency / 1000.0, UserFormatSettings());
}

// Even and odd match the alternation in TCurveLayer::Calculate, so each label names the gain of
// the point it belongs to. Change both together.
UnicodeString TKVXSkinnedEqualizerDisplay::TGainBar::GetText(int32_t AIndex) const {
  return AIndex % 2 == 0 ? u"+15.0" : u"-15.0";
}

// ---- Layers ---------------------------------------------------------------------------------------

void TKVXSkinnedEqualizerDisplay::TPreampLayer::Draw(TGpGraphics* ACanvas) {
  // The line runs over the whole content area but takes its level from the curve area, so it
  // sticks out past the curve at both ends. Gain 0 lies at fraction 0.5 in either orientation: a
  // curve area from 100 to 300 puts the line at 200.
  const TRect& content = FOwner->ContentRect();
  const TRect& curve = FOwner->CurveRect();
  const float level = FOwner->GainToFraction(0);
  const TGpPen pen(FOwner->PreampColor()->AsColor(), ScaleByCanvas(ACanvas, static_cast<float>(FOwner->LineThickness())));
  if (FOwner->Vertical()) {
    const float x = static_cast<float>(curve.Left) + level * static_cast<float>(zrRectWidth(curve));
    ACanvas->DrawLine(pen, TPointF{x, static_cast<float>(content.Top)}, TPointF{x, static_cast<float>(content.Bottom)});
  } else {
    const float y = static_cast<float>(curve.Top) + level * static_cast<float>(zrRectHeight(curve));
    ACanvas->DrawLine(pen, TPointF{static_cast<float>(content.Left), y}, TPointF{static_cast<float>(content.Right), y});
  }
}

void TKVXSkinnedEqualizerDisplay::TContentFrameLayer::Draw(TGpGraphics* ACanvas) {
  const TRect& content = FOwner->ContentRect();
  // The frame size serves twice, as pen width and as distance: with a size of 4 and the content
  // starting at 10, the line is drawn at 6. It therefore takes up part of the margin that
  // ContentOffsets leaves.
  const auto size = static_cast<float>(FOwner->ContentFrameSize());
  const TGpPen pen(FOwner->ContentFrameColor()->AsColor(), ScaleByCanvas(ACanvas, size));
  ACanvas->DrawRectangle(pen, TRectF{static_cast<float>(content.Left) - size, static_cast<float>(content.Top) - size,
                                     static_cast<float>(content.Right) + size, static_cast<float>(content.Bottom) + size});
}

// Fills FPoints with x and y in turn, 58 floats for 29 bands. Only the roles of the axes differ
// between the orientations: one coordinate advances with the band, the other carries the gain.
void TKVXSkinnedEqualizerDisplay::TCurveLayer::Calculate() {
  const TRect& curve = FOwner->CurveRect();
  const auto width = static_cast<float>(zrRectWidth(curve));
  const auto height = static_cast<float>(zrRectHeight(curve));
  // Sized in full before the loop, because x and y below are references into the vector and band i
  // writes at i * 2 and i * 2 + 1.
  FPoints.assign(BandCount * 2, 0.0F);
  for (int32_t i = 0; i < BandCount; ++i) {
    const float level = FOwner->GainToFraction(i % 2 == 0 ? kGainRange : -kGainRange);
    // There are 28 gaps between 29 bands, hence BandCount - 1. With a width of 279 the step is 280
    // / 28 = 10 pixels, so band 0 sits on the start of the area and band 28 at 280.
    const float along = static_cast<float>(i) * (FOwner->Vertical() ? height + 1 : width + 1) / (BandCount - 1);
    float& x = FPoints[static_cast<size_t>(i) * 2];
    float& y = FPoints[static_cast<size_t>(i) * 2 + 1];
    if (FOwner->Vertical()) {
      y = static_cast<float>(curve.Top) + along;
      x = static_cast<float>(curve.Left) + width * level;
    } else {
      x = static_cast<float>(curve.Left) + along;
      y = static_cast<float>(curve.Top) + height * level;
    }
  }
}

void TKVXSkinnedEqualizerDisplay::TCurveLayer::Draw(TGpGraphics* ACanvas) {
  // A line needs two points, which is four floats. Before the first layout pass the vector is
  // empty and nothing is drawn.
  if (FPoints.size() < 4) return;
  std::vector<TPointF> points;
  for (size_t i = 0; i + 1 < FPoints.size(); i += 2) points.push_back(TPointF{FPoints[i], FPoints[i + 1]});
  ACanvas->DrawLines(TGpPen(FOwner->CurveColor()->AsColor(),
                            ScaleByCanvas(ACanvas, static_cast<float>(FOwner->LineThickness()))),
                     points);
  // The size is a radius: a knob of 10 at (50, 80) fills the box from (40, 70) to (60, 90). The
  // knobs come after the line so that they cover its corners.
  const auto knob = static_cast<float>(FOwner->CurveKnobSize());
  if (knob <= 0) return;
  const TAlphaColor knobColor = FOwner->CurveKnobColor()->AsColor();
  const TGpSolidBrush brush(knobColor);
  const TGpPen outline(knobColor, ScaleByCanvas(ACanvas, 1.0F));
  for (const TPointF& point : points) {
    const TRectF R{point.X - knob, point.Y - knob, point.X + knob, point.Y + knob};
    ACanvas->FillEllipse(brush, R);
    ACanvas->DrawEllipse(outline, R);
  }
}

// The slots start as 29 empty ones, so Draw and Slots() can index them by band even before the
// first Calculate.
TKVXSkinnedEqualizerDisplay::TLegendLayer::TLegendLayer(TKVXSkinnedEqualizerDisplay* AOwner)
    : TLayer(AOwner), FBars(MakeOwned<TZRLObjectList<TBar>>(true)), FSlots(BandCount) {}

// Works in three steps that build on each other: the size of one label, then a slot for each band
// whose label fits, then the bars beside the content area. Both bars share the slots, so a band is
// labelled on both or on neither.
void TKVXSkinnedEqualizerDisplay::TLegendLayer::Calculate() {
  // Without a text size the earlier FSlotSize stays, which lets SetSlotSize supply one. "+15.0"
  // stands for every label, so all slots are equally large whatever their text.
  if (FOwner->LegendTextSize() > 0) {
    TOwned<TFont> font = LegendFont(FOwner->LegendTextSize());
    TSize size;
    zrMeasureWithFont(font->Handle(), [&size](HDC ADC) { GetTextExtentPoint32(ADC, u"+15.0", size); });
    FSlotSize = size;
  }
  const TRect& content = FOwner->ContentRect();
  const TRect& curve = FOwner->CurveRect();
  // The extra space comes from the label's width in both orientations: at a spacing of 1.5 and a
  // width of 30 it is 15 pixels, added to the height on a vertical display and to the width on a
  // horizontal one.
  const auto spacing = static_cast<int64_t>((FOwner->LegendLineSpacing() - 1) * FSlotSize.cx);
  int64_t pitch = 0;
  int32_t origin = 0;
  int32_t extent = 0;
  if (FOwner->Vertical()) {
    pitch = spacing + FSlotSize.cy;
    origin = curve.Top;
    extent = zrRectHeight(curve);
  } else {
    pitch = FSlotSize.cx + spacing;
    // Moves the slots half a label to the left, since a slot on a horizontal display is the
    // label's left edge. This centres the label on its band.
    origin = Saturated(int64_t{curve.Left} - FSlotSize.cx / 2);
    extent = zrRectWidth(curve);
  }
  // A label needs the pitch after the one before it; bands in between go without.
  int64_t last = -1;
  // With an extent of 560 the bands lie 20 pixels apart. At a pitch of 33, band 0 takes position 0
  // and blocks up to 33, band 1 at 20 is skipped, band 2 at 40 gets a slot and blocks up to 73, so
  // every second band is labelled. Starting last at -1 lets band 0 pass the strict comparison.
  for (int32_t i = 0; i < BandCount; ++i) {
    const int32_t p = MulDiv(i, extent, BandCount - 1);
    if (p > last) {
      FSlots[static_cast<size_t>(i)] = Saturated(int64_t{origin} + p);
      last = p + pitch;
    } else {
      FSlots[static_cast<size_t>(i)].reset();
    }
  }

  // The bars are made anew in each pass; without this, every layout would add another pair on top
  // of the old ones.
  FBars->Clear();
  const TRect& offsets = FOwner->ContentOffsets()->Value();
  const int64_t legendOffset = FOwner->LegendOffset();
  if (FOwner->Vertical()) {
    // A side gets its bar only if its margin holds a label. With the content starting at 60, a
    // legend offset of 5 and a label width of 30, the frequency bar stands at 25 and its
    // right-aligned text ends at 55, the offset away from the content.
    if (offsets.Left >= FSlotSize.cx)
      FBars->Add(MakeOwned<TFreqBar>(Saturated(content.Left - legendOffset - FSlotSize.cx), TKVXTextHorzAlignment::Right));
    if (offsets.Right >= FSlotSize.cx)
      FBars->Add(MakeOwned<TGainBar>(Saturated(content.Right + legendOffset), TKVXTextHorzAlignment::Left));
  } else {
    // Here the position is the middle of the row, so half a label height goes into it in addition
    // to the offset.
    if (offsets.Top >= FSlotSize.cy)
      FBars->Add(MakeOwned<TFreqBar>(Saturated(content.Top - legendOffset - FSlotSize.cy / 2), TKVXTextHorzAlignment::Center));
    if (offsets.Bottom >= FSlotSize.cy)
      FBars->Add(MakeOwned<TGainBar>(Saturated(content.Bottom + legendOffset + FSlotSize.cy / 2), TKVXTextHorzAlignment::Center));
  }
}

void TKVXSkinnedEqualizerDisplay::TLegendLayer::Draw(TGpGraphics* ACanvas) {
  if (FBars->Count() == 0) return;
  TOwned<TFont> font = LegendFont(FOwner->LegendTextSize());
  const TAlphaColor color = FOwner->LegendTextColor()->AsColor();
  // Kept as a fraction so that odd heights are halved evenly. For a height of 13 around y = 100
  // the edges 93.5 and 106.5 are rounded inward to 94 and 106.
  const double halfHeight = FSlotSize.cy / 2.0;
  for (int32_t band = 0; band < BandCount; ++band) {
    const std::optional<int32_t>& slot = FSlots[static_cast<size_t>(band)];
    if (!slot) continue;
    for (const TBar* bar : *FBars) {
      // Slot and bar position swap axes with the orientation. Draw relies on Calculate having run
      // for the same orientation, which SetVertical ensures by marking the layout due.
      const double x = FOwner->Vertical() ? bar->Position : *slot;
      const double y = FOwner->Vertical() ? *slot : bar->Position;
      const TRect R(static_cast<int32_t>(std::ceil(x)), static_cast<int32_t>(std::ceil(y - halfHeight)),
                    static_cast<int32_t>(std::floor(x + FSlotSize.cx)), static_cast<int32_t>(std::floor(y + halfHeight)));
      DrawSkinText(ACanvas, bar->GetText(band), R, color, font.get(), static_cast<int32_t>(bar->Alignment), 1, false);
    }
  }
}

// ---- TKVXSkinnedEqualizerDisplay ------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedEqualizerDisplay)

void TKVXSkinnedEqualizerDisplay::PublishProperties(TClassPublisher<TKVXSkinnedEqualizerDisplay>& P) {
  using T = TKVXSkinnedEqualizerDisplay;
  // Colours and offsets are objects whose setters assign into the display's own instance, so the
  // change handlers attached in the constructor stay in force.
  P.Property(u"ContentFrameColor", &T::ContentFrameColor, &T::SetContentFrameColor);
  P.Property(u"ContentFrameSize", &T::ContentFrameSize, &T::SetContentFrameSize);
  P.Property(u"ContentOffsets", &T::ContentOffsets, &T::SetContentOffsets);
  P.Property(u"CurveColor", &T::CurveColor, &T::SetCurveColor);
  P.Property(u"CurveKnobColor", &T::CurveKnobColor, &T::SetCurveKnobColor);
  P.Property(u"CurveKnobSize", &T::CurveKnobSize, &T::SetCurveKnobSize);
  P.Property(u"LegendLineSpacing", &T::LegendLineSpacing, &T::SetLegendLineSpacing);
  P.Property(u"LegendOffset", &T::LegendOffset, &T::SetLegendOffset);
  P.Property(u"LegendTextColor", &T::LegendTextColor, &T::SetLegendTextColor);
  P.Property(u"LegendTextSize", &T::LegendTextSize, &T::SetLegendTextSize);
  P.Property(u"LineThickness", &T::LineThickness, &T::SetLineThickness);
  P.Property(u"PreampColor", &T::PreampColor, &T::SetPreampColor);
  P.Property(u"Vertical", &T::Vertical, &T::SetVertical).Default(false);
}

TKVXSkinnedEqualizerDisplay::TKVXSkinnedEqualizerDisplay(TKVXSkin* ASkinPackage, TKVXActivityController* AController)
    : TKVXSkinnedSimpleControl(ASkinPackage, AController),
      FContentFrameColor(MakeOwned<TKVXSkinColor>()),
      FContentOffsets(MakeOwned<TZRLRect>(MethodOf<&TKVXSkinnedEqualizerDisplay::HandleChange>(this))),
      FCurveColor(MakeOwned<TKVXSkinColor>()),
      FCurveKnobColor(MakeOwned<TKVXSkinColor>()),
      FLayers(MakeOwned<TZRLObjectList<TLayer>>(true)),
      FLegendTextColor(MakeOwned<TKVXSkinColor>()),
      FPreampColor(MakeOwned<TKVXSkinColor>()) {
  // Set before the colours report to the view, so that nobody hears of a view being made.
  FPreampColor->SetValue(Variant(uint32_t{0xFF808080}));
  for (TKVXSkinColor* color : {FContentFrameColor.get(), FCurveColor.get(), FCurveKnobColor.get(),
                               FLegendTextColor.get(), FPreampColor.get()})
    color->SetOnChange(MethodOf<&TKVXSkinnedEqualizerDisplay::HandleChange>(this));
  // The order is fixed twice over: it is the drawing order, and CurveLayer() and LegendLayer()
  // fetch their layers by the indexes 2 and 3. A layer inserted before them would make those casts
  // wrong.
  FLayers->Add(MakeOwned<TPreampLayer>(this));
  FLayers->Add(MakeOwned<TContentFrameLayer>(this));
  FLayers->Add(MakeOwned<TCurveLayer>(this));
  FLayers->Add(MakeOwned<TLegendLayer>(this));
}

TKVXSkinnedEqualizerDisplay::TCurveLayer* TKVXSkinnedEqualizerDisplay::CurveLayer() const {
  return static_cast<TCurveLayer*>(FLayers->GetItem(2));
}

TKVXSkinnedEqualizerDisplay::TLegendLayer* TKVXSkinnedEqualizerDisplay::LegendLayer() const {
  return static_cast<TLegendLayer*>(FLayers->GetItem(3));
}

// Maps -15 .. +15 onto 0 .. 1 and mirrors it for a vertical display: +15 gives 1 when horizontal
// and 0 when vertical. Gains outside the range are not limited and give fractions outside 0 .. 1.
float TKVXSkinnedEqualizerDisplay::GainToFraction(float AGain) const noexcept {
  return ((FVertical ? -AGain : AGain) + kGainRange) / (2 * kGainRange);
}

void TKVXSkinnedEqualizerDisplay::Calculate(const TRect& ABounds) {
  inherited::Calculate(ABounds);
  Recalculate();
}

void TKVXSkinnedEqualizerDisplay::Recalculate() {
  // Set before Changed, so that a repaint following from the report already finds the layout due.
  FViewDataDirty = true;
  Changed(vcState);
}

void TKVXSkinnedEqualizerDisplay::UpdateLayout() {
  if (!FViewDataDirty) return;
  FViewDataDirty = false;
  // The areas must be in place before the loop, since the layers read them through their owner.
  // Bounds of 0 .. 400 with offsets of 40 give a content area of 40 .. 360 and a curve area of 72
  // .. 328.
  FContentRect = zrRectContent(Bounds(), FContentOffsets->Value());
  FCurveRect = zrRectInflate(FContentRect, -kCurveInset, -kCurveInset);
  for (TLayer* layer : *FLayers) layer->Calculate();
}

void TKVXSkinnedEqualizerDisplay::DrawCore(TGpGraphics* ACanvas) {
  inherited::DrawCore(ACanvas);
  // Must come between the background and the layers: they draw from what Calculate stored and do
  // not check whether it is current.
  UpdateLayout();
  for (TLayer* layer : *FLayers) layer->Draw(ACanvas);
}

void TKVXSkinnedEqualizerDisplay::LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  inherited::LoadProperties(AFiler, ANode);
  const TZRLXMLAttributes* attributes = ANode->Attributes();
  if (HasOption(AFiler, TKVXStoringOption::AllOther)) {
    // The fallbacks are not the values of a new display: without attributes the knobs get a radius
    // of 10 instead of 0, and the line spacing 0 is raised to 1 by its setter instead of staying
    // at 1.1.
    SetVertical(attributes->GetValueAsBoolean("vertical", false));
    SetContentFrameSize(attributes->GetValueAsDouble("content_frame_size", 0));
    FContentOffsets->SetValue(SkinStrToRect(attributes->GetValue("content_offsets")));
    SetCurveKnobSize(attributes->GetValueAsDouble("knob_size", 10));
    SetLineThickness(attributes->GetValueAsDouble("thickness", 1));
    SetLegendOffset(attributes->GetValueAsInteger("legend_offset", 0));
    SetLegendLineSpacing(attributes->GetValueAsDouble("legend_line_spacing", 0));
  }
  if (HasOption(AFiler, TKVXStoringOption::Colors)) {
    FContentFrameColor->Load(ANode, "content_frame_color");
    // Has to be loaded before the knob colour below, which may copy it.
    FCurveColor->Load(ANode, "color_curve");
    FPreampColor->Load(ANode, "color_preamp");
    FLegendTextColor->Load(ANode, "legend_text_color");
    // Files from before the knobs had a colour of their own draw them in the curve's.
    if (attributes->Contains("knob_color"))
      FCurveKnobColor->Load(ANode, "knob_color");
    else
      FCurveKnobColor->Assign(FCurveColor.get());
  }
  // A missing size arrives as 0 and becomes 1 in the setter, so once fonts are loaded the legend
  // layer measures its labels.
  if (HasOption(AFiler, TKVXStoringOption::Fonts)) SetLegendTextSize(attributes->GetValueAsInteger("legend_text_size", 0));
}

void TKVXSkinnedEqualizerDisplay::SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  inherited::SaveProperties(AFiler, ANode);
  TZRLXMLAttributes* attributes = ANode->Attributes();
  if (HasOption(AFiler, TKVXStoringOption::AllOther)) {
    // Offsets of zero on all sides are left out, while the values below are written even when they
    // equal the fallback in LoadProperties.
    if (!zrRectIsNull(FContentOffsets->Value()))
      attributes->SetValue("content_offsets", SkinRectToStr(FContentOffsets->Value()));
    attributes->SetValueAsBoolean("vertical", FVertical);
    attributes->SetValueAsDouble("thickness", FLineThickness);
    attributes->SetValueAsDouble("content_frame_size", FContentFrameSize);
    attributes->SetValueAsDouble("knob_size", FCurveKnobSize);
    attributes->SetValueAsDouble("legend_line_spacing", FLegendLineSpacing);
    attributes->SetValueAsInteger("legend_offset", FLegendOffset);
  }
  if (HasOption(AFiler, TKVXStoringOption::Colors)) {
    FContentFrameColor->Save(ANode, "content_frame_color", true);
    FPreampColor->Save(ANode, "color_preamp", true);
    FCurveColor->Save(ANode, "color_curve", true);
    // An empty knob colour is written while the curve has one: left out, it would read back as a
    // copy of the curve's.
    FCurveKnobColor->Save(ANode, "knob_color", FCurveColor->IsEmpty());
    FLegendTextColor->Save(ANode, "legend_text_color", true);
  }
  if (HasOption(AFiler, TKVXStoringOption::Fonts)) attributes->SetValueAsInteger("legend_text_size", FLegendTextSize);
}

// The layout setters report a repaint at once, without comparing; the layout follows at the next
// placement.
void TKVXSkinnedEqualizerDisplay::SetContentFrameSize(double AValue) {
  // A negative size or "nan" becomes 0, and anything above 1048576 is cut to that.
  FContentFrameSize = Limited(AValue, 0, kLargestSize);
  Changed(vcState);
}

void TKVXSkinnedEqualizerDisplay::SetCurveKnobSize(double AValue) {
  FCurveKnobSize = Limited(AValue, 0, kLargestSize);
  Changed(vcState);
}

void TKVXSkinnedEqualizerDisplay::SetLegendLineSpacing(double AValue) {
  // The lower bound of 1 keeps the extra space in TLegendLayer::Calculate from turning negative,
  // which would let neighbouring labels overlap.
  FLegendLineSpacing = Limited(AValue, 1, 2);
  Changed(vcState);
}

void TKVXSkinnedEqualizerDisplay::SetLegendOffset(int32_t AValue) {
  // Stored without a limit; a negative offset moves the legends towards the content area. The
  // legend layer adds it in 64 bits and saturates the result.
  FLegendOffset = AValue;
  Changed(vcState);
}

void TKVXSkinnedEqualizerDisplay::SetLegendTextSize(int32_t AValue) {
  // Never stores less than 1, so the 0 that skips measuring exists only until the first call.
  FLegendTextSize = std::max(AValue, 1);
  Changed(vcState);
}

void TKVXSkinnedEqualizerDisplay::SetLineThickness(double AValue) {
  FLineThickness = Limited(AValue, 1, kLargestSize);
  Changed(vcState);
}

void TKVXSkinnedEqualizerDisplay::SetVertical(bool AValue) {
  // Unlike the size setters this one compares first, and it marks the layout due, because points,
  // slots and bars all change axes.
  if (AValue == FVertical) return;
  FVertical = AValue;
  Recalculate();
}
