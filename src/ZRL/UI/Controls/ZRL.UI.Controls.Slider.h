#pragma once
// The skinned slider: a floating-point value between a minimum and a maximum, shown as a thumb on a
// track, horizontally or vertically, with tick marks at every page step, a mark at a default value,
// labels for the minimum, the maximum and the current value, and a floating hint with the value
// while the user drags the thumb or presses keys.
//
// Three option objects configure it; a view info computes every rectangle from them; the control
// does the input and the painting. The work of the layout is bounded by the slider's size, whatever
// the values: tick marks closer than a pixel share their pixel.

#include <cstdint>

#include "Platform/Classes/ComponentStreams.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/TypeInfo.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Hints.h"

class TZRLSlider;

enum TZRLSliderLabelsLayout : uint8_t { sllAroundEdges, sllAfterTrackBar, sllBeforeTrackBar };
ZRL_DECLARE_TYPE_INFO(TZRLSliderLabelsLayout);

using TZRLSliderMarkSize = uint8_t;
using TZRLSliderGetHintEvent = TMethod<void(TObject* Sender, float AValue, UnicodeString& AHint)>;

// The option objects' base: a change of structure or layout lays the slider out again, a change
// of content repaints it.
class TZRLSliderCustomOptions : public TZRLCustomOptionsPersistent {
  ZRL_CLASS(TZRLSliderCustomOptions, TZRLCustomOptionsPersistent)

 public:
  explicit TZRLSliderCustomOptions(TZRLSlider* AOwner) : FOwner(AOwner) {}
  TZRLSlider* Owner() const noexcept { return FOwner; }

 protected:
  void DoChanged(TZRLPersistentChanges AChanges) override;

  TZRLSlider* FOwner;
};

class TZRLSliderOptions : public TZRLSliderCustomOptions {
  ZRL_CLASS(TZRLSliderOptions, TZRLSliderCustomOptions)
  ZRL_PUBLISHED(TZRLSliderOptions)

 public:
  using TZRLSliderCustomOptions::TZRLSliderCustomOptions;

  // True: the position follows the dragged thumb, OnChange at every step; False: set once at the
  // release.
  bool ImmediateUpdate() const noexcept { return FImmediateUpdate; }
  void SetImmediateUpdate(bool AValue) { FImmediateUpdate = AValue; }
  // Dragged values close to the default snap to it.
  bool MagnetToDefaultValue() const noexcept { return FMagnetToDefaultValue; }
  void SetMagnetToDefaultValue(bool AValue) { FMagnetToDefaultValue = AValue; }
  TZRLSliderMarkSize MarkSize() const noexcept { return FMarkSize; }
  void SetMarkSize(TZRLSliderMarkSize AValue);
  bool MarkVisible() const noexcept { return FMarkVisible; }
  void SetMarkVisible(bool AValue) { SetBooleanFieldValue(FMarkVisible, AValue, {apcLayout}); }
  int32_t TrackAreaOffset() const noexcept { return FTrackAreaOffset; }
  void SetTrackAreaOffset(int32_t AValue) { SetIntegerFieldValue(FTrackAreaOffset, AValue, {apcLayout}); }

 protected:
  void DoAssign(TPersistent* ASource) override;

 private:
  bool FImmediateUpdate = true;
  bool FMagnetToDefaultValue = false;
  TZRLSliderMarkSize FMarkSize = 3;
  bool FMarkVisible = true;
  int32_t FTrackAreaOffset = 5;
};

class TZRLSliderOptionsValue : public TZRLSliderCustomOptions {
  ZRL_CLASS(TZRLSliderOptionsValue, TZRLSliderCustomOptions)
  ZRL_PUBLISHED(TZRLSliderOptionsValue)

 public:
  static constexpr float kNoDefault = -1;
  static constexpr float kMinPage = 0.01f;

  using TZRLSliderCustomOptions::TZRLSliderCustomOptions;

