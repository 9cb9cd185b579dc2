// Typing into a single-line edit and into a memo, the cost of every key a user types into the
// editor; the character is taken back with Backspace the same way, so the text keeps its length.
// The edit is 600 pixels wide and holds a line of 20, 200 or 2,000 characters, typed into in its
// middle; the memo is 600 x 800 pixels and holds 100, 1,000 or 10,000 lines of 150 characters (each
// wraps into two), typed into in the middle of its middle line, shown on the page. Against them, in
// the same run, GtkEntry and GtkTextView (word wrap) of the same sizes, font (DejaVu Sans, 11
// pixels) and text, in an offscreen window on the display scripts/bench starts.
// - The edit: WM_KEYDOWN and WM_CHAR sent to its window on the headless backend, then the edit
//   repainted whole and presented; GtkEntry inserts or deletes the same character at the same place
//   and draws itself whole into an image surface (gtk_widget_draw).
// - The memo: the same two messages, then what the memo invalidated for the key painted and
//   presented, as the loop's paint does (the memo wraps the changed paragraph again and repaints its
//   page). GtkTextView is typed into as a GTK program is: a key event handed to GTK's loop (its input
//   method commits the character; Backspace is its key binding), then the main context runs until
//   the window's frame clock has painted the frame that draws the change (the view validates the
//   changed paragraph in its idle step first). That frame draws into the window's image in this
//   process, so that the CPU time holds GTK's pixels as it holds ours.
// Times are per edit (a typed character or a Backspace, each with its repaint). Targets: at most 0.8
// of GtkEntry's time at 200 characters and a cost at most linear in the length; at most 0.8 of
// GtkTextView's time at 1,000 lines, and a key at 10,000 lines within 1.5 of one at 100 (only the
// changed paragraph wraps again).

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "Platform/Controls/ControlsLibrary.h"
#include "Platform/Controls/Edits.h"
#include "Platform/Controls/Memo.h"
#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Font.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "Platform/Windows/Windows.h"

namespace {

constexpr int32_t kWidth = 600;
constexpr int32_t kMemoHeight = 800;
constexpr int64_t kParagraph = 150;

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

// ALines lines of kParagraph characters, joined by ABreak.
std::string Lines(int64_t ALines, const char* ABreak) {
  std::string text;
  for (int64_t i = 0; i < ALines; ++i) {
    if (i) text += ABreak;
    text += Line(kParagraph + i % 7);
  }
  return text;
}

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

// The platform's memo on the headless screen, focused, with the caret in the middle of its middle
// line and that line on the page.
class TOurMemo {
 public:
  explicit TOurMemo(int64_t ALines) {
    InitializeControls(&FBackend);
    FForm = MakeOwned<TBenchForm>(nullptr);
    FForm->SetBounds(10, 10, kWidth + 20, kMemoHeight + 20);
    FForm->SetColor(clWhite);
    FMemo = MakeOwned<TMemo>(FForm.get()).release();
    FMemo->SetParent(FForm.get());
    FMemo->Font()->SetName(u"DejaVu Sans");
    FMemo->Font()->SetHeight(-11);
    FMemo->SetBounds(10, 10, kWidth, kMemoHeight);
    FMemo->SetScrollBars(ssVertical);
    FMemo->SetText(UTF8ToString(Lines(ALines, "\r\n")));
    FForm->UpdateControlState();
    FMemo->SetFocus();
    FMemo->SetCaretPos(TPoint(static_cast<int32_t>(kParagraph / 2), static_cast<int32_t>(ALines / 2)));
    Pump();
    FLength = Length();
  }
  ~TOurMemo() {
    FForm.reset();
    FinalizeControls();
  }

