/*
 * Checks how a delegate is called, compared and kept alive. One made from a method is equal to
 * another when object and method both match, while SameCode ignores the object. One made from a
 * callable equals only its own copies, which share the callable and free it with the last of them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Platform/System/Delegates.h"
#include "Platform/System/Object.h"

namespace {
struct TReceiver {
  int Calls = 0;
  TObject* LastSender = nullptr;
  void Clicked(TObject* Sender) {
    ++Calls;
    LastSender = Sender;
  }
  void Other(TObject*) {}
  int Twice(int& AValue) const { return AValue *= 2; }
};
}  // namespace

TEST(Delegates, BoundMethodsCallAndCompareByObjectAndCode) {
  TReceiver a, b;
  TNotifyEvent empty;
  EXPECT_FALSE(empty.Assigned());
  EXPECT_TRUE(empty == nullptr);

  TNotifyEvent onA = MethodOf<&TReceiver::Clicked>(&a);
  // The cast pointer serves only as an address to recognise; Clicked stores it and never follows
  // it.
  TObject* sender = reinterpret_cast<TObject*>(&b);
  onA(sender);
  EXPECT_EQ(a.Calls, 1);
  EXPECT_EQ(a.LastSender, sender);

  EXPECT_TRUE(onA == MethodOf<&TReceiver::Clicked>(&a));
  EXPECT_FALSE(onA == MethodOf<&TReceiver::Clicked>(&b));
  EXPECT_FALSE(onA == MethodOf<&TReceiver::Other>(&a));
  EXPECT_TRUE(onA.SameCode(MethodOf<&TReceiver::Clicked>(&b)));
  EXPECT_FALSE(onA.SameCode(MethodOf<&TReceiver::Other>(&a)));
  EXPECT_EQ(onA.Data(), &a);
}

TEST(Delegates, ReferenceParametersAndConstMembers) {
  const TReceiver r;
  auto twice = MethodOf<&TReceiver::Twice>(&r);
  int value = 21;
  EXPECT_EQ(twice(value), 42);
  EXPECT_EQ(value, 42);
}

TEST(Delegates, CallablesEqualOnlyTheirCopies) {
  int calls = 0;
  TNotifyEvent first = TNotifyEvent::FromCallable([&](TObject*) { ++calls; });
  TNotifyEvent copy = first;
  // The same lambda text still makes a separate callable, so it must not equal the first.
  TNotifyEvent second = TNotifyEvent::FromCallable([&](TObject*) { ++calls; });
  copy(nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(first == copy);
  EXPECT_FALSE(first == second);
  EXPECT_FALSE(first.SameCode(second));
}

TEST(Delegates, MethodIsTwoPointersAndABoundCallableLivesAsLongAsItsLastCopy) {
  static_assert(sizeof(TNotifyEvent) <= 2 * sizeof(void*));
  auto state = std::make_shared<int>(0);
  {
    TNotifyEvent first = TNotifyEvent::FromCallable([state](TObject*) { ++*state; });
    // One count is the local pointer and the other the lambda's capture.
    EXPECT_EQ(state.use_count(), 2);
    TNotifyEvent copy;
    copy = first;
    first = nullptr;
    // The callable survives the delegate it was made in, because copy still holds it.
    EXPECT_EQ(state.use_count(), 2);
    copy(nullptr);
    TNotifyEvent moved = std::move(copy);
    moved(nullptr);
    EXPECT_EQ(*state, 2);
  }
  EXPECT_EQ(state.use_count(), 1);
}