  // The slider has a default value while Min <= Default <= Max.
  float Default() const noexcept { return FDefault; }
  void SetDefault(float AValue);
  bool HasDefault() const noexcept { return FMin <= FDefault && FDefault <= FMax; }
  // Kept at least Min + 1; the position is validated again.
  float Max() const noexcept { return FMax; }
  void SetMax(float AValue);
  // Kept at most Max - 1; the position is validated again.
  float Min() const noexcept { return FMin; }
  void SetMin(float AValue);
  // At least 0.01.
  float Page() const noexcept { return FPage; }
  void SetPage(float AValue);
  // Values fall on whole pages from Min.
  bool Paginate() const noexcept { return FPaginate; }
  void SetPaginate(bool AValue) { SetBooleanFieldValue(FPaginate, AValue, {apcLayout}); }
  // The maximum at the left or the top.
  bool Reverse() const noexcept { return FReverse; }
  void SetReverse(bool AValue) { SetBooleanFieldValue(FReverse, AValue, {apcLayout}); }
  float SmallChange() const noexcept { return FSmallChange; }
  void SetSmallChange(float AValue);
  float Range() const noexcept { return FMax - FMin; }

  // V on whole pages (with Paginate, halves to even) and clamped to [Min, Max].
  float Validate(float AValue) const;
  // After a stream: Max at least Min + 1 (the stream may name them in any order); a default
  // outside the range comes into it, one that is no number is none.
  void Loaded();

 protected:
  void DoAssign(TPersistent* ASource) override;
  // "Default": a default value of 0, which the published property never writes.
  void DefineProperties(TFiler* AFiler) override;

 private:
  bool IsDefaultStored() const { return FDefault != kNoDefault; }
  bool Loading() const;
  void ValueRangeChanged();

  float FDefault = kNoDefault;
  float FMax = 100;
  float FMin = 0;
  float FPage = 10;
  bool FPaginate = false;
  bool FReverse = false;
  float FSmallChange = 1;
};

// The texts of the labels: index 0 the current value, 1 the maximum, 2 the minimum.
class TZRLSliderOptionsLabels : public TZRLSliderCustomOptions {
  ZRL_CLASS(TZRLSliderOptionsLabels, TZRLSliderCustomOptions)
  ZRL_PUBLISHED(TZRLSliderOptionsLabels)

 public:
  static constexpr int32_t kCurrent = 0;
  static constexpr int32_t kMax = 1;
  static constexpr int32_t kMin = 2;

  using TZRLSliderCustomOptions::TZRLSliderCustomOptions;

  // A current value holding "%" is a mask with one floating-point argument.
  const UnicodeString& CurrentValue() const noexcept { return FText[kCurrent]; }
  void SetCurrentValue(const UnicodeString& AValue) { SetText(kCurrent, AValue); }
  const UnicodeString& MaxValue() const noexcept { return FText[kMax]; }
  void SetMaxValue(const UnicodeString& AValue) { SetText(kMax, AValue); }
  const UnicodeString& MinValue() const noexcept { return FText[kMin]; }
  void SetMinValue(const UnicodeString& AValue) { SetText(kMin, AValue); }
  // 96-DPI widths; 0 measures the text, negative values are 0.
  int32_t CurrentValueWidth() const noexcept { return FWidth[kCurrent]; }
  void SetCurrentValueWidth(int32_t AValue) { SetWidth(kCurrent, AValue); }
  int32_t MaxValueWidth() const noexcept { return FWidth[kMax]; }
  void SetMaxValueWidth(int32_t AValue) { SetWidth(kMax, AValue); }
  int32_t MinValueWidth() const noexcept { return FWidth[kMin]; }
  void SetMinValueWidth(int32_t AValue) { SetWidth(kMin, AValue); }
  TZRLSliderLabelsLayout Layout() const noexcept { return FLayout; }
  void SetLayout(TZRLSliderLabelsLayout AValue);

  const UnicodeString& Text(int32_t AIndex) const noexcept { return FText[AIndex]; }
  int32_t Width(int32_t AIndex) const noexcept { return FWidth[AIndex]; }
  bool HasMinMaxLabels() const noexcept { return !FText[kMin].empty() || !FText[kMax].empty(); }
  bool HasLabels() const noexcept { return HasMinMaxLabels() || !FText[kCurrent].empty(); }
  // The current value's text for AValue: the mask formatted with it, or the text as it stands when
  // it holds no "%" or is no mask one floating-point value fits.
  UnicodeString CurrentValueText(float AValue) const;

