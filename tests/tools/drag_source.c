/* drag-source: a GTK window titled "Drag Source" whose whole area can be dragged, offering one link
 * the way a browser offers a dragged link (text/uri-list, the two browser link forms and plain text).
 * It reports the drag on standard output, one line each:
 *   "ready" once the window is on screen
 *   "drag-begin" when a drag starts
 *   "data-asked <target>" when a drop target asks for the link (it took the drop)
 *   "drag-failed <n>" when the drag ends without a drop (GtkDragResult; 1: no target took it)
 *   "drag-end" when the drag is over, whatever its end
 * Usage: drag-source <link> */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>

static const char* offered;

static void say(const char* line, const char* detail) {
  printf("%s%s%s\n", line, detail ? " " : "", detail ? detail : "");
  fflush(stdout);
}

static void on_begin(GtkWidget* widget, GdkDragContext* context, gpointer data) {
  (void)widget, (void)context, (void)data;
  say("drag-begin", NULL);
}

static void on_data_get(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* selection, guint info, guint time,
                        gpointer data) {
  (void)widget, (void)context, (void)info, (void)time, (void)data;
  gchar* target = gdk_atom_name(gtk_selection_data_get_target(selection));
  say("data-asked", target);
  if (strcmp(target, "text/uri-list") == 0) {
    gchar* uris[] = {(gchar*)offered, NULL};
    gtk_selection_data_set_uris(selection, uris);
  } else if (strcmp(target, "text/x-moz-url") == 0) {
    /* a link and its title on two lines, in UTF-16 */
    gchar* text = g_strconcat(offered, "\n", "dropped", NULL);
    glong length = 0;
    gunichar2* wide = g_utf8_to_utf16(text, -1, NULL, &length, NULL);
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 16, (const guchar*)wide,
                           (gint)(length * 2));
    g_free(wide);
    g_free(text);
  } else if (strcmp(target, "_NETSCAPE_URL") == 0) {
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8, (const guchar*)offered,
                           (gint)strlen(offered));
  } else {
    gtk_selection_data_set_text(selection, offered, -1);
  }
  g_free(target);
}

static gboolean on_failed(GtkWidget* widget, GdkDragContext* context, GtkDragResult result, gpointer data) {
  (void)widget, (void)context, (void)data;
  char number[16];
  snprintf(number, sizeof number, "%d", (int)result);
  say("drag-failed", number);
  return FALSE;
}

static void on_end(GtkWidget* widget, GdkDragContext* context, gpointer data) {
  (void)widget, (void)context, (void)data;
  say("drag-end", NULL);
}

static gboolean on_mapped(GtkWidget* widget, GdkEvent* event, gpointer data) {
  (void)widget, (void)event, (void)data;
  say("ready", NULL);
  return FALSE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    fprintf(stderr, "usage: drag-source <link>\n");
    return 2;
  }
  offered = argv[1];
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Drag Source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  GtkTargetEntry targets[] = {{"text/uri-list", 0, 0}, {"text/x-moz-url", 0, 1},           {"_NETSCAPE_URL", 0, 2},
                              {"UTF8_STRING", 0, 3},   {"text/plain;charset=utf-8", 0, 4}, {"text/plain", 0, 5}};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, targets, G_N_ELEMENTS(targets), GDK_ACTION_COPY | GDK_ACTION_LINK);
  g_signal_connect(area, "drag-begin", G_CALLBACK(on_begin), NULL);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(on_data_get), NULL);
  g_signal_connect(area, "drag-failed", G_CALLBACK(on_failed), NULL);
  g_signal_connect(area, "drag-end", G_CALLBACK(on_end), NULL);
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
