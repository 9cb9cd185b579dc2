// A tree list's content built: N string nodes with three texts each, in three levels (each top node
// holds 9 children of 10 grandchildren each), made under one update of a stand-in for the engine
// that records nothing. Beside it, in the same run, GtkTreeStore with three string columns and no
// view, filled with the same texts by gtk_tree_store_insert_with_values. N = 1,000, 10,000 and
// 100,000; the texts are made before the clock starts, one build of each runs before its timed ones,
// and freeing is not timed. Between builds, off the clock, freed memory stays with the heap and the
// heap merges its free blocks, so that no build pays for page faults or for what the other library's
// builds left cut up.
//
// Then the rows of that tree, every node with children expanded, built again after a structure
// change: the tree list's engine on a control of the headless screen (600 x 400, three columns)
// processes one structure change, which lists the expanded nodes in pre-order with one content cell
// a row and gives each row its top and height (RecreateSubCells and CalculateContentLayout). Beside
// it GtkTreeView in fixed-height mode with the same three text columns, realized in an offscreen
// window on the display scripts/bench starts, over a GtkTreeStore of the same tree: it builds its rows
// for the tree with gtk_tree_view_expand_all (collapsed again off the clock). Same function: which
// nodes are rows and where they lie. Each side's tree of a size is made once, in a tidied heap, and
// kept for the run. Last, the rows' places alone (one layout change, the rows kept), for where the
// cost lies.
//
// Then painting: a tree list of 1,000 x 1,000 pixels (three text columns of 300, grid lines, expand
// buttons, DejaVu Sans at 13 pixels) over the same tree, every node expanded, scrolled to the middle,
// painted whole into a 32-bit bitmap; beside it GtkTreeView (fixed-height mode, the same columns,
// widths, font and size, grid lines) drawing itself with gtk_widget_draw into a cairo image of the
// same size, once a paint: its offscreen window's updates are frozen, so that GTK's frame clock does
// not paint it a second time (each paint is checked to draw the view once). Then a page scrolled
// (down, then back up the next time) and painted again on both. Ours keeps each cell's text laid
// out while its text, font and width stay; a label says what share of the cells drawn came from
// that cache, measured off the clock: over a repaint of the same rows (the whole paint's label),
// and over a wheel scroll from nothing kept, three rows a step over four pages (the scrolled one's).
//
// Last, sorting: one level of N string nodes (file-like names with a leading track number, words in
// mixed case, numbers and duplicates) sorted by one column through the sorter's Sort, in each compare
// mode (tlcmUndefined is tlcmString's comparison), threads off and on, under the engine's update lock
// so that the rows are not rebuilt. Beside it, on one thread, std::stable_sort of the same node
// pointers with the same comparison (the sorter's Compare: the column's compare mode, ties by the
// previous place), each sort from the same first order, restored off the clock; both orders are
// checked to be the same before the clock starts. A GtkTreeStore of the same names sorted by its
// default comparison of a text column (g_utf8_collate) is a reference row only: not the same
// comparison.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GtkReference.h"
#include "KeptCellTexts.h"
#include "Platform/Controls/Controls.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "Support/FakeTreeList.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Sorter.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.Types.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.h"
#include "ZRL/UI/ZRL.UILibrary.h"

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

// The nodes in three levels under ARoot, with their three texts.
void AddNodes(TZRLTreeListNode* ARoot, const TTexts& ATexts, int64_t ACount) {
  std::array<TZRLTreeListNode*, 3> parents = {ARoot, nullptr, nullptr};
  InThreeLevels(ACount, [&](int ALevel, int64_t K) {
    const auto& values = ATexts.Units[static_cast<size_t>(K)];
    TZRLTreeListNode* node = parents[static_cast<size_t>(ALevel)]->AddChild({values[0], values[1], values[2]});
    if (ALevel < 2) parents[static_cast<size_t>(ALevel) + 1] = node;
  });
}

