#include <gtest/gtest.h>

#include "LayoutProbe.h"

ZRL_IMPLEMENT_CLASS(TLayoutProbe, IInterface)

// Whether the test build counts borrowed references is the project's one switch, not NDEBUG: a unit
// built with NDEBUG sees the same object, calls the same virtuals and reads the same count.
TEST(ObjectLayout, UnitsBuiltWithAndWithoutNDEBUGAgree) {
#ifdef NDEBUG
  GTEST_SKIP() << "the whole program is built with NDEBUG";
#endif
  EXPECT_EQ(LayoutProbeRelease::ProbeSize(), sizeof(TLayoutProbe));
  TOwned<TLayoutProbe> made = LayoutProbeRelease::MakeProbe();
  TOwned<TLayoutProbe> local = MakeOwned<TLayoutProbe>();
  EXPECT_EQ(made->Answer(), 42);
  EXPECT_EQ(LayoutProbeRelease::Answer(local.get()), 42);
  {
    IRef<IInterface> reference = Supports<IInterface>(made.get());
    const int32_t expected = CountsBorrowedReferences ? 1 : 0;
    EXPECT_EQ(made->BorrowedReferenceCount(), expected);
    EXPECT_EQ(LayoutProbeRelease::BorrowedCount(made.get()), expected);
  }
  EXPECT_EQ(LayoutProbeRelease::BorrowedCount(made.get()), 0);
}
