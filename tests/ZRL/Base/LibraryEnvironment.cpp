// The library runs as the program runs it: the window layer and the library started on the main
// thread before the tests, ended after them.

#include <gtest/gtest.h>

#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.Base.h"

namespace {
class TLibraryEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    InitializeWindows();
    InitializeZRLBase();
  }
  void TearDown() override {
    FinalizeZRLBase();
    FinalizeWindows();
  }
};

[[maybe_unused]] testing::Environment* const kLibraryEnvironment = testing::AddGlobalTestEnvironment(new TLibraryEnvironment);
}  // namespace
