// The tests' loop helper on the manual clock, which no timer of the loop moves: a condition that
// never holds ends the wait after its patience with a failure that names it, instead of the loop
// sleeping for good.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "SkinnedControlFixture.h"

namespace {

class PumpUntilOnTheManualClock : public SkinnedControlFixture {};

TEST_F(PumpUntilOnTheManualClock, AConditionThatNeverHoldsFailsNamingItAfterThePatience) {
  FPatience = std::chrono::milliseconds(200);
  testing::TestPartResultArray failures;
  bool held = true;
  {
    const testing::ScopedFakeTestPartResultReporter intercept(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    held = PumpUntil([] { return false; }, "a flag nobody sets");
  }
  EXPECT_FALSE(held);
  ASSERT_EQ(failures.size(), 1);
  const std::string message = failures.GetTestPartResult(0).message();
  EXPECT_NE(message.find("waiting for a flag nobody sets"), std::string::npos) << message;
  EXPECT_TRUE(std::string(failures.GetTestPartResult(0).file_name()).ends_with("PumpUntilTest.cpp"))
      << "the failure points at the caller";
  EXPECT_TRUE(PumpUntil([] { return true; })) << "a condition that holds needs no wait";
}

}  // namespace
