#pragma once
// The library's containers, which every part of the program instantiates for its own items:
//   TZRLList<T>, TZRLObjectList<T>   growable arrays with a comparer and per-item notifications; the
//                                     object list can own (free) its items;
//   TZRLList<>, TZRLObjectList<>      the older untyped lists over the platform's TList, with a change
//                                     event and an owning mode;
//   TZRLListenerList                  observer interfaces, called back under a lock;
//   TZRLThreadList<T>                 a TZRLList<T> behind a read-write lock;
//   TZRLDictionary<K,V>               a hash map (open addressing, linear probing), and on it the
//                                     two-way TZRLMap, the class map TZRLClassMap<T> (a value serves
//                                     a class and its descendants) and the first-in first-out value
//                                     cache TZRLValueCacheManager<K,V>;
//   TZRLStringComparer                the comparer of string-keyed maps, with or without case.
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
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.Threading.h"

namespace ZRLCollectionsDetail {
// EArgumentOutOfRangeException "Argument out of range".
[[noreturn]] void RaiseArgumentOutOfRange();
// EOutOfMemory "Out of memory".
[[noreturn]] void RaiseOutOfMemory();
// EListError AMessage.
[[noreturn]] void RaiseListError(const char16_t* AMessage);
// EInvalidCast "Invalid class typecast".
[[noreturn]] void RaiseInvalidCast();
// Exception AMessage.
[[noreturn]] void RaiseException(const UnicodeString& AMessage);

// AItems.reserve(ACapacity), raising "Out of memory" when the storage cannot be had.
template <class T>
void ReserveOrRaise(std::vector<T>& AItems, size_t ACapacity) {
  try {
    AItems.reserve(ACapacity);
  } catch (const std::bad_alloc&) {
    RaiseOutOfMemory();
  } catch (const std::length_error&) {
    RaiseOutOfMemory();
  }
}

// Room in AList for ACount more items, exactly (no doubling); "Out of memory" past 2^31 - 1 items.
template <class TList>
void EnsureCapacity(TList& AList, int32_t ACount) {
  const int64_t needed = int64_t{AList.Count()} + ACount;
  if (needed > INT32_MAX) RaiseOutOfMemory();
  if (needed > AList.Capacity()) AList.SetCapacity(static_cast<int32_t>(needed));
}

template <class T>
inline constexpr bool IsObjectPointer = std::is_pointer_v<T>&& std::is_base_of_v<TObject, std::remove_pointer_t<T>>;
// Counted objects are freed by their last reference: no container may own them.
template <class T>
concept PointsToCounted = std::is_pointer_v<T> && CountedClass<std::remove_cv_t<std::remove_pointer_t<T>>>;
// The element types a container can own: pointers to owned objects.
template <class T>
inline constexpr bool IsOwnablePointer = IsObjectPointer<T> && !PointsToCounted<T>;
// Containers of two element types whose owning modes may exist.
template <class K, class V>
concept MayOwnEither = !PointsToCounted<K> && !PointsToCounted<V>;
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
      std::memmove(static_cast<void*>(ADest), static_cast<const void*>(ASource),
                   static_cast<size_t>(ACount) * sizeof(T));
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
    if (ACount > 0)
      std::move(AFromArray.data() + AFromIndex, AFromArray.data() + AFromIndex + ACount, AToArray.data() + AToIndex);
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
// An object list owns its items by default, so counted classes have no place in it.
template <class T = void>
  requires(!CountedClass<T>)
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

// A list of objects that frees the items leaving it with cnRemoved when it owns them (after OnNotify
// has seen them); extracted items go to the caller unfreed.
template <class T>
  requires(!CountedClass<T>)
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
          ReportTeardownError();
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

class TZRLVariantList : public TZRLList<Variant> {
  ZRL_CLASS(TZRLVariantList, TZRLList<Variant>)

 public:
  using TZRLList<Variant>::TZRLList;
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
  // Counted objects are freed by their last reference, never by an owning list.
  template <CountedClass T>
  int32_t Add(T* AObject) = delete;
  template <CountedClass T>
  void Insert(int32_t AIndex, T* AObject) = delete;
  template <CountedClass T>
  void SetItem(int32_t AIndex, T* AObject) = delete;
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
  // Every listener that is in the list when its turn comes is called once, whatever callbacks add or
  // remove meanwhile (also in nested runs); one added during the run is called in the same run.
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

