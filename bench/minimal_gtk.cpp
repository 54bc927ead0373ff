// The yardstick for quorvile's start-up: the least a GTK 3 program does to
// show one line of text and one 640x480 image in a window (a GtkLabel above a
// GtkDrawingArea painting a cairo image surface). The label makes it start
// fontconfig and Pango, as quorvile's menu bar does. Like quorvile, it turns
// GDK's OpenGL set-up off for itself, unless built with -DMINIMAL_KEEP_GL.
// Linux; GTK 3. Run by bench/desktop_startup.sh, not part of the program.
#include <gtk/gtk.h>

#include <cstring>

namespace {

gboolean Draw(GtkWidget*, cairo_t* cr, gpointer image) {
  cairo_set_source_surface(cr, static_cast<cairo_surface_t*>(image), 0, 0);
  cairo_paint(cr);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
#ifndef MINIMAL_KEEP_GL
  g_setenv("GDK_GL", "disable", TRUE);
#endif
  gtk_init(&argc, &argv);
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, 480);
  cairo_surface_flush(image);
  std::memset(cairo_image_surface_get_data(image), 0x80,
              static_cast<size_t>(cairo_image_surface_get_stride(image)) * 480);
  cairo_surface_mark_dirty(image);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "minimal");
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), gtk_label_new("file"), FALSE, FALSE, 0);
  GtkWidget* area = gtk_drawing_area_new();
  gtk_widget_set_size_request(area, 640, 480);
  g_signal_connect(area, "draw", G_CALLBACK(Draw), image);
  gtk_box_pack_start(GTK_BOX(box), area, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  cairo_surface_destroy(image);
  return 0;
}
