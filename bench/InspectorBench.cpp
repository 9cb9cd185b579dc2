// The object inspector's refresh, as a designer meets it at every new selection and every edit: an
// inspector of 400 x 800 pixels (DejaVu Sans at 13 pixels) on the headless screen rebuilds its rows
// for an object publishing 63 properties of the kinds a skinned view has (20 integers, 14 Booleans,
// 12 enumerations, 13 texts, a set, a nested font, its name and tag): ReloadData (every property
// read through its editor and turned to text, the rows sorted by name), the rows laid out, and the
// inspector painted whole into a 32-bit bitmap. Beside it, in the same run, GTK 3 doing the same
// function for a GtkLabel: every readable property (62 with this GTK) read with
// g_object_get_property and turned to text (g_strdup_value_contents), put into a GtkTreeStore of
// name and value and sorted by name once it is filled (as a GTK program fills a sorted list), and a
// GtkTreeView of the same size and font drawing itself once into a cairo image in an offscreen window
// on the display scripts/bench starts (the window's updates frozen, so that GTK's frame clock does
// not paint the view a second time; each paint is checked to draw it once). Same function:
// properties to sorted rows of name and value to pixels.
//
// Then one property edited and its row repainted: ours writes an integer through the row's editor
// (asked, written, every row's text read again) and paints; GTK sets the label's width-chars, writes
// the row's new text into the store and draws.
//
// Ours keeps each cell's text laid out (shaped, and cut with its ellipsis) from one paint to the
// next while its text, font and width stay. A label says what share of the cells drawn came from
// that cache, measured off the clock: over one more refresh, and over the paint after an edit to a
// value never shown before in a row in view.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "GtkReference.h"
#include "KeptCellTexts.h"
#include "Platform/Classes/Component.h"
#include "Platform/Controls/Controls.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Sets.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ObjectInspector.h"
#include "ZRL/UI/Controls/ZRL.UIControlsLibrary.h"

enum TBenchAlign : uint8_t { baLeft, baCenter, baRight, baJustify };
ZRL_DECLARE_TYPE_INFO(TBenchAlign);
ZRL_IMPLEMENT_ENUM(TBenchAlign, u"baLeft", u"baCenter", u"baRight", u"baJustify")
using TBenchAligns = TSet<TBenchAlign, 8>;

namespace {

constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 800;
constexpr int32_t kFontPixels = 13;
constexpr int32_t kIntegers = 20;
constexpr int32_t kBooleans = 14;
constexpr int32_t kEnums = 12;
constexpr int32_t kTexts = 13;

// A view-like object: its properties are indexed into arrays, each with a name of its own.
class TBenchView : public TComponent {
  ZRL_CLASS(TBenchView, TComponent)
  ZRL_PUBLISHED(TBenchView)

 public:
  explicit TBenchView(TComponent* AOwner) : TComponent(AOwner) {
    for (int32_t i = 0; i < kIntegers; ++i) FIntegers[i] = i * 7;
    for (int32_t i = 0; i < kBooleans; ++i) FBooleans[i] = i % 3 == 0;
    for (int32_t i = 0; i < kEnums; ++i) FEnums[i] = static_cast<TBenchAlign>(i % 4);
    for (int32_t i = 0; i < kTexts; ++i) FTexts[i] = u"Text of row " + IntToStr(i);
    FFont->SetName(u"DejaVu Sans");
    FFont->SetSize(9);
  }
  int32_t Integer(int32_t AIndex) const { return FIntegers[AIndex]; }
  void SetInteger(int32_t AIndex, int32_t AValue) { FIntegers[AIndex] = AValue; }
  bool Boolean(int32_t AIndex) const { return FBooleans[AIndex]; }
  void SetBoolean(int32_t AIndex, bool AValue) { FBooleans[AIndex] = AValue; }
  TBenchAlign Enum(int32_t AIndex) const { return FEnums[AIndex]; }
  void SetEnum(int32_t AIndex, TBenchAlign AValue) { FEnums[AIndex] = AValue; }
  UnicodeString Text(int32_t AIndex) const { return FTexts[AIndex]; }
  void SetText(int32_t AIndex, UnicodeString AValue) { FTexts[AIndex] = std::move(AValue); }
  TBenchAligns Aligns() const { return FAligns; }
  void SetAligns(TBenchAligns AValue) { FAligns = AValue; }
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* AValue) { FFont->Assign(AValue); }

