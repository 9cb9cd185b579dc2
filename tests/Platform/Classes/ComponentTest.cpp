#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Classes/Component.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Unicode.h"
#include "Support/ExpectRaises.h"

namespace {
// Records the notifications it receives and forgets a watched component that goes.
class TWatcher : public TComponent {
  ZRL_CLASS(TWatcher, TComponent)
 public:
  using TComponent::TComponent;
  std::vector<std::pair<TComponent*, TOperation>> Received;
  TComponent* Watched = nullptr;
  void Watch(TComponent* AComponent) {
    Watched = AComponent;
    AComponent->FreeNotification(this);
  }

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    TComponent::Notification(AComponent, AOperation);
    Received.emplace_back(AComponent, AOperation);
    if (AOperation == opRemove && AComponent == Watched) Watched = nullptr;
  }
};
ZRL_IMPLEMENT_CLASS(TWatcher)

// Raises on hearing that a component goes, before the base could unhook it.
class TRefusingWatcher : public TWatcher {
  ZRL_CLASS(TRefusingWatcher, TWatcher)
 public:
  using TWatcher::TWatcher;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    if (AOperation == opRemove) throw Exception(u"refused");
    TWatcher::Notification(AComponent, AOperation);
  }
};
ZRL_IMPLEMENT_CLASS(TRefusingWatcher)
}  // namespace

TEST(Component, OwnerFreesWhatItOwnsAndHearsInsertions) {
  TOwned<TWatcher> owner = MakeOwned<TWatcher>(nullptr);
  auto* child = Construct<TComponent>(owner.get());
  auto* grandChild = Construct<TComponent>(child);
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(child->Owner(), owner.get());
  EXPECT_EQ(grandChild->ComponentIndex(), 0);
  ExpectRaises<EListError>([&] { owner->Components(1); }, u"List index out of bounds (1)");
  ExpectRaises<EListError>([&] { owner->Components(-1); }, u"List index out of bounds (-1)");
  ASSERT_EQ(owner->Received.size(), 1u);
  EXPECT_EQ(owner->Received[0], std::make_pair(static_cast<TComponent*>(child), opInsert));

  Free(child);  // leaves its owner and takes the grandchild along (ASan checks the rest)
  EXPECT_EQ(owner->ComponentCount(), 0);
  EXPECT_EQ(owner->Received.back(), std::make_pair(static_cast<TComponent*>(child), opRemove));
}

TEST(Component, InsertingMovesTheComponentFromItsOldOwner) {
  TOwned<TWatcher> oldOwner = MakeOwned<TWatcher>(nullptr);
  TOwned<TComponent> newOwner = MakeOwned<TComponent>(nullptr);
  auto* child = Construct<TComponent>(oldOwner.get());
  newOwner->InsertComponent(child);
  EXPECT_EQ(oldOwner->ComponentCount(), 0);
  EXPECT_EQ(oldOwner->Received.back(), std::make_pair(static_cast<TComponent*>(child), opRemove));
  EXPECT_EQ(child->Owner(), newOwner.get());
  newOwner->InsertComponent(child);  // again into the same owner: still listed once
  EXPECT_EQ(newOwner->ComponentCount(), 1);

  oldOwner.Free();  // must not take the child along (ASan checks newOwner's list)
  EXPECT_EQ(newOwner->Components(0), child);
}

TEST(Component, FreeNotificationReachesWatchersInOtherTrees) {
  TOwned<TComponent> treeA = MakeOwned<TComponent>(nullptr);
  TOwned<TComponent> treeB = MakeOwned<TComponent>(nullptr);
  auto* watcher = Construct<TWatcher>(treeA.get());
  auto* target = Construct<TComponent>(treeB.get());
  watcher->Watch(target);
  EXPECT_TRUE(target->ComponentState().Contains(csFreeNotification));
  Free(target);
  EXPECT_EQ(watcher->Watched, nullptr);

  // A watcher that goes first unhooks itself: the target no longer knows it.
  auto* target2 = Construct<TComponent>(treeB.get());
  watcher->Watch(target2);
  Free(watcher);
  EXPECT_FALSE(target2->ComponentState().Contains(csFreeNotification));
}

