#pragma once
// The bevel: a non-windowed control that draws a styled separator or frame line on chosen sides.

#include <cstdint>

#include "Platform/System/TypeInfo.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Styles.h"

enum TZRLBevelBorderStyle : uint8_t { bbsNone, bbsSimple, bbs3D, bbsRounded };
ZRL_DECLARE_TYPE_INFO(TZRLBevelBorderStyle);

// Two line colours, the sides to draw and how: one line, a double line (the second a pixel inside
// the first) or a rounded rectangle whose sides left out fall outside the picture.
class TZRLStyleBevel : public TZRLStyle {
  ZRL_CLASS(TZRLStyleBevel, TZRLStyle)
  ZRL_PUBLISHED(TZRLStyleBevel)

 public:
  using TZRLStyle::TZRLStyle;

  // The corners' ellipses of the rounded style, and how far a side left out is pushed off the picture.
  static constexpr int32_t kRoundness = 5;

  void Draw(TCanvas* ACanvas, const TRect& R);

  TZRLBorders Borders() const noexcept { return FBorders; }
  void SetBorders(TZRLBorders AValue);
  TZRLBevelBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TZRLBevelBorderStyle AValue);
  TZRLResourceColor* ColorBorder1() { return GetColor(0); }
  TZRLResourceColor* ColorBorder2() { return GetColor(1); }

 protected:
  void DoAssign(TPersistent* ASource) override;
  void InitializeResources() override;

 private:
  TZRLBorders FBorders = zrAllBorders;
  TZRLBevelBorderStyle FBorderStyle = bbs3D;
};

class TZRLBevel : public TZRLGraphicControl {
  ZRL_CLASS(TZRLBevel, TZRLGraphicControl)
  ZRL_PUBLISHED(TZRLBevel)

 public:
  explicit TZRLBevel(TComponent* AOwner);
  ~TZRLBevel() override;
  void AfterConstruction() override;

  TZRLStyleBevel* Style() const noexcept { return FStyle.get(); }
  // Assigned into the bevel's own style.
  void SetStyle(TZRLStyleBevel* AValue) { FStyle->Assign(AValue); }
  TZRLBackgroundStyle GetBackgroundStyle() override { return bsTransparent; }

 protected:
  virtual TOwned<TZRLStyleBevel> CreateStyle();
  void Paint() override;
  void SetTargetDPI(int32_t AValue) override { FStyle->SetTargetDPI(AValue); }

 private:
  TOwned<TZRLStyleBevel> FStyle;
};
