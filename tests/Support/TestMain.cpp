// The main of every test program. It starts the highest library the tests use as the program
// starts its own (the library's routine starts the ones below it first) and ends it after them; an
// error nobody could raise (a teardown error, an error of work nobody waits for) fails the test
// that is running.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <exception>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"
#include TEST_LIBRARY_HEADER

namespace {
void FailRunningTest(const std::exception_ptr& AError) { ADD_FAILURE() << UTF8Encode(UnhandledErrorText(AError)); }

bool Run(const char* AWhat, void (*AStep)()) {
  try {
    AStep();
    return true;
  } catch (...) {
    std::fprintf(stderr, "%s failed: %s\n", AWhat, UTF8Encode(ExceptionMessage(std::current_exception())).c_str());
    return false;
  }
}
}  // namespace

// fontconfig loses a few blocks while it parses its configuration, once per process: not ours to
// mend, and not a leak of the program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  SetTeardownErrorHook(&FailRunningTest);
  if (!Run("The libraries' start", [] { TEST_LIBRARY_START(); })) return 1;
  int result = RUN_ALL_TESTS();
  // What goes as the program ends belongs to no test: it is reported as the program reports it.
  SetTeardownErrorHook(nullptr);
  if (!Run("The libraries' end", [] { TEST_LIBRARY_END(); })) result = 1;
  return result;
}
