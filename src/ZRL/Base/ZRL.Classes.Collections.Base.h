#pragma once
// What the containers share: their errors, storage growth and the movers of list storage.

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Platform/System/Object.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Forward.h"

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
[[noreturn]] void RaiseException(std::u16string_view AMessage);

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
