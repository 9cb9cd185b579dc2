/*
 * Tests the small value objects for scale factors, sizes and rectangles, and the calculator that
 * shares a length among items. The value objects report through change events, so a listener
 * counts its calls and the tests compare that count after each step. Setting a value that ends up
 * equal to the current one must stay silent. Listeners may also leave the factor, or be freed,
 * while it is calling them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Properties.h"
#include "ZRL/Base/ZRL.Geometry.h"

namespace {
// Counts the change events it receives and can remove itself from a factor while called.
class TListener : public TObject {
  ZRL_CLASS(TListener, TObject)

 public:
  int32_t Calls = 0;
  TZRLScaleFactor* RemoveFrom = nullptr;
  void Changed(TObject* /*Sender*/) {
    ++Calls;
    if (RemoveFrom) RemoveFrom->ListenerRemove(Event());
  }
  // Works on the value in place, before it is stored, and limits the height to 100.
  void Validate(TObject* /*Sender*/, TSize& AValue) { AValue.cy = std::min(AValue.cy, 100); }
  // Builds a new event on each call. Removing a listener this way works because events are matched
  // by object and method, not by identity.
  TNotifyEvent Event() { return MethodOf<&TListener::Changed>(this); }
};
ZRL_IMPLEMENT_CLASS(TListener)
}  // namespace

TEST(ScaleFactor, AssignReducesAndTellsOnlyChanges) {
  TListener listener;
  TZRLScaleFactor factor(listener.Event());
  EXPECT_FALSE(factor.Assigned());

  factor.Assign(2, 4);
  EXPECT_EQ(factor.Numerator(), 1);
  EXPECT_EQ(factor.Denominator(), 2);
  EXPECT_EQ(listener.Calls, 1);
  factor.Assign(2, 4);  // reduced, it is the current 1/2
  EXPECT_EQ(listener.Calls, 1);

  factor.Assign(2, 3);
  // Multiplies the current 2/3 by 3/2. The result 1/1 counts as not assigned, just like a new
  // factor, but it is still a change and is the third one reported.
  factor.Change(3, 2);  // 6/6 reduces to 1/1
  EXPECT_EQ(factor.Numerator(), 1);
  EXPECT_EQ(factor.Denominator(), 1);
  EXPECT_FALSE(factor.Assigned());
  EXPECT_EQ(listener.Calls, 3);

  factor.AssignSilent(4, 2);  // as given, unreduced, unheard
  EXPECT_EQ(factor.Numerator(), 4);
  EXPECT_EQ(listener.Calls, 3);

  TOwned<TZRLScaleFactor> clone(factor.Clone());
  // The clone is reduced to 2/1 although its source still holds 4/2.
  EXPECT_EQ(clone->Numerator(), 2);
  EXPECT_EQ(clone->Denominator(), 1);
  clone->Assign(5, 1);
  EXPECT_EQ(listener.Calls, 3);  // a clone has no listeners
}

TEST(ScaleFactor, ApplyAndRevert) {
  TZRLScaleFactor factor(TNotifyEvent{});
  factor.Assign(3, 2);
  EXPECT_EQ(factor.Apply(5), 8);   // 7.5 rounds away from zero
  EXPECT_EQ(factor.Revert(8), 5);  // 5.33
  EXPECT_EQ(factor.Apply(-5), -8);
  // Each coordinate is scaled and rounded by itself: 2 gives 3, and 5 gives 7.5 and so 8.
  EXPECT_EQ(factor.Apply(TPoint(2, 5)), TPoint(3, 8));
  EXPECT_EQ(factor.Apply(TSize(10, 5)), TSize(15, 8));
  EXPECT_EQ(factor.Apply(TRect(2, 4, 6, 8)), TRect(3, 6, 9, 12));
  EXPECT_EQ(factor.Revert(TRect(3, 6, 9, 12)), TRect(2, 4, 6, 8));
  EXPECT_EQ(factor.Revert(TSize(15, 8)), TSize(10, 5));
  EXPECT_FLOAT_EQ(factor.ApplyF(0.5f), 0.75f);

  factor.Assign(1, 1);
  EXPECT_EQ(factor.Apply(TRect(1, 2, 3, 4)), TRect(1, 2, 3, 4));
}

