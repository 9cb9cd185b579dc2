#pragma once
// The store the XML readers fill, and the steps they take most often, inline: for the units of the
// text and binary readers only, not for users of the tree.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ZRL/Base/ZRL.Classes.Collections.Base.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"

// Bump allocation in chunks that go together with the store. Counted: the document that read into
// it holds one reference, and so does every node or attribute of it that was taken out of its tree
// and may outlive the document. Atomic, as such a node may end up with a document of another thread.
struct TZRLXMLStore {
  struct TChunk {
    TChunk* Next;
  };
  static constexpr size_t SmallestChunk = 4 * 1024;
  static constexpr size_t FirstChunk = 64 * 1024;
  static constexpr size_t LargestChunk = 1024 * 1024;

  std::atomic<int32_t> References{1};
  bool Open = true;  // a reader is filling it
  // Set once a node or attribute of it got memory of its own (a name, a value, a list on the heap,
  // a child or attribute from elsewhere, a store of its own), or a node of another class was made
  // in it. Until then its nodes and attributes hold nothing but its memory and need no teardown:
  // a tree of them goes with the store at once. Once set, freeing a tree or a list of attributes
  // looks at each.
  std::atomic<bool> Changed{false};
  // The names read, each once (the strings in the store): a table of power-of-two size, open
  // addressing. A slot keeps the length, the first eight bytes and the last eight beside the
  // hash, so that a name of up to sixteen bytes is found without reading its string.
  struct TNameSlot {
    std::string* Name = nullptr;
    uint32_t Hash = 0;
    uint32_t Size = 0;
    uint64_t Head = 0;
    uint64_t Last = 0;
  };
  std::span<TNameSlot> NameSlots;  // in the store
  size_t NameCount = 0;
  TChunk* Chunks = nullptr;
  std::byte* Next = nullptr;
  std::byte* End = nullptr;
  size_t ChunkSize = FirstChunk;

  // AInputBytes: what the tree is read from, when known; a small input gets a small first chunk.
  explicit TZRLXMLStore(size_t AInputBytes) {
    if (AInputBytes > 0) ChunkSize = std::clamp(std::bit_ceil(AInputBytes * 4), SmallestChunk, FirstChunk);
  }
  TZRLXMLStore(const TZRLXMLStore&) = delete;
  TZRLXMLStore& operator=(const TZRLXMLStore&) = delete;
  // Names kept as a list gives them, without the table (see ListedNames).
  struct TNameList {
    TNameList* Next;
    size_t Count;
    std::string* Names;
  };
  TNameList* NameLists = nullptr;

  ~TZRLXMLStore() {
    for (const TNameSlot& slot : NameSlots)
      if (slot.Name) std::destroy_at(slot.Name);
    for (const TNameList* list = NameLists; list; list = list->Next) std::destroy_n(list->Names, list->Count);
    while (Chunks) ::operator delete(std::exchange(Chunks, Chunks->Next));
  }

