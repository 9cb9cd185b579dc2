// The core library's hot paths, each beside the library the best C++ programs use for the same
// work: rows are "<row>/Ours/<input>" and "<row>/Reference/<input>", paired by scripts/bench.
// Dictionaries: TZRLDictionary beside absl::flat_hash_map, boost::unordered_flat_map and
// std::unordered_map ("<row>/Ours|Absl|Boost|Std/<keys>"), with TZRLStringComparer ignoring case
// against a folding hash and equality that allocate nothing, with case-sensitive string keys and
// with integer keys each map's default hash. Items are keys.

#include <benchmark/benchmark.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <absl/container/flat_hash_map.h>
#include <algorithm>
#include <boost/unordered/unordered_flat_map.hpp>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "CoreBench.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Classes.Collections.h"

namespace CoreBench {
// Times filling, finding present and absent keys, removing and walking for four hash maps and
// three kinds of key, and defines the name helpers that the text benchmarks share. Each operation
// is a template over key kind and map: it takes its keys from KeySet, which builds them once per
// size, and its map from MakeMap. TOurs and TTheirs give the maps the same Insert, Find, Remove
// and Sum, so one loop body serves them all and they meet the same keys in the same order. Key
// building stays outside the timed loops.
std::vector<UnicodeString> Names(int64_t ACount, uint64_t ASeed) {
  static const char* const ascii[] = {"button", "caption", "slider", "playlist", "cover",  "layer",
                                      "margin", "font",    "Volume", "Seek",     "Header", "Title"};
  static const char* const other[] = {"größe", "höhe", "Ширина", "Πλάτος", "façade", "Ärger", "цвет", "ψηφίο"};
  std::mt19937_64 random(ASeed);
  std::unordered_set<std::string> seen;
  std::vector<UnicodeString> names;
  names.reserve(static_cast<size_t>(ACount));
  while (static_cast<int64_t>(names.size()) < ACount) {
    std::string name = ascii[random() % 12];
    name += '.';
    name += random() % 8 == 0 ? other[random() % 8] : ascii[random() % 12];
    name += '.';
    name += std::to_string(random() % 100000000);
    // Repeats are dropped before the case is mixed. The words differ by more than case, so the
    // finished names stay distinct for maps that ignore case too.
    if (!seen.insert(name).second) continue;
    UnicodeString text = UTF8ToString(name);
    // Mixed case, as typed by people.
    for (Char& c : text)
      if (random() % 4 == 0) c = static_cast<Char>(u_isupper(c) ? u_tolower(c) : u_toupper(c));
    names.push_back(std::move(text));
  }
  return names;
}

UnicodeString SwapCase(const UnicodeString& AText) {
  UnicodeString out(AText);
  for (Char& c : out) {
    // Half of a surrogate pair has no case of its own, so it is kept as it is.
    if (U16_IS_SURROGATE(c)) continue;
    const UChar32 swapped = u_isupper(c) ? u_tolower(c) : u_toupper(c);
    // A swap is kept only if it fits one unit and has the same upper case as before. İ (U+0130)
    // lowers to i, whose upper case is I, so it stays unchanged; otherwise the result would no
    // longer equal AText ignoring case.
    if (swapped < 0x10000 && u_toupper(swapped) == u_toupper(c)) c = static_cast<Char>(swapped);
  }
  return out;
}
}  // namespace CoreBench

