/*
 * Keeps a value between two bounds and turns it into pixels and back. Option setters report
 * through DoChanged, which makes the slider lay itself out again; the view info for the current
 * orientation then works out label, track, thumb and mark rectangles, and Paint draws those stored
 * rectangles without computing its own. Mouse input runs the other way, from a point through
 * CalculateProgress and ValueFromPoint to a validated value. UpdatePosition stores it and raises
 * OnChange, while a drag with delayed updates parks it in FTempPosition until the button is
 * released.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.Slider.h"

#include <algorithm>
#include <cmath>

#include "Platform/Controls/Forms.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Format.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"

ZRL_IMPLEMENT_ENUM(TZRLSliderLabelsLayout, u"sllAroundEdges", u"sllAfterTrackBar", u"sllBeforeTrackBar")

ZRL_IMPLEMENT_CLASS(TZRLSliderCustomOptions)
ZRL_IMPLEMENT_CLASS(TZRLSliderOptions)
ZRL_IMPLEMENT_CLASS(TZRLSliderOptionsValue)
ZRL_IMPLEMENT_CLASS(TZRLSliderOptionsLabels)
ZRL_IMPLEMENT_CLASS(TZRLStyleSlider)
ZRL_IMPLEMENT_CLASS(TZRLSliderViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLSliderHorizontalViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLSliderVerticalViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLSlider)

namespace {

// A rectangle of ASize centred in R along both axes.
TRect CentredIn(const TRect& R, const TSize& ASize) {
  // The spare room is halved in whole pixels, so an odd pixel ends up on the right or at the
  // bottom: a width of 3 in 10 starts at 3 and leaves 4 after it.
  const int32_t left = R.Left + (R.Width() - ASize.cx) / 2;
  const int32_t top = R.Top + (R.Height() - ASize.cy) / 2;
  return TRect(left, top, left + ASize.cx, top + ASize.cy);
}

void PlaceLabel(TZRLSliderTextViewInfo& ALabel, const TRect& ABounds, TAlignment AAlignment) {
  ALabel.Bounds = ABounds;
  ALabel.HorzAlignment = AAlignment;
}

}  // namespace

// ==== Options ====

void TZRLSliderCustomOptions::DoChanged(TZRLPersistentChanges AChanges) {
  // Options can change with no owner or while the owner is being destroyed; there is nothing to
  // refresh then.
  if (!FOwner || FOwner->IsDestroying()) return;
  // Structure and layout changes move rectangles, so the view info must calculate again. Other
  // changes leave the rectangles valid and need a repaint alone.
  if (AChanges.Contains(apcStruct) || AChanges.Contains(apcLayout))
    FOwner->FullRefresh();
  else
    FOwner->Invalidate();
}

void TZRLSliderOptions::PublishProperties(TClassPublisher<TZRLSliderOptions>& P) {
  using O = TZRLSliderOptions;
  P.Property(u"ImmediateUpdate", &O::ImmediateUpdate, &O::SetImmediateUpdate).Default(true);
  P.Property(u"MagnetToDefaultValue", &O::MagnetToDefaultValue, &O::SetMagnetToDefaultValue).Default(false);
  P.Property(u"MarkSize", &O::MarkSize, &O::SetMarkSize).Default(3);
  P.Property(u"MarkVisible", &O::MarkVisible, &O::SetMarkVisible).Default(true);
  P.Property(u"TrackAreaOffset", &O::TrackAreaOffset, &O::SetTrackAreaOffset).Default(5);
}

void TZRLSliderOptions::SetMarkSize(TZRLSliderMarkSize AValue) {
  if (FMarkSize == AValue) return;
  FMarkSize = AValue;
  // With the marks hidden the view info takes their size as 0, so a new size alters nothing on
  // screen until MarkVisible is turned on.
  if (FMarkVisible) Changed({apcLayout});
}

void TZRLSliderOptions::DoAssign(TPersistent* ASource) {
  // The values go through the setters, so what differs is reported to this object's own owner. A
  // source of another class is left to the base.
  if (auto* source = Cast<TZRLSliderOptions>(ASource)) {
    SetImmediateUpdate(source->FImmediateUpdate);
    SetMagnetToDefaultValue(source->FMagnetToDefaultValue);
    SetMarkSize(source->FMarkSize);
    SetMarkVisible(source->FMarkVisible);
    SetTrackAreaOffset(source->FTrackAreaOffset);
    return;
  }
  TZRLSliderCustomOptions::DoAssign(ASource);
}

void TZRLSliderOptionsValue::PublishProperties(TClassPublisher<TZRLSliderOptionsValue>& P) {
  using O = TZRLSliderOptionsValue;
  P.Property(u"Default", &O::Default, &O::SetDefault).Stored(&O::IsDefaultStored);
  P.Property(u"Max", &O::Max, &O::SetMax);
  P.Property(u"Min", &O::Min, &O::SetMin);
  P.Property(u"Page", &O::Page, &O::SetPage);
  P.Property(u"Paginate", &O::Paginate, &O::SetPaginate).Default(false);
  P.Property(u"Reverse", &O::Reverse, &O::SetReverse).Default(false);
  P.Property(u"SmallChange", &O::SmallChange, &O::SetSmallChange);
}

void TZRLSliderOptionsValue::SetDefault(float AValue) {
  if (FDefault == AValue) return;
  FDefault = AValue;
  // The default mark moves, appears or goes.
  Changed({apcLayout});
}

namespace {

// The bounds and steps take numbers only: a stream's NaN or infinity is refused, naming the property.
float FiniteValue(float AValue) {
  if (!std::isfinite(AValue)) throw EInvalidArgument(u"A slider's value must be a finite number");
  return AValue;
}

}  // namespace

bool TZRLSliderOptionsValue::Loading() const { return FOwner && FOwner->IsLoading(); }

// Outside loading, Max gives way and Min stays: with Min at 0, setting 0.5 stores 1. The finite
// test applies while loading too, so a bad number raises there as well.
void TZRLSliderOptionsValue::SetMax(float AValue) {
  // While loading, Min may come after Max: the pair is held one apart once both are read.
  AValue = Loading() ? FiniteValue(AValue) : std::max(FiniteValue(AValue), FMin + 1);
  if (FMax == AValue) return;
  FMax = AValue;
  ValueRangeChanged();
}

// The mirror of SetMax, in which Min gives way: with Max at 100, setting 150 stores 99.
void TZRLSliderOptionsValue::SetMin(float AValue) {
  AValue = Loading() ? FiniteValue(AValue) : std::min(FiniteValue(AValue), FMax - 1);
  if (FMin == AValue) return;
  FMin = AValue;
  ValueRangeChanged();
}

void TZRLSliderOptionsValue::SetPage(float AValue) {
  // The page is a divisor in Validate and sets the spacing of the tick marks, hence the lower
  // limit kMinPage.
  SetSingleFieldValue(FPage, std::max(FiniteValue(AValue), kMinPage), {apcLayout});
}

// No change is reported because no rectangle depends on this step; it is read when an arrow key or
// the wheel is used.
void TZRLSliderOptionsValue::SetSmallChange(float AValue) { FSmallChange = FiniteValue(AValue); }

void TZRLSliderOptionsValue::ValueRangeChanged() {
  // The owner brings its position inside the new bounds first, so the layout that Changed asks for
  // already works with a valid value.
  if (FOwner) FOwner->ValueRangeChanged();
  Changed({apcLayout});
}

float TZRLSliderOptionsValue::Validate(float AValue) const {
  // Pages count from Min, not from zero. With Min 1, Max 10 and Page 4, a value of 6 is 1.25
  // pages, rounds to 1 and gives 5. Halves go to the even page in the default rounding mode: 3
  // gives 1, and 7 gives 9. The clamp comes after the rounding, so 13 stays 13 here and is then
  // cut to 10.
  if (FPaginate) AValue = std::nearbyint((AValue - FMin) / FPage) * FPage + FMin;
  // NaN compares false both ways and would pass a clamp: it is the minimum.
  if (std::isnan(AValue)) return FMin;
  // While a stream is read the bounds may stand the wrong way round for a moment: Min wins then.
  return std::max(FMin, std::min(AValue, FMax));
}

void TZRLSliderOptionsValue::Loaded() {
  // Repairs a pair that the setters let through while loading. Min is kept and Max moves: 5 and 5
  // become 5 and 6. This has to come before the clamp below, since std::clamp needs its bounds in
  // order.
  if (FMax < FMin + 1) FMax = FMin + 1;
  // SetDefault takes what it is given, so a NaN from a stream is still here; it is turned into
  // having no default.
  if (std::isnan(FDefault)) {
    SetDefault(kNoDefault);
    return;
  }
  // kNoDefault marks the absence of a default and is not a position, so it is kept out of the
  // clamp.
  if (FDefault != kNoDefault) SetDefault(std::clamp(FDefault, FMin, FMax));
}

void TZRLSliderOptionsValue::DoAssign(TPersistent* ASource) {
  if (auto* source = Cast<TZRLSliderOptionsValue>(ASource)) {
    // Widest first, so neither bound is pushed by the other's old value.
    FMin = std::min(FMin, source->FMin);
    // Going from 50..60 to 0..10, the line above has already lowered Min to 0, so Max can take 10;
    // with Min still at 50 it would have stopped at 51. Going from 0..10 to 20..30, Min stays 0
    // while Max becomes 30, and then Min can rise to 20.
    SetMax(source->FMax);
    SetMin(source->FMin);
    SetDefault(source->FDefault);
    SetPage(source->FPage);
    SetPaginate(source->FPaginate);
    SetReverse(source->FReverse);
    SetSmallChange(source->FSmallChange);
    return;
  }
  TZRLSliderCustomOptions::DoAssign(ASource);
}

void TZRLSliderOptionsValue::DefineProperties(TFiler* AFiler) {
  TZRLSliderCustomOptions::DefineProperties(AFiler);
  // The published property never writes a floating-point 0; a default value of 0 goes here.
  AFiler->DefineProperty(
      u"Default", [this](TReader* AReader) { SetDefault(static_cast<float>(AReader->ReadFloat())); },
      [this](TWriter* AWriter) { AWriter->WriteFloat(FDefault); }, HasDefault() && FDefault == 0);
}

void TZRLSliderOptionsLabels::PublishProperties(TClassPublisher<TZRLSliderOptionsLabels>& P) {
  using O = TZRLSliderOptionsLabels;
  P.Property(u"CurrentValue", &O::CurrentValue, &O::SetCurrentValue);
  P.Property(u"CurrentValueWidth", &O::CurrentValueWidth, &O::SetCurrentValueWidth).Default(0);
  P.Property(u"Layout", &O::Layout, &O::SetLayout).Default(sllAroundEdges);
  P.Property(u"MaxValue", &O::MaxValue, &O::SetMaxValue);
  P.Property(u"MaxValueWidth", &O::MaxValueWidth, &O::SetMaxValueWidth).Default(0);
  P.Property(u"MinValue", &O::MinValue, &O::SetMinValue);
  P.Property(u"MinValueWidth", &O::MinValueWidth, &O::SetMinValueWidth).Default(0);
}

void TZRLSliderOptionsLabels::SetText(int32_t AIndex, const UnicodeString& AValue) {
  if (FText[AIndex] == AValue) return;
  FText[AIndex] = AValue;
  // Remembered here so that CurrentValueText need not search the text on each layout. It depends
  // on the current value's text alone, whichever of the texts was set.
  FIsCurrentValueMasked = FText[kCurrent].find(u'%') != UnicodeString::npos;
  Changed({apcStruct});
}

void TZRLSliderOptionsLabels::SetWidth(int32_t AIndex, int32_t AValue) {
  // A negative width becomes 0, which means that the label is measured from its text.
  SetIntegerFieldValue(FWidth[AIndex], std::max(AValue, 0), {apcStruct});
}

void TZRLSliderOptionsLabels::SetLayout(TZRLSliderLabelsLayout AValue) {
  if (FLayout == AValue) return;
  FLayout = AValue;
  Changed({apcStruct});
}

UnicodeString TZRLSliderOptionsLabels::CurrentValueText(float AValue) const {
  // A mask from a stream or a language file may not fit one number ("%d", "100%"): it would raise
  // on every layout, so it is shown as it stands.
  if (!FIsCurrentValueMasked || !FormatFits(FText[kCurrent], {TVarRec::vtExtended})) return FText[kCurrent];
  // A mask of "%.0f" with 40 gives "40". The argument is a double because that is the kind of
  // number the test above checked the mask against.
  return Format(FText[kCurrent], {static_cast<double>(AValue)});
}

void TZRLSliderOptionsLabels::DoAssign(TPersistent* ASource) {
  if (auto* source = Cast<TZRLSliderOptionsLabels>(ASource)) {
    for (int32_t i = 0; i < 3; ++i) {
      SetText(i, source->FText[i]);
      SetWidth(i, source->FWidth[i]);
    }
    SetLayout(source->FLayout);
    return;
  }
  TZRLSliderCustomOptions::DoAssign(ASource);
}

// ==== TZRLStyleSlider ====

void TZRLStyleSlider::PublishProperties(TClassPublisher<TZRLStyleSlider>& P) {
  using S = TZRLStyleSlider;
  // The numbers are the slots that InitializeResources fills with defaults and that the style's
  // named colours and textures read. Both lists have to change together.
  P.Indexed(u"ColorMark", 10, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorMarkDisabled", 11, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorRangeLabel", 12, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorDefaultValue", 13, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"Texture", 0, &S::GetTexture, &S::SetTexture).Stored(&S::IsTextureStored);
  P.Indexed(u"TextureThumb", 1, &S::GetTexture, &S::SetTexture).Stored(&S::IsTextureStored);
}

void TZRLStyleSlider::InitializeResources() {
  // The base class goes first, so the slots it sets up are in place before the slider's own
  // defaults are added.
  TZRLStyleContent::InitializeResources();
  GetColor(10)->InitailizeDefaults(u"Slider.Colors.Mark", true);
  GetColor(11)->InitailizeDefaults(u"Slider.Colors.MarkDisabled", true);
  GetColor(12)->InitailizeDefaults(u"Common.Colors.TextDisabled", false);
  GetColor(13)->InitailizeDefaults(u"Slider.Colors.DefaultValue", false);
  GetTexture(0)->InitailizeDefaults(u"Slider.Textures.Background");
  GetTexture(1)->InitailizeDefaults(u"Slider.Textures.Thumb");
}

void TZRLStyleSlider::Draw(TCanvas* ACanvas, const TRect& R, bool AEnabled) {
  Texture()->Draw(ACanvas->Handle(), R, AEnabled ? 1 : 0);
}

void TZRLStyleSlider::DrawThumb(TCanvas* ACanvas, const TRect& R, TZRLButtonState AState) {
  // The numeric value of the state is passed on as it is, so the frames of the texture have to
  // stand in the order of TZRLButtonState.
  TextureThumb()->Draw(ACanvas->Handle(), R, static_cast<int32_t>(AState));
}

// ==== TZRLSliderViewInfo ====

TZRLSliderOptions* TZRLSliderViewInfo::Options() const { return FOwner->Options(); }
TZRLSliderOptionsLabels* TZRLSliderViewInfo::OptionsLabels() const { return FOwner->OptionsLabels(); }
TZRLSliderOptionsValue* TZRLSliderViewInfo::OptionsValue() const { return FOwner->OptionsValue(); }
TZRLScaleFactor* TZRLSliderViewInfo::ScaleFactor() const { return FOwner->GetScaleFactor(); }
TZRLStyleSlider* TZRLSliderViewInfo::Style() const { return FOwner->Style(); }

int32_t TZRLSliderViewInfo::Gap() const { return ScaleFactor()->Apply(kLabelGap); }

// Gives 0 for hidden marks, so CalculateThumbBar and MeasureSize drop the room for them without
// testing MarkVisible themselves.
int32_t TZRLSliderViewInfo::MarkSize() const {
  return Options()->MarkVisible() ? ScaleFactor()->Apply(Options()->MarkSize()) : 0;
}

void TZRLSliderViewInfo::CalculateLabelTexts() {
  // Start blank, so that a label which has since lost its text keeps no old size or bounds; the
  // layout code takes a width of 0 to mean that the label is absent.
  FLabelCurrentValue = FLabelMaxValue = FLabelMinValue = TZRLSliderTextViewInfo();
  TZRLSliderOptionsLabels* labels = OptionsLabels();
  TFont* font = FOwner->Font();
  const int32_t textHeight = zrTextHeight(font);
  const auto measure = [&](const UnicodeString& AText, int32_t AWidth) {
    // A fixed width wins over the text, even an empty one, and is scaled here. The height is then
    // one line of the owner's font.
    if (AWidth > 0) return TSize(ScaleFactor()->Apply(AWidth), textHeight);
    TSize size;
    zrTextSize(font, AText, 1, static_cast<int32_t>(AText.size()), size);
    return size;
  };
  if (labels->HasMinMaxLabels()) {
    // FLabelMaxValue is the label at the right or bottom end, whatever it says. With Reverse the
    // minimum lies at that end, so it takes the text and the width of the Min label, and
    // FLabelMinValue takes those of Max.
    const bool reverse = OptionsValue()->Reverse();
    const int32_t atMax = reverse ? TZRLSliderOptionsLabels::kMin : TZRLSliderOptionsLabels::kMax;
    const int32_t atMin = reverse ? TZRLSliderOptionsLabels::kMax : TZRLSliderOptionsLabels::kMin;
    const TColor color = Style()->ColorRangeLabel()->AsColor();
    FLabelMaxValue.Text = labels->Text(atMax);
    FLabelMaxValue.TextSize = measure(FLabelMaxValue.Text, labels->Width(atMax));
    FLabelMaxValue.TextColor = color;
    FLabelMinValue.Text = labels->Text(atMin);
    FLabelMinValue.TextSize = measure(FLabelMinValue.Text, labels->Width(atMin));
    FLabelMinValue.TextColor = color;
  }
  if (!labels->CurrentValue().empty()) {
    FLabelCurrentValue.Text = labels->CurrentValueText(FOwner->ShownValue());
    FLabelCurrentValue.TextColor = Style()->GetTextColor(FOwner->Enabled());
    if (labels->CurrentValueWidth() > 0) {
      FLabelCurrentValue.TextSize = measure({}, labels->CurrentValueWidth());
    } else {
      // Sized for the wider of the texts at the two bounds and not for the value shown, so the
      // track does not shift while the value changes. With "%.0f" and 0 to 100, the label keeps
      // the width of "100" while it shows 55.
      const TSize atMax = measure(labels->CurrentValueText(OptionsValue()->Max()), 0);
      const TSize atMin = measure(labels->CurrentValueText(OptionsValue()->Min()), 0);
      FLabelCurrentValue.TextSize = TSize(std::max(atMax.cx, atMin.cx), std::max(atMax.cy, atMin.cy));
    }
  }
}

// The order matters, as each step uses what the one before left. Labels cut their space out of the
// client area, the padding shrinks what remains, the thumb bar fills that, and the track bar,
// thumb and marks are placed from the thumb bar.
void TZRLSliderViewInfo::Calculate() {
  if (FOwner->IsDestroying()) return;
  TRect R = FOwner->ClientRect();
  CalculateLabelTexts();
  CalculateLabels(R);
  // Taken off after the labels, so the padding lies between the labels and the track while the
  // labels themselves stay at the client edges.
  const TRect padding = FOwner->Padding()->GetScaledMargins(ScaleFactor());
  R = TRect(R.Left + padding.Left, R.Top + padding.Top, R.Right - padding.Right, R.Bottom - padding.Bottom);
  CalculateThumbBar(R);
  CalculateTrackBar();
  TZRLSliderOptionsValue* value = OptionsValue();
  // Computed in double, because the distance between two large floats of opposite sign can exceed
  // what a float holds.
  const double range = static_cast<double>(value->Max()) - value->Min();
  if (range > 0 && std::isfinite(range)) {
    // The share of the way from Min to Max, 0 to 1. For 0 to 10 and a shown value of 2.5 it is
    // 0.25, and Reverse makes it 0.75. The clamp keeps the thumb on its bar if the value is out of
    // bounds for the moment, as it can be while loading.
    double progress = std::clamp((static_cast<double>(FOwner->ShownValue()) - value->Min()) / range, 0.0, 1.0);
    if (value->Reverse()) progress = 1 - progress;
    CalculateThumb(static_cast<float>(progress));
  } else {
    // An empty rectangle makes Paint leave the thumb out, which suits bounds that are equal or the
    // wrong way round during loading.
    FThumbRect = TRect();
  }
  // Cleared before the test, so that hiding the marks also drops those of the previous layout.
  FTickMarks.clear();
  if (range > 0 && std::isfinite(range) && Options()->MarkVisible()) {
    // Pixels per page: a track of 200 with Page 10 over a range of 100 gives a mark every 20
    // pixels. Without a track the step is 0 and no marks are made.
    const double step = static_cast<double>(std::max(GetTrackLength(), 0)) * value->Page() / range;
    if (step > 0) CalculateTickMarks(step);
  }
}

int32_t TZRLSliderViewInfo::DefaultMarkOffset() const {
  TZRLSliderOptionsValue* value = OptionsValue();
  // The size getters are not const, though this method is; the cast is there to call them.
  auto* self = const_cast<TZRLSliderViewInfo*>(this);
  const double track = std::max(self->GetTrackLength(), 0);
  const double part = value->Reverse() ? static_cast<double>(value->Max()) - value->Default()
                                       : static_cast<double>(value->Default()) - value->Min();
  const double range = static_cast<double>(value->Max()) - value->Min();
  // Half a thumb is added because the mark shows where the thumb's centre stands at the default
  // value. With a thumb of 10, a track of 200, bounds of 0 to 100 and a default of 25, the offset
  // is 5 + 50 = 55; with Reverse it is 5 + 150 = 155. Callers check HasDefault first.
  return self->GetThumbSize() / 2 + static_cast<int32_t>(std::trunc(track * std::clamp(part / range, 0.0, 1.0)));
}

std::vector<int32_t> TZRLSliderViewInfo::TickMarkOffsets(double AStep, int32_t ABarLength) const {
  std::vector<int32_t> offsets;
  auto* self = const_cast<TZRLSliderViewInfo*>(this);
  const double start = self->GetThumbSize() / 2;
  // One pixel past the last thumb centre, so a final mark that lands a fraction too far is still
  // kept. With a thumb of 10, a bar of 210 and a step of 50, start is 5 and limit is 206, which
  // gives marks at 5, 55, 105, 155 and 205.
  const double limit = ABarLength - self->GetThumbSize() / 2 + 1;
  // Written as a negated comparison so that NaN is turned away too. A bar too short for the thumb
  // has start beyond limit and gets no marks.
  if (!(AStep > 0) || !std::isfinite(AStep) || start > limit) return offsets;
  // The marks sit at start + i x step for every i whose position stays within the limit; each at
  // the pixel its position truncates to. Positions are computed, never summed, so a step below a
  // position's precision cannot stall; marks closer than a pixel fill every pixel between the
  // first and the last.
  const double last = start + std::floor((limit - start) / AStep) * AStep;
  // Several marks would share a pixel here, so the list is made by pixel and its length is bounded
  // by the bar. From 5 to a limit of 8, a step of 0.25 gives 5, 6, 7 and 8 instead of thirteen
  // entries.
  if (AStep < 1) {
    for (auto pixel = static_cast<int32_t>(std::trunc(start)); pixel <= static_cast<int32_t>(std::trunc(last)); ++pixel)
      offsets.push_back(pixel);
    return offsets;
  }
  for (int64_t i = 0;; ++i) {
    const double position = start + static_cast<double>(i) * AStep;
    if (position > limit) break;
    offsets.push_back(static_cast<int32_t>(std::trunc(position)));
  }
  return offsets;
}

// A neutral answer for a view info without a direction; the horizontal and vertical classes
// replace it.
float TZRLSliderViewInfo::CalculateProgress(int32_t, int32_t) { return 0; }

TSize TZRLSliderViewInfo::MeasureSize() {
  // The result is in track terms: cx runs along the track and cy across it, and the vertical class
  // swaps them. At a scale of one, with a track offset of 5 and marks of 3, cy is 6 + 10 + 6 + 3 =
  // 25.
  const int32_t across = ScaleFactor()->Apply(6) + 2 * ScaleFactor()->Apply(Options()->TrackAreaOffset()) +
                         2 * MarkSize() + 3;
  return TSize(3 * GetThumbSize(), across);
}

// ---- Horizontal ----

int32_t TZRLSliderHorizontalViewInfo::GetThumbSize() { return Style()->TextureThumb()->FrameWidth(); }

// R comes in as the client area and goes out as what the labels leave over, which Calculate then
// hands to the thumb bar. Without labels it is not touched.
void TZRLSliderHorizontalViewInfo::CalculateLabels(TRect& R) {
  if (!OptionsLabels()->HasLabels()) return;
  const int32_t gap = Gap();
  const TSize cur = FLabelCurrentValue.TextSize, min = FLabelMinValue.TextSize, max = FLabelMaxValue.TextSize;
  switch (OptionsLabels()->Layout()) {
    case sllAfterTrackBar:
    case sllBeforeTrackBar: {
      // The three labels share one row as high as the tallest, with Min at the left, Max at the
      // right and the current value in the middle.
      const int32_t rowHeight = std::max({cur.cy, min.cy, max.cy});
      const bool after = OptionsLabels()->Layout() == sllAfterTrackBar;
      const TRect row = after ? TRect(R.Left, R.Bottom - rowHeight, R.Right, R.Bottom)
                              : TRect(R.Left, R.Top, R.Right, R.Top + rowHeight);
      PlaceLabel(FLabelMinValue, TRect(row.Left, row.Top, row.Left + min.cx, row.Bottom), taLeftJustify);
      PlaceLabel(FLabelMaxValue, TRect(row.Right - max.cx, row.Top, row.Right, row.Bottom), taRightJustify);
      PlaceLabel(FLabelCurrentValue, CentredIn(row, TSize(cur.cx, rowHeight)), taCenter);
      if (after)
        R.Bottom -= rowHeight + gap;
      else
        R.Top += rowHeight + gap;
      break;
    }
    case sllAroundEdges:
      if (OptionsLabels()->HasMinMaxLabels()) {
        // The current value takes its strip at the bottom first, so the Min and Max labels are
        // centred in the height that remains.
        if (cur.cx > 0) {
          PlaceLabel(FLabelCurrentValue, TRect(R.Left, R.Bottom - cur.cy, R.Right, R.Bottom), taCenter);
          R.Bottom -= cur.cy + gap;
        }
        const int32_t bandHeight = std::max(min.cy, max.cy);
        const int32_t top = R.Top + (R.Height() - bandHeight) / 2;
        // Min is set flush right and Max flush left, so with fixed widths both texts stay next to
        // the track.
        PlaceLabel(FLabelMinValue, TRect(R.Left, top, R.Left + min.cx, top + bandHeight), taRightJustify);
        PlaceLabel(FLabelMaxValue, TRect(R.Right - max.cx, top, R.Right, top + bandHeight), taLeftJustify);
        // An absent label costs neither width nor gap. With R from 0 to 200, widths of 20 and 30
        // and a gap of 4, the track keeps 24 to 166.
        if (min.cx > 0) R.Left += min.cx + gap;
        if (max.cx > 0) R.Right -= max.cx + gap;
      } else if (cur.cx > 0) {
        const int32_t top = R.Top + (R.Height() - cur.cy) / 2;
        PlaceLabel(FLabelCurrentValue, TRect(R.Right - cur.cx, top, R.Right, top + cur.cy), taLeftJustify);
        R.Right -= cur.cx + gap;
      }
      break;
  }
}

void TZRLSliderHorizontalViewInfo::CalculateThumbBar(const TRect& R) {
  // Leaves exactly the room that CalculateTickMarks uses on either side. With marks of 3, the bar
  // starts 4 pixels down, the marks fill the first 3, and one pixel stays free between them.
  const int32_t inset = MarkSize() + 1;
  FThumbBarRect = TRect(R.Left, R.Top + inset, R.Right, R.Bottom - inset);
}

void TZRLSliderHorizontalViewInfo::CalculateTrackBar() {
  const int32_t offset = ScaleFactor()->Apply(Options()->TrackAreaOffset());
  FTrackBarRect = TRect(FThumbBarRect.Left, FThumbBarRect.Top + offset, FThumbBarRect.Right, FThumbBarRect.Bottom - offset);
  // Emptied first, so that a default value taken away leaves no mark behind: Paint skips an empty
  // rectangle.
  FDefaultValueRect = TRect();
  if (!OptionsValue()->HasDefault()) return;
  // The track bar and the thumb bar share their left edge, so an offset counted in thumb positions
  // is valid here too.
  const int32_t x = FTrackBarRect.Left + DefaultMarkOffset();
  FDefaultValueRect = TRect(x, FTrackBarRect.Top + 1, x + ScaleFactor()->Apply(1), FTrackBarRect.Bottom - 1);
}

void TZRLSliderHorizontalViewInfo::CalculateThumb(float AProgress) {
  // The thumb's left edge, cut to a whole pixel: a progress of 0.25 on a track of 200 puts it 50
  // pixels in. A negative track length counts as 0, which holds the thumb at the start.
  const int32_t left =
      FThumbBarRect.Left + static_cast<int32_t>(std::trunc(std::max(GetTrackLength(), 0) * static_cast<double>(AProgress)));
  FThumbRect = TRect(left, FThumbBarRect.Top, left + GetThumbSize(), FThumbBarRect.Bottom);
}

void TZRLSliderHorizontalViewInfo::CalculateTickMarks(double AStep) {
  const int32_t thickness = ScaleFactor()->Apply(1);
  const int32_t size = MarkSize();
  // Two marks per offset, one above the thumb bar and one below it.
  for (int32_t offset : TickMarkOffsets(AStep, FThumbBarRect.Width())) {
    const int32_t x = FThumbBarRect.Left + offset;
    FTickMarks.emplace_back(x, FThumbBarRect.Top - 1 - size, x + thickness, FThumbBarRect.Top - 1);
    FTickMarks.emplace_back(x, FThumbBarRect.Bottom + 1, x + thickness, FThumbBarRect.Bottom + 1 + size);
  }
}

float TZRLSliderHorizontalViewInfo::CalculateProgress(int32_t X, int32_t) {
  const int32_t track = GetTrackLength();
  if (track <= 0) return 0;
  // The reverse of CalculateThumb, with the pointer taken as the thumb's centre. With the bar at
  // 0, a thumb of 10 and a track of 200, X = 55 gives (55 - 5) / 200 = 0.25. The clamp pins a drag
  // beyond either end to that end. Reverse is undone here, so callers get the share counted from
  // Min.
  float progress = static_cast<float>(X - FThumbBarRect.Left - GetThumbSize() / 2.0) / static_cast<float>(track);
  progress = std::clamp(progress, 0.0f, 1.0f);
  return OptionsValue()->Reverse() ? 1 - progress : progress;
}

TSize TZRLSliderHorizontalViewInfo::MeasureSize() {
  // The label sizes may date from an earlier text or font, as a resize can ask for the measure
  // before the next Calculate.
  CalculateLabelTexts();
  const TSize base = TZRLSliderViewInfo::MeasureSize();
  const TRect padding = FOwner->Padding()->GetScaledMargins(ScaleFactor());
  int32_t width = base.cx + padding.Left + padding.Right;
  int32_t height = base.cy + padding.Top + padding.Bottom;
  if (!OptionsLabels()->HasLabels()) return TSize(width, height);
  const int32_t gap = Gap();
  const TSize cur = FLabelCurrentValue.TextSize, min = FLabelMinValue.TextSize, max = FLabelMaxValue.TextSize;
  if (OptionsLabels()->Layout() != sllAroundEdges) {
    // A row of labels adds its height once, while the width has to hold the three side by side
    // with two gaps between them.
    height += gap + std::max({cur.cy, min.cy, max.cy});
    width = std::max(width, cur.cx + min.cx + max.cx + 2 * gap);
  } else if (OptionsLabels()->HasMinMaxLabels()) {
    width += min.cx + max.cx + 2 * gap;
    height = std::max({height, min.cy, max.cy});
    if (cur.cx > 0) height += gap + cur.cy;
  } else {
    height = std::max(height, cur.cy);
    width += gap + cur.cx;
  }
  return TSize(width, height);
}

void TZRLSliderHorizontalViewInfo::AdjustSize(int32_t& AWidth, int32_t& AHeight) {
  const TSize measured = MeasureSize();
  // Along the track the measure is a lower limit and a longer slider stays as it is. Across it,
  // AutoSize fixes the height to the measure; otherwise that is a lower limit too.
  AWidth = std::max(AWidth, measured.cx);
  AHeight = FOwner->AutoSize() ? measured.cy : std::max(AHeight, measured.cy);
}

// ---- Vertical ----

int32_t TZRLSliderVerticalViewInfo::GetThumbSize() { return Style()->TextureThumb()->FrameHeight(); }

// The same contract as the horizontal version, turned: labels stand in a column, with Min at the
// top and Max at the bottom.
void TZRLSliderVerticalViewInfo::CalculateLabels(TRect& R) {
  if (!OptionsLabels()->HasLabels()) return;
  const int32_t gap = Gap();
  const TSize cur = FLabelCurrentValue.TextSize, min = FLabelMinValue.TextSize, max = FLabelMaxValue.TextSize;
  switch (OptionsLabels()->Layout()) {
    case sllAfterTrackBar:
    case sllBeforeTrackBar: {
      const int32_t columnWidth = std::max({cur.cx, min.cx, max.cx});
      const bool after = OptionsLabels()->Layout() == sllAfterTrackBar;
      const TRect column = after ? TRect(R.Right - columnWidth, R.Top, R.Right, R.Bottom)
                                 : TRect(R.Left, R.Top, R.Left + columnWidth, R.Bottom);
      // The text leans towards the track: flush left in a column to its right, flush right in a
      // column to its left.
      const TAlignment alignment = after ? taLeftJustify : taRightJustify;
      PlaceLabel(FLabelMinValue, TRect(column.Left, column.Top, column.Right, column.Top + min.cy), alignment);
      PlaceLabel(FLabelMaxValue, TRect(column.Left, column.Bottom - max.cy, column.Right, column.Bottom), alignment);
      const int32_t top = column.Top + (column.Height() - cur.cy) / 2;
      PlaceLabel(FLabelCurrentValue, TRect(column.Left, top, column.Right, top + cur.cy), alignment);
      if (after)
        R.Right -= columnWidth + gap;
      else
        R.Left += columnWidth + gap;
      break;
    }
    case sllAroundEdges:
      if (OptionsLabels()->HasMinMaxLabels()) {
        // The current value takes a column at the right first, so Min and Max are centred over the
        // width that is left for the track.
        if (cur.cx > 0) {
          const int32_t top = R.Top + (R.Height() - cur.cy) / 2;
          PlaceLabel(FLabelCurrentValue, TRect(R.Right - cur.cx, top, R.Right, top + cur.cy), taLeftJustify);
          R.Right -= cur.cx + gap;
        }
        const int32_t columnWidth = std::max(min.cx, max.cx);
        const int32_t left = R.Left + (R.Width() - columnWidth) / 2;
        PlaceLabel(FLabelMinValue, TRect(left, R.Top, left + columnWidth, R.Top + min.cy), taCenter);
        PlaceLabel(FLabelMaxValue, TRect(left, R.Bottom - max.cy, left + columnWidth, R.Bottom), taCenter);
        // The width tells whether the label is there, but the height is what it takes away, as the
        // labels stand above and below the track.
        if (min.cx > 0) R.Top += min.cy + gap;
        if (max.cx > 0) R.Bottom -= max.cy + gap;
      } else if (cur.cx > 0) {
        PlaceLabel(FLabelCurrentValue, TRect(R.Left, R.Top, R.Right, R.Top + cur.cy), taCenter);
        R.Top += cur.cy + gap;
      }
      break;
  }
}

void TZRLSliderVerticalViewInfo::CalculateThumbBar(const TRect& R) {
  const int32_t inset = MarkSize() + 1;
  FThumbBarRect = TRect(R.Left + inset, R.Top, R.Right - inset, R.Bottom);
}

void TZRLSliderVerticalViewInfo::CalculateTrackBar() {
  const int32_t offset = ScaleFactor()->Apply(Options()->TrackAreaOffset());
  FTrackBarRect = TRect(FThumbBarRect.Left + offset, FThumbBarRect.Top, FThumbBarRect.Right - offset, FThumbBarRect.Bottom);
  FDefaultValueRect = TRect();
  if (!OptionsValue()->HasDefault()) return;
  // Measured from the top, as the thumb is, so the mark lines up with the thumb's centre at the
  // default value.
  const int32_t y = FTrackBarRect.Top + DefaultMarkOffset();
  FDefaultValueRect = TRect(FTrackBarRect.Left + 1, y, FTrackBarRect.Right - 1, y + ScaleFactor()->Apply(1));
}

void TZRLSliderVerticalViewInfo::CalculateThumb(float AProgress) {
  // Progress grows downwards, so Min is at the top unless Reverse is set. StepBy and the Home and
  // End keys count on this direction.
  const int32_t top =
      FThumbBarRect.Top + static_cast<int32_t>(std::trunc(std::max(GetTrackLength(), 0) * static_cast<double>(AProgress)));
  FThumbRect = TRect(FThumbBarRect.Left, top, FThumbBarRect.Right, top + GetThumbSize());
}

void TZRLSliderVerticalViewInfo::CalculateTickMarks(double AStep) {
  const int32_t thickness = ScaleFactor()->Apply(1);
  const int32_t size = MarkSize();
  for (int32_t offset : TickMarkOffsets(AStep, FThumbBarRect.Height())) {
    const int32_t y = FThumbBarRect.Top + offset;
    FTickMarks.emplace_back(FThumbBarRect.Left - 1 - size, y, FThumbBarRect.Left - 1, y + thickness);
    FTickMarks.emplace_back(FThumbBarRect.Right + 1, y, FThumbBarRect.Right + 1 + size, y + thickness);
  }
}

float TZRLSliderVerticalViewInfo::CalculateProgress(int32_t, int32_t Y) {
  const int32_t track = GetTrackLength();
  if (track <= 0) return 0;
  // As in the horizontal version, but along Y; the X of the pointer plays no part, so a drag may
  // wander sideways.
  float progress = static_cast<float>(Y - FThumbBarRect.Top - GetThumbSize() / 2.0) / static_cast<float>(track);
  progress = std::clamp(progress, 0.0f, 1.0f);
  return OptionsValue()->Reverse() ? 1 - progress : progress;
}

TSize TZRLSliderVerticalViewInfo::MeasureSize() {
  CalculateLabelTexts();
  const TSize base = TZRLSliderViewInfo::MeasureSize();
  const TRect padding = FOwner->Padding()->GetScaledMargins(ScaleFactor());
  // Across the track is the width here, along it the height.
  int32_t width = base.cy + padding.Left + padding.Right;
  int32_t height = base.cx + padding.Top + padding.Bottom;
  if (!OptionsLabels()->HasLabels()) return TSize(width, height);
  const int32_t gap = Gap();
  const TSize cur = FLabelCurrentValue.TextSize, min = FLabelMinValue.TextSize, max = FLabelMaxValue.TextSize;
  if (OptionsLabels()->Layout() != sllAroundEdges) {
    // A column of labels adds the widest of them to the width, while the height has to hold the
    // three stacked with two gaps.
    width += gap + std::max({cur.cx, min.cx, max.cx});
    height = std::max(height, cur.cy + min.cy + max.cy + 2 * gap);
  } else if (OptionsLabels()->HasMinMaxLabels()) {
    if (min.cx > 0) height += gap + min.cy;
    if (max.cx > 0) height += gap + max.cy;
    width = std::max({width, min.cx, max.cx});
    if (cur.cx > 0) width += gap + cur.cx;
  } else {
    height += cur.cy + gap;
    width = std::max(width, cur.cx);
  }
  return TSize(width, height);
}

void TZRLSliderVerticalViewInfo::AdjustSize(int32_t& AWidth, int32_t& AHeight) {
  const TSize measured = MeasureSize();
  // Here the height runs along the track and may exceed the measure, and AutoSize fixes the width.
  AHeight = std::max(AHeight, measured.cy);
  AWidth = FOwner->AutoSize() ? measured.cx : std::max(AWidth, measured.cx);
}

// ==== TZRLSlider ====

void TZRLSlider::PublishProperties(TClassPublisher<TZRLSlider>& P) {
  using C = TZRLSlider;
  P.Property(u"AutoSize", &C::AutoSize, &C::SetAutoSize).Default(false);
  P.Property(u"DoubleBuffered", &C::DoubleBuffered, &C::SetDoubleBuffered).Default(true);
  P.Property(u"Orientation", &C::Orientation, &C::SetOrientation).Default(oVertical);
  P.Property(u"Options", &C::Options, &C::SetOptions);
  P.Property(u"OptionsLabels", &C::OptionsLabels, &C::SetOptionsLabels);
  P.Property(u"OptionsValue", &C::OptionsValue, &C::SetOptionsValue);
  P.Property(u"Position", &C::Position, &C::SetPosition);
  P.Property(u"Style", &C::Style, &C::SetStyle);
  P.Property(u"Transparent", &C::Transparent, &C::SetTransparent).Default(false);
  P.Event<TNotifyEvent>(u"OnChange");
  P.Event<TZRLCustomDrawEvent>(u"OnDrawBackground");
  P.Event<TZRLCustomDrawEvent>(u"OnDrawThumb");
  P.Event<TZRLSliderGetHintEvent>(u"OnGetHint");
}

TZRLSlider::TZRLSlider(TComponent* AOwner) : TZRLContainer(AOwner) {
  // The options are made here but the view info is not; it follows in AfterConstruction. Methods
  // the base class may call in between, such as SetBounds and Calculate, therefore test FViewInfo.
  FOptions = MakeOwned<TZRLSliderOptions>(this);
  FOptionsLabels = MakeOwned<TZRLSliderOptionsLabels>(this);
  FOptionsValue = MakeOwned<TZRLSliderOptionsValue>(this);
  SetFocusOnClick(true);
  SetDoubleBuffered(true);
  SetBorders({});
  SetTabStop(true);
}

TZRLSlider::~TZRLSlider() = default;

void TZRLSlider::AfterConstruction() {
  // Made before the base class continues, so a layout requested from there already finds it.
  FViewInfo = CreateViewInfo();
  TZRLContainer::AfterConstruction();
}

void TZRLSlider::BeforeDestruction() {
  TReleaseErrors errors;
  // The timer goes before the hint window, because its handler uses that window; the base class
  // comes last.
  errors.Run([this] { FMovingHintAutoHideTimer.Free(); });
  errors.Run([this] { FMovingHint.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TOwned<TZRLStyleBackground> TZRLSlider::CreateStyle() { return MakeOwned<TZRLStyleSlider>(this); }

// The cast holds because CreateStyle makes a TZRLStyleSlider.
TZRLStyleSlider* TZRLSlider::Style() const { return static_cast<TZRLStyleSlider*>(TZRLContainer::Style()); }

void TZRLSlider::SetStyle(TZRLStyleSlider* AValue) { TZRLContainer::SetStyle(AValue); }

TOwned<TZRLSliderViewInfo> TZRLSlider::CreateViewInfo() {
  if (FOrientation == oHorizontal) return MakeOwned<TZRLSliderHorizontalViewInfo>(this);
  return MakeOwned<TZRLSliderVerticalViewInfo>(this);
}

void TZRLSlider::SetOrientation(TZRLOrientation AValue) {
  if (FOrientation == AValue) return;
  FOrientation = AValue;
  // The new view info has no rectangles yet, so the refresh must follow for painting and hit tests
  // to have any.
  FViewInfo = CreateViewInfo();
  FullRefresh();
}

// Halves go to the even number in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t TZRLSlider::PositionAsInteger() const { return static_cast<int32_t>(std::nearbyint(FPosition)); }

void TZRLSlider::Calculate() {
  if (IsDestroying() || !FViewInfo) return;
  FViewInfo->Calculate();
}

void TZRLSlider::BoundsChanged() {
  TZRLContainer::BoundsChanged();
  Calculate();
}

void TZRLSlider::DoFullRefresh() {
  TZRLContainer::DoFullRefresh();
  Calculate();
}

void TZRLSlider::Loaded() {
  TZRLContainer::Loaded();
  // The bounds are put right first, then the position is fitted to them, and the layout comes
  // last. The position is written directly, so loading raises no OnChange.
  FOptionsValue->Loaded();
  FPosition = FOptionsValue->Validate(FPosition);
  FullRefresh();
}

void TZRLSlider::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // While loading, the sizes pass as they come, since the labels and options that the measure
  // depends on may not have been read yet.
  if (FViewInfo && !IsLoading()) FViewInfo->AdjustSize(AWidth, AHeight);
  TZRLContainer::SetBounds(ALeft, ATop, AWidth, AHeight);
}

bool TZRLSlider::CanAutoSize(int32_t& ANewWidth, int32_t& ANewHeight) {
  if (FViewInfo) FViewInfo->AdjustSize(ANewWidth, ANewHeight);
  return true;
}

TZRLBackgroundStyle TZRLSlider::GetBackgroundStyle() { return Transparent() ? bsTransparent : TZRLContainer::GetBackgroundStyle(); }

void TZRLSlider::UpdatePosition(float AValue, bool ANotify) {
  AValue = FOptionsValue->Validate(AValue);
  // A value that validates to the present one ends here, so pressing an arrow key at the end of
  // the range raises no OnChange.
  if (AValue == FPosition) return;
  FPosition = AValue;
  // The handler may free the slider, so its fields must not be touched after the event until this
  // link has been checked.
  const TZRLWeak<TZRLSlider> alive = this;
  if (ANotify && OnChange.Assigned()) OnChange(this);
  if (!alive) return;
  Calculate();
  Invalidate();
}

void TZRLSlider::MoveTo(float AValue) {
  AValue = FOptionsValue->Validate(AValue);
  // With ImmediateUpdate each move of a drag changes the position and raises OnChange. Without it,
  // a drag fills FTempPosition alone, and MouseUp turns that into the position with a single
  // event.
  if (FOptions->ImmediateUpdate() || !FMoving) {
    UpdatePosition(AValue, FOptions->ImmediateUpdate());
  } else {
    FTempPosition = AValue;
  }
  Calculate();
  Invalidate();
}

void TZRLSlider::ValueRangeChanged() {
  // While loading, the bounds may still be incomplete and would cut a good position; Loaded does
  // this work once they are read.
  if (IsLoading()) return;
  FPosition = FOptionsValue->Validate(FPosition);
  // A drag may be under way when the bounds change, so its pending value has to fit them as well.
  FTempPosition = FOptionsValue->Validate(FTempPosition);
}

float TZRLSlider::ValueFromPoint(int32_t X, int32_t Y) {
  TZRLSliderOptionsValue* value = FOptionsValue.get();
  const double range = static_cast<double>(value->Max()) - value->Min();
  const float result =
      value->Validate(static_cast<float>(range * FViewInfo->CalculateProgress(X, Y) + value->Min()));
  const int32_t track = FViewInfo->GetTrackLength();
  // Without a track the threshold would divide by nothing: the magnet does not act.
  if (FOptions->MagnetToDefaultValue() && value->HasDefault() && track > 0) {
    // With a range of 100 on a track of 200 the threshold is 10000 / 200 / 200 = 0.25, so a
    // default of 50 draws in results strictly between 49.75 and 50.25.
    const double threshold = range * range / 200 / track;
    if (std::abs(static_cast<double>(value->Default()) - result) < threshold) return value->Default();
  }
  return result;
}

// A positive direction means right on a horizontal slider and up on a vertical one. As Min is at
// the top of a vertical slider, moving up lowers the value there, and Reverse turns both cases
// round. The size of ADirection does not count, so a wheel delta of 240 moves one step, just as
// 120 does.
void TZRLSlider::StepBy(int32_t ADirection, float AStep) {
  const bool reverse = FOptionsValue->Reverse();
  bool up;
  if (FOrientation == oHorizontal)
    up = reverse ? ADirection <= 0 : ADirection >= 0;
  else
    up = reverse ? ADirection >= 0 : ADirection <= 0;
  UpdatePosition(FPosition + (up ? AStep : -AStep), true);
}

float TZRLSlider::WheelStep() {
  float step = FOptionsValue->Paginate() ? FOptionsValue->Page() : FOptionsValue->SmallChange();
  if (step > 0) return step;
  const int32_t track = FViewInfo->GetTrackLength();
  // Without a usable step the wheel moves by the worth of one track pixel: 0.5 for a range of 100
  // on a track of 200. With no track the result is 0 and DoMouseWheel does not step.
  return track > 0 ? FOptionsValue->Range() / static_cast<float>(track) : 0;
}

void TZRLSlider::KeyDown(uint16_t& AKey, TShiftState AShift) {
  TZRLContainer::KeyDown(AKey, AShift);
  const bool vertical = FOrientation == oVertical;
  const bool reverse = FOptionsValue->Reverse();
  const float arrowStep = FOptionsValue->Paginate() ? FOptionsValue->Page() : FOptionsValue->SmallChange();
  switch (AKey) {
    // Page Up moves the thumb up or left and Page Down moves it down or right, which is why the
    // signs differ between the orientations.
    case VK_PRIOR: StepBy(vertical ? 1 : -1, FOptionsValue->Page()); break;
    case VK_NEXT: StepBy(vertical ? -1 : 1, FOptionsValue->Page()); break;
    // Home means the top or left end of the track, and with Reverse that end holds Max; End is the
    // opposite.
    case VK_HOME: UpdatePosition(reverse ? FOptionsValue->Max() : FOptionsValue->Min(), true); break;
    case VK_END: UpdatePosition(reverse ? FOptionsValue->Min() : FOptionsValue->Max(), true); break;
    case VK_LEFT:
    case VK_DOWN: StepBy(-1, arrowStep); break;
    case VK_RIGHT:
    case VK_UP: StepBy(1, arrowStep); break;
    case VK_DELETE:
      // Returning here leaves AKey as it is, so without a default value the key counts as not
      // handled.
      if (!FOptionsValue->HasDefault()) return;
      UpdatePosition(FOptionsValue->Default(), true);
      break;
    default: return;
  }
  AKey = 0;
  ShowValueHint(true, FPosition);
}

bool TZRLSlider::DoMouseWheel(TShiftState AShift, int32_t AWheelDelta, TPoint AMousePos) {
  // The wheel is ignored during a drag, as the pointer decides the value until the button is
  // released.
  if (FMoving) return false;
  const TZRLWeak<TZRLSlider> alive = this;
  if (TZRLContainer::DoMouseWheel(AShift, AWheelDelta, AMousePos) || !alive) return true;
  const float step = WheelStep();
  if (step > 0) StepBy(AWheelDelta, step);
  if (alive) ShowValueHint(true, FPosition);
  return true;
}

void TZRLSlider::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLSlider> alive = this;
  TZRLContainer::MouseDown(AButton, AShift, X, Y);
  if (!alive) return;
  // The whole thumb bar starts a drag, not just the thumb, so a click beside the thumb makes it
  // jump there. The second press of a double click starts none.
  if (AButton == mbLeft && !AShift.Contains(ssDouble) && FViewInfo->ThumbBarRect().Contains(TPoint(X, Y))) {
    FMoving = true;
    // Begins at the present position, so that a release without movement commits the same value
    // and raises no event.
    FTempPosition = FPosition;
    const float value = ValueFromPoint(X, Y);
    if (value != FPosition) MoveTo(value);
    if (!alive) return;
    // Passing false keeps the hint up without a time limit; MouseUp takes it away.
    ShowValueHint(false, ShownValue());
  }
  if (alive) UpdateThumbState(TPoint(X, Y));
}

void TZRLSlider::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLSlider> alive = this;
  TZRLContainer::MouseMove(AShift, X, Y);
  if (!alive) return;
  if (FMoving) {
    // The point is not tested against the bar: once a drag has begun it goes on outside, and the
    // progress is clamped to the ends.
    MoveTo(ValueFromPoint(X, Y));
    if (!alive) return;
    ShowValueHint(false, ShownValue());
  }
  if (alive) UpdateThumbState(TPoint(X, Y));
}

void TZRLSlider::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLSlider> alive = this;
  TZRLContainer::MouseUp(AButton, AShift, X, Y);
  if (!alive) return;
  if (AButton == mbLeft && FMoving) {
    // Cleared before the value is committed, so an OnChange handler already finds the drag over.
    FMoving = false;
    HideValueHint();
    if (!FOptions->ImmediateUpdate()) UpdatePosition(FTempPosition, true);
    if (!alive) return;
    // Needed even when UpdatePosition found nothing to change and returned early, as the thumb has
    // to settle at the final position.
    Calculate();
    Invalidate();
  } else if (AButton == mbRight && FOptionsValue->HasDefault()) {
    // Releasing the right button returns the slider to its default value, if it has one.
    UpdatePosition(FOptionsValue->Default(), true);
    if (!alive) return;
  }
  UpdateThumbState(TPoint(X, Y));
}

void TZRLSlider::MouseLeave() {
  TZRLContainer::MouseLeave();
  // The point (-1, -1) stands for being off the thumb. During a drag the thumb keeps its pressed
  // look although the pointer has left.
  if (!FMoving) UpdateThumbState(TPoint(-1, -1));
}

void TZRLSlider::FocusChanged() {
  TZRLContainer::FocusChanged();
  UpdateThumbStateAtCursor();
}

void TZRLSlider::UpdateThumbState(const TPoint& P) {
  TZRLButtonState state = absNormal;
  // The order sets the priority: disabled beats pressed, and pressed beats hover. Keyboard focus
  // gives the hover look without the pointer.
  if (!Enabled())
    state = absDisabled;
  else if (FMoving)
    state = absPressed;
  else if (FViewInfo->ThumbRect().Contains(P) || Focused())
    state = absHover;
  if (state == FThumbState) return;
  FThumbState = state;
  InvalidateRect(FViewInfo->ThumbRect());
}

void TZRLSlider::UpdateThumbStateAtCursor() {
  TPoint cursor;
  GetCursorPos(cursor);
  // Screen coordinates can be converted once there is a window; before that the pointer counts as
  // being off the thumb.
  UpdateThumbState(HandleAllocated() ? ScreenToClient(cursor) : TPoint(-1, -1));
}

void TZRLSlider::ShowValueHint(bool AAutoHide, float AValue) {
  UnicodeString text;
  if (OnGetHint.Assigned()) {
    const TZRLWeak<TZRLSlider> alive = this;
    OnGetHint(this, AValue, text);
    if (!alive) return;
  }
  // The text comes from OnGetHint alone, so without a handler, or with one that leaves it empty,
  // no hint is shown.
  if (text.empty()) return;
  if (Application()) Application()->CancelHint();
  if (!FMovingHint) FMovingHint = MakeOwned<TZRLHintWindow>(nullptr);
  FMovingHint->ShowFloatHint(text, this, hwhaRight, hwvaAbove);
  if (AAutoHide) {
    if (!FMovingHintAutoHideTimer)
      FMovingHintAutoHideTimer =
          TZRLTimer::CreateEx(MethodOf<&TZRLSlider::AutoHideTimer>(this), kHintAutoHideTime, true, false);
    else
      FMovingHintAutoHideTimer->Restart();
  } else {
    // During a drag no timer may remain from an earlier key or wheel step, or it would run on
    // beside a hint meant to stay.
    FMovingHintAutoHideTimer.Free();
  }
}

bool TZRLSlider::ValueHintShowing() const {
  return FMovingHint && FMovingHint->HandleAllocated() && IsWindowVisible(FMovingHint->Handle());
}

void TZRLSlider::HideValueHint() {
  // The timer is released first, since its handler works with the hint window.
  FMovingHintAutoHideTimer.Free();
  FMovingHint.Free();
}

void TZRLSlider::AutoHideTimer(TObject*) {
  // The timer stays (it is this call's sender) and only stops; it goes with the hint or the slider.
  FMovingHintAutoHideTimer->SetEnabled(false);
  // The window is hidden, not freed, and the next ShowValueHint uses it again. If a drag has begun
  // in the meantime, the hint belongs to it and stays.
  if (!FMoving && FMovingHint) FMovingHint->Hide();
}

void TZRLSlider::DoGetHint(const TPoint& P, UnicodeString& AHint) {
  TZRLContainer::DoGetHint(P, AHint);
  // Whatever the base class supplied is dropped: the ordinary hint, like the value hint, comes
  // from OnGetHint. During a drag it stays empty.
  AHint.clear();
  if (!FMoving && OnGetHint.Assigned()) OnGetHint(this, FPosition, AHint);
}

void TZRLSlider::WndProc(TMessage& AMessage) {
  switch (AMessage.Msg) {
    // Asks a dialog to send the arrow keys here instead of moving the focus with them.
    case WM_GETDLGCODE: AMessage.Result = DLGC_WANTARROWS; return;
    case CM_HINTSHOW:
      if (FMoving) {
        // A nonzero result refuses the ordinary hint, which would otherwise appear beside the
        // value hint of the drag.
        AMessage.Result = 1;
        return;
      }
      break;
    default: break;
  }
  TZRLContainer::WndProc(AMessage);
  if (AMessage.Msg == CM_ENABLEDCHANGED) {
    // Runs after the base class has dealt with the message. The full refresh is needed because the
    // current value's text colour is stored during layout and depends on Enabled.
    UpdateThumbStateAtCursor();
    FullRefresh();
  }
}

void TZRLSlider::DrawBackground(TCanvas* ACanvas, const TRect& R) {
  // A handler that reports the drawing as done replaces the style's own background.
  if (zrCallCustomDrawEvent(OnDrawBackground, this, ACanvas, R)) return;
  Style()->Draw(ACanvas, R, Enabled());
}

void TZRLSlider::DrawThumb(TCanvas* ACanvas, const TRect& R) {
  if (zrCallCustomDrawEvent(OnDrawThumb, this, ACanvas, R)) return;
  Style()->DrawThumb(ACanvas, R, FThumbState);
}

void TZRLSlider::Paint() {
  TZRLContainer::Paint();
  TCanvas* canvas = Canvas();
  const int32_t saved = zrSaveDC(canvas);
  // Puts the device context back on leaving the method, also when a drawing handler raises.
  const TScopeExit restored([canvas, saved] { zrRestoreDC(canvas, saved); });
  HDC dc = canvas->Handle();
  DrawBackground(canvas, FViewInfo->TrackBarRect());
  if (!FViewInfo->DefaultValueRect().IsEmpty())
    zrFillRect(dc, FViewInfo->DefaultValueRect(), Style()->ColorDefaultValue()->AsColor());
  // Drawn after the default mark, so the thumb covers the mark when it stands on it.
  if (!FViewInfo->ThumbRect().IsEmpty()) DrawThumb(canvas, FViewInfo->ThumbRect());
  TZRLResourceColor* mark = Style()->GetMarkColor(Enabled());
  // A mark colour that is empty or left at the default value switches the marks off, although
  // their rectangles exist.
  if (!mark->IsEmpty() && mark->GetValue() != TAlphaColorHelper::Default)
    for (const TRect& R : FViewInfo->TickMarks()) zrFillRect(dc, R, mark->AsColor());
  canvas->Font()->Assign(Font());
  // A clear brush keeps the text from painting a box over the background behind it.
  canvas->Brush()->SetStyle(bsClear);
  for (const TZRLSliderTextViewInfo* label :
       {&FViewInfo->LabelCurrentValue(), &FViewInfo->LabelMinValue(), &FViewInfo->LabelMaxValue()}) {
    // A label without text was never given bounds, or has no width in them, and is passed over.
    if (label->Bounds.IsEmpty()) continue;
    canvas->Font()->SetColor(label->TextColor);
    zrDrawAlignedText(canvas->Handle(), label->Text, label->Bounds, label->HorzAlignment, taAlignTop, true);
  }
}
