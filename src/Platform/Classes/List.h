#pragma once
// TList: the platform's list of untyped pointers. It grows by a quarter (at least 4, 16 from 8 items
// on), raises EListError for a bad index, and tells the virtual Notify of every non-nil pointer that
// enters or leaves it, so descendants can own or watch their items.

#include <cstdint>
#include <functional>
#include <vector>

#include "Platform/System/Object.h"

// The capacity a full list grows to: 4 more up to 8 items, 16 more up to 64, then a quarter more.
// Raises EOutOfMemory "Out of memory" past the 32-bit range.
int32_t GrowListCapacity(int32_t ACapacity);

// Raise EListError: AMessage with its "%d" replaced by AData ("List count out of bounds (%d)"), and
// "List index out of bounds (%d)", the error of every list of the layer for an index outside it.
[[noreturn]] void ListError(const char16_t* AMessage, int32_t AData);
[[noreturn]] void ListIndexError(int32_t AIndex);

enum TListNotification : uint8_t { lnAdded, lnExtracted, lnDeleted };

// < 0, 0 or > 0, as for a sort.
using TListSortCompare = std::function<int32_t(void* Item1, void* Item2)>;

class TList : public TObject {
  ZRL_CLASS(TList, TObject)

 public:
  // Empties the list, so descendants see every item leave (see BeforeDestruction).
  void BeforeDestruction() override;

  int32_t Add(void* AItem);
  void Insert(int32_t AIndex, void* AItem);
  void Delete(int32_t AIndex);
  // Deletes the first occurrence; its index, or -1.
  int32_t Remove(void* AItem);
  // Takes the first occurrence out with lnExtracted instead of lnDeleted; nullptr when absent.
  void* Extract(void* AItem);
  int32_t IndexOf(void* AItem) const;
  virtual void Clear();
  void Exchange(int32_t AIndex1, int32_t AIndex2);
  // Moves one item; nothing is reported.
  void Move(int32_t ACurIndex, int32_t ANewIndex);
  // Removes the nil entries.
  void Pack();
  void Sort(const TListSortCompare& ACompare);
  void* First() const { return Get(0); }
  void* Last() const { return Get(Count() - 1); }

  int32_t Count() const noexcept { return FCount; }
  // Deletes the tail when shrinking; new entries are nil.
  void SetCount(int32_t AValue);
  int32_t Capacity() const noexcept { return static_cast<int32_t>(FList.size()); }
  void SetCapacity(int32_t AValue);
  void* Get(int32_t AIndex) const;
  void Put(int32_t AIndex, void* AItem);
  void* const* List() const noexcept { return FList.data(); }
  // The items in place, for sorts that permute them without telling Notify.
  void** List() noexcept { return FList.data(); }

 protected:
  virtual void Notify(void* /*APtr*/, TListNotification /*AAction*/) {}
  virtual void Grow();
  [[noreturn]] static void Error(const char16_t* AMessage, int32_t AData);
  void CheckIndex(int32_t AIndex) const;
  // Clears the slot, deletes the entry (so nothing is reported deleted) and reports the item
  // lnExtracted; the item, or nullptr for an invalid index.
  void* ExtractAt(int32_t AIndex);

 private:
  std::vector<void*> FList;  // its size is the capacity
  int32_t FCount = 0;
};
