#pragma once
// The pack's controls on a library form of the headless screen, run by an application with a manual
// clock. A menu runs its own loop until it closes, so a test hands the loop a script: one step runs
// each time the loop falls idle (the application's OnIdle), as a user gives input while a menu shows.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Clock.h"
#include "ZRL/UI/UIFixture.h"
#include "ZRL/UI/ZRL.UI.Forms.h"

class PackFixture : public UIFixture {
 protected:
  // A step answers true when done; false runs it again at the next idle turn (a wait).
  using TStep = std::function<bool()>;
  static TStep Do(std::function<void()> AStep) {
    return [AStep = std::move(AStep)] {
      AStep();
      return true;
    };
  }

  void SetUp() override {
    SetTickClock(&FClock);
    UIFixture::SetUp();
    FApplication = MakeOwned<TApplication>(nullptr);
    FForm = FApplication->CreateForm<TZRLForm>();
    FForm->SetBounds(kFormOrigin.X, kFormOrigin.Y, 800, 600);
    FForm->Show();
    Pump();
    FApplication->OnIdle = TIdleEvent::FromCallable([this](TObject*, bool&) { RunStep(); });
  }
  void TearDown() override {
    FApplication.Free();
    EndLibrary();
    FBackend.reset();
    SetTickClock(nullptr);
    StartLibrary(nullptr);
  }
  std::unique_ptr<THeadlessBackend> MakeBackend() override {
    return std::make_unique<THeadlessBackend>(TSize(1280, 1024), &FClock);
  }

  // The application's loop until nothing waits.
  void Pump() { FApplication->ProcessMessages(); }

  // Runs AAction (which may open a menu and run its loop) with ASteps run as the loop falls idle.
  void RunScript(std::vector<TStep> ASteps, const std::function<void()>& AAction) {
    FSteps = std::move(ASteps);
    FNext = 0;
    FDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    AAction();
    Pump();
    EXPECT_EQ(FNext, FSteps.size()) << "the script did not run to its end";
    FSteps.clear();
  }

  // Runs the application's loop (and the loops it nests) until the script ran to its end.
  void RunLoop(std::vector<TStep> ASteps) {
    RunScript(std::move(ASteps), [this] {
      while (!ScriptDone()) FApplication->HandleMessage();
    });
  }
  bool ScriptDone() const { return FNext >= FSteps.size(); }

  static TPoint Centre(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }
  static TRect ScreenRect(TControl* AControl) {
    return TRect(AControl->ClientToScreen(TPoint(0, 0)), AControl->ClientToScreen(TPoint(AControl->Width(), AControl->Height())));
  }

  static constexpr TPoint kFormOrigin{100, 80};
  TManualClock FClock{1000};
  TOwned<TApplication> FApplication;
  TZRLForm* FForm = nullptr;

 private:
  void RunStep() {
    if (FNext >= FSteps.size()) return;
    // The loop goes on at once: it does not wait for input the clock alone would never bring.
    PostMessage(FForm->Handle(), WM_NULL, 0, 0);
    if (std::chrono::steady_clock::now() > FDeadline) {
      ADD_FAILURE() << "step " << FNext << " waited 60 s";
      ++FNext;
    } else if (FSteps[FNext]()) {
      ++FNext;
    }
  }

  std::vector<TStep> FSteps;
  size_t FNext = 0;
  std::chrono::steady_clock::time_point FDeadline;
};
