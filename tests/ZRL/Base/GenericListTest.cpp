/*
 * Exercises the list family: typed lists, owning object lists, untyped lists, interface and
 * variant lists, and the ownership rules they share with dictionaries. Many tests attach a
 * notification handler and compare a text log, so they fix the order of removing, reporting and
 * freeing as well as the final content. Tracked objects write to the same log when they are freed,
 * which places their end among the notifications. The compile-time checks near the end keep
 * reference-counted classes out of owning containers. The last tests cover what happens when
 * freeing or adding an item raises.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Support/ExpectRaises.h"
#include "Support/Tracked.h"
#include "ZRL/Base/ZRL.Classes.Collections.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.Geometry.h"

namespace {

const char* ActionName(TCollectionNotification AAction) {
  switch (AAction) {
    case cnAdded: return "added";
    case cnExtracted: return "extracted";
    case cnRemoved: return "removed";
    default: return "other";
  }
}

// Records every notification of a list of tracked objects, with the list's count at that moment.
class TObjectListWatcher {
 public:
  TObjectListWatcher(TZRLObjectList<TTracked>& AList, TLog& ALog) : FList(AList), FLog(ALog) {
    AList.SetOnNotify(MethodOf<&TObjectListWatcher::Notified>(this));
  }
  // The list is asked while the handler runs, so the entry shows its state at that moment. An
  // addition reads "added d count=1 inside", a removal "removed c count=2", because the removed
  // item is no longer found.
  void Notified(TObject* /*Sender*/, TTracked* const& AItem, TCollectionNotification AAction) {
    FLog.push_back(std::string(ActionName(AAction)) + " " + AItem->Name() + " count=" + std::to_string(FList.Count()) +
                   (FList.Contains(AItem) ? " inside" : ""));
  }

 private:
  TZRLObjectList<TTracked>& FList;
  TLog& FLog;
};

std::vector<int> Items(const TZRLList<int>& AList) { return AList.ToArray(); }

// Orders tracked objects by name, so that equal names are equal items.
class TByName : public TComparer<TTracked*> {
  ZRL_CLASS(TByName, TComparer<TTracked*>)

 public:
  // Two different objects of the same name compare as 0, which is what lets a probe stand for an
  // item of the list.
  int32_t Compare(TTracked* const& ALeft, TTracked* const& ARight) override {
    return ALeft->Name().compare(ARight->Name());
  }
};
ZRL_IMPLEMENT_CLASS(TByName)

// An object list that overrides the typed notification and still lets the list free its items.
class TLoggingObjectList : public TZRLObjectList<TTracked> {
  ZRL_CLASS(TLoggingObjectList, TZRLObjectList<TTracked>)

 public:
  TLoggingObjectList(TLog& ALog, IRef<IComparer<TTracked*>> AComparer) : inherited(std::move(AComparer)), FLog(ALog) {}

 protected:
  // The entry is written before the inherited call, while AItem is still alive. That call may free
  // a removed item, and the tests expect "removed a" ahead of "free a".
  void Notify(TTracked* const& AItem, TCollectionNotification AAction) override {
    FLog.push_back(std::string(ActionName(AAction)) + " " + AItem->Name());
    inherited::Notify(AItem, AAction);
  }

 private:
  TLog& FLog;
};
ZRL_IMPLEMENT_CLASS(TLoggingObjectList)

std::vector<std::string> Names(const TZRLObjectList<TTracked>& AList) {
  std::vector<std::string> names;
  for (TTracked* item : AList) names.push_back(item->Name());
  return names;
}

// The caller owns the returned list and here puts it into a TOwned at once. Values go in one at a
// time, so the capacity grows by doubling: three values leave it at 4, not 3.
TZRLList<int>* MakeIntList(std::initializer_list<int> AValues) {
  auto* list = Construct<TZRLList<int>>();
  for (int v : AValues) list->Add(v);
  return list;
}
}  // namespace

