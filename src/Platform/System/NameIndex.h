#pragma once
// Finds the position of a name in a list the caller keeps, ignoring ASCII case as SameText does,
// without building a string: the registries of properties and classes look names up through it.
//
//   TNameIndex index;
//   index.Add(u"Caption", 0);
//   size_t at = index.Find(u"CAPTION", [&](size_t APosition) { return SameText(names[APosition], u"CAPTION"); });

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class TNameIndex {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  // The same for names that SameText finds equal.
  static uint32_t HashOf(std::u16string_view AName) noexcept {
    uint32_t hash = 2166136261u;  // FNV-1a over the code units, ASCII letters folded to upper case
    for (char16_t c : AName) {
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - (u'a' - u'A'));
      hash = (hash ^ c) * 16777619u;
    }
    return hash;
  }

  // A position added under a name hashing as AName for which AIsNamed(position) holds; npos when
  // there is none.
  template <class F>
  size_t Find(std::u16string_view AName, F AIsNamed) const {
    if (FSlots.empty()) return npos;
    const uint32_t hash = HashOf(AName);
    const size_t mask = FSlots.size() - 1;
    for (size_t i = hash & mask; FSlots[i].Position != kFree; i = (i + 1) & mask)
      if (FSlots[i].Hash == hash && AIsNamed(FSlots[i].Position)) return FSlots[i].Position;
    return npos;
  }

  void Add(std::u16string_view AName, size_t APosition) {
    // At most half full, so that a search for a missing name ends soon.
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    Insert({HashOf(AName), static_cast<uint32_t>(APosition)});
    ++FCount;
  }

  void Clear() noexcept {
    FSlots.clear();
    FCount = 0;
  }

 private:
  static constexpr uint32_t kFree = UINT32_MAX;
  struct TSlot {
    uint32_t Hash = 0;
    uint32_t Position = kFree;
  };

  void Insert(TSlot ASlot) noexcept {
    const size_t mask = FSlots.size() - 1;
    size_t i = ASlot.Hash & mask;
    while (FSlots[i].Position != kFree) i = (i + 1) & mask;
    FSlots[i] = ASlot;
  }

  void Grow() {
    std::vector<TSlot> old(FSlots.size() < 8 ? 16 : FSlots.size() * 2);
    old.swap(FSlots);
    for (const TSlot& slot : old)
      if (slot.Position != kFree) Insert(slot);
  }

  std::vector<TSlot> FSlots;  // a power of two in size
  size_t FCount = 0;
};
