/*
 * Checks change notification, reference counting, and the helpers for component fields, component
 * names and events. Small subclasses record what reaches them: TShape its deliveries, TItems its
 * updates, TCounted its destruction. For both shapes and collections, changes made between
 * BeginUpdate and EndUpdate are held back and reported once, while CancelUpdate drops them. The
 * tests compare complete records, so a surplus notification fails just as a lost one does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "ZRL/Base/ZRL.Classes.h"

namespace {
// Three setters, each touching one kind of change; DoChanged records every delivery.
class TShape : public TZRLLockablePersistent {
  ZRL_CLASS(TShape, TZRLLockablePersistent)
 public:
  // One entry for each DoChanged call, in order; an entry is the set of changes delivered
  // together.
  std::vector<TZRLPersistentChanges> Delivered;
  int Width = 0;
  // Read from the source of an assignment, not from the target, so a test sets it on the object
  // being copied.
  bool FailInCopy = false;
  void SetStruct() { Changed({apcStruct}); }
  void SetLayout() { Changed({apcLayout}); }
  void SetContent() { Changed({apcContent}); }

 protected:
  // Runs on the target of Assign. It reports two changes separately, so a single delivery in the
  // test proves that Assign holds an update lock around the copy.
  void DoAssign(TPersistent* ASource) override {
    auto* source = Cast<TShape>(ASource);
    if (!source) return TZRLLockablePersistent::DoAssign(ASource);
    Width = source->Width;
    Changed({apcLayout});
    // Thrown between the two reports, so at that moment the width is copied and just apcLayout has
    // been collected.
    if (source->FailInCopy) throw Exception(u"copy failed");
    Changed({apcContent});
  }
  void DoChanged(TZRLPersistentChanges AChanges) override { Delivered.push_back(AChanges); }
};
ZRL_IMPLEMENT_CLASS(TShape)

using Deliveries = std::vector<TZRLPersistentChanges>;
const TZRLPersistentChanges kAll{apcStruct, apcLayout, apcContent};
}  // namespace

TEST(LockablePersistent, BatchingTable) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture; the shape comes in as the argument.
    void (*run)(TShape&);
    Deliveries expected;
  } cases[] = {
      {"three setters in one lock give one delivery at the end",
       [](TShape& s) {
         s.BeginUpdate();
         s.SetStruct();
         s.SetLayout();
         s.SetContent();
         EXPECT_TRUE(s.Delivered.empty());
         s.EndUpdate();
       },
       {kAll}},
      {"nested locks deliver at the outermost end",
       [](TShape& s) {
         s.BeginUpdate();
         s.BeginUpdate();
         s.SetLayout();
         // Takes the lock count from 2 to 1, so the change stays collected until the next
         // EndUpdate.
         s.EndUpdate();
         EXPECT_TRUE(s.Delivered.empty());
         s.EndUpdate();
       },
       {{apcLayout}}},
      {"an empty change outside a lock is still delivered", [](TShape& s) { s.Changed({}); }, {{}}},
      {"a lock with nothing collected delivers nothing",
       [](TShape& s) {
         // Unlike an empty change outside a lock, which is delivered as an empty set, an empty
         // lock stays silent.
         s.BeginUpdate();
         s.EndUpdate();
       },
       {}},
      {"a cancelled update drops its changes; the next one comes alone",
       [](TShape& s) {
         s.BeginUpdate();
         s.SetStruct();
         s.CancelUpdate();
         // Delivered at once and without apcStruct, which shows that CancelUpdate released the
         // lock as well as dropping the collected change.
         s.SetContent();
       },
       {{apcContent}}},
      {"assigning to itself does nothing", [](TShape& s) { s.Assign(&s); }, {}},
  };
  for (const Case& c : cases) {
    TOwned<TShape> shape = MakeOwned<TShape>();
    c.run(*shape);
    EXPECT_EQ(shape->Delivered, c.expected) << c.name;
    // Guards against a path that leaves the shape locked, which would hold back later deliveries.
    EXPECT_EQ(shape->LockCount(), 0) << c.name;
  }
}

TEST(LockablePersistent, AssignDeliversOnceAndReleasesTheLockWhenTheCopyRaises) {
  TOwned<TShape> source = MakeOwned<TShape>();
  TOwned<TShape> target = MakeOwned<TShape>();
  source->Width = 7;
  target->Assign(source.get());
  EXPECT_EQ(target->Width, 7);
  EXPECT_EQ(target->Delivered, Deliveries({{apcLayout, apcContent}}));

  source->FailInCopy = true;
  target->Delivered.clear();
  EXPECT_THROW(target->Assign(source.get()), Exception);
  // The exception leaves Assign, yet the lock is released on the way and the change collected
  // before the throw is still delivered.
  EXPECT_EQ(target->LockCount(), 0);
  EXPECT_EQ(target->Delivered, Deliveries({{apcLayout}}));  // what was copied before the failure

  target->Delivered.clear();
  target->Assign(nullptr);  // nothing to copy from: no change
  EXPECT_TRUE(target->Delivered.empty());
}

TEST(LockablePersistent, AnswersItsUpdateLockInterface) {
  TOwned<TShape> shape = MakeOwned<TShape>();
  IRef<IZRLUpdateLock> lock = Supports<IZRLUpdateLock>(shape.get());
  ASSERT_TRUE(lock);
  // The lock is taken through the interface and the change made through the object, so both must
  // work on the same lock count.
  lock->BeginUpdate();
  shape->SetStruct();
  lock->EndUpdate();
  EXPECT_EQ(shape->Delivered, Deliveries({{apcStruct}}));
}

namespace {
class TItem : public TZRLCollectionItem {
  ZRL_CLASS(TItem, TZRLCollectionItem)
 public:
  using TZRLCollectionItem::TZRLCollectionItem;
  // With false the update names this item; a change of the collection as a whole is reported with
  // null.
  void Touch() { Changed(false); }
};
ZRL_IMPLEMENT_CLASS(TItem)

class TItems : public TZRLCollection {
  ZRL_CLASS(TItems, TZRLCollection)
 public:
  TItems() : TZRLCollection(CollectionItemClass<TItem>()) {}
  // The recorded pointers are compared but not dereferenced, so an entry may outlast its item.
  std::vector<TCollectionItem*> Updates;

 protected:
  void DoUpdate(TCollectionItem* AItem) override { Updates.push_back(AItem); }
};
ZRL_IMPLEMENT_CLASS(TItems)
}  // namespace

TEST(ZRLCollection, ItemChangesInsideAnUpdateCollapseIntoOne) {
  TOwned<TItems> items = MakeOwned<TItems>();
  auto* first = static_cast<TItem*>(items->Add());
  first->Touch();
  // Add reports the whole collection, hence null, and Touch then reports the item.
  EXPECT_EQ(items->Updates, std::vector<TCollectionItem*>({nullptr, first}));

  items->Updates.clear();
  items->BeginUpdate();
  items->Add();
  first->Touch();
  // Index 1 is the item just added; first stays at index 0 and remains valid for the steps below.
  items->Delete(1);
  items->EndUpdate();
  // An add, a touch and a delete end up as one null entry: even the change of a single item is
  // reported as one of the collection.
  EXPECT_EQ(items->Updates, std::vector<TCollectionItem*>({nullptr}));

  items->Updates.clear();
  items->BeginUpdate();
  first->Touch();
  items->CancelUpdate();
  EXPECT_TRUE(items->Updates.empty());
  EXPECT_TRUE(Supports<IZRLObjectLinksSupport>(static_cast<TObject*>(first)));
}

namespace {
// Has no methods of its own; it gives TCounted an interface to be asked for and held by.
class ISelf : public virtual IInterface {
  ZRL_INTERFACE_ID(ISelf, "{0E6A3D2C-5B1F-4C1E-9E1A-3D2C5B1F4C1E}")
};

class TCounted : public TZRLInterfacedObject, public virtual ISelf {
  ZRL_CLASS(TCounted, TZRLInterfacedObject)
 public:
  // The flag belongs to the caller and must outlive the object, because the destructor writes to
  // it.
  explicit TCounted(bool* ADestroyed) : FDestroyed(ADestroyed) {
    // An interface taken and dropped while being built must not free the object.
    IRef<ISelf> self = Supports<ISelf>(static_cast<TObject*>(this));
  }
  ~TCounted() override { *FDestroyed = true; }

 private:
  bool* FDestroyed;
};
ZRL_IMPLEMENT_CLASS(TCounted, ISelf)
}  // namespace

TEST(InterfacedObject, SurvivesItsConstructorAndRefusesToBeFreedWhileReferenced) {
  bool destroyed = false;
  IRef<ISelf> ref = MakeCounted<TCounted, ISelf>(&destroyed);
  EXPECT_FALSE(destroyed);
  // A raw pointer that adds no reference, so the count stays at the 1 held by ref.
  auto* object = As<TCounted>(InterfaceObject(ref.get()));
  EXPECT_EQ(object->RefCount(), 1);
  try {
    // Must raise and leave the object whole, since ref still points to it and is used again below.
    Free(static_cast<TObject*>(object));  // Free does not compile for the class itself
    FAIL() << "freed while referenced";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Invalid Pointer");
  }
  EXPECT_FALSE(destroyed);
  ref.reset();
  EXPECT_TRUE(destroyed);  // the last reference freed it
}

TEST(UnknownObject, CountsNothing) {
  TOwned<TZRLUnknownObject> object = MakeOwned<TZRLUnknownObject>();
  // The answer is -1 instead of a count, so dropping an interface reference cannot free an object
  // that a TOwned holds.
  EXPECT_EQ(object->_AddRef(), -1);
  EXPECT_EQ(object->_Release(), -1);
  { IRef<IInterface> ref = Supports<IInterface>(object.get()); }
  EXPECT_TRUE(object);  // still alive; the owner frees it
}

TEST(ComponentField, StoresAndMovesTheFreeNotification) {
  TOwned<TZRLComponent> treeA = MakeOwned<TZRLComponent>(nullptr);
  TOwned<TZRLComponent> treeB = MakeOwned<TZRLComponent>(nullptr);
  // The notifier is in another tree than both targets, so it would not learn of their destruction
  // through a common owner and depends on the free notification.
  auto* notifier = Construct<TZRLComponent>(treeA.get());
  auto* first = Construct<TZRLComponent>(treeB.get());
  auto* second = Construct<TZRLComponent>(treeB.get());
  TZRLComponent* field = nullptr;

  // True means that the field changed. The call both stores the pointer and asks the target to
  // tell the notifier when it is freed.
  EXPECT_TRUE(zrSetComponentField(field, notifier, first));
  EXPECT_EQ(field, first);
  EXPECT_TRUE(first->ComponentState().Contains(csFreeNotification));
  EXPECT_FALSE(zrSetComponentField(field, notifier, first));  // already there: nothing

  EXPECT_TRUE(zrSetComponentField(field, notifier, second));
  // The old target must forget the notifier once the field has moved on; its flag goes because no
  // other request was made.
  EXPECT_FALSE(first->ComponentState().Contains(csFreeNotification));
  EXPECT_TRUE(second->ComponentState().Contains(csFreeNotification));

  // Clearing is a move to null: the old target is released and no new one is registered.
  EXPECT_TRUE(zrSetComponentField(field, notifier, static_cast<TZRLComponent*>(nullptr)));
  EXPECT_EQ(field, nullptr);
  EXPECT_FALSE(second->ComponentState().Contains(csFreeNotification));
}

namespace {
// The class name matters here: default names come from it without the leading T, as in ZRLButton.
class TZRLButton : public TZRLComponent {
  ZRL_CLASS(TZRLButton, TZRLComponent)
 public:
  using TZRLComponent::TZRLComponent;
};
ZRL_IMPLEMENT_CLASS(TZRLButton)
}  // namespace

TEST(UniqueComponentName, Table) {
  TOwned<TZRLComponent> root = MakeOwned<TZRLComponent>(nullptr);
  root->SetName(u"ZRLButton");  // the root's own name is never compared
  auto* holder = Construct<TZRLComponent>(root.get());
  auto* nested = Construct<TZRLComponent>(holder);
  nested->SetName(u"MyLabel");
  // Sits directly under the root while button sits under holder, so a clash is found only if the
  // search covers the whole tree and not just button's siblings.
  auto* taken = Construct<TZRLComponent>(root.get());
  taken->SetName(u"ZRLButton1");
  auto* button = Construct<TZRLButton>(holder);

  // The counter is appended to the complete name and does not raise a digit already there. Base
  // "1" becomes ZRLButton1, which is taken, so counter 1 makes it ZRLButton11 and not ZRLButton2.
  struct Case {
    UnicodeString prefix, base, expected;
  } cases[] = {
      {u"", u"1", u"ZRLButton11"},       // class name before the digit; taken, so the counter 1 follows
      {u"", u"", u"ZRLButton2"},         // no base: the counter starts at 1; ZRLButton1 is taken
      {u"", u"My Label", u"MyLabel1"},   // the blank goes; the joined word is taken deeper in the tree
      {u"", u"Play list", u"Playlist"},  // free at once: nothing appended
      {u"tzrl", u"", u"Button1"},        // the prefix is cut from the class name, ignoring case
      {u"", u"\u00E9t\u00E9", u"t"},     // non-ASCII characters are deleted
      {u"", u"2x", u"ZRLButton2x"},      // starts with a digit: the class name goes in front
  };
  for (const Case& c : cases) {
    UnicodeString name;
    zrMakeUniqueComponentName(button, c.prefix, c.base, name);
    EXPECT_EQ(name, c.expected);
  }
  // Frees the name ZRLButton1, so the input of the first row now gives a result without a counter.
  taken->SetName(u"Other");
  UnicodeString name;
  zrMakeUniqueComponentName(button, u"", u"1", name);
  EXPECT_EQ(name, u"ZRLButton1");  // free now: nothing appended
}

TEST(Events, NotifyAndProgressHelpersCallOnlyAssignedEvents) {
  // The event is unassigned, so the helper has to check it before calling.
  zrCallNotifyEvent(nullptr, TNotifyEvent());  // nothing happens
  // Starts at a value the expected result cannot equal, so an event that is not called fails the
  // check.
  float reported = -1;
  auto progress = TZRLProgressEvent::FromCallable([&](TObject*, float AProgress) { reported = AProgress; });
  zrCallProgressEvent(nullptr, progress, 1, 4);
  // Progress is reported in percent: 1 of 4 is 25.
  EXPECT_FLOAT_EQ(reported, 25.0f);
}