// Storage doubles when an addition finds it full. Over five additions the capacity runs 1, 2, 4,
// 4, 8, and it stays at 8 until the ninth makes it 16.
TEST(GenericList, CapacityGrowsFromTheExactCountByDoubling) {
  struct Case {
    int Adds;
    int Capacity;
  };
  for (Case c : {Case{1, 1}, Case{2, 2}, Case{3, 4}, Case{5, 8}, Case{9, 16}}) {
    TOwned<TZRLList<int>> list = MakeOwned<TZRLList<int>>();
    for (int i = 0; i < c.Adds; ++i) list->Add(i);
    EXPECT_EQ(list->Capacity(), c.Capacity) << c.Adds << " adds";
  }

  TOwned<TZRLList<int>> list(MakeIntList({1, 2, 3}));
  list->EnsureCapacity(10);
  EXPECT_EQ(list->Capacity(), 13);  // exactly Count + 10
  // Room for two more items needs 5 slots and 13 are there, so the call changes nothing; it does
  // not shrink the storage either.
  list->EnsureCapacity(2);
  EXPECT_EQ(list->Capacity(), 13);
  list->Insert(0, std::vector<int>{7, 8});  // an insert of several items makes room once, by doubling
  // The five items fit into the 13 slots, so this insert needs no growth.
  EXPECT_EQ(list->Capacity(), 13);
}

TEST(GenericList, CountAndCapacitySetters) {
  TLog log;
  TOwned<TZRLList<int>> list(MakeIntList({1, 2, 3}));
  list->SetOnNotify(
      TCollectionNotifyEvent<int>::FromCallable([&](TObject*, const int& AItem, TCollectionNotification AAction) {
        log.push_back(std::string(ActionName(AAction)) + " " + std::to_string(AItem));
      }));

  // A negative count is refused before anything changes.
  EXPECT_THROW(list->SetCount(-1), EArgumentOutOfRangeException);
  EXPECT_EQ(list->Count(), 3);

  list->SetCount(5);  // new slots hold the default value and are not reported
  EXPECT_EQ(Items(*list), (std::vector<int>{1, 2, 3, 0, 0}));
  EXPECT_TRUE(log.empty());

  // The three items past the new capacity leave in index order: 3, 0, 0. The two zeros came in
  // without a report, yet their removal is reported.
  list->SetCapacity(2);  // below Count: the tail goes first, reported
  EXPECT_EQ(Items(*list), (std::vector<int>{1, 2}));
  EXPECT_EQ(list->Capacity(), 2);
  EXPECT_EQ(log, (TLog{"removed 3", "removed 0", "removed 0"}));

  log.clear();
  // Capacity 0 empties the list by the same route, with a report for each of the two items left.
  list->SetCapacity(0);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->Capacity(), 0);
  EXPECT_EQ(log, (TLog{"removed 1", "removed 2"}));
}

TEST(GenericList, IndexAndRangeErrorsLeaveTheListUnchanged) {
  TOwned<TZRLList<int>> list(MakeIntList({1, 2, 3}));
  list->Insert(3, 4);  // at Count: appends
  EXPECT_EQ(Items(*list), (std::vector<int>{1, 2, 3, 4}));

  const std::vector<int> two{8, 9};
  // Insert accepts positions 0 to Count, here 0 to 4, since Count means appending. GetItem and
  // Move end one earlier, so 4 is already out of range for them.
  EXPECT_THROW(list->Insert(5, 0), EArgumentOutOfRangeException);
  EXPECT_THROW(list->Insert(-1, 0), EArgumentOutOfRangeException);
  // The third argument is how many of the given values to take. The vector has two, so asking for
  // 3 would read past its end.
  EXPECT_THROW(list->Insert(0, two, 3), EArgumentOutOfRangeException);
  EXPECT_THROW(list->Insert(0, two, -1), EArgumentOutOfRangeException);
  EXPECT_THROW(list->DeleteRange(2, 3), EArgumentOutOfRangeException);
  EXPECT_THROW(list->DeleteRange(-1, 1), EArgumentOutOfRangeException);
  // 1 + INT32_MAX wraps to a negative number in 32 bits. A check that compared such a sum with
  // Count would let the range through.
  EXPECT_THROW(list->DeleteRange(1, INT32_MAX), EArgumentOutOfRangeException);  // the sum overflows
  EXPECT_THROW(list->GetItem(4), EArgumentOutOfRangeException);
  EXPECT_THROW(list->SetItem(-1, 0), EArgumentOutOfRangeException);
  // Both indexes of Move are checked: an invalid source must not be read.
  EXPECT_THROW(list->Move(7, 0), EArgumentOutOfRangeException);
  EXPECT_THROW(list->Move(0, 4), EArgumentOutOfRangeException);
  EXPECT_EQ(Items(*list), (std::vector<int>{1, 2, 3, 4}));

  // Deleting zero items at a valid index is allowed and has no effect.
  list->DeleteRange(1, 0);
  // The second index is the place the item has after the move. Taking 1 out of {1, 2, 3, 4} and
  // placing it at 3 gives {2, 3, 4, 1}; Move(3, 1) then gives {2, 1, 3, 4}.
  list->Move(0, 3);
  EXPECT_EQ(Items(*list), (std::vector<int>{2, 3, 4, 1}));
  list->Move(3, 1);
  EXPECT_EQ(Items(*list), (std::vector<int>{2, 1, 3, 4}));
}

