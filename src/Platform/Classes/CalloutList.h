#pragma once
// TCalloutList<T, AAdded>: the list of every list that calls its items while a callee may add,
// remove or free items (listeners, handlers, timers, observers...). Its walks keep one promise:
//   - each item present when the walk began and still present at its turn is called exactly once;
//   - an item removed before its turn is not called, and the walk never reads it again, so it may
//     be freed as soon as it is out of the list;
//   - an item added during the walk is called in that walk (caCalledInSameWalk) or first by the
//     next one (caWaitForNextWalk), as the list chooses;
//   - walks started inside a call (nested walks of the same list) keep the same promise, and so
//     does the walk they interrupted.
// Walks and changes must not run on two threads at once: the list's owner serializes them (its lock,
// or the main thread).

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/Classes/List.h"

// What a walk does with the items added while it runs.
enum TCalloutAdded : uint8_t {
  caCalledInSameWalk,  // they are called by the walk when they stand ahead of it (appended ones do)
  caWaitForNextWalk,   // the next walk is the first to call them
};

template <class T, TCalloutAdded AAdded>
class TCalloutList {
  struct TEntry {
    T Value;
    uint64_t Serial;  // in order of addition; a walk waiting for the next one skips the newer
  };

 public:
  // Reads the values only; a loop that calls out walks instead.
  class TConstIterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    TConstIterator() = default;
    explicit TConstIterator(typename std::vector<TEntry>::const_iterator AAt) : FAt(AAt) {}
    const T& operator*() const { return FAt->Value; }
    const T* operator->() const { return &FAt->Value; }
    TConstIterator& operator++() {
      ++FAt;
      return *this;
    }
    TConstIterator operator++(int) { return TConstIterator(FAt++); }
    bool operator==(const TConstIterator&) const = default;

