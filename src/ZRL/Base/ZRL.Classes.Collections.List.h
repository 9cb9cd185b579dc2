#pragma once
// TZRLList<T>: a growable array with a comparer and per-item notifications.
//
// Notifications: with an OnNotify handler (or an owning object list) every item that enters a list is
// reported cnAdded and every item that leaves it cnRemoved (or cnExtracted when it is handed back to the
// caller). Removal reports come after the list is consistent again, so a handler never sees the item
// still inside. Without a handler no notification work is done at all.

#include <algorithm>
#include <climits>
#include <iterator>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/System/Generics.h"
#include "Platform/System/Interfaces.h"
#include "ZRL/Base/ZRL.Classes.Collections.Base.h"

template <class T>
class TZRLList : public TEnumerable<T> {
 public:
  using inherited = TEnumerable<T>;
  ZRL_TEMPLATE_CLASS(TZRLList)

 public:
  using TListItems = std::vector<T>;

  // Lets Sort take a plain function.
  class TCompareProcWrapper : public TComparer<T> {
   public:
    using inherited = TComparer<T>;
    ZRL_TEMPLATE_CLASS(TCompareProcWrapper)

   public:
    explicit TCompareProcWrapper(TZRLListCompareProc<T> AProc) : FProc(std::move(AProc)) {}
    int32_t Compare(const T& ALeft, const T& ARight) override { return FProc(ALeft, ARight); }

   private:
    TZRLListCompareProc<T> FProc;
  };

  TZRLList() : TZRLList(nullptr) {}
  // Without a comparer the list uses the default one of T.
  explicit TZRLList(IRef<IComparer<T>> AComparer)
      : FComparer(AComparer ? std::move(AComparer) : TComparer<T>::Default()), FItemsManager(zrArrayManagerFor<T>()) {}

  // Empties the list first, so that every item is reported (and an owning list frees it).
  void BeforeDestruction() override {
    Clear();
    inherited::BeforeDestruction();
  }

  int32_t Add(T AValue) {
    GrowTo(int64_t{FCount} + 1);
    const int32_t index = FCount;
    Store(index, std::move(AValue));
    return index;
  }

  void Insert(int32_t AIndex, T AValue) {
    if (AIndex < 0 || AIndex > FCount) ZRLCollectionsDetail::RaiseArgumentOutOfRange();
    GrowTo(int64_t{FCount} + 1);
    OpenGap(AIndex, 1);
    Store(AIndex, std::move(AValue));
  }

  void Insert(int32_t AIndex, std::span<const T> AValues) {
    Insert(AIndex, AValues, static_cast<int32_t>(std::min<size_t>(AValues.size(), INT32_MAX)));
  }

  // Inserts the first AValueCount of AValues at AIndex, in their order. AValues may be this list's
  // own items.
  void Insert(int32_t AIndex, std::span<const T> AValues, int32_t AValueCount) {
    if (AIndex < 0 || AIndex > FCount || AValueCount < 0 || static_cast<size_t>(AValueCount) > AValues.size())
      ZRLCollectionsDetail::RaiseArgumentOutOfRange();
    TListItems ownCopies;
    if (IsInStorage(AValues.data())) {
      ownCopies.assign(AValues.begin(), AValues.begin() + AValueCount);  // the storage is about to move
      AValues = ownCopies;
    }
    GrowTo(int64_t{FCount} + AValueCount);
    OpenGap(AIndex, AValueCount);
    std::copy_n(AValues.begin(), AValueCount, FItems.begin() + AIndex);
    FCount += AValueCount;
    if (FNotifications)
      for (int32_t i = 0; i < AValueCount; ++i) Notify(AValues[static_cast<size_t>(i)], cnAdded);
  }

  void AddRange(const TZRLList& ASource) { Insert(FCount, std::span<const T>(ASource.FItems.data(), ASource.FCount)); }

  void Assign(const TZRLList& ASource) {
    if (&ASource == this) return;
    Clear();
    AddRange(ASource);
  }

  void Delete(int32_t AIndex) { DeleteRange(AIndex, 1); }
  void DeleteRange(int32_t AIndex, int32_t ACount) { DoDeleteRange(AIndex, ACount, cnRemoved); }

