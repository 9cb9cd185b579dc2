// The default hash and comparison of Variants, as dictionaries and sorted lists keyed by Variants use
// them: texts that are no number (names, captions), a number text, and a plain Integer for scale.

#include <benchmark/benchmark.h>

#include "Platform/System/Generics.h"
#include "Platform/System/Variant.h"

namespace {
using TComparison = TDefaultComparison<Variant>;

void Hash(benchmark::State& AState, const Variant& AValue) {
  for (auto _ : AState) benchmark::DoNotOptimize(TComparison::GetHashCode(AValue));
  AState.SetItemsProcessed(AState.iterations());
}

void Compare(benchmark::State& AState, const Variant& ALeft, const Variant& ARight) {
  for (auto _ : AState) benchmark::DoNotOptimize(TComparison::Compare(ALeft, ARight));
  AState.SetItemsProcessed(AState.iterations());
}

void Hash_Text(benchmark::State& AState) { Hash(AState, Variant(u"slider.caption")); }
void Hash_NumberText(benchmark::State& AState) { Hash(AState, Variant(u"12.5")); }
void Hash_Integer(benchmark::State& AState) { Hash(AState, Variant(42)); }
void Compare_TextWithInteger(benchmark::State& AState) { Compare(AState, Variant(u"slider.caption"), Variant(42)); }
void Compare_TextWithText(benchmark::State& AState) {
  Compare(AState, Variant(u"slider.caption"), Variant(u"slider.cover"));
}
void Compare_NumberTextWithInteger(benchmark::State& AState) { Compare(AState, Variant(u"12.5"), Variant(42)); }
}  // namespace

BENCHMARK(Hash_Text);
BENCHMARK(Hash_NumberText);
BENCHMARK(Hash_Integer);
BENCHMARK(Compare_TextWithInteger);
BENCHMARK(Compare_TextWithText);
BENCHMARK(Compare_NumberTextWithInteger);
