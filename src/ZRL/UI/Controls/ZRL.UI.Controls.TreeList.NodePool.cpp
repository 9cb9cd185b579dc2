#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.NodePool.h"

#include <new>

// A chunk starts with this header, its slots after it. Chunks are aligned to their size, so a slot's
// chunk is its address with the low bits cleared.
struct TZRLTreeListNodePool::TChunk {
  TChunk* Prev = nullptr;
  TChunk* Next = nullptr;
  bool Linked = false;       // in its class's chunks with room
  void* Free = nullptr;      // released slots, each holding the next one's address
  std::byte* Unused;         // the slots never handed out begin here
  size_t SlotSize;
  size_t Taken = 0;

  explicit TChunk(size_t ASlotSize)
      : Unused(reinterpret_cast<std::byte*>(this) + kHeaderSize), SlotSize(ASlotSize) {}

  // A cache line, so that the first slot starts on one.
  static constexpr size_t kHeaderSize = 64;

  bool HasRoom() const noexcept {
    return Free || Unused + SlotSize <= reinterpret_cast<const std::byte*>(this) + kChunkSize;
  }
  static TChunk* Of(void* ASlot) noexcept {
    return reinterpret_cast<TChunk*>(reinterpret_cast<uintptr_t>(ASlot) & ~(uintptr_t{kChunkSize} - 1));
  }
};

namespace {

constexpr size_t RoundedSize(size_t ASize) noexcept { return ASize == 0 ? 16 : (ASize + 15) & ~size_t{15}; }

}  // namespace

TZRLTreeListNodePool::~TZRLTreeListNodePool() {
  for (TSizeClass& sizeClass : FClasses)
    while (TChunk* chunk = sizeClass.WithRoom) {
      Unlink(sizeClass, chunk);
      chunk->~TChunk();
      ::operator delete(chunk, std::align_val_t{kChunkSize});
    }
}

TZRLTreeListNodePool& TZRLTreeListNodePool::Shared() {
  static TZRLTreeListNodePool* const pool = new TZRLTreeListNodePool;
  return *pool;
}

void* TZRLTreeListNodePool::Allocate(size_t ASize) {
  if (ASize > kLargestSlot) return ::operator new(ASize);
  const size_t slotSize = RoundedSize(ASize);
  TSizeClass& sizeClass = FClasses[slotSize / 16 - 1];
  const std::lock_guard lock(FLock);
  TChunk* chunk = sizeClass.WithRoom;
  if (!chunk) {
    chunk = NewChunk(slotSize);
    Link(sizeClass, chunk);
  }
  void* slot;
  if (chunk->Free) {
    slot = chunk->Free;
    chunk->Free = *static_cast<void**>(slot);
  } else {
    slot = chunk->Unused;
    chunk->Unused += slotSize;
  }
  ++chunk->Taken;
  if (!chunk->HasRoom()) Unlink(sizeClass, chunk);
  return slot;
}

void TZRLTreeListNodePool::Release(void* ASlot, size_t ASize) noexcept {
  if (!ASlot) return;
  if (ASize > kLargestSlot) {
    ::operator delete(ASlot);
    return;
  }
  TSizeClass& sizeClass = FClasses[RoundedSize(ASize) / 16 - 1];
  TChunk* chunk = TChunk::Of(ASlot);
  const std::lock_guard lock(FLock);
  *static_cast<void**>(ASlot) = chunk->Free;
  chunk->Free = ASlot;
  --chunk->Taken;
  if (!chunk->Linked) Link(sizeClass, chunk);
  // An emptied chunk goes, unless it is the only one of its size with room: a node made and freed
  // again and again at a chunk's edge would otherwise take a chunk from the heap each time.
  if (chunk->Taken == 0 && (chunk->Prev || chunk->Next)) {
    Unlink(sizeClass, chunk);
    chunk->~TChunk();
    ::operator delete(chunk, std::align_val_t{kChunkSize});
    --FChunkCount;
  }
}

size_t TZRLTreeListNodePool::ChunkCount() {
  const std::lock_guard lock(FLock);
  return FChunkCount;
}

TZRLTreeListNodePool::TChunk* TZRLTreeListNodePool::NewChunk(size_t ASlotSize) {
  static_assert(sizeof(TChunk) <= TChunk::kHeaderSize);
  void* memory = ::operator new(kChunkSize, std::align_val_t{kChunkSize});
  ++FChunkCount;
  return new (memory) TChunk(ASlotSize);
}

void TZRLTreeListNodePool::Link(TSizeClass& AClass, TChunk* AChunk) noexcept {
  AChunk->Prev = nullptr;
  AChunk->Next = AClass.WithRoom;
  if (AClass.WithRoom) AClass.WithRoom->Prev = AChunk;
  AClass.WithRoom = AChunk;
  AChunk->Linked = true;
}

void TZRLTreeListNodePool::Unlink(TSizeClass& AClass, TChunk* AChunk) noexcept {
  if (AChunk->Prev)
    AChunk->Prev->Next = AChunk->Next;
  else
    AClass.WithRoom = AChunk->Next;
  if (AChunk->Next) AChunk->Next->Prev = AChunk->Prev;
  AChunk->Prev = AChunk->Next = nullptr;
  AChunk->Linked = false;
}
