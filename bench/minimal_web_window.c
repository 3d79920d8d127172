/* The yardstick of the start-up bench (page_start.py): the least a WebKitGTK window takes to show a
 * page. A GtkWindow of the main window's size with a WebKitWebView that loads a tiny page from a
 * custom URI scheme, shown once the page has loaded, with the web process settings the program uses.
 * Prints the Unix time in milliseconds of its start, of the load's start and of its end.
 * With --two-views a second window shows the same page in a second view sharing the first one's web
 * process, as the program's two windows do (the memory bench's yardstick). */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

/* Four coloured columns under a heading: its first frame has several colours wherever it is sampled. */
static const char page[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Minimal window</title></head>"
    "<body style=\"margin:0;display:flex;height:100vh;font:16px sans-serif\">"
    "<div style=\"flex:1;background:#26324a\"></div><div style=\"flex:1;background:#e8ecf2\"></div>"
    "<div style=\"flex:1;background:#b4523c\"></div><div style=\"flex:1;background:#3c8a5a\"></div>"
    "<h1 style=\"position:fixed;margin:40px\">Minimal window</h1></body></html>";

static void stamp(const char* what) {
  printf("minimal %s %.1f\n", what, g_get_real_time() / 1000.0);
  fflush(stdout);
}

static void serve(WebKitURISchemeRequest* request, gpointer unused) {
  (void)unused;
  GInputStream* stream = g_memory_input_stream_new_from_data(page, sizeof page - 1, NULL);
  webkit_uri_scheme_request_finish(request, stream, sizeof page - 1, "text/html");
  g_object_unref(stream);
}

static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer window) {
  (void)view;
  if (event == WEBKIT_LOAD_STARTED) stamp("load-started");
  if (event != WEBKIT_LOAD_FINISHED) return;
  stamp("load-finished");
  gtk_widget_show_all(GTK_WIDGET(window));
}

/* A window with a view of the page; `related`, when given, shares its web process. */
static GtkWidget* open_window(WebKitWebContext* context, WebKitWebView* related, int width, int height) {
  GtkWidget* view = related ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, NULL))
                            : webkit_web_view_new_with_context(context);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), related ? "Minimal window 2" : "Minimal window");
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), window);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "minimal://page/");
  return view;
}

int main(int argc, char** argv) {
  stamp("main");
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, "minimal", serve, NULL, NULL);
  GtkWidget* view = open_window(context, NULL, 1240, 820);
  if (argc > 1 && strcmp(argv[1], "--two-views") == 0) open_window(context, WEBKIT_WEB_VIEW(view), 300, 104);
  gtk_main();
  return 0;
}