 private:
  int32_t FIntegers[kIntegers]{};
  bool FBooleans[kBooleans]{};
  TBenchAlign FEnums[kEnums]{};
  UnicodeString FTexts[kTexts];
  TBenchAligns FAligns{baLeft, baRight};
  TOwned<TFont> FFont = MakeOwned<TFont>();
};

// The library started on a headless screen, once for the run.
class TOurSide {
 public:
  TOurSide() {
    InitializeZRLUIControls(&FBackend);
    FView = MakeOwned<TBenchView>(nullptr);
    FInspector = MakeOwned<TZRLObjectInspector>(nullptr);
    FInspector->Control()->Font()->SetName(u"DejaVu Sans");
    FInspector->Control()->Font()->SetHeight(-kFontPixels);
    FInspector->SetBounds(0, 0, kWidth, kHeight);
    FInspector->SetInspectedObject(FView.get());
    FBitmap = MakeOwned<TBitmap>();
    FBitmap->SetPixelFormat(pf32bit);
    FBitmap->SetSize(kWidth, kHeight);
    FEngine = FInspector->Inspector();
  }
  ~TOurSide() {
    FInspector.Free();
    FView.Free();
    FBitmap.Free();
    FinalizeZRLUIControls();
  }

  void Refresh() {
    FEngine->ReloadData();
    FEngine->Draw(FBitmap->Canvas());
  }
  void EditAndPaint() {
    FWidth = FWidth == 100 ? 200 : 100;
    FInspector->FindItem(u"Integer05")->SetValue(1, IntToStr(FWidth));
    FEngine->Draw(FBitmap->Canvas());
  }
  int32_t Rows() const { return FEngine->RootNode()->ChildrenCount(); }
  const TZRLTextLayoutCache& CellTexts() const { return FEngine->Painter()->CellTexts(); }
  // Off the clock, the share of cells drawn from kept layouts: of a refresh, and of the paint after
  // an edit to a value never shown before in a row in view (the value is put back after).
  double KeptShareOfARefresh() {
    const TKeptCellTexts kept(CellTexts());
    Refresh();
    return kept.Share();
  }
  double KeptShareOfANewValue() {
    TZRLObjectInspectorNode* row = FInspector->FindItem(u"Integer00");  // in view (Integer05 is not)
    const UnicodeString old = row->GetValue(1);
    row->SetValue(1, IntToStr(100000 + ++FNewValues));
    const TKeptCellTexts kept(CellTexts());
    FEngine->Draw(FBitmap->Canvas());
    const double share = kept.Share();
    row->SetValue(1, old);
    FEngine->Draw(FBitmap->Canvas());
    return share;
  }

 private:
  THeadlessBackend FBackend{TSize(1024, 1024)};
  TOwned<TBenchView> FView;
  TOwned<TZRLObjectInspector> FInspector;
  TOwned<TBitmap> FBitmap;
  TZRLObjectInspectorSubClass* FEngine = nullptr;
  int32_t FWidth = 100;
  int32_t FNewValues = 0;
};

// Made on first use and kept for the run; main lets them go before the library ends.
std::unique_ptr<TOurSide>& OursInstance() {
  static std::unique_ptr<TOurSide> side;
  return side;
}
TOurSide& Ours() {
  std::unique_ptr<TOurSide>& side = OursInstance();
  if (!side) side = std::make_unique<TOurSide>();
  return *side;
}

