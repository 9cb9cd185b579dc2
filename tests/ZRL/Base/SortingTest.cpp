#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Classes/List.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/InterfacedObject.h"
#include "Platform/System/Threads.h"
#include "Platform/System/Unicode.h"
#include "Platform/System/WorkPool.h"
#include "Support/CaughtErrors.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.Threading.Sorting.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

namespace {
// Fixes the processor count for one test.
struct TProcessors {
  explicit TProcessors(uint32_t ACount) { SetProcessorCount(ACount); }
  ~TProcessors() { SetProcessorCount(0); }
};

std::vector<void*> RandomItems(int32_t ACount, uint32_t ASeed) {
  std::mt19937 random(ASeed);
  std::uniform_int_distribution<intptr_t> value(0, ACount / 2 + 1);  // plenty of equal items
  std::vector<void*> items(static_cast<size_t>(ACount));
  for (void*& item : items) item = reinterpret_cast<void*>(value(random));
  return items;
}

int32_t CompareValues(void* const& ALeft, void* const& ARight) {
  const auto left = reinterpret_cast<intptr_t>(ALeft), right = reinterpret_cast<intptr_t>(ARight);
  return left < right ? -1 : (left > right ? 1 : 0);
}

// The threads a sort compared on.
class TComparisonThreads {
 public:
  TZRLListCompareProc<void*> Compare() {
    return [this](void* const& ALeft, void* const& ARight) {
      {
        std::lock_guard guard(FLock);
        FThreads.insert(GetCurrentThreadId());
      }
      return CompareValues(ALeft, ARight);
    };
  }
  bool OnlyTheCaller() const { return FThreads == std::set<uint32_t>{GetCurrentThreadId()}; }
  bool Empty() const { return FThreads.empty(); }

 private:
  std::mutex FLock;
  std::set<uint32_t> FThreads;
};

// Reaches a sorter's merge of two runs.
class TIntSorter : public TZRLMultithreadedSorterOf<int> {
  ZRL_CLASS(TIntSorter, TZRLMultithreadedSorterOf<int>)

 public:
  using TZRLMultithreadedSorterOf::TZRLMultithreadedSorterOf;
  void MergeRuns(int32_t AStart, int32_t AMiddle, int32_t AFinish) {
    AllocateMergeRoom();
    Merge(AStart, AMiddle, AFinish);
  }
  void SortInParallel() { DoSort(true); }
  // The parallel sort's order made here: the same chunks sorted, then rounds of whole merges.
  void SortWithWholeMerges() {
    std::vector<TSortChunk> chunks = SplitIntoChunks(FCount, GetChunkCount());
    for (const TSortChunk& chunk : chunks) QuickSort(chunk.StartIndex, chunk.FinishIndex);
    AllocateMergeRoom();
    while (chunks.size() > 1) {
      const size_t merges = chunks.size() / 2;
      for (size_t i = 0; i < merges; ++i) {
        Merge(chunks[2 * i].StartIndex, chunks[2 * i].FinishIndex, chunks[2 * i + 1].FinishIndex);
        chunks[i] = {nullptr, chunks[2 * i].StartIndex, chunks[2 * i + 1].FinishIndex};
      }
      chunks.resize(merges);
    }
  }
};
}  // namespace

ZRL_IMPLEMENT_CLASS(TIntSorter)

TEST(MultithreadedSort, ParallelAndSequentialSortTheSameItems) {
  const TProcessors processors(4);
  for (const int32_t count : {0, 1, 2, 100, 101, 1000, 100000}) {
    SCOPED_TRACE(count);
    const std::vector<void*> items = RandomItems(count, static_cast<uint32_t>(count) + 7);
    std::vector<void*> expected = items;
    std::sort(expected.begin(), expected.end(), [](void* A, void* B) { return CompareValues(A, B) < 0; });
    for (const bool multithreaded : {true, false}) {
      std::vector<void*> sorted = items;
      TZRLMultithreadedListSorter::Sort(sorted.data(), count, &CompareValues, multithreaded);
      // Equal items are equal values here, so the sorted arrays must match exactly.
      EXPECT_EQ(sorted, expected) << (multithreaded ? "parallel" : "sequential");
    }
  }
}

