#pragma once
// A canvas on a control: while the control paints, on the paint's DC (the canvas is locked then);
// outside painting, on a DC of the control's window (the parent's, at the control's place, for a
// graphic control), taken on first use and given back by FreeHandle, at the next paint, or when
// the control or its window goes.

#include "Platform/Graphics/Graphics.h"

class TControl;

class TControlCanvas : public TCanvas {
  ZRL_CLASS(TControlCanvas, TCanvas)

 public:
  TControlCanvas() = default;
  ~TControlCanvas() override;
  TControl* Control() const noexcept { return FControl; }
  void SetControl(TControl* AControl);
  // Gives a DC of the control's window back; one handed in with SetHandle is only let go.
  void FreeHandle();
  // Paints on ADC for the scope of the paint: frees a window DC held before and locks the canvas.
  void BeginPaintOn(HDC ADC);
  void EndPaintOn();

 protected:
  void CreateHandle() override;

 private:
  TControl* FControl = nullptr;
  HWND FWindow = nullptr;  // the window FDeviceContext came from
  HDC FDeviceContext = nullptr;
};