// GtkLabel's properties into a GtkTreeStore, sorted once it is filled, shown by a GtkTreeView of
// the same size and font.
class TGtkSide {
 public:
  TGtkSide() {
    FLabel = gtk_label_new("Now playing");
    g_object_ref_sink(FLabel);
    FStore = gtk_tree_store_new(2, G_TYPE_STRING, G_TYPE_STRING);
    GtkTreeView* view = GTK_TREE_VIEW(gtk_tree_view_new_with_model(GTK_TREE_MODEL(FStore)));
    for (int column = 0; column < 2; ++column) {
      GtkTreeViewColumn* viewColumn = gtk_tree_view_column_new_with_attributes(
          column == 0 ? "Name" : "Value", gtk_cell_renderer_text_new(), "text", column, nullptr);
      gtk_tree_view_column_set_sizing(viewColumn, GTK_TREE_VIEW_COLUMN_FIXED);
      gtk_tree_view_column_set_fixed_width(viewColumn, kWidth / 2);
      gtk_tree_view_append_column(view, viewColumn);
    }
    gtk_tree_view_set_fixed_height_mode(view, true);
    FOffscreen = std::make_unique<TGtkOffscreenView>(GTK_WIDGET(view), kWidth, kHeight, kFontPixels);
    Refresh();
  }
  ~TGtkSide() {
    FOffscreen.reset();
    g_object_unref(FStore);
    g_object_unref(FLabel);
  }

  // Filled unsorted and sorted once after, as a GTK program fills a sorted list; the row of
  // width-chars is found by its place in the sorted store.
  void Refresh() {
    GtkTreeSortable* sortable = GTK_TREE_SORTABLE(FStore);
    gtk_tree_sortable_set_sort_column_id(sortable, GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID, GTK_SORT_ASCENDING);
    gtk_tree_store_clear(FStore);
    guint count = 0;
    GParamSpec** specs = g_object_class_list_properties(G_OBJECT_GET_CLASS(FLabel), &count);
    FRows = 0;
    for (guint i = 0; i < count; ++i) {
      if (!(specs[i]->flags & G_PARAM_READABLE)) continue;
      GValue value = G_VALUE_INIT;
      g_value_init(&value, specs[i]->value_type);
      g_object_get_property(G_OBJECT(FLabel), specs[i]->name, &value);
      gchar* text = g_strdup_value_contents(&value);
      GtkTreeIter row;
      gtk_tree_store_insert_with_values(FStore, &row, nullptr, -1, 0, specs[i]->name, 1, text, -1);
      if (std::string(specs[i]->name) == "width-chars") FWidthRow = row;
      g_free(text);
      g_value_unset(&value);
      ++FRows;
    }
    g_free(specs);
    gtk_tree_sortable_set_sort_column_id(sortable, 0, GTK_SORT_ASCENDING);
    Draw();
  }
  void EditAndPaint() {
    FWidthChars = FWidthChars == 10 ? 20 : 10;
    g_object_set(G_OBJECT(FLabel), "width-chars", FWidthChars, nullptr);
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_INT);
    g_object_get_property(G_OBJECT(FLabel), "width-chars", &value);
    gchar* text = g_strdup_value_contents(&value);
    gtk_tree_store_set(FStore, &FWidthRow, 1, text, -1);
    g_free(text);
    g_value_unset(&value);
    Draw();
  }
  int32_t Rows() const { return FRows; }
  // Whether a refresh and an edit each draw the view exactly once, as ours paints itself once.
  bool DrawsOnce() {
    const int before = FOffscreen->Draws();
    Refresh();
    EditAndPaint();
    return FOffscreen->Draws() - before == 2;
  }

 private:
  void Draw() {
    FOffscreen->Settle();
    FOffscreen->Draw();
  }

  GtkWidget* FLabel = nullptr;
  GtkTreeStore* FStore = nullptr;
  std::unique_ptr<TGtkOffscreenView> FOffscreen;
  GtkTreeIter FWidthRow{};
  int32_t FRows = 0;
  int FWidthChars = 10;
};

