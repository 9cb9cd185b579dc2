#pragma once
// Control tests on a top-level of the headless screen: its left half painted in one colour, its
// right half in another, made on demand and freed before the UI library ends.

#include "Platform/Controls/Controls.h"
#include "Platform/Graphics/Graphics.h"
#include "UIFixture.h"

class TTestTopLevel : public TCustomControl {
  ZRL_CLASS(TTestTopLevel, TCustomControl)

 public:
  using TCustomControl::TCustomControl;
  TColor LeftColor = clWhite;
  TColor RightColor = clWhite;

 protected:
  void CreateParams(TCreateParams& AParams) override {
    TCustomControl::CreateParams(AParams);
    AParams.Style = WS_POPUP | WS_CLIPCHILDREN;
    AParams.WndParent = nullptr;
  }
  void Paint() override {
    Canvas()->Brush()->SetColor(LeftColor);
    Canvas()->FillRect(TRect(0, 0, Width() / 2, Height()));
    Canvas()->Brush()->SetColor(RightColor);
    Canvas()->FillRect(TRect(Width() / 2, 0, Width(), Height()));
  }
};

class TopLevelFixture : public UIFixture {
 protected:
  void TearDown() override {
    FForm.Free();
    UIFixture::TearDown();
  }
  // At (20, 20) on the screen, 60 pixels high unless told otherwise.
  TTestTopLevel* MakeTopLevel(int32_t AWidth, TColor ALeft, TColor ARight, int32_t AHeight = 60) {
    FForm = MakeOwned<TTestTopLevel>(nullptr);
    FForm->LeftColor = ALeft;
    FForm->RightColor = ARight;
    FForm->SetBounds(20, 20, AWidth, AHeight);
    FForm->UpdateControlState();
    return FForm.get();
  }
  TOwned<TTestTopLevel> FForm;
};