// The same rows in GTK's store.
void AddRows(GtkTreeStore* AStore, const TTexts& ATexts, int64_t ACount) {
  std::array<GtkTreeIter, 3> iters{};
  InThreeLevels(ACount, [&](int ALevel, int64_t K) {
    const auto& values = ATexts.Bytes[static_cast<size_t>(K)];
    GtkTreeIter* parent = ALevel > 0 ? &iters[static_cast<size_t>(ALevel) - 1] : nullptr;
    gtk_tree_store_insert_with_values(AStore, &iters[static_cast<size_t>(ALevel)], parent, -1, 0, values[0].c_str(), 1,
                                      values[1].c_str(), 2, values[2].c_str(), -1);
  });
}

TOwned<TFakeTreeList> BuildTreeList(const TTexts& ATexts, int64_t ACount) {
  TOwned<TFakeTreeList> tree = MakeOwned<TFakeTreeList>();
  tree->Recording = false;
  tree->BeginUpdate();
  AddNodes(tree->Root(), ATexts, ACount);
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
    AddRows(store, texts, count);
    AState.PauseTiming();
    g_object_unref(store);
    KeepFreedMemory();
    AState.ResumeTiming();
  }
  AState.SetItemsProcessed(AState.iterations() * count);
}

// ---- Rows ----

// A top-level of ours that holds the tree list.
class TBenchForm : public TCustomControl {
  ZRL_CLASS(TBenchForm, TCustomControl)

 public:
  using TCustomControl::TCustomControl;

 protected:
  void CreateParams(TCreateParams& AParams) override {
    TCustomControl::CreateParams(AParams);
    AParams.Style = WS_POPUP | WS_CLIPCHILDREN;
    AParams.WndParent = nullptr;
  }
};

class TBenchTreeList : public TZRLCompoundControl {
  ZRL_CLASS(TBenchTreeList, TZRLCompoundControl)

 public:
  using TZRLCompoundControl::TZRLCompoundControl;
  TZRLTreeListSubClass* Engine() const { return static_cast<TZRLTreeListSubClass*>(SubClass()); }

 protected:
  TOwned<TZRLCompoundControlSubClass> CreateSubClass() override { return MakeOwned<TZRLTreeListSubClass>(this); }
};

// The engine on the headless screen, holding the tree with every node that has children expanded.
class TOurRows {
 public:
  TOurRows(const TTexts& ATexts, int64_t ACount) {
    FForm = MakeOwned<TBenchForm>(nullptr);
    FForm->SetBounds(10, 10, 620, 420);
    FTreeList = MakeOwned<TBenchTreeList>(FForm.get()).release();
    FTreeList->SetParent(FForm.get());
    FTreeList->SetBounds(10, 10, 600, 400);
    FForm->UpdateControlState();
    TZRLTreeListSubClass* engine = FTreeList->Engine();
    engine->BeginUpdate();
    for (const char16_t* caption : {u"Name", u"Size", u"Texture"}) engine->Columns()->Add(caption);
    AddNodes(engine->RootNode(), ATexts, ACount);
    engine->RootNode()->ExpandCollapseChildren(true, true);
    engine->EndUpdate();
  }

  // One structure change, processed at once: the rows built and placed.
  void Rebuild() { FTreeList->Engine()->Changed({cckStructure}); }
  // One layout change: the rows kept, placed again.
  void Place() { FTreeList->Engine()->Changed({cckLayout}); }
  int32_t Rows() const { return FTreeList->Engine()->AbsoluteVisibleNodes()->Count(); }

 private:
  TOwned<TBenchForm> FForm;
  TBenchTreeList* FTreeList = nullptr;
};