std::unique_ptr<TGtkSide>& GtkInstance() {
  static std::unique_ptr<TGtkSide> side;
  return side;
}
TGtkSide* Gtk() {
  static const bool ready = gtk_init_check(nullptr, nullptr);
  if (!ready) return nullptr;
  std::unique_ptr<TGtkSide>& side = GtkInstance();
  if (!side) side = std::make_unique<TGtkSide>();
  return side.get();
}

// GTK's side, or nullptr with the benchmark skipped: no display, or a paint that did not draw once.
TGtkSide* CheckedGtk(benchmark::State& AState) {
  TGtkSide* gtk = Gtk();
  if (!gtk)
    AState.SkipWithError("GTK found no display (scripts/bench starts one)");
  else if (!gtk->DrawsOnce())
    AState.SkipWithError("GTK drew the view more or less than once a paint");
  else
    return gtk;
  return nullptr;
}

void InspectorRefresh(benchmark::State& AState) {
  TOurSide& ours = Ours();
  if (ours.Rows() != 63) {
    AState.SkipWithError(("the inspector shows " + std::to_string(ours.Rows()) + " rows, not 63").c_str());
    return;
  }
  for (auto _ : AState) ours.Refresh();
  AState.counters["rows"] = ours.Rows();
  AState.SetLabel(TKeptCellTexts::Label(ours.KeptShareOfARefresh()));
}

void GtkRefresh(benchmark::State& AState) {
  TGtkSide* gtk = CheckedGtk(AState);
  if (!gtk) return;
  for (auto _ : AState) gtk->Refresh();
  AState.counters["rows"] = gtk->Rows();
}

void InspectorEdit(benchmark::State& AState) {
  TOurSide& ours = Ours();
  for (auto _ : AState) ours.EditAndPaint();
  AState.counters["rows"] = ours.Rows();
  AState.SetLabel(TKeptCellTexts::Label(ours.KeptShareOfANewValue()));
}

void GtkEdit(benchmark::State& AState) {
  TGtkSide* gtk = CheckedGtk(AState);
  if (!gtk) return;
  for (auto _ : AState) gtk->EditAndPaint();
  AState.counters["rows"] = gtk->Rows();
}

}  // namespace

ZRL_IMPLEMENT_CLASS(TBenchView)

void TBenchView::PublishProperties(TClassPublisher<TBenchView>& P) {
  // Names made once: a property's name is kept as text of its own.
  const auto name = [](const char16_t* APrefix, int32_t AIndex) {
    return UnicodeString(APrefix) + (AIndex < 10 ? u"0" : u"") + IntToStr(AIndex);
  };
  for (int32_t i = 0; i < kIntegers; ++i)
    P.Indexed(name(u"Integer", i), i, &TBenchView::Integer, &TBenchView::SetInteger);
  for (int32_t i = 0; i < kBooleans; ++i)
    P.Indexed(name(u"Boolean", i), i, &TBenchView::Boolean, &TBenchView::SetBoolean);
  for (int32_t i = 0; i < kEnums; ++i) P.Indexed(name(u"Align", i), i, &TBenchView::Enum, &TBenchView::SetEnum);
  for (int32_t i = 0; i < kTexts; ++i) P.Indexed(name(u"Text", i), i, &TBenchView::Text, &TBenchView::SetText);
  P.Property(u"Aligns", &TBenchView::Aligns, &TBenchView::SetAligns);
  P.Property(u"Font", &TBenchView::Font, &TBenchView::SetFont);
}

BENCHMARK(InspectorRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(GtkRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(InspectorEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(GtkEdit)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  GtkInstance().reset();
  OursInstance().reset();
  return 0;
}
