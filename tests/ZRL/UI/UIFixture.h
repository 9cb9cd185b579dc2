#pragma once
// The UI library started again over a headless screen for each test, and started as the test main
// left it afterwards: the settings, the listeners and the screen helper start afresh each time.

#include <gtest/gtest.h>

#include <memory>

#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/UI/ZRL.UILibrary.h"

class UIFixture : public testing::Test {
 protected:
  void SetUp() override {
    FinalizeZRLUI();
    FBackend = std::make_unique<THeadlessBackend>(TSize(1024, 768));
    InitializeZRLUI(FBackend.get());
  }
  void TearDown() override {
    FinalizeZRLUI();
    FBackend.reset();
    InitializeZRLUI();
  }

  void Pump() {
    TMsg msg;
    while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
  }

  std::unique_ptr<THeadlessBackend> FBackend;
};
