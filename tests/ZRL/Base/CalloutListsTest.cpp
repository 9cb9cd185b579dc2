// Every list that calls its items while the callees change it keeps the same promise: an item there
// when the walk began and still there at its turn is called once, one removed before its turn is
// not called (nor touched once freed), one added is called in that walk or waits as the list says,
// and nested walks keep the same promise. One table of cases runs against each of these lists.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "Platform/Classes/Component.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.Classes.Collections.h"
#include "ZRL/Base/ZRL.Classes.MessageWindow.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"

namespace {
// The calls a list under test made, by item name, and what an item does on its next call.
class TCallLog {
 public:
  void Called(char AName) {
    Calls += AName;
    const auto found = FNext.find(AName);
    if (found == FNext.end()) return;
    const std::function<void()> action = std::move(found->second);
    FNext.erase(found);
    action();
  }
  void OnNextCall(char AName, std::function<void()> AAction) { FNext[AName] = std::move(AAction); }

  std::string Calls;

 private:
  std::map<char, std::function<void()>> FNext;
};

// A list under test, seen the same way whatever it is. Items are named by one letter.
class TListUnderTest : public TCallLog {
 public:
  virtual ~TListUnderTest() = default;
  // Adds the items so that a walk meets them in the order of AOrder.
  void Fill(const std::string& AOrder, bool ABackward) {
    if (ABackward)
      for (auto name = AOrder.rbegin(); name != AOrder.rend(); ++name) Add(*name);
    else
      for (const char name : AOrder) Add(name);
  }
  // A new item, last in the list.
  virtual void Add(char AName) = 0;
  // Out of the list; the item lives on.
  virtual void Remove(char AName) = 0;
  // Out of the list, and the item freed.
  virtual void Free(char AName) = 0;
  virtual void Walk() = 0;
};

class IProbeListener : public virtual IInterface {
  ZRL_INTERFACE_ID(IProbeListener, "{0F3B7E52-6C1D-4A9E-B2F8-5D7A1C3E9B40}")
 public:
  virtual void Called() = 0;
};

class TProbeListener : public TZRLInterfacedObject, public virtual IProbeListener {
  ZRL_CLASS(TProbeListener, TZRLInterfacedObject)
 public:
  TProbeListener(TCallLog& ALog, char AName) : FLog(ALog), FName(AName) {}
  void Called() override { FLog.Called(FName); }

 private:
  TCallLog& FLog;
  char FName;
};

// An item of the other lists: a handler, a timer list's object, an observer's target.
class TProbeItem : public TObject {
  ZRL_CLASS(TProbeItem, TObject)
 public:
  TProbeItem(TCallLog& ALog, char AName) : FLog(ALog), FName(AName) {}
  void Called() { FLog.Called(FName); }
  void Handle(TMessage& /*AMessage*/, bool& /*AHandled*/) { Called(); }

 private:
  TCallLog& FLog;
  char FName;
};

// The items of a list whose items are TProbeItems.
class TProbeItems {
 public:
  TProbeItem* Make(TCallLog& ALog, char AName) { return (FItems[AName] = MakeOwned<TProbeItem>(ALog, AName)).get(); }
  TProbeItem* operator[](char AName) { return FItems.at(AName).get(); }
  void Free(char AName) { FItems.erase(AName); }

 private:
  std::map<char, TOwned<TProbeItem>> FItems;
};

class TListenerListUnderTest : public TListUnderTest {
 public:
  static constexpr bool kCallsAdded = true;
  static constexpr bool kBackward = false;
  void Add(char AName) override {
    FItems[AName] = MakeCounted<TProbeListener, IProbeListener>(*this, AName);
    FList->Add(FItems[AName].get());
  }
  void Remove(char AName) override { FList->Remove(FItems.at(AName).get()); }
  // The list held the last reference but one.
  void Free(char AName) override {
    Remove(AName);
    FItems.erase(AName);
  }
  void Walk() override {
    FList->Enum<IProbeListener>([](IProbeListener* AListener) { AListener->Called(); });
  }

 private:
  TOwned<TZRLListenerList> FList = MakeOwned<TZRLListenerList>();
  std::map<char, IRef<IProbeListener>> FItems;
};

class TMessageWindowUnderTest : public TListUnderTest {
 public:
  static constexpr bool kCallsAdded = false;
  static constexpr bool kBackward = true;
  void Add(char AName) override { FWindow->HandlerAdd(Handler(FItems.Make(*this, AName))); }
  void Remove(char AName) override { FWindow->HandlerRemove(Handler(FItems[AName])); }
  void Free(char AName) override {
    Remove(AName);
    FItems.Free(AName);
  }
  // Unhandled, so every handler is offered it.
  void Walk() override { FWindow->SendMessage(WM_USER + 7, 0, 0); }

