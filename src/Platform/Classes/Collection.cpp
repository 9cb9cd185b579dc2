/*
 * Keeps a collection and its items linked from both sides: the list holds the item and the item
 * points back to its collection. Joining and leaving go through SetCollection, which calls
 * InsertItem and RemoveItem; UnlinkItem is the silent last resort when a hook raises. Changes
 * reach Update only while FUpdateCount is zero, and teardown gathers errors in TReleaseErrors so
 * that one failure does not leave links behind.
 */
#include "Platform/Classes/Collection.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Platform/Classes/List.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Unicode.h"

ZRL_IMPLEMENT_CLASS(TCollectionItem)
ZRL_IMPLEMENT_CLASS(TCollection)

TCollectionItem::~TCollectionItem() {
  // Only for an item deleted without Free; the collection then hears of the TCollectionItem part.
  TReleaseErrors errors;
  LeaveCollection(errors);
  errors.Report();
}

void TCollectionItem::AfterConstruction() {
  inherited::AfterConstruction();
  // Joining waits until construction is complete, so the collection's hooks meet a whole object.
  // The exchange clears the request, so it is honoured once.
  TCollection* collection = std::exchange(FJoining, nullptr);
  if (!collection) return;
  try {
    SetCollection(collection);
  } catch (...) {
    // InsertItem links the item before it calls Notify and Update, so a raise there leaves it
    // listed. It must come out before the exception goes on, or the list would keep a pointer to a
    // failed object.
    TReleaseErrors errors;
    LeaveCollection(errors);
    errors.Report();
    throw;
  }
}

