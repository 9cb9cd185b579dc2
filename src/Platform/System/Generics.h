#pragma once
// What the generic containers of every library share: item notifications, search direction,
// ownership flags, key-value pairs, comparers with a default for each element type, the enumerable
// and enumerator bases, and the array quicksort.
//
// The default comparison of an element type: numbers numerically, strings ordinally (by UTF-16 code
// unit), pointers, classes and interfaces by identity, other types by their own operators (<=>, ==,
// std::hash), plain records by their bytes. Specialise TDefaultComparison<T> to change it.

#include <compare>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/System/Delegates.h"
#include "Platform/System/InterfacedObject.h"
#include "Platform/System/Sets.h"
#include "Platform/System/Variant.h"

// What happened to an item of a collection. TCollection reports cnAdded, cnExtracting and
// cnDeleting; generic containers report cnAdded, cnExtracted and cnRemoved.
enum TCollectionNotification : uint8_t { cnAdded, cnExtracting, cnDeleting, cnAdding, cnExtracted, cnRemoved };

template <class T>
using TCollectionNotifyEvent = TMethod<void(TObject* Sender, const T& Item, TCollectionNotification Action)>;

enum class TDirection : uint8_t { FromBeginning, FromEnd };

enum TDictionaryOwnership : uint8_t { doOwnsKeys, doOwnsValues };
using TDictionaryOwnerships = TSet<TDictionaryOwnership, 8>;

template <class K, class V>
struct TPair {
  K Key;
  V Value;
};

// Orders items: < 0, 0 or > 0.
template <class T>
class IComparer : public virtual IInterface {
 public:
  virtual int32_t Compare(const T& Left, const T& Right) = 0;

 protected:
  ~IComparer() = default;
};

// Equality and a hash that agrees with it: equal items hash equal.
template <class T>
class IEqualityComparer : public virtual IInterface {
 public:
  virtual bool Equals(const T& Left, const T& Right) = 0;
  virtual int32_t GetHashCode(const T& Value) = 0;

 protected:
  ~IEqualityComparer() = default;
};

namespace GenericsDetail {
// The finaliser of MurmurHash3: every input bit reaches every output bit, so keys that differ only in
// high bits (or are multiples of a power of two) still spread over a masked table.
constexpr int32_t MixBits(uint64_t AValue) noexcept {
  AValue ^= AValue >> 33;
  AValue *= 0xff51afd7ed558ccdULL;
  AValue ^= AValue >> 33;
  AValue *= 0xc4ceb9fe1a85ec53ULL;
  AValue ^= AValue >> 33;
  return static_cast<int32_t>(static_cast<uint32_t>(AValue));
}

constexpr int32_t FoldHash(size_t AHash) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(AHash ^ (static_cast<uint64_t>(AHash) >> 32)));
}

template <class TOrdering>
constexpr int32_t Sign(TOrdering AOrder) noexcept {
  return AOrder < 0 ? -1 : (AOrder > 0 ? 1 : 0);
}

template <class T>
int32_t BytesHash(const T& AValue) noexcept {
  static_assert(std::is_trivially_copyable_v<T>, "give the type std::hash or a TDefaultComparison");
  const auto* bytes = reinterpret_cast<const char*>(&AValue);
  return FoldHash(std::hash<std::string_view>{}(std::string_view(bytes, sizeof(T))));
}
}  // namespace GenericsDetail

template <class T>
struct TDefaultComparison {
  static int32_t Compare(const T& ALeft, const T& ARight) {
    if constexpr (std::three_way_comparable<T>) {
      return GenericsDetail::Sign(std::compare_three_way{}(ALeft, ARight));
    } else if constexpr (requires { ALeft < ARight; }) {
      return ALeft < ARight ? -1 : (ARight < ALeft ? 1 : 0);
    } else {
      static_assert(std::is_trivially_copyable_v<T>, "give the type an order or a TDefaultComparison");
      return GenericsDetail::Sign(std::memcmp(&ALeft, &ARight, sizeof(T)) <=> 0);
    }
  }

  static bool Equals(const T& ALeft, const T& ARight) {
    if constexpr (std::equality_comparable<T>) {
      return ALeft == ARight;
    } else {
      static_assert(std::is_trivially_copyable_v<T>, "give the type == or a TDefaultComparison");
      return std::memcmp(&ALeft, &ARight, sizeof(T)) == 0;
    }
  }