// GtkTreeView in fixed-height mode with three text columns over a store of the tree, realized in an
// offscreen window.
class TGtkRows {
 public:
  TGtkRows(const TTexts& ATexts, int64_t ACount) {
    FStore = gtk_tree_store_new(3, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING);
    AddRows(FStore, ATexts, ACount);
    FWindow = gtk_offscreen_window_new();
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_widget_set_size_request(scrolled, 600, 400);
    FView = GTK_TREE_VIEW(gtk_tree_view_new_with_model(GTK_TREE_MODEL(FStore)));
    for (int column = 0; column < 3; ++column) {
      GtkTreeViewColumn* viewColumn =
          gtk_tree_view_column_new_with_attributes("column", gtk_cell_renderer_text_new(), "text", column, nullptr);
      gtk_tree_view_column_set_sizing(viewColumn, GTK_TREE_VIEW_COLUMN_FIXED);
      gtk_tree_view_column_set_fixed_width(viewColumn, 100);
      gtk_tree_view_append_column(FView, viewColumn);
    }
    gtk_tree_view_set_fixed_height_mode(FView, true);
    gtk_container_add(GTK_CONTAINER(scrolled), GTK_WIDGET(FView));
    gtk_container_add(GTK_CONTAINER(FWindow), scrolled);
    gtk_widget_show_all(FWindow);
    while (gtk_events_pending()) gtk_main_iteration();
    gtk_tree_view_expand_all(FView);  // the rows as the loop leaves them
  }
  ~TGtkRows() {
    gtk_widget_destroy(FWindow);
    g_object_unref(FStore);
  }

  GtkTreeView* View() const noexcept { return FView; }

 private:
  GtkTreeStore* FStore;
  GtkWidget* FWindow;
  GtkTreeView* FView;
};

// The rows of each size, ours and GTK's, are made once, in a tidied heap, and kept for the run, so
// that the repetitions do not make and free whole trees between the other benchmarks' builds. main
// lets them go before the program ends, while every library they use is still there.
class TRowsFixtures {
 public:
  TRowsFixtures() { InitializeZRLUI(&FBackend); }
  ~TRowsFixtures() {
    FGtk.clear();
    FOurs.clear();
    FinalizeZRLUI();
  }

  TOurRows& Ours(int64_t ACount) {
    std::unique_ptr<TOurRows>& rows = FOurs[ACount];
    if (!rows) {
      const TTexts& texts = Texts(ACount);
      KeepFreedMemory();
      rows = std::make_unique<TOurRows>(texts, ACount);
      rows->Rebuild();  // the cells as the loops leave them
    }
    return *rows;
  }
  // nullptr without a display (GTK needs one: scripts/bench starts it).
  TGtkRows* Gtk(int64_t ACount) {
    static const bool ready = gtk_init_check(nullptr, nullptr);
    if (!ready) return nullptr;
    std::unique_ptr<TGtkRows>& rows = FGtk[ACount];
    if (!rows) {
      const TTexts& texts = Texts(ACount);
      KeepFreedMemory();
      rows = std::make_unique<TGtkRows>(texts, ACount);
    }
    return rows.get();
  }

  static std::unique_ptr<TRowsFixtures>& Instance() {
    static std::unique_ptr<TRowsFixtures> fixtures;
    return fixtures;
  }
  static TRowsFixtures& Get() {
    std::unique_ptr<TRowsFixtures>& fixtures = Instance();
    if (!fixtures) fixtures = std::make_unique<TRowsFixtures>();
    return *fixtures;
  }

 private:
  THeadlessBackend FBackend{TSize(1024, 768)};
  std::map<int64_t, std::unique_ptr<TOurRows>> FOurs;
  std::map<int64_t, std::unique_ptr<TGtkRows>> FGtk;
};

void TreeListRows(benchmark::State& AState) {
  const int64_t count = AState.range(0);
  TOurRows& rows = TRowsFixtures::Get().Ours(count);
  if (rows.Rows() != count) {
    AState.SkipWithError("not every node became a row");
    return;
  }
  KeepFreedMemory();
  for (auto _ : AState) rows.Rebuild();
  AState.SetItemsProcessed(AState.iterations() * count);
}

// The rows' places alone, for where the cost of a rebuild lies: the nodes it reads, or the cells.
void TreeListRowsPlaced(benchmark::State& AState) {
  const int64_t count = AState.range(0);
  TOurRows& rows = TRowsFixtures::Get().Ours(count);
  KeepFreedMemory();
  for (auto _ : AState) rows.Place();
  AState.SetItemsProcessed(AState.iterations() * count);
}

