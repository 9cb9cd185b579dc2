#pragma once
// An application on a headless screen with a manual clock, for the tests of forms, actions and
// menus: forms it owns, its loop pumped on demand, keys typed through the backend.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Clock.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "Support/HeadlessTyping.h"

class AppFixture : public testing::Test {
 protected:
  void SetUp() override {
    SetTickClock(&FClock);
    FBackend = std::make_unique<THeadlessBackend>(TSize(800, 600), &FClock);
    InitializeWindows(FBackend.get());
    FApplication = MakeOwned<TApplication>(nullptr);
  }
  void TearDown() override {
    FApplication.reset();
    FinalizeWindows();
    FBackend.reset();
    SetTickClock(nullptr);
  }

  TForm* MakeForm(const TRect& ABounds) {
    auto* form = FApplication->CreateForm<TForm>();
    form->SetBoundsRect(ABounds);
    return form;
  }
  // A control owned by the form it sits on.
  template <class T>
  T* Child(TForm* AForm, TWinControl* AParent, const TRect& ABounds) {
    T* control = MakeOwned<T>(AForm).release();
    control->SetParent(AParent);
    control->SetBoundsRect(ABounds);
    return control;
  }
  void Pump() { FApplication->ProcessMessages(); }
  // One idle step of the application's loop; its wait ends at once (a message is posted meanwhile).
  void IdleStep() {
    Pump();
    const TIdleEvent before = FApplication->OnIdle;
    FApplication->OnIdle =
        TIdleEvent::FromCallable([this](TObject*, bool&) { PostMessage(FApplication->Handle(), WM_NULL, 0, 0); });
    FApplication->HandleMessage();
    FApplication->OnIdle = before;
    Pump();
  }
  // Types a key such as "Del", "Ctrl+C" or "F2" (virtual key and modifiers) to the focused window.
  void Type(uint16_t AKey, std::initializer_list<uint16_t> AHeld = {}) {
    TypeHeld(*FBackend, AKey, AHeld);
    Pump();
  }

  TManualClock FClock{1000};
  std::unique_ptr<THeadlessBackend> FBackend;
  TOwned<TApplication> FApplication;
  std::vector<std::string> FLog;
};
