#include <gtest/gtest.h>

// Xlib first, as a backend source would have it, then the library: the library's own True, False,
// None and Success must still mean themselves.
#include "Platform/Windows/X11/XlibWrapper.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.Utils.Common.h"

#if defined(None) || defined(True) || defined(False) || defined(Bool) || defined(Status) || defined(Always) || \
    defined(Success)
#error "the Xlib wrapper leaves a macro defined"
#endif

TEST(XlibWrapper, LibraryNamesSurviveAndXlibValuesStayAtHand) {
  EXPECT_EQ(zrToZRLBoolean(true), TZRLBoolean::True);
  EXPECT_EQ(zrToZRLBoolean(false), TZRLBoolean::False);
  static_assert(Xlib::NoneValue == 0 && Xlib::TrueValue == 1 && Xlib::FalseValue == 0);
  static_assert(Xlib::SuccessValue == 0 && Xlib::AlwaysValue == 2);
  static_assert(std::is_same_v<Xlib::BoolType, int> && std::is_same_v<Xlib::StatusType, int>);
}
