#pragma once
// Controls on a headless screen: a top-level form, graphic boxes that paint a colour (beyond their
// bounds, so that clipping shows), panels that paint a pattern, and a log of what they were told.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Platform/Controls/Controls.h"
#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Clock.h"
#include "Platform/System/Format.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"

using TEventLog = std::vector<std::string>;

inline void PrintTo(const TRect& R, std::ostream* AStream) {
  *AStream << "(" << R.Left << "," << R.Top << "," << R.Right << "," << R.Bottom << ")";
}

// Logs its mouse and menu events under its name.
template <class TBase>
class TLogged : public TBase {
 public:
  TLogged(TComponent* AOwner, TEventLog* ALog, std::string AName) : TBase(AOwner), FLog(ALog), FName(std::move(AName)) {}
  bool HandlesContextPopup = true;

 protected:
  void Log(const std::string& AText) { FLog->push_back(FName + ":" + AText); }
  void Click() override {
    Log("click");
    TBase::Click();
  }
  void DblClick() override {
    Log("dblclick");
    TBase::DblClick();
  }
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override {
    Log(Point("down", X, Y) + (AShift.Contains(ssDouble) ? " double" : "") + (AButton == mbRight ? " right" : ""));
    TBase::MouseDown(AButton, AShift, X, Y);
  }
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override {
    Log(Point("move", X, Y));
    TBase::MouseMove(AShift, X, Y);
  }
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override {
    Log(Point("up", X, Y) + (AButton == mbRight ? " right" : ""));
    TBase::MouseUp(AButton, AShift, X, Y);
  }
  void DoContextPopup(TPoint AMousePos, bool& AHandled) override {
    Log(Point("menu", AMousePos.X, AMousePos.Y));
    AHandled = HandlesContextPopup;
  }
  static std::string Point(const char* AWhat, int32_t X, int32_t Y) {
    return std::string(AWhat) + " " + std::to_string(X) + "," + std::to_string(Y);
  }

 private:
  TEventLog* FLog;
  std::string FName;
};

// A top-level window on the screen, painted in its colour.
class TTestForm : public TLogged<TCustomControl> {
  ZRL_CLASS(TTestForm, TCustomControl)

 public:
  using TLogged::TLogged;

 protected:
  void CreateParams(TCreateParams& AParams) override {
    inherited::CreateParams(AParams);
    AParams.Style = WS_POPUP | WS_CLIPCHILDREN;
    AParams.WndParent = nullptr;
  }
};

// A graphic control filling far beyond its bounds in its colour. Its hit test lets the mouse
// through on the left TransparentLeft pixels.
class TBox : public TLogged<TGraphicControl> {
  ZRL_CLASS(TBox, TGraphicControl)

 public:
  TBox(TComponent* AOwner, TEventLog* ALog, std::string AName, TColor AFill)
      : TLogged(AOwner, ALog, std::move(AName)), Fill(AFill) {}
  TColor Fill;
  int32_t TransparentLeft = 0;
  int32_t Paints = 0;
  int32_t LockedWhilePainting = 0;

  void Dispatch(TMessage& AMessage) override {
    if (AMessage.Msg == CM_HITTEST && GET_X_LPARAM(AMessage.LParam) < TransparentLeft) {
      AMessage.Result = HTNOWHERE;
      return;
    }
    TLogged::Dispatch(AMessage);
  }

 protected:
  void Paint() override {
    ++Paints;
    LockedWhilePainting = Canvas()->LockCount();
    Canvas()->Brush()->SetColor(Fill);
    Canvas()->FillRect({-1000, -1000, 1000, 1000});
  }
};

// A windowed control painting its colour with a frame and a diagonal of dots in another.
class TPanelProbe : public TLogged<TCustomControl> {
  ZRL_CLASS(TPanelProbe, TCustomControl)

 public:
  TPanelProbe(TComponent* AOwner, TEventLog* ALog, std::string AName, TColor AFill)
      : TLogged(AOwner, ALog, std::move(AName)), Fill(AFill) {}
  TColor Fill;
  int32_t Paints = 0;
  HGDIOBJ PaintedOn = nullptr;  // the bitmap the last paint drew into

 protected:
  void Paint() override {
    ++Paints;
    TCanvas* canvas = Canvas();
    PaintedOn = GetCurrentObject(canvas->Handle(), OBJ_BITMAP);
    canvas->Brush()->SetColor(Fill);
    canvas->FillRect(ClientRect());
    canvas->Brush()->SetColor(clBlack);
    for (int32_t i = 0; i < std::min(Width(), Height()); i += 3) canvas->FillRect({i, i, i + 2, i + 1});
    canvas->FillRect({0, 0, Width(), 1});
  }
};

class ControlFixture : public testing::Test {
 protected:
  void SetUp() override {
    SetTickClock(&FClock);
    FBackend = std::make_unique<THeadlessBackend>(TSize(400, 300), &FClock);
    InitializeWindows(FBackend.get());
  }
  void TearDown() override {
    FForm.reset();
    FinalizeWindows();
    FBackend.reset();
    SetTickClock(nullptr);
  }

  // A form at ABounds (screen) in AColor, shown.
  TTestForm* MakeForm(const TRect& ABounds, TColor AColor = clWhite) {
    FForm = MakeOwned<TTestForm>(nullptr, &FLog, "form");
    FForm->SetBoundsRect(ABounds);
    FForm->SetColor(AColor);
    FForm->UpdateControlState();
    return FForm.get();
  }

  template <class T, class... TArgs>
  T* Child(TWinControl* AParent, TArgs&&... AArgs) {
    T* control = MakeOwned<T>(FForm.get(), std::forward<TArgs>(AArgs)...).release();
    control->SetParent(AParent);
    return control;
  }

  void Pump() {
    TMsg msg;
    while (PeekMessage(msg, nullptr, PM_REMOVE)) {
      TranslateMessage(msg);
      DispatchMessage(msg);
    }
  }

  // The form's pixel at a client point, as 0xRRGGBB.
  uint32_t Pixel(int32_t X, int32_t Y) const { return FBackend->WindowPixel(FForm->Handle(), X, Y) & 0xFFFFFFu; }
  TPoint Screen(int32_t X, int32_t Y) const { return FForm->ClientToScreen({X, Y}); }

  TManualClock FClock{1000};
  std::unique_ptr<THeadlessBackend> FBackend;
  TOwned<TTestForm> FForm;
  TEventLog FLog;
};
