#pragma once
// The magnifier glass: a windowed container that shows the screen around the mouse pointer enlarged,
// about 30 times a second, with an optional grid of the screen's pixels and a crosshair over the
// pixel under the pointer, and reports that pixel's colour.

#include <cstdint>

#include "Platform/System/ColorTypes.h"
#include "Platform/System/Types.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"

// The container's background with the grid's colour.
class TZRLStyleMagnifierGlass : public TZRLStyleBackground {
  ZRL_CLASS(TZRLStyleMagnifierGlass, TZRLStyleBackground)
  ZRL_PUBLISHED(TZRLStyleMagnifierGlass)

 public:
  using TZRLStyleBackground::TZRLStyleBackground;

  TZRLResourceColor* ColorGridLine() { return GetColor(4); }

 protected:
  void InitializeResources() override;
};

class TZRLMagnifierGlass : public TZRLContainer {
  ZRL_CLASS(TZRLMagnifierGlass, TZRLContainer)
  ZRL_PUBLISHED(TZRLMagnifierGlass)

 public:
  static constexpr uintptr_t kTimerID = 1;
  static constexpr uint32_t kInterval = 33;
  static constexpr int32_t kMinZoom = 2;
  static constexpr int32_t kMaxZoom = 50;

  explicit TZRLMagnifierGlass(TComponent* AOwner);
  ~TZRLMagnifierGlass() override;
  void AfterConstruction() override;

  // The screen pixel at the crosshair's centre after the last paint.
  TColor ColorAtPoint() const noexcept { return FColorAtPoint; }
  bool ShowGridLines() const noexcept { return FShowGridLines; }
  void SetShowGridLines(bool AValue);
  TZRLStyleMagnifierGlass* Style() const noexcept { return static_cast<TZRLStyleMagnifierGlass*>(TZRLContainer::Style()); }
  void SetStyle(TZRLStyleMagnifierGlass* AValue) { TZRLContainer::SetStyle(AValue); }
  // Screen pixels to the control's pixels at 96 DPI: below 3 it is 2, from 50 on 50.
  int32_t Zoom() const noexcept { return FZoom; }
  void SetZoom(int32_t AValue);
  // How many screen pixels the picture shows across and down.
  const TSize& ZoomedSize() const noexcept { return FZoomedSize; }
  // The enlarged picture as last painted; empty while the control is narrower or lower than one
  // enlarged pixel.
  TZRLBitmapLayer* Buffer() const noexcept { return FBuffer.get(); }

  void WndProc(TMessage& AMessage) override;

  // Each tick of the timer, before the repaint.
  TNotifyEvent OnUpdate;

 protected:
  TOwned<TZRLStyleBackground> CreateStyle() override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void BoundsChanged() override;
  void DoLoaded() override;
  void SetTargetDPI(int32_t AValue) override;
  void Paint() override;

 private:
  // The zoom at the control's scale.
  int32_t ScaledZoom();
  // Sizes the picture for the control's size and the zoom.
  void CalculateBuffer();
  void DrawGridLines(HDC DC, int32_t AZoom);
  void DrawCrosshair(HDC DC, int32_t AZoom);

  TOwned<TZRLBitmapLayer> FBuffer;
  TColor FColorAtPoint = clBlack;
  bool FShowGridLines = true;
  int32_t FZoom = kMinZoom;
  TSize FZoomedSize;
};
