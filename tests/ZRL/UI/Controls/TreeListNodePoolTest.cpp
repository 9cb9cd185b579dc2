// The node pool on its own (the test build keeps nodes on the heap, where AddressSanitizer watches
// them): objects of a size packed side by side and never overlapping, slots taken again, chunks given
// back in whatever order their objects go, sizes kept apart, large objects left to the heap.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.NodePool.h"

namespace {

struct TSlot {
  std::byte* Address;
  size_t Size;
  std::byte Fill;
};

// Takes ACount slots of ASize bytes and fills each with a byte of its own.
std::vector<TSlot> Take(TZRLTreeListNodePool& APool, size_t ASize, size_t ACount, int AFirstFill = 1) {
  std::vector<TSlot> slots;
  for (size_t i = 0; i < ACount; ++i) {
    auto* address = static_cast<std::byte*>(APool.Allocate(ASize));
    const auto fill = static_cast<std::byte>((AFirstFill + i) % 251 + 1);
    std::memset(address, static_cast<int>(fill), ASize);
    slots.push_back({address, ASize, fill});
  }
  return slots;
}

// Every slot still holds its own fill: none was handed out twice or overlaps another.
void ExpectIntact(const std::vector<TSlot>& ASlots) {
  for (const TSlot& slot : ASlots) {
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(slot.Address) % 16);
    for (size_t i = 0; i < slot.Size; ++i)
      if (slot.Address[i] != slot.Fill) {
        ADD_FAILURE() << "a slot of " << slot.Size << " bytes was overwritten at byte " << i;
        return;
      }
  }
}

void ReleaseAll(TZRLTreeListNodePool& APool, const std::vector<TSlot>& ASlots) {
  for (const TSlot& slot : ASlots) APool.Release(slot.Address, slot.Size);
}

}  // namespace

TEST(TreeListNodePool, ObjectsOfOneSizeLieSideBySideAndNeverOverlap) {
  TZRLTreeListNodePool pool;
  // Three chunks' worth of a node's size, with a second size taken in between.
  const size_t perChunk = (TZRLTreeListNodePool::kChunkSize - 64) / 160;
  std::vector<TSlot> nodes = Take(pool, 152, perChunk / 2);
  const std::vector<TSlot> lists = Take(pool, 40, 50, 7);
  const std::vector<TSlot> more = Take(pool, 152, 2 * perChunk, 3);
  nodes.insert(nodes.end(), more.begin(), more.end());
  for (size_t i = 1; i < perChunk; ++i) ASSERT_EQ(160, nodes[i].Address - nodes[i - 1].Address) << "node " << i;
  for (size_t i = 1; i < lists.size(); ++i) ASSERT_EQ(48, lists[i].Address - lists[i - 1].Address) << "list " << i;
  EXPECT_EQ(4u, pool.ChunkCount());
  ExpectIntact(nodes);
  ExpectIntact(lists);
  ReleaseAll(pool, nodes);
  ReleaseAll(pool, lists);
  // One chunk a size stays for the next object of that size.
  EXPECT_EQ(2u, pool.ChunkCount());
}

TEST(TreeListNodePool, SlotsAreTakenAgainAndChunksGoBackInWhateverOrderTheirObjectsGo) {
  TZRLTreeListNodePool pool;
  const size_t perChunk = (TZRLTreeListNodePool::kChunkSize - 64) / 160;
  std::vector<TSlot> nodes = Take(pool, 160, 3 * perChunk);
  EXPECT_EQ(3u, pool.ChunkCount());

  // A released slot is the next one taken.
  std::byte* freed = nodes[5].Address;
  pool.Release(freed, 160);
  EXPECT_EQ(freed, pool.Allocate(160));
  std::memset(freed, static_cast<int>(nodes[5].Fill), 160);

  // Half of them go in a random order, full chunks turning into chunks with room; what is taken
  // next fills the holes and overlaps nothing that stayed.
  std::mt19937 random(73);
  std::shuffle(nodes.begin(), nodes.end(), random);
  const std::vector<TSlot> gone(nodes.begin() + static_cast<std::ptrdiff_t>(nodes.size() / 2), nodes.end());
  nodes.resize(nodes.size() / 2);
  ReleaseAll(pool, gone);
  const std::vector<TSlot> again = Take(pool, 160, gone.size(), 11);
  EXPECT_EQ(3u, pool.ChunkCount());
  nodes.insert(nodes.end(), again.begin(), again.end());
  ExpectIntact(nodes);

  std::shuffle(nodes.begin(), nodes.end(), random);
  ReleaseAll(pool, nodes);
  EXPECT_EQ(1u, pool.ChunkCount());
  // The kept chunk serves again, and a further chunk comes when it is full.
  const std::vector<TSlot> last = Take(pool, 160, perChunk + 1);
  EXPECT_EQ(2u, pool.ChunkCount());
  ExpectIntact(last);
  ReleaseAll(pool, last);
}

TEST(TreeListNodePool, ObjectsLargerThanASlotComeFromTheHeap) {
  TZRLTreeListNodePool pool;
  const std::vector<TSlot> large = Take(pool, TZRLTreeListNodePool::kLargestSlot + 1, 3);
  EXPECT_EQ(0u, pool.ChunkCount());
  ExpectIntact(large);
  // Released to the heap: AddressSanitizer would report a block released where it did not come from.
  ReleaseAll(pool, large);
}

TEST(TreeListNodePool, ThreadsTakeAndReleaseSlotsAtOnce) {
  TZRLTreeListNodePool pool;
  std::vector<std::thread> threads;
  std::vector<std::vector<TSlot>> kept(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&pool, &kept, t] {
      for (int round = 0; round < 20; ++round) {
        const std::vector<TSlot> slots = Take(pool, 152, 200, t * 50 + round);
        ExpectIntact(slots);
        ReleaseAll(pool, std::vector<TSlot>(slots.begin() + 100, slots.end()));
        kept[static_cast<size_t>(t)].insert(kept[static_cast<size_t>(t)].end(), slots.begin(), slots.begin() + 100);
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (const std::vector<TSlot>& slots : kept) {
    ExpectIntact(slots);
    ReleaseAll(pool, slots);
  }
  EXPECT_EQ(1u, pool.ChunkCount());
}
