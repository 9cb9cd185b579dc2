#pragma once
// The library's containers, which every part of the program instantiates for its own items:
//   TZRLList<T>, TZRLObjectList<T>   growable arrays with a comparer and per-item notifications; the
//                                     object list can own (free) its items;
//   TZRLList<>, TZRLObjectList<>      the older untyped lists over the platform's TList, with a change
//                                     event and an owning mode;
//   TZRLListenerList                  observer interfaces, called back under a lock;
//   TZRLThreadList<T>                 a TZRLList<T> behind a read-write lock.
//
// Notifications: with an OnNotify handler (or an owning object list) every item that enters a list is
// reported cnAdded and every item that leaves it cnRemoved (or cnExtracted when it is handed back to the
// caller). Removal reports come after the list is consistent again, so a handler never sees the item
// still inside. Without a handler no notification work is done at all.

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/Classes/List.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Generics.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/SyncObjs.h"
#include "ZRL/Base/ZRL.Threading.h"

namespace ZRLCollectionsDetail {
// EArgumentOutOfRangeException "Argument out of range".
[[noreturn]] void RaiseArgumentOutOfRange();
// EOutOfMemory "Out of memory".
[[noreturn]] void RaiseOutOfMemory();
}  // namespace ZRLCollectionsDetail

// Moves and clears ranges of a list's storage.
template <class T>
class TZRLArrayManager : public TObject {
 public:
  using inherited = TObject;
  ZRL_TEMPLATE_CLASS(TZRLArrayManager)

 public:
  // Moves ACount items inside one array; the ranges may overlap.
  virtual void Move(std::vector<T>& AArray, int32_t AFromIndex, int32_t AToIndex, int32_t ACount) = 0;
  // Moves ACount items from one array into another.
  virtual void Move(std::vector<T>& AFromArray, std::vector<T>& AToArray, int32_t AFromIndex, int32_t AToIndex,
                    int32_t ACount) = 0;
  // Resets ACount slots to the default value, releasing what they held.
  virtual void Finalize(std::vector<T>& AArray, int32_t AIndex, int32_t ACount) = 0;
};

// For element types that are plain bytes (numbers, pointers, records of them): one memory move.
template <class T>
class TZRLMoveArrayManager final : public TZRLArrayManager<T> {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  using inherited = TZRLArrayManager<T>;
  ZRL_TEMPLATE_CLASS(TZRLMoveArrayManager)

 public:
  void Move(std::vector<T>& AArray, int32_t AFromIndex, int32_t AToIndex, int32_t ACount) override {
    MoveBytes(AArray.data() + AFromIndex, AArray.data() + AToIndex, ACount);
  }
  void Move(std::vector<T>& AFromArray, std::vector<T>& AToArray, int32_t AFromIndex, int32_t AToIndex,
            int32_t ACount) override {
    MoveBytes(AFromArray.data() + AFromIndex, AToArray.data() + AToIndex, ACount);
  }
  void Finalize(std::vector<T>& AArray, int32_t AIndex, int32_t ACount) override {
    if (ACount > 0) std::fill_n(AArray.data() + AIndex, ACount, T{});
  }

 private:
  // The byte count can pass 2 GiB for large lists, so this is memmove itself rather than zrFastMove.
  static void MoveBytes(const T* ASource, T* ADest, int32_t ACount) {
    if (ACount > 0 && ASource != ADest)
      std::memmove(static_cast<void*>(ADest), static_cast<const void*>(ASource), static_cast<size_t>(ACount) * sizeof(T));
  }
};

// For element types that own something (strings, interfaces, variants, vectors): moves by assignment,
// in the direction that never overwrites an item before it has been moved.
template <class T>
class TZRLManagedArrayManager final : public TZRLArrayManager<T> {
 public:
  using inherited = TZRLArrayManager<T>;
  ZRL_TEMPLATE_CLASS(TZRLManagedArrayManager)