TEST(GenericList, OwnItemsCanBeAddedAndInsertedAcrossAReallocation) {
  TOwned<TZRLList<UnicodeString>> list = MakeOwned<TZRLList<UnicodeString>>();
  list->Add(u"a long enough text to live on the heap, one");
  list->Add(u"a long enough text to live on the heap, two");
  list->Add(list->GetItem(0));  // capacity 2 -> 4 while the argument points into the old storage
  // The source grows while it is being read, so the number of items to copy must be settled before
  // the first one goes in. Otherwise the end would keep moving away.
  list->AddRange(*list);        // 3 -> 6: the source is the list itself
  // The span covers items 4 and 5, "two" and "one". Both lie behind the insertion point, so
  // opening the gap at 1 displaces them; the list must still insert the values they had before the
  // shift.
  list->Insert(1, std::span<const UnicodeString>(list->List().data() + 4, 2));
  ASSERT_EQ(list->Count(), 8);
  const UnicodeString one = u"a long enough text to live on the heap, one";
  const UnicodeString two = u"a long enough text to live on the heap, two";
  EXPECT_EQ(list->ToArray(), (std::vector<UnicodeString>{one, two, one, two, one, one, two, one}));
}

TEST(GenericList, ManagedItemsMoveWithoutLossOrLeak) {
  TOwned<TZRLList<UnicodeString>> list = MakeOwned<TZRLList<UnicodeString>>();
  std::vector<UnicodeString> model;
  // A fixed seed gives the same 400 steps in every run, so the step number in a failure message
  // can be replayed. The vector goes through the same changes and is compared after each one.
  std::mt19937 random(7);
  for (int step = 0; step < 400; ++step) {
    const int count = list->Count();
    const UnicodeString text = u"item number " + UnicodeString(static_cast<size_t>(step % 13 + 20), u'x');
    switch (random() % 4) {
      case 0:
        list->Add(text);
        model.push_back(text);
        break;
      case 1: {
        // The modulus is count + 1 because Insert may append: with 3 items the position is 0 to 3.
        // It also keeps the divisor above zero for an empty list.
        const int at = static_cast<int>(random() % static_cast<unsigned>(count + 1));
        list->Insert(at, text);
        model.insert(model.begin() + at, text);
        break;
      }
      case 2:
        if (count > 0) {
          const int at = static_cast<int>(random() % static_cast<unsigned>(count));
          // The length is 0, 1 or 2, cut to what is left behind the start. At index 4 of 5 items,
          // at most 1 can go, so the range is valid for both list and vector.
          const int n = std::min(count - at, static_cast<int>(random() % 3));
          list->DeleteRange(at, n);
          model.erase(model.begin() + at, model.begin() + at + n);
        }
        break;
      case 3:
        if (count > 1) {
          const int from = static_cast<int>(random() % static_cast<unsigned>(count));
          const int to = static_cast<int>(random() % static_cast<unsigned>(count));
          list->Move(from, to);
          // The item is copied before the erase, which would invalidate a reference to it.
          // Inserting at "to" in the shortened vector matches Move, whose target is the final
          // position.
          UnicodeString item = model[static_cast<size_t>(from)];
          model.erase(model.begin() + from);
          model.insert(model.begin() + to, item);
        }
        break;
    }
    ASSERT_EQ(list->ToArray(), model) << "step " << step;
  }
}