namespace {
using CoreBench::Names;

// The folding the reference map uses: ASCII by arithmetic, the rest through ICU's simple mapping,
// hashed as it is read.
struct TFoldHash {
  // Must agree with TFoldEqual: both go by size and FoldUnit, so texts that are equal ignoring
  // case get the same hash. The last step through absl::Hash spreads the state over the whole
  // result.
  size_t operator()(const UnicodeString& AText) const {
    uint64_t hash = 0x9E3779B97F4A7C15u ^ AText.size();
    for (const Char c : AText) hash = (hash ^ CoreBench::FoldUnit(c)) * 0x100000001B3u;
    return absl::Hash<uint64_t>{}(hash);
  }
};
struct TFoldEqual {
  bool operator()(const UnicodeString& A, const UnicodeString& B) const {
    // Besides being the quick way out, the size check keeps the index below within B.
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
      if (A[i] != B[i] && CoreBench::FoldUnit(A[i]) != CoreBench::FoldUnit(B[i])) return false;
    return true;
  }
};

// Declared without a body, so a key type that has no specialization fails to link instead of
// getting wrong keys.
template <class K>
std::vector<K> Keys(int64_t ACount, uint64_t ASeed);
template <>
std::vector<UnicodeString> Keys<UnicodeString>(int64_t ACount, uint64_t ASeed) {
  return Names(ACount, ASeed);
}
template <>
std::vector<int32_t> Keys<int32_t>(int64_t ACount, uint64_t ASeed) {
  std::mt19937_64 random(ASeed);
  std::unordered_set<int32_t> seen;
  std::vector<int32_t> keys;
  while (static_cast<int64_t>(keys.size()) < ACount) {
    // The low 32 bits of the draw, so keys may be negative. Repeats are skipped, which leaves
    // exactly ACount entries in a filled map.
    const auto key = static_cast<int32_t>(random());
    if (seen.insert(key).second) keys.push_back(key);
  }
  return keys;
}

// The keys put in, the same keys in another order (and, ignoring case, in other case) to find, and
// as many keys that are not there.
template <class K>
struct TKeySet {
  std::vector<K> Inserted, Hits, Misses;
};
template <class K>
const TKeySet<K>& KeySet(int64_t ACount, bool AOtherCase) {
  // A std::map never moves its elements, so the references handed out stay valid when other sizes
  // are added later.
  static std::map<std::pair<int64_t, bool>, TKeySet<K>> cache;
  TKeySet<K>& set = cache[{ACount, AOtherCase}];
  // An empty list marks a set not built yet; the sizes registered below are all above zero.
  if (set.Inserted.empty()) {
    // Misses come from another seed; a clash with an inserted key is harmless at these sizes.
    std::vector<K> all = Keys<K>(ACount, 42);
    set.Inserted = all;
    set.Hits = all;
    // A fixed seed gives all maps the same probe order, one that differs from the order of
    // insertion.
    std::shuffle(set.Hits.begin(), set.Hits.end(), std::mt19937_64(7));
    if constexpr (std::is_same_v<K, UnicodeString>)
      if (AOtherCase)
        for (UnicodeString& key : set.Hits) key = CoreBench::SwapCase(key);
    set.Misses = Keys<K>(ACount, 4242);
  }
  return set;
}

template <class K>
class TOurs {
 public:
  explicit TOurs(IRef<IEqualityComparer<K>> AComparer) : FMap(MakeOwned<TZRLDictionary<K, int32_t>>(AComparer)) {}
  void Insert(const K& AKey, int32_t AValue) { FMap->Add(AKey, AValue); }
  bool Find(const K& AKey, int32_t& AValue) const { return FMap->TryGetValue(AKey, AValue); }
  void Remove(const K& AKey) { FMap->Remove(AKey); }
  // The total needs 64 bits: a million entries with values 0 to 999,999 add up to 499,999,500,000.
  int64_t Sum() const {
    int64_t sum = 0;
    for (const auto& item : *FMap) sum += item.Value;
    return sum;
  }

 private:
  TOwned<TZRLDictionary<K, int32_t>> FMap;
};

template <class TMap>
class TTheirs {
 public:
  template <class K>
  void Insert(const K& AKey, int32_t AValue) {
    FMap.emplace(AKey, AValue);
  }
  template <class K>
  bool Find(const K& AKey, int32_t& AValue) const {
    // One lookup serves both the test and the value; on a miss AValue is left as the caller set
    // it.
    const auto it = FMap.find(AKey);
    if (it == FMap.end()) return false;
    AValue = it->second;
    return true;
  }
  template <class K>
  void Remove(const K& AKey) {
    FMap.erase(AKey);
  }
  int64_t Sum() const {
    int64_t sum = 0;
    for (const auto& [key, value] : FMap) sum += value;
    return sum;
  }