  // The position of one Enum run; runs nest when a callback enumerates again. Removals move the
  // positions of all runs, so no run skips a listener or calls one twice.
  struct TRun {
    int32_t Index = 0;
    bool CurrentGone = false;  // the listener at Index was removed while it was being called
    TRun* Outer = nullptr;
  };
  void DeleteAt(int32_t AIndex);

  TZRLCriticalSection FLock;
  TOwned<TZRLInterfaceList> FData;
  TRun* FRuns = nullptr;  // the innermost run in progress
  TNotifyEvent FOnChange;
};

template <class T>
void TZRLListenerList::Enum(const TZRLListenerListEnumProc<T>& AProc) {
  TZRLCriticalSectionGuard guard(FLock);
  TRun run{0, false, FRuns};
  FRuns = &run;
  struct TPop {
    TRun*& Runs;
    ~TPop() { Runs = Runs->Outer; }
  } pop{FRuns};
  while (run.Index < FData->Count()) {
    const IRef<IInterface> listener = FData->GetItem(run.Index);  // keeps it alive while it is called
    run.CurrentGone = false;
    if constexpr (std::is_same_v<T, IInterface>) {
      AProc(listener.get());
    } else if (const IRef<T> typed = Supports<T>(listener)) {
      AProc(typed.get());
    }
    if (!run.CurrentGone) ++run.Index;  // else the next listener now stands at Index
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

template <class K, class V>
using TZRLPairEnum = std::function<void(const K& Key, const V& Value)>;

template <class K, class V>
class TZRLMap;

// A hash map kept in one table of slots: open addressing with linear probing, a power-of-two
// capacity (at least 4) that doubles when three quarters are used, the key's hash stored in its slot
// (compared before the keys are), and removal by shifting the following entries back, so no
// tombstones slow lookups down. Slot order is not insertion order.
//
// With doOwnsKeys / doOwnsValues (object pointers only) the dictionary frees the keys / values it
// reports cnRemoved; extracted ones go to the caller unfreed.
template <class K, class V>
class TZRLDictionary : public TEnumerable<TPair<K, V>> {
 public:
  using inherited = TEnumerable<TPair<K, V>>;
  ZRL_TEMPLATE_CLASS(TZRLDictionary)

 public:
  struct TItem {
    int32_t HashCode = -1;  // -1: an empty slot, holding the default key and value
    K Key{};
    V Value{};
  };
  using TItemArray = std::vector<TItem>;

  class TEnumerator : public ::TEnumerator<TPair<K, V>> {
   public:
    using inherited = ::TEnumerator<TPair<K, V>>;
    ZRL_TEMPLATE_CLASS(TEnumerator)

   public:
    explicit TEnumerator(const TZRLDictionary* AOwner) : FOwner(AOwner) {}

   protected:
    TPair<K, V> DoGetCurrent() override {
      const TItem& item = FOwner->FItems[static_cast<size_t>(FIndex)];
      return {item.Key, item.Value};
    }
    bool DoMoveNext() override {
      FIndex = FOwner->NextUsedSlot(FIndex + 1);
      return FIndex < FOwner->Capacity();
    }

   private:
    const TZRLDictionary* FOwner;
    int32_t FIndex = -1;
  };

  // Without a comparer the default comparison of K is used. ACapacity < 0 raises "Argument out of
  // range"; owning keys or values that are not objects raises "Invalid class typecast". The
  // constructors that take ownerships do not exist for keys or values of counted classes.
  TZRLDictionary() : TZRLDictionary(TDictionaryOwnerships{}, 0, nullptr, TUnchecked{}) {}
  explicit TZRLDictionary(int32_t ACapacity, IRef<IEqualityComparer<K>> AComparer = nullptr)
      : TZRLDictionary(TDictionaryOwnerships{}, ACapacity, std::move(AComparer), TUnchecked{}) {}
  explicit TZRLDictionary(IRef<IEqualityComparer<K>> AComparer)
      : TZRLDictionary(TDictionaryOwnerships{}, 0, std::move(AComparer), TUnchecked{}) {}
  TZRLDictionary(TDictionaryOwnerships AOwnerships, IRef<IEqualityComparer<K>> AComparer)
    requires ZRLCollectionsDetail::MayOwnEither<K, V>
      : TZRLDictionary(AOwnerships, 0, std::move(AComparer), TUnchecked{}) {}
  explicit TZRLDictionary(TDictionaryOwnerships AOwnerships, int32_t ACapacity = 0,
                          IRef<IEqualityComparer<K>> AComparer = nullptr)
    requires ZRLCollectionsDetail::MayOwnEither<K, V>
      : TZRLDictionary(AOwnerships, ACapacity, std::move(AComparer), TUnchecked{}) {}
  // Freed without Free (a dictionary held by value): owned keys and values still go, unreported.
  ~TZRLDictionary() override {
    if constexpr (ZRLCollectionsDetail::IsOwnablePointer<K> || ZRLCollectionsDetail::IsOwnablePointer<V>) {
      for (TItem& item : FItems) {
        if (item.HashCode == -1) continue;
        try {
          if constexpr (ZRLCollectionsDetail::IsOwnablePointer<K>)
            if (FOwnerships.Contains(doOwnsKeys)) ::Free(item.Key);
          if constexpr (ZRLCollectionsDetail::IsOwnablePointer<V>)
            if (FOwnerships.Contains(doOwnsValues)) ::Free(item.Value);
        } catch (...) {
          ReportTeardownError();
        }
      }
    }
  }
  // Empties the dictionary first, so every pair is reported (and owned keys and values are freed).
  void BeforeDestruction() override {
    Clear(false);
    inherited::BeforeDestruction();
  }

  // Raises EListError "Duplicates not allowed" when the key is present.
  void Add(const K& AKey, const V& AValue) { DoAdd(AKey, AValue, TAddMode::Add); }
  // False, and nothing changed, when the key is present.
  bool AddIfAbsent(const K& AKey, const V& AValue) { return DoAdd(AKey, AValue, TAddMode::IfAbsent); }
  // Adds, or replaces the value of a present key (the old value reported cnRemoved, the new one
  // cnAdded; the object already stored there changes nothing).
  void AddOrSetValue(const K& AKey, const V& AValue) { DoAdd(AKey, AValue, TAddMode::OrSet); }

  // Raises EListError "Item not found" for an absent key.
  const V& GetItem(const K& AKey) const {
    const TSearch found = Search(AKey, HashOf(AKey));
    if (!found.Found) ZRLCollectionsDetail::RaiseListError(u"Item not found");
    return FItems[static_cast<size_t>(found.Slot)].Value;
  }
  const V& operator[](const K& AKey) const { return GetItem(AKey); }
  // Replaces the value of a present key; "Item not found" for an absent one.
  void SetItem(const K& AKey, const V& AValue) {
    const TSearch found = Search(AKey, HashOf(AKey));
    if (!found.Found) ZRLCollectionsDetail::RaiseListError(u"Item not found");
    Replace(found.Slot, AValue);
  }

  // False, with the default value, when the key is absent.
  bool TryGetValue(const K& AKey, V& AValue) const {
    const TSearch found = Search(AKey, HashOf(AKey));
    if (!found.Found) {
      AValue = V{};
      return false;
    }
    AValue = FItems[static_cast<size_t>(found.Slot)].Value;
    return true;
  }
  bool ContainsKey(const K& AKey) const { return Search(AKey, HashOf(AKey)).Found; }
  // A scan of every slot with the default comparison of V.
  bool ContainsValue(const V& AValue) const {
    for (const TItem& item : FItems)
      if (item.HashCode != -1 && TDefaultComparison<V>::Equals(item.Value, AValue)) return true;
    return false;
  }

  // Removes the pair, reported cnRemoved; nothing when the key is absent.
  void Remove(const K& AKey) {
    const TSearch found = Search(AKey, HashOf(AKey));
    if (found.Found) RemoveSlot(found.Slot, cnRemoved);
  }
  // Takes the pair out, reported cnExtracted (nothing is freed), and answers its value; False with
  // the default value when the key is absent.
  bool TryExtract(const K& AKey, V& AValue) {
    TPair<K, V> pair;
    const bool found = TryExtractPair(AKey, pair);
    AValue = std::move(pair.Value);
    return found;
  }
  // Extracts the pair of the lowest used slot; False with default key and value when empty.
  bool TryExtractFirst(K& AKey, V& AValue) {
    const int32_t slot = NextUsedSlot(0);
    if (slot >= Capacity()) {
      AKey = K{};
      AValue = V{};
      return false;
    }
    TPair<K, V> pair = RemoveSlot(slot, cnExtracted);
    AKey = std::move(pair.Key);
    AValue = std::move(pair.Value);
    return true;
  }

  // Empties the dictionary, reporting each pair cnRemoved in slot order; keeps the table only when
  // asked to.
  virtual void Clear(bool AKeepCapacity = false) {
    TItemArray old(AKeepCapacity ? FItems.size() : 0);
    old.swap(FItems);  // handlers that look at the dictionary find it empty already
    FCount = 0;
    if (!AKeepCapacity) FGrowThreshold = 0;
    for (TItem& item : old) {
      if (item.HashCode == -1) continue;
      item.HashCode = -1;
      KeyNotify(item.Key, cnRemoved);
      ValueNotify(item.Value, cnRemoved);
    }
  }
  void TrimExcess() { SetCapacity(FCount + 1); }

  // AProc(Key, Value) for every pair in slot order. The dictionary must not change meanwhile.
  virtual void Enum(const TZRLPairEnum<K, V>& AProc) const {
    for (const TItem& item : FItems)
      if (item.HashCode != -1) AProc(item.Key, item.Value);
  }

  int32_t Count() const noexcept { return FCount; }
  int32_t Capacity() const noexcept { return static_cast<int32_t>(FItems.size()); }
  // Below Count raises "Argument out of range"; 0 drops the table; otherwise the smallest power of
  // two from 4 up that holds AValue and leaves a slot free (lookups stop at an empty slot).
  virtual void SetCapacity(int32_t AValue) {
    if (AValue < FCount) ZRLCollectionsDetail::RaiseArgumentOutOfRange();
    if (AValue == 0) {
      Rehash(0);
      return;
    }
    int64_t capacity = 4;
    while (capacity < AValue || capacity <= FCount) capacity *= 2;
    if (capacity > INT32_MAX) ZRLCollectionsDetail::RaiseOutOfMemory();
    Rehash(static_cast<int32_t>(capacity));
  }

  const TCollectionNotifyEvent<K>& OnKeyNotify() const noexcept { return FOnKeyNotify; }
  void SetOnKeyNotify(const TCollectionNotifyEvent<K>& AValue) { FOnKeyNotify = AValue; }
  const TCollectionNotifyEvent<V>& OnValueNotify() const noexcept { return FOnValueNotify; }
  void SetOnValueNotify(const TCollectionNotifyEvent<V>& AValue) { FOnValueNotify = AValue; }

  // for (const auto& item : dictionary) ... item.Key, item.Value: the pairs in slot order.
  struct TSentinel {};
  class TIterator {
   public:
    TIterator(const TZRLDictionary* AOwner, int32_t ASlot) : FOwner(AOwner), FSlot(AOwner->NextUsedSlot(ASlot)) {}
    const TItem& operator*() const { return FOwner->FItems[static_cast<size_t>(FSlot)]; }
    TIterator& operator++() {
      FSlot = FOwner->NextUsedSlot(FSlot + 1);
      return *this;
    }
    bool operator==(TSentinel) const { return FSlot >= FOwner->Capacity(); }

   private:
    const TZRLDictionary* FOwner;
    int32_t FSlot;
  };
  TIterator begin() const { return TIterator(this, 0); }
  TSentinel end() const { return {}; }

 protected:
  TEnumerator* DoGetEnumerator() const override { return new TEnumerator(this); }
  virtual void KeyNotify(const K& AKey, TCollectionNotification AAction) {
    if (FOnKeyNotify.Assigned()) FOnKeyNotify(this, AKey, AAction);
    if constexpr (ZRLCollectionsDetail::IsOwnablePointer<K>)
      if (AAction == cnRemoved && FOwnerships.Contains(doOwnsKeys)) ::Free(AKey);
  }
  virtual void ValueNotify(const V& AValue, TCollectionNotification AAction) {
    if (FOnValueNotify.Assigned()) FOnValueNotify(this, AValue, AAction);
    if constexpr (ZRLCollectionsDetail::IsOwnablePointer<V>)
      if (AAction == cnRemoved && FOwnerships.Contains(doOwnsValues)) ::Free(AValue);
  }

 private:
  template <class, class>
  friend class TZRLMap;

  struct TUnchecked {};
  TZRLDictionary(TDictionaryOwnerships AOwnerships, int32_t ACapacity, IRef<IEqualityComparer<K>> AComparer,
                 TUnchecked)
      : FComparer(std::move(AComparer)), FOwnerships(AOwnerships) {
    if (ACapacity < 0) ZRLCollectionsDetail::RaiseArgumentOutOfRange();
    if ((AOwnerships.Contains(doOwnsKeys) && !ZRLCollectionsDetail::IsOwnablePointer<K>) ||
        (AOwnerships.Contains(doOwnsValues) && !ZRLCollectionsDetail::IsOwnablePointer<V>))
      ZRLCollectionsDetail::RaiseInvalidCast();
    SetCapacity(ACapacity);
  }

  enum class TAddMode : uint8_t { Add, IfAbsent, OrSet };
  struct TSearch {
    int32_t Slot;  // where the key is, or the empty slot where it would go; -1 without a table
    bool Found;
  };

  // The stored form of the key's hash: 0..2^31-1, never the empty mark -1.
  int32_t HashOf(const K& AKey) const {
    const int32_t hash = FComparer ? FComparer->GetHashCode(AKey) : TDefaultComparison<K>::GetHashCode(AKey);
    return static_cast<int32_t>(((static_cast<uint32_t>(hash) & 0x7FFFFFFFu) + 1) & 0x7FFFFFFFu);
  }

  TSearch Search(const K& AKey, int32_t AHash) const {
    if (FComparer) return SearchWith(AKey, AHash, [this](const K& A, const K& B) { return FComparer->Equals(A, B); });
    return SearchWith(AKey, AHash, [](const K& A, const K& B) { return TDefaultComparison<K>::Equals(A, B); });
  }

  template <class TEquals>
  TSearch SearchWith(const K& AKey, int32_t AHash, TEquals AEquals) const {
    if (FItems.empty()) return {-1, false};
    const size_t mask = FItems.size() - 1;
    // The table is never full (it grows at three quarters), so an empty slot ends every probe run.
    for (size_t slot = static_cast<size_t>(AHash) & mask;; slot = (slot + 1) & mask) {
      const TItem& item = FItems[slot];
      if (item.HashCode == -1) return {static_cast<int32_t>(slot), false};
      if (item.HashCode == AHash && AEquals(item.Key, AKey)) return {static_cast<int32_t>(slot), true};
    }
  }

  int32_t NextUsedSlot(int32_t AFrom) const {
    int32_t slot = AFrom;
    while (slot < Capacity() && FItems[static_cast<size_t>(slot)].HashCode == -1) ++slot;
    return slot;
  }

  bool IsInTable(const void* AAddress) const noexcept {
    const std::less<const void*> before;
    return !FItems.empty() && !before(AAddress, FItems.data()) && before(AAddress, FItems.data() + FItems.size());
  }

  bool DoAdd(const K& AKey, const V& AValue, TAddMode AMode) {
    if (FCount >= FGrowThreshold) {
      if (IsInTable(&AKey) || IsInTable(&AValue)) {
        const K key = AKey;  // the table is about to move
        const V value = AValue;
        return DoAdd(key, value, AMode);
      }
      Grow();
    }
    const int32_t hash = HashOf(AKey);
    const TSearch found = Search(AKey, hash);
    if (found.Found) {
      if (AMode == TAddMode::Add) ZRLCollectionsDetail::RaiseListError(u"Duplicates not allowed");
      if (AMode == TAddMode::IfAbsent) return false;
      Replace(found.Slot, AValue);
      return true;
    }
    TItem& item = FItems[static_cast<size_t>(found.Slot)];
    item.Key = AKey;
    item.Value = AValue;
    item.HashCode = hash;
    ++FCount;
    KeyNotify(AKey, cnAdded);
    ValueNotify(AValue, cnAdded);
    return true;
  }

  // Storing the very object the slot holds is no change: nothing is reported, an owner keeps it.
  void Replace(int32_t ASlot, const V& AValue) {
    V& slotValue = FItems[static_cast<size_t>(ASlot)].Value;
    if constexpr (std::is_pointer_v<V>)
      if (slotValue == AValue) return;
    V value = AValue;  // AValue may be the slot's own value, about to be moved out
    V old = std::move(slotValue);
    slotValue = value;
    ValueNotify(old, cnRemoved);
    ValueNotify(value, cnAdded);
  }

  bool TryExtractPair(const K& AKey, TPair<K, V>& APair) {
    const TSearch found = Search(AKey, HashOf(AKey));
    if (!found.Found) {
      APair = {};
      return false;
    }
    APair = RemoveSlot(found.Slot, cnExtracted);
    return true;
  }

  // Empties ASlot and shifts back the entries of its probe run that may move, then reports the
  // stored key and the value. Answers the pair taken out.
  TPair<K, V> RemoveSlot(int32_t ASlot, TCollectionNotification AAction) {
    const size_t mask = FItems.size() - 1;
    TItem& removed = FItems[static_cast<size_t>(ASlot)];
    TPair<K, V> pair{std::move(removed.Key), std::move(removed.Value)};
    removed.HashCode = -1;
    size_t gap = static_cast<size_t>(ASlot);
    for (size_t slot = (gap + 1) & mask;; slot = (slot + 1) & mask) {
      TItem& item = FItems[slot];
      if (item.HashCode == -1) break;
      // The entry may stay when its home lies cyclically in (gap, slot]: moving it before its home
      // would hide it from lookups.
      const size_t home = static_cast<size_t>(item.HashCode) & mask;
      const bool stays = gap < slot ? (gap < home && home <= slot) : (home > gap || home <= slot);
      if (stays) continue;
      FItems[gap] = std::move(item);
      item.HashCode = -1;
      gap = slot;
    }
    FItems[gap] = TItem{};
    --FCount;
    KeyNotify(pair.Key, AAction);
    ValueNotify(pair.Value, AAction);
    return pair;
  }

  void Grow() { Rehash(std::max(Capacity() * 2, 4)); }

  // A new table of ACapacity slots; every pair goes to the first free slot from its home, in the
  // order of the old slots. Nothing is reported.
  void Rehash(int32_t ACapacity) {
    if (ACapacity == Capacity()) return;
    if (ACapacity < 0) ZRLCollectionsDetail::RaiseOutOfMemory();
    TItemArray items;
    ZRLCollectionsDetail::ReserveOrRaise(items, static_cast<size_t>(ACapacity));
    items.resize(static_cast<size_t>(ACapacity));
    const size_t mask = items.size() - 1;
    for (TItem& item : FItems) {
      if (item.HashCode == -1) continue;
      size_t slot = static_cast<size_t>(item.HashCode) & mask;
      while (items[slot].HashCode != -1) slot = (slot + 1) & mask;
      items[slot] = std::move(item);
    }
    FItems.swap(items);
    FGrowThreshold = ACapacity / 2 + ACapacity / 4;
  }

  IRef<IEqualityComparer<K>> FComparer;  // nullptr: the default comparison, called directly
  int32_t FCount = 0;
  int32_t FGrowThreshold = 0;
  TItemArray FItems;
  TDictionaryOwnerships FOwnerships;
  TCollectionNotifyEvent<K> FOnKeyNotify;
  TCollectionNotifyEvent<V> FOnValueNotify;
};

class TZRLObjectDictionary : public TZRLDictionary<TObject*, TObject*> {
  ZRL_CLASS(TZRLObjectDictionary, TZRLDictionary)

 public:
  using TZRLDictionary<TObject*, TObject*>::TZRLDictionary;
};

// A one-to-one map that finds the value of a key and the key of a value. The ownerships apply to
// the key-to-value direction.
template <class K, class V>
class TZRLMap : public TZRLUnknownObject {
 public:
  using inherited = TZRLUnknownObject;
  ZRL_TEMPLATE_CLASS(TZRLMap)

 public:
  TZRLMap(IRef<IEqualityComparer<K>> AComparerKey, IRef<IEqualityComparer<V>> AComparerValue,
          TDictionaryOwnerships AOwnerships = {}, int32_t ACapacity = 0)
      : FKeyToValue(MakeOwned<TZRLDictionary<K, V>>(AOwnerships, ACapacity, std::move(AComparerKey))),
        FValueToKey(MakeOwned<TZRLDictionary<V, K>>(ACapacity, std::move(AComparerValue))) {}
  explicit TZRLMap(int32_t ACapacity, TDictionaryOwnerships AOwnerships = {})
      : TZRLMap(nullptr, nullptr, AOwnerships, ACapacity) {}
  explicit TZRLMap(TDictionaryOwnerships AOwnerships = {}) : TZRLMap(nullptr, nullptr, AOwnerships, 0) {}

  void BeforeDestruction() override {
    Clear();
    inherited::BeforeDestruction();
  }

  // Maps both ways. When the key or the value is already mapped ("Duplicates not allowed"), the map
  // is left as it was.
  void Add(const K& AKey, const V& AValue) {
    FKeyToValue->Add(AKey, AValue);
    try {
      FValueToKey->Add(AValue, AKey);
    } catch (...) {
      TPair<K, V> undone;
      FKeyToValue->TryExtractPair(AKey, undone);
      throw;
    }
  }

  // Exception "This value was not found in map" when absent.
  V GetValue(const K& AKey) const {
    V value{};
    if (!TryGetValue(AKey, value)) ZRLCollectionsDetail::RaiseException(u"This value was not found in map");
    return value;
  }
  K GetKey(const V& AValue) const {
    K key{};
    if (!TryGetKey(AValue, key)) ZRLCollectionsDetail::RaiseException(u"This value was not found in map");
    return key;
  }
  bool TryGetValue(const K& AKey, V& AValue) const { return FKeyToValue->TryGetValue(AKey, AValue); }
  bool TryGetKey(const V& AValue, K& AKey) const { return FValueToKey->TryGetValue(AValue, AKey); }

  // Removes the pair from both directions; the key and the value are reported cnRemoved (and freed
  // when owned) once the map is consistent.
  void DeleteByKey(const K& AKey) {
    TPair<K, V> pair;
    if (!FKeyToValue->TryExtractPair(AKey, pair)) return;
    FValueToKey->Remove(pair.Value);
    ReportRemoved(pair);
  }
  // The mirror image of DeleteByKey: the pair is looked up by its value.
  void DeleteByValue(const V& AValue) {
    TPair<V, K> mirrored;
    if (!FValueToKey->TryExtractPair(AValue, mirrored)) return;
    TPair<K, V> pair;
    if (!FKeyToValue->TryExtractPair(mirrored.Value, pair)) return;
    ReportRemoved(pair);
  }

  void Clear() {
    FKeyToValue->Clear(false);
    FValueToKey->Clear(false);
  }
  void Enum(const TZRLPairEnum<K, V>& AProc) const { FKeyToValue->Enum(AProc); }
  int32_t Count() const noexcept { return FKeyToValue->Count(); }

 private:
  void ReportRemoved(const TPair<K, V>& APair) {
    FKeyToValue->KeyNotify(APair.Key, cnRemoved);
    FKeyToValue->ValueNotify(APair.Value, cnRemoved);
  }

  TOwned<TZRLDictionary<K, V>> FKeyToValue;
  TOwned<TZRLDictionary<V, K>> FValueToKey;
};

class TZRLStringsMap : public TZRLMap<UnicodeString, UnicodeString> {
  ZRL_CLASS(TZRLStringsMap, TZRLMap)

 public:
  using TZRLMap<UnicodeString, UnicodeString>::TZRLMap;
};

// Values by class: a value registered for a class also serves its descendants that have none.
template <class T>
class TZRLClassMap : public TZRLUnknownObject {
 public:
  using inherited = TZRLUnknownObject;
  ZRL_TEMPLATE_CLASS(TZRLClassMap)

 public:
  TZRLClassMap() : FData(MakeOwned<TZRLDictionary<TClass, T>>()) {}

  void Add(TClass AClass, const T& AValue) { FData->Add(AClass, AValue); }
  void AddOrSetValue(TClass AClass, const T& AValue) { FData->AddOrSetValue(AClass, AValue); }
  void Remove(TClass AClass) { FData->Remove(AClass); }

  // The value of AClass or of its nearest ancestor that has one.
  bool TryGetValue(TClass AClass, T& AValue) const {
    for (TClass c = AClass; c; c = c->Parent)
      if (FData->TryGetValue(c, AValue)) return true;
    AValue = T{};
    return false;
  }
  bool TryGetValue(const TObject* AObject, T& AValue) const {
    if (!AObject) {
      AValue = T{};
      return false;
    }
    return TryGetValue(AObject->ClassType(), AValue);
  }
  // Exception "Value for the <class name> class was not found" when neither the class nor an
  // ancestor has a value.
  T GetItem(TClass AClass) const {
    T value{};
    if (!TryGetValue(AClass, value))
      ZRLCollectionsDetail::RaiseException(u"Value for the " + AClass->ClassName() + u" class was not found");
    return value;
  }
  T operator[](TClass AClass) const { return GetItem(AClass); }

 private:
  TOwned<TZRLDictionary<TClass, T>> FData;
};

// A cache of ACapacity values that forgets the oldest one first: reading a value does not keep it
// longer. Every value that leaves the cache (evicted, removed, cleared, or still there when the cache
// is freed) goes through DoRemove and OnRemove.
template <class K, class V>
class TZRLValueCacheManager : public TObject {
 public:
  using inherited = TObject;
  ZRL_TEMPLATE_CLASS(TZRLValueCacheManager)

 public:
  using TRemoveEvent = TMethod<void(TObject* Sender, const V& AValue)>;

  // ACapacity below 1 raises "Argument out of range".
  explicit TZRLValueCacheManager(int32_t ACapacity, IRef<IEqualityComparer<K>> AEqualityComparer = nullptr)
      : FCapacity(ACapacity),
        FComparer(AEqualityComparer ? AEqualityComparer : TEqualityComparer<K>::Default()),
        FData(MakeOwned<TZRLDictionary<K, V>>(ACapacity, std::move(AEqualityComparer))) {
    if (ACapacity < 1) ZRLCollectionsDetail::RaiseArgumentOutOfRange();
    FQueue.resize(static_cast<size_t>(ACapacity));
    FData->SetOnValueNotify(MethodOf<&TZRLValueCacheManager::DataValueNotify>(this));
  }
  ~TZRLValueCacheManager() override {
    FData->SetOnValueNotify(nullptr);  // the overrides of DoRemove are gone by now
  }
  // Reports the remaining values while the overrides of DoRemove can still run.
  void BeforeDestruction() override {
    FData->Clear(false);
    inherited::BeforeDestruction();
  }

  // Evicts the oldest entry when the cache is full, then adds the pair; a key already cached raises
  // "Duplicates not allowed" (after the eviction).
  void Add(const K& AKey, const V& AValue) {
    TPair<K, bool>& entry = FQueue[static_cast<size_t>(FQueueCursor)];
    if (entry.Value) {
      FData->Remove(entry.Key);
      entry = {};
    }
    FData->Add(AKey, AValue);
    entry = {AKey, true};
    FQueueCursor = (FQueueCursor + 1) % FCapacity;
  }
  bool Get(const K& AKey, V& AValue) const { return FData->TryGetValue(AKey, AValue); }
  void Remove(const K& AKey) {
    for (TPair<K, bool>& entry : FQueue) {
      if (!entry.Value || !FComparer->Equals(entry.Key, AKey)) continue;
      FData->Remove(entry.Key);
      entry = {};
      return;
    }
  }
  void Clear() {
    FData->Clear(true);
    std::fill(FQueue.begin(), FQueue.end(), TPair<K, bool>{});
    FQueueCursor = 0;
  }

  int32_t Capacity() const noexcept { return FCapacity; }
  const TRemoveEvent& OnRemove() const noexcept { return FOnRemove; }
  void SetOnRemove(const TRemoveEvent& AValue) { FOnRemove = AValue; }

 protected:
  virtual void DoRemove(const V& AValue) {
    if (FOnRemove.Assigned()) FOnRemove(this, AValue);
  }

 private:
  void DataValueNotify(TObject* /*ASender*/, const V& AValue, TCollectionNotification AAction) {
    if (AAction == cnRemoved) DoRemove(AValue);
  }

  int32_t FCapacity;
  IRef<IEqualityComparer<K>> FComparer;
  TOwned<TZRLDictionary<K, V>> FData;
  std::vector<TPair<K, bool>> FQueue;  // the keys in the order they were added; Value marks a used entry
  int32_t FQueueCursor = 0;
  TRemoveEvent FOnRemove;
};

// Orders texts in the user's locale and compares and hashes them for string-keyed maps. Ignoring
// case, equality and hash both work on the upper-cased text, so keys that are equal always hash
// equal; with case, texts are equal when their UTF-16 code units are.
class TZRLStringComparer : public TInterfacedObject,
                           public virtual IComparer<UnicodeString>,
                           public virtual IEqualityComparer<UnicodeString> {
  ZRL_CLASS(TZRLStringComparer, TInterfacedObject)

 public:
  using TObject::Equals;
  using TObject::GetHashCode;

  explicit TZRLStringComparer(bool AIgnoreCase) : FIgnoreCase(AIgnoreCase) {}

  int32_t Compare(const UnicodeString& ALeft, const UnicodeString& ARight) override;
  bool Equals(const UnicodeString& ALeft, const UnicodeString& ARight) override;
  // The Bob Jenkins hash of the text's UTF-16 code units (upper-cased first when ignoring case).
  int32_t GetHashCode(const UnicodeString& AValue) override;
  bool IgnoreCase() const noexcept { return FIgnoreCase; }

 private:
  bool FIgnoreCase;
};
