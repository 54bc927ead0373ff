// dialog_probe: a GTK module for the end-to-end tests, loaded into quorvile
// through GTK_MODULES. Each time a dialog is shown it appends one line to the
// file named by QUORVILE_DIALOG_PROBE: the dialog's title, then the label of
// its Cancel and its Accept (or OK) button, separated by "|". The labels are
// what the buttons show, mnemonic underscores included; xdotool cannot read
// them off the screen.
#include <gtk/gtk.h>

#include <cstdio>

namespace {

const char* ButtonLabel(GtkDialog* dialog, int response) {
  GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, response);
  const char* label =
      button && GTK_IS_BUTTON(button) ? gtk_button_get_label(GTK_BUTTON(button)) : nullptr;
  return label ? label : "";
}

gboolean OnMap(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
  GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
  if (!GTK_IS_DIALOG(object)) return TRUE;
  GtkDialog* dialog = GTK_DIALOG(object);
  const char* accept = ButtonLabel(dialog, GTK_RESPONSE_ACCEPT);
  if (!*accept) accept = ButtonLabel(dialog, GTK_RESPONSE_OK);
  const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
  if (FILE* out = std::fopen(g_getenv("QUORVILE_DIALOG_PROBE"), "a")) {
    std::fprintf(out, "%s|%s|%s\n", title ? title : "", ButtonLabel(dialog, GTK_RESPONSE_CANCEL),
                 accept);
    std::fclose(out);
  }
  return TRUE;  // stay connected
}

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
  if (!g_getenv("QUORVILE_DIALOG_PROBE")) return;
  g_type_class_ref(GTK_TYPE_WIDGET);  // its signals exist once the class does
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, OnMap, nullptr, nullptr);
}