// A menu in another tree is a control's popup menu and, while it is shown, has that control as its
// popup component: two links over one pair. Letting go of one must leave the other.
TEST(Component, EachFreeNotificationIsALinkOfItsOwn) {
  TOwned<TComponent> treeA = MakeOwned<TComponent>(nullptr);
  TOwned<TComponent> treeB = MakeOwned<TComponent>(nullptr);
  auto* control = Construct<TWatcher>(treeA.get());
  auto* menu = Construct<TWatcher>(treeB.get());
  control->Watch(menu);  // the control's popup menu
  menu->FreeNotification(control);  // the menu's popup component
  menu->RemoveFreeNotification(control);  // shown over another control now
  EXPECT_TRUE(control->ComponentState().Contains(csFreeNotification));
  Free(menu);
  EXPECT_EQ(control->Watched, nullptr);
  const auto removals = std::count(control->Received.begin(), control->Received.end(),
                                   std::make_pair(static_cast<TComponent*>(menu), opRemove));
  EXPECT_EQ(removals, 1);  // told once, however many links there were

  // Taking back the last link unhooks both sides; taking back one never asked for changes nothing.
  auto* other = Construct<TComponent>(treeB.get());
  other->FreeNotification(control);
  other->RemoveFreeNotification(control);
  other->RemoveFreeNotification(control);
  EXPECT_FALSE(other->ComponentState().Contains(csFreeNotification));
  EXPECT_FALSE(control->ComponentState().Contains(csFreeNotification));
}

TEST(Component, DestructionGoesOnWhenNotificationsRaiseAndFreeRaisesAfter) {
  TOwned<TRefusingWatcher> owner = MakeOwned<TRefusingWatcher>(nullptr);
  TOwned<TComponent> otherTree = MakeOwned<TComponent>(nullptr);

  // The owner raises while its child leaves it.
  ExpectRaises<Exception>([&] { Free(Construct<TComponent>(owner.get())); }, u"refused");
  EXPECT_EQ(owner->ComponentCount(), 0);

  // A watcher raises while the component it watches goes.
  auto* refusingWatcher = Construct<TRefusingWatcher>(otherTree.get());
  auto* target = Construct<TComponent>(otherTree.get());
  refusingWatcher->Watch(target);
  ExpectRaises<Exception>([&] { Free(target); }, u"refused");
  EXPECT_FALSE(refusingWatcher->ComponentState().Contains(csFreeNotification));
  EXPECT_EQ(otherTree->ComponentCount(), 1);

  // A sibling raises while the owner frees a watched child; the child's watcher still hears of it.
  TOwned<TComponent> family = MakeOwned<TComponent>(nullptr);
  Construct<TRefusingWatcher>(family.get());
  auto* watched = Construct<TComponent>(family.get());
  auto* watcher = Construct<TWatcher>(otherTree.get());
  watcher->Watch(watched);
  ExpectRaises<Exception>([&] { family.Free(); }, u"refused");
  EXPECT_FALSE(family);
  EXPECT_EQ(watcher->Watched, nullptr);
}

namespace {
using TLog = std::vector<std::string>;

// A component with state of its own that its partners read as it goes.
class TImageList : public TComponent {
  ZRL_CLASS(TImageList, TComponent)
 public:
  using TComponent::TComponent;
  int Count = 3;
};
ZRL_IMPLEMENT_CLASS(TImageList)

// Writes what it hears of a going component into a log that outlives it.
class TListeningForm : public TComponent {
  ZRL_CLASS(TListeningForm, TComponent)
 public:
  TListeningForm(TComponent* AOwner, TLog& ALog, std::string AName)
      : TComponent(AOwner), FLog(ALog), FName(std::move(AName)) {}

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    TComponent::Notification(AComponent, AOperation);
    if (AOperation != opRemove) return;
    std::string heard = FName + " hears " + UTF8Encode(AComponent->ClassName());
    if (auto* images = Cast<TImageList>(AComponent)) heard += " of " + std::to_string(images->Count);
    FLog.push_back(heard);
  }

 private:
  TLog& FLog;
  std::string FName;
};
ZRL_IMPLEMENT_CLASS(TListeningForm)
}  // namespace