  // ACount names kept as they are, each once already (a binary image's table): no lookup.
  std::string* ListedNames(const std::string_view* ANames, size_t ACount) {
    auto* list = static_cast<TNameList*>(Allocate(sizeof(TNameList)));
    auto* names = static_cast<std::string*>(Allocate(ACount * sizeof(std::string)));
    *list = {NameLists, 0, names};
    NameLists = list;
    // Counted as made, so that a failure leaves only whole names to destroy.
    for (; list->Count < ACount; ++list->Count) ::new (names + list->Count) std::string(ANames[list->Count]);
    return names;
  }
  // Inlined where names are read: a name seen before, the common case, costs a few compares.
  [[gnu::always_inline]] const std::string* SharedName(std::string_view AName) {
    const size_t size = AName.size();
    const uint64_t head = size >= 8 ? Word(AName.data()) : Tail(AName.data(), size);
    const uint64_t last = size >= 8 ? Word(AName.data() + size - 8) : 0;
    const uint32_t hash = HashOf(AName, head, last);
    const size_t mask = NameSlots.size() - 1;
    if (!NameSlots.empty())
      for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const TNameSlot& slot = NameSlots[i];
        if (!slot.Name) break;
        if (slot.Hash == hash && slot.Size == size && slot.Head == head && slot.Last == last &&
            (size <= 16 || SameBytes(*slot.Name, AName)))
          return slot.Name;
      }
    return AddName(AName, hash, head, last);
  }
  [[gnu::noinline]] const std::string* AddName(std::string_view AName, uint32_t AHash, uint64_t AHead, uint64_t ALast) {
    if (2 * (NameCount + 1) > NameSlots.size()) GrowNames();
    const size_t mask = NameSlots.size() - 1;
    size_t i = AHash & mask;
    while (NameSlots[i].Name) i = (i + 1) & mask;
    TNameSlot& slot = NameSlots[i];
    slot.Name = ::new (Allocate(sizeof(std::string))) std::string(AName);
    slot.Hash = AHash;
    slot.Size = static_cast<uint32_t>(AName.size());
    slot.Head = AHead;
    slot.Last = ALast;
    ++NameCount;
    return slot.Name;
  }
  // Names are short: compared and hashed eight bytes at a time, without a call; the bytes after the
  // last whole word are read as the word that ends the name (overlapping the one before).
  static bool SameBytes(std::string_view A, std::string_view B) noexcept {
    const size_t size = A.size();
    if (size != B.size()) return false;
    if (size < 8) return Tail(A.data(), size) == Tail(B.data(), size);
    for (size_t i = 0; i + 8 < size; i += 8)
      if (Word(A.data() + i) != Word(B.data() + i)) return false;
    return Word(A.data() + size - 8) == Word(B.data() + size - 8);
  }
  // From the words a slot keeps (AHead, ALast, as SharedName makes them), and the words between
  // them of a longer name.
  static uint32_t HashOf(std::string_view AName, uint64_t AHead, uint64_t ALast) noexcept {
    const size_t size = AName.size();
    uint64_t hash = (AHead ^ size) * 0x9E3779B97F4A7C15ull ^ ALast;
    for (size_t i = 8; i + 8 < size; i += 8) {
      hash = (hash ^ Word(AName.data() + i)) * 0xFF51AFD7ED558CCDull;
      hash ^= hash >> 32;
    }
    hash *= 0xC4CEB9FE1A85EC53ull;
    return static_cast<uint32_t>(hash >> 32);
  }
  static uint64_t Word(const char* P) noexcept {
    uint64_t word;
    std::memcpy(&word, P, sizeof word);
    return word;
  }
  // Fewer than eight bytes, as two overlapping words of four (or the bytes one by one below four).
  static uint64_t Tail(const char* P, size_t ASize) noexcept {
    if (ASize >= 4) {
      uint32_t first, last;
      std::memcpy(&first, P, sizeof first);
      std::memcpy(&last, P + ASize - 4, sizeof last);
      return uint64_t{last} << 32 | first;
    }
    uint64_t word = 0;
    for (size_t k = 0; k < ASize; ++k) word |= uint64_t{static_cast<unsigned char>(P[k])} << (8 * k);
    return word;
  }
  void GrowNames() {
    const size_t count = std::max<size_t>(32, NameSlots.size() * 2);
    auto* memory = static_cast<TNameSlot*>(Allocate(count * sizeof(TNameSlot)));
    std::uninitialized_value_construct_n(memory, count);
    const std::span<TNameSlot> slots(memory, count);
    const size_t mask = slots.size() - 1;
    for (const TNameSlot& slot : NameSlots) {
      if (!slot.Name) continue;
      size_t i = slot.Hash & mask;
      while (slots[i].Name) i = (i + 1) & mask;
      slots[i] = slot;
    }
    NameSlots = slots;
  }

  // Room for ASize bytes at Next, without taking it: what is written there becomes a value when
  // Allocate takes it next.
  std::byte* Room(size_t ASize) {
    if (static_cast<size_t>(End - Next) < ASize) Grow(ASize);
    return Next;
  }
  // 8-byte aligned.
  void* Allocate(size_t ASize) {
    ASize = (ASize + 7) & ~size_t{7};
    if (static_cast<size_t>(End - Next) < ASize) Grow(ASize);
    return std::exchange(Next, Next + ASize);
  }
  void Grow(size_t ASize) {
    const size_t size = std::max(ChunkSize, ASize + sizeof(TChunk));
    auto* chunk = static_cast<TChunk*>(::operator new(size));
    chunk->Next = Chunks;
    Chunks = chunk;
    Next = reinterpret_cast<std::byte*>(chunk) + sizeof(TChunk);
    End = reinterpret_cast<std::byte*>(chunk) + size;
    ChunkSize = std::min(ChunkSize * 2, LargestChunk);
  }
  void AddRef() noexcept { References.fetch_add(1, std::memory_order_relaxed); }
  void Release() noexcept {
    if (References.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
};

namespace ZRLXMLDetail {

// Nodes and attributes carry one word before them: 0 on the heap, else their store, with the low
// bit set while they hold a reference to it of their own.
inline void* NewInStore(size_t ASize, TZRLXMLStore* AStore) {
  auto* header = static_cast<uintptr_t*>(AStore->Allocate(sizeof(uintptr_t) + ASize));
  *header = reinterpret_cast<uintptr_t>(AStore);
  return header + 1;
}

// ALength code units at AUnits (little-endian) into AText.
inline Char* CopyUnits(Char* AText, const uint8_t* AUnits, size_t ALength) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
#if defined(__SSE2__)
    // Most values are short: two overlapping moves instead of a call.
    const size_t bytes = 2 * ALength;
    auto* target = reinterpret_cast<std::byte*>(AText);
    if (bytes >= 16 && bytes <= 32) {
      const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AUnits));
      const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AUnits + bytes - 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target), first);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target + bytes - 16), last);
      return AText;
    }
    if (bytes >= 8 && bytes < 16) {
      uint64_t first, last;
      std::memcpy(&first, AUnits, 8);
      std::memcpy(&last, AUnits + bytes - 8, 8);
      std::memcpy(target, &first, 8);
      std::memcpy(target + bytes - 8, &last, 8);
      return AText;
    }