// A comparison that is not consistent (one that never answers 0, or answers at random) sorts
// nothing meaningful, but the sort stays inside the list and keeps every item.
TEST(MultithreadedSort, AnInconsistentComparisonKeepsTheSortInsideTheList) {
  const TProcessors processors(4);
  std::atomic<uint32_t> calls = 0;
  const TZRLListCompareProc<void*> neverEqual = [](void* const& ALeft, void* const& ARight) {
    return CompareValues(ALeft, ARight) < 0 ? -1 : 1;
  };
  const TZRLListCompareProc<void*> atRandom = [&calls](void* const&, void* const&) {
    return static_cast<int32_t>(((calls.fetch_add(1) + 1) * 2654435761u >> 13) % 3) - 1;
  };
  for (const auto& [name, compare] : {std::pair{"never equal", neverEqual}, std::pair{"at random", atRandom}})
    for (const int32_t count : {2, 3, 100, 1000})
      for (const bool multithreaded : {false, true}) {
        SCOPED_TRACE(std::string(name) + ", " + std::to_string(count) + (multithreaded ? ", parallel" : ""));
        const std::vector<void*> items = RandomItems(count, static_cast<uint32_t>(count));
        std::vector<void*> sorted = items;
        TZRLMultithreadedListSorter::Sort(sorted.data(), count, compare, multithreaded);
        EXPECT_TRUE(std::is_permutation(sorted.begin(), sorted.end(), items.begin()));
      }
}

TEST(MultithreadedSort, SortsAPlatformListInPlace) {
  TOwned<TList> list = MakeOwned<TList>();
  for (void* item : RandomItems(500, 3)) list->Add(item);
  TZRLMultithreadedListSorter::Sort(list.get(), &CompareValues, true);
  for (int32_t i = 1; i < list->Count(); ++i) EXPECT_LE(CompareValues(list->Get(i - 1), list->Get(i)), 0);
}

TEST(MultithreadedSort, A101ItemListSplitsIntoFiveChunksOfSevenThenElevenOfSix) {
  const std::vector<TSortChunk> chunks = TZRLCustomMultithreadedSorter::SplitIntoChunks(101, 16);
  ASSERT_EQ(chunks.size(), 16u);
  int32_t next = 0;
  for (size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].StartIndex, next);
    EXPECT_EQ(chunks[i].FinishIndex - chunks[i].StartIndex + 1, i < 5 ? 7 : 6) << i;
    next = chunks[i].FinishIndex + 1;
  }
  EXPECT_EQ(next, 101);
}

// Whether a sort asked the pool for threads: one refused item makes the parallel path raise once
// the calling thread has made the round alone, and the one-thread path never asks.
bool SortAskedThePool(std::vector<void*>& AItems, bool AMultithreaded) {
  RefuseWorkItems(1);
  bool asked = false;
  try {
    TZRLMultithreadedListSorter::Sort(AItems.data(), static_cast<int32_t>(AItems.size()), &CompareValues, AMultithreaded);
  } catch (const EOSError&) {
    asked = true;
  }
  RefuseWorkItems(0);
  return asked;
}