void GtkTreeViewRows(benchmark::State& AState) {
  const int64_t count = AState.range(0);
  TGtkRows* rows = TRowsFixtures::Get().Gtk(count);
  if (!rows) {
    AState.SkipWithError("GTK found no display (scripts/bench starts one)");
    return;
  }
  for (auto _ : AState) {
    AState.PauseTiming();
    gtk_tree_view_collapse_all(rows->View());
    KeepFreedMemory();
    AState.ResumeTiming();
    gtk_tree_view_expand_all(rows->View());
  }
  AState.SetItemsProcessed(AState.iterations() * count);
}

// ---- Painting ----

constexpr int32_t kPaintSize = 1000;
constexpr int32_t kPaintColumnWidth = 300;
constexpr int32_t kPaintFontPixels = 13;

// Our tree list without a window of its own, painted into a bitmap, scrolled to the middle.
class TOurPaint {
 public:
  TOurPaint(const TTexts& ATexts, int64_t ACount) {
    FTreeList = MakeOwned<TBenchTreeList>(nullptr);
    FTreeList->Font()->SetName(u"DejaVu Sans");
    FTreeList->Font()->SetHeight(-kPaintFontPixels);
    FTreeList->SetBounds(0, 0, kPaintSize, kPaintSize);
    TZRLTreeListSubClass* engine = FTreeList->Engine();
    engine->BeginUpdate();
    engine->OptionsView()->Columns()->SetVisible(true);
    engine->OptionsView()->Nodes()->SetGridLines({tlglHorzontal, tlglVertical});
    for (const char16_t* caption : {u"Name", u"Size", u"Texture"})
      engine->Columns()->Add(caption)->SetWidth(kPaintColumnWidth);
    AddNodes(engine->RootNode(), ATexts, ACount);
    engine->RootNode()->ExpandCollapseChildren(true, true);
    engine->EndUpdate();
    FBitmap = MakeOwned<TBitmap>();
    FBitmap->SetPixelFormat(pf32bit);
    FBitmap->SetSize(kPaintSize, kPaintSize);
    FMiddle = engine->ContentViewInfo()->ContentSize().cy / 2;
    engine->SetViewportY(FMiddle);
    FPage = engine->ContentViewInfo()->ViewItemsArea().Height();
  }

  void Paint() { FTreeList->Engine()->Draw(FBitmap->Canvas()); }
  // A page down, or back up when the last scroll went down; then painted.
  void ScrollAndPaint() {
    TZRLTreeListSubClass* engine = FTreeList->Engine();
    FDown = !FDown;
    engine->SetViewportY(engine->ViewportY() + (FDown ? FPage : -FPage));
    Paint();
  }
  // The share of cells drawn from kept layouts over a paint of the same rows.
  double RepaintKeptShare() {
    Paint();
    const TKeptCellTexts kept(CellTexts());
    Paint();
    return kept.Share();
  }
  // The same over a wheel scroll from nothing kept: from the middle of the tree AStepRows rows down
  // at a time, painted after each step, over a few pages; then back to where it was.
  double WheelScrollKeptShare(int32_t AStepRows) {
    TZRLTreeListSubClass* engine = FTreeList->Engine();
    const int32_t was = engine->ViewportY();
    engine->SetViewportY(FMiddle);
    engine->Painter()->CellTexts().Clear();
    Paint();
    const int32_t step = AStepRows * FPage / std::max(1, RowsShown());
    const TKeptCellTexts kept(CellTexts());
    for (int32_t y = FMiddle + step; y < FMiddle + 4 * FPage; y += step) {
      engine->SetViewportY(y);
      Paint();
    }
    const double share = kept.Share();
    engine->SetViewportY(was);
    Paint();
    return share;
  }
  const TZRLTextLayoutCache& CellTexts() const { return FTreeList->Engine()->Painter()->CellTexts(); }
  int32_t Rows() const { return FTreeList->Engine()->AbsoluteVisibleNodes()->Count(); }
  // The rows a paint draws.
  int32_t RowsShown() const {
    const auto* rows = FTreeList->Engine()->ContentViewInfo()->ViewItems();
    return rows->LastVisible() - rows->FirstVisible() + 1;
  }

 private:
  TOwned<TBenchTreeList> FTreeList;
  TOwned<TBitmap> FBitmap;
  int32_t FMiddle = 0;
  int32_t FPage = 0;
  bool FDown = false;
};

