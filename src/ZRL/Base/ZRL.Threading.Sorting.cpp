#include "ZRL/Base/ZRL.Threading.Sorting.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "Platform/System/Exceptions.h"
#include "Platform/System/NumberText.h"

ZRL_IMPLEMENT_CLASS(TZRLCustomMultithreadedSorter)
ZRL_IMPLEMENT_CLASS(TZRLMultithreadedListSorter)
ZRL_IMPLEMENT_CLASS(TZRLMultithreadedStringListSorter)

namespace {
constexpr int32_t kSequentialLimit = 100;  // lists this small never pay for threads
constexpr int32_t kMinMergePart = 1024;    // a merge is cut into parts no smaller

// A work item's operation. What it raises goes to the error hook, so that the round still ends.
template <class F>
void RunReportingErrors(const char16_t* AWork, int32_t AStart, int32_t AFinish, F&& AOperation) noexcept {
  try {
    AOperation();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    try {
      ReportBackgroundError(UnicodeString(AWork) + u" of items " + IntToStr(AStart) + u" to " + IntToStr(AFinish) +
                                u" of a parallel sort",
                            error);
    } catch (...) {
      ReportBackgroundError(u"a parallel sort", error);
    }
  }
}
}  // namespace

int32_t TZRLCustomMultithreadedSorter::GetChunkCount() noexcept {
  const uint32_t processors = ProcessorCount();
  if (processors <= 1) return 1;
  return processors <= 3 ? 8 : 16;
}

std::vector<TSortChunk> TZRLCustomMultithreadedSorter::SplitIntoChunks(int32_t ACount, int32_t AChunkCount) {
  std::vector<TSortChunk> chunks;
  if (AChunkCount <= 0) return chunks;
  const int32_t size = ACount / AChunkCount;
  int32_t extra = ACount % AChunkCount;
  int32_t start = 0;
  chunks.reserve(static_cast<size_t>(AChunkCount));
  for (int32_t i = 0; i < AChunkCount; ++i) {
    int32_t length = size;
    if (extra > 0) {
      ++length;
      --extra;
    }
    chunks.push_back({nullptr, start, start + length - 1});
    start += length;
  }
  return chunks;
}

void TZRLCustomMultithreadedSorter::DoSort(bool AMultithreaded) {
  // The processor count is a system call: asked only for a list long enough to be split.
  const bool large = AMultithreaded && FCount > kSequentialLimit;
  const int32_t chunkCount = large ? GetChunkCount() : 1;
  if (large && chunkCount > 1 && chunkCount < FCount) {
    FSortChunks = SplitIntoChunks(FCount, chunkCount);
    for (TSortChunk& chunk : FSortChunks) chunk.Sorter = this;
    SortChunks();
    MergeChunks();
  } else {
    QuickSort(0, FCount - 1);
  }
}

void TZRLCustomMultithreadedSorter::SortChunks() {
  RunRound(FSortChunks, &SortChunkWorker);
}

void TZRLCustomMultithreadedSorter::MergeChunks() {
  const auto chunkCount = static_cast<int32_t>(FSortChunks.size());
  FMergeFromRoom = false;
  // However the rounds end, the items go back into the list.
  struct TBackToList {
    TZRLCustomMultithreadedSorter& Sorter;
    ~TBackToList() {
      if (Sorter.FMergeFromRoom) Sorter.MoveRoomToList();
    }
  } backToList{*this};
  // The chunk count is a power of two: each round halves it.
  while (FSortChunks.size() > 1) {
    const auto merges = static_cast<int32_t>(FSortChunks.size() / 2);
    FMergeChunks.clear();
    for (int32_t i = 0; i < merges; ++i) {
      const TSortChunk& left = FSortChunks[static_cast<size_t>(2 * i)];
      const TSortChunk& right = FSortChunks[static_cast<size_t>(2 * i + 1)];
      // About as many parts in every round as there were chunks, none too small to pay for itself.
      const int32_t items = right.FinishIndex - left.StartIndex + 1;
      const int32_t parts = std::max(1, std::min(chunkCount / merges, items / kMinMergePart));
      AddMergeParts(TMergeChunk::Whole(this, left.StartIndex, left.FinishIndex, right.FinishIndex), parts);
    }
    for (int32_t i = 0; i < merges; ++i)
      FSortChunks[static_cast<size_t>(i)] = {this, FSortChunks[static_cast<size_t>(2 * i)].StartIndex,
                                             FSortChunks[static_cast<size_t>(2 * i + 1)].FinishIndex};
    FSortChunks.resize(static_cast<size_t>(merges));
    // Every part writes its outputs, merged or not, so after the round the items lie in the other
    // buffer, also when the pool refused an item (the calling thread then made its parts).
    const bool fromRoom = FMergeFromRoom;  // the workers read it until the round ends
    try {
      RunRound(FMergeChunks, &MergeChunkWorker);
    } catch (...) {
      FMergeFromRoom = !fromRoom;
      throw;
    }
    FMergeFromRoom = !fromRoom;
  }
}