 public:
  void Move(std::vector<T>& AArray, int32_t AFromIndex, int32_t AToIndex, int32_t ACount) override {
    if (ACount <= 0 || AFromIndex == AToIndex) return;
    T* items = AArray.data();
    if (AFromIndex < AToIndex)
      std::move_backward(items + AFromIndex, items + AFromIndex + ACount, items + AToIndex + ACount);
    else
      std::move(items + AFromIndex, items + AFromIndex + ACount, items + AToIndex);
  }
  void Move(std::vector<T>& AFromArray, std::vector<T>& AToArray, int32_t AFromIndex, int32_t AToIndex,
            int32_t ACount) override {
    if (ACount > 0) std::move(AFromArray.data() + AFromIndex, AFromArray.data() + AFromIndex + ACount, AToArray.data() + AToIndex);
  }
  void Finalize(std::vector<T>& AArray, int32_t AIndex, int32_t ACount) override {
    if (ACount > 0) std::fill_n(AArray.data() + AIndex, ACount, T{});
  }
};

// The manager for T. Managers keep no state, so every list of one element type shares one.
template <class T>
TZRLArrayManager<T>* zrArrayManagerFor() {
  using TManager =
      std::conditional_t<std::is_trivially_copyable_v<T>, TZRLMoveArrayManager<T>, TZRLManagedArrayManager<T>>;
  static auto* const manager = new TManager();  // lives as long as the program
  return manager;
}

template <class T>
using TZRLListCompareProc = std::function<int32_t(const T& Left, const T& Right)>;

template <class T = void>
class TZRLList;
template <class T = void>
class TZRLObjectList;
template <class T>
class TZRLListEnumerator;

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
    Sort(IRef<IComparer<T>>(Construct<TCompareProcWrapper>(std::move(AProc))));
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
  void EnsureCapacity(int32_t ACount) {
    const int64_t needed = int64_t{FCount} + ACount;
    if (needed > INT32_MAX) ZRLCollectionsDetail::RaiseOutOfMemory();
    if (needed > Capacity()) SetCapacity(static_cast<int32_t>(needed));
  }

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
    try {
      items.reserve(static_cast<size_t>(ACapacity));
    } catch (const std::bad_alloc&) {
      ZRLCollectionsDetail::RaiseOutOfMemory();
    } catch (const std::length_error&) {
      ZRLCollectionsDetail::RaiseOutOfMemory();
    }
    items.insert(items.end(), std::make_move_iterator(FItems.begin()), std::make_move_iterator(FItems.begin() + FCount));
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

// A list of objects that frees the items leaving it with cnRemoved when it owns them (after OnNotify
// has seen them); extracted items go to the caller unfreed.
template <class T>
class TZRLObjectList : public TZRLList<T*> {
 public:
  using inherited = TZRLList<T*>;
  ZRL_TEMPLATE_CLASS(TZRLObjectList)

 public:
  explicit TZRLObjectList(bool AOwnsObjects = true) : TZRLObjectList(nullptr, AOwnsObjects) {}
  explicit TZRLObjectList(IRef<IComparer<T*>> AComparer, bool AOwnsObjects = true)
      : inherited(std::move(AComparer)), FOwnsObjects(AOwnsObjects) {
    UpdateNotificationFlag();
  }
  // Freed without Free (a list held by value): the objects still owned go too, without notifications.
  ~TZRLObjectList() override {
    if (FOwnsObjects)
      for (T* item : *this) try {
          ::Free(item);
        } catch (...) {
        }
  }

  bool OwnsObjects() const noexcept { return FOwnsObjects; }
  void SetOwnsObjects(bool AValue) {
    FOwnsObjects = AValue;
    UpdateNotificationFlag();
  }

 protected:
  void Notify(T* const& AItem, TCollectionNotification AAction) override {
    inherited::Notify(AItem, AAction);
    if (FOwnsObjects && AAction == cnRemoved) ::Free(AItem);
  }
  void UpdateNotificationFlag() override {
    inherited::UpdateNotificationFlag();
    if (FOwnsObjects) this->SetNotifications(true);
  }

 private:
  bool FOwnsObjects;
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

// The untyped list: the platform's TList with OnChanged after every reported change, exchange and
// ChangePlace. Index errors are TList's EListError.
template <>
class TZRLList<void> : public TList {
  ZRL_CLASS(TZRLList, TList)

 public:
  const TNotifyEvent& OnChanged() const noexcept { return FOnChanged; }
  void SetOnChanged(const TNotifyEvent& AValue) { FOnChanged = AValue; }

