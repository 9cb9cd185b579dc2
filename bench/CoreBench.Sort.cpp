// The parallel sort of pointers: TZRLMultithreadedListSorter on the work pool (sorted chunks, then
// rounds of pairwise merges, each merge made in parts side by side) beside std::sort on one thread
// and std::sort with the parallel policy (TBB), all comparing the integers the pointers point at.
// OursOneThread is our sort asked not to use threads (one quicksort). Wall time: several threads
// work.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <execution>
#include <random>
#include <vector>

#include "ZRL/Base/ZRL.Threading.Sorting.h"

namespace {
enum class TSorter { Ours, OursOneThread, StdSort, StdSortParallel };

template <TSorter ASorter>
void SortPointers(benchmark::State& AState) {
  const auto count = static_cast<size_t>(AState.range(0));
  std::vector<int32_t> values(count);
  std::mt19937_64 random(17);
  for (int32_t& value : values) value = static_cast<int32_t>(random());
  std::vector<void*> shuffled(count);
  for (size_t i = 0; i < count; ++i) shuffled[i] = &values[i];
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  const auto valueOf = [](void* AItem) { return *static_cast<const int32_t*>(AItem); };
  const auto less = [valueOf](void* A, void* B) { return valueOf(A) < valueOf(B); };
  const TZRLListCompareProc<void*> compare = [valueOf](void* const& A, void* const& B) {
    const int32_t a = valueOf(A);
    const int32_t b = valueOf(B);
    return a < b ? -1 : a > b ? 1 : 0;
  };
  std::vector<void*> items;
  for (auto _ : AState) {
    AState.PauseTiming();
    items = shuffled;
    AState.ResumeTiming();
    if constexpr (ASorter == TSorter::Ours || ASorter == TSorter::OursOneThread)
      TZRLMultithreadedListSorter::Sort(items.data(), static_cast<int32_t>(count), compare, ASorter == TSorter::Ours);
    else if constexpr (ASorter == TSorter::StdSort)
      std::sort(items.begin(), items.end(), less);
    else
      std::sort(std::execution::par, items.begin(), items.end(), less);
    benchmark::DoNotOptimize(items.data());
  }
  if (!std::is_sorted(items.begin(), items.end(), less)) AState.SkipWithError("not sorted");
  AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}

void Sizes(benchmark::internal::Benchmark* ABenchmark) {
  ABenchmark->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
}
}  // namespace

BENCHMARK(SortPointers<TSorter::Ours>)->Name("ParallelSort/Ours")->Apply(Sizes);
BENCHMARK(SortPointers<TSorter::OursOneThread>)->Name("ParallelSort/OursOneThread")->Apply(Sizes);
BENCHMARK(SortPointers<TSorter::StdSort>)->Name("ParallelSort/StdSort")->Apply(Sizes);
BENCHMARK(SortPointers<TSorter::StdSortParallel>)->Name("ParallelSort/StdSortParallel")->Apply(Sizes);
