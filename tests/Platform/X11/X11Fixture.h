#pragma once
// What the X11 backend's tests share: the backend started on the fixture's display, a second
// connection that plays the user (XTest) or another client, and the program's loop pumped until
// what a test waits for has happened, or 60 s have passed.

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Windows/Windows.h"
#include "Platform/Windows/X11/X11Backend.h"
// Last: Xlib's macros must not reach the headers above.
#include "Support/ManagedWindows.h"

class TX11BackendFixture : public testing::Test {
 protected:
  using TClock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds Patience{60};

  void SetUp() override {
    FBackend = std::make_unique<TX11Backend>();
    InitializeWindows(FBackend.get());
    FUser = XOpenDisplay(nullptr);
    ASSERT_NE(FUser, nullptr);
    FManaged.emplace(FUser);
  }
  void TearDown() override {
    FinalizeWindows();
    FBackend.reset();
    if (FUser) {
      if (FManaged) FManaged->WaitUntilLetGo();
      XCloseDisplay(FUser);
    }
  }

  // Runs the loop until ADone answers true; false after the patience has run out.
  bool PumpUntil(const std::function<bool()>& ADone) {
    const auto deadline = TClock::now() + Patience;
    XFlush(FUser);
    while (TClock::now() < deadline) {
      ServeQueue();
      if (ADone()) return true;
      pollfd entry{FBackend->EventDescriptor(), POLLIN, 0};
      ::poll(&entry, 1, 10);
    }
    return false;
  }

  // Serves what waits now, without waiting; a test of forms serves it through the application.
  virtual void ServeQueue() {
    TMsg msg;
    while (PeekMessage(msg, nullptr, PM_REMOVE)) {
      TranslateMessage(msg);
      DispatchMessage(msg);
    }
  }

  std::unique_ptr<TX11Backend> FBackend;
  Display* FUser = nullptr;
  std::optional<TManagedWindowsWatch> FManaged;
};