TEST(Component, OwnerAndPartnersHearOfTheComponentWhileItIsWhole) {
  TLog log;
  TOwned<TListeningForm> viewer = MakeOwned<TListeningForm>(nullptr, log, "viewer");

  // Freed alone: its owner and its partner hear of it.
  TOwned<TListeningForm> form = MakeOwned<TListeningForm>(nullptr, log, "form");
  auto* images = Construct<TImageList>(form.get());
  images->FreeNotification(viewer.get());
  Free(images);
  EXPECT_EQ(log, (TLog{"viewer hears TImageList of 3", "form hears TImageList of 3"}));

  // Freed by its owner: the owner frees it before any destructor has run, its own included.
  log.clear();
  Construct<TImageList>(form.get())->FreeNotification(viewer.get());
  form.Free();
  EXPECT_EQ(log, (TLog{"form hears TImageList of 3", "viewer hears TImageList of 3"}));
}

namespace {
void DeleteWatchedComponentWithoutFree(TComponent* AWatcher) {
  TComponent target(nullptr);
  target.FreeNotification(AWatcher);
}
}  // namespace

TEST(Component, ComponentDeletedWithoutFreeUnhooksItsPartnersAndReportsTheirErrors) {
  TOwned<TRefusingWatcher> watcher = MakeOwned<TRefusingWatcher>(nullptr);
  EXPECT_NONFATAL_FAILURE(DeleteWatchedComponentWithoutFree(watcher.get()), "Error during cleanup: refused");
  EXPECT_FALSE(watcher->ComponentState().Contains(csFreeNotification));
}

TEST(Component, NamesAreIdentifiersUniqueWithinTheOwnerIgnoringCase) {
  TOwned<TComponent> owner = MakeOwned<TComponent>(nullptr);
  auto* first = Construct<TComponent>(owner.get());
  auto* second = Construct<TComponent>(owner.get());
  first->SetName(u"Button1");
  EXPECT_EQ(owner->FindComponent(u"BUTTON1"), first);
  try {
    second->SetName(u"button1");
    FAIL() << "duplicate name accepted";
  } catch (const EComponentError& E) {
    EXPECT_EQ(E.Message(), u"A component named button1 already exists");
  }
  try {
    second->SetName(u"1st");
    FAIL() << "invalid name accepted";
  } catch (const EComponentError& E) {
    EXPECT_EQ(E.Message(), u"'1st' is not a valid component name");
  }
  first->SetName(u"BUTTON1");  // a new spelling of its own name is no clash
  EXPECT_EQ(first->Name(), u"BUTTON1");
  second->SetName(u"_Label2");
  EXPECT_EQ(owner->FindComponent(u"_label2"), second);
}

TEST(Component, MadeByClassWithItsOwnerAndPublishesNameAndTag) {
  TComponent root(nullptr);
  TComponent* made = CreateObject<TComponent>(TWatcher::StaticClass(), &root);
  EXPECT_TRUE(Is<TWatcher>(made));
  EXPECT_EQ(made->Owner(), &root);

  SetPropValue(made, u"Name", u"Watcher1");
  SetPropValue(made, u"Tag", 42);
  EXPECT_EQ(made->Name(), u"Watcher1");
  EXPECT_EQ(GetPropValue(made, u"Tag").VarType(), varInt64);
  EXPECT_EQ(made->Tag(), 42);
  EXPECT_FALSE(IsStoredProp(made, GetPropInfo(made, u"Name")));
  EXPECT_THROW(SetPropValue(made, u"Name", u"not a name"), EComponentError);
}

TEST(Persistent, AssignWithoutAConversionRaisesNamingBothClasses) {
  TOwned<TComponent> a = MakeOwned<TComponent>(nullptr);
  TOwned<TComponent> b = MakeOwned<TComponent>(nullptr);
  try {
    a->Assign(b.get());
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), u"Cannot assign a TComponent to a TComponent");
  }
  try {
    a->Assign(nullptr);
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), u"Cannot assign a nil to a TComponent");
  }
}