 private:
  static TZRLMessageWindowHandler Handler(TProbeItem* AItem) { return MethodOf<&TProbeItem::Handle>(AItem); }

  TProbeItems FItems;
  // Goes first: its window's last messages still reach the handlers.
  TOwned<TZRLMessageWindow> FWindow = MakeOwned<TZRLMessageWindow>();
};

class TProbeTimerList : public TZRLTimerList<TProbeItem*> {
  ZRL_CLASS(TProbeTimerList, TZRLTimerList<TProbeItem*>)
 public:
  void Tick() { Timer(); }

 protected:
  void DoTimer(TProbeItem* const& AObject) override { AObject->Called(); }
};

class TTimerListUnderTest : public TListUnderTest {
 public:
  static constexpr bool kCallsAdded = false;
  static constexpr bool kBackward = true;
  void Add(char AName) override { FList->Add(FItems.Make(*this, AName)); }
  void Remove(char AName) override { FList->Remove(FItems[AName]); }
  void Free(char AName) override {
    Remove(AName);
    FItems.Free(AName);
  }
  void Walk() override { FList->Tick(); }

 private:
  TOwned<TProbeTimerList> FList = MakeOwned<TProbeTimerList>();
  TProbeItems FItems;
};

// Owned components hear of an operation through their owner, the last first. They log the
// operations on nothing, which is what the walk sends; joining and leaving tell them of others.
class TProbeComponent : public TComponent {
  ZRL_CLASS(TProbeComponent, TComponent)
 public:
  TProbeComponent(TComponent* AOwner, TCallLog& ALog, char AName) : TComponent(AOwner), FLog(ALog), FName(AName) {}

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    if (!AComponent) FLog.Called(FName);
    inherited::Notification(AComponent, AOperation);
  }

 private:
  TCallLog& FLog;
  char FName;
};

class TProbeOwner : public TComponent {
  ZRL_CLASS(TProbeOwner, TComponent)
 public:
  TProbeOwner() : TComponent(nullptr) {}
  void Walk() { Notification(nullptr, opInsert); }
};

class TComponentsUnderTest : public TListUnderTest {
 public:
  static constexpr bool kCallsAdded = false;
  static constexpr bool kBackward = true;
  ~TComponentsUnderTest() override {
    for (auto& [name, component] : FItems)
      if (!component->Owner()) ::Free(component);
  }
  void Add(char AName) override { FItems[AName] = Construct<TProbeComponent>(FOwner.get(), *this, AName); }
  void Remove(char AName) override { FOwner->RemoveComponent(FItems.at(AName)); }
  // Leaving its owner tells the others.
  void Free(char AName) override {
    ::Free(FItems.at(AName));
    FItems.erase(AName);
  }
  void Walk() override { FOwner->Walk(); }

 private:
  TOwned<TProbeOwner> FOwner = MakeOwned<TProbeOwner>();
  std::map<char, TComponent*> FItems;
};

class TSentMessageObserversUnderTest : public TListUnderTest {
 public:
  static constexpr bool kCallsAdded = false;
  static constexpr bool kBackward = false;
  ~TSentMessageObserversUnderTest() override {
    for (const auto& [name, observer] : FObservers) RemoveSentMessageObserver(observer);
  }
  void Add(char AName) override {
    TProbeItem* item = FItems.Make(*this, AName);
    FObservers[AName] = AddSentMessageObserver([this, item](HWND AWnd, uint32_t AMsg, WPARAM, LPARAM) {
      if (AWnd == FWindow->Handle() && AMsg == kProbe) item->Called();
    });
  }
  void Remove(char AName) override {
    RemoveSentMessageObserver(FObservers.at(AName));
    FObservers.erase(AName);
  }
  void Free(char AName) override {
    Remove(AName);
    FItems.Free(AName);
  }
  void Walk() override { FWindow->SendMessage(kProbe, 0, 0); }

 private:
  static constexpr uint32_t kProbe = WM_USER + 7;
  TOwned<TZRLMessageWindow> FWindow = MakeOwned<TZRLMessageWindow>();
  TProbeItems FItems;
  std::map<char, uint32_t> FObservers;
};

struct TCase {
  const char* Name;
  std::function<void(TListUnderTest&)> Script;  // what the items do when called
  std::string ThisWalk;                         // the calls of the walk, the nested ones among them
  std::string NextWalk;                         // the calls of the walk after
};

