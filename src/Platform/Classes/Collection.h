#pragma once
// TCollection: an owned, ordered list of items of one class. Every added, removed or changed item
// reaches the collection's change hook Update(Item) (nullptr when the whole collection changed),
// except while an update is open; the outermost EndUpdate reports Update(nullptr) once. Notify
// hears each item join (cnAdded), leave (cnExtracting) and, before that, go through Delete
// (cnDeleting).
//
// An item joins its collection once it is whole (in AfterConstruction): the collection hears of
// it as its real class, with the values its constructor set.

#include <vector>

#include "Platform/Classes/Persistent.h"
#include "Platform/System/Generics.h"

class TCollection;
class TCollectionItem;

// The class of a collection's items and how to make one.
struct TCollectionItemClass {
  TClass Class = nullptr;
  TCollectionItem* (*Create)(TCollection* ACollection) = nullptr;
};

class TCollectionItem : public TPersistent {
  ZRL_CLASS(TCollectionItem, TPersistent)

 public:
  // Joins ACollection (when given) at its end once constructed.
  explicit TCollectionItem(TCollection* ACollection) : FJoining(ACollection) {}
  ~TCollectionItem() override;
  // Joins the collection given to the constructor. When that raises, the item leaves it again while
  // it is whole and the error goes on (the object is then deleted).
  void AfterConstruction() override;
  // Leaves the collection while the item is whole; the item leaves even when a hook raises, and
  // Free raises that error after.
  void BeforeDestruction() override;

  TCollection* Collection() const noexcept { return FCollection; }
  // Leaves the current collection and joins AValue. An item that is not of AValue's item class
  // raises EListError and stays where it was.
  virtual void SetCollection(TCollection* AValue);
  // A number unique within the collection, never reused.
  int32_t ID() const noexcept { return FID; }
  int32_t Index() const;
  // Moves the item to AValue (clamped to the list), which the collection hears as Update(nullptr).
  virtual void SetIndex(int32_t AValue);
  virtual UnicodeString DisplayName() const;
  virtual void SetDisplayName(const UnicodeString& AValue);
  UnicodeString GetNamePath() const override;

 protected:
  // Reports a change of this item (or of all items) to the collection's change hook.
  void Changed(bool AAllItems);
  TPersistent* GetOwner() const override;

 private:
  friend class TCollection;
  // The teardown of BeforeDestruction, and of the destructor for an item deleted without Free.
  void LeaveCollection(TReleaseErrors& AErrors);

  TCollection* FCollection = nullptr;
  TCollection* FJoining = nullptr;  // the constructor's collection, until AfterConstruction
  int32_t FID = 0;
};

class TCollection : public TPersistent {
  ZRL_CLASS(TCollection, TPersistent)

 public:
  // The item class may be left empty by a collection that overrides GetItemClass.
  explicit TCollection(TCollectionItemClass AItemClass) : TCollection(nullptr, AItemClass) {}
  // AOwner (not owned) heads the collection's name path.
  TCollection(TPersistent* AOwner, TCollectionItemClass AItemClass) : FOwner(AOwner), FItemClass(AItemClass) {}
  ~TCollection() override;
  // Frees the items, the last first, while the collection is whole (Notify hears each leave;
  // the change hook is silent). Every item goes; Free raises the first error after.
  void BeforeDestruction() override;

  // A new item of the item class, at the end. EInvalidOperation when there is no item class.
  TCollectionItem* Add();
  TCollectionItem* Insert(int32_t AIndex);
  void Delete(int32_t AIndex);
  // Frees every item, inside one update. An item whose release raised is gone all the same and the
  // others still go; an item that refuses to go stops it. The first error is raised at the end.
  void Clear();
  virtual void BeginUpdate();
  virtual void EndUpdate();

  int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size()); }
  // Raises EListError for an index out of range.
  TCollectionItem* Items(int32_t AIndex) const;
  // Items[AIndex].Assign(AValue).
  void SetItem(int32_t AIndex, TCollectionItem* AValue);
  TCollectionItem* FindItemID(int32_t AID) const;
  TCollectionItemClass ItemClass() const { return GetItemClass(); }
  TPersistent* Owner() const noexcept { return FOwner; }
  // The owner's path and the name of the owner's published property that holds the collection
  // ("Grid1.Columns"); the class name without an owner.
  UnicodeString GetNamePath() const override;
  int32_t UpdateCount() const noexcept { return FUpdateCount; }
  // Copies another collection item by item (inside one update).
  void Assign(TPersistent* ASource) override;

 protected:
  // The class of the items Add makes and the collection accepts; the one given to the constructor
  // unless a descendant answers its own.
  virtual TCollectionItemClass GetItemClass() const { return FItemClass; }
  TPersistent* GetOwner() const override { return FOwner; }
  // The change hook: called with the changed item, or nullptr when the collection as a whole changed.
  virtual void Update(TCollectionItem* /*AItem*/) {}
  virtual void Notify(TCollectionItem* /*AItem*/, TCollectionNotification /*AAction*/) {}
  // Reports a change of the whole collection unless an update is open.
  void Changed();

 private:
  friend class TCollectionItem;
  // The teardown of BeforeDestruction, and of the destructor for a collection deleted without Free.
  void TearDown(TReleaseErrors& AErrors);
  // Frees the items, the last first, until none is left or one refuses (it stays listed).
  void FreeItems(TReleaseErrors& AErrors);
  void InsertItem(TCollectionItem* AItem);
  void RemoveItem(TCollectionItem* AItem);
  // Takes AItem out of the list without telling anyone; nothing when it is not listed.
  void UnlinkItem(TCollectionItem* AItem) noexcept;

  TPersistent* FOwner = nullptr;
  TCollectionItemClass FItemClass;
  std::vector<TCollectionItem*> FItems;
  int32_t FUpdateCount = 0;
  int32_t FNextID = 0;
};

// The item class for TCollection's constructor: CollectionItemClass<TMyItem>().
template <class T>
TCollectionItemClass CollectionItemClass() {
  return {T::StaticClass(), [](TCollection* ACollection) -> TCollectionItem* { return Construct<T>(ACollection); }};
}