TEST(GenericList, OwningListReportsThenFreesAndExtractHandsTheObjectOver) {
  TLog log;
  {
    TOwned<TZRLObjectList<TTracked>> list = MakeOwned<TZRLObjectList<TTracked>>(true);
    TObjectListWatcher watcher(*list, log);
    auto* a = new TTracked(log, "a");
    auto* b = new TTracked(log, "b");
    auto* c = new TTracked(log, "c");
    list->Add(a);
    list->Add(b);
    list->Add(c);
    log.clear();

    // The handler sees the removed item already outside the list; the list frees it afterwards.
    list->Delete(2);
    EXPECT_EQ(log, (TLog{"removed c count=2", "free c"}));

    log.clear();
    // Extract reports and returns the object without freeing it, so deleting b falls to the test.
    // The log is compared before that delete, which would add an entry of its own.
    EXPECT_EQ(list->Extract(b), b);
    EXPECT_EQ(log, (TLog{"extracted b count=1"}));
    delete b;

    log.clear();
    auto* d = new TTracked(log, "d");
    // The old object has already left its slot when it is reported: the count is still 1, but
    // "inside" is missing. It is freed before the addition of d is reported.
    list->SetItem(0, d);
    EXPECT_EQ(log, (TLog{"removed a count=1", "free a", "added d count=1 inside"}));

    // The object a slot already holds, stored again: no removal, and the object survives.
    log.clear();
    // Handling this as a replacement would free d and leave the slot pointing at a dead object.
    list->SetItem(0, d);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(list->GetItem(0)->Name(), "d");

    auto* e = new TTracked(log, "e");
    list->Add(e);
    log.clear();
  }
  // Freeing the list reports every remaining item and frees it, in index order.
  EXPECT_EQ(log, (TLog{"removed d count=0", "free d", "removed e count=0", "free e"}));
}

TEST(GenericList, ObjectListWithoutOwnershipFreesNothing) {
  TLog log;
  // A local variable must not be deleted by the list. Both ways out are tried: Remove, and the end
  // of a list that still holds the pointer.
  TTracked a(log, "a");
  {
    TOwned<TZRLObjectList<TTracked>> list = MakeOwned<TZRLObjectList<TTracked>>(false);
    list->Add(&a);
    list->Remove(&a);
    list->Add(&a);
  }
  EXPECT_TRUE(log.empty());
}

TEST(GenericList, TypedObjectListKeepsItsComparerOverridesAndName) {
  TLog log;
  // The probe has the name of one item but is a different object. A search by address would miss
  // it; the search by name finds it.
  TTracked probe(log, "a");
  {
    TOwned<TLoggingObjectList> list = MakeOwned<TLoggingObjectList>(log, MakeCounted<TByName, IComparer<TTracked*>>());
    for (const char* name : {"c", "a", "b"}) list->Add(new TTracked(log, name));
    EXPECT_EQ(log, (TLog{"added c", "added a", "added b"}));

    // The comparer given to the constructor decides equality and order.
    EXPECT_EQ(list->IndexOf(&probe), 1);
    list->Sort();
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"a", "b", "c"}));
    int32_t index = -1;
    EXPECT_TRUE(list->BinarySearch(&probe, index));
    EXPECT_EQ(index, 0);
    // Swapping the operands turns the order round. The later Remove therefore finds "a" at index
    // 2.
    list->Sort([](TTracked* const& L, TTracked* const& R) { return R->Name().compare(L->Name()); });
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"c", "b", "a"}));

    log.clear();
    EXPECT_EQ(list->Remove(&probe), 2);  // the list's "a", not the probe, is freed
    EXPECT_EQ(log, (TLog{"removed a", "free a"}));
    log.clear();
  }
  // The override still logs while the list is being freed. In C++ a virtual call from a base
  // destructor no longer reaches a derived override, so the items have to go before the derived
  // part ends.
  EXPECT_EQ(log, (TLog{"removed c", "free c", "removed b", "free b"}));

  // Each element type reports its own name above the one list they all share.
  TZRLObjectList<TTracked> tracked;
  TZRLAutoSizeCalculator sizes;
  EXPECT_EQ(tracked.ClassName(), u"TZRLObjectList<TTracked>");
  EXPECT_EQ(sizes.ClassParent()->ClassName(), u"TZRLObjectList<TZRLAutoSizeItem>");
  // In the class information the list of TZRLAutoSizeItem descends from the list of TObject,
  // though the template arguments differ. The list of TTracked is not among its ancestors.
  EXPECT_TRUE(sizes.InheritsFrom(TZRLObjectList<TObject>::StaticClass()));
  EXPECT_FALSE(sizes.InheritsFrom(TZRLObjectList<TTracked>::StaticClass()));
}

