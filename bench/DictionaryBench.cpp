// TZRLDictionary against std::unordered_map: inserting N keys into an empty map, looking each of them
// up once (in another order), and removing them all, for integer and case-sensitive string keys.
// Each benchmark reports its operations as items, so items_per_second is per key.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Classes.Collections.h"

namespace {
template <class K>
K MakeKey(std::mt19937_64& ARandom);

template <>
int32_t MakeKey<int32_t>(std::mt19937_64& ARandom) {
  return static_cast<int32_t>(ARandom());
}

// Names of the length and shape the program's registries use ("element.property.123456").
template <>
UnicodeString MakeKey<UnicodeString>(std::mt19937_64& ARandom) {
  static const char* const words[] = {"button", "caption", "slider", "playlist", "cover", "layer", "margin", "font"};
  std::string key = words[ARandom() % 8];
  key += '.';
  key += words[ARandom() % 8];
  key += '.';
  key += std::to_string(ARandom() % 100000000);
  return UTF8ToString(key);
}

// N distinct keys, and the same keys shuffled for the lookups.
template <class K>
struct TKeys {
  std::vector<K> Inserted;
  std::vector<K> Shuffled;
};

template <class K>
const TKeys<K>& KeysFor(int64_t ACount) {
  static std::unordered_map<int64_t, TKeys<K>> cache;
  TKeys<K>& keys = cache[ACount];
  if (keys.Inserted.empty()) {
    std::mt19937_64 random(42);
    std::unordered_map<K, bool> seen;
    while (static_cast<int64_t>(keys.Inserted.size()) < ACount) {
      K key = MakeKey<K>(random);
      if (seen.emplace(key, true).second) keys.Inserted.push_back(key);
    }
    keys.Shuffled = keys.Inserted;
    std::shuffle(keys.Shuffled.begin(), keys.Shuffled.end(), random);
  }
  return keys;
}

// With AStringComparer the keys are compared by a case-sensitive TZRLStringComparer (a Bob Jenkins
// hash behind an interface) instead of the default comparison.
template <class K, bool AStringComparer = false>
class TZRLDictionaryAdapter {
 public:
  TZRLDictionaryAdapter() : FMap(MakeOwned<TZRLDictionary<K, int32_t>>(Comparer())) {}
  void Insert(const K& AKey, int32_t AValue) { FMap->Add(AKey, AValue); }
  bool Find(const K& AKey, int32_t& AValue) const { return FMap->TryGetValue(AKey, AValue); }
  void Remove(const K& AKey) { FMap->Remove(AKey); }

 private:
  static IRef<IEqualityComparer<K>> Comparer() {
    if constexpr (AStringComparer) return MakeCounted<TZRLStringComparer, IEqualityComparer<K>>(false);
    return nullptr;
  }

  TOwned<TZRLDictionary<K, int32_t>> FMap;
};

template <class K>
class TStdAdapter {
 public:
  void Insert(const K& AKey, int32_t AValue) { FMap.emplace(AKey, AValue); }
  bool Find(const K& AKey, int32_t& AValue) const {
    const auto it = FMap.find(AKey);
    if (it == FMap.end()) return false;
    AValue = it->second;
    return true;
  }
  void Remove(const K& AKey) { FMap.erase(AKey); }

 private:
  std::unordered_map<K, int32_t> FMap;
};

template <class K, class TMap>
void Fill(TMap& AMap, const TKeys<K>& AKeys) {
  int32_t value = 0;
  for (const K& key : AKeys.Inserted) AMap.Insert(key, value++);
}

template <class K, class TMap>
void Insert(benchmark::State& AState) {
  const TKeys<K>& keys = KeysFor<K>(AState.range(0));
  for (auto _ : AState) {
    TMap map;
    Fill(map, keys);
    benchmark::DoNotOptimize(map);
  }
  AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}

template <class K, class TMap>
void Lookup(benchmark::State& AState) {
  const TKeys<K>& keys = KeysFor<K>(AState.range(0));
  TMap map;
  Fill(map, keys);
  for (auto _ : AState) {
    int64_t sum = 0;
    for (const K& key : keys.Shuffled) {
      int32_t value = 0;
      if (map.Find(key, value)) sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}

template <class K, class TMap>
void Remove(benchmark::State& AState) {
  const TKeys<K>& keys = KeysFor<K>(AState.range(0));
  for (auto _ : AState) {
    AState.PauseTiming();
    auto* map = new TMap;
    Fill(*map, keys);
    AState.ResumeTiming();
    for (const K& key : keys.Shuffled) map->Remove(key);
    AState.PauseTiming();
    delete map;
    AState.ResumeTiming();
  }
  AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}

void Sizes(benchmark::internal::Benchmark* ABenchmark) {
  for (int64_t n : {1000, 10000, 100000, 1000000}) ABenchmark->Arg(n);
  ABenchmark->Unit(benchmark::kMicrosecond);
}
}  // namespace

// Names: operation/key/map/N, read by scripts/bench.
#define DICTIONARY_BENCHMARKS(Op, K, KeyName)                                                        \
  BENCHMARK(Op<K, TZRLDictionaryAdapter<K>>)->Name(#Op "/" KeyName "/TZRLDictionary")->Apply(Sizes); \
  BENCHMARK(Op<K, TStdAdapter<K>>)->Name(#Op "/" KeyName "/std::unordered_map")->Apply(Sizes);

DICTIONARY_BENCHMARKS(Insert, int32_t, "integer")
DICTIONARY_BENCHMARKS(Lookup, int32_t, "integer")
DICTIONARY_BENCHMARKS(Remove, int32_t, "integer")
DICTIONARY_BENCHMARKS(Insert, UnicodeString, "string")
DICTIONARY_BENCHMARKS(Lookup, UnicodeString, "string")
DICTIONARY_BENCHMARKS(Remove, UnicodeString, "string")

// Compared in the table with std::unordered_map on the same keys (the "string" rows).
#define STRING_COMPARER_BENCHMARK(Op)                                      \
  BENCHMARK(Op<UnicodeString, TZRLDictionaryAdapter<UnicodeString, true>>) \
      ->Name(#Op "/string (TZRLStringComparer)/TZRLDictionary")            \
      ->Apply(Sizes);

STRING_COMPARER_BENCHMARK(Insert)
STRING_COMPARER_BENCHMARK(Lookup)
STRING_COMPARER_BENCHMARK(Remove)
