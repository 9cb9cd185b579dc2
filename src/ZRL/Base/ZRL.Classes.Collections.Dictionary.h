#pragma once
// TZRLDictionary<K,V>: a hash map (open addressing, linear probing).

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/System/Exceptions.h"
#include "Platform/System/Generics.h"
#include "Platform/System/Interfaces.h"
#include "ZRL/Base/ZRL.Classes.Collections.Base.h"

template <class K, class V>
using TZRLPairEnum = std::function<void(const K& Key, const V& Value)>;

template <class K, class V>
class TZRLMap;

// A hash map kept in one table of slots: open addressing with linear probing, a power-of-two
// capacity (at least 4) that doubles when three quarters are used, the key's hash stored for its slot
// (compared before the keys are), and removal by shifting the following entries back, so no
// tombstones slow lookups down. Slot order is not insertion order. The stored hashes lie in an array
// of their own, and beside them a byte a slot marks it used with seven bits of its hash: a probe
// reads that byte, so a miss seldom leaves it. On an equal byte, keys of the default comparison are
// compared at once (that costs no more than the stored hash); keys of a comparer only on an equal
// stored hash.
//
// With doOwnsKeys / doOwnsValues (object pointers only) the dictionary frees the keys / values it
// reports cnRemoved; extracted ones go to the caller unfreed.
template <class K, class V>
class TZRLDictionary : public TEnumerable<TPair<K, V>> {
 public:
  using inherited = TEnumerable<TPair<K, V>>;
  ZRL_TEMPLATE_CLASS(TZRLDictionary)

 private:
  // The used slots in slot order, or the capacity after the last. A group's marks are read once and
  // its used slots taken from the mask a bit at a time, so a step waits for no load: a walk crosses
  // some three slots a pair when the table has just grown, mostly empty ones.
  class TUsedSlotWalk {
   public:
    int32_t First(const TZRLDictionary& AOwner) noexcept {
      FGroup = 0;
      FUsed = AOwner.FHashes.empty() ? 0 : UsedIn(AOwner, 0);
      return Take(AOwner);
    }
    int32_t Next(const TZRLDictionary& AOwner) noexcept { return Take(AOwner); }

   private:
    static uint64_t UsedIn(const TZRLDictionary& AOwner, size_t AGroup) noexcept {
      return MarkGroupAt(AOwner.FTags.data(), AGroup, 0).Empty ^ kGroupBits;
    }
    int32_t Take(const TZRLDictionary& AOwner) noexcept {
      while (FUsed == 0) {
        FGroup += kGroupSlots;
        // The padding's marks are empty, so a used one found lies in the table.
        if (FGroup >= AOwner.FHashes.size()) return AOwner.Capacity();
        FUsed = UsedIn(AOwner, FGroup);
      }
      const size_t slot = FGroup + static_cast<size_t>(std::countr_zero(FUsed) >> kMarkBitShift);
      FUsed &= FUsed - 1;
      return static_cast<int32_t>(slot);
    }

    size_t FGroup = 0;
    uint64_t FUsed = 0;
  };

 public:
  // A used slot as iteration shows it.
  struct TItem {
    int32_t HashCode;
    const K& Key;
    const V& Value;
  };

  class TEnumerator : public ::TEnumerator<TPair<K, V>> {
   public:
    using inherited = ::TEnumerator<TPair<K, V>>;
    ZRL_TEMPLATE_CLASS(TEnumerator)

   public:
    explicit TEnumerator(const TZRLDictionary* AOwner) : FOwner(AOwner) {}

   protected:
    TPair<K, V> DoGetCurrent() override {
      const TEntry& entry = FOwner->FEntries[static_cast<size_t>(FIndex)];
      return {entry.Key, entry.Value};
    }
    bool DoMoveNext() override {
      FIndex = FIndex < 0 ? FWalk.First(*FOwner) : FWalk.Next(*FOwner);
      return FIndex < FOwner->Capacity();
    }