// GtkTreeView in fixed-height mode, the same columns and font, in an offscreen window, drawn into a
// cairo image once a paint.
class TGtkPaint {
 public:
  TGtkPaint(const TTexts& ATexts, int64_t ACount) {
    FStore = gtk_tree_store_new(3, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING);
    AddRows(FStore, ATexts, ACount);
    FView = GTK_TREE_VIEW(gtk_tree_view_new_with_model(GTK_TREE_MODEL(FStore)));
    for (int column = 0; column < 3; ++column) {
      GtkTreeViewColumn* viewColumn =
          gtk_tree_view_column_new_with_attributes("column", gtk_cell_renderer_text_new(), "text", column, nullptr);
      gtk_tree_view_column_set_sizing(viewColumn, GTK_TREE_VIEW_COLUMN_FIXED);
      gtk_tree_view_column_set_fixed_width(viewColumn, kPaintColumnWidth);
      gtk_tree_view_append_column(FView, viewColumn);
    }
    gtk_tree_view_set_fixed_height_mode(FView, true);
    gtk_tree_view_set_grid_lines(FView, GTK_TREE_VIEW_GRID_LINES_BOTH);
    gtk_tree_view_expand_all(FView);
    FOffscreen = std::make_unique<TGtkOffscreenView>(GTK_WIDGET(FView), kPaintSize, kPaintSize, kPaintFontPixels);
    FAdjustment = gtk_scrolled_window_get_vadjustment(FOffscreen->Scrolled());
    gtk_adjustment_set_value(FAdjustment, (gtk_adjustment_get_upper(FAdjustment) - gtk_adjustment_get_page_size(FAdjustment)) / 2);
    FOffscreen->Settle();
  }
  ~TGtkPaint() {
    FOffscreen.reset();
    g_object_unref(FStore);
  }

  void Paint() { FOffscreen->Draw(); }
  void ScrollAndPaint() {
    FDown = !FDown;
    const double page = gtk_adjustment_get_page_size(FAdjustment);
    gtk_adjustment_set_value(FAdjustment, gtk_adjustment_get_value(FAdjustment) + (FDown ? page : -page));
    FOffscreen->Settle();
    Paint();
  }
  // Whether a paint, plain or scrolled, draws the view exactly once, as ours draws itself once.
  bool DrawsOnce() {
    const int before = FOffscreen->Draws();
    Paint();
    ScrollAndPaint();
    ScrollAndPaint();
    return FOffscreen->Draws() - before == 3;
  }

 private:
  GtkTreeStore* FStore;
  GtkTreeView* FView;
  std::unique_ptr<TGtkOffscreenView> FOffscreen;
  GtkAdjustment* FAdjustment = nullptr;
  bool FDown = false;
};

// The painted trees of each size, made once and kept for the run, like the rows'.
class TPaintFixtures {
 public:
  TOurPaint& Ours(int64_t ACount) {
    TRowsFixtures::Get();  // the library started
    std::unique_ptr<TOurPaint>& paint = FOurs[ACount];
    if (!paint) {
      const TTexts& texts = Texts(ACount);
      KeepFreedMemory();
      paint = std::make_unique<TOurPaint>(texts, ACount);
    }
    return *paint;
  }
  TGtkPaint* Gtk(int64_t ACount) {
    if (!TRowsFixtures::Get().Gtk(1000)) return nullptr;  // GTK started, or no display
    std::unique_ptr<TGtkPaint>& paint = FGtk[ACount];
    if (!paint) {
      const TTexts& texts = Texts(ACount);
      KeepFreedMemory();
      paint = std::make_unique<TGtkPaint>(texts, ACount);
    }
    return paint.get();
  }

  static std::unique_ptr<TPaintFixtures>& Instance() {
    static std::unique_ptr<TPaintFixtures> fixtures;
    return fixtures;
  }
  static TPaintFixtures& Get() {
    std::unique_ptr<TPaintFixtures>& fixtures = Instance();
    if (!fixtures) fixtures = std::make_unique<TPaintFixtures>();
    return *fixtures;
  }

