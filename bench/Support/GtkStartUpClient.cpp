// What a user would start instead of the editor, the anchor of its start: a GTK 3 program with a
// window of the given size holding the same kind of content: a menu bar, a tool bar of 20 buttons,
// two tree views of 200 rows (beside each other on the left and the right, as the editor's structure
// and history), a text view, and a drawing area in the middle showing the given PNG (decoded at the
// start, drawn at its place from the area's top-left). It shows the window and runs GTK's loop until
// it is ended.
// Usage: GtkStartUpClient <width> <height> <picture.png>

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

GtkWidget* MenuBar() {
  GtkWidget* bar = gtk_menu_bar_new();
  for (const char* title : {"_File", "_Edit", "_Theme", "_Windows", "?"}) {
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(title);
    GtkWidget* menu = gtk_menu_new();
    for (const char* entry : {"New", "Open", "Save", "Save As", "Exit"})
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_menu_item_new_with_label(entry));
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), item);
  }
  return bar;
}

GtkWidget* ToolBar() {
  static const char* const icons[] = {"document-new", "document-open", "document-save", "edit-undo", "edit-redo"};
  GtkWidget* bar = gtk_toolbar_new();
  for (int i = 0; i < 20; ++i) {
    GtkToolItem* button = gtk_tool_button_new(nullptr, ("Button " + std::to_string(i + 1)).c_str());
    gtk_tool_button_set_icon_name(GTK_TOOL_BUTTON(button), icons[i % 5]);
    gtk_toolbar_insert(GTK_TOOLBAR(bar), button, -1);
  }
  return bar;
}

// A tree view of 200 rows of two texts, in a scrolled window 220 pixels wide.
GtkWidget* TreeView(const char* ARowName) {
  GtkTreeStore* store = gtk_tree_store_new(2, G_TYPE_STRING, G_TYPE_STRING);
  for (int i = 0; i < 200; ++i)
    gtk_tree_store_insert_with_values(store, nullptr, nullptr, -1, 0, (ARowName + std::to_string(i)).c_str(), 1,
                                      std::to_string(i * 7).c_str(), -1);
  GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  g_object_unref(store);
  for (int column = 0; column < 2; ++column)
    gtk_tree_view_append_column(GTK_TREE_VIEW(view), gtk_tree_view_column_new_with_attributes(
                                                         column == 0 ? "Name" : "Value", gtk_cell_renderer_text_new(),
                                                         "text", column, nullptr));
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_widget_set_size_request(scrolled, 220, -1);
  gtk_container_add(GTK_CONTAINER(scrolled), view);
  return scrolled;
}

gboolean DrawPicture(GtkWidget*, cairo_t* ACairo, gpointer APicture) {
  gdk_cairo_set_source_pixbuf(ACairo, static_cast<GdkPixbuf*>(APicture), 0, 0);
  cairo_paint(ACairo);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: GtkStartUpClient <width> <height> <picture.png>\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  GError* error = nullptr;
  GdkPixbuf* picture = gdk_pixbuf_new_from_file(argv[3], &error);
  if (picture == nullptr || width <= 0 || height <= 0) {
    std::fprintf(stderr, "GtkStartUpClient: %s\n", error ? error->message : "no window size");
    return 1;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* area = gtk_drawing_area_new();
  g_signal_connect(area, "draw", G_CALLBACK(DrawPicture), picture);
  GtkWidget* centre = gtk_paned_new(GTK_ORIENTATION_VERTICAL);
  gtk_paned_pack1(GTK_PANED(centre), area, TRUE, FALSE);
  GtkWidget* text = gtk_text_view_new();
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(text)), "Warnings and notes of the shown screen.", -1);
  gtk_widget_set_size_request(text, -1, 120);
  gtk_paned_pack2(GTK_PANED(centre), text, FALSE, FALSE);

  GtkWidget* panels = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_box_pack_start(GTK_BOX(panels), TreeView("View "), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(panels), centre, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(panels), TreeView("Step "), FALSE, FALSE, 0);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(column), MenuBar(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), ToolBar(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), panels, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), column);
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(picture);
  return 0;
}