 private:
  TMap FMap;
};

enum class TMapKind { IgnoreCase, String, Integer };
enum class TMapImpl { Ours, Absl, Boost, Std };

template <TMapKind AKind>
using TKeyOf = std::conditional_t<AKind == TMapKind::Integer, int32_t, UnicodeString>;

// Each reference with the hash and equality its row uses: folding ones ignoring case, else its own.
template <TMapKind AKind, template <class...> class TMapTemplate, template <class> class TDefaultHash>
using TReferenceMap =
    std::conditional_t<AKind == TMapKind::IgnoreCase, TMapTemplate<UnicodeString, int32_t, TFoldHash, TFoldEqual>,
                       TMapTemplate<TKeyOf<AKind>, int32_t, TDefaultHash<TKeyOf<AKind>>>>;
template <class K>
using TBoostHash = boost::hash<K>;
template <class K>
using TStdHash = std::hash<K>;

// The return type differs from instance to instance. This works because if constexpr discards the
// branches not taken, so they have no part in deducing it.
template <TMapKind AKind, TMapImpl AImpl>
auto MakeMap() {
  if constexpr (AImpl == TMapImpl::Ours) {
    if constexpr (AKind == TMapKind::IgnoreCase)
      return TOurs<UnicodeString>(MakeCounted<TZRLStringComparer, IEqualityComparer<UnicodeString>>(true));
    else
      return TOurs<TKeyOf<AKind>>(nullptr);
  } else if constexpr (AImpl == TMapImpl::Absl) {
    return TTheirs<TReferenceMap<AKind, absl::flat_hash_map, absl::Hash>>();
  } else if constexpr (AImpl == TMapImpl::Boost) {
    return TTheirs<TReferenceMap<AKind, boost::unordered_flat_map, TBoostHash>>();
  } else {
    return TTheirs<TReferenceMap<AKind, std::unordered_map, TStdHash>>();
  }
}

// Values count up from 0 in key order. No room is reserved, so the growth of the map is part of
// what Insert measures.
template <class TMap, class K>
void Fill(TMap& AMap, const std::vector<K>& AKeys) {
  int32_t value = 0;
  for (const K& key : AKeys) AMap.Insert(key, value++);
}

template <TMapKind AKind, TMapImpl AImpl>
void Insert(benchmark::State& AState) {
  const auto& keys = KeySet<TKeyOf<AKind>>(AState.range(0), AKind == TMapKind::IgnoreCase);
  for (auto _ : AState) {
    // The map lives for one round, so its construction and destruction are timed together with the
    // filling.
    auto map = MakeMap<AKind, AImpl>();
    Fill(map, keys.Inserted);
    benchmark::DoNotOptimize(map);
  }
  AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}

template <TMapKind AKind, TMapImpl AImpl, bool AHits>
void Find(benchmark::State& AState) {
  const auto& keys = KeySet<TKeyOf<AKind>>(AState.range(0), AKind == TMapKind::IgnoreCase);
  auto map = MakeMap<AKind, AImpl>();
  Fill(map, keys.Inserted);
  const auto& probes = AHits ? keys.Hits : keys.Misses;
  for (auto _ : AState) {
    // With 1000 keys all found, the sum is 499,500; adding the values makes the loop use what each
    // lookup returns.
    int64_t sum = 0;
    for (const auto& key : probes) {
      int32_t value = 0;
      if (map.Find(key, value)) sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}
// Hit and Miss fix the third argument of Find, because the registration macro passes just a kind
// and a map.
template <TMapKind AKind, TMapImpl AImpl>
void Hit(benchmark::State& AState) {
  Find<AKind, AImpl, true>(AState);
}
template <TMapKind AKind, TMapImpl AImpl>
void Miss(benchmark::State& AState) {
  Find<AKind, AImpl, false>(AState);
}

template <TMapKind AKind, TMapImpl AImpl>
void Remove(benchmark::State& AState) {
  const auto& keys = KeySet<TKeyOf<AKind>>(AState.range(0), AKind == TMapKind::IgnoreCase);
  for (auto _ : AState) {
    // The timed loop takes the keys out again, so each round needs a newly filled map, made while
    // the clock stands.
    AState.PauseTiming();
    auto map = MakeMap<AKind, AImpl>();
    Fill(map, keys.Inserted);
    AState.ResumeTiming();
    for (const auto& key : keys.Hits) map.Remove(key);
    // Moving the map into a scope that ends at once destroys it before timing resumes; left to the
    // end of the round, its release would be timed.
    AState.PauseTiming();
    { auto gone = std::move(map); }
    AState.ResumeTiming();
  }
  AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}

// A walk over every pair, in the map's own order.
template <TMapKind AKind, TMapImpl AImpl>
void Iterate(benchmark::State& AState) {
  const auto& keys = KeySet<TKeyOf<AKind>>(AState.range(0), AKind == TMapKind::IgnoreCase);
  auto map = MakeMap<AKind, AImpl>();
  Fill(map, keys.Inserted);
  for (auto _ : AState) benchmark::DoNotOptimize(map.Sum());
  AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}

// Integer keys at every size; string keys up to 100,000 (filling four maps of a million strings
// for every repetition of every operation would take most of the program's run).
void AllSizes(benchmark::internal::Benchmark* ABenchmark) {
  for (int64_t n : {1000, 100000, 1000000}) ABenchmark->Arg(n);
  ABenchmark->Unit(benchmark::kMicrosecond);
}
void StringSizes(benchmark::internal::Benchmark* ABenchmark) {
  for (int64_t n : {1000, 100000}) ABenchmark->Arg(n);
  ABenchmark->Unit(benchmark::kMicrosecond);
}
template <TMapKind AKind>
void SizesOf(benchmark::internal::Benchmark* ABenchmark) {
  if constexpr (AKind == TMapKind::Integer)
    AllSizes(ABenchmark);
  else
    StringSizes(ABenchmark);
}
}  // namespace

// Kind is pasted after TMapKind:: and so must be a bare enumerator name, while Row must be a
// string literal to join with the suffix.
#define CORE_MAP_IMPLS(Row, Op, Kind)                                                                       \
  BENCHMARK(Op<TMapKind::Kind, TMapImpl::Ours>)->Name(Row "/Ours")->Apply(SizesOf<TMapKind::Kind>);   \
  BENCHMARK(Op<TMapKind::Kind, TMapImpl::Absl>)->Name(Row "/Absl")->Apply(SizesOf<TMapKind::Kind>);   \
  BENCHMARK(Op<TMapKind::Kind, TMapImpl::Boost>)->Name(Row "/Boost")->Apply(SizesOf<TMapKind::Kind>); \
  BENCHMARK(Op<TMapKind::Kind, TMapImpl::Std>)->Name(Row "/Std")->Apply(SizesOf<TMapKind::Kind>);
// Five operations on four maps make 20 benchmarks for each kind, with names such as
// DictionaryStringHit/Absl, to which the library adds the size.
#define CORE_MAP_ROWS(Name, Kind)                       \
  CORE_MAP_IMPLS("Dictionary" Name "Insert", Insert, Kind) \
  CORE_MAP_IMPLS("Dictionary" Name "Hit", Hit, Kind)       \
  CORE_MAP_IMPLS("Dictionary" Name "Miss", Miss, Kind)     \
  CORE_MAP_IMPLS("Dictionary" Name "Remove", Remove, Kind) \
  CORE_MAP_IMPLS("Dictionary" Name "Iterate", Iterate, Kind)

CORE_MAP_ROWS("IgnoreCase", IgnoreCase)
CORE_MAP_ROWS("String", String)
CORE_MAP_ROWS("Integer", Integer)