 protected:
  void DoAssign(TPersistent* ASource) override;

 private:
  void SetText(int32_t AIndex, const UnicodeString& AValue);
  void SetWidth(int32_t AIndex, int32_t AValue);

  bool FIsCurrentValueMasked = false;
  TZRLSliderLabelsLayout FLayout = sllAroundEdges;
  UnicodeString FText[3];
  int32_t FWidth[3] = {};
};

class TZRLStyleSlider : public TZRLStyleContent {
  ZRL_CLASS(TZRLStyleSlider, TZRLStyleContent)
  ZRL_PUBLISHED(TZRLStyleSlider)

 public:
  using TZRLStyleContent::TZRLStyleContent;

  TZRLResourceColor* ColorMark() { return GetColor(10); }
  TZRLResourceColor* ColorMarkDisabled() { return GetColor(11); }
  TZRLResourceColor* ColorRangeLabel() { return GetColor(12); }
  TZRLResourceColor* ColorDefaultValue() { return GetColor(13); }
  TZRLResourceTexture* Texture() { return GetTexture(0); }
  TZRLResourceTexture* TextureThumb() { return GetTexture(1); }

  // The track: frame 1 enabled, frame 0 disabled.
  void Draw(TCanvas* ACanvas, const TRect& R, bool AEnabled);
  // The thumb: the frame of the state.
  void DrawThumb(TCanvas* ACanvas, const TRect& R, TZRLButtonState AState);
  TZRLResourceColor* GetMarkColor(bool AEnabled) { return AEnabled ? ColorMark() : ColorMarkDisabled(); }

 protected:
  void InitializeResources() override;
};

struct TZRLSliderTextViewInfo {
  TRect Bounds;
  TAlignment HorzAlignment = taLeftJustify;
  UnicodeString Text;
  TColor TextColor = clBlack;
  TSize TextSize;
};

// Every rectangle of a slider. The orientation's own steps are the descendants'.
class TZRLSliderViewInfo : public TObject {
  ZRL_CLASS(TZRLSliderViewInfo, TObject)

 public:
  static constexpr int32_t kLabelGap = 5;

  explicit TZRLSliderViewInfo(TZRLSlider* AOwner) : FOwner(AOwner) {}

  // The whole layout for the slider's client area and shown value.
  virtual void Calculate();
  // The point's place along the track, 0..1 (reversed with Reverse); 0 without a track.
  virtual float CalculateProgress(int32_t X, int32_t Y);
  // The smallest size that shows everything.
  virtual TSize MeasureSize();
  // Along the track at least the measured size; across exactly that with AutoSize, else at least.
  virtual void AdjustSize(int32_t& AWidth, int32_t& AHeight) = 0;
  virtual int32_t GetThumbSize() = 0;
  // The thumb bar's length less the thumb's; 0 or less: there is no track to move along.
  virtual int32_t GetTrackLength() = 0;

  const TRect& DefaultValueRect() const noexcept { return FDefaultValueRect; }
  const TZRLSliderTextViewInfo& LabelCurrentValue() const noexcept { return FLabelCurrentValue; }
  const TZRLSliderTextViewInfo& LabelMaxValue() const noexcept { return FLabelMaxValue; }
  const TZRLSliderTextViewInfo& LabelMinValue() const noexcept { return FLabelMinValue; }
  const TRect& ThumbBarRect() const noexcept { return FThumbBarRect; }
  const TRect& ThumbRect() const noexcept { return FThumbRect; }
  const std::vector<TRect>& TickMarks() const noexcept { return FTickMarks; }
  const TRect& TrackBarRect() const noexcept { return FTrackBarRect; }

  TZRLSliderOptions* Options() const;
  TZRLSliderOptionsLabels* OptionsLabels() const;
  TZRLSliderOptionsValue* OptionsValue() const;
  TZRLScaleFactor* ScaleFactor() const;
  TZRLStyleSlider* Style() const;

