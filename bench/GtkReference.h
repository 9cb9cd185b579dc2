#pragma once
// The GTK side of the benchmarks against GtkTreeView: a view in a scrolled window of an offscreen
// window, drawn with gtk_widget_draw into a cairo image as a GTK program's own paint would draw it
// once. The window's updates are frozen once it is laid out, so that GTK's frame clock, which the
// loop's events would run, does not paint the view a second time behind the benchmark's back; the
// view's draws are counted, so that a benchmark can make sure each paint draws it exactly once.

#include <gtk/gtk.h>

#include <string>

class TGtkOffscreenView {
 public:
  // AView in a scrolled window of AWidth x AHeight, its text in DejaVu Sans at AFontPixels.
  TGtkOffscreenView(GtkWidget* AView, int AWidth, int AHeight, int AFontPixels) : FView(AView) {
    FWindow = gtk_offscreen_window_new();
    FScrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_widget_set_size_request(FScrolled, AWidth, AHeight);
    GtkCssProvider* css = gtk_css_provider_new();
    const std::string font =
        "treeview { font-family: \"DejaVu Sans\"; font-size: " + std::to_string(AFontPixels) + "px; }";
    gtk_css_provider_load_from_data(css, font.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(FView), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    g_signal_connect(FView, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer ADraws) -> gboolean {
                       ++*static_cast<int*>(ADraws);
                       return FALSE;
                     }),
                     &FDraws);
    gtk_container_add(GTK_CONTAINER(FScrolled), FView);
    gtk_container_add(GTK_CONTAINER(FWindow), FScrolled);
    gtk_widget_show_all(FWindow);
    Settle();
    gdk_window_freeze_updates(gtk_widget_get_window(FWindow));
    FSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, AWidth, AHeight);
    FCairo = cairo_create(FSurface);
  }
  ~TGtkOffscreenView() {
    cairo_destroy(FCairo);
    cairo_surface_destroy(FSurface);
    gtk_widget_destroy(FWindow);
  }
  TGtkOffscreenView(const TGtkOffscreenView&) = delete;
  TGtkOffscreenView& operator=(const TGtkOffscreenView&) = delete;

  GtkScrolledWindow* Scrolled() const { return GTK_SCROLLED_WINDOW(FScrolled); }
  // The loop's events, then the sizes GTK still owes (a frozen offscreen window has no frame clock
  // that would allocate them before gtk_widget_draw).
  void Settle() {
    while (gtk_events_pending()) gtk_main_iteration();
    gtk_container_check_resize(GTK_CONTAINER(FWindow));
  }
  // The view drawn into the image, once.
  void Draw() {
    gtk_widget_draw(FScrolled, FCairo);
    cairo_surface_flush(FSurface);
  }
  // How many times the view drew itself so far.
  int Draws() const { return FDraws; }

 private:
  GtkWidget* FView;
  GtkWidget* FWindow;
  GtkWidget* FScrolled;
  cairo_surface_t* FSurface = nullptr;
  cairo_t* FCairo = nullptr;
  int FDraws = 0;
};