#endif
    std::memcpy(AText, AUnits, 2 * ALength);
  } else {
    for (size_t i = 0; i < ALength; ++i) AText[i] = static_cast<Char>(AUnits[2 * i] | (AUnits[2 * i + 1] << 8));
  }
  return AText;
}

}  // namespace ZRLXMLDetail

inline TZRLXMLStore* TZRLXMLReading::StoreOfRead(const TZRLXMLNode* ANode) noexcept {
  return ANode->FStore && ANode->FStore->Open ? ANode->FStore : nullptr;
}

inline const std::string* TZRLXMLReading::SharedName(TZRLXMLStore* AStore, std::string_view AName) {
  return AStore->SharedName(AName);
}

inline const std::string* TZRLXMLReading::ListedNames(TZRLXMLStore* AStore, const std::string_view* ANames, size_t ACount) {
  return AStore->ListedNames(ANames, ACount);
}

inline void TZRLXMLReading::ReserveAttributes(TZRLXMLNode* ANode, TZRLXMLStore* AStore, int32_t ACount) {
  if (!AStore) ANode->FAttributes.Changing();
  ANode->FAttributes.FItems.Reserve(ACount, AStore);
}

inline void TZRLXMLReading::ReserveChildren(TZRLXMLNode* ANode, int32_t ACount) {
  TZRLXMLStore* store = StoreOfRead(ANode);
  ANode->FSubNodes.Reserve(ACount, store ? store : ANode->ListStore());
}