TEST(ScaleFactor, Listeners) {
  TListener a, b;
  TZRLScaleFactor factor(nullptr, TNotifyEvent{});  // an unassigned event is no listener
  factor.ListenerAdd(a.Event());
  factor.ListenerAdd(a.Event());
  factor.ListenerAdd(b.Event());
  factor.Assign(2, 1);
  EXPECT_EQ(a.Calls, 2);  // added twice, called twice
  EXPECT_EQ(b.Calls, 1);

  factor.ListenerRemove(a.Event());  // the first entry only
  factor.Assign(3, 1);
  EXPECT_EQ(a.Calls, 3);
  EXPECT_EQ(b.Calls, 2);

  // Listeners that remove themselves while called, the last one freeing the list: every listener
  // of the change is still called, once, and nothing is called after its removal.
  factor.ListenerRemove(a.Event());
  a.RemoveFrom = &factor;
  b.RemoveFrom = &factor;
  // Added again behind b, the order is now b, a. When b removes itself, a moves to the front
  // during the run, and a walk by plain index would skip it.
  factor.ListenerAdd(a.Event());
  factor.Assign(4, 1);
  EXPECT_EQ(a.Calls, 4);
  EXPECT_EQ(b.Calls, 3);
  factor.Assign(5, 1);
  EXPECT_EQ(a.Calls, 4);
  EXPECT_EQ(b.Calls, 3);
}

TEST(ScaleFactor, ListenerRemovedByAnotherDuringTheRunIsNotCalled) {
  TZRLScaleFactor factor(TNotifyEvent{});
  auto* doomed = Construct<TListener>();
  TListener survivor;
  factor.ListenerAdd(TNotifyEvent::FromCallable([&](TObject*) {
    // This handler stays registered, so it must do nothing on a later change, when the object is
    // gone.
    if (!doomed) return;
    // Removal comes before freeing because the event is built from the object. The running change
    // must then skip the removed entry and still reach the survivor behind it.
    factor.ListenerRemove(doomed->Event());
    FreeAndNil(doomed);
  }));
  factor.ListenerAdd(doomed->Event());
  factor.ListenerAdd(survivor.Event());
  factor.Assign(2, 1);
  EXPECT_EQ(doomed, nullptr);
  EXPECT_EQ(survivor.Calls, 1);
}

TEST(ScaleFactor, ChangeMultipliesWithoutOverflow) {
  TZRLScaleFactor factor(TNotifyEvent{});
  factor.Assign(65537, 2);
  factor.Change(2, 65537);  // the products pass 32 bits, the reduced result does not
  EXPECT_EQ(factor.Numerator(), 1);
  EXPECT_EQ(factor.Denominator(), 1);

  factor.Assign(65537, 1);
  try {
    // 65537 * 65537 = 4295098369 does not fit in 32 bits, and with a denominator of 1 there is
    // nothing to reduce. The factor must raise before it stores anything.
    factor.Change(65537, 1);
    FAIL() << "no exception";
  } catch (const EArgumentOutOfRangeException& E) {
    EXPECT_EQ(E.Message(), u"Argument out of range");
  }
  EXPECT_EQ(factor.Numerator(), 65537);  // unchanged
  EXPECT_EQ(factor.Denominator(), 1);
}

TEST(SizeValue, ValidatesAndReportsOnlyChanges) {
  TListener listener;
  TZRLSize size(listener.Event(), TSize(16, 16));
  EXPECT_EQ(size.Value(), TSize(0, 0));  // the default becomes the value only on Reset
  size.Reset();
  EXPECT_EQ(size.Value(), TSize(16, 16));
  EXPECT_EQ(listener.Calls, 1);

  // The negative width is raised to 0, which makes the size empty although the height is 10.
  size.SetValue({-5, 10});
  EXPECT_EQ(size.Value(), TSize(0, 10));
  EXPECT_TRUE(size.IsEmpty());
  size.SetValue({-7, 10});  // validates to the current value: no change
  size.SetWidth(0);
  EXPECT_EQ(listener.Calls, 2);

  size.SetOnValidate(MethodOf<&TListener::Validate>(&listener));
  size.SetHeight(500);
  EXPECT_EQ(size.Value(), TSize(0, 100));
  // All returns the length when both sides agree and 0 when they differ, as after the width
  // becomes 8.
  size.SetAll(7);
  EXPECT_EQ(size.All(), 7);
  size.SetWidth(8);
  EXPECT_EQ(size.All(), 0);
  EXPECT_EQ(size.ToString(), u"8,7");

  TZRLSize other(TNotifyEvent{});
  other.Assign(&size);
  EXPECT_EQ(other.Value(), TSize(8, 7));
  TZRLRect rect(TNotifyEvent{});
  other.Assign(&rect);  // not a size: nothing
  EXPECT_EQ(other.Value(), TSize(8, 7));
}