TEST(GenericList, ObjectListOfTObjectReportsEachItemOnce) {
  TLog log;
  TOwned<TZRLObjectList<TObject>> list = MakeOwned<TZRLObjectList<TObject>>();
  list->SetOnNotify(TCollectionNotifyEvent<TObject*>::FromCallable(
      [&](TObject*, TObject* const& AItem, TCollectionNotification AAction) {
        // The downcast holds because this test stores nothing but TTracked objects in the list.
        log.push_back(std::string(ActionName(AAction)) + " " + static_cast<TTracked*>(AItem)->Name());
      }));
  list->Add(new TTracked(log, "a"));
  // Ownership counts at the time of removal, not of adding. The local object "kept" is deleted
  // from the list while ownership is off and survives; "a" goes after it is switched on again and
  // is freed.
  list->SetOwnsObjects(false);
  TTracked kept(log, "kept");
  list->Add(&kept);
  list->Delete(1);
  list->SetOwnsObjects(true);
  list->Delete(0);
  EXPECT_EQ(log, (TLog{"added a", "added kept", "removed kept", "removed a", "free a"}));
}

TEST(GenericList, DeletionReportsEachItemInIndexOrderAfterTheListIsConsistent) {
  TLog log;
  TOwned<TZRLList<int>> list(MakeIntList({10, 11, 12, 13, 14}));
  list->SetOnNotify(
      TCollectionNotifyEvent<int>::FromCallable([&](TObject*, const int& AItem, TCollectionNotification AAction) {
        log.push_back(std::string(ActionName(AAction)) + " " + std::to_string(AItem) + " of " +
                      std::to_string(list->Count()));
      }));
  // All three items are out before the first report, so each entry reads 2 instead of counting
  // down 4, 3, 2. A handler can therefore rely on the final state. Insert follows the same rule:
  // both of its entries read 4.
  list->DeleteRange(1, 3);
  EXPECT_EQ(log, (TLog{"removed 11 of 2", "removed 12 of 2", "removed 13 of 2"}));
  EXPECT_EQ(Items(*list), (std::vector<int>{10, 14}));
  log.clear();
  list->Insert(1, std::vector<int>{20, 21});
  EXPECT_EQ(log, (TLog{"added 20 of 4", "added 21 of 4"}));
  EXPECT_EQ(list->Extract(99), 0);  // absent: the default value, nothing reported
  EXPECT_EQ(log.size(), 2u);
}

TEST(GenericList, BinarySearchFindsTheFirstEqualItemOrTheInsertionPoint) {
  TOwned<TZRLList<int>> list(MakeIntList({1, 3, 3, 3, 5, 7}));
  struct Case {
    int Value;
    bool Found;
    int Index;
  };
  // 3 occurs at 1, 2 and 3, and the first is wanted. 4 is absent and belongs behind the last 3, at
  // index 4. 8 is greater than all items, so its place is Count, 6.
  for (Case c : {Case{3, true, 1}, Case{1, true, 0}, Case{7, true, 5}, Case{0, false, 0}, Case{8, false, 6},
                 Case{4, false, 4}, Case{6, false, 5}}) {
    // Starting from -1, which is never a right answer here, shows that the search also sets the
    // index when it finds nothing.
    int index = -1;
    EXPECT_EQ(list->BinarySearch(c.Value, index), c.Found) << c.Value;
    EXPECT_EQ(index, c.Index) << c.Value;
  }
  TOwned<TZRLList<int>> empty = MakeOwned<TZRLList<int>>();
  int index = -1;
  EXPECT_FALSE(empty->BinarySearch(5, index));
  EXPECT_EQ(index, 0);
}

TEST(GenericList, SearchingAndPackingWithDuplicates) {
  TOwned<TZRLList<int>> list(MakeIntList({4, 7, 4, 9}));
  EXPECT_EQ(list->IndexOf(4, TDirection::FromEnd), 2);
  EXPECT_EQ(list->IndexOf(4), 0);
  // Remove takes out the first equal item and returns the index it had; the second 4 stays. For an
  // absent value the result is -1.
  EXPECT_EQ(list->Remove(4), 0);
  EXPECT_EQ(Items(*list), (std::vector<int>{7, 4, 9}));
  EXPECT_EQ(list->Remove(5), -1);

  TOwned<TZRLComponent> a = MakeOwned<TZRLComponent>(nullptr);
  TOwned<TZRLComponent> b = MakeOwned<TZRLComponent>(nullptr);
  // Declared after the two components, the list is destroyed before them, so it does not outlive
  // what it refers to.
  TOwned<TZRLInterfaceList> interfaces = MakeOwned<TZRLInterfaceList>();
  interfaces->Add(nullptr);
  interfaces->Add(a.get());
  interfaces->Add(nullptr);
  interfaces->Add(b.get());
  interfaces->Add(nullptr);
  // The three null entries go and the two others close up in their old order.
  interfaces->Pack();
  ASSERT_EQ(interfaces->Count(), 2);
  // The list holds interface pointers, so the component is converted to IInterface* before the
  // addresses are compared.
  EXPECT_EQ(interfaces->GetItem(0).get(), static_cast<IInterface*>(a.get()));
  EXPECT_EQ(interfaces->GetItem(1).get(), static_cast<IInterface*>(b.get()));
}