inline void TZRLXMLReading::SetNodeValueUnits(TZRLXMLNode* ANode, TZRLXMLStore* AStore, const uint8_t* AUnits,
                                       size_t ALength) {
  if (AStore) {
    Char* text = ZRLXMLDetail::CopyUnits(static_cast<Char*>(AStore->Allocate(ALength * sizeof(Char))), AUnits, ALength);
    ZRLXMLDetail::TText& value = ANode->FNodeValue;
    if (value.Owned() || ALength > UINT32_MAX)
      value.Refer(text, ALength);
    else
      value.Set(text, static_cast<uint32_t>(ALength));
  } else {
    UnicodeString text(ALength, u'\0');
    ANode->SetNodeValue(std::u16string_view(ZRLXMLDetail::CopyUnits(text.data(), AUnits, ALength), ALength));
  }
}

template <class TEach>
void TZRLXMLReading::AddAttributesEach(TZRLXMLNode* ANode, TZRLXMLStore* AStore, size_t ACount, TEach AEach) {
  if (ACount == 0) return;
  if (ACount > INT32_MAX) ZRLCollectionsDetail::RaiseOutOfMemory();
  ZRLXMLDetail::TPointers& items = ANode->FAttributes.FItems;
  items.Reserve(static_cast<int32_t>(ACount), AStore);
  // Each with its word before it. The class is final and makes nothing after its construction: no
  // AfterConstruction to run.
  constexpr size_t AttributeSize = (sizeof(uintptr_t) + sizeof(TZRLXMLAttribute) + 7) & ~size_t{7};
  auto* memory = static_cast<std::byte*>(AStore->Allocate(ACount * AttributeSize));
  for (size_t i = 0; i < ACount; ++i, memory += AttributeSize) {
    const std::string* name;
    const Char* value;
    size_t length;
    AEach(i, name, value, length);
    if (length > UINT32_MAX) ZRLCollectionsDetail::RaiseOutOfMemory();
    *reinterpret_cast<uintptr_t*>(memory) = reinterpret_cast<uintptr_t>(AStore);
    items.Add(::new (memory + sizeof(uintptr_t)) TZRLXMLAttribute(name, length > 0 ? value : nullptr, static_cast<uint32_t>(length)),
              AStore);
  }
}

inline TZRLXMLNode* TZRLXMLReading::NewChild(TZRLXMLNode* AParent) {
  // What the two classes' Add and CreateNode do (see MakeNode and Placed), without the calls. A
  // document made as a node's child allows any number of children.
  const uint8_t known = AParent->FNodeValue.KnownClass;
  TZRLXMLStore* store = AParent->FStore;
  if (known == 0 || !store || !store->Open || AParent->FLoadedStore) return AParent->Add(std::string_view());
  // Lists read from text grow from four.
  ZRLXMLDetail::TPointers& children = AParent->FSubNodes;
  if (children.Count() == children.Capacity()) children.Reserve(std::max(children.Count(), 4), store);
  TZRLXMLNode* child =
      known == 1 ? static_cast<TZRLXMLNode*>(::new (ZRLXMLDetail::NewInStore(sizeof(TZRLXMLNode), store)) TZRLXMLNode(AParent))
                 : ::new (ZRLXMLDetail::NewInStore(sizeof(TZRLXMLDocument), store)) TZRLXMLDocument(AParent);
  child->FStore = store;
  child->FAttributes.FStore = store;
  child->FNodeValue.KnownClass = known;
  AParent->FSubNodes.Add(child, store);  // room was made: cannot raise
  return child;
}

inline TZRLXMLNode* TZRLXMLReading::AddChild(TZRLXMLNode* AParent, TZRLXMLStore* AStore, const std::string* ASharedName) {
  TZRLXMLNode* child = NewChild(AParent);
  if (ASharedName->empty()) return child;  // as Add leaves it
  if (child->FStore == AStore && AStore && AStore->Open && !child->FNodeValue.OwnsName)
    child->FNodeName = const_cast<std::string*>(ASharedName);
  else
    SetNodeName(child, *ASharedName);
  return child;
}