// The items are A, B, C in the order a walk meets them.
std::vector<TCase> Cases(bool ACallsAdded, bool ABackward) {
  const std::string withAdded = ACallsAdded ? "D" : "";
  const std::string afterAdding = ABackward ? "DABC" : "ABCD";  // an added item is the last one
  return {
      {"remove an earlier item", [](TListUnderTest& L) { L.OnNextCall('B', [&L] { L.Remove('A'); }); }, "ABC", "BC"},
      {"remove a later item", [](TListUnderTest& L) { L.OnNextCall('A', [&L] { L.Remove('C'); }); }, "AB", "AB"},
      {"remove itself", [](TListUnderTest& L) { L.OnNextCall('B', [&L] { L.Remove('B'); }); }, "ABC", "AC"},
      {"remove itself and the next",
       [](TListUnderTest& L) { L.OnNextCall('B', [&L] { L.Remove('B'), L.Remove('C'); }); }, "AB", "A"},
      {"add", [](TListUnderTest& L) { L.OnNextCall('B', [&L] { L.Add('D'); }); }, "ABC" + withAdded, afterAdding},
      {"nested walk", [](TListUnderTest& L) { L.OnNextCall('B', [&L] { L.Walk(); }); }, "ABABCC", "ABC"},
      {"nested walk removes an item the outer one called",
       [](TListUnderTest& L) {
         L.OnNextCall('B', [&L] {
           L.OnNextCall('A', [&L] { L.Remove('A'); });
           L.Walk();
         });
       },
       "ABABCC", "BC"},
      {"nested walk removes an item the outer one has still to call",
       [](TListUnderTest& L) {
         L.OnNextCall('B', [&L] {
           L.OnNextCall('A', [&L] { L.Remove('C'); });
           L.Walk();
         });
       },
       "ABAB", "AB"},
      {"nested walk adds",
       [](TListUnderTest& L) {
         L.OnNextCall('B', [&L] {
           L.OnNextCall('A', [&L] { L.Add('D'); });
           L.Walk();
         });
       },
       "ABABC" + withAdded + "C" + withAdded, afterAdding},
      {"free an item after removing it, before its turn",
       [](TListUnderTest& L) { L.OnNextCall('A', [&L] { L.Free('C'); }); }, "AB", "AB"},
      {"free an item after removing it, after its turn",
       [](TListUnderTest& L) { L.OnNextCall('B', [&L] { L.Free('A'); }); }, "ABC", "BC"},
  };
}

template <class TList>
class CalloutLists : public testing::Test {};

using TListsUnderTest = testing::Types<TListenerListUnderTest, TMessageWindowUnderTest, TTimerListUnderTest,
                                       TComponentsUnderTest, TSentMessageObserversUnderTest>;
TYPED_TEST_SUITE(CalloutLists, TListsUnderTest);
}  // namespace

ZRL_IMPLEMENT_CLASS(TProbeListener, IProbeListener)
ZRL_IMPLEMENT_CLASS(TProbeItem)
ZRL_IMPLEMENT_CLASS(TProbeTimerList)
ZRL_IMPLEMENT_CLASS(TProbeComponent)
ZRL_IMPLEMENT_CLASS(TProbeOwner)

TYPED_TEST(CalloutLists, EachItemIsCalledOnceWhateverTheCallsChange) {
  for (const TCase& testCase : Cases(TypeParam::kCallsAdded, TypeParam::kBackward)) {
    SCOPED_TRACE(testCase.Name);
    TypeParam list;
    list.Fill("ABC", TypeParam::kBackward);
    testCase.Script(list);
    list.Walk();
    EXPECT_EQ(list.Calls, testCase.ThisWalk);
    list.Calls.clear();
    list.Walk();
    EXPECT_EQ(list.Calls, testCase.NextWalk);
  }
}

TEST(CalloutListWalks, WalkCallsEveryItemAndOnlyWalkWhileStopsOnAnAnswer) {
  TCalloutList<int, caWaitForNextWalk> list;
  for (int item : {1, 2, 3}) list.Add(item);
  std::vector<int> called;
  list.Walk([&](int AItem) { called.push_back(AItem); });
  EXPECT_EQ(called, (std::vector<int>{1, 2, 3}));
  called.clear();
  EXPECT_FALSE(list.WalkWhile([&](int AItem) {
    called.push_back(AItem);
    return AItem != 2;
  }));
  EXPECT_EQ(called, (std::vector<int>{1, 2}));
  called.clear();
  EXPECT_FALSE(list.WalkBackwardWhile([&](int AItem) {
    called.push_back(AItem);
    return AItem != 2;
  }));
  EXPECT_EQ(called, (std::vector<int>{3, 2}));
  EXPECT_TRUE(list.WalkWhile([](int) { return true; }));
}