TEST(GenericList, SortOrdersByComparerAndSurvivesAnInconsistentOne) {
  TOwned<TZRLList<int>> list(MakeIntList({5, 3, 9, 1, 3, 7}));
  list->Sort();
  EXPECT_EQ(Items(*list), (std::vector<int>{1, 3, 3, 5, 7, 9}));
  // Subtraction works as a descending comparison because these values are small. For operands far
  // apart it could overflow and give the wrong sign.
  list->Sort([](const int& L, const int& R) { return R - L; });
  EXPECT_EQ(Items(*list), (std::vector<int>{9, 7, 5, 3, 3, 1}));

  // A comparison that answers at random must not take the sort outside the list.
  TOwned<TZRLList<UnicodeString>> texts = MakeOwned<TZRLList<UnicodeString>>();
  for (int i = 0; i < 500; ++i)
    texts->Add(UnicodeString(static_cast<size_t>(20 + i % 7), static_cast<char16_t>(u'a' + i % 26)));
  std::mt19937 random(3);
  // The answers are -1, 0 or 1, unrelated to the texts. No order can be expected from that, so the
  // check is that all 500 items are still there.
  texts->Sort([&](const UnicodeString&, const UnicodeString&) { return static_cast<int32_t>(random() % 3) - 1; });
  EXPECT_EQ(texts->Count(), 500);
}

TEST(GenericList, EnumerationReReadsTheCount) {
  TOwned<TZRLList<int>> list(MakeIntList({1, 2}));
  std::vector<int> seen;
  // 1 adds 3 and 2 adds 4 while the loop runs; 3 and 4 add nothing, which ends it. The end must be
  // compared with the current count, and the position must survive a reallocation.
  for (int item : *list) {
    seen.push_back(item);
    if (item < 3) list->Add(item + 2);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));

  seen.clear();
  TOwned<TEnumerator<int>> enumerator = list->GetEnumerator();
  while (enumerator->MoveNext()) seen.push_back(enumerator->Current());
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
}

TEST(UntypedList, ChangePlaceMovesAndReportsOnce) {
  TOwned<TZRLList<>> list = MakeOwned<TZRLList<>>();
  char a = 'A', b = 'B', c = 'C';
  list->Add(&a);
  list->Add(&b);
  list->Add(&c);
  int changes = 0;
  // Attached after the three additions, so the counter starts with ChangePlace.
  list->SetOnChanged(TNotifyEvent::FromCallable([&](TObject*) { ++changes; }));

  // The last item moves to the front and the others shift back by one: A, B, C becomes C, A, B.
  // This is a move, not a swap.
  EXPECT_TRUE(list->ChangePlace(2, 0));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(list->Get(0), &c);
  EXPECT_EQ(list->Get(1), &a);
  EXPECT_EQ(list->Get(2), &b);

  EXPECT_TRUE(list->ChangePlace(1, 1));  // nothing moves, still reported
  EXPECT_EQ(changes, 2);
  // A bad index makes ChangePlace return false without a report, where Get raises EListError.
  EXPECT_FALSE(list->ChangePlace(0, 3));
  EXPECT_FALSE(list->ChangePlace(-1, 0));
  EXPECT_EQ(changes, 2);

  // Exchange and Delete report once each, taking the counter from 2 to 4. They leave A and C, so
  // the capacity below is 2 + 10 = 12.
  list->Exchange(0, 2);
  list->Delete(0);
  EXPECT_EQ(changes, 4);
  EXPECT_THROW(list->Get(5), EListError);
  EXPECT_TRUE(list->Contains(&a));
  list->EnsureCapacity(10);
  EXPECT_EQ(list->Capacity(), 12);
}