 private:
  std::map<int64_t, std::unique_ptr<TOurPaint>> FOurs;
  std::map<int64_t, std::unique_ptr<TGtkPaint>> FGtk;
};

template <bool AScroll>
void TreeListPaint(benchmark::State& AState) {
  TOurPaint& paint = TPaintFixtures::Get().Ours(AState.range(0));
  if (paint.Rows() != AState.range(0) || paint.RowsShown() < kPaintSize / 40) {
    AState.SkipWithError("not every node became a row, or too few rows are shown");
    return;
  }
  for (auto _ : AState) {
    if constexpr (AScroll)
      paint.ScrollAndPaint();
    else
      paint.Paint();
  }
  // Off the clock: how much of a repaint, and of a wheel scroll (three rows a notch), kept layouts
  // serve.
  AState.SetLabel(TKeptCellTexts::Label(AScroll ? paint.WheelScrollKeptShare(3) : paint.RepaintKeptShare()));
}

template <bool AScroll>
void GtkTreeViewPaint(benchmark::State& AState) {
  TGtkPaint* paint = TPaintFixtures::Get().Gtk(AState.range(0));
  if (!paint) {
    AState.SkipWithError("GTK found no display (scripts/bench starts one)");
    return;
  }
  if (!paint->DrawsOnce()) {
    AState.SkipWithError("GTK drew the view more or less than once a paint");
    return;
  }
  for (auto _ : AState) {
    if constexpr (AScroll)
      paint->ScrollAndPaint();
    else
      paint->Paint();
  }
}

// ---- Sorting ----

// N file-like names: "07 - Blue Sky 1234.ogg", the words in three cases, many names repeated.
const std::vector<std::array<std::string, 1>>& SortNames(int64_t ACount) {
  static std::map<int64_t, std::vector<std::array<std::string, 1>>> made;
  std::vector<std::array<std::string, 1>>& names = made[ACount];
  if (!names.empty()) return names;
  static const char* const words[] = {"Blue Sky", "blue sky", "BLUE SKY", "Intro",   "intro",
                                      "Night Drive", "night drive", "Outro", "Ocean", "ocean"};
  uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int64_t k = 0; k < ACount; ++k) {
    char name[64];
    std::snprintf(name, sizeof name, "%02u - %s %u.ogg", next() % 20 + 1, words[next() % 10],
                  static_cast<unsigned>(next() % static_cast<uint32_t>(ACount / 8 + 1)));
    names.push_back({name});
  }
  return names;
}

// One level of the names under an engine that keeps its update lock taken: a sort signals its
// structure change, which waits there instead of rebuilding the rows.
class TSortLevel {
 public:
  explicit TSortLevel(int64_t ACount) {
    FForm = MakeOwned<TBenchForm>(nullptr);
    FTreeList = MakeOwned<TBenchTreeList>(FForm.get()).release();
    FTreeList->SetParent(FForm.get());
    FTreeList->SetBounds(0, 0, 600, 400);
    TZRLTreeListSubClass* engine = FTreeList->Engine();
    engine->BeginUpdate();
    engine->Columns()->Add(u"Name");
    for (const auto& name : SortNames(ACount)) engine->RootNode()->AddChild({UTF8ToString(name[0])});
    engine->Sorter()->SortBy()->Add(engine->Columns()->First());
    engine->Columns()->First()->SetSortDirection(sdAscending);
    const TZRLTreeListNodeList* level = engine->RootNode()->SubNodes();
    FFirstOrder.assign(level->List(), level->List() + level->Count());
  }
  ~TSortLevel() { FTreeList->Engine()->EndUpdate(); }

