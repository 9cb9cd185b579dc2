/*
 * Keeps a set of enumeration values as bits in an array of 64-bit words, the element of ordinal i
 * at bit i % 64 of word i / 64. Single-element changes check the ordinal against MaxElements, and
 * the set operators work on whole words. Bits from MaxElements up stay zero throughout, which lets
 * equality and the emptiness test compare raw words. Iteration walks the same bits in ascending
 * order, skipping the clear ones.
 */
#pragma once
// Sets over enumerations: bit index = the element's ordinal, as stored in files and settings.
//
//   using TZRLBorders = TSet<TZRLBorder>;
//   TZRLBorders sides{mLeft, mTop};
//   if (sides.Contains(mLeft)) ...;   sides += mRight;   uint64_t stored = sides.ToOrdinal();

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>

template <class E, size_t MaxElements = 64>
class TSet {
  // Rounds up to whole words: 8 and 64 elements take one word, 65 take two.
  static constexpr size_t kWords = (MaxElements + 63) / 64;

 public:
  constexpr TSet() noexcept = default;
  constexpr TSet(std::initializer_list<E> AElements) noexcept {
    for (E e : AElements) Include(e);
  }

  // From the stored form (only the first 64 ordinals).
  static constexpr TSet FromOrdinal(uint64_t AValue) noexcept {
    TSet set;
    set.FWords[0] = AValue;
    // Drops bits that name no element, which would otherwise make equal sets compare unequal. For
    // 8 elements the mask is 0xFF. At 64 the shift would be undefined, and the whole word is valid
    // anyway.
    if constexpr (MaxElements < 64) set.FWords[0] &= (uint64_t{1} << MaxElements) - 1;
    return set;
  }
  // The stored form: bit i set when the element of ordinal i is in the set.
  constexpr uint64_t ToOrdinal() const noexcept { return FWords[0]; }

  constexpr bool Contains(E AElement) const noexcept {
    const size_t i = Index(AElement);
    // The range test comes first so that an ordinal outside the set reads as absent instead of
    // indexing past the array.
    return i < MaxElements && (FWords[i / 64] >> (i % 64) & 1) != 0;
  }
  constexpr TSet& Include(E AElement) noexcept {
    const size_t i = Index(AElement);
    // An ordinal of MaxElements or more is dropped silently.
    if (i < MaxElements) FWords[i / 64] |= uint64_t{1} << (i % 64);
    return *this;
  }
  constexpr TSet& Exclude(E AElement) noexcept {
    const size_t i = Index(AElement);
    if (i < MaxElements) FWords[i / 64] &= ~(uint64_t{1} << (i % 64));
    return *this;
  }
  constexpr bool IsEmpty() const noexcept {
    for (uint64_t w : FWords)
      if (w) return false;
    return true;
  }
  constexpr void Clear() noexcept { FWords = {}; }

  constexpr TSet operator+(const TSet& B) const noexcept {
    return Combine(B, [](uint64_t x, uint64_t y) { return x | y; });
  }
  constexpr TSet operator-(const TSet& B) const noexcept {
    return Combine(B, [](uint64_t x, uint64_t y) { return x & ~y; });
  }
  constexpr TSet operator*(const TSet& B) const noexcept {
    return Combine(B, [](uint64_t x, uint64_t y) { return x & y; });
  }
  constexpr TSet operator+(E AElement) const noexcept { return TSet(*this).Include(AElement); }
  constexpr TSet operator-(E AElement) const noexcept { return TSet(*this).Exclude(AElement); }
  constexpr TSet& operator+=(const TSet& B) noexcept { return *this = *this + B; }
  constexpr TSet& operator-=(const TSet& B) noexcept { return *this = *this - B; }
  constexpr TSet& operator*=(const TSet& B) noexcept { return *this = *this * B; }
  constexpr TSet& operator+=(E AElement) noexcept { return Include(AElement); }
  constexpr TSet& operator-=(E AElement) noexcept { return Exclude(AElement); }
  // Every element of this set is in B.
  constexpr bool operator<=(const TSet& B) const noexcept { return (*this - B).IsEmpty(); }
  friend constexpr bool operator==(const TSet&, const TSet&) noexcept = default;

  // The elements in ordinal order: for (E e : set) ...
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = E;
    using difference_type = std::ptrdiff_t;
    using pointer = const E*;
    using reference = E;

    constexpr Iterator() noexcept = default;
    // Moves on to the first element at or after AIndex, so begin() of an empty set already equals
    // end().
    constexpr Iterator(const TSet* ASet, size_t AIndex) noexcept : FSet(ASet), FIndex(AIndex) { Skip(); }
    constexpr E operator*() const noexcept { return static_cast<E>(FIndex); }
    constexpr Iterator& operator++() noexcept {
      ++FIndex;
      Skip();
      return *this;
    }
    constexpr Iterator operator++(int) noexcept {
      Iterator old = *this;
      ++*this;
      return old;
    }
    // Compares positions only, so both iterators must come from the same set.
    friend constexpr bool operator==(const Iterator& A, const Iterator& B) noexcept { return A.FIndex == B.FIndex; }

   private:
    // Stops at MaxElements before touching a word, which also keeps end() from reading past the
    // array. For {1, 3} the index goes 1, 3, MaxElements.
    constexpr void Skip() noexcept {
      while (FIndex < MaxElements && !(FSet->FWords[FIndex / 64] >> (FIndex % 64) & 1)) ++FIndex;
    }
    // Not owned: the set must outlive its iterators.
    const TSet* FSet = nullptr;
    size_t FIndex = 0;
  };
  constexpr Iterator begin() const noexcept { return Iterator(this, 0); }
  constexpr Iterator end() const noexcept { return Iterator(this, MaxElements); }

 private:
  // A negative ordinal becomes a huge index, which the callers' range tests then reject.
  static constexpr size_t Index(E AElement) noexcept { return static_cast<size_t>(AElement); }
  template <class F>
  constexpr TSet Combine(const TSet& B, F AOp) const noexcept {
    TSet r;
    // No masking is needed afterwards: none of the operators passed in sets a bit that is clear in
    // both operands.
    for (size_t i = 0; i < kWords; ++i) r.FWords[i] = AOp(FWords[i], B.FWords[i]);
    return r;
  }

  std::array<uint64_t, kWords> FWords{};
};
