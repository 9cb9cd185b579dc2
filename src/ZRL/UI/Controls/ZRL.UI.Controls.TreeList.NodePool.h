#pragma once
// Where the tree list's nodes and their children lists live. Made with the heap, each node would lie
// between the values and texts made with it (a string node with three texts spreads over some 380
// bytes of the heap, of which the node is 160), so a walk over a long tree (every rebuild of the
// rows) would find the nodes far apart, read a line or two of every six and wait for memory at each
// node. The pool keeps them apart from everything else: one after the other, in chunks of 64 KB that
// each hold objects of one size, so that the same walk reads nodes packed side by side.
//
// Objects larger than kLargestSlot bytes come from the heap. A released slot is taken by the next
// object of its size; a chunk whose slots are all released goes back to the heap, but for one chunk
// a size kept for the next object. Safe on any thread (one lock).

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

class TZRLTreeListNodePool {
 public:
  static constexpr size_t kChunkSize = 64 * 1024;
  static constexpr size_t kLargestSlot = 1024;

  TZRLTreeListNodePool() = default;
  // Gives the chunks back; only for a pool whose slots are all released.
  ~TZRLTreeListNodePool();
  TZRLTreeListNodePool(const TZRLTreeListNodePool&) = delete;
  TZRLTreeListNodePool& operator=(const TZRLTreeListNodePool&) = delete;

  // ASize bytes, 16-byte aligned; std::bad_alloc when the heap has no room.
  void* Allocate(size_t ASize);
  // ASize is the size Allocate was asked for.
  void Release(void* ASlot, size_t ASize) noexcept;
  // The chunks held now.
  size_t ChunkCount();

  // The pool of every node. Never freed: a node may go after everything static is torn down.
  static TZRLTreeListNodePool& Shared();

 private:
  struct TChunk;
  struct TSizeClass {
    TChunk* WithRoom = nullptr;  // the chunks that have a free slot, linked through Prev and Next
  };

  TChunk* NewChunk(size_t ASlotSize);
  void Link(TSizeClass& AClass, TChunk* AChunk) noexcept;
  void Unlink(TSizeClass& AClass, TChunk* AChunk) noexcept;

  std::mutex FLock;
  std::array<TSizeClass, kLargestSlot / 16> FClasses{};
  size_t FChunkCount = 0;
};
