// Typing into a single-line edit, the cost of every key a user types into the editor: one
// character typed into the middle of a 600-pixel edit holding a line of text (WM_KEYDOWN and
// WM_CHAR sent to the edit's window on the headless backend), then the edit repainted whole and
// its picture presented; the character is taken back with Backspace the same way, so the text keeps
// its length. Against it, in the same run, GtkEntry of the same size and font (DejaVu Sans, 11
// pixels) inserting and deleting the same character (gtk_editable_insert_text, then
// gtk_editable_delete_text) and drawing itself whole into an image surface (gtk_widget_draw) in an
// offscreen window, on the display scripts/bench starts. Lines of 20, 200 and 2,000 characters.
// Times are per edit (a typed character or a Backspace, each with its repaint). Targets: at most 0.8
// of GtkEntry's time at 200 characters, and a cost at most linear in the length.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "Platform/Controls/ControlsLibrary.h"
#include "Platform/Controls/Edits.h"
#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Font.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "Platform/Windows/Windows.h"

namespace {

constexpr int32_t kWidth = 600;

// A line of ordinary words, ALength characters long.
std::string Line(int64_t ALength) {
  static const std::string words = "The quick brown fox jumps over the lazy dog while the skin designer types. ";
  std::string line;
  while (static_cast<int64_t>(line.size()) < ALength) line += words;
  line.resize(static_cast<size_t>(ALength));
  return line;
}

// A top-level of ours, painted in the window's colour, that holds the edit.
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
ZRL_IMPLEMENT_CLASS(TBenchForm)

// The platform's edit on the headless screen, focused, with the caret in the middle of the line.
class TOurEdit {
 public:
  explicit TOurEdit(int64_t ALength) {
    InitializeControls(&FBackend);
    FForm = MakeOwned<TBenchForm>(nullptr);
    FForm->SetBounds(10, 10, kWidth + 20, 60);
    FForm->SetColor(clWhite);
    FEdit = MakeOwned<TEdit>(FForm.get()).release();
    FEdit->SetParent(FForm.get());
    FEdit->Font()->SetName(u"DejaVu Sans");
    FEdit->Font()->SetHeight(-11);
    FEdit->SetBounds(10, 10, kWidth, 20);
    FEdit->SetText(UTF8ToString(Line(ALength)));
    FForm->UpdateControlState();
    FEdit->SetFocus();
    FEdit->SetSelStart(static_cast<int32_t>(ALength / 2));
    Pump();
  }
  ~TOurEdit() {
    FForm.reset();
    FinalizeControls();
  }

  // A key typed as the loop delivers it, then the whole edit painted and presented.
  void Type(uint16_t AKey, char16_t AChar) {
    const HWND edit = FEdit->Handle();
    SendMessage(edit, WM_KEYDOWN, AKey, 0);
    SendMessage(edit, WM_CHAR, AChar, 0);
    InvalidateRect(edit, nullptr, false);
    UpdateWindow(edit);
  }
  int32_t Length() const { return static_cast<int32_t>(FEdit->Text().size()); }

 private:
  void Pump() {
    TMsg msg;
    while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
  }

  THeadlessBackend FBackend{TSize(1024, 768)};
  TOwned<TBenchForm> FForm;
  TEdit* FEdit = nullptr;
};

// GtkEntry in an offscreen window, drawing itself into an image surface of its size.
class TGtkEntry {
 public:
  explicit TGtkEntry(int64_t ALength) {
    if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("GTK found no display");
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "entry { font-family: 'DejaVu Sans'; font-size: 11px; }", -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    FWindow = gtk_offscreen_window_new();
    FEntry = gtk_entry_new();
    gtk_widget_set_size_request(FEntry, kWidth, -1);
    gtk_container_add(GTK_CONTAINER(FWindow), FEntry);
    gtk_entry_set_text(GTK_ENTRY(FEntry), Line(ALength).c_str());
    gtk_widget_show_all(FWindow);
    gtk_widget_grab_focus(FEntry);
    gtk_editable_set_position(GTK_EDITABLE(FEntry), static_cast<gint>(ALength / 2));
    while (gtk_events_pending()) gtk_main_iteration();
    FSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, gtk_widget_get_allocated_width(FEntry),
                                          gtk_widget_get_allocated_height(FEntry));
    FCairo = cairo_create(FSurface);
  }
  ~TGtkEntry() {
    cairo_destroy(FCairo);
    cairo_surface_destroy(FSurface);
    gtk_widget_destroy(FWindow);
  }

  void Insert() {
    gint at = gtk_editable_get_position(GTK_EDITABLE(FEntry));
    gtk_editable_insert_text(GTK_EDITABLE(FEntry), "a", 1, &at);
    gtk_editable_set_position(GTK_EDITABLE(FEntry), at);
    gtk_widget_draw(FEntry, FCairo);
  }
  void Delete() {
    const gint at = gtk_editable_get_position(GTK_EDITABLE(FEntry));
    gtk_editable_delete_text(GTK_EDITABLE(FEntry), at - 1, at);
    gtk_widget_draw(FEntry, FCairo);
  }

 private:
  GtkWidget* FWindow = nullptr;
  GtkWidget* FEntry = nullptr;
  cairo_surface_t* FSurface = nullptr;
  cairo_t* FCairo = nullptr;
};

void Ours(benchmark::State& AState) {
  TOurEdit edit(AState.range(0));
  for (auto _ : AState) {
    edit.Type('A', u'a');
    edit.Type(VK_BACK, 8);
  }
  if (edit.Length() != AState.range(0)) AState.SkipWithError("the text did not keep its length");
  AState.SetItemsProcessed(AState.iterations() * 2);
}

void Gtk(benchmark::State& AState) {
  std::unique_ptr<TGtkEntry> entry;
  try {
    entry = std::make_unique<TGtkEntry>(AState.range(0));
  } catch (const std::exception& E) {
    AState.SkipWithError(E.what());
    return;
  }
  for (auto _ : AState) {
    entry->Insert();
    entry->Delete();
  }
  AState.SetItemsProcessed(AState.iterations() * 2);
}

}  // namespace

BENCHMARK(Ours)->Arg(20)->Arg(200)->Arg(2000);
BENCHMARK(Gtk)->Name("GtkEntry")->Arg(20)->Arg(200)->Arg(2000);
