// The skin model runs as the program runs it: the window layer and the libraries below it started on
// the main thread before the tests, ended after them.

#include <gtest/gtest.h>

#include "Platform/Windows/Windows.h"
#include "ThemeEditor/KVX.SkinModel.h"
#include "ZRL/Base/ZRL.Base.h"

namespace {
class TLibraryEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    InitializeWindows();
    InitializeZRLBase();
    InitializeSkinModel();
  }
  void TearDown() override {
    FinalizeSkinModel();
    FinalizeZRLBase();
    FinalizeWindows();
  }
};

[[maybe_unused]] testing::Environment* const kLibraryEnvironment = testing::AddGlobalTestEnvironment(new TLibraryEnvironment);
}  // namespace
