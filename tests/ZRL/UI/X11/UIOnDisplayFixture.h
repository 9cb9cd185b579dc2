#pragma once
// The UI library started again over the X11 backend on the fixture's display for each test, with a
// second connection that plays the user (XTest) or another program; the library is started as the
// test main left it afterwards. No session bus unless a test starts its own.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "Platform/Windows/X11/X11Backend.h"
#include "Support/Environment.h"
#include "ZRL/Base/ZRL.Classes.MessageWindow.h"
#include "ZRL/UI/ZRL.UILibrary.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/XlibWrapper.h"

class UIOnDisplayFixture : public testing::Test {
 protected:
  void SetUp() override {
    FinalizeZRLUI();
    FBackend = std::make_unique<TX11Backend>();
    InitializeZRLUI(FBackend.get());
    FUser = XOpenDisplay(nullptr);
    ASSERT_NE(FUser, nullptr);
  }
  void TearDown() override {
    FinalizeZRLUI();
    FBackend.reset();
    if (FUser) XCloseDisplay(FUser);
    InitializeZRLUI();
  }

  // Runs the program's loop until ADone answers true; false after 60 s.
  bool PumpUntil(const std::function<bool()>& ADone) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const HWND ticker = zrMessageWindow()->Handle();
    SetTimer(ticker, kTicker, 50);  // the loop's sleep ends now and then to look at the clock
    XFlush(FUser);
    bool done = false;
    while (!(done = ADone()) && std::chrono::steady_clock::now() < deadline) {
      WaitMessage();
      TMsg msg;
      while (PeekMessage(msg, nullptr, PM_REMOVE)) {
        TranslateMessage(msg);
        DispatchMessage(msg);
      }
    }
    KillTimer(ticker, kTicker);
    return done;
  }

  static constexpr uintptr_t kTicker = 0x7E57;
  TEnvironmentGuard FNoBus{"DBUS_SESSION_BUS_ADDRESS", ""};
  std::unique_ptr<TX11Backend> FBackend;
  Display* FUser = nullptr;
};
