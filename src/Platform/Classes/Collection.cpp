#include "Platform/Classes/Collection.h"

#include <algorithm>
#include <string>

#include "Platform/Classes/List.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Unicode.h"

ZRL_IMPLEMENT_CLASS(TCollectionItem)
ZRL_IMPLEMENT_CLASS(TCollection)

TCollectionItem::TCollectionItem(TCollection* ACollection) { SetCollection(ACollection); }

TCollectionItem::~TCollectionItem() {
  try {
    SetCollection(nullptr);
  } catch (...) {
    // The collection's hooks may raise, which must not leave a destructor; the item leaves the
    // list all the same.
    if (FCollection) FCollection->UnlinkItem(this);
  }
}

void TCollectionItem::SetCollection(TCollection* AValue) {
  if (FCollection == AValue) return;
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
  AValue = std::clamp(AValue, 0, static_cast<int32_t>(items.size()) - 1);
  items.erase(items.begin() + current);
  items.insert(items.begin() + AValue, this);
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

TCollection::TCollection(TCollectionItemClass AItemClass) : FItemClass(AItemClass) {}

TCollection::~TCollection() {
  FUpdateCount = 1;  // no change reports while the items go
  while (!FItems.empty()) {
    try {
      Free(FItems.back());
    } catch (...) {
      // An item that refuses to go is dropped from the list all the same.
      FItems.back()->FCollection = nullptr;
      FItems.pop_back();
    }
  }
}

TCollectionItem* TCollection::Add() { return FItemClass.Create(this); }

TCollectionItem* TCollection::Insert(int32_t AIndex) {
  TCollectionItem* item = Add();
  item->SetIndex(AIndex);
  return item;
}

void TCollection::Delete(int32_t AIndex) {
  TCollectionItem* item = Items(AIndex);
  Notify(item, cnDeleting);
  Free(item);
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  try {
    while (!FItems.empty()) Free(FItems.back());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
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
  auto* source = dynamic_cast<TCollection*>(ASource);
  if (!source) {
    TPersistent::Assign(ASource);
    return;
  }
  if (source == this) return;  // clearing first would lose the very items to copy
  BeginUpdate();
  try {
    Clear();
    for (TCollectionItem* item : source->FItems) Add()->Assign(item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* AItem) {
  FItems.push_back(AItem);
  AItem->FCollection = this;
  AItem->FID = FNextID++;
  Notify(AItem, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* AItem) {
  Notify(AItem, cnExtracting);
  UnlinkItem(AItem);
  Changed();
}

void TCollection::UnlinkItem(TCollectionItem* AItem) noexcept {
  auto it = std::find(FItems.begin(), FItems.end(), AItem);
  if (it != FItems.end()) FItems.erase(it);
  AItem->FCollection = nullptr;
}