   private:
    const TZRLDictionary* FOwner;
    int32_t FIndex = -1;
    TUsedSlotWalk FWalk;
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
      for (size_t slot = 0; slot < FHashes.size(); ++slot) {
        if (FHashes[slot] == -1) continue;
        TEntry& entry = FEntries[slot];
        try {
          if constexpr (ZRLCollectionsDetail::IsOwnablePointer<K>)
            if (FOwnerships.Contains(doOwnsKeys)) ::Free(entry.Key);
          if constexpr (ZRLCollectionsDetail::IsOwnablePointer<V>)
            if (FOwnerships.Contains(doOwnsValues)) ::Free(entry.Value);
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
    return FEntries[static_cast<size_t>(found.Slot)].Value;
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
    AValue = FEntries[static_cast<size_t>(found.Slot)].Value;
    return true;
  }
  bool ContainsKey(const K& AKey) const { return Search(AKey, HashOf(AKey)).Found; }
  // A scan of every slot with the default comparison of V.
  bool ContainsValue(const V& AValue) const {
    for (size_t slot = 0; slot < FHashes.size(); ++slot)
      if (FHashes[slot] != -1 && TDefaultComparison<V>::Equals(FEntries[slot].Value, AValue)) return true;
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
    THashArray oldHashes(AKeepCapacity ? FHashes.size() : 0, -1);
    TEntryArray oldEntries(AKeepCapacity ? FEntries.size() : 0);
    TTagArray oldTags(AKeepCapacity ? FTags.size() : 0, 0);  // with the padding
    oldHashes.swap(FHashes);  // handlers that look at the dictionary find it empty already
    oldEntries.swap(FEntries);
    oldTags.swap(FTags);
    FCount = 0;
    if (!AKeepCapacity) FGrowThreshold = 0;
    for (size_t slot = 0; slot < oldHashes.size(); ++slot) {
      if (oldHashes[slot] == -1) continue;
      oldHashes[slot] = -1;
      KeyNotify(oldEntries[slot].Key, cnRemoved);
      ValueNotify(oldEntries[slot].Value, cnRemoved);
    }
  }
  void TrimExcess() { SetCapacity(FCount + 1); }

  // AProc(Key, Value) for every pair in slot order. The dictionary must not change meanwhile.
  virtual void Enum(const TZRLPairEnum<K, V>& AProc) const {
    TUsedSlotWalk walk;
    for (int32_t slot = walk.First(*this); slot < Capacity(); slot = walk.Next(*this))
      AProc(FEntries[static_cast<size_t>(slot)].Key, FEntries[static_cast<size_t>(slot)].Value);
  }

  int32_t Count() const noexcept { return FCount; }
  int32_t Capacity() const noexcept { return static_cast<int32_t>(FHashes.size()); }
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
    explicit TIterator(const TZRLDictionary* AOwner) : FOwner(AOwner), FSlot(FWalk.First(*AOwner)) {}
    TItem operator*() const {
      const auto slot = static_cast<size_t>(FSlot);
      return {FOwner->FHashes[slot], FOwner->FEntries[slot].Key, FOwner->FEntries[slot].Value};
    }
    TIterator& operator++() {
      FSlot = FWalk.Next(*FOwner);
      return *this;
    }
    bool operator==(TSentinel) const { return FSlot >= FOwner->Capacity(); }

   private:
    const TZRLDictionary* FOwner;
    TUsedSlotWalk FWalk;
    int32_t FSlot;
  };
  TIterator begin() const { return TIterator(this); }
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
  // Slot i holds FHashes[i] (-1: empty, with the default key and value in FEntries[i]) and its mark
  // FTags[i] (0: empty); FTags has kGroupSlots more bytes, always 0.
  struct TEntry {
    K Key{};
    V Value{};
  };
  using THashArray = std::vector<int32_t>;
  using TEntryArray = std::vector<TEntry>;
  using TTagArray = std::vector<uint8_t>;  // 0: empty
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
    int32_t Slot;  // where the key is, or the empty slot where it would go; -1 without a table or slot
    bool Found;
  };