  TZRLTreeListSubClass* Engine() const { return FTreeList->Engine(); }
  void SetUp(TZRLTreeListCompareMode AMode, bool AThreads) {
    Engine()->Columns()->First()->SetCompareMode(AMode);
    Engine()->OptionsBehavior()->SetSortingUseMultithreading(AThreads);
  }
  // The level back in its first order.
  void Restore() { std::copy(FFirstOrder.begin(), FFirstOrder.end(), Engine()->RootNode()->SubNodes()->List()); }
  void Sort() { Engine()->Sorter()->Sort(false); }
  std::vector<void*> Order() const {
    const TZRLTreeListNodeList* level = Engine()->RootNode()->SubNodes();
    return {level->List(), level->List() + level->Count()};
  }
  // The reference: each node's sort data its first place, then a stable sort by the same Compare.
  void StableSort(std::vector<TZRLTreeListNode*>& ANodes) {
    for (size_t i = 0; i < ANodes.size(); ++i) ANodes[i]->SetSortData(static_cast<int32_t>(i));
    TZRLTreeListSubClassSorter* sorter = Engine()->Sorter();
    std::stable_sort(ANodes.begin(), ANodes.end(),
                     [sorter](TZRLTreeListNode* ALeft, TZRLTreeListNode* ARight) { return sorter->Compare(ALeft, ARight) < 0; });
  }
  std::vector<TZRLTreeListNode*> FirstNodes() const {
    std::vector<TZRLTreeListNode*> nodes;
    for (void* node : FFirstOrder) nodes.push_back(static_cast<TZRLTreeListNode*>(node));
    return nodes;
  }
  // Whether Sort, with threads and without, gives the stable sort's order.
  bool SameOrders(TZRLTreeListCompareMode AMode) {
    std::vector<TZRLTreeListNode*> stable = FirstNodes();
    SetUp(AMode, false);
    StableSort(stable);
    const std::vector<void*> expected(stable.begin(), stable.end());
    for (bool threads : {false, true}) {
      SetUp(AMode, threads);
      Restore();
      Sort();
      if (Order() != expected) return false;
    }
    return true;
  }

  // Made once a size and kept for the run, like the rows; main lets them go before the UI library.
  static std::map<int64_t, std::unique_ptr<TSortLevel>>& Levels() {
    static std::map<int64_t, std::unique_ptr<TSortLevel>> levels;
    return levels;
  }
  static TSortLevel& Get(int64_t ACount) {
    TRowsFixtures::Get();  // the UI library started
    std::unique_ptr<TSortLevel>& level = Levels()[ACount];
    if (!level) {
      KeepFreedMemory();
      level = std::make_unique<TSortLevel>(ACount);
    }
    return *level;
  }

 private:
  TOwned<TBenchForm> FForm;
  TBenchTreeList* FTreeList = nullptr;
  std::vector<void*> FFirstOrder;
};

constexpr std::pair<TZRLTreeListCompareMode, const char*> kSortModes[] = {
    {tlcmString, "string"}, {tlcmInteger, "integer"}, {tlcmSmart, "smart"}};

bool CheckedOrders(benchmark::State& AState, TSortLevel& ALevel, TZRLTreeListCompareMode AMode) {
  static std::map<std::pair<TSortLevel*, int>, bool> checked;
  auto [entry, first] = checked.try_emplace({&ALevel, int(AMode)}, false);
  if (first) entry->second = ALevel.SameOrders(AMode);
  if (!entry->second) AState.SkipWithError("the sorts' orders differ");
  return entry->second;
}

void TreeListSort(benchmark::State& AState, TZRLTreeListCompareMode AMode, bool AThreads) {
  const int64_t count = AState.range(0);
  TSortLevel& level = TSortLevel::Get(count);
  if (!CheckedOrders(AState, level, AMode)) return;
  level.SetUp(AMode, AThreads);
  for (auto _ : AState) {
    AState.PauseTiming();
    level.Restore();
    AState.ResumeTiming();
    level.Sort();
  }
  AState.SetItemsProcessed(AState.iterations() * count);
}

void StableSort(benchmark::State& AState, TZRLTreeListCompareMode AMode) {
  const int64_t count = AState.range(0);
  TSortLevel& level = TSortLevel::Get(count);
  if (!CheckedOrders(AState, level, AMode)) return;
  level.SetUp(AMode, false);
  std::vector<TZRLTreeListNode*> nodes;
  for (auto _ : AState) {
    AState.PauseTiming();
    nodes = level.FirstNodes();
    AState.ResumeTiming();
    level.StableSort(nodes);
  }
  AState.SetItemsProcessed(AState.iterations() * count);
}