void TCollectionItem::BeforeDestruction() {
  TReleaseErrors errors;
  LeaveCollection(errors);
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TCollectionItem::LeaveCollection(TReleaseErrors& AErrors) {
  AErrors.Run([this] { SetCollection(nullptr); });
  // A hook raised before the item was out of the list.
  if (FCollection) FCollection->UnlinkItem(this);
}

void TCollectionItem::SetCollection(TCollection* AValue) {
  if (FCollection == AValue) return;
  if (AValue) {
    // Checked before the old collection is left, so a refused item stays where it was.
    const TClass itemClass = AValue->GetItemClass().Class;
    if (!itemClass || !InheritsFrom(itemClass))
      throw EListError(u"A " + ClassName() + u" cannot be an item of a " + AValue->ClassName());
  }
  if (FCollection) FCollection->RemoveItem(this);
  if (AValue) AValue->InsertItem(this);
}

int32_t TCollectionItem::Index() const {
  if (!FCollection) return -1;
  const auto& items = FCollection->FItems;
  return static_cast<int32_t>(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::SetIndex(int32_t AValue) {
  const int32_t current = Index();
  if (current < 0 || current == AValue) return;
  auto& items = FCollection->FItems;
  // The index is the final position, counted after the removal. With A B C D, moving A to 2 leaves
  // B C D and then gives B C A D; an index of 9 becomes 3, which appends.
  AValue = std::clamp(AValue, 0, static_cast<int32_t>(items.size()) - 1);
  items.erase(items.begin() + current);
  items.insert(items.begin() + AValue, this);
  // The items between the two positions have new indexes too, so the whole collection is reported.
  Changed(true);
}

UnicodeString TCollectionItem::DisplayName() const { return ClassName(); }

void TCollectionItem::SetDisplayName(const UnicodeString& /*AValue*/) { Changed(false); }

UnicodeString TCollectionItem::GetNamePath() const {
  if (!FCollection) return ClassName();
  return FCollection->GetNamePath() + u"[" + IntToStr(Index()) + u"]";
}

void TCollectionItem::Changed(bool AAllItems) {
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AAllItems ? nullptr : this);
}

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

TCollection::~TCollection() {
  // Only for a collection deleted without Free.
  TReleaseErrors errors;
  TearDown(errors);
  errors.Report();
}

void TCollection::BeforeDestruction() {
  TReleaseErrors errors;
  TearDown(errors);
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TCollection::TearDown(TReleaseErrors& AErrors) {
  // The count is not lowered again. The destructor repeats the teardown after BeforeDestruction
  // and then finds an empty list.
  ++FUpdateCount;  // no change reports while the items go
  for (;;) {
    FreeItems(AErrors);
    if (FItems.empty()) break;
    // An item that refuses to go cannot stay in a collection that goes.
    UnlinkItem(FItems.back());
  }
}

void TCollection::FreeItems(TReleaseErrors& AErrors) {
  // The loop relies on each freed item taking itself out of FItems through its BeforeDestruction.
  // Going from the back spares the vector from shifting the rest.
  AErrors.Run([&] {
    while (!FItems.empty()) AErrors.Free(FItems.back());
  });
}

TCollectionItem* TCollection::Add() {
  const TCollectionItemClass itemClass = GetItemClass();
  if (!itemClass.Create) throw EInvalidOperation(ClassName() + u" has no item class");
  return itemClass.Create(this);
}

TCollectionItem* TCollection::Insert(int32_t AIndex) {
  TCollectionItem* item = Add();
  // The new item joins at the end and is then moved, so cnAdded is sent before it has its final
  // index. SetIndex clamps an index out of range.
  item->SetIndex(AIndex);
  return item;
}

void TCollection::Delete(int32_t AIndex) {
  TCollectionItem* item = Items(AIndex);
  // Sent while the item is still listed; freeing it then sends cnExtracting from RemoveItem. Clear
  // sends only the latter.
  Notify(item, cnDeleting);
  Free(item);
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  TReleaseErrors errors;
  FreeItems(errors);
  // Runs even when freeing failed, so the update count is balanced before the gathered errors are
  // raised.
  errors.Run([this] { EndUpdate(); });
  errors.Raise();
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
  // Of nested updates only the outermost reports, once for all the changes made inside.
  --FUpdateCount;
  Changed();
}

TCollectionItem* TCollection::Items(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return FItems[static_cast<size_t>(AIndex)];
}

void TCollection::SetItem(int32_t AIndex, TCollectionItem* AValue) { Items(AIndex)->Assign(AValue); }

TCollectionItem* TCollection::FindItemID(int32_t AID) const {
  for (TCollectionItem* item : FItems)
    if (item->FID == AID) return item;
  return nullptr;
}

void TCollection::Assign(TPersistent* ASource) {
  auto* source = Cast<TCollection>(ASource);
  if (!source) {
    TPersistent::Assign(ASource);
    return;
  }
  if (source == this) return;  // clearing first would lose the very items to copy
  BeginUpdate();
  try {
    Clear();
    // The copies are of this collection's item class, whatever the source's is. If one fails,
    // those already added stay and the old items are gone.
    for (TCollectionItem* item : source->FItems) Add()->Assign(item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

UnicodeString TCollection::GetNamePath() const {
  if (!FOwner) return ClassName();
  const UnicodeString ownerPath = FOwner->GetNamePath();
  if (ownerPath.empty()) return ClassName();
  // The owner's published property that holds this collection names it.
  for (PPropInfo info : GetPropList(FOwner))
    if (info->PropType->Kind == tkClass && info->IsReadable() && GetObjectProp(FOwner, info) == this)
      return ownerPath + u"." + info->Name;
  // No readable published property of the owner holds this collection, so the class name stands in
  // for the property's name.
  return ownerPath + u"." + ClassName();
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* AItem) {
  FItems.push_back(AItem);
  AItem->FCollection = this;
  // IDs count upwards and are not given again after a removal, so unlike an index an ID keeps
  // naming the same item. All links are set before Notify, so a hook can use them.
  AItem->FID = FNextID++;
  Notify(AItem, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* AItem) {
  // The hook runs while the item still has its collection and index; if it raises, the item stays
  // linked.
  Notify(AItem, cnExtracting);
  UnlinkItem(AItem);
  Changed();
}

void TCollection::UnlinkItem(TCollectionItem* AItem) noexcept {
  auto it = std::find(FItems.begin(), FItems.end(), AItem);
  if (it != FItems.end()) FItems.erase(it);
  AItem->FCollection = nullptr;
}