  // A key typed as the loop delivers it, then what the memo invalidated for it painted and
  // presented, as the loop's paint does.
  void Type(uint16_t AKey, char16_t AChar) {
    const HWND memo = FMemo->Handle();
    SendMessage(memo, WM_KEYDOWN, AKey, 0);
    SendMessage(memo, WM_CHAR, AChar, 0);
    UpdateWindow(memo);
  }
  int32_t Length() const { return static_cast<int32_t>(FMemo->Text().size()); }
  bool Kept() const { return Length() == FLength; }

 private:
  void Pump() {
    TMsg msg;
    while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
  }

  THeadlessBackend FBackend{TSize(1024, 1024)};
  TOwned<TBenchForm> FForm;
  TMemo* FMemo = nullptr;
  int32_t FLength = 0;
};

// GTK on the display, with DejaVu Sans at 11 pixels for its entries and text views.
void InitializeGtk() {
  static bool done = false;
  if (done) return;
  // Surfaces made for windows are images here (see TGtkTextView), and keys go to GTK's own input
  // method, as on a desktop without an input method server.
  g_setenv("GDK_RENDERING", "image", TRUE);
  g_setenv("GTK_IM_MODULE", "gtk-im-context-simple", TRUE);
  if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("GTK found no display");
  // A blinking cursor would paint frames of its own between the keys.
  g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(
      css, "entry, textview, textview text { font-family: 'DejaVu Sans'; font-size: 11px; }", -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  done = true;
}

void RunPendingGtk() {
  while (gtk_events_pending()) gtk_main_iteration();
}

// GtkEntry in an offscreen window, drawing itself into an image surface of its size.
class TGtkEntry {
 public:
  explicit TGtkEntry(int64_t ALength) {
    InitializeGtk();
    FWindow = gtk_offscreen_window_new();
    FEntry = gtk_entry_new();
    gtk_widget_set_size_request(FEntry, kWidth, -1);
    gtk_container_add(GTK_CONTAINER(FWindow), FEntry);
    gtk_entry_set_text(GTK_ENTRY(FEntry), Line(ALength).c_str());
    gtk_widget_show_all(FWindow);
    gtk_widget_grab_focus(FEntry);
    gtk_editable_set_position(GTK_EDITABLE(FEntry), static_cast<gint>(ALength / 2));
    RunPendingGtk();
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

// GtkTextView (word wrap) in an offscreen window, typed into as a GTK program is: each key is a key
// event handed to GTK's loop (the view's input method commits the character; Backspace is the view's
// key binding), then the main context runs until the window's frame clock has painted the frame
// that draws what the view invalidated. The view validates the changed paragraph in its own idle
// step before that frame. GTK draws into the offscreen window's image in this process
// (GDK_RENDERING=image), so the thread's CPU time holds its pixels as ours holds our memo's.
class TGtkTextView {
 public:
  explicit TGtkTextView(int64_t ALines) {
    InitializeGtk();
    FWindow = gtk_offscreen_window_new();
    FView = gtk_text_view_new();
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(FView), GTK_WRAP_WORD);
    gtk_widget_set_size_request(FView, kWidth, kMemoHeight);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_size_request(scrolled, kWidth, kMemoHeight);
    gtk_container_add(GTK_CONTAINER(scrolled), FView);
    gtk_container_add(GTK_CONTAINER(FWindow), scrolled);
    FBuffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(FView));
    const std::string text = Lines(ALines, "\n");
    gtk_text_buffer_set_text(FBuffer, text.c_str(), static_cast<gint>(text.size()));
    gtk_widget_show_all(FWindow);
    gtk_widget_grab_focus(FView);
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_line_offset(FBuffer, &at, static_cast<gint>(ALines / 2), static_cast<gint>(kParagraph / 2));
    gtk_text_buffer_place_cursor(FBuffer, &at);
    RunPendingGtk();
    gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(FView), gtk_text_buffer_get_insert(FBuffer), 0, FALSE, 0, 0);
    RunPendingGtk();
    g_signal_connect_after(FView, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer ADraws) -> gboolean {
                             ++*static_cast<int*>(ADraws);
                             return FALSE;
                           }),
                           &FDraws);
    CheckPixelsStayHere();
    FLength = gtk_text_buffer_get_char_count(FBuffer);
  }
  ~TGtkTextView() { gtk_widget_destroy(FWindow); }

  // Empty when the view types as the benchmark means it to; otherwise what went wrong.
  const std::string& Fault() const { return FFault; }
  void Insert() { Type(GDK_KEY_a); }
  void Delete() { Type(GDK_KEY_BackSpace); }
  bool Kept() const { return gtk_text_buffer_get_char_count(FBuffer) == FLength; }

 private:
  // The window's pixels must stay in this process: on the X server, the CPU time measured here
  // would not see GTK's drawing.
  void CheckPixelsStayHere() {
    cairo_surface_t* surface = gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(FWindow));
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
      FFault = "GTK's offscreen window does not draw into an image in this process";
  }

  // One key pressed and released through GTK's loop, then the frame that draws its change.
  void Type(guint AKeyval) {
    if (!FFault.empty()) return;
    const int draws = FDraws;
    Deliver(GDK_KEY_PRESS, AKeyval);
    Deliver(GDK_KEY_RELEASE, AKeyval);
    // Bounded: a key that changed nothing on the page would never be drawn.
    bool late = false;
    const guint timeout = g_timeout_add_seconds(5, +[](gpointer ALate) -> gboolean {
      *static_cast<bool*>(ALate) = true;
      return G_SOURCE_REMOVE;
    }, &late);
    while (FDraws == draws && !late) g_main_context_iteration(nullptr, TRUE);
    if (late)
      FFault = "GTK drew no frame within 5 seconds of a key";
    else
      g_source_remove(timeout);
    RunPendingGtk();  // what the frame left to do at once (the rest of the layout's checks)
  }

  void Deliver(GdkEventType AType, guint AKeyval) {
    GdkDisplay* display = gtk_widget_get_display(FWindow);
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (!gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), AKeyval, &keys, &count) || count == 0) {
      FFault = "the display's keymap has no key for a typed keyval";
      return;
    }
    GdkEvent* event = gdk_event_new(AType);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(FWindow)));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = AKeyval;
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    event->key.group = static_cast<guint8>(keys[0].group);
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    g_free(keys);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }

  GtkWidget* FWindow = nullptr;
  GtkWidget* FView = nullptr;
  GtkTextBuffer* FBuffer = nullptr;
  gint FLength = 0;
  int FDraws = 0;
  std::string FFault;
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

