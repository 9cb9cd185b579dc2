#pragma once
// The UI library started again over the X11 backend on the fixture's display for each test, with a
// second connection that plays the user (XTest) or another program; the library is started as the
// test main left it afterwards. No session bus unless a test starts its own.

#include <gtest/gtest.h>

#include <memory>

#include "Platform/Windows/X11/X11Backend.h"
#include "Support/Environment.h"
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

  TEnvironmentGuard FNoBus{"DBUS_SESSION_BUS_ADDRESS", ""};
  std::unique_ptr<TX11Backend> FBackend;
  Display* FUser = nullptr;
};