  static int32_t GetHashCode(const T& AValue) {
    if constexpr (std::is_integral_v<T>) {
      return GenericsDetail::MixBits(static_cast<uint64_t>(AValue));
    } else if constexpr (std::is_enum_v<T>) {
      return GenericsDetail::MixBits(static_cast<uint64_t>(static_cast<std::underlying_type_t<T>>(AValue)));
    } else if constexpr (std::is_pointer_v<T>) {
      return GenericsDetail::MixBits(reinterpret_cast<uintptr_t>(AValue));
    } else if constexpr (requires { std::hash<T>{}(AValue); }) {
      return GenericsDetail::FoldHash(std::hash<T>{}(AValue));
    } else {
      return GenericsDetail::BytesHash(AValue);
    }
  }
};

// Interface references compare by the interface pointer (one per object: IInterface is a virtual base).
template <class I>
struct TDefaultComparison<IRef<I>> {
  static int32_t Compare(const IRef<I>& ALeft, const IRef<I>& ARight) {
    return TDefaultComparison<I*>::Compare(ALeft.get(), ARight.get());
  }
  static bool Equals(const IRef<I>& ALeft, const IRef<I>& ARight) { return ALeft.get() == ARight.get(); }
  static int32_t GetHashCode(const IRef<I>& AValue) { return TDefaultComparison<I*>::GetHashCode(AValue.get()); }
};

// Method pointers compare by object and member function, as their equality does.
template <class S>
struct TDefaultComparison<TMethod<S>> {
  static int32_t Compare(const TMethod<S>& ALeft, const TMethod<S>& ARight) {
    const std::compare_three_way order;
    if (ALeft.Data() != ARight.Data()) return GenericsDetail::Sign(order(ALeft.Data(), ARight.Data()));
    return GenericsDetail::Sign(order(ALeft.Code(), ARight.Code()));
  }
  static bool Equals(const TMethod<S>& ALeft, const TMethod<S>& ARight) { return ALeft == ARight; }
  static int32_t GetHashCode(const TMethod<S>& AValue) {
    return GenericsDetail::MixBits(reinterpret_cast<uintptr_t>(AValue.Data()) * 31 +
                                   reinterpret_cast<uintptr_t>(AValue.Code()));
  }
};

// Variants compare as VarCompareValue does. Values it cannot order still get a stable order, so
// that searching and sorting never fail: Empty, then Null, then the other values, then object
// references (by address); NaN after the numbers; a text that is no number after the numbers. A
// Boolean and a text are never equal (the Boolean first): VarCompareValue reads the text as a
// Boolean, which would make True equal to both "True" and "1" although those two differ. Values
// hash by their numeric value (texts that are no number by their text), so that values of different
// types that compare equal hash equal.
template <>
struct TDefaultComparison<Variant> {
  static int32_t Compare(const Variant& ALeft, const Variant& ARight) {
    const int leftRank = Rank(ALeft);
    const int rightRank = Rank(ARight);
    if (leftRank != rightRank) return leftRank < rightRank ? -1 : 1;
    if (ALeft.IsObject()) return TDefaultComparison<TObject*>::Compare(ALeft.AsObject(), ARight.AsObject());
    if ((ALeft.VarType() == varBoolean && ARight.IsStr()) || (ALeft.IsStr() && ARight.VarType() == varBoolean))
      return GenericsDetail::Sign(ALeft.VarType() <=> ARight.VarType());
    if (const std::optional<TVariantRelationship> relationship = VarTryCompareValue(ALeft, ARight)) {
      switch (*relationship) {
        case vrEqual: return 0;
        case vrLessThan: return -1;
        case vrGreaterThan: return 1;
        case vrNotEqual: {  // a NaN is involved
          const bool leftNaN = IsNaN(ALeft);
          return leftNaN == IsNaN(ARight) ? 0 : (leftNaN ? 1 : -1);
        }
      }
    }
    // a text that is no number against a number
    if (ALeft.IsStr() != ARight.IsStr()) return ALeft.IsStr() ? 1 : -1;
    return GenericsDetail::Sign(ALeft.VarType() <=> ARight.VarType());
  }
  static bool Equals(const Variant& ALeft, const Variant& ARight) { return Compare(ALeft, ARight) == 0; }
  static int32_t GetHashCode(const Variant& AValue) {
    if (AValue.IsEmpty() || AValue.IsNull()) return Rank(AValue);
    if (AValue.IsObject()) return TDefaultComparison<TObject*>::GetHashCode(AValue.AsObject());
    if (double number = 0; AValue.TryAsDouble(number))
      return TDefaultComparison<double>::GetHashCode(number == 0 ? 0.0 : number);  // -0 equals 0
    return TDefaultComparison<UnicodeString>::GetHashCode(AValue.AsString());
  }

 private:
  static int Rank(const Variant& AValue) noexcept {
    return AValue.IsEmpty() ? 0 : (AValue.IsNull() ? 1 : (AValue.IsObject() ? 3 : 2));
  }
  static bool IsNaN(const Variant& AValue) { return AValue.IsFloat() && AValue.AsDouble() != AValue.AsDouble(); }
};