 protected:
  virtual void CalculateLabels(TRect& R) = 0;
  virtual void CalculateThumbBar(const TRect& R) = 0;
  virtual void CalculateThumb(float AProgress) = 0;
  virtual void CalculateTickMarks(double AStep) = 0;
  virtual void CalculateTrackBar() = 0;
  // The sizes of the labels for their texts, widths and the shown value.
  void CalculateLabelTexts();
  // The positions of the tick marks along the bar, from half the thumb on, a page apart; marks
  // closer than a pixel share it, so there are never more than the bar's length.
  std::vector<int32_t> TickMarkOffsets(double AStep, int32_t ABarLength) const;
  int32_t MarkSize() const;
  // The default mark's offset from the track's start.
  int32_t DefaultMarkOffset() const;
  int32_t Gap() const;

  TRect FDefaultValueRect;
  TZRLSliderTextViewInfo FLabelCurrentValue;
  TZRLSliderTextViewInfo FLabelMaxValue;
  TZRLSliderTextViewInfo FLabelMinValue;
  TZRLSlider* FOwner;
  TRect FThumbBarRect;
  TRect FThumbRect;
  std::vector<TRect> FTickMarks;
  TRect FTrackBarRect;
};

class TZRLSliderHorizontalViewInfo : public TZRLSliderViewInfo {
  ZRL_CLASS(TZRLSliderHorizontalViewInfo, TZRLSliderViewInfo)

 public:
  using TZRLSliderViewInfo::TZRLSliderViewInfo;
  float CalculateProgress(int32_t X, int32_t Y) override;
  TSize MeasureSize() override;
  void AdjustSize(int32_t& AWidth, int32_t& AHeight) override;
  int32_t GetThumbSize() override;
  int32_t GetTrackLength() override { return FThumbBarRect.Width() - GetThumbSize(); }

 protected:
  void CalculateLabels(TRect& R) override;
  void CalculateThumbBar(const TRect& R) override;
  void CalculateThumb(float AProgress) override;
  void CalculateTickMarks(double AStep) override;
  void CalculateTrackBar() override;
};

class TZRLSliderVerticalViewInfo : public TZRLSliderViewInfo {
  ZRL_CLASS(TZRLSliderVerticalViewInfo, TZRLSliderViewInfo)

 public:
  using TZRLSliderViewInfo::TZRLSliderViewInfo;
  float CalculateProgress(int32_t X, int32_t Y) override;
  TSize MeasureSize() override;
  void AdjustSize(int32_t& AWidth, int32_t& AHeight) override;
  int32_t GetThumbSize() override;
  int32_t GetTrackLength() override { return FThumbBarRect.Height() - GetThumbSize(); }

 protected:
  void CalculateLabels(TRect& R) override;
  void CalculateThumbBar(const TRect& R) override;
  void CalculateThumb(float AProgress) override;
  void CalculateTickMarks(double AStep) override;
  void CalculateTrackBar() override;
};

class TZRLSlider : public TZRLContainer {
  ZRL_CLASS(TZRLSlider, TZRLContainer)
  ZRL_PUBLISHED(TZRLSlider)

 public:
  static constexpr uint32_t kHintAutoHideTime = 1000;

