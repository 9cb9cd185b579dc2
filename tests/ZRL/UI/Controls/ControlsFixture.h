#pragma once
// The controls' tests on the headless screen: a white top-level at (20, 20) holding the control under
// test, input given as a user gives it (through the window layer and the queue), and the pixels the
// top-level last presented.

#include <gtest/gtest.h>

#include "Platform/Controls/Controls.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Windows/Input.h"
#include "ZRL/UI/UIFixture.h"

// A top-level painted white.
class TControlsForm : public TCustomControl {
  ZRL_CLASS(TControlsForm, TCustomControl)

 public:
  using TCustomControl::TCustomControl;

 protected:
  void CreateParams(TCreateParams& AParams) override {
    TCustomControl::CreateParams(AParams);
    AParams.Style = WS_POPUP | WS_CLIPCHILDREN;
    AParams.WndParent = nullptr;
  }
  void Paint() override {
    Canvas()->Brush()->SetColor(clWhite);
    Canvas()->FillRect(ClientRect());
  }
};

class ControlsFixture : public UIFixture {
 protected:
  static constexpr TPoint kFormAt{20, 20};

  void TearDown() override {
    FForm.Free();
    UIFixture::TearDown();
  }

  // The form, AWidth x AHeight, shown.
  TControlsForm* Form(int32_t AWidth = 400, int32_t AHeight = 300) {
    if (!FForm) {
      FForm = MakeOwned<TControlsForm>(nullptr);
      FForm->SetBounds(kFormAt.X, kFormAt.Y, AWidth, AHeight);
      FForm->UpdateControlState();
    }
    return FForm.get();
  }
  // A control of class T on the form, at R in the form's client coordinates.
  template <class T>
  T* Place(const TRect& R) {
    T* control = MakeOwned<T>(Form()).release();
    control->SetParent(Form());
    control->SetBoundsRect(R);
    return control;
  }
  // A point of AControl's client area on the screen.
  static TPoint OnScreen(TControl* AControl, const TPoint& P) { return AControl->ClientToScreen(P); }
  // The form's pixel, RGB only (0xRRGGBB).
  uint32_t Pixel(int32_t X, int32_t Y) const { return FBackend->WindowPixel(FForm->Handle(), X, Y) & 0xFFFFFFu; }
  // A pixel of AControl's client area, RGB only.
  uint32_t PixelOf(TControl* AControl, int32_t X, int32_t Y) const {
    const TPoint p = AControl->ClientToScreen(TPoint(X, Y));
    return Pixel(p.X - kFormAt.X, p.Y - kFormAt.Y);
  }

  TOwned<TControlsForm> FForm;
};

// 0xRRGGBB of a colour given as TColor.
inline uint32_t Rgb(TColor AColor) {
  const auto c = static_cast<uint32_t>(AColor);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