TEST(UntypedList, OwningObjectListFreesBeforeOnChangedAndExtractsUnfreed) {
  TLog log;
  TOwned<TZRLObjectList<>> list = MakeOwned<TZRLObjectList<>>(true);
  auto* a = new TTracked(log, "a");
  auto* b = new TTracked(log, "b");
  list->Add(a);
  list->Add(b);
  list->SetOnChanged(TNotifyEvent::FromCallable([&](TObject*) { log.push_back("changed"); }));

  // Here the object is freed before the event, so an OnChanged handler must not expect to reach
  // it. The typed list works the other way round and reports first.
  list->Delete(0);
  EXPECT_EQ(log, (TLog{"free a", "changed"}));

  log.clear();
  // In the untyped list Extract takes an index, not an object. An index out of range gives nullptr
  // and no event, while GetItem and SetItem raise.
  EXPECT_EQ(list->Extract(5), nullptr);
  EXPECT_EQ(list->Extract(0), b);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(log, (TLog{"changed"}));
  delete b;

  EXPECT_THROW(list->GetItem(0), EListError);
  EXPECT_THROW(list->SetItem(0, nullptr), EListError);
}

TEST(VariantList, ComparesAsVariantsDoAndNeverFailsOnMixedValues) {
  TOwned<TZRLVariantList> list = MakeOwned<TZRLVariantList>();
  list->Add(Variant(u"abc"));
  list->Add(Variant());
  list->Add(Variant(2.5));
  list->Add(Variant::Null());
  list->Add(Variant(int64_t{3}));
  list->Add(Variant());
  EXPECT_EQ(list->IndexOf(Variant(3.0)), 4);  // numbers are equal by value, whatever their types
  EXPECT_EQ(list->IndexOf(Variant(7)), -1);   // passing "abc", which is no number, does not fail

  list->Pack();  // only the Empty values go; Null is a value
  ASSERT_EQ(list->Count(), 4);
  // The order across types is Null, then numbers by value, then text: Null, 2.5, 3, "abc". The
  // binary search below depends on it and finds 3 at index 2.
  list->Sort();
  EXPECT_TRUE(list->GetItem(0).IsNull());
  EXPECT_EQ(list->GetItem(1).AsDouble(), 2.5);
  EXPECT_EQ(list->GetItem(2).AsInteger(), 3);
  EXPECT_EQ(list->GetItem(3).AsString(), u"abc");
  int index = -1;
  EXPECT_TRUE(list->BinarySearch(Variant(3), index));
  EXPECT_EQ(index, 2);

  TOwned<TZRLDictionary<Variant, int>> byValue = MakeOwned<TZRLDictionary<Variant, int>>();
  byValue->Add(Variant(5), 1);
  byValue->Add(Variant(u"five"), 2);
  int found = 0;
  EXPECT_TRUE(byValue->TryGetValue(Variant(5.0), found));  // equal values hash equal
  EXPECT_EQ(found, 1);
  EXPECT_TRUE(byValue->TryGetValue(Variant(u"five"), found));
  EXPECT_EQ(found, 2);
}

namespace {
class TCountedItem : public TInterfacedObject {
  ZRL_CLASS(TCountedItem, TInterfacedObject)
};
ZRL_IMPLEMENT_CLASS(TCountedItem)

template <class T>
concept ObjectListOf = requires { typename TZRLObjectList<T>; };
// This holds if all three storing calls compile for T*. Nothing is executed: a call that does not
// compile makes the concept false instead of stopping the build.
template <class T>
concept UntypedObjectListTakes = requires(TZRLObjectList<>& AList, T* AItem) {
  AList.Add(AItem);
  AList.Insert(0, AItem);
  AList.SetItem(0, AItem);
};

// Counted objects are freed by their last reference: no owning container may take them.
static_assert(ObjectListOf<TTracked> && !ObjectListOf<TCountedItem>);
// The positive half matters as much as the negative one, since a concept that is false for every
// type would also reject TCountedItem.
static_assert(UntypedObjectListTakes<TTracked> && !UntypedObjectListTakes<TCountedItem>);
static_assert(std::is_constructible_v<TZRLDictionary<TTracked*, int>, TDictionaryOwnerships>);
// Which side is owned is a run-time value that the compiler cannot look into. A counted class is
// therefore refused as key and as value as soon as ownerships are passed.
static_assert(!std::is_constructible_v<TZRLDictionary<TCountedItem*, int>, TDictionaryOwnerships>);
static_assert(!std::is_constructible_v<TZRLDictionary<int, TCountedItem*>, TDictionaryOwnerships>);
static_assert(std::is_constructible_v<TZRLDictionary<TCountedItem*, int>>);  // not owning: fine

// An object that refuses to be freed until told otherwise.
class TRefusing : public TObject {
  ZRL_CLASS(TRefusing, TObject)