  explicit TZRLSlider(TComponent* AOwner);
  ~TZRLSlider() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TZRLSliderOptions* Options() const noexcept { return FOptions.get(); }
  void SetOptions(TZRLSliderOptions* AValue) { FOptions->Assign(AValue); }
  TZRLSliderOptionsLabels* OptionsLabels() const noexcept { return FOptionsLabels.get(); }
  void SetOptionsLabels(TZRLSliderOptionsLabels* AValue) { FOptionsLabels->Assign(AValue); }
  TZRLSliderOptionsValue* OptionsValue() const noexcept { return FOptionsValue.get(); }
  void SetOptionsValue(TZRLSliderOptionsValue* AValue) { FOptionsValue->Assign(AValue); }
  TZRLOrientation Orientation() const noexcept { return FOrientation; }
  // Another view info and a full refresh.
  void SetOrientation(TZRLOrientation AValue);
  float Position() const noexcept { return FPosition; }
  // OnChange only with ImmediateUpdate.
  void SetPosition(float AValue) { UpdatePosition(AValue, FOptions->ImmediateUpdate()); }
  int32_t PositionAsInteger() const;
  void SetPositionAsInteger(int32_t AValue) { SetPosition(static_cast<float>(AValue)); }
  TZRLStyleSlider* Style() const;
  void SetStyle(TZRLStyleSlider* AValue);
  TZRLSliderViewInfo* ViewInfo() const noexcept { return FViewInfo.get(); }
  bool Moving() const noexcept { return FMoving; }
  TZRLButtonState ThumbState() const noexcept { return FThumbState; }
  // The value the thumb shows: the dragged one while ImmediateUpdate is off, else Position.
  float ShownValue() const noexcept { return FMoving && !FOptions->ImmediateUpdate() ? FTempPosition : FPosition; }
  // The value under a point of the client area: validated, snapped to the default by the magnet.
  float ValueFromPoint(int32_t X, int32_t Y);
  // One step of AStep in the direction the screen shows for ADirection (see the keys).
  void StepBy(int32_t ADirection, float AStep);
  // The floating value hint, hidden again after a second with AAutoHide.
  void ShowValueHint(bool AAutoHide, float AValue);
  TZRLHintWindow* ValueHintWindow() const noexcept { return FMovingHint.get(); }
  bool ValueHintShowing() const;

  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  void WndProc(TMessage& AMessage) override;
  void MouseLeave() override;
  TZRLBackgroundStyle GetBackgroundStyle() override;

  TNotifyEvent OnChange;
  TZRLCustomDrawEvent OnDrawBackground;
  TZRLCustomDrawEvent OnDrawThumb;
  TZRLSliderGetHintEvent OnGetHint;

  // The layout again; nothing while the slider is going.
  virtual void Calculate();

 protected:
  friend class TZRLSliderCustomOptions;
  friend class TZRLSliderOptionsValue;

  virtual TOwned<TZRLSliderViewInfo> CreateViewInfo();
  virtual void DrawThumb(TCanvas* ACanvas, const TRect& R);
  virtual void DrawBackground(TCanvas* ACanvas, const TRect& R);

  bool CanAutoSize(int32_t& ANewWidth, int32_t& ANewHeight) override;
  TOwned<TZRLStyleBackground> CreateStyle() override;
  void BoundsChanged() override;
  void DoFullRefresh() override;
  void DoGetHint(const TPoint& P, UnicodeString& AHint) override;
  bool DoMouseWheel(TShiftState AShift, int32_t AWheelDelta, TPoint AMousePos) override;
  void FocusChanged() override;
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;
  void Loaded() override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void Paint() override;
  void SetDefaultSize() override { SetBounds(Left(), Top(), 20, 100); }

  // Validated; nothing when unchanged; else stored, OnChange when ANotify, laid out and repainted.
  void UpdatePosition(float AValue, bool ANotify);
  // During a drag without ImmediateUpdate only the shown value moves.
  void MoveTo(float AValue);
  // The position validated against a changed range.
  void ValueRangeChanged();

 private:
  void UpdateThumbState(const TPoint& P);
  void UpdateThumbStateAtCursor();
  void HideValueHint();
  void AutoHideTimer(TObject* Sender);
  float WheelStep();

  TOwned<TZRLSliderOptions> FOptions;
  TOwned<TZRLSliderOptionsLabels> FOptionsLabels;
  TOwned<TZRLSliderOptionsValue> FOptionsValue;
  TZRLOrientation FOrientation = oVertical;
  float FPosition = 0;
  float FTempPosition = 0;
  TZRLButtonState FThumbState = absNormal;
  TOwned<TZRLSliderViewInfo> FViewInfo;
  bool FMoving = false;
  TOwned<TZRLHintWindow> FMovingHint;
  TOwned<TZRLTimer> FMovingHintAutoHideTimer;
};
