// A tree list's content built: N string nodes with three texts each, in three levels (each top node
// holds 9 children of 10 grandchildren each), made under one update of a stand-in for the engine
// that records nothing. Beside it, in the same run, GtkTreeStore with three string columns and no
// view, filled with the same texts by gtk_tree_store_insert_with_values. N = 1,000, 10,000 and
// 100,000; the texts are made before the clock starts, one build of each runs before its timed ones,
// and freeing is not timed. Between builds, off the clock, freed memory stays with the heap and the
// heap merges its free blocks, so that no build pays for page faults or for what the other library's
// builds left cut up.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <malloc.h>

#include <array>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "Platform/System/Unicode.h"
#include "Support/FakeTreeList.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.Types.h"

namespace {

// Node k's three texts, in UTF-16 for the tree list and UTF-8 for GTK.
struct TTexts {
  std::vector<std::array<UnicodeString, 3>> Units;
  std::vector<std::array<std::string, 3>> Bytes;
};

const TTexts& Texts(int64_t ACount) {
  static std::map<int64_t, TTexts> made;
  TTexts& texts = made[ACount];
  if (!texts.Units.empty()) return texts;
  for (int64_t k = 0; k < ACount; ++k) {
    const std::array<std::string, 3> bytes = {"Layer " + std::to_string(k), std::to_string(k * 7 % 1000) + " px",
                                              "textures/item_" + std::to_string(k % 97) + ".png"};
    texts.Bytes.push_back(bytes);
    texts.Units.push_back({UTF8ToString(bytes[0]), UTF8ToString(bytes[1]), UTF8ToString(bytes[2])});
  }
  return texts;
}

// Freed memory stays with the heap instead of going back to the system, so that no build pays for
// faulting in pages a build before it (of either library) gave back; and the heap merges its free
// blocks now (mallopt does that first), so that no build pays for sorting out what another freed.
void KeepFreedMemory() {
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

// Calls AAdd(level, k) for each node in order: a top node (level 0), then each of its 9 children
// (level 1) followed by its 10 grandchildren (level 2), until ACount nodes were added.
template <class F>
void InThreeLevels(int64_t ACount, F&& AAdd) {
  int64_t k = 0;
  while (k < ACount) {
    AAdd(0, k++);
    for (int child = 0; child < 9 && k < ACount; ++child) {
      AAdd(1, k++);
      for (int grandchild = 0; grandchild < 10 && k < ACount; ++grandchild) AAdd(2, k++);
    }
  }
}

TOwned<TFakeTreeList> BuildTreeList(const TTexts& ATexts, int64_t ACount) {
  TOwned<TFakeTreeList> tree = MakeOwned<TFakeTreeList>();
  tree->Recording = false;
  std::array<TZRLTreeListNode*, 3> parents = {tree->Root(), nullptr, nullptr};
  tree->BeginUpdate();
  InThreeLevels(ACount, [&](int ALevel, int64_t K) {
    const auto& values = ATexts.Units[static_cast<size_t>(K)];
    TZRLTreeListNode* node = parents[static_cast<size_t>(ALevel)]->AddChild({values[0], values[1], values[2]});
    if (ALevel < 2) parents[static_cast<size_t>(ALevel) + 1] = node;
  });
  tree->EndUpdate();
  return tree;
}

void TreeListNodes(benchmark::State& AState) {
  const int64_t count = AState.range(0);
  const TTexts& texts = Texts(count);
  KeepFreedMemory();
  BuildTreeList(texts, count);  // the heap as the loop leaves it
  for (auto _ : AState) {
    TOwned<TFakeTreeList> tree = BuildTreeList(texts, count);
    AState.PauseTiming();
    tree.reset();
    KeepFreedMemory();
    AState.ResumeTiming();
  }
  AState.SetItemsProcessed(AState.iterations() * count);
}

void GtkTreeStoreNodes(benchmark::State& AState) {
  const int64_t count = AState.range(0);
  const TTexts& texts = Texts(count);
  for (auto _ : AState) {
    GtkTreeStore* store = gtk_tree_store_new(3, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING);
    std::array<GtkTreeIter, 3> iters{};
    InThreeLevels(count, [&](int ALevel, int64_t K) {
      const auto& values = texts.Bytes[static_cast<size_t>(K)];
      GtkTreeIter* parent = ALevel > 0 ? &iters[static_cast<size_t>(ALevel) - 1] : nullptr;
      gtk_tree_store_insert_with_values(store, &iters[static_cast<size_t>(ALevel)], parent, -1, 0, values[0].c_str(), 1,
                                        values[1].c_str(), 2, values[2].c_str(), -1);
    });
    AState.PauseTiming();
    g_object_unref(store);
    KeepFreedMemory();
    AState.ResumeTiming();
  }
  AState.SetItemsProcessed(AState.iterations() * count);
}

}  // namespace

BENCHMARK(TreeListNodes)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(GtkTreeStoreNodes)->Arg(1000)->Arg(10000)->Arg(100000);