namespace {
// Logs what it hears, before passing the call on to the components it owns.
class TLoggingComponent : public TComponent {
  ZRL_CLASS(TLoggingComponent, TComponent)
 public:
  TLoggingComponent(TComponent* AOwner, TLog& ALog, std::string AName)
      : TComponent(AOwner), FLog(ALog), FName(std::move(AName)) {}
  std::string Label() const { return FName; }

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    auto* subject = Cast<TLoggingComponent>(AComponent);
    FLog.push_back(FName + (AOperation == opInsert ? " hears insert of " : " hears remove of ") +
                   (subject ? subject->Label() : "?") + (AComponent->Owner() == this ? " (owned)" : ""));
    TComponent::Notification(AComponent, AOperation);
  }

 private:
  TLog& FLog;
  std::string FName;
};
ZRL_IMPLEMENT_CLASS(TLoggingComponent)

// Takes only logging components.
class TPickyOwner : public TComponent {
  ZRL_CLASS(TPickyOwner, TComponent)
 public:
  using TComponent::TComponent;

 protected:
  void ValidateInsert(TComponent* AComponent) override {
    if (!Is<TLoggingComponent>(AComponent)) throw EArgumentException(u"Only logging components can be placed here");
  }
};
ZRL_IMPLEMENT_CLASS(TPickyOwner)
}  // namespace

TEST(Component, OwnerAndOwnedHearOfInsertAndRemoveWhileTheComponentIsListed) {
  TLog log;
  TOwned<TLoggingComponent> owner = MakeOwned<TLoggingComponent>(nullptr, log, "owner");
  Construct<TLoggingComponent>(owner.get(), log, "first");
  Construct<TLoggingComponent>(owner.get(), log, "second");
  TOwned<TLoggingComponent> loose = MakeOwned<TLoggingComponent>(nullptr, log, "loose");
  log.clear();

  owner->InsertComponent(loose.get());
  EXPECT_EQ(log, (TLog{"owner hears insert of loose (owned)", "loose hears insert of loose",
                       "second hears insert of loose", "first hears insert of loose"}));
  log.clear();
  owner->RemoveComponent(loose.get());
  EXPECT_EQ(log, (TLog{"owner hears remove of loose (owned)", "loose hears remove of loose",
                       "second hears remove of loose", "first hears remove of loose"}));
  EXPECT_EQ(loose->Owner(), nullptr);
  EXPECT_EQ(owner->ComponentCount(), 2);
}

TEST(Component, RefusedInsertionLeavesTheComponentWhereItWas) {
  TLog log;
  TOwned<TLoggingComponent> oldOwner = MakeOwned<TLoggingComponent>(nullptr, log, "old owner");
  TOwned<TPickyOwner> picky = MakeOwned<TPickyOwner>(nullptr);
  auto* plain = Construct<TComponent>(oldOwner.get());
  log.clear();
  ExpectRaises<EArgumentException>([&] { picky->InsertComponent(plain); },
                                   u"Only logging components can be placed here");
  EXPECT_EQ(plain->Owner(), oldOwner.get());
  EXPECT_EQ(oldOwner->ComponentCount(), 1);
  EXPECT_EQ(picky->ComponentCount(), 0);
  EXPECT_TRUE(log.empty());  // the old owner never heard it go

  // A taken one moves; one made with a refusing owner is never made (ASan checks for leaks).
  auto* logging = Construct<TLoggingComponent>(oldOwner.get(), log, "logging");
  picky->InsertComponent(logging);
  EXPECT_EQ(logging->Owner(), picky.get());
  EXPECT_THROW(Construct<TComponent>(picky.get()), EArgumentException);
  EXPECT_EQ(picky->ComponentCount(), 1);

  // No component owns itself or its own owners.
  auto* child = Construct<TComponent>(plain);
  for (TComponent* target : {plain, child}) {
    ExpectRaises<EComponentError>([&] { target->InsertComponent(plain); },
                                  u"A component cannot be owned by itself or by a component it owns");
    EXPECT_EQ(plain->Owner(), oldOwner.get());
    EXPECT_EQ(child->Owner(), plain);
  }
}

TEST(Component, NamePathIsTheName) {
  TOwned<TComponent> owner = MakeOwned<TComponent>(nullptr);
  auto* child = Construct<TComponent>(owner.get());
  owner->SetName(u"Form1");
  child->SetName(u"Button1");
  EXPECT_EQ(child->GetNamePath(), u"Button1");
}
