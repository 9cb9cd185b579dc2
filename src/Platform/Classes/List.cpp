/*
 * Keeps the pointers in a vector in which the first FCount slots are in use and the rest stay nil.
 * Adding fills the next slot, after growing when the vector is full. Delete is the common way out:
 * Remove, Clear, shrinking through SetCount and extraction end there, while Pack drops nil entries
 * directly. Notify runs after the slots and count have changed, so a handler sees the new state.
 */
#include "Platform/Classes/List.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Generics.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Unicode.h"

ZRL_IMPLEMENT_CLASS(TList)

void ListError(const char16_t* AMessage, int32_t AData) {
  UnicodeString message = AMessage;
  // AMessage must contain "%d"; only the first one is replaced.
  message.replace(message.find(u"%d"), 2, IntToStr(AData));
  throw EListError(message);
}

void ListIndexError(int32_t AIndex) { ListError(u"List index out of bounds (%d)", AIndex); }

void TList::Error(const char16_t* AMessage, int32_t AData) { ListError(AMessage, AData); }

void TList::CheckIndex(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= FCount) ListIndexError(AIndex);
}

void TList::BeforeDestruction() {
  // Done here because a virtual Notify called from TList's destructor would no longer reach a
  // descendant's override.
  Clear();
  TObject::BeforeDestruction();
}

int32_t TList::Add(void* AItem) {
  const int32_t index = FCount;
  // An overriding Grow must free at least one slot, or the write below lands past the end.
  if (index == Capacity()) Grow();
  FList[static_cast<size_t>(index)] = AItem;
  ++FCount;
  if (AItem) Notify(AItem, lnAdded);
  return index;
}

void TList::Insert(int32_t AIndex, void* AItem) {
  if (AIndex < 0 || AIndex > FCount) ListIndexError(AIndex);
  if (FCount == Capacity()) Grow();
  // Taken after Grow, which replaces the vector and would invalidate an earlier iterator.
  auto at = FList.begin() + AIndex;
  std::move_backward(at, FList.begin() + FCount, FList.begin() + FCount + 1);
  *at = AItem;
  ++FCount;
  if (AItem) Notify(AItem, lnAdded);
}

void TList::Delete(int32_t AIndex) {
  CheckIndex(AIndex);
  void* item = FList[static_cast<size_t>(AIndex)];
  // Delete(1) on [a, b, c] moves c to slot 1 and clears slot 2.
  std::move(FList.begin() + AIndex + 1, FList.begin() + FCount, FList.begin() + AIndex);
  --FCount;
  FList[static_cast<size_t>(FCount)] = nullptr;
  if (item) Notify(item, lnDeleted);
}

int32_t TList::Remove(void* AItem) {
  const int32_t index = IndexOf(AItem);
  if (index >= 0) Delete(index);
  return index;
}

void* TList::Extract(void* AItem) { return ExtractAt(IndexOf(AItem)); }

void* TList::ExtractAt(int32_t AIndex) {
  // Extract passes IndexOf's -1 for an absent item, which ends here.
  if (AIndex < 0 || AIndex >= FCount) return nullptr;
  void* item = std::exchange(FList[static_cast<size_t>(AIndex)], nullptr);
  Delete(AIndex);
  if (item) Notify(item, lnExtracted);
  return item;
}

int32_t TList::IndexOf(void* AItem) const {
  for (int32_t i = 0; i < FCount; ++i)
    if (FList[static_cast<size_t>(i)] == AItem) return i;
  return -1;
}

void TList::Clear() {
  // Must come first: SetCapacity raises for a capacity below FCount.
  SetCount(0);
  SetCapacity(0);
}

void TList::Exchange(int32_t AIndex1, int32_t AIndex2) {
  CheckIndex(AIndex1);
  CheckIndex(AIndex2);
  std::swap(FList[static_cast<size_t>(AIndex1)], FList[static_cast<size_t>(AIndex2)]);
}

void TList::Move(int32_t ACurIndex, int32_t ANewIndex) {
  if (ACurIndex == ANewIndex) return;
  CheckIndex(ACurIndex);
  CheckIndex(ANewIndex);
  auto cur = FList.begin() + ACurIndex;
  auto dest = FList.begin() + ANewIndex;
  // On [a, b, c, d], Move(1, 3) gives [a, c, d, b] and Move(3, 1) gives [a, d, b, c].
  if (ACurIndex < ANewIndex)
    std::rotate(cur, cur + 1, dest + 1);
  else
    std::rotate(dest, cur, cur + 1);
}

void TList::Pack() {
  const auto end = std::remove(FList.begin(), FList.begin() + FCount, nullptr);
  const auto kept = static_cast<int32_t>(end - FList.begin());
  // std::remove turns [a, nil, b] into [a, b, b], so the leftover tail is cleared.
  std::fill(end, FList.begin() + FCount, nullptr);
  FCount = kept;
}

void TList::Sort(const TListSortCompare& ACompare) {
  if (FCount > 1) QuickSort(FList.data(), 0, FCount - 1, ACompare);
}

void TList::SetCount(int32_t AValue) {
  if (AValue < 0) Error(u"List count out of bounds (%d)", AValue);
  if (AValue > Capacity()) SetCapacity(AValue);
  if (AValue > FCount) {
    FCount = AValue;  // the new entries are already nil
  } else {
    // Going from the end, no Delete has to shift items.
    for (int32_t i = FCount - 1; i >= AValue; --i) Delete(i);
  }
}

void TList::SetCapacity(int32_t AValue) {
  if (AValue < FCount) Error(u"List capacity out of bounds (%d)", AValue);
  if (AValue == Capacity()) return;
  // Built aside and swapped in last, so a failed allocation leaves the list unchanged.
  std::vector<void*> list;
  list.reserve(static_cast<size_t>(AValue));
  list.assign(FList.begin(), FList.begin() + FCount);
  list.resize(static_cast<size_t>(AValue), nullptr);
  FList.swap(list);
}

void* TList::Get(int32_t AIndex) const {
  CheckIndex(AIndex);
  return FList[static_cast<size_t>(AIndex)];
}

void TList::Put(int32_t AIndex, void* AItem) {
  CheckIndex(AIndex);
  void* old = FList[static_cast<size_t>(AIndex)];
  if (old == AItem) return;
  FList[static_cast<size_t>(AIndex)] = AItem;
  if (old) Notify(old, lnDeleted);
  if (AItem) Notify(AItem, lnAdded);
}

void TList::Grow() { SetCapacity(GrowListCapacity(Capacity())); }

int32_t GrowListCapacity(int32_t ACapacity) {
  // From empty the capacities run 4, 8, 12, 28, 44, 60, 76, 95.
  const int32_t delta = ACapacity > 64 ? ACapacity / 4 : (ACapacity > 8 ? 16 : 4);
  // Compared by subtraction, since the sum itself could overflow.
  if (ACapacity > INT32_MAX - delta) throw EOutOfMemory(u"Out of memory");
  return ACapacity + delta;
}