  // The stored form of the key's hash: 0..2^31-1, never the empty mark -1.
  int32_t HashOf(const K& AKey) const {
    const int32_t hash = FComparer ? FComparer->GetHashCode(AKey) : TDefaultComparison<K>::GetHashCode(AKey);
    return static_cast<int32_t>(((static_cast<uint32_t>(hash) & 0x7FFFFFFFu) + 1) & 0x7FFFFFFFu);
  }

  // A used slot's mark: the high bit, and the hash's top seven bits below it.
  static uint8_t TagOf(int32_t AHash) noexcept { return static_cast<uint8_t>(0x80u | static_cast<uint32_t>(AHash) >> 24); }

  // AFindsFree: a key not found answers the empty slot where it would go (an add needs it);
  // otherwise Slot is -1 then.
  template <bool AFindsFree = false>
  TSearch Search(const K& AKey, int32_t AHash) const {
    if (FComparer)
      return SearchWith<AFindsFree>(AKey, AHash, [this, AHash](size_t ASlot, const K& AWanted) {
        return FHashes[ASlot] == AHash && FComparer->Equals(FEntries[ASlot].Key, AWanted);
      });
    return SearchWith<AFindsFree>(AKey, AHash, [this](size_t ASlot, const K& AWanted) {
      return TDefaultComparison<K>::Equals(FEntries[ASlot].Key, AWanted);
    });
  }

  // AMatches(slot, key) decides for a slot whose mark is the key's. The marks are read a group at a
  // time, in probe order: within a group, the candidates before its first empty slot are tried in
  // turn, so a probe costs one or two branches however long its run (a branch a slot mispredicts
  // on most lookups, and a mispredicted branch also keeps the next lookups' loads from overlapping).
  // A lookup may also try the candidates after that empty slot: the key never lies beyond it, so
  // they only cost a comparison in the rare group that has one.
  template <bool AFindsFree, class TMatches>
  TSearch SearchWith(const K& AKey, int32_t AHash, TMatches AMatches) const {
    if (FTags.empty()) return {-1, false};
    const uint8_t* tags = FTags.data();
    const size_t capacity = FHashes.size();
    const size_t mask = capacity - 1;
    const uint8_t tag = TagOf(AHash);
    const size_t home = static_cast<size_t>(AHash) & mask;
    // Most keys present lie at home: tried first, the key is read without waiting for the marks.
    if (tags[home] == tag && AMatches(home, AKey)) return {static_cast<int32_t>(home), true};
    // The table is never full (it grows at three quarters), so an empty slot ends every probe run.
    for (size_t slot = home;;) {
      const TMarkGroup group = MarkGroupAt(tags, slot, tag);
      uint64_t candidates = group.Matching;
      // The slots before the first empty one (all of them when none is).
      if constexpr (AFindsFree) candidates &= (group.Empty & (0 - group.Empty)) - 1;
      for (; candidates != 0; candidates &= candidates - 1) {
        const size_t found = slot + static_cast<size_t>(std::countr_zero(candidates) >> kMarkBitShift);
        if (AMatches(found, AKey)) return {static_cast<int32_t>(found), true};
      }
      if (group.Empty != 0) [[likely]] {
        // A group within the table ends the run at its empty slot, wherever that lies.
        if constexpr (!AFindsFree)
          if (slot + kGroupSlots <= capacity) [[likely]]
            return {-1, false};
        const size_t free = slot + static_cast<size_t>(std::countr_zero(group.Empty) >> kMarkBitShift);
        if (free < capacity) [[likely]]
          return {AFindsFree ? static_cast<int32_t>(free) : -1, false};
        slot = 0;  // the group ran into the padding: the run goes on at the table's start
      } else {
        slot = (slot + kGroupSlots) & mask;
      }
    }
  }

