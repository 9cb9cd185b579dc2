// The main of every test program: a teardown error (one that a destructor or an owner freeing what
// it holds could not raise) fails the test that is running.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <exception>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"

namespace {
void FailRunningTest(const std::exception_ptr& AError) {
  ADD_FAILURE() << "Error during cleanup: " << UTF8Encode(ExceptionMessage(AError));
}
}  // namespace

// fontconfig loses a few blocks while it parses its configuration, once per process: not ours to
// mend, and not a leak of the program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  SetTeardownErrorHook(&FailRunningTest);
  const int result = RUN_ALL_TESTS();
  // What goes as the program ends belongs to no test: it is reported as the program reports it.
  SetTeardownErrorHook(nullptr);
  return result;
}
