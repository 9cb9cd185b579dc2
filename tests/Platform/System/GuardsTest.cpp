// A scope's clean-up runs once, whichever way the scope ends; a clean-up that fails while another
// error leaves the scope does not replace it, and is reported instead of dropped.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Unicode.h"
#include "Support/CaughtErrors.h"

namespace {
struct TUpdated {
  int Begun = 0;
  int Ended = 0;
  bool EndRaises = false;
  void BeginUpdate() { ++Begun; }
  void EndUpdate() {
    ++Ended;
    if (EndRaises) throw EAbort(u"end failed");
  }
};
}  // namespace

TEST(Guards, AnUpdateEndsOnceWhicheverWayTheScopeEnds) {
  struct {
    bool BodyRaises;
    bool EndRaises;
    std::string Raised;                 // what leaves the scope
    std::vector<std::string> Reported;  // what goes to the hook
  } cases[] = {
      {false, false, "", {}},
      {true, false, "body failed", {}},
      {false, true, "end failed", {}},
      {true, true, "body failed", {"Error during cleanup: end failed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "body raises " << c.BodyRaises << ", end raises " << c.EndRaises);
    TUpdated target;
    target.EndRaises = c.EndRaises;
    const TCaughtErrors errors;
    std::string raised;
    try {
      const auto update = UpdateGuard(target);
      EXPECT_EQ(target.Begun, 1);
      EXPECT_EQ(target.Ended, 0);
      if (c.BodyRaises) throw EAbort(u"body failed");
    } catch (const EAbort& E) {
      raised = UTF8Encode(E.Message());
    }
    EXPECT_EQ(target.Ended, 1);
    EXPECT_EQ(raised, c.Raised);
    EXPECT_EQ(errors.Reports(), c.Reported);
  }
}
