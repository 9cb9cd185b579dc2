#pragma once
// The controls' tests on the headless screen: a white top-level at (20, 20) holding the control under
// test, input given as a user gives it (through the window layer and the queue), and the pixels the
// top-level last presented.

#include <gtest/gtest.h>

#include <string>

#include "ZRL/UI/TopLevelFixture.h"

class ControlsFixture : public TopLevelFixture {
 protected:
  // The form, AWidth x AHeight, shown; made by the first call.
  TTestTopLevel* Form(int32_t AWidth = 400, int32_t AHeight = 300) {
    return FForm ? FForm.get() : MakeTopLevel(AWidth, clWhite, clWhite, AHeight);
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
  // A pixel of AControl's client area as the form last presented it, 0xRRGGBB.
  uint32_t PixelOf(TControl* AControl, int32_t X, int32_t Y) const {
    const TPoint p = FForm->ScreenToClient(AControl->ClientToScreen(TPoint(X, Y)));
    return FBackend->WindowPixel(FForm->Handle(), p.X, p.Y) & 0xFFFFFFu;
  }
};

inline std::string RectText(const TRect& R) {
  return "(" + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
         std::to_string(R.Bottom) + ")";
}