  // The first empty slot from AHash's home on, in probe order.
  static size_t FreeSlotFrom(const uint8_t* ATags, size_t ACapacity, size_t AHash) noexcept {
    for (size_t slot = AHash & (ACapacity - 1);;) {
      const uint64_t empty = MarkGroupAt(ATags, slot, 0).Empty;
      if (empty == 0) {
        slot = (slot + kGroupSlots) & (ACapacity - 1);
        continue;
      }
      const size_t free = slot + static_cast<size_t>(std::countr_zero(empty) >> kMarkBitShift);
      if (free < ACapacity) return free;
      slot = 0;
    }
  }

  // The marks of kGroupSlots slots from one on, as two masks: bit i << kMarkBitShift stands for the
  // slot i places on. The marks are followed by kGroupSlots empty bytes that belong to no slot, so a
  // group can be read from any slot.
  struct TMarkGroup {
    uint64_t Matching;  // the slots marked ATag
    uint64_t Empty;
  };
#if defined(__SSE2__)
  static constexpr size_t kGroupSlots = 16;
  static constexpr int kMarkBitShift = 0;
  static constexpr uint64_t kGroupBits = 0xFFFFu;
  static TMarkGroup MarkGroupAt(const uint8_t* ATags, size_t ASlot, uint8_t ATag) noexcept {
    const __m128i marks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ATags + ASlot));
    const auto matching = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(marks, _mm_set1_epi8(static_cast<char>(ATag)))));
    const auto used = static_cast<uint32_t>(_mm_movemask_epi8(marks));  // a used mark has its high bit
    return {matching, ~used & 0xFFFFu};
  }
#else
  // Eight marks in a word, the high bit of each byte.
  static constexpr size_t kGroupSlots = 8;
  static constexpr int kMarkBitShift = 3;
  static constexpr uint64_t kGroupBits = 0x8080808080808080u;
  static TMarkGroup MarkGroupAt(const uint8_t* ATags, size_t ASlot, uint8_t ATag) noexcept {
    constexpr uint64_t lowBits = 0x0101010101010101u;
    constexpr uint64_t highBits = 0x8080808080808080u;
    uint64_t marks;
    std::memcpy(&marks, ATags + ASlot, sizeof marks);
    if constexpr (std::endian::native == std::endian::big) marks = __builtin_bswap64(marks);
    const uint64_t differ = marks ^ (lowBits * ATag);
    const uint64_t nonZero = (((differ & ~highBits) + ~highBits) | differ) & highBits;  // no carry crosses a byte
    return {nonZero ^ highBits, ~marks & kGroupBits};
  }
