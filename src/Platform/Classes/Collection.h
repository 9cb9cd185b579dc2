#pragma once
// TCollection: an owned, ordered list of items of one class. Every added, removed or changed item
// reaches the collection's change hook Update(Item) (nullptr when the whole collection changed),
// except while an update is open.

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
  // Joins ACollection (when given) at its end.
  explicit TCollectionItem(TCollection* ACollection);
  ~TCollectionItem() override;
  // Leaves the collection while the item is whole; the item leaves even when a hook raises, and
  // Free raises that error after.
  void BeforeDestruction() override;

  TCollection* Collection() const noexcept { return FCollection; }
  // Leaves the current collection and joins AValue.
  virtual void SetCollection(TCollection* AValue);
  // A number unique within the collection, never reused.
  int32_t ID() const noexcept { return FID; }
  int32_t Index() const;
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
  int32_t FID = 0;
};

class TCollection : public TPersistent {
  ZRL_CLASS(TCollection, TPersistent)

 public:
  explicit TCollection(TCollectionItemClass AItemClass);
  ~TCollection() override;
  // Frees the items, the last first, while the collection is whole (Notify hears each leave;
  // the change hook is silent). Every item goes; Free raises the first error after.
  void BeforeDestruction() override;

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
  const TCollectionItemClass& ItemClass() const noexcept { return FItemClass; }
  int32_t UpdateCount() const noexcept { return FUpdateCount; }
  // Copies another collection item by item (inside one update).
  void Assign(TPersistent* ASource) override;

 protected:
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
