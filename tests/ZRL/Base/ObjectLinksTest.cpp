/*
 * Exercises the registry behind TZRLObjectLinks, which ties weak fields, counted extensions,
 * bridges and remove listeners to an object until that object is released. Small helper classes
 * stand in for the linked parties: some answer IShape with a name that tells which one replied,
 * others write what they hear, or their own destruction, into a shared TLog. A typical test
 * registers links, frees one party, then reads the log and the remaining fields. Since entries are
 * appended as events happen, comparing the whole log checks the order of events as well as their
 * number. The helpers keep a reference to the log, so it must be declared before the objects that
 * write to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <latch>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"
#include "Support/ExpectRaises.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"

namespace {
using TLog = std::vector<std::string>;

// The returned name is how a test learns which of several candidates answered a lookup, so two
// candidates in one test need different names.
class IShape : public virtual IInterface {
  ZRL_INTERFACE_ID(IShape, "{9D3C7A10-4B62-4E8F-A5D1-7C0B2E6F8A93}")
 public:
  virtual std::string ShapeName() = 0;
};

// No class here implements this interface, so a lookup for it has to go through the candidates and
// come back empty.
class IUnanswered : public virtual IInterface {
  ZRL_INTERFACE_ID(IUnanswered, "{6F1A2B3C-4D5E-4F60-8A7B-9C0D1E2F3A4B}")
};

// A library component that answers IShape itself.
class TShapeComponent : public TZRLComponent, public virtual IShape {
  ZRL_CLASS(TShapeComponent, TZRLComponent)

 public:
  // The null owner leaves destruction to the test, which can therefore choose the moment one side
  // of a bridge goes.
  explicit TShapeComponent(std::string AName) : TZRLComponent(nullptr), FShapeName(std::move(AName)) {}
  std::string ShapeName() override { return FShapeName; }

 private:
  std::string FShapeName;
};
ZRL_IMPLEMENT_CLASS(TShapeComponent, IShape)

// A counted extension that answers IShape.
class TShapeExtension : public TZRLInterfacedObject, public virtual IShape {
  ZRL_CLASS(TShapeExtension, TZRLInterfacedObject)

 public:
  TShapeExtension(TLog& ALog, std::string AName) : FLog(ALog), FShapeName(std::move(AName)) {}
  // Counted objects die with their last reference, so this entry marks the exact point at which
  // the registry let go of the extension.
  ~TShapeExtension() override { FLog.push_back("free " + FShapeName); }
  std::string ShapeName() override { return FShapeName; }

 private:
  // A reference and not a copy: the entry written by the destructor must land in the log the test
  // reads after the object is gone.
  TLog& FLog;
  std::string FShapeName;
};
ZRL_IMPLEMENT_CLASS(TShapeExtension, IShape)

class TRemoveListener : public TZRLInterfacedObject, public virtual IZRLObjectRemoveNotify {
  ZRL_CLASS(TRemoveListener, TZRLInterfacedObject)

 public:
  TRemoveListener(TLog& ALog, std::string AName, std::function<void(TObject*)> AOnRemoving = {})
      : FLog(ALog), FName(std::move(AName)), FOnRemoving(std::move(AOnRemoving)) {}
  void Removing(TObject* AObject) override {
    // Logged before the callback runs, so a listener that raises still leaves its entry.
    FLog.push_back(FName + " hears " + UTF8Encode(AObject->ClassName()));
    // Calling an empty std::function would throw std::bad_function_call, and listeners made
    // without a callback have an empty one.
    if (FOnRemoving) FOnRemoving(AObject);
  }

 private:
  TLog& FLog;
  std::string FName;
  std::function<void(TObject*)> FOnRemoving;
};
ZRL_IMPLEMENT_CLASS(TRemoveListener, IZRLObjectRemoveNotify)

class TPlainObject : public TObject {
  // Has neither links support nor the component free notification, which makes it the object the
  // registry must turn down.
  ZRL_CLASS(TPlainObject, TObject)
};
ZRL_IMPLEMENT_CLASS(TPlainObject)

std::string ShapeOf(TObject* AObject) {
  // The IRef keeps a counted extension alive while its name is read. The object itself is not
  // asked: a TShapeComponent without links gives "none" although it implements IShape.
  IRef<IShape> shape = TZRLObjectLinks::GetExtension<IShape>(AObject);
  return shape ? shape->ShapeName() : "none";
}
}  // namespace

TEST(ObjectLinks, WeakReferenceIsClearedWhenTheObjectGoes) {
  // A library component releases itself; a plain component is watched through a free notification.
  TZRLWeak<TComponent> libraryField;
  TZRLWeak<TComponent> plainField;
  // Shares its target with plainField, so freeing one component has to clear two separate
  // registrations.
  TZRLWeak<TComponent> secondPlainField;
  auto* library = Construct<TZRLComponent>(nullptr);
  auto* plain = Construct<TComponent>(nullptr);
  libraryField = library;
  plainField = plain;
  secondPlainField = plain;
  EXPECT_EQ(libraryField.get(), library);
  EXPECT_EQ(plainField.get(), plain);

  Free(library);
  EXPECT_EQ(libraryField.get(), nullptr);
  Free(plain);
  EXPECT_EQ(plainField.get(), nullptr);
  EXPECT_EQ(secondPlainField.get(), nullptr);

  {  // deleted without Free
    // Destroyed by the closing brace, so the release has to come from the destructor path and not
    // from Free.
    TZRLComponent onStack(nullptr);
    libraryField = &onStack;
  }
  EXPECT_EQ(libraryField.get(), nullptr);
}

// A weak field given another object, or nothing, no longer hears of the first one.
TEST(ObjectLinks, ReassignedWeakReferenceLeavesTheOldObject) {
  TOwned<TZRLComponent> component = MakeOwned<TZRLComponent>(nullptr);
  TZRLComponent other(nullptr);
  TZRLWeak<TZRLComponent> field = component.get();
  // Must withdraw the registration with the first component. If it stayed, the reset below would
  // clear a field that by then points at other.
  field = &other;
  component.reset();
  EXPECT_EQ(field.get(), &other);
  // Assigning null withdraws the registration too, which leaves the reset after it with nothing to
  // undo.
  field = nullptr;
  field.reset();  // holding nothing: nothing happens
  EXPECT_FALSE(field);
}

// The holder may go first: the object's release must not write into a field that is gone (the raw
// registration did), and copies and moves keep registrations of their own.
TEST(ObjectLinks, WeakReferenceMayGoBeforeItsObject) {
  TOwned<TZRLComponent> component = MakeOwned<TZRLComponent>(nullptr);
  // Held on the heap so that the weak field can be destroyed while the component it watches is
  // still alive.
  auto holder = std::make_unique<TZRLWeak<TZRLComponent>>(component.get());
  TZRLWeak<TZRLComponent> copy = *holder;
  std::vector<TZRLWeak<TZRLComponent>> moved;
  moved.push_back(copy);
  // Moving must empty the source and register the new place: the registry has to write to the
  // element in the vector, not to this local.
  TZRLWeak<TZRLComponent> source = component.get();
  moved.push_back(std::move(source));
  EXPECT_FALSE(source);
  // Brings the vector to ten elements. Growth changes the address of elements already registered,
  // so registrations must follow them; a stale one would make the release write into the old
  // buffer.
  for (int32_t i = 0; i < 8; ++i) moved.push_back(moved.front());  // the vector moves them as it grows
  // Ends one registration among many for the same component. The copy was made from this holder
  // but must not depend on it.
  holder.reset();
  EXPECT_EQ(copy.get(), component.get());

  // One release now has to reach the copy and all ten vector elements at their present addresses.
  component.reset();
  EXPECT_FALSE(copy);
  for (const TZRLWeak<TZRLComponent>& weak : moved) EXPECT_FALSE(weak);
}

TEST(ObjectLinks, ObjectThatCannotReleaseItsLinksIsRefused) {
  TOwned<TPlainObject> plain = MakeOwned<TPlainObject>();
  TOwned<TZRLComponent> component = MakeOwned<TZRLComponent>(nullptr);
  // Typed as TObject so that the same field can be offered both a supported and an unsupported
  // object.
  TZRLWeak<TObject> field = component.get();
  // The refusal has to come before the old link is dropped. Otherwise the field would end up
  // empty, or still pointing at the component with no registration to clear it.
  ExpectRaises<Exception>([&] { field = plain.get(); }, u"Object must implement the IZRLObjectLinksSupport interface");
  EXPECT_EQ(field.get(), component.get());  // unchanged, and still registered
  // An unchanged pointer alone would not prove that the registration survived; being cleared by
  // this release does.
  component.reset();
  EXPECT_FALSE(field);
  TLog log;
  // The extension exists just for this call, so its reference count falls to zero once the refusal
  // has unwound the argument.
  EXPECT_THROW(TZRLObjectLinks::RegisterExtension(plain.get(), MakeCounted<TShapeExtension, IInterface>(log, "x")), Exception);
  EXPECT_EQ(log, (TLog{"free x"}));  // the refused extension was not kept
}

TEST(ObjectLinks, RemoveListenersAreCalledNewestFirst) {
  TLog log;
  TOwned<TZRLComponent> first = MakeOwned<TZRLComponent>(nullptr);
  TOwned<TZRLComponent> second = MakeOwned<TZRLComponent>(nullptr);
  // The test keeps its own references to both listeners, because they are registered with two
  // objects and b is registered again later.
  IRef<IZRLObjectRemoveNotify> a = MakeCounted<TRemoveListener, IZRLObjectRemoveNotify>(log, "a");
  IRef<IZRLObjectRemoveNotify> b = MakeCounted<TRemoveListener, IZRLObjectRemoveNotify>(log, "b");
  TZRLObjectLinks::RegisterRemoveListener(first.get(), a);
  TZRLObjectLinks::RegisterRemoveListener(first.get(), b);
  TZRLObjectLinks::RegisterRemoveListener(second.get(), a);
  TZRLObjectLinks::RegisterRemoveListener(second.get(), b);

  // A null object widens the removal to all objects, so after this both first and second are left
  // with listener a alone.
  TZRLObjectLinks::UnregisterRemoveListener(b.get(), nullptr);  // from every object
  TZRLObjectLinks::UnregisterRemoveListener(b.get(), nullptr);  // no longer anywhere: nothing
  first.reset();
  EXPECT_EQ(log, (TLog{"a hears TZRLComponent"}));

  log.clear();
  // Registering again puts b after a in the order of second, whatever its earlier place was.
  // Newest first then gives b, a.
  TZRLObjectLinks::RegisterRemoveListener(second.get(), b);
  second.reset();
  EXPECT_EQ(log, (TLog{"b hears TZRLComponent", "a hears TZRLComponent"}));
}

// Listeners run newest first, here c, b, a. The exception from c is kept while the others are
// still called, the later one from b is dropped, and the kept one is raised once the fields are
// cleared and the extensions freed.
TEST(ObjectLinks, RaisingListenerDoesNotStopTheRelease) {
  TLog log;
  TOwned<TZRLComponent> component = MakeOwned<TZRLComponent>(nullptr);
  TZRLWeak<TComponent> field = component.get();
  // The registry receives the sole reference, so "free ext" in the log shows when the extensions
  // are dropped: after the last listener has been called.
  TZRLObjectLinks::RegisterExtension(component.get(), MakeCounted<TShapeExtension, IInterface>(log, "ext"));
  TZRLObjectLinks::RegisterRemoveListener(component.get(), MakeCounted<TRemoveListener, IZRLObjectRemoveNotify>(log, "a"));
  TZRLObjectLinks::RegisterRemoveListener(
      component.get(), MakeCounted<TRemoveListener, IZRLObjectRemoveNotify>(log, "b", [](TObject*) { throw Exception(u"b failed"); }));
  TZRLObjectLinks::RegisterRemoveListener(
      component.get(), MakeCounted<TRemoveListener, IZRLObjectRemoveNotify>(log, "c", [](TObject*) { throw Exception(u"c failed"); }));

  try {
    // Called directly instead of through Free, so the component is still alive afterwards and its
    // links can be examined apart from its destruction.
    TZRLObjectLinks::Release(component.get());
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"c failed");  // the first one raised
  }
  // Weak fields must be cleared even when listeners raise, since nothing would come back later to
  // do it.
  EXPECT_FALSE(field);
  EXPECT_EQ(log, (TLog{"c hears TZRLComponent", "b hears TZRLComponent", "a hears TZRLComponent", "free ext"}));

  log.clear();
  // Destroying the component releases it a second time. Listeners left registered would be heard
  // again here, and b and c would raise again.
  component.reset();  // the links are gone: nothing more happens
  EXPECT_TRUE(log.empty());
}

TEST(ObjectLinks, ListenerMayUseTheRegistryWhileTheObjectIsReleased) {
  TLog log;
  // Outlives the component under release, so the field set by the callback has a live target to
  // point at.
  TOwned<TZRLComponent> witness = MakeOwned<TZRLComponent>(nullptr);
  TZRLWeak<TComponent> field;
  TOwned<TZRLComponent> component = MakeOwned<TZRLComponent>(nullptr);
  // The callback adds a link for another object in the middle of a release. The registry therefore
  // has to tolerate changes to its own data while it is calling listeners.
  TZRLObjectLinks::RegisterRemoveListener(component.get(), MakeCounted<TRemoveListener, IZRLObjectRemoveNotify>(
                                                               log, "a", [&](TObject*) { field = witness.get(); }));
  component.reset();
  EXPECT_EQ(field.get(), witness.get());
  // Shows that the registration made inside the callback is a full one: the field is cleared like
  // any other.
  witness.reset();
  EXPECT_FALSE(field);
}

TEST(ObjectLinks, ExtensionsComeBeforeBridgesAndTheNewestWins) {
  TLog log;
  TOwned<TZRLComponent> host = MakeOwned<TZRLComponent>(nullptr);
  TOwned<TShapeComponent> square = MakeOwned<TShapeComponent>("square");
  TOwned<TShapeComponent> circle = MakeOwned<TShapeComponent>("circle");
  EXPECT_EQ(ShapeOf(host.get()), "none");

  // Two bridges from one host make the order matter: the later one, circle, is asked first.
  TZRLObjectLinks::RegisterBridge(host.get(), square.get());
  TZRLObjectLinks::RegisterBridge(host.get(), circle.get());
  EXPECT_EQ(ShapeOf(host.get()), "circle");  // the bridge made last

  IRef<IShape> olderRef = MakeCounted<TShapeExtension, IShape>(log, "older");
  IRef<IShape> newerRef = MakeCounted<TShapeExtension, IShape>(log, "newer");
  // Raw pointers are taken because the references are given up below. They stay valid just as long
  // as the links hold the extensions, and serve to name them when unregistering.
  IShape* older = olderRef.get();
  IShape* newer = newerRef.get();
  TZRLObjectLinks::RegisterExtension(host.get(), older);
  TZRLObjectLinks::RegisterExtension(host.get(), newer);
  // From here on, unregistering an extension destroys it, which is what lets the log show that the
  // link owned it.
  olderRef.reset();  // the links hold the only references
  newerRef.reset();
  EXPECT_EQ(ShapeOf(host.get()), "newer");
  // Drops the last reference, so newer dangles after this call. The lookup then falls back to
  // older, and to the bridges once that is gone too.
  TZRLObjectLinks::UnregisterExtension(host.get(), static_cast<IShape*>(newer));
  EXPECT_EQ(log, (TLog{"free newer"}));
  EXPECT_EQ(ShapeOf(host.get()), "older");
  TZRLObjectLinks::UnregisterExtension(host.get(), static_cast<IShape*>(older));
  EXPECT_EQ(ShapeOf(host.get()), "circle");

  // A bridged object's own extensions do not count for the host.
  TZRLObjectLinks::UnregisterBridge(host.get(), circle.get());
  // Gives square an extension of its own. The host must still get "square", the bridged object's
  // own answer, while a direct lookup on square gets "inner".
  TZRLObjectLinks::RegisterExtension(square.get(), MakeCounted<TShapeExtension, IInterface>(log, "inner"));
  EXPECT_EQ(ShapeOf(host.get()), "square");
  TZRLObjectLinks::UnregisterBridge(host.get(), square.get());
  EXPECT_EQ(ShapeOf(host.get()), "none");
  EXPECT_EQ(ShapeOf(square.get()), "inner");
  // Circle has lost its bridge to the host and never had an extension, so nothing is left to
  // answer for it.
  EXPECT_EQ(ShapeOf(circle.get()), "none");
}

TEST(ObjectLinks, ReleasingOneSideOfABridgeLeavesTheOtherRegistered) {
  TLog log;
  TOwned<TZRLComponent> host = MakeOwned<TZRLComponent>(nullptr);
  TOwned<TShapeComponent> square = MakeOwned<TShapeComponent>("square");
  TZRLObjectLinks::RegisterBridge(host.get(), square.get());
  TZRLObjectLinks::RegisterRemoveListener(host.get(), MakeCounted<TRemoveListener, IZRLObjectRemoveNotify>(log, "a"));
  EXPECT_EQ(ShapeOf(host.get()), "square");

  // Must remove the host's half of the bridge as well. If it stayed, the next lookup on the host
  // would call into a destroyed object.
  square.reset();
  EXPECT_EQ(ShapeOf(host.get()), "none");
  // Losing a bridged partner is not a release of the host, so the host's listener must stay
  // silent.
  EXPECT_TRUE(log.empty());
  host.reset();  // still registered: its listener hears it
  EXPECT_EQ(log, (TLog{"a hears TZRLComponent"}));
}

TEST(ObjectLinks, BridgedObjectsReleasedOnTwoThreadsAtOnce) {
  // Each release edits the other's bridge list; a third thread reads them meanwhile.
  for (int round = 0; round < 200; ++round) {
    // Raw pointers, because ownership passes to the two freeing threads: each object is freed
    // once, by its own thread.
    auto* left = Construct<TShapeComponent>("left");
    auto* right = Construct<TShapeComponent>("right");
    TOwned<TZRLComponent> observer = MakeOwned<TZRLComponent>(nullptr);
    // Links the three objects in a triangle, so both releases have to edit the lists of the other
    // two while the reader walks the observer's.
    TZRLObjectLinks::RegisterBridge(left, right);
    TZRLObjectLinks::RegisterBridge(left, observer.get());
    TZRLObjectLinks::RegisterBridge(right, observer.get());
    // Holds the three threads until the last has arrived, which makes the releases and lookups
    // overlap far more often than thread start-up alone would.
    std::latch start(3);
    std::thread freeLeft([&] {
      start.arrive_and_wait();
      Free(left);
    });
    std::thread freeRight([&] {
      start.arrive_and_wait();
      Free(right);
    });
    std::thread reader([&] {
      start.arrive_and_wait();
      // Asks for what neither answers: an answer from an uncounted object may be freed by the
      // other threads before this one could use it.
      for (int i = 0; i < 20; ++i) EXPECT_FALSE(TZRLObjectLinks::GetExtension<IUnanswered>(observer.get()));
    });
    // The lambdas capture locals of this round by reference, so the threads must have ended before
    // the round does.
    freeLeft.join();
    freeRight.join();
    reader.join();
    // Both partners are gone, so neither bridge may remain in the observer's list, whichever
    // release came first.
    EXPECT_EQ(ShapeOf(observer.get()), "none");
  }
}

namespace {
// Objects that write their destruction into a log.
class TDyingComponent : public TZRLComponent {
  ZRL_CLASS(TDyingComponent, TZRLComponent)

 public:
  TDyingComponent(TComponent* AOwner, TLog& ALog) : TZRLComponent(AOwner), FLog(ALog) {}
  // Expected after the listener's entry: the links are released while the object is still whole,
  // so the listener can still read the derived class name.
  ~TDyingComponent() override { FLog.push_back("free component"); }

 private:
  TLog& FLog;
};
ZRL_IMPLEMENT_CLASS(TDyingComponent)

class TDyingPlainComponent : public TComponent {
  // Derives from TComponent directly, so its links depend on the free notification instead of a
  // release of its own.
  ZRL_CLASS(TDyingPlainComponent, TComponent)

 public:
  TDyingPlainComponent(TComponent* AOwner, TLog& ALog) : TComponent(AOwner), FLog(ALog) {}
  ~TDyingPlainComponent() override { FLog.push_back("free component"); }

 private:
  TLog& FLog;
};
ZRL_IMPLEMENT_CLASS(TDyingPlainComponent)

class TDyingItem : public TZRLCollectionItem {
  ZRL_CLASS(TDyingItem, TZRLCollectionItem)

 public:
  // The collection given here takes the item in, which the cases below rely on when they delete it
  // by index or through the collection.
  TDyingItem(TCollection* ACollection, TLog& ALog) : TZRLCollectionItem(ACollection), FLog(ALog) {}
  ~TDyingItem() override { FLog.push_back("free item"); }

 private:
  TLog& FLog;
};
ZRL_IMPLEMENT_CLASS(TDyingItem)

template <class T>
T* WithFailingListener(T* AObject, TLog& ALog) {
  // The listener always raises. Handing the object back in its own type lets a case create, arm
  // and free it in one expression.
  TZRLObjectLinks::RegisterRemoveListener(
      AObject, MakeCounted<TRemoveListener, IZRLObjectRemoveNotify>(
                   ALog, "listener", [](TObject*) { throw Exception(u"listener failed"); }));
  return AObject;
}

TOwned<TZRLCollection> MakeItemCollection() {
  return MakeOwned<TZRLCollection>(CollectionItemClass<TZRLCollectionItem>());
}
}  // namespace

// Covers seven ways for an object to go. In each, the listener's exception may surface only after
// the destructor has run, so that a raising listener neither keeps the object alive nor leaves it
// in its container.
TEST(ObjectLinks, ObjectWhoseListenerRaisesIsGoneAndTheErrorIsRaisedAfter) {
  struct TCase {
    const char* How;
    // Makes the object with the failing listener, frees it as the case says and checks its container.
    std::function<void(TLog&)> FreeIt;
    TLog Expected;
  };
  const TLog componentGoes{"listener hears TDyingComponent", "free component"};
  const TLog plainComponentGoes{"listener hears TDyingPlainComponent", "free component"};
  const TLog itemGoes{"listener hears TDyingItem", "free item"};
  const TCase cases[] = {
      {"library component", [](TLog& L) { Free(WithFailingListener(Construct<TDyingComponent>(nullptr, L), L)); },
       componentGoes},
      {"plain component", [](TLog& L) { Free(WithFailingListener(Construct<TDyingPlainComponent>(nullptr, L), L)); },
       plainComponentGoes},
      {"library component freed by its owner",
       [](TLog& L) {
         TOwned<TComponent> owner = MakeOwned<TComponent>(nullptr);
         WithFailingListener(Construct<TDyingComponent>(owner.get(), L), L);
         // Freed explicitly so that the exception leaves an ordinary call, and not the holder's
         // destructor at the end of the scope.
         owner.Free();
       },
       componentGoes},
      {"component leaving its owner",
       [](TLog& L) {
         TOwned<TComponent> owner = MakeOwned<TComponent>(nullptr);
         auto* child = WithFailingListener(Construct<TDyingComponent>(owner.get(), L), L);
         // The container can be examined only between the failed free and its own destruction,
         // hence the catch. Rethrowing passes the error on to the check that expects it.
         try {
           Free(child);
         } catch (...) {
           EXPECT_EQ(owner->ComponentCount(), 0);
           throw;
         }
       },
       componentGoes},
      {"item",
       [](TLog& L) {
         TOwned<TZRLCollection> collection = MakeItemCollection();
         auto* item = WithFailingListener(Construct<TDyingItem>(collection.get(), L), L);
         try {
           Free(item);
         } catch (...) {
           EXPECT_EQ(collection->Count(), 0);
           throw;
         }
       },
       itemGoes},
      {"item deleted by index",
       [](TLog& L) {
         TOwned<TZRLCollection> collection = MakeItemCollection();
         WithFailingListener(Construct<TDyingItem>(collection.get(), L), L);
         try {
           // Goes through the collection instead of the item, so the collection must have dropped
           // the entry by the time the error arrives.
           collection->Delete(0);
         } catch (...) {
           EXPECT_EQ(collection->Count(), 0);
           throw;
         }
       },
       itemGoes},
      {"item freed by its collection",
       [](TLog& L) {
         TOwned<TZRLCollection> collection = MakeItemCollection();
         WithFailingListener(Construct<TDyingItem>(collection.get(), L), L);
         collection.Free();
       },
       itemGoes},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.How);
    TLog log;
    ExpectRaises<Exception>([&] { c.FreeIt(log); }, u"listener failed");
    // Compared after the exception was caught, so a missing "free" entry would mean that the error
    // had cut the destruction short.
    EXPECT_EQ(log, c.Expected);
  }
}

namespace {
// An object that can have links and releases none itself: a test stands in for its release.
class TLinkedObject : public TZRLUnknownObject, public virtual IZRLObjectLinksSupport {
  ZRL_CLASS(TLinkedObject, TZRLUnknownObject)
};
}  // namespace
ZRL_IMPLEMENT_CLASS(TLinkedObject, IZRLObjectLinksSupport)

// An object guarded for a moment after its release (a handler's weak guard while it goes) leaves
// nothing behind in the registry: a plain component made at its address later is watched as any
// other, and its weak references are cleared when it goes (they outlived it, pointing at freed
// memory).
TEST(ObjectLinks, AnObjectGuardedAfterItsReleaseLeavesNoLinkForTheNextAtItsAddress) {
  // Large enough for either class and aligned for both, so the two objects made in it are certain
  // to share one address.
  alignas(64) static std::byte storage[std::max(sizeof(TLinkedObject), sizeof(TComponent))];
  auto* linked = new (storage) TLinkedObject();
  // Takes the place of the release this class does not do itself. The guard that follows registers
  // with an already released object, and has to remove its entry again when it goes.
  TZRLObjectLinks::Release(linked);
  { const TZRLWeak<TLinkedObject> alive = linked; }
  // Objects made by placement new are ended by calling the destructor; the storage stays and is
  // used again.
  linked->~TLinkedObject();

  auto* plain = new (storage) TComponent(nullptr);
  // A guard that comes and goes leaves the component as unwatched as it was.
  { const TZRLWeak<TComponent> alive = plain; }
  // With the last weak reference gone the component needs no watching, so the notification flag
  // must be off again.
  EXPECT_FALSE(plain->ComponentState().Contains(csFreeNotification));
  TZRLWeak<TComponent> field = plain;
  // An entry left under this address could make the component look watched already, and then no
  // notification would be requested.
  EXPECT_TRUE(plain->ComponentState().Contains(csFreeNotification));
  plain->~TComponent();  // deleted without Free: it still tells whom it notifies
  EXPECT_EQ(field.get(), nullptr);
}