void OurMemo(benchmark::State& AState) {
  TOurMemo memo(AState.range(0));
  for (auto _ : AState) {
    memo.Type('A', u'a');
    memo.Type(VK_BACK, 8);
  }
  if (!memo.Kept()) AState.SkipWithError("the text did not keep its length");
  AState.SetItemsProcessed(AState.iterations() * 2);
}

void GtkMemo(benchmark::State& AState) {
  std::unique_ptr<TGtkTextView> view;
  try {
    view = std::make_unique<TGtkTextView>(AState.range(0));
  } catch (const std::exception& E) {
    AState.SkipWithError(E.what());
    return;
  }
  for (auto _ : AState) {
    view->Insert();
    view->Delete();
  }
  if (!view->Fault().empty())
    AState.SkipWithError(view->Fault().c_str());
  else if (!view->Kept())
    AState.SkipWithError("the text did not keep its length");
  AState.SetItemsProcessed(AState.iterations() * 2);
}

}  // namespace

BENCHMARK(Ours)->Arg(20)->Arg(200)->Arg(2000);
BENCHMARK(Gtk)->Name("GtkEntry")->Arg(20)->Arg(200)->Arg(2000);
BENCHMARK(OurMemo)->Name("Memo")->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(GtkMemo)->Name("GtkTextView")->Arg(100)->Arg(1000)->Arg(10000);
