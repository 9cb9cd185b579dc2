#pragma once
// The UI library started again over a headless screen for each test, and started as the test main
// left it afterwards: the settings, the listeners and the screen helper start afresh each time.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "Platform/Windows/Windows.h"
#include "Support/Environment.h"
#include "Support/PumpUntil.h"
#include "ZRL/Base/ZRL.Classes.MessageWindow.h"
#include "ZRL/UI/ZRL.UILibrary.h"

class UIFixture : public testing::Test {
 protected:
  void SetUp() override {
    EndLibrary();
    FBackend = MakeBackend();
    StartLibrary(FBackend.get());
  }
  void TearDown() override {
    EndLibrary();
    FBackend.reset();
    StartLibrary(nullptr);
  }

  // The library the tests stand on, started again over each test's screen: the UI framework here,
  // a library above it in its own tests.
  virtual void StartLibrary(TWindowBackend* ABackend) { InitializeZRLUI(ABackend); }
  virtual void EndLibrary() { FinalizeZRLUI(); }

  virtual std::unique_ptr<THeadlessBackend> MakeBackend() {
    return std::make_unique<THeadlessBackend>(TSize(1024, 768));
  }

  void Pump() {
    TMsg msg;
    while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
  }

  // Runs the loop (which serves the session bus too) until ADone answers true; after FPatience of
  // real time, whatever clock drives the timers, the test fails naming ADescription, and false.
  bool PumpUntil(const std::function<bool()>& ADone, std::string_view ADescription = {},
                 const char* AFile = __builtin_FILE(), int ALine = __builtin_LINE()) {
    return ::PumpUntil(
        zrMessageWindow()->Handle(), ADone,
        [this] {
          WaitMessage();
          Pump();
        },
        ADescription, FPatience, AFile, ALine);
  }

  // No session bus unless a test starts its own: the desktop's preference is the theme name's.
  TEnvironmentGuard FNoBus{"DBUS_SESSION_BUS_ADDRESS", ""};
  std::unique_ptr<THeadlessBackend> FBackend;
  std::chrono::milliseconds FPatience = kPumpPatience;
};