  void Exchange(int32_t AIndex1, int32_t AIndex2);
  // Moves the item at AOldIndex to ANewIndex (the items between shift towards AOldIndex) and fires
  // OnChanged, also when both are equal. False, and nothing done, when either index is invalid.
  bool ChangePlace(int32_t AOldIndex, int32_t ANewIndex);
  bool Contains(void* AItem) const { return IndexOf(AItem) >= 0; }
  // Room for ACount more items.
  void EnsureCapacity(int32_t ACount);
  bool IsValid(int32_t AIndex) const noexcept { return AIndex >= 0 && AIndex < Count(); }

 protected:
  void Notify(void* APtr, TListNotification AAction) override;
  void DoChanged() {
    if (FOnChanged.Assigned()) FOnChanged(this);
  }

 private:
  TNotifyEvent FOnChanged;
};

// The untyped object list: frees deleted objects when it owns them, before OnChanged fires.
template <>
class TZRLObjectList<void> : public TZRLList<void> {
  ZRL_CLASS(TZRLObjectList, TZRLList<void>)

 public:
  explicit TZRLObjectList(bool AOwnsObjects = true) : FOwnsObjects(AOwnsObjects) {}
  // Freed without Free (a list held by value): the objects still owned go too, without notifications.
  ~TZRLObjectList() override;

  int32_t Add(TObject* AObject) { return TList::Add(AObject); }
  void Insert(int32_t AIndex, TObject* AObject) { TList::Insert(AIndex, AObject); }
  int32_t Remove(TObject* AObject) { return TList::Remove(AObject); }
  // Takes the object out without freeing it; nullptr for an invalid index.
  TObject* Extract(int32_t AIndex);
  TObject* Extract(TObject* AItem) { return Extract(IndexOf(AItem)); }
  TObject* First() const { return GetItem(0); }
  TObject* Last() const { return GetItem(Count() - 1); }
  TObject* GetItem(int32_t AIndex) const { return static_cast<TObject*>(Get(AIndex)); }
  void SetItem(int32_t AIndex, TObject* AObject) { Put(AIndex, AObject); }
  TObject* operator[](int32_t AIndex) const { return GetItem(AIndex); }

  bool OwnsObjects() const noexcept { return FOwnsObjects; }
  void SetOwnsObjects(bool AValue) noexcept { FOwnsObjects = AValue; }

 protected:
  void Notify(void* APtr, TListNotification AAction) override;

 private:
  bool FOwnsObjects;
};

// Observer interfaces, called back under a lock and typed by the interface each caller wants.
// Listeners may add and remove listeners (also themselves) from inside a callback on the same thread.
template <class T>
using TZRLListenerListEnumProc = std::function<void(T* AListener)>;

class TZRLListenerList : public TObject {
  ZRL_CLASS(TZRLListenerList, TObject)

 public:
  explicit TZRLListenerList(int32_t AInitialCapacity = 0);
  // Fires no OnChange; the listeners are released.
  ~TZRLListenerList() override;

  // Appends AListener, also when it is already there (it is then called twice).
  void Add(const IRef<IInterface>& AListener);
  // Removes the first occurrence of AListener; OnChange fires when there was one.
  void Remove(IInterface* AListener);
  // As Remove; nothing when AList is nullptr, so owners may call it on a list they already freed.
  static void Remove(TZRLListenerList* AList, IInterface* AListener) {
    if (AList) AList->Remove(AListener);
  }
  // Releases every listener; OnChange fires once when there were any.
  void Clear();
  // True when some listener answers AIID.
  bool Contains(const TGUID& AIID);

  // Calls AProc for every listener.
  void Enum(const TZRLListenerListEnumProc<IInterface>& AProc) { Enum<IInterface>(AProc); }
  // Calls AProc for every listener that answers T, with that interface. The lock is held throughout.
  // A listener that removes itself during its call does not make the next one be skipped; one added
  // during the run is called in the same run.
  template <class T>
  void Enum(const TZRLListenerListEnumProc<T>& AProc);

  // Without the lock.
  int32_t Count() const noexcept { return FData->Count(); }
  // For callers that group several operations.
  TZRLCriticalSection& Lock() noexcept { return FLock; }
  const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
  void SetOnChange(const TNotifyEvent& AValue) { FOnChange = AValue; }

 private:
  void DataNotify(TObject* ASender, const IRef<IInterface>& AItem, TCollectionNotification AAction);
  void AttachChangeHandler(bool AAttach);
  int32_t IndexOf(IInterface* AListener) const;

