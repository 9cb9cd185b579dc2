/*
 * Checks what a listener list guarantees when listeners leave, join or start another run while it
 * is calling them, and how the locked list behaves alone and under several threads. Greeters write
 * their name to a log when called and "free" plus the name when destroyed, so one comparison
 * proves both the order of calls and the moment of each release. The log is declared before the
 * list in each test because destructors still write to it while the list goes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ZRL/Base/ZRL.Classes.Collections.h"
#include "ZRL/Base/ZRL.Classes.h"

namespace {
using TLog = std::vector<std::string>;

class IGreeting : public virtual IInterface {
  ZRL_INTERFACE_ID(IGreeting, "{6B0E41C2-93A7-4F55-8C1D-2E7F0A9B3D64}")
 public:
  virtual void Greet() = 0;
};

// A counted listener: the listener list holds the only reference in these tests.
class TGreeter : public TZRLInterfacedObject, public virtual IGreeting {
  ZRL_CLASS(TGreeter, TZRLInterfacedObject)

 public:
  // AOnGreet is optional; it lets a test change the list from inside the call.
  TGreeter(TLog& ALog, std::string AName, std::function<void(TGreeter*)> AOnGreet = {})
      : FLog(ALog), FName(std::move(AName)), FOnGreet(std::move(AOnGreet)) {}
  ~TGreeter() override { FLog.push_back("free " + FName); }
  void Greet() override {
    // Logged before the callback runs, so whatever the callback causes, such as a nested run or a
    // release, appears after the name.
    FLog.push_back(FName);
    if (FOnGreet) FOnGreet(this);
  }
  // Add and Remove both get their pointer through this one conversion, so they name the same
  // listener.
  IInterface* AsListener() { return static_cast<IGreeting*>(this); }

 private:
  TLog& FLog;
  std::string FName;
  std::function<void(TGreeter*)> FOnGreet;
};
ZRL_IMPLEMENT_CLASS(TGreeter, IGreeting)

// A listener of another kind.
class TSilent : public TZRLInterfacedObject {
  ZRL_CLASS(TSilent, TZRLInterfacedObject)
};
ZRL_IMPLEMENT_CLASS(TSilent)

void GreetAll(TZRLListenerList& AList) {
  // Listeners that do not implement IGreeting are passed over.
  AList.Enum<IGreeting>([](IGreeting* AListener) { AListener->Greet(); });
}
}  // namespace

TEST(ListenerList, ListenerRemovingItselfDoesNotMakeTheNextOneSkipped) {
  TLog log;
  TOwned<TZRLListenerList> list = MakeOwned<TZRLListenerList>();
  list->Add(MakeCounted<TGreeter>(log, "a")->AsListener());
  list->Add(MakeCounted<TGreeter>(log, "b", [&](TGreeter* ASelf) { list->Remove(ASelf->AsListener()); })->AsListener());
  list->Add(MakeCounted<TGreeter>(log, "c")->AsListener());

  // b's only reference was the list's: it stays alive until its call has returned.
  GreetAll(*list);
  // "free b" stands before c because the run lets go of b before it moves on. c takes b's place in
  // the list, and a run that simply stepped forward would miss it.
  EXPECT_EQ(log, (TLog{"a", "b", "free b", "c"}));

  log.clear();
  GreetAll(*list);
  EXPECT_EQ(log, (TLog{"a", "c"}));
  list.reset();
  EXPECT_EQ(log, (TLog{"a", "c", "free a", "free c"}));
}

TEST(ListenerList, RemovalDuringARunCallsEveryRemainingListenerOnce) {
  struct TCase {
    std::string Victim;  // the listener b removes when it is called
    TLog Expected;
  };
  const TCase cases[] = {
      {"a", {"a", "b", "free a", "c"}},  // before the current one: c must still be called
      {"c", {"a", "b", "free c"}},       // after it: gone before its turn
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Victim);
    TLog log;
    TOwned<TZRLListenerList> list = MakeOwned<TZRLListenerList>();
    IRef<TGreeter> a = MakeCounted<TGreeter>(log, "a");
    IRef<TGreeter> c = MakeCounted<TGreeter>(log, "c");
    // A plain pointer on purpose: a counted reference held by b's callback would keep the victim
    // alive after its removal, and "free" would not appear at once.
    TGreeter* victim = (testCase.Victim == "a" ? a : c).get();
    IRef<TGreeter> b = MakeCounted<TGreeter>(log, "b", [&](TGreeter*) { list->Remove(victim->AsListener()); });
    // The list holds the only references, so a removal frees the listener at once.
    for (IRef<TGreeter>* greeter : {&a, &b, &c}) {
      list->Add((*greeter)->AsListener());
      greeter->reset();
    }
    // When b removes a, b moves from position 1 to 0 and c from 2 to 1 in the middle of the run,
    // which has to follow that shift to reach c.
    GreetAll(*list);
    EXPECT_EQ(log, testCase.Expected);
  }
}

TEST(ListenerList, ListenerLeavingInANestedRunDoesNotMakeTheOuterRunSkipTheNext) {
  TLog log;
  TOwned<TZRLListenerList> list = MakeOwned<TZRLListenerList>();
  int calls = 0;
  // a runs a nested enumeration when first called, and leaves the list when called inside it.
  IRef<TGreeter> a = MakeCounted<TGreeter>(log, "a", [&](TGreeter* ASelf) {
    if (++calls == 1)
      GreetAll(*list);
    else
      list->Remove(ASelf->AsListener());
  });
  list->Add(a->AsListener());
  list->Add(MakeCounted<TGreeter>(log, "b")->AsListener());
  list->Add(MakeCounted<TGreeter>(log, "c")->AsListener());
  GreetAll(*list);
  // The first a starts the nested run, in which a is called again and leaves, then b and c follow.
  // The outer run goes on with b and c. No "free a" appears, as the test still holds a reference.
  EXPECT_EQ(log, (TLog{"a", "a", "b", "c", "b", "c"}));
}

TEST(ListenerList, TypedEnumerationCallsOnlyListenersOfThatInterface) {
  TLog log;
  TOwned<TZRLListenerList> list = MakeOwned<TZRLListenerList>(4);
  list->Add(MakeCounted<TSilent, IInterface>());
  list->Add(MakeCounted<TGreeter>(log, "a")->AsListener());
  list->Add(MakeCounted<TSilent, IInterface>());
  list->Add(MakeCounted<TGreeter>(log, "b")->AsListener());
  GreetAll(*list);
  EXPECT_EQ(log, (TLog{"a", "b"}));

  int all = 0;
  list->Enum([&](IInterface*) { ++all; });
  // Enumerating without a type reaches all four, the two silent ones included.
  EXPECT_EQ(all, 4);
  EXPECT_TRUE(list->Contains(IGreeting::IID));
  EXPECT_TRUE(list->Contains(IInterface::IID));
  EXPECT_FALSE(list->Contains(IZRLUpdateLock::IID));
}

TEST(ListenerList, ListenerAddedDuringTheRunIsCalledInThatRun) {
  TLog log;
  TOwned<TZRLListenerList> list = MakeOwned<TZRLListenerList>();
  bool added = false;
  list->Add(MakeCounted<TGreeter>(log, "a", [&](TGreeter*) {
              if (added) return;
              added = true;
              list->Add(MakeCounted<TGreeter>(log, "late")->AsListener());
            })->AsListener());
  GreetAll(*list);
  // The run looks at the list as it now stands, not at a count or copy taken when it began.
  EXPECT_EQ(log, (TLog{"a", "late"}));
}

TEST(ListenerList, OnChangeFiresOncePerChangeAndNeverOnDestruction) {
  TLog log;
  int changes = 0;
  auto list = MakeOwned<TZRLListenerList>();
  list->SetOnChange(TNotifyEvent::FromCallable([&](TObject* ASender) {
    EXPECT_EQ(ASender, list.get());
    ++changes;
  }));

  // Clearing an empty list changes nothing, so the handler is not called.
  list->Clear();
  EXPECT_EQ(changes, 0);

  IRef<TGreeter> a = MakeCounted<TGreeter>(log, "a");
  // The same listener may be in the list several times, and each Add counts as a change.
  for (int i = 0; i < 3; ++i) list->Add(a->AsListener());
  EXPECT_EQ(changes, 3);

  IRef<TSilent> stranger = MakeCounted<TSilent>();
  list->Remove(stranger.get());  // not in the list
  EXPECT_EQ(changes, 3);

  list->Remove(a->AsListener());
  EXPECT_EQ(changes, 4);
  // One Remove takes out one of the three entries, not all of them.
  EXPECT_EQ(list->Count(), 2);

  list->Clear();
  // Clearing the two remaining entries is reported once.
  EXPECT_EQ(changes, 5);
  EXPECT_EQ(list->Count(), 0);

  list->Add(a->AsListener());
  list.reset();  // destruction: no OnChange (the handler would see a dead Sender)
  // The sixth change is the Add just above; the reset adds none.
  EXPECT_EQ(changes, 6);

  // Called without an object: a null list is accepted and nothing happens.
  TZRLListenerList::Remove(nullptr, a->AsListener());  // a list already freed and cleared
}

TEST(ThreadList, ReadAndEnumUnderTheLock) {
  TOwned<TZRLThreadList<int>> list = MakeOwned<TZRLThreadList<int>>();
  list->Add(1);
  list->Add(2);
  list->Add(1);
  int value = 42;
  // Index 3 is one past the end. A failed Read returns false and leaves the caller's variable as
  // it was, hence still 42.
  EXPECT_FALSE(list->Read(3, value));
  EXPECT_FALSE(list->Read(-1, value));
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(list->Read(1, value));
  EXPECT_EQ(value, 2);

  // Removes by value, and only the first match: 1, 2, 1 becomes 2, 1.
  list->Remove(1);
  std::vector<int> seen;
  list->Enum([&](const int& AValue) { seen.push_back(AValue); });
  EXPECT_EQ(seen, (std::vector<int>{2, 1}));
  EXPECT_TRUE(list->Contains(2));

  // The inner list may be used directly until UnlockList, which has to follow each LockList.
  TZRLList<int>* locked = list->LockList();
  locked->Add(5);
  list->UnlockList();
  EXPECT_EQ(list->Count(), 3);
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
}

TEST(ThreadList, SharedReadersAndWritersKeepEveryItem) {
  TOwned<TZRLThreadList<int>> list = TZRLThreadList<int>::CreateMultiReadExclusiveWrite(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&list, t] {
      for (int i = 0; i < 500; ++i) {
        // Each thread adds its own range, such as 2000 to 2499 for t = 2, so no value occurs twice
        // and a lost or doubled item shows in the count or the sum.
        list->Add(t * 1000 + i);
        int ignored = 0;
        // The results do not matter here; the calls make readers compete with the writers.
        list->Read(i, ignored);
        list->Contains(i);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(list->Count(), 2000);
  long long sum = 0;
  list->Enum([&](const int& AValue) { sum += AValue; });
  // Each thread adds 0 to 499, which sum to 124750, on top of 500 times its base: 499000 + 3000000
  // = 3499000.
  EXPECT_EQ(sum, 4LL * (499 * 500 / 2) + 500LL * (0 + 1000 + 2000 + 3000));
}
