#pragma once
// Sorting a pointer array or a string list's items with a caller's comparison: one quicksort in the
// calling thread, or, for more than 100 items on a machine with several processors, quicksorts of 8
// or 16 chunks in parallel followed by rounds of parallel pairwise merges. Neither way is stable.
// Items move as values; the sort only permutes them.
//
// Each round is a parallel operation (TZRLMultithreadedOperation): the calling thread and the pool's
// items take its chunks or merge parts in turn, so a round never waits for a worker that wakes late,
// and the calling thread works instead of sleeping while the others do.
//
// A round merges from the list into the merge room or back, in turn, so no round copies its items
// first; and a round of few merges cuts each into parts that workers make side by side (each part
// starts where the merge's output would have reached, found by a binary search), so the last
// rounds, one or two merges of the whole list, do not run on one thread. The parts give exactly the
// order one merge would.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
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
  // The part of the merge one work item makes: the outputs from OutputStart on are the left run's
  // items LeftStart .. LeftEnd - 1 and the right run's RightStart .. RightEnd - 1 (of a whole
  // merge, all of them).
  int32_t OutputStart = 0;
  int32_t LeftStart = 0, LeftEnd = 0;
  int32_t RightStart = 0, RightEnd = 0;

  static TMergeChunk Whole(TZRLCustomMultithreadedSorter* ASorter, int32_t AStart, int32_t AMiddle, int32_t AFinish) {
    return {ASorter, AStart, AMiddle, AFinish, AStart, AStart, AMiddle + 1, AMiddle + 1, AFinish + 1};
  }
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
  // unsorted, its error goes to the error hook and the sort goes on; here it reaches the caller. When
  // the pool refuses an item, the calling thread runs that round's work itself and EOSError follows
  // the round: the items are all in the list, the later rounds not made.
  virtual void DoSort(bool AMultithreaded);
  // Every comparison is made before any item moves, so a comparison that raises leaves the range
  // as it was.
  virtual void Merge(int32_t AStart, int32_t AMiddle, int32_t AFinish) = 0;
  virtual void QuickSort(int32_t L, int32_t R) = 0;

  // The rounds' merges read from the list, or from the merge room when AFromRoom, and write into
  // the other. MergePart makes one part, every comparison before any item moves: when one raises,
  // the part's items go out unmerged (its left items, then its right ones) and the error follows.
  virtual void MergePart(const TMergeChunk& APart, bool AFromRoom) = 0;
  // The part's items unmerged, without a comparison.
  virtual void MovePart(const TMergeChunk& APart, bool AFromRoom) noexcept = 0;
  // How many of the merge's first AOutputs items come from its left run, at least ALeast and at
  // most AMost.
  virtual int32_t LeftItemsBefore(const TMergeChunk& AMerge, bool AFromRoom, int32_t AOutputs, int32_t ALeast,
                                  int32_t AMost) = 0;
  virtual void MoveRoomToList() noexcept = 0;

  int32_t FCount;

 private:
  static void SortChunkWorker(void* AContext);
  static void MergeChunkWorker(void* AContext);
  void SortChunks();
  // Adds the merge's parts to the round: AParts of about the same size.
  void AddMergeParts(const TMergeChunk& AMerge, int32_t AParts);
  // Runs AWorker on every entry, on the pool and the calling thread, and returns when all have
  // ended (see DoSort for a refused item).
  template <class TChunk>
  void RunRound(std::vector<TChunk>& AChunks, void (*AWorker)(void* AChunk));

  std::vector<void*> FRoundChunks;  // the round's entries as the parallel operation takes them
  std::vector<TMergeChunk> FMergeChunks;
  std::vector<TSortChunk> FSortChunks;
  bool FMergeFromRoom = false;  // where the current round's runs lie; set before its items are queued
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

  // Only the merges need the room, once per sort. Every entry is written before it is read, so
  // the room is not cleared first (for a megabyte of pointers that was a millisecond of the sort).
  void AllocateMergeRoom() {
    FTempList = std::make_unique_for_overwrite<TItem[]>(static_cast<size_t>(FCount));
    FTakeRight = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(FCount));
  }
  void FreeMergeRoom() noexcept {
    FTempList.reset();
    FTakeRight.reset();
  }

  // A pointer item is compared by what it points at, which may lie anywhere in memory; asking for
  // it some items ahead lets those reads overlap instead of each comparison waiting for its own.
  // Only a hint: it never faults, whatever the pointer holds.
  static constexpr int32_t kPrefetchDistance = 16;
  static void PrefetchTarget(const TItem& AItem) noexcept {
    if constexpr (std::is_pointer_v<TItem>) __builtin_prefetch(AItem);
  }

  void Merge(int32_t AStart, int32_t AMiddle, int32_t AFinish) override {
    for (int32_t i = AStart; i <= AFinish; ++i) FTempList[i] = std::move(FList[i]);
    MergePart(TMergeChunk::Whole(this, AStart, AMiddle, AFinish), true);
  }

  void MergePart(const TMergeChunk& APart, bool AFromRoom) override {
    TItem* from = Items(AFromRoom);
    TItem* to = Items(!AFromRoom);
    uint8_t* takeRight = FTakeRight.get();
    int32_t left = APart.LeftStart;
    int32_t right = APart.RightStart;
    int32_t planned = APart.OutputStart;
    try {
      while (left < APart.LeftEnd && right < APart.RightEnd) {
        PrefetchTarget(from[left + std::min(kPrefetchDistance, APart.LeftEnd - 1 - left)]);
        PrefetchTarget(from[right + std::min(kPrefetchDistance, APart.RightEnd - 1 - right)]);
        // Of two equal items the right one goes first.
        const bool takesRight = FCompareProc(from[left], from[right]) >= 0;
        takeRight[planned++] = takesRight;
        right += takesRight;
        left += !takesRight;
      }
    } catch (...) {
      MovePart(APart, AFromRoom);
      throw;
    }
    left = APart.LeftStart;
    right = APart.RightStart;
    int32_t target = APart.OutputStart;
    for (; target < planned; ++target) to[target] = std::move(from[takeRight[target] ? right++ : left++]);
    while (left < APart.LeftEnd) to[target++] = std::move(from[left++]);
    while (right < APart.RightEnd) to[target++] = std::move(from[right++]);
  }

  void MovePart(const TMergeChunk& APart, bool AFromRoom) noexcept override {
    TItem* from = Items(AFromRoom);
    TItem* to = Items(!AFromRoom);
    int32_t target = APart.OutputStart;
    for (int32_t i = APart.LeftStart; i < APart.LeftEnd; ++i) to[target++] = std::move(from[i]);
    for (int32_t i = APart.RightStart; i < APart.RightEnd; ++i) to[target++] = std::move(from[i]);
  }

  // The first AOutputs outputs take I left items when the left item I goes after the right item
  // AOutputs - I - 1 (and every earlier left item before the later right ones): a binary search.
  int32_t LeftItemsBefore(const TMergeChunk& AMerge, bool AFromRoom, int32_t AOutputs, int32_t ALeast,
                          int32_t AMost) override {
    const TItem* left = Items(AFromRoom) + AMerge.StartIndex;
    const TItem* right = Items(AFromRoom) + AMerge.MiddleIndex + 1;
    while (ALeast < AMost) {
      const int32_t taken = ALeast + (AMost - ALeast) / 2;
      if (FCompareProc(left[taken], right[AOutputs - taken - 1]) < 0)
        ALeast = taken + 1;
      else
        AMost = taken;
    }
    return ALeast;
  }

  void MoveRoomToList() noexcept override {
    for (int32_t i = 0; i < FCount; ++i) FList[i] = std::move(FTempList[i]);
  }

  void QuickSort(int32_t L, int32_t R) override {
    while (L < R) {
      int32_t I = L;
      int32_t J = R;
      int32_t P = L + (R - L) / 2;  // follows the pivot item when it is swapped
      do {
        // A consistent comparison stops both scans at the pivot at the latest; the bounds keep one
        // that is not (never answering 0, say) inside the range, and change nothing else.
        while (I < R &&
               (PrefetchTarget(FList[I + std::min(kPrefetchDistance, R - I)]), FCompareProc(FList[I], FList[P]) < 0))
          ++I;
        while (J > L &&
               (PrefetchTarget(FList[J - std::min(kPrefetchDistance, J - L)]), FCompareProc(FList[J], FList[P]) > 0))
          --J;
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
      // The two parts are sorted apart, so the order they are taken in changes nothing: the
      // smaller recurses and the larger loops, and the stack stays logarithmic whatever the items.
      if (J - L < R - I) {
        if (L < J) QuickSort(L, J);
        L = I;
      } else {
        if (I < R) QuickSort(I, R);
        R = J;
      }
    }
  }

  // The list, or the merge room beside it.
  TItem* Items(bool ARoom) noexcept { return ARoom ? FTempList.get() : FList; }

  // Sorts AList[0 .. ACount - 1]; nothing for fewer than two items.
  static void SortItems(TItem* AList, int32_t ACount, const TCompareProc& ACompareProc, bool AMultithreaded) {
    if (ACount <= 1) return;
    TZRLMultithreadedSorterOf sorter(AList, ACount, ACompareProc);
    sorter.DoSort(AMultithreaded);
  }

 private:
  TCompareProc FCompareProc;
  TItem* FList;
  std::unique_ptr<TItem[]> FTempList;
  std::unique_ptr<uint8_t[]> FTakeRight;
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