TEST(SizeValue, PublishedAndStoredWhenNotDefault) {
  TZRLSize size(TNotifyEvent{}, TSize(16, 16));
  size.Reset();
  // A property is stored when its value differs from the default of 16: the width of 20 is, the
  // untouched height is not.
  SetPropValue(&size, u"Width", 20);
  EXPECT_TRUE(IsStoredProp(&size, GetPropInfo(&size, u"Width")));
  EXPECT_FALSE(IsStoredProp(&size, GetPropInfo(&size, u"Height")));
  SetPropValue(&size, u"All", 3);
  EXPECT_EQ(size.Value(), TSize(3, 3));
  EXPECT_EQ(GetPropValue(&size, u"All").AsInteger(), 3);
}

TEST(RectValue, SidesAllAndStorage) {
  TListener listener;
  TZRLRect rect(listener.Event(), TRect(1, 1, 1, 1));
  rect.SetAll(4);
  EXPECT_EQ(rect.Value(), TRect(4, 4, 4, 4));
  EXPECT_EQ(rect.All(), 4);
  rect.SetBottom(5);
  EXPECT_EQ(rect.All(), 0);
  // The same value again is silent, so SetAll and the first SetBottom make up the two calls.
  rect.SetBottom(5);
  EXPECT_EQ(listener.Calls, 2);
  // TZRLSize would raise such values to 0; here they stay as given.
  rect.SetValue({-1, -2, -3, -4});  // negative sides are allowed
  EXPECT_EQ(rect.Value(), TRect(-1, -2, -3, -4));
  EXPECT_EQ(rect.ToString(), u"-1,-2,-3,-4");

  // One indexed accessor serves the four published sides; each is stored when it is not its default.
  SetPropValue(&rect, u"Left", 1);
  SetPropValue(&rect, u"Top", 9);
  EXPECT_EQ(rect.Value(), TRect(1, 9, -3, -4));
  EXPECT_EQ(GetPropValue(&rect, u"Bottom").AsInteger(), -4);
  // Left was -1 and is now back at its default of 1. What counts is the value, not whether the
  // property was ever set.
  EXPECT_FALSE(IsStoredProp(&rect, GetPropInfo(&rect, u"Left")));
  EXPECT_TRUE(IsStoredProp(&rect, GetPropInfo(&rect, u"Top")));
  EXPECT_EQ(GetPropList(&rect).size(), 5u);
}

TEST(AutoSizeCalculator, SharesTheAvailableLength) {
  struct TItem {
    int32_t Size, MinSize, MaxSize;
    bool CanResize;
  };
  // The overfull row can be followed by hand: an equal split of 40 gives 20 each, the first item's
  // minimum lifts it to 25, and the 5 too much come off the last, leaving 15. With minima of 30
  // and 40 in a space of 50 nothing can give way, so the sum stays at 70.
  struct {
    const char* Name;
    int32_t Available;
    std::vector<TItem> Items;
    std::vector<int32_t> Expected;
  } const cases[] = {
      {"proportional, then the rest from the last", 100, {{20, 20, 0, true}, {30, 30, 0, true}}, {40, 60}},
      {"a maximum caps", 100, {{20, 20, 25, true}, {30, 30, 0, true}}, {25, 75}},
      {"a fixed item keeps its size", 100, {{20, 20, 0, false}, {30, 30, 0, true}}, {20, 80}},
      {"minima beyond the space stay", 50, {{30, 30, 0, true}, {40, 40, 0, true}}, {30, 40}},
      {"overfull shrinks from the last down to the minima", 40, {{30, 25, 0, true}, {30, 10, 0, true}}, {25, 15}},
      {"one item takes it all", 10, {{1, 5, 0, true}}, {10}},
      {"nothing to share", 100, {}, {}},
  };
  for (const auto& c : cases) {
    TZRLAutoSizeCalculator calculator;
    calculator.SetAvailableSize(c.Available);
    for (const TItem& item : c.Items) calculator.Add(item.Size, item.MinSize, item.MaxSize, item.CanResize);
    calculator.Calculate();
    std::vector<int32_t> sizes;
    for (TZRLAutoSizeItem* item : calculator) sizes.push_back(item->Size);
    EXPECT_EQ(sizes, c.Expected) << c.Name;
  }

  TZRLAutoSizeCalculator calculator;
  // This form takes no separate minimum. A maximum of 0 means no limit and is held as INT32_MAX.
  calculator.Add(20, 0, true);
  EXPECT_EQ(calculator[0]->MaxSize, INT32_MAX);
  // For an item that cannot be resized the maximum becomes its minimum, 3, instead of the 9 passed
  // in, while the size stays 7.
  calculator.Add(7, 3, 9, false);
  EXPECT_EQ(calculator[1]->Size, 7);
  EXPECT_EQ(calculator[1]->MaxSize, 3);
}
