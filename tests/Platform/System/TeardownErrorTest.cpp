/*
 * An error that a destructor cannot throw is reported instead and fails the running test, whether
 * it is passed in directly or comes from an owned object that refuses to be freed.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <exception>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Object.h"

namespace {
class TRefusing : public TObject {
  ZRL_CLASS(TRefusing, TObject)
 public:
  bool Refuse = true;
  void CanFree() const override {
    if (Refuse) throw Exception(u"still in use");
  }
};
ZRL_IMPLEMENT_CLASS(TRefusing)

void ReportLostFlush() { ReportTeardownError(std::make_exception_ptr(Exception(u"last flush failed"))); }

TRefusing* DropOwnedRefusingObject() {
  TOwned<TRefusing> owned = MakeOwned<TRefusing>();
  // The refusal keeps the object alive, so the returned pointer is still valid.
  return owned.get();  // its destructor meets the refusal
}
}  // namespace

TEST(TeardownError, FailsTheRunningTest) {
  EXPECT_NONFATAL_FAILURE(ReportLostFlush(), "Error during cleanup: last flush failed");

  TRefusing* kept = nullptr;
  EXPECT_NONFATAL_FAILURE(kept = DropOwnedRefusingObject(), "Error during cleanup: still in use");
  // Without this, CanFree would throw again.
  kept->Refuse = false;
  Free(kept);
}