   private:
    typename std::vector<TEntry>::const_iterator FAt;
  };

  TCalloutList() = default;
  // Walks point into the list.
  TCalloutList(const TCalloutList&) = delete;
  TCalloutList& operator=(const TCalloutList&) = delete;

  int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size()); }
  // "List index out of bounds" outside 0 .. Count - 1.
  const T& Items(int32_t AIndex) const {
    CheckIndex(AIndex);
    return FItems[static_cast<size_t>(AIndex)].Value;
  }
  TConstIterator begin() const noexcept { return TConstIterator(FItems.cbegin()); }
  TConstIterator end() const noexcept { return TConstIterator(FItems.cend()); }

  // The index of the first item for which APredicate holds; -1 when none.
  template <class P>
  int32_t IndexOfIf(P&& APredicate) const {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (APredicate(FItems[i].Value)) return static_cast<int32_t>(i);
    return -1;
  }
  int32_t IndexOf(const T& AValue) const {
    return IndexOfIf([&](const T& AItem) { return AItem == AValue; });
  }
  bool Contains(const T& AValue) const { return IndexOf(AValue) >= 0; }

  // Room for ACount items in all.
  void Reserve(int32_t ACount) { FItems.reserve(static_cast<size_t>(std::max(ACount, 0))); }

  // Appends AValue (also when an equal item is there already); its index.
  int32_t Add(T AValue) {
    FItems.push_back(TEntry{std::move(AValue), FNextSerial++});
    return Count() - 1;
  }

  // The item is released only once the list and its walks are consistent again, so that a release
  // that calls back finds them so.
  void Delete(int32_t AIndex) {
    CheckIndex(AIndex);
    [[maybe_unused]] const T gone = TakeOut(AIndex);
  }
  // Deletes the first item equal to AValue; its index, or -1.
  int32_t Remove(const T& AValue) {
    const int32_t index = IndexOf(AValue);
    if (index >= 0) Delete(index);
    return index;
  }
  // Walks in progress end, or in a list that calls added items, go on with those added after.
  void Clear() {
    std::vector<TEntry> gone;
    gone.swap(FItems);
    for (TWalk* walk = FWalks; walk; walk = walk->Outer) walk->Next = walk->Backward ? -1 : 0;
  }
  // To a walk in progress a moved item counts as removed and added again.
  void Move(int32_t ACurIndex, int32_t ANewIndex) {
    CheckIndex(ACurIndex);
    CheckIndex(ANewIndex);
    if (ACurIndex == ANewIndex) return;
    TEntry entry{TakeOut(ACurIndex), FNextSerial++};
    FItems.insert(FItems.begin() + ANewIndex, std::move(entry));
    for (TWalk* walk = FWalks; walk; walk = walk->Outer) walk->Inserted(ANewIndex);
  }

  // Calls ACall(const T&) for the items from the first to the last, whatever the call answers. The
  // item is passed as a copy taken before the call, so that it stays whole while the call removes it
  // (a reference keeps its object alive).
  template <class F>
  void Walk(F&& ACall) {
    static_assert(!std::is_same_v<std::invoke_result_t<F&, const T&>, bool>,
                  "a call that answers whether to go on walks with WalkWhile");
    WalkWhile([&ACall](const T& AItem) {
      ACall(AItem);
      return true;
    });
  }
  // The same while the calls answer true: the walk stops after the call that answers false, and
  // answers false then.
  template <class F>
    requires std::is_same_v<std::invoke_result_t<F&, const T&>, bool>
  bool WalkWhile(F&& ACall) {
    TWalkScope walk(*this, false);
    while (walk.Next < Count()) {
      const TEntry& entry = FItems[static_cast<size_t>(walk.Next++)];
      if (AAdded == caWaitForNextWalk && entry.Serial >= walk.FirstAdded) continue;
      const T item = entry.Value;  // the entry may go while the call runs
      if (!ACall(item)) return false;
    }
    return true;
  }
  // Walk and WalkWhile from the last item to the first. Items are appended behind such a walk, so
  // only lists whose added items wait for the next walk walk this way.
  template <class F>
  requires(AAdded == caWaitForNextWalk) void WalkBackward(F&& ACall) {
    static_assert(!std::is_same_v<std::invoke_result_t<F&, const T&>, bool>,
                  "a call that answers whether to go on walks with WalkBackwardWhile");
    WalkBackwardWhile([&ACall](const T& AItem) {
      ACall(AItem);
      return true;
    });
  }
  template <class F>
    requires(AAdded == caWaitForNextWalk && std::is_same_v<std::invoke_result_t<F&, const T&>, bool>)
  bool WalkBackwardWhile(F&& ACall) {
    TWalkScope walk(*this, true);
    while (walk.Next >= 0) {
      const TEntry& entry = FItems[static_cast<size_t>(walk.Next--)];
      if (entry.Serial >= walk.FirstAdded) continue;
      const T item = entry.Value;
      if (!ACall(item)) return false;
    }
    return true;
  }

 private:
  // A walk in progress: where it goes on. Changes move the positions of all walks in progress.
  struct TWalk {
    int32_t Next;         // the index of the next item to look at
    uint64_t FirstAdded;  // the serial of the first item added after the walk began
    bool Backward;
    TWalk* Outer;  // the walk this one runs inside, or another in progress

    void Removed(int32_t AIndex) noexcept {
      if (Backward ? AIndex <= Next : AIndex < Next) --Next;
    }
    void Inserted(int32_t AIndex) noexcept {
      if (Backward ? AIndex <= Next : AIndex < Next) ++Next;
    }
  };

  class TWalkScope : public TWalk {
   public:
    TWalkScope(TCalloutList& AList, bool ABackward)
        : TWalk{ABackward ? AList.Count() - 1 : 0, AList.FNextSerial, ABackward, AList.FWalks}, FList(AList) {
      FList.FWalks = this;
    }
    ~TWalkScope() {
      for (TWalk** link = &FList.FWalks; *link; link = &(*link)->Outer)
        if (*link == this) {
          *link = this->Outer;
          break;
        }
    }
    TWalkScope(const TWalkScope&) = delete;
    TWalkScope& operator=(const TWalkScope&) = delete;

   private:
    TCalloutList& FList;
  };

  T TakeOut(int32_t AIndex) {
    T value = std::move(FItems[static_cast<size_t>(AIndex)].Value);
    FItems.erase(FItems.begin() + AIndex);
    for (TWalk* walk = FWalks; walk; walk = walk->Outer) walk->Removed(AIndex);
    return value;
  }

  void CheckIndex(int32_t AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  }

  std::vector<TEntry> FItems;
  uint64_t FNextSerial = 0;
  TWalk* FWalks = nullptr;  // the innermost walk in progress, linked to the others
};