namespace GenericsDetail {
// The default comparer object of one element type. Never counted and never freed, so containers made
// at any time (also during static destruction) may hold it.
template <class T>
class TDefaultComparer final : public TObject, public virtual IComparer<T>, public virtual IEqualityComparer<T> {
 public:
  using inherited = TObject;
  ZRL_TEMPLATE_CLASS(TDefaultComparer, IInterface)

 public:
  using TObject::Equals;
  using TObject::GetHashCode;
  HRESULT QueryInterface(const TGUID& AIID, void** AObj) override {
    return GetInterface(AIID, AObj) ? S_OK : E_NOINTERFACE;
  }
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
  int32_t Compare(const T& ALeft, const T& ARight) override { return TDefaultComparison<T>::Compare(ALeft, ARight); }
  bool Equals(const T& ALeft, const T& ARight) override { return TDefaultComparison<T>::Equals(ALeft, ARight); }
  int32_t GetHashCode(const T& AValue) override { return TDefaultComparison<T>::GetHashCode(AValue); }

  static TDefaultComparer* Instance() {
    static auto* const instance = new TDefaultComparer();  // lives as long as the program
    return instance;
  }
};
}  // namespace GenericsDetail

// The base of comparers written as classes: counted, freed with their last reference.
template <class T>
class TComparer : public TInterfacedObject, public virtual IComparer<T> {
 public:
  using inherited = TInterfacedObject;
  ZRL_TEMPLATE_CLASS(TComparer)

 public:
  static IRef<IComparer<T>> Default() { return GenericsDetail::TDefaultComparer<T>::Instance(); }
};

template <class T>
class TEqualityComparer : public TInterfacedObject, public virtual IEqualityComparer<T> {
 public:
  using inherited = TInterfacedObject;
  ZRL_TEMPLATE_CLASS(TEqualityComparer)

 public:
  // Both pairs stay visible: the object's own and the comparer's.
  using TObject::Equals;
  using TObject::GetHashCode;
  using IEqualityComparer<T>::Equals;
  using IEqualityComparer<T>::GetHashCode;
  static IRef<IEqualityComparer<T>> Default() { return GenericsDetail::TDefaultComparer<T>::Instance(); }
};

// Walks a collection: MoveNext first, then Current, until MoveNext answers False.
template <class T>
class TEnumerator : public TObject {
 public:
  using inherited = TObject;
  ZRL_TEMPLATE_CLASS(TEnumerator)

 public:
  T Current() { return DoGetCurrent(); }
  bool MoveNext() { return DoMoveNext(); }

 protected:
  virtual T DoGetCurrent() = 0;
  virtual bool DoMoveNext() = 0;
};

template <class T>
class TEnumerable : public TObject {
 public:
  using inherited = TObject;
  ZRL_TEMPLATE_CLASS(TEnumerable)

 public:
  TOwned<TEnumerator<T>> GetEnumerator() const { return TOwned<TEnumerator<T>>(DoGetEnumerator()); }
  // Copies of the items, in the enumeration's order.
  virtual std::vector<T> ToArray() const {
    std::vector<T> result;
    TOwned<TEnumerator<T>> enumerator = GetEnumerator();
    while (enumerator->MoveNext()) result.push_back(enumerator->Current());
    return result;
  }

 protected:
  virtual TEnumerator<T>* DoGetEnumerator() const = 0;
};

// Sorts AItems[ALow..AHigh] with ACompare (< 0, 0, > 0): a quicksort around the middle item that
// recurses into the smaller part, so the stack stays logarithmic. Not stable. A comparison that
// contradicts itself gives some order but never leaves the range.
template <class T, class TCompare>
void QuickSort(T* AItems, int32_t ALow, int32_t AHigh, TCompare&& ACompare) {
  while (ALow < AHigh) {
    int32_t i = ALow;
    int32_t j = AHigh;
    const T pivot = AItems[ALow + (AHigh - ALow) / 2];
    while (i <= j) {
      while (i < AHigh && ACompare(AItems[i], pivot) < 0) ++i;
      while (j > ALow && ACompare(AItems[j], pivot) > 0) --j;
      if (i <= j) {
        if (i != j) std::swap(AItems[i], AItems[j]);
        ++i;
        --j;
      }
    }
    if (j - ALow < AHigh - i) {
      if (ALow < j) QuickSort(AItems, ALow, j, ACompare);
      ALow = i;
    } else {
      if (i < AHigh) QuickSort(AItems, i, AHigh, ACompare);
      AHigh = j;
    }
  }
}
