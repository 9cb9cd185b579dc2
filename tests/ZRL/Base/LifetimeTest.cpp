#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Support/ExpectRaises.h"
#include "ZRL/Base/ZRL.Classes.Collections.h"
#include "ZRL/Base/ZRL.Classes.h"

// Interface references to uncounted objects are borrowed: freeing such an object while one is
// still held fails at the Free, not later as a call into freed memory.

namespace {
using TLog = std::vector<std::string>;

class IChime : public virtual IInterface {
  ZRL_INTERFACE_ID(IChime, "{2C7D9E41-6A3B-4F58-9E0D-1B2C3D4E5F60}")
 public:
  virtual void Chime() = 0;
};

// An uncounted listener; what it does when it chimes is up to the test.
class TChimeListener : public TZRLUnknownObject, public virtual IChime {
  ZRL_CLASS(TChimeListener, TZRLUnknownObject)

 public:
  TChimeListener(TLog& ALog, std::string AName) : FLog(ALog), FName(std::move(AName)) {}
  ~TChimeListener() override { FLog.push_back("free " + FName); }
  void Chime() override {
    FLog.push_back(FName);
    if (OnChime) OnChime(this);
  }
  std::function<void(TChimeListener*)> OnChime;

 private:
  TLog& FLog;
  std::string FName;
};
ZRL_IMPLEMENT_CLASS(TChimeListener, IChime)

void ChimeAll(TZRLListenerList& AList) {
  AList.Enum<IChime>([](IChime* AListener) { AListener->Chime(); });
}

// Refuses to go while Refuse is set.
class TStubborn : public TObject {
  ZRL_CLASS(TStubborn, TObject)

 public:
  explicit TStubborn(TLog& ALog) : FLog(ALog) {}
  ~TStubborn() override { FLog.push_back("free stubborn"); }
  void CanFree() const override {
    if (Refuse) throw EInvalidOperation(u"not now");
  }
  bool Refuse = true;

 private:
  TLog& FLog;
};
ZRL_IMPLEMENT_CLASS(TStubborn)

// A component that notes when it is deleted.
class TNotedComponent : public TZRLComponent {
  ZRL_CLASS(TNotedComponent, TZRLComponent)

 public:
  TNotedComponent(TComponent* AOwner, TLog& ALog, std::string AName)
      : TZRLComponent(AOwner), FLog(ALog), FName(std::move(AName)) {}
  ~TNotedComponent() override { FLog.push_back("free " + FName); }

 private:
  TLog& FLog;
  std::string FName;
};
ZRL_IMPLEMENT_CLASS(TNotedComponent)

std::vector<UnicodeString> reported;
void CollectTeardownError(const std::exception_ptr& AError) { reported.push_back(ExceptionMessage(AError)); }
}  // namespace

TEST(BorrowedReferences, FreeingAListenerStillInAListFailsAtTheFree) {
  if (!CountsBorrowedReferences) GTEST_SKIP() << "only debug builds count borrowed references";
  TLog log;
  TOwned<TZRLListenerList> list = MakeOwned<TZRLListenerList>();
  auto* listener = Construct<TChimeListener>(log, "a");
  list->Add(static_cast<IChime*>(listener));
  {
    IRef<IChime> another = Supports<IChime>(listener);
    ExpectRaises<EInvalidPointer>([&] { Free(listener); },
                                  u"Cannot free a TChimeListener: 2 interface references to it remain");
  }
  ExpectRaises<EInvalidPointer>([&] { Free(listener); },
                                u"Cannot free a TChimeListener: 1 interface reference to it remains");
  ChimeAll(*list);  // still whole: the refused Free touched nothing
  EXPECT_EQ(log, (TLog{"a"}));

  list->Remove(static_cast<IChime*>(listener));
  Free(listener);
  EXPECT_EQ(log.back(), "free a");
}

