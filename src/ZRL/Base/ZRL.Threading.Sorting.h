#pragma once
// Sorting a pointer array or a string list's items with a caller's comparison: one quicksort in the
// calling thread, or, for more than 100 items on a machine with several processors, quicksorts of 8
// or 16 chunks in parallel on the work pool followed by rounds of parallel pairwise merges. Neither
// way is stable. Items move as values; the sort only permutes them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "Platform/Classes/List.h"
#include "Platform/System/Object.h"
#include "Platform/System/WorkPool.h"
#include "ZRL/Base/ZRL.Classes.Collections.Base.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.Threading.h"

class TZRLCustomMultithreadedSorter;

struct TSortChunk {
  TZRLCustomMultithreadedSorter* Sorter;
  int32_t StartIndex;
  int32_t FinishIndex;  // inclusive
};

struct TMergeChunk {
  TZRLCustomMultithreadedSorter* Sorter;
  int32_t StartIndex;
  int32_t MiddleIndex;  // the left run's last index
  int32_t FinishIndex;
};

class TZRLCustomMultithreadedSorter : public TObject {
  ZRL_CLASS(TZRLCustomMultithreadedSorter, TObject)

 public:
  // 1 on one processor, 8 on two or three, 16 on more.
  static int32_t GetChunkCount() noexcept;
  // ACount items in AChunkCount chunks; the first ACount mod AChunkCount are one item longer.
  static std::vector<TSortChunk> SplitIntoChunks(int32_t ACount, int32_t AChunkCount);

 protected:
  explicit TZRLCustomMultithreadedSorter(int32_t ACount) : FCount(ACount) {}

  // Merges the sorted chunks pairwise, a round at a time, until one is left.
  virtual void MergeChunks();
  // In parallel when asked, with more than one chunk, more items than chunks and more than 100
  // items; otherwise one quicksort here. On the parallel path a failing comparison leaves its range
  // unsorted, its error goes to the error hook and the sort goes on; here it reaches the caller.
  virtual void DoSort(bool AMultithreaded);
  // Every comparison is made before any item moves, so a comparison that raises leaves the range
  // as it was.
  virtual void Merge(int32_t AStart, int32_t AMiddle, int32_t AFinish) = 0;
  virtual void QuickSort(int32_t L, int32_t R) = 0;

  int32_t FCount;

 private:
  static uint32_t SortChunkWorker(void* AContext);
  static uint32_t MergeChunkWorker(void* AContext);
  void SortChunks();
  // Queues one work item per entry and waits for them all; when the pool refuses one, waits for
  // those already queued before raising.
  template <class TChunk>
  void RunRound(std::vector<TChunk>& AChunks, TWorkFunction AWorker);
  void ItemDone() noexcept;

  std::atomic<int32_t> FActiveThreadCount{0};
  TOwned<TZRLEvent> FEvent;
  std::vector<TMergeChunk> FMergeChunks;
  std::vector<TSortChunk> FSortChunks;
};

// The two sorters differ only in their items.
template <class TItem>
class TZRLMultithreadedSorterOf : public TZRLCustomMultithreadedSorter {
 public:
  using inherited = TZRLCustomMultithreadedSorter;
  ZRL_TEMPLATE_CLASS(TZRLMultithreadedSorterOf)

 public:
  using TCompareProc = std::function<int32_t(const TItem& Item1, const TItem& Item2)>;

  TZRLMultithreadedSorterOf(TItem* AList, int32_t ACount, TCompareProc ACompareProc)
      : TZRLCustomMultithreadedSorter(ACount), FCompareProc(std::move(ACompareProc)), FList(AList) {}

 protected:
  void MergeChunks() override {
    AllocateMergeRoom();
    struct TRelease {
      TZRLMultithreadedSorterOf& Sorter;
      ~TRelease() { Sorter.FreeMergeRoom(); }
    } release{*this};
    inherited::MergeChunks();
  }

  // Only the merges need the room, once per sort.
  void AllocateMergeRoom() {
    FTempList.resize(static_cast<size_t>(FCount));
    FTakeRight.resize(static_cast<size_t>(FCount));
  }
  void FreeMergeRoom() noexcept {
    FTempList = {};
    FTakeRight = {};
  }

  void Merge(int32_t AStart, int32_t AMiddle, int32_t AFinish) override {
    int32_t left = AStart;
    int32_t right = AMiddle + 1;
    int32_t planned = AStart;
    while (left <= AMiddle && right <= AFinish) {
      // Of two equal items the right one goes first.
      const bool takeRight = FCompareProc(FList[left], FList[right]) >= 0;
      FTakeRight[static_cast<size_t>(planned++)] = takeRight;
      takeRight ? ++right : ++left;
    }
    for (int32_t i = AStart; i <= AFinish; ++i) FTempList[static_cast<size_t>(i)] = std::move(FList[i]);
    left = AStart;
    right = AMiddle + 1;
    int32_t target = AStart;
    for (; target < planned; ++target)
      FList[target] = std::move(FTempList[static_cast<size_t>(FTakeRight[static_cast<size_t>(target)] ? right++ : left++)]);
    while (left <= AMiddle) FList[target++] = std::move(FTempList[static_cast<size_t>(left++)]);
    while (right <= AFinish) FList[target++] = std::move(FTempList[static_cast<size_t>(right++)]);
  }

  void QuickSort(int32_t L, int32_t R) override {
    int32_t I;
    do {
      I = L;
      int32_t J = R;
      int32_t P = L + (R - L) / 2;  // follows the pivot item when it is swapped
      do {
        while (FCompareProc(FList[I], FList[P]) < 0) ++I;
        while (FCompareProc(FList[J], FList[P]) > 0) --J;
        if (I <= J) {
          if (I != J) std::swap(FList[I], FList[J]);
          if (P == I)
            P = J;
          else if (P == J)
            P = I;
          ++I;
          --J;
        }
      } while (I <= J);
      if (L < J) QuickSort(L, J);
      L = I;
    } while (I < R);
  }

  // Sorts AList[0 .. ACount - 1]; nothing for fewer than two items.
  static void SortItems(TItem* AList, int32_t ACount, const TCompareProc& ACompareProc, bool AMultithreaded) {
    if (ACount <= 1) return;
    TZRLMultithreadedSorterOf sorter(AList, ACount, ACompareProc);
    sorter.DoSort(AMultithreaded);
  }

 private:
  TCompareProc FCompareProc;
  TItem* FList;
  std::vector<TItem> FTempList;
  std::vector<uint8_t> FTakeRight;
};

class TZRLMultithreadedListSorter : public TZRLMultithreadedSorterOf<void*> {
  ZRL_CLASS(TZRLMultithreadedListSorter, TZRLMultithreadedSorterOf<void*>)

 public:
  static void Sort(void** AList, int32_t ACount, const TZRLListCompareProc<void*>& ACompareProc, bool Multithreadeding);
  static void Sort(TList* AList, const TZRLListCompareProc<void*>& ACompareProc, bool Multithreadeding);
};

class TZRLMultithreadedStringListSorter : public TZRLMultithreadedSorterOf<TZRLStringListItem> {
  ZRL_CLASS(TZRLMultithreadedStringListSorter, TZRLMultithreadedSorterOf<TZRLStringListItem>)

 public:
  static void Sort(TZRLStringList* AList, const TZRLStringListCompareProc& ACompareProc, bool Multithreadeding);
};
