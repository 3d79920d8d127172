/* paste-target: a GTK window with one text entry, the focused application of the paste test.
 * It can own the clipboard with a text of its own, and reports on signals, one line each:
 *   start:   "ready" once the entry has the keyboard focus
 *   SIGUSR2: takes the clipboard with the text "changed-by-user", then "changed"
 *   SIGHUP:  "clipboard <text>" (what the clipboard holds now, "-" when it holds no text)
 *   SIGTERM: "entry <text>", then ends.
 * Usage: paste-target [initial clipboard text] */
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <stdio.h>

static GtkWidget* entry;
static gboolean reported_ready = FALSE;

static void say(const char* prefix, const char* text) {
  printf("%s%s%s\n", prefix, text ? " " : "", text ? text : "");
  fflush(stdout);
}

static gboolean on_focus_in(GtkWidget* widget, GdkEvent* event, gpointer data) {
  (void)widget, (void)event, (void)data;
  if (!reported_ready) say("ready", NULL);
  reported_ready = TRUE;
  return FALSE;
}

static gboolean on_change(gpointer data) {
  (void)data;
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "changed-by-user", -1);
  say("changed", NULL);
  return G_SOURCE_CONTINUE;
}

static gboolean on_report(gpointer data) {
  (void)data;
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  say("clipboard", text ? text : "-");
  g_free(text);
  return G_SOURCE_CONTINUE;
}

static gboolean on_term(gpointer data) {
  (void)data;
  say("entry", gtk_entry_get_text(GTK_ENTRY(entry)));
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "paste-target");
  gtk_window_set_default_size(GTK_WINDOW(window), 320, 60);
  entry = gtk_entry_new();
  gtk_container_add(GTK_CONTAINER(window), entry);
  g_signal_connect(entry, "focus-in-event", G_CALLBACK(on_focus_in), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  if (argc > 1) gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), argv[1], -1);
  g_unix_signal_add(SIGUSR2, on_change, NULL);
  g_unix_signal_add(SIGHUP, on_report, NULL);
  g_unix_signal_add(SIGTERM, on_term, NULL);
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  gtk_widget_grab_focus(entry);
  gtk_main();
  return 0;
}