TEST(MultithreadedSort, ThreadsServeOnlyLargeListsOnSeveralProcessorsWhenAsked) {
  struct TCase {
    uint32_t Processors;
    int32_t Count;
    bool Multithreaded;
    int32_t ChunkCount;
    bool Parallel;
  };
  for (const TCase& c : {TCase{4, 101, true, 16, true}, TCase{2, 1000, true, 8, true}, TCase{3, 101, true, 8, true},
                         TCase{4, 100, true, 16, false}, TCase{4, 10, true, 16, false},
                         TCase{4, 1000, false, 16, false}, TCase{1, 1000, true, 1, false}}) {
    SCOPED_TRACE(testing::Message() << c.Processors << " processors, " << c.Count << " items");
    const TProcessors processors(c.Processors);
    EXPECT_EQ(TZRLCustomMultithreadedSorter::GetChunkCount(), c.ChunkCount);
    std::vector<void*> items = RandomItems(c.Count, 11);
    EXPECT_EQ(SortAskedThePool(items, c.Multithreaded), c.Parallel);
    TComparisonThreads threads;
    TZRLMultithreadedListSorter::Sort(items.data(), c.Count, threads.Compare(), c.Multithreaded);
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](void* A, void* B) { return CompareValues(A, B) < 0; }));
    EXPECT_FALSE(threads.Empty());
    if (!c.Parallel) {
      EXPECT_TRUE(threads.OnlyTheCaller());
    }
  }
}

namespace {
// Strings long enough to live on the heap, and a counted interface per item: a duplicated or lost
// item shows as a double free or a leak under the sanitizers.
struct TStringItems {
  TOwned<TZRLStringList> List = MakeOwned<TZRLStringList>();
  std::vector<IRef<IInterface>> Interfaces;

  explicit TStringItems(int32_t ACount) {
    std::mt19937 random(5);
    for (int32_t i = 0; i < ACount; ++i) {
      Interfaces.push_back(MakeCounted<TInterfacedObject, IInterface>());
      const auto key = static_cast<int32_t>(random() % 1000);
      List->Add(u"item number " + IntText(key) + u"/" + IntText(i), nullptr, Interfaces.back());
    }
  }
  static UnicodeString IntText(int32_t AValue) {
    UnicodeString text;
    for (const char c : std::to_string(AValue)) text += static_cast<char16_t>(c);
    return text;
  }
  // Every item is there once, still with its own interface.
  void ExpectSameItems() const {
    ASSERT_EQ(List->Count(), static_cast<int32_t>(Interfaces.size()));
    std::set<UnicodeString> strings;
    for (int32_t i = 0; i < List->Count(); ++i) {
      const UnicodeString text = List->GetString(i);
      strings.insert(text);
      const auto index = std::stoi(UTF8Encode(text.substr(text.find(u'/') + 1)));
      EXPECT_EQ(List->GetInterface(i).get(), Interfaces[static_cast<size_t>(index)].get()) << i;
    }
    EXPECT_EQ(strings.size(), Interfaces.size());
    for (const IRef<IInterface>& intf : Interfaces)
      EXPECT_EQ(As<TInterfacedObject>(InterfaceObject(intf.get()))->RefCount(), 2);  // ours and the list's
  }
  bool Sorted() const {
    for (int32_t i = 1; i < List->Count(); ++i)
      if (Key(List->GetString(i - 1)) > Key(List->GetString(i))) return false;
    return true;
  }
  static UnicodeString Key(const UnicodeString& AText) { return AText.substr(0, AText.find(u'/')); }
};

int32_t CompareKeys(const TZRLStringListItem& ALeft, const TZRLStringListItem& ARight) {
  return TStringItems::Key(ALeft.FString).compare(TStringItems::Key(ARight.FString));
}

// Compares by key, raising on every AEvery-th comparison.
TZRLStringListCompareProc RaisingEvery(int32_t AEvery) {
  auto calls = std::make_shared<std::atomic<int32_t>>(0);
  return [calls, AEvery](const TZRLStringListItem& ALeft, const TZRLStringListItem& ARight) {
    if (calls->fetch_add(1) % AEvery == AEvery - 1) throw std::runtime_error("no order");
    return CompareKeys(ALeft, ARight);
  };
}
}  // namespace

TEST(MultithreadedSort, TheStringListSortsItsWholeItemsOnThePool) {
  const TProcessors processors(4);
  TStringItems items(3000);
  items.List->Sort(&CompareKeys, true);
  EXPECT_TRUE(items.Sorted());
  items.ExpectSameItems();
  items.List->Sort();  // by the whole strings, in the locale's order
  for (int32_t i = 1; i < items.List->Count(); ++i)
    EXPECT_LE(zrCompareStrings(items.List->GetString(i - 1), items.List->GetString(i), false), 0);
  items.ExpectSameItems();
}

