#include "ZRL/Base/ZRL.Threading.Sorting.h"

#include <exception>

#include "Platform/System/Exceptions.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/WorkPool.h"

ZRL_IMPLEMENT_CLASS(TZRLCustomMultithreadedSorter)
ZRL_IMPLEMENT_CLASS(TZRLMultithreadedListSorter)
ZRL_IMPLEMENT_CLASS(TZRLMultithreadedStringListSorter)

namespace {
constexpr int32_t kSequentialLimit = 100;  // lists this small never pay for threads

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
  const int32_t chunkCount = GetChunkCount();
  if (AMultithreaded && chunkCount > 1 && chunkCount < FCount && FCount > kSequentialLimit) {
    FEvent = MakeOwned<TZRLEvent>(true, false);
    struct TRelease {
      TOwned<TZRLEvent>& Event;
      ~TRelease() { Event.reset(); }  // every item that signals it has ended by now
    } release{FEvent};
    FSortChunks = SplitIntoChunks(FCount, chunkCount);
    for (TSortChunk& chunk : FSortChunks) chunk.Sorter = this;
    SortChunks();
    MergeChunks();
  } else {
    QuickSort(0, FCount - 1);
  }
}

void TZRLCustomMultithreadedSorter::SortChunks() { RunRound(FSortChunks, &SortChunkWorker); }

void TZRLCustomMultithreadedSorter::MergeChunks() {
  // The chunk count is a power of two: each round halves it.
  while (FSortChunks.size() > 1) {
    const size_t merges = FSortChunks.size() / 2;
    FMergeChunks.clear();
    for (size_t i = 0; i < merges; ++i) {
      const TSortChunk& left = FSortChunks[2 * i];
      const TSortChunk& right = FSortChunks[2 * i + 1];
      FMergeChunks.push_back({this, left.StartIndex, left.FinishIndex, right.FinishIndex});
    }
    for (size_t i = 0; i < merges; ++i)
      FSortChunks[i] = {this, FMergeChunks[i].StartIndex, FMergeChunks[i].FinishIndex};
    FSortChunks.resize(merges);
    RunRound(FMergeChunks, &MergeChunkWorker);
  }
}

template <class TChunk>
void TZRLCustomMultithreadedSorter::RunRound(std::vector<TChunk>& AChunks, TWorkFunction AWorker) {
  const auto count = static_cast<int32_t>(AChunks.size());
  FEvent->Reset();
  FActiveThreadCount.store(count, std::memory_order_release);
  std::exception_ptr refused;
  for (int32_t i = 0; i < count; ++i) {
    try {
      zrQueueWorkItem(AWorker, &AChunks[static_cast<size_t>(i)]);
    } catch (...) {
      refused = std::current_exception();
      // These never run: count them as ended, then wait for those that do.
      if (FActiveThreadCount.fetch_sub(count - i, std::memory_order_acq_rel) == count - i) FEvent->Signal();
      break;
    }
  }
  FEvent->WaitForNoSynchronize(INFINITE);
  if (refused) std::rethrow_exception(refused);
}

void TZRLCustomMultithreadedSorter::ItemDone() noexcept {
  if (FActiveThreadCount.fetch_sub(1, std::memory_order_acq_rel) == 1) FEvent->Signal();
}

uint32_t TZRLCustomMultithreadedSorter::SortChunkWorker(void* AContext) {
  const auto* chunk = static_cast<const TSortChunk*>(AContext);
  TZRLCustomMultithreadedSorter* sorter = chunk->Sorter;
  RunReportingErrors(u"the sort", chunk->StartIndex, chunk->FinishIndex,
                     [&] { sorter->QuickSort(chunk->StartIndex, chunk->FinishIndex); });
  sorter->ItemDone();
  return 0;
}

uint32_t TZRLCustomMultithreadedSorter::MergeChunkWorker(void* AContext) {
  const auto* chunk = static_cast<const TMergeChunk*>(AContext);
  TZRLCustomMultithreadedSorter* sorter = chunk->Sorter;
  RunReportingErrors(u"the merge", chunk->StartIndex, chunk->FinishIndex,
                     [&] { sorter->Merge(chunk->StartIndex, chunk->MiddleIndex, chunk->FinishIndex); });
  sorter->ItemDone();
  return 0;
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