#endif

  // The first used slot from AFrom on, or the capacity.
  int32_t NextUsedSlot(int32_t AFrom) const {
    const size_t capacity = FHashes.size();
    for (auto slot = static_cast<size_t>(AFrom); slot < capacity; slot += kGroupSlots) {
      // The padding's marks are empty, so a used one found lies in the table.
      const uint64_t used = MarkGroupAt(FTags.data(), slot, 0).Empty ^ kGroupBits;
      if (used != 0) return static_cast<int32_t>(slot + static_cast<size_t>(std::countr_zero(used) >> kMarkBitShift));
    }
    return static_cast<int32_t>(capacity);
  }

  bool IsInTable(const void* AAddress) const noexcept {
    const std::less<const void*> before;
    return !FEntries.empty() && !before(AAddress, FEntries.data()) &&
           before(AAddress, FEntries.data() + FEntries.size());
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
    const TSearch found = Search<true>(AKey, hash);
    if (found.Found) {
      if (AMode == TAddMode::Add) ZRLCollectionsDetail::RaiseListError(u"Duplicates not allowed");
      if (AMode == TAddMode::IfAbsent) return false;
      Replace(found.Slot, AValue);
      return true;
    }
    TEntry& entry = FEntries[static_cast<size_t>(found.Slot)];
    entry.Key = AKey;
    entry.Value = AValue;
    FHashes[static_cast<size_t>(found.Slot)] = hash;
    FTags[static_cast<size_t>(found.Slot)] = TagOf(hash);
    ++FCount;
    KeyNotify(AKey, cnAdded);
    ValueNotify(AValue, cnAdded);
    return true;
  }

  // Storing the very object the slot holds is no change: nothing is reported, an owner keeps it.
  void Replace(int32_t ASlot, const V& AValue) {
    V& slotValue = FEntries[static_cast<size_t>(ASlot)].Value;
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
    const size_t mask = FHashes.size() - 1;
    TEntry& removed = FEntries[static_cast<size_t>(ASlot)];
    TPair<K, V> pair{std::move(removed.Key), std::move(removed.Value)};
    FHashes[static_cast<size_t>(ASlot)] = -1;
    FTags[static_cast<size_t>(ASlot)] = 0;
    size_t gap = static_cast<size_t>(ASlot);
    for (size_t slot = (gap + 1) & mask;; slot = (slot + 1) & mask) {
      const int32_t hash = FHashes[slot];
      if (hash == -1) break;
      // The entry may stay when its home lies cyclically in (gap, slot]: moving it before its home
      // would hide it from lookups.
      const size_t home = static_cast<size_t>(hash) & mask;
      const bool stays = gap < slot ? (gap < home && home <= slot) : (home > gap || home <= slot);
      if (stays) continue;
      FEntries[gap] = std::move(FEntries[slot]);
      FHashes[gap] = hash;
      FHashes[slot] = -1;
      FTags[gap] = FTags[slot];
      FTags[slot] = 0;
      gap = slot;
    }
    FEntries[gap] = TEntry{};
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
    THashArray hashes;
    TEntryArray entries;
    TTagArray tags;
    ZRLCollectionsDetail::ReserveOrRaise(hashes, static_cast<size_t>(ACapacity));
    ZRLCollectionsDetail::ReserveOrRaise(entries, static_cast<size_t>(ACapacity));
    const size_t tagBytes = ACapacity == 0 ? 0 : static_cast<size_t>(ACapacity) + kGroupSlots;
    ZRLCollectionsDetail::ReserveOrRaise(tags, tagBytes);
    hashes.resize(static_cast<size_t>(ACapacity), -1);
    entries.resize(static_cast<size_t>(ACapacity));
    tags.resize(tagBytes, 0);
    // The old slots a group at a time, the used ones by their marks.
    for (size_t group = 0; group < FHashes.size(); group += kGroupSlots) {
      uint64_t used = MarkGroupAt(FTags.data(), group, 0).Empty ^ kGroupBits;
      if (FHashes.size() - group < kGroupSlots) used &= (uint64_t{1} << ((FHashes.size() - group) << kMarkBitShift)) - 1;
      for (; used != 0; used &= used - 1) {
        const size_t from = group + static_cast<size_t>(std::countr_zero(used) >> kMarkBitShift);
        const int32_t hash = FHashes[from];
        const size_t slot = FreeSlotFrom(tags.data(), static_cast<size_t>(ACapacity), static_cast<size_t>(hash));
        hashes[slot] = hash;
        tags[slot] = TagOf(hash);
        entries[slot] = std::move(FEntries[from]);
      }
    }
    FHashes.swap(hashes);
    FEntries.swap(entries);
    FTags.swap(tags);
    FGrowThreshold = ACapacity / 2 + ACapacity / 4;
  }

  IRef<IEqualityComparer<K>> FComparer;  // nullptr: the default comparison, called directly
  int32_t FCount = 0;
  int32_t FGrowThreshold = 0;
  THashArray FHashes;
  TEntryArray FEntries;
  TTagArray FTags;
  TDictionaryOwnerships FOwnerships;
  TCollectionNotifyEvent<K> FOnKeyNotify;
  TCollectionNotifyEvent<V> FOnValueNotify;
};

class TZRLObjectDictionary : public TZRLDictionary<TObject*, TObject*> {
  ZRL_CLASS(TZRLObjectDictionary, TZRLDictionary)

 public:
  using TZRLDictionary<TObject*, TObject*>::TZRLDictionary;
};