TEST(BorrowedReferences, ListenerFreeingItselfInsideItsCallbackFailsAtTheFree) {
  if (!CountsBorrowedReferences) GTEST_SKIP() << "only debug builds count borrowed references";
  TLog log;
  TOwned<TZRLListenerList> list = MakeOwned<TZRLListenerList>();
  auto* closing = Construct<TChimeListener>(log, "closing");
  closing->OnChime = [&](TChimeListener* ASelf) {
    list->Remove(static_cast<IChime*>(ASelf));
    Free(ASelf);  // the enumeration still holds it
  };
  list->Add(static_cast<IChime*>(closing));
  EXPECT_THROW(ChimeAll(*list), EInvalidPointer);
  EXPECT_EQ(log, (TLog{"closing"}));
  EXPECT_EQ(list->Count(), 0);
  closing->OnChime = nullptr;
  Free(closing);  // the enumeration's references are gone now
  EXPECT_EQ(log.back(), "free closing");
}

TEST(FreeLater, ListenerLeavesFromInsideTheEnumerationAndGoesAtTheDrain) {
  TLog log;
  TOwned<TZRLListenerList> list = MakeOwned<TZRLListenerList>();
  auto* first = Construct<TChimeListener>(log, "first");
  auto* closing = Construct<TChimeListener>(log, "closing");
  auto* last = Construct<TChimeListener>(log, "last");
  closing->OnChime = [&](TChimeListener* ASelf) {
    list->Remove(static_cast<IChime*>(ASelf));
    FreeLater(ASelf);
    FreeLater(ASelf);  // queued once
  };
  for (TChimeListener* listener : {first, closing, last}) list->Add(static_cast<IChime*>(listener));

  ChimeAll(*list);
  EXPECT_EQ(log, (TLog{"first", "closing", "last"}));  // alive until the drain, and nobody skipped
  DrainDeferredFrees();
  EXPECT_EQ(log.back(), "free closing");
  log.clear();
  ChimeAll(*list);
  EXPECT_EQ(log, (TLog{"first", "last"}));

  list->Clear();
  Free(first);
  Free(last);
}

TEST(FreeLater, DrainReportsARefusedFreeAndGoesOn) {
  TLog log;
  auto* stubborn = Construct<TStubborn>(log);
  auto* listener = Construct<TChimeListener>(log, "after");
  reported.clear();
  const TTeardownErrorHook previous = SetTeardownErrorHook(&CollectTeardownError);
  FreeLater(stubborn);
  FreeLater(listener);
  DrainDeferredFrees();
  SetTeardownErrorHook(previous);
  EXPECT_EQ(reported, (std::vector<UnicodeString>{u"not now"}));
  EXPECT_EQ(log, (TLog{"free after"}));

  stubborn->Refuse = false;  // the refusal left it alive and with its caller
  Free(stubborn);
  EXPECT_EQ(log.back(), "free stubborn");
}

// A queued object that goes another way before the drain (its owner goes first, a plain Free, a
// delete) leaves the queue as it goes: the drain never reaches it, and what was queued with it
// still goes, once.
TEST(FreeLater, ObjectFreedAnotherWayLeavesTheQueue) {
  TLog log;
  TOwned<TNotedComponent> owner = MakeOwned<TNotedComponent>(nullptr, log, "owner");
  auto* child = Construct<TNotedComponent>(owner.get(), log, "child");
  auto* freed = Construct<TNotedComponent>(nullptr, log, "freed");
  auto* kept = Construct<TNotedComponent>(nullptr, log, "kept");
  FreeLater(child);
  FreeLater(freed);
  FreeLater(kept);
  {
    TNotedComponent onStack(nullptr, log, "on stack");
    FreeLater(&onStack);
  }
  owner.reset();  // frees the child with it
  Free(freed);
  EXPECT_EQ(log, (TLog{"free on stack", "free child", "free owner", "free freed"}));

  log.clear();
  DrainDeferredFrees();
  EXPECT_EQ(log, (TLog{"free kept"}));
  log.clear();
  DrainDeferredFrees();
  EXPECT_TRUE(log.empty());
}

// A refused free leaves the object queued; once it agrees, the drain frees it.
TEST(FreeLater, RefusedFreeKeepsTheObjectQueued) {
  TLog log;
  auto* stubborn = Construct<TStubborn>(log);
  FreeLater(stubborn);
  EXPECT_THROW(Free(stubborn), EInvalidOperation);
  stubborn->Refuse = false;
  DrainDeferredFrees();
  EXPECT_EQ(log, (TLog{"free stubborn"}));
}
