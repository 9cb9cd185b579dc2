#pragma once
// The library's text label: a non-windowed control that draws its caption in the skin's text
// colour, with an optional contour or drop shadow, an optional two-coloured separator line to the
// right of the text, an optional hyperlink that opens through the desktop, and an optional control
// glued to one of its sides.

#include <cstdint>

#include "Platform/Classes/Alignment.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Styles.h"

enum TZRLLabelEffect : uint8_t { sleNone, sleContour, sleShadow };
ZRL_DECLARE_TYPE_INFO(TZRLLabelEffect);

// A label's colours and text effects.
class TZRLStyleLabel : public TZRLStyle {
  ZRL_CLASS(TZRLStyleLabel, TZRLStyle)
  ZRL_PUBLISHED(TZRLStyleLabel)

 public:
  static constexpr int32_t kMaxEffectSize = 10;

  using TZRLStyle::TZRLStyle;

  TZRLResourceColor* ColorContent() { return GetColor(0); }
  TZRLResourceColor* ColorTextHyperlink() { return GetColor(1); }
  TZRLResourceColor* ColorLine1() { return GetColor(2); }
  TZRLResourceColor* ColorLine2() { return GetColor(3); }
  TZRLResourceColor* ColorShadow() { return GetColor(4); }
  TZRLResourceColor* ColorText() { return GetColor(5); }
  TZRLResourceColor* ColorTextDisabled() { return GetColor(6); }

  TZRLLabelEffect Effect() const noexcept { return FEffect; }
  void SetEffect(TZRLLabelEffect AValue);
  // -10..10 (clamped): the contour's width, or the shadow's offset (negative: up and left).
  int32_t EffectSize() const noexcept { return FEffectSize; }
  void SetEffectSize(int32_t AValue);
  // ShowLine and WordWrap exclude each other: setting one clears the other.
  bool ShowLine() const noexcept { return FShowLine; }
  void SetShowLine(bool AValue);
  bool WordWrap() const noexcept { return FWordWrap; }
  void SetWordWrap(bool AValue);

  TColor GetTextColor(bool AEnabled);

 protected:
  // The resources, then Effect, EffectSize, WordWrap and ShowLine of another label style.
  void DoAssign(TPersistent* ASource) override;
  void InitializeResources() override;

 private:
  TZRLLabelEffect FEffect = sleNone;
  int32_t FEffectSize = 1;
  bool FShowLine = false;
  bool FWordWrap = false;
};

class TZRLLabelSubControlOptions : public TZRLSubControlOptions {
  ZRL_CLASS(TZRLLabelSubControlOptions, TZRLSubControlOptions)

 public:
  using TZRLSubControlOptions::TZRLSubControlOptions;
};

class TZRLLabel : public TZRLGraphicControl {
  ZRL_CLASS(TZRLLabel, TZRLGraphicControl)
  ZRL_PUBLISHED(TZRLLabel)

 public:
  explicit TZRLLabel(TComponent* AOwner);
  ~TZRLLabel() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment AValue);
  TVerticalAlignment AlignmentVert() const noexcept { return FAlignmentVert; }
  void SetAlignmentVert(TVerticalAlignment AValue);
  TZRLStyleLabel* Style() const noexcept { return FStyle.get(); }
  // Assigned into the label's own style.
  void SetStyle(TZRLStyleLabel* AValue) { FStyle->Assign(AValue); }
  TZRLLabelSubControlOptions* SubControl() const noexcept { return FSubControl.get(); }
  void SetSubControl(TZRLLabelSubControlOptions* AValue) { FSubControl->Assign(AValue); }
  bool Transparent() const noexcept { return FTransparent; }
  void SetTransparent(bool AValue);
  // A non-empty address makes the label a hyperlink (underlined) at run time.
  const UnicodeString& URL() const noexcept { return FURL; }
  void SetURL(const UnicodeString& AValue);
  bool IsHyperlink() const;

  // In client coordinates, from the last layout.
  const TRect& TextRect() const noexcept { return FTextRect; }
  const TRect& LineRect() const noexcept { return FLineRect; }

  TZRLBackgroundStyle GetBackgroundStyle() override;
  // The hand over the link (unless a cursor is set), else the label's own.
  TControlCursor GetCursor(const TPoint& P) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void ResourceChanged() override;
  using TZRLGraphicControl::ResourceChanged;

  // The text's size, measured one line (AMaxWidth below 1) or word-wrapped to AMaxWidth, with the
  // effect's room on both sides.
  virtual void CalculateTextSize(int32_t AMaxWidth, TSize& ASize);

 protected:
  virtual TOwned<TZRLStyleLabel> CreateStyle();
  virtual TOwned<TZRLLabelSubControlOptions> CreateSubControlOptions();
  // The text and line rectangles within R (the client area less the sub-control's room).
  virtual void CalculateLayout(const TRect& R);
  virtual void DrawBackground(TCanvas* ACanvas);
  virtual void DrawLine(TCanvas* ACanvas);
  virtual void DrawText(TCanvas* ACanvas, const TRect& R, TColor AColor);
  // Draws the effect's copies and narrows R to where the text goes.
  virtual void DrawTextEffects(TCanvas* ACanvas, TRect& R);

  bool CanAutoSize(int32_t& ANewWidth, int32_t& ANewHeight) override;
  void Click() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void Paint() override;
  void Resize() override;
  void SetDefaultSize() override;
  void SetTargetDPI(int32_t AValue) override;
  void WndProc(TMessage& AMessage) override;

 private:
  // The layout again, and a repaint.
  void LayoutChanged();
  uint32_t TextFlags() const;
  TColor ActualTextColor();

  TAlignment FAlignment = taLeftJustify;
  TVerticalAlignment FAlignmentVert = taVerticalCenter;
  TOwned<TZRLStyleLabel> FStyle;
  TOwned<TZRLLabelSubControlOptions> FSubControl;
  bool FTransparent = true;
  UnicodeString FURL;
  TRect FTextRect;
  TRect FLineRect;
};

// The separator line of a label (and of a check box, which draws it the same way): ALineRect's top
// row in AColor1 and the row below in AColor2, left open over ATextRect and zrSeparatorLineGap
// pixels (at any DPI) around it.
inline constexpr int32_t zrSeparatorLineGap = 4;
void zrDrawSeparatorLine(HDC DC, const TRect& ALineRect, const TRect& ATextRect, TAlphaColor AColor1,
                         TAlphaColor AColor2);