  // Takes the first item equal to AValue out of the list (reported cnExtracted, so an owning list
  // does not free it) and returns it; the default value when there is none.
  T Extract(const T& AValue) {
    const int32_t index = IndexOf(AValue, TDirection::FromBeginning);
    if (index < 0) return T{};
    T result = FItems[static_cast<size_t>(index)];
    DoDeleteRange(index, 1, cnExtracted);
    return result;
  }

  // Deletes the first item equal to AValue; its index, or -1.
  int32_t Remove(const T& AValue) {
    const int32_t index = IndexOf(AValue, TDirection::FromBeginning);
    if (index >= 0) Delete(index);
    return index;
  }

  void Clear() { SetCapacity(0); }

  // Moves one item to ANewIndex; the items between shift by one towards ACurIndex. Nothing is reported.
  void Move(int32_t ACurIndex, int32_t ANewIndex) {
    if (ACurIndex == ANewIndex) return;
    if (!IsValid(ACurIndex) || !IsValid(ANewIndex)) ZRLCollectionsDetail::RaiseArgumentOutOfRange();
    T item = std::move(FItems[static_cast<size_t>(ACurIndex)]);
    if (ACurIndex < ANewIndex)
      FItemsManager->Move(FItems, ACurIndex + 1, ACurIndex, ANewIndex - ACurIndex);
    else
      FItemsManager->Move(FItems, ANewIndex, ANewIndex + 1, ACurIndex - ANewIndex);
    FItems[static_cast<size_t>(ANewIndex)] = std::move(item);
  }

  // The first index (from either end) whose item compares equal to AValue; -1 when none.
  virtual int32_t IndexOf(const T& AValue, TDirection ADirection = TDirection::FromBeginning) const {
    if (ADirection == TDirection::FromBeginning) {
      for (int32_t i = 0; i < FCount; ++i)
        if (FComparer->Compare(FItems[static_cast<size_t>(i)], AValue) == 0) return i;
    } else {
      for (int32_t i = FCount - 1; i >= 0; --i)
        if (FComparer->Compare(FItems[static_cast<size_t>(i)], AValue) == 0) return i;
    }
    return -1;
  }
  bool Contains(const T& AValue) const { return IndexOf(AValue, TDirection::FromBeginning) >= 0; }
  bool IsValid(int32_t AIndex) const noexcept { return AIndex >= 0 && AIndex < FCount; }

  // On a list sorted by its comparer: True with the lowest index of the items equal to AValue, or
  // False with the index where AValue would keep the order.
  bool BinarySearch(const T& AValue, int32_t& AIndex) const {
    int32_t low = 0;
    int32_t high = FCount - 1;
    bool found = false;
    while (low <= high) {
      const int32_t middle = low + (high - low) / 2;
      const int32_t order = FComparer->Compare(FItems[static_cast<size_t>(middle)], AValue);
      if (order < 0) {
        low = middle + 1;
      } else {
        high = middle - 1;
        if (order == 0) found = true;  // keep looking left for the first equal item
      }
    }
    AIndex = low;
    return found;
  }

  // Sorts in place; equal items may change their order. Nothing is reported.
  void Sort() { Sort(FComparer); }
  void Sort(const IRef<IComparer<T>>& AComparer) {
    if (FCount > 1)
      QuickSort(FItems.data(), 0, FCount - 1, [&](const T& L, const T& R) { return AComparer->Compare(L, R); });
  }
  void Sort(TZRLListCompareProc<T> AProc) {
    Sort(MakeCounted<TCompareProcWrapper, IComparer<T>>(std::move(AProc)));
  }

  // Removes every item equal to the default value, keeping the order of the others. Nothing is reported.
  void Pack() {
    const T empty{};
    int32_t kept = 0;
    for (int32_t i = 0; i < FCount; ++i) {
      if (FComparer->Compare(FItems[static_cast<size_t>(i)], empty) == 0) continue;
      if (kept != i) FItems[static_cast<size_t>(kept)] = std::move(FItems[static_cast<size_t>(i)]);
      ++kept;
    }
    FItemsManager->Finalize(FItems, kept, FCount - kept);
    FCount = kept;
  }

  // Room for ACount more items, exactly (no doubling).
  void EnsureCapacity(int32_t ACount) { ZRLCollectionsDetail::EnsureCapacity(*this, ACount); }

  std::vector<T> ToArray() const override { return TListItems(FItems.begin(), FItems.begin() + FCount); }