// The names in a GtkTreeStore of name and first place (by which the first order is put back), made
// once a size and kept for the run: a store is filled at the front, the last name first, since
// appending walks the whole level each time (filling 100,000 names that way took minutes at every
// call of the benchmark).
struct TStoreRelease {
  void operator()(GtkTreeStore* AStore) const { g_object_unref(AStore); }
};
std::map<int64_t, std::unique_ptr<GtkTreeStore, TStoreRelease>>& SortStores() {
  static std::map<int64_t, std::unique_ptr<GtkTreeStore, TStoreRelease>> stores;
  return stores;
}
GtkTreeStore* SortStore(int64_t ACount) {
  std::unique_ptr<GtkTreeStore, TStoreRelease>& store = SortStores()[ACount];
  if (store) return store.get();
  const auto& names = SortNames(ACount);
  store.reset(gtk_tree_store_new(2, G_TYPE_STRING, G_TYPE_INT));
  for (int64_t k = ACount - 1; k >= 0; --k)
    gtk_tree_store_insert_with_values(store.get(), nullptr, nullptr, 0, 0, names[static_cast<size_t>(k)][0].c_str(), 1,
                                      static_cast<int>(k), -1);
  return store.get();
}

void GtkTreeStoreSort(benchmark::State& AState) {
  const int64_t count = AState.range(0);
  GtkTreeStore* store = SortStore(count);
  GtkTreeSortable* sortable = GTK_TREE_SORTABLE(store);
  std::vector<int> newOrder(static_cast<size_t>(count));
  for (auto _ : AState) {
    AState.PauseTiming();
    gtk_tree_sortable_set_sort_column_id(sortable, GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID, GTK_SORT_ASCENDING);
    GtkTreeIter iter;
    int place = 0;
    for (bool valid = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(store), &iter); valid;
         valid = gtk_tree_model_iter_next(GTK_TREE_MODEL(store), &iter), ++place) {
      int first = 0;
      gtk_tree_model_get(GTK_TREE_MODEL(store), &iter, 1, &first, -1);
      newOrder[static_cast<size_t>(first)] = place;
    }
    gtk_tree_store_reorder(store, nullptr, newOrder.data());
    AState.ResumeTiming();
    gtk_tree_sortable_set_sort_column_id(sortable, 0, GTK_SORT_ASCENDING);
  }
  AState.SetItemsProcessed(AState.iterations() * count);
}

const bool kSortBenchmarks = [] {
  for (const auto& entry : kSortModes) {
    const TZRLTreeListCompareMode mode = entry.first;  // named: lambdas cannot capture a binding
    const char* modeName = entry.second;
    for (bool threads : {false, true})
      benchmark::RegisterBenchmark((std::string("TreeListSort/") + modeName + (threads ? "/threads" : "/one thread")).c_str(),
                                   [mode, threads](benchmark::State& AState) { TreeListSort(AState, mode, threads); })
          ->Arg(1000)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("StableSort/") + modeName).c_str(),
                                 [mode](benchmark::State& AState) { StableSort(AState, mode); })
        ->Arg(1000)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("GtkTreeStoreSort", GtkTreeStoreSort)
      ->Arg(1000)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK(TreeListNodes)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(GtkTreeStoreNodes)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(TreeListRows)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(GtkTreeViewRows)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(TreeListRowsPlaced)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(TreeListPaint<false>)->Name("TreeListPaint")->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(GtkTreeViewPaint<false>)->Name("GtkTreeViewPaint")->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(TreeListPaint<true>)->Name("TreeListScrollPaint")->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(GtkTreeViewPaint<true>)->Name("GtkTreeViewScrollPaint")->Arg(1000)->Arg(10000)->Arg(100000);

ZRL_IMPLEMENT_CLASS(TBenchForm)
ZRL_IMPLEMENT_CLASS(TBenchTreeList)

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TPaintFixtures::Instance().reset();
  SortStores().clear();
  TSortLevel::Levels().clear();
  TRowsFixtures::Instance().reset();
  return 0;
}