TEST(MultithreadedSort, ARaisingComparisonReachesTheCallerOnlyOnTheSequentialPath) {
  const TProcessors processors(4);
  {
    TStringItems items(50);
    EXPECT_THROW(items.List->Sort(RaisingEvery(40), true), std::runtime_error);
    items.ExpectSameItems();
  }
  {
    TStringItems items(3000);
    const TCaughtErrors errors;
    items.List->Sort(RaisingEvery(500), true);  // returns: the failing ranges stay as they were
    items.ExpectSameItems();
    // On the pool each failure goes to the error hook, naming its range.
    const std::vector<std::string> reports = errors.Reports();
    EXPECT_FALSE(reports.empty());
    for (const std::string& report : reports)
      EXPECT_THAT(report, testing::MatchesRegex("Error in the (sort|merge) of items [0-9]+ to [0-9]+ of a parallel "
                                                "sort: no order"));
  }
}

TEST(MultithreadedSort, AMergeWhoseComparisonRaisesLeavesItsRangeAsItWas) {
  std::vector<int> items{1, 3, 2, 4};
  int32_t calls = 0;
  TIntSorter sorter(items.data(), 4, [&calls](const int& A, const int& B) {
    if (++calls == 2) throw std::runtime_error("no order");
    return A - B;
  });
  EXPECT_THROW(sorter.MergeRuns(0, 1, 3), std::runtime_error);
  EXPECT_EQ(items, (std::vector<int>{1, 3, 2, 4}));

  calls = -100;  // no more failures
  sorter.MergeRuns(0, 1, 3);
  EXPECT_EQ(items, (std::vector<int>{1, 2, 3, 4}));
}

// Merges cut into parts side by side give the order of whole merges, equal items included (items
// here are equal when they agree but for their last four bits), on eight and on sixteen chunks.
TEST(MultithreadedSort, MergesInPartsGiveTheOrderOfWholeMerges) {
  const auto compare = [](const int& A, const int& B) { return (A >> 4) - (B >> 4); };
  for (const uint32_t processorCount : {2u, 4u}) {
    const TProcessors processors(processorCount);
    for (const int32_t count : {101, 3000, 20000, 100000}) {
      SCOPED_TRACE(testing::Message() << processorCount << " processors, " << count << " items");
      std::mt19937 random(static_cast<uint32_t>(count));
      std::vector<int> items(static_cast<size_t>(count));
      for (int& item : items) item = static_cast<int>(random() % static_cast<uint32_t>(count));
      std::vector<int> expected = items;
      TIntSorter(expected.data(), count, compare).SortWithWholeMerges();
      TIntSorter(items.data(), count, compare).SortInParallel();
      EXPECT_EQ(items, expected);
    }
  }
}

// The calling thread takes a round's chunks or parts with the pool's items, so a refused item loses
// no work: the round still ends whole, and the refusal is raised after it.
TEST(MultithreadedSort, ARefusedWorkItemRaisesAfterItsRoundHasEndedWhole) {
  const TProcessors processors(4);
  // 10,000 items: sixteen chunks, then rounds of 8, 8, 8 and 9 merges or merge parts; the pool is
  // asked for one item fewer than a round has entries (15, 7, 7, 7, 8). Refused: an item of the
  // chunks' sorts, of the first merge round (from the list into the merge room), of the second
  // (back) and of the last.
  for (const uint32_t accepted : {3u, 17u, 24u, 40u}) {
    SCOPED_TRACE(accepted);
    TStringItems items(10000);
    RefuseWorkItems(1, accepted);
    EXPECT_THROW(items.List->Sort(&CompareKeys, true), EOSError);
    RefuseWorkItems(0);
    items.ExpectSameItems();
    items.List->Sort(&CompareKeys, true);
    EXPECT_TRUE(items.Sorted());
  }
}