  int32_t Count() const noexcept { return FCount; }
  // A smaller count deletes the tail (reported); a larger one adds default items (not reported).
  void SetCount(int32_t AValue) {
    if (AValue < 0) ZRLCollectionsDetail::RaiseArgumentOutOfRange();
    if (AValue > Capacity()) SetCapacity(AValue);
    if (AValue < FCount) DeleteRange(AValue, FCount - AValue);
    FCount = AValue;
  }
  int32_t Capacity() const noexcept { return static_cast<int32_t>(FItems.size()); }
  // Below Count the tail is deleted first (reported); 0 empties the list and frees the storage.
  void SetCapacity(int32_t AValue) {
    if (AValue < FCount) SetCount(AValue);
    if (AValue != Capacity()) Reallocate(AValue);
  }

  const T& GetItem(int32_t AIndex) const {
    if (!IsValid(AIndex)) ZRLCollectionsDetail::RaiseArgumentOutOfRange();
    return FItems[static_cast<size_t>(AIndex)];
  }
  const T& operator[](int32_t AIndex) const { return GetItem(AIndex); }
  // Reports the old item cnRemoved and then the new one cnAdded. Storing the very object a slot
  // already holds is no change: nothing is reported, and an owning list keeps the object.
  void SetItem(int32_t AIndex, T AValue) {
    if (!IsValid(AIndex)) ZRLCollectionsDetail::RaiseArgumentOutOfRange();
    T& slot = FItems[static_cast<size_t>(AIndex)];
    if constexpr (std::is_pointer_v<T>)
      if (slot == AValue) return;
    T old = std::move(slot);  // released only when the list is consistent again
    if (!FNotifications) {
      slot = std::move(AValue);
      return;
    }
    slot = AValue;
    Notify(old, cnRemoved);
    Notify(AValue, cnAdded);
  }
  const T& First() const { return GetItem(0); }
  const T& Last() const { return GetItem(FCount - 1); }
  void SetLast(T AValue) { SetItem(FCount - 1, std::move(AValue)); }
  // The storage itself; its size is the capacity, items live at 0..Count-1.
  const TListItems& List() const noexcept { return FItems; }

  const TCollectionNotifyEvent<T>& OnNotify() const noexcept { return FOnNotify; }
  void SetOnNotify(const TCollectionNotifyEvent<T>& AValue) {
    FOnNotify = AValue;
    UpdateNotificationFlag();
  }

  // for (T item : list): copies of the items from index 0, re-reading Count at every step.
  struct TSentinel {};
  class TIterator {
   public:
    TIterator(const TZRLList* AOwner, int32_t AIndex) : FOwner(AOwner), FIndex(AIndex) {}
    T operator*() const { return FOwner->FItems[static_cast<size_t>(FIndex)]; }
    TIterator& operator++() {
      ++FIndex;
      return *this;
    }
    bool operator==(TSentinel) const { return FIndex >= FOwner->FCount; }

   private:
    const TZRLList* FOwner;
    int32_t FIndex;
  };
  TIterator begin() const { return TIterator(this, 0); }
  TSentinel end() const { return {}; }

 protected:
  TEnumerator<T>* DoGetEnumerator() const override;
  virtual void Notify(const T& AItem, TCollectionNotification AAction) {
    if (FOnNotify.Assigned()) FOnNotify(this, AItem, AAction);
  }
  virtual void UpdateNotificationFlag() { FNotifications = FOnNotify.Assigned(); }
  void SetNotifications(bool AValue) noexcept { FNotifications = AValue; }

 private:
  // Room for ACount items: the exact count for a list without storage, else the capacity doubled
  // until it suffices.
  void GrowTo(int64_t ACount) {
    if (ACount < 0 || ACount > INT32_MAX) ZRLCollectionsDetail::RaiseOutOfMemory();
    const int32_t capacity = Capacity();
    if (ACount <= capacity) return;
    int64_t newCapacity = capacity == 0 ? ACount : capacity;
    while (newCapacity < ACount) newCapacity *= 2;
    if (newCapacity > INT32_MAX) ZRLCollectionsDetail::RaiseOutOfMemory();
    Reallocate(static_cast<int32_t>(newCapacity));
  }