 public:
  // As long as this is true an owning container cannot free the object, so the test has to clear
  // it before its own Free.
  bool Refuse = true;
  void CanFree() const override {
    if (Refuse) throw Exception(u"refused");
    inherited::CanFree();
  }
};
ZRL_IMPLEMENT_CLASS(TRefusing)

std::vector<UnicodeString>* GTeardownErrors = nullptr;
// Rethrowing is the way to reach the exception behind an exception_ptr. GTeardownErrors must point
// to a vector while the hook is installed, because it is used without a check.
void RecordTeardownError(const std::exception_ptr& AError) {
  try {
    std::rethrow_exception(AError);
  } catch (const Exception& E) {
    GTeardownErrors->push_back(E.Message());
  }
}
}  // namespace

TEST(OwningContainers, ContainerHeldByValueReportsAnItemThatRefusesToGo) {
  std::vector<UnicodeString> errors;
  GTeardownErrors = &errors;
  const TTeardownErrorHook previous = SetTeardownErrorHook(&RecordTeardownError);
  TRefusing* items[3] = {Construct<TRefusing>(), Construct<TRefusing>(), Construct<TRefusing>()};
  {
    // Held by value, the containers end in their destructors at the closing brace. An exception
    // leaving a destructor would normally end the program, so the refusals have to arrive through
    // the hook, one per container.
    TZRLObjectList<TRefusing> typed;
    typed.Add(items[0]);
    TZRLObjectList<> untyped;
    untyped.Add(items[1]);
    TZRLDictionary<int, TRefusing*> dictionary(TDictionaryOwnerships{doOwnsValues});
    dictionary.Add(1, items[2]);
  }
  // The hook is taken out after the inner block, since the errors arise as that block ends, and
  // before the vector it writes to goes away.
  SetTeardownErrorHook(previous);
  GTeardownErrors = nullptr;
  EXPECT_EQ(errors, (std::vector<UnicodeString>{u"refused", u"refused", u"refused"}));
  for (TRefusing* item : items) {
    // The refused objects are still alive and no container holds them any more, so the test frees
    // them.
    item->Refuse = false;
    Free(item);
  }
}

// An owning list takes the object over from a TOwned: once stored it is the list's, also when a
// handler of cnAdded raises; what the list could not store goes with the TOwned (ASan reports a
// leak otherwise), and a list that owns nothing refuses.
TEST(OwningContainers, ObjectListTakesOwnedObjectsWithoutLeakingWhenAddRaises) {
  TLog log;
  TOwned<TZRLObjectList<TTracked>> list = MakeOwned<TZRLObjectList<TTracked>>();
  list->SetOnNotify(TCollectionNotifyEvent<TTracked*>::FromCallable(
      [](TObject*, TTracked* const& AItem, TCollectionNotification AAction) {
        if (AAction == cnAdded && AItem->Name() == "loud") throw Exception(u"not this one");
      }));
  EXPECT_EQ(list->Add(MakeOwned<TTracked>(log, "a")), 0);
  ExpectRaises<Exception>([&] { list->Add(MakeOwned<TTracked>(log, "loud")); }, u"not this one");
  // Both "a" and "loud" count: the exception from the handler does not take the stored item out
  // again.
  EXPECT_EQ(list->Count(), 2);
  // With two items, position 5 is refused before anything is stored, so the temporary TOwned still
  // owns the object and frees it.
  EXPECT_THROW(list->Insert(5, MakeOwned<TTracked>(log, "misplaced")), EArgumentOutOfRangeException);
  EXPECT_EQ(log, (TLog{"free misplaced"}));

  TOwned<TZRLObjectList<TTracked>> borrowing = MakeOwned<TZRLObjectList<TTracked>>(false);
  ExpectRaises<EInvalidOperation>([&] { borrowing->Add(MakeOwned<TTracked>(log, "borrowed")); },
                                  u"TZRLObjectList<TTracked> does not own its objects");
  EXPECT_EQ(borrowing->Count(), 0);

  log.clear();
  list.reset();
  // Sorting limits the check to what was freed, each object once, and leaves the order open.
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (TLog{"free a", "free loud"}));
}