  TZRLCriticalSection FLock;
  TOwned<TZRLInterfaceList> FData;
  IInterface* FEnumerable = nullptr;  // the listener being called back; cleared when it removes itself
  TNotifyEvent FOnChange;
};

template <class T>
void TZRLListenerList::Enum(const TZRLListenerListEnumProc<T>& AProc) {
  TZRLCriticalSectionGuard guard(FLock);
  // A callback may run another enumeration; the outer one gets its current listener back.
  struct TRestore {
    IInterface*& Field;
    IInterface* Saved;
    ~TRestore() { Field = Saved; }
  } restore{FEnumerable, FEnumerable};
  int32_t i = 0;
  while (i < FData->Count()) {
    const IRef<IInterface> listener = FData->GetItem(i);  // keeps it alive while it is called
    FEnumerable = listener.get();
    if constexpr (std::is_same_v<T, IInterface>) {
      AProc(listener.get());
    } else if (const IRef<T> typed = Supports<T>(listener)) {
      AProc(typed.get());
    }
    if (FEnumerable) ++i;  // else it removed itself: the next listener now stands at i
  }
}

// A TZRLList<T> for several threads, behind a read-write lock: exclusive for both by default, or
// many readers and one writer (CreateMultiReadExclusiveWrite).
template <class T>
class TZRLThreadList : public TObject {
 public:
  using inherited = TObject;
  ZRL_TEMPLATE_CLASS(TZRLThreadList)

 public:
  using TEnumProc = std::function<void(const T& AValue)>;

  TZRLThreadList() : TZRLThreadList(IRef<IReadWriteSync>(Construct<TSimpleRWSync>())) {}
  explicit TZRLThreadList(IRef<IReadWriteSync> ASync) : FList(MakeOwned<TZRLList<T>>()), FLock(std::move(ASync)) {}
  static TOwned<TZRLThreadList> CreateMultiReadExclusiveWrite(int32_t /*AUnused*/) {
    return MakeOwned<TZRLThreadList>(IRef<IReadWriteSync>(Construct<TMultiReadExclusiveWriteSynchronizer>()));
  }

  void Add(const T& AValue) {
    TWriteGuard guard(*this);
    FList->Add(AValue);
  }
  // Removes the first equal item.
  void Remove(const T& AValue) {
    TWriteGuard guard(*this);
    FList->Remove(AValue);
  }
  void Clear() {
    TWriteGuard guard(*this);
    FList->Clear();
  }
  bool Contains(const T& AValue) {
    TReadGuard guard(*this);
    return FList->Contains(AValue);
  }
  // The item at AIndex; False, with AValue untouched, for an invalid index.
  bool Read(int32_t AIndex, T& AValue) {
    TReadGuard guard(*this);
    if (!FList->IsValid(AIndex)) return false;
    AValue = FList->GetItem(AIndex);
    return true;
  }
  // AProc for the items that were there when the enumeration began.
  void Enum(const TEnumProc& AProc) {
    TReadGuard guard(*this);
    const int32_t count = FList->Count();
    for (int32_t i = 0; i < count && i < FList->Count(); ++i) AProc(FList->GetItem(i));
  }
  // Without the lock: may be stale.
  int32_t Count() const noexcept { return FList->Count(); }

  TZRLList<T>* BeginRead() {
    FLock->BeginRead();
    return FList.get();
  }
  void EndRead() { FLock->EndRead(); }
  TZRLList<T>* BeginWrite() {
    FLock->BeginWrite();
    return FList.get();
  }
  void EndWrite() { FLock->EndWrite(); }
  TZRLList<T>* LockList() { return BeginWrite(); }
  void UnlockList() { EndWrite(); }

 private:
  struct TReadGuard {
    explicit TReadGuard(TZRLThreadList& AOwner) : Owner(AOwner) { Owner.BeginRead(); }
    ~TReadGuard() { Owner.EndRead(); }
    TZRLThreadList& Owner;
  };
  struct TWriteGuard {
    explicit TWriteGuard(TZRLThreadList& AOwner) : Owner(AOwner) { Owner.BeginWrite(); }
    ~TWriteGuard() { Owner.EndWrite(); }
    TZRLThreadList& Owner;
  };

  TOwned<TZRLList<T>> FList;
  IRef<IReadWriteSync> FLock;
};