  // New storage of exactly ACapacity slots (ACapacity >= Count); the list is unchanged when it fails.
  void Reallocate(int32_t ACapacity) {
    TListItems items;
    ZRLCollectionsDetail::ReserveOrRaise(items, static_cast<size_t>(ACapacity));
    items.insert(items.end(), std::make_move_iterator(FItems.begin()),
                 std::make_move_iterator(FItems.begin() + FCount));
    items.resize(static_cast<size_t>(ACapacity));
    FItems.swap(items);
  }

  // Shifts the items from AIndex up by ACount and clears the slots they left (room is already made).
  void OpenGap(int32_t AIndex, int32_t ACount) {
    if (AIndex >= FCount) return;
    FItemsManager->Move(FItems, AIndex, AIndex + ACount, FCount - AIndex);
    FItemsManager->Finalize(FItems, AIndex, ACount);
  }

  // Puts AValue into the free slot AIndex, counts it and reports it.
  void Store(int32_t AIndex, T&& AValue) {
    T& slot = FItems[static_cast<size_t>(AIndex)];
    ++FCount;
    if (!FNotifications) {
      slot = std::move(AValue);
      return;
    }
    slot = AValue;
    Notify(AValue, cnAdded);
  }

  bool IsInStorage(const T* AItem) const noexcept {
    const std::less<const T*> before;
    return !FItems.empty() && !before(AItem, FItems.data()) && before(AItem, FItems.data() + FItems.size());
  }

  void DoDeleteRange(int32_t AIndex, int32_t ACount, TCollectionNotification AAction) {
    if (AIndex < 0 || ACount < 0 || int64_t{AIndex} + ACount > FCount) ZRLCollectionsDetail::RaiseArgumentOutOfRange();
    if (ACount == 0) return;
    // The removed items leave the storage before anyone hears of them or they are released, so
    // handlers (and releases that reach back into this list) find the list consistent.
    TListItems removed;
    if (FNotifications || !std::is_trivially_destructible_v<T>) {
      removed.resize(static_cast<size_t>(ACount));
      FItemsManager->Move(FItems, removed, AIndex, 0, ACount);
    }
    const int32_t tail = FCount - AIndex - ACount;
    if (tail > 0) FItemsManager->Move(FItems, AIndex + ACount, AIndex, tail);
    FItemsManager->Finalize(FItems, FCount - ACount, ACount);
    FCount -= ACount;
    if (FNotifications)
      for (const T& item : removed) Notify(item, AAction);
  }

  IRef<IComparer<T>> FComparer;
  int32_t FCount = 0;
  TListItems FItems;  // its size is the capacity
  TZRLArrayManager<T>* FItemsManager;
  TCollectionNotifyEvent<T> FOnNotify;
  bool FNotifications = false;
};

template <class T>
class TZRLListEnumerator : public TEnumerator<T> {
 public:
  using inherited = TEnumerator<T>;
  ZRL_TEMPLATE_CLASS(TZRLListEnumerator)

 public:
  explicit TZRLListEnumerator(const TZRLList<T>* AOwner) : FOwner(AOwner) {}

 protected:
  T DoGetCurrent() override { return FOwner->List()[static_cast<size_t>(FIndex)]; }
  bool DoMoveNext() override { return ++FIndex < FOwner->Count(); }

 private:
  const TZRLList<T>* FOwner;
  int32_t FIndex = -1;
};

template <class T>
TEnumerator<T>* TZRLList<T>::DoGetEnumerator() const {
  return new TZRLListEnumerator<T>(this);
}

class TZRLInterfaceList : public TZRLList<IRef<IInterface>> {
  ZRL_CLASS(TZRLInterfaceList, TZRLList<IRef<IInterface>>)

 public:
  using TZRLList<IRef<IInterface>>::TZRLList;
};

class TZRLVariantList : public TZRLList<Variant> {
  ZRL_CLASS(TZRLVariantList, TZRLList<Variant>)

 public:
  using TZRLList<Variant>::TZRLList;
};

// Compiled once in ZRL.Classes.Collections.Instances.cpp for the element types most code uses.
extern template class TZRLList<int32_t>;
extern template class TZRLList<TObject*>;
extern template class TZRLList<UnicodeString>;
extern template class TZRLList<IRef<IInterface>>;
extern template class TZRLList<TNotifyEvent>;
extern template class TZRLList<Variant>;