void TZRLCustomMultithreadedSorter::AddMergeParts(const TMergeChunk& AMerge, int32_t AParts) {
  const int32_t leftCount = AMerge.MiddleIndex - AMerge.StartIndex + 1;
  const int32_t rightCount = AMerge.FinishIndex - AMerge.MiddleIndex;
  const int32_t total = leftCount + rightCount;
  // Where each part begins: its outputs so far and how many of them came from the left run. Each
  // bound is searched for once and lies between the previous one and what could follow it, so the
  // parts never overlap, whatever the comparison answers.
  std::vector<std::pair<int32_t, int32_t>> bounds{{0, 0}};
  try {
    for (int32_t part = 1; part < AParts; ++part) {
      const int32_t outputs = static_cast<int32_t>(int64_t{total} * part / AParts);
      const auto [lastOutputs, lastLeft] = bounds.back();
      const int32_t least = std::max(lastLeft, outputs - rightCount);
      const int32_t most = std::min(lastLeft + (outputs - lastOutputs), leftCount);
      bounds.emplace_back(outputs, LeftItemsBefore(AMerge, FMergeFromRoom, outputs, least, most));
    }
  } catch (...) {
    // The merge goes whole to one worker, whose own comparisons decide.
    RunReportingErrors(u"the merge", AMerge.StartIndex, AMerge.FinishIndex, [] { throw; });
    bounds.resize(1);
  }
  bounds.emplace_back(total, leftCount);
  for (size_t part = 0; part + 1 < bounds.size(); ++part) {
    TMergeChunk chunk = AMerge;
    chunk.OutputStart = AMerge.StartIndex + bounds[part].first;
    chunk.LeftStart = AMerge.StartIndex + bounds[part].second;
    chunk.LeftEnd = AMerge.StartIndex + bounds[part + 1].second;
    chunk.RightStart = AMerge.MiddleIndex + 1 + (bounds[part].first - bounds[part].second);
    chunk.RightEnd = AMerge.MiddleIndex + 1 + (bounds[part + 1].first - bounds[part + 1].second);
    FMergeChunks.push_back(chunk);
  }
}

template <class TChunk>
void TZRLCustomMultithreadedSorter::RunRound(std::vector<TChunk>& AChunks, void (*AWorker)(void* AChunk)) {
  FRoundChunks.clear();
  for (TChunk& chunk : AChunks) FRoundChunks.push_back(&chunk);
  TZRLMultithreadedOperation::Run(FRoundChunks.data(), static_cast<int32_t>(FRoundChunks.size()), AWorker);
}

void TZRLCustomMultithreadedSorter::SortChunkWorker(void* AContext) {
  const auto* chunk = static_cast<const TSortChunk*>(AContext);
  RunReportingErrors(u"the sort", chunk->StartIndex, chunk->FinishIndex,
                     [&] { chunk->Sorter->QuickSort(chunk->StartIndex, chunk->FinishIndex); });
}

void TZRLCustomMultithreadedSorter::MergeChunkWorker(void* AContext) {
  const auto* chunk = static_cast<const TMergeChunk*>(AContext);
  TZRLCustomMultithreadedSorter* sorter = chunk->Sorter;
  const int32_t last = chunk->OutputStart + (chunk->LeftEnd - chunk->LeftStart) + (chunk->RightEnd - chunk->RightStart) - 1;
  RunReportingErrors(u"the merge", chunk->OutputStart, last, [&] { sorter->MergePart(*chunk, sorter->FMergeFromRoom); });
}

void TZRLMultithreadedListSorter::Sort(void** AList, int32_t ACount, const TZRLListCompareProc<void*>& ACompareProc,
                                       bool Multithreadeding) {
  SortItems(AList, ACount, ACompareProc, Multithreadeding);
}

void TZRLMultithreadedListSorter::Sort(TList* AList, const TZRLListCompareProc<void*>& ACompareProc,
                                       bool Multithreadeding) {
  SortItems(AList->List(), AList->Count(), ACompareProc, Multithreadeding);
}

void TZRLMultithreadedStringListSorter::Sort(TZRLStringList* AList, const TZRLStringListCompareProc& ACompareProc,
                                             bool Multithreadeding) {
  SortItems(AList->FList.data(), AList->Count(), ACompareProc, Multithreadeding);
}
