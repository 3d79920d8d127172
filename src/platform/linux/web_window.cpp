// Window creation from a definition. Windows are realised at once (so they exist for the window
// system) but not shown, and are shown no earlier than their page reports its first view; navigation
// away from the application's origin, new windows and drops are refused.
#include "platform/linux/web_window.h"

#include <algorithm>

#include "platform/linux/app_scheme.h"
#include "platform/linux/command_bridge.h"
#include "platform/linux/desktop_font.h"
#include "platform/linux/page_downloads.h"
#include "platform/linux/page_scripts.h"

// Last: Xlib's macros (Status among them) would clash with names in the headers above.
#include <gdk/gdkx.h>

namespace platform::linux_backend {
namespace {

// The page's report that its first view is rendered and laid out (the page names it too). The reply
// tells the page whether its window is shown for it now, so it knows to wait for that frame's
// painting before it runs the rest of its script. Then it reports again, with kFirstViewShown.
constexpr const char* kFirstFrameHandlerName = "parluneFirstFrame";
constexpr std::string_view kFirstViewShown = "shown";
// A window shown while hidden is drawn once its page reports the frame it has painted for it, or after
// this long at the latest.
constexpr guint kDrawHoldMs = 1000;
// A page that has loaded but never reports is shown after this long all the same (a broken page:
// a working one reports within a second even on a busy machine).
constexpr guint kFirstFrameFallbackMs = 10000;

// A data or blob URL is a file of the page, never a page in its place: whatever WebKit would show is
// saved instead when the application's page offered it, and refused otherwise.
gboolean decide_response(WebKitWebView* view, WebKitResponsePolicyDecision* decision) {
  const char* uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(decision));
  std::string_view address = uri ? uri : "";
  if (!address.starts_with("data:") && !address.starts_with("blob:")) return FALSE;
  if (is_page_download_uri(address) && is_app_origin(webkit_web_view_get_uri(view))) {
    webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
  } else {
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  }
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return decide_response(view, WEBKIT_RESPONSE_POLICY_DECISION(decision));
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (is_app_origin(uri)) return FALSE;
  // A page's own file offered for download (blob or data URL): WebKit turns it into a download,
  // which the shell's download handling saves or refuses; a navigation to one is decided at its
  // response, where it becomes a download too.
  if (uri && is_page_download_uri(uri) && is_app_origin(webkit_web_view_get_uri(view))) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// An undecorated, always-on-top window kept out of the task bar is an overlay beside the user's work:
// it must never take the focus from the application the user types into.
bool is_overlay(const config::WindowDefinition& d) { return !d.decorations && d.always_on_top && d.skip_taskbar; }

// Run in a page whose window is shown again (or for the first time after its first view was reported
// hidden): a frame callback runs once the page is visible, and a task it queues once that frame is
// painted; then the page reports its view shown, as after its first view.
std::string report_shown_script() {
  return std::string("requestAnimationFrame(() => setTimeout(() => window.webkit.messageHandlers.") +
         kFirstFrameHandlerName + ".postMessage('" + std::string(kFirstViewShown) + "').catch(() => {})));";
}

bool is_first_view_shown(JSCValue* value) {
  if (!jsc_value_is_string(value)) return false;
  gchar* text = jsc_value_to_string(value);
  bool shown = text && text == kFirstViewShown;
  g_free(text);
  return shown;
}

guint32 server_time(GtkWidget* window) {
  guint32 now = gtk_get_current_event_time();
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (now == GDK_CURRENT_TIME && gdk_window && GDK_IS_X11_WINDOW(gdk_window)) now = gdk_x11_get_server_time(gdk_window);
  return now;
}

}  // namespace

WindowSize size_within_minimum(const config::WindowDefinition& definition, WindowSize requested) {
  return {std::max(requested.width, static_cast<int>(definition.min_width.value_or(0))),
          std::max(requested.height, static_cast<int>(definition.min_height.value_or(0)))};
}

WebWindow::WebWindow(const config::WindowDefinition& definition, const config::PageServices& services,
                     WebKitWebContext* web_context, WebKitSettings* settings, WebKitWebView* related, GdkPixbuf* icon,
                     WebWindowHandlers handlers, bool load_now)
    : label_(definition.label), definition_(definition), handlers_(std::move(handlers)) {
  content_ = webkit_user_content_manager_new();
  WebKitUserScript* script = webkit_user_script_new(
      window_user_script(label_, services, page_self_test_requested(), desktop_font_family()).c_str(),
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, kBridgeHandlerName, nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, kFirstFrameHandlerName, nullptr);

  // One web process for all windows: every view after the first is related to the first.
  GObject* view =
      related ? static_cast<GObject*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                   "user-content-manager", content_, "settings", settings, nullptr))
              : static_cast<GObject*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                                   "user-content-manager", content_, "settings", settings, nullptr));
  view_ = WEBKIT_WEB_VIEW(view);
  // Loading starts the web process, whose own start is the longest wait before the first paint:
  // it starts before the window around the view is made and realised.
  if (load_now) load();
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // The pages take no drops; a link dropped from another program would load in the page's place.
  gtk_drag_dest_unset(GTK_WIDGET(view_));
  apply(definition, icon);
  connect_signals();
  gtk_widget_show(GTK_WIDGET(view_));
  gtk_widget_realize(window_);
  if (definition.visible) show();
}

WebWindow::~WebWindow() {
  if (fallback_timer_) g_source_remove(fallback_timer_);
  if (draw_hold_timer_) g_source_remove(draw_hold_timer_);
  if (message_handler_) g_signal_handler_disconnect(content_, message_handler_);
  if (first_frame_handler_) g_signal_handler_disconnect(content_, first_frame_handler_);
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(window_);
  }
  g_object_unref(content_);
}

void WebWindow::apply(const config::WindowDefinition& d, GdkPixbuf* icon) {
  GtkWindow* w = GTK_WINDOW(window_);
  gtk_window_set_title(w, d.title.c_str());
  gtk_window_set_default_size(w, static_cast<int>(d.width), static_cast<int>(d.height));
  if (d.min_width || d.min_height) {
    GdkGeometry geometry{};
    geometry.min_width = static_cast<int>(d.min_width.value_or(0));
    geometry.min_height = static_cast<int>(d.min_height.value_or(0));
    gtk_window_set_geometry_hints(w, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (!d.resizable) {
    // GTK sizes a fixed-size window by its content's request, not by the default size.
    gtk_widget_set_size_request(GTK_WIDGET(view_), static_cast<int>(d.width), static_cast<int>(d.height));
  }
  gtk_window_set_resizable(w, d.resizable);
  gtk_window_set_decorated(w, d.decorations);
  gtk_window_set_keep_above(w, d.always_on_top);
  if (d.visible_on_all_workspaces) gtk_window_stick(w);
  gtk_window_set_skip_taskbar_hint(w, d.skip_taskbar);
  gtk_window_set_skip_pager_hint(w, d.skip_taskbar);
  gtk_window_set_focus_on_map(w, d.focus);
  if (is_overlay(d)) {
    gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_accept_focus(w, FALSE);
    gtk_window_set_focus_on_map(w, FALSE);
  }
  if (icon) gtk_window_set_icon(w, icon);
  if (d.transparent) {
    GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_));
    if (visual) gtk_widget_set_visual(window_, visual);
    gtk_widget_set_app_paintable(window_, TRUE);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
}

void WebWindow::connect_signals() {
  g_signal_connect(window_, "delete-event", G_CALLBACK((+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* self = static_cast<WebWindow*>(data);
                     bool let_close = !self->handlers_.close_requested || self->handlers_.close_requested(self->label_);
                     return let_close ? FALSE : TRUE;
                   })),
                   this);
  g_signal_connect(window_, "destroy", G_CALLBACK((+[](GtkWidget*, gpointer data) {
                     auto* self = static_cast<WebWindow*>(data);
                     self->window_ = nullptr;
                     self->view_ = nullptr;
                     if (self->handlers_.destroyed) self->handlers_.destroyed(self->label_);
                   })),
                   this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(window_, "draw", G_CALLBACK((+[](GtkWidget*, cairo_t*, gpointer data) -> gboolean {
                     return static_cast<WebWindow*>(data)->draw_hold_timer_ ? TRUE : FALSE;
                   })),
                   this);
  // A minimized window's page is hidden too, and paints nothing until the window is restored.
  g_signal_connect(window_, "window-state-event",
                   G_CALLBACK((+[](GtkWidget*, GdkEventWindowState* event, gpointer data) -> gboolean {
                     bool restored = (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) &&
                                     !(event->new_window_state & GDK_WINDOW_STATE_ICONIFIED);
                     if (restored) static_cast<WebWindow*>(data)->hold_draw();
                     return FALSE;
                   })),
                   this);
  g_signal_connect(view_, "load-changed", G_CALLBACK((+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_FINISHED) static_cast<WebWindow*>(data)->start_fallback();
                   })),
                   this);
  // A page that never loads or never reports must not keep its window hidden for good.
  g_signal_connect(view_, "load-failed",
                   G_CALLBACK((+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) -> gboolean {
                     static_cast<WebWindow*>(data)->first_frame_ready();
                     return FALSE;
                   })),
                   this);
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK((+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
                     static_cast<WebWindow*>(data)->first_frame_ready();
                   })),
                   this);
  first_frame_handler_ = g_signal_connect(
      content_, (std::string("script-message-with-reply-received::") + kFirstFrameHandlerName).c_str(),
      G_CALLBACK(
          (+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) -> gboolean {
            auto* self = static_cast<WebWindow*>(data);
            bool shown_now = false;
            if (is_first_view_shown(value)) {
              self->first_view_shown();
            } else if (self->on_app_origin() && !self->first_frame_) {
              shown_now = self->show_pending_ || self->focus_pending_;
              self->first_frame_ready();
            }
            JSCValue* answer = jsc_value_new_boolean(jsc_value_get_context(value), shown_now);
            webkit_script_message_reply_return_value(reply, answer);
            g_object_unref(answer);
            return TRUE;
          })),
      this);
  message_handler_ = g_signal_connect(content_, "script-message-with-reply-received::parlune",
                                      G_CALLBACK((+[](WebKitUserContentManager*, JSCValue* value,
                                                      WebKitScriptMessageReply* reply, gpointer data) -> gboolean {
                                        auto* self = static_cast<WebWindow*>(data);
                                        if (self->alive() && self->handlers_.message) {
                                          self->handlers_.message(*self, value, reply);
                                        } else {
                                          handle_command_message(self->label_, false, value, reply, nullptr);
                                        }
                                        return TRUE;
                                      })),
                                      this);
}

void WebWindow::first_view_shown() {
  release_draw();
  if (first_view_shown_ || !on_app_origin()) return;
  first_view_shown_ = true;
  if (handlers_.first_view_shown) handlers_.first_view_shown(label_);
}

bool WebWindow::on_app_origin() const { return view_ && is_app_origin(webkit_web_view_get_uri(view_)); }

// Mapping a view whose web process is busy makes this thread wait for the page's first frame, up to
// half a second: at load-finished the page's script has not even run yet. A window asked to show
// before its page has reported its first view (or failed to load) therefore shows right after, when
// the web process has only the painting left, which also spares the user a blank window; its first
// draw waits for the page's next report (see hold_draw).
void WebWindow::show() {
  if (!window_) return;
  if (!first_frame_) {
    show_pending_ = true;
    return;
  }
  present(false);
}

bool WebWindow::visible() const { return window_ && (show_pending_ || gtk_widget_get_visible(window_)); }

void WebWindow::hide() {
  show_pending_ = focus_pending_ = false;
  if (window_) gtk_widget_hide(window_);
}

void WebWindow::present(bool focus) {
  if (!gtk_widget_get_visible(window_)) hold_draw();
  gtk_widget_show(window_);
  // A position given while the window was hidden is only a hint for its mapping, and the window
  // manager may place a window shown again by its own rules instead (openbox does, now and then).
  // Given again now that the window is mapped, it is a move, which the window manager carries out.
  if (hidden_position_) {
    gtk_window_move(GTK_WINDOW(window_), hidden_position_->first, hidden_position_->second);
    hidden_position_.reset();
  }
  if (focus) {
    gtk_window_present_with_time(GTK_WINDOW(window_), server_time(window_));
  } else {
    gtk_window_present(GTK_WINDOW(window_));
  }
}

void WebWindow::start_fallback() {
  if (first_frame_ || fallback_timer_) return;
  fallback_timer_ = g_timeout_add(kFirstFrameFallbackMs, G_SOURCE_FUNC((+[](gpointer data) -> gboolean {
                                    auto* self = static_cast<WebWindow*>(data);
                                    self->fallback_timer_ = 0;
                                    self->first_frame_ready();
                                    return G_SOURCE_REMOVE;
                                  })),
                                  this);
}

void WebWindow::first_frame_ready() {
  if (fallback_timer_) {
    g_source_remove(fallback_timer_);
    fallback_timer_ = 0;
  }
  if (first_frame_ || !window_) return;
  first_frame_ = true;
  if (show_pending_ || focus_pending_) present(focus_pending_);
  show_pending_ = focus_pending_ = false;
}

void WebWindow::move(int x, int y) {
  if (!window_) return;
  gtk_window_move(GTK_WINDOW(window_), x, y);
  if (gtk_widget_get_visible(window_)) {
    hidden_position_.reset();
  } else {
    hidden_position_ = std::pair{x, y};
  }
}

// A view drawn before the web process has sent it the page's frame waits on this thread until that
// frame is painted, and a page paints nothing while its window is hidden: the first frame of the
// workbench takes the web process 100-150 ms to paint (measured, light theme), however much of its
// style and layout was done before, and a page shown again is painted anew too. Held back, the window
// draws when the page reports the frame painted, from the frame the view has by then, and this thread
// stays free meanwhile. Until then the window stays undrawn, as it was while this thread waited
// (drawing the toolkit's background would flash another colour first); nor does it show the frame
// the view kept from before it was hidden, which may be out of date. The page reports its first
// view itself; any later show is reported by a frame callback run in the page for it.
void WebWindow::hold_draw() {
  if (draw_hold_timer_) g_source_remove(draw_hold_timer_);
  draw_hold_timer_ = g_timeout_add(kDrawHoldMs, G_SOURCE_FUNC((+[](gpointer data) -> gboolean {
                                     auto* self = static_cast<WebWindow*>(data);
                                     self->draw_hold_timer_ = 0;
                                     if (self->view_) gtk_widget_queue_draw(GTK_WIDGET(self->view_));
                                     return G_SOURCE_REMOVE;
                                   })),
                                   this);
  if (first_view_shown_) run_script(report_shown_script());
}

void WebWindow::release_draw() {
  if (!draw_hold_timer_) return;
  g_source_remove(draw_hold_timer_);
  draw_hold_timer_ = 0;
  if (view_) gtk_widget_queue_draw(GTK_WIDGET(view_));
}

void WebWindow::unminimize() {
  if (window_) gtk_window_deiconify(GTK_WINDOW(window_));
}

void WebWindow::focus() {
  if (!window_) return;
  if (!first_frame_) {
    focus_pending_ = true;  // presenting shows the window, so it waits for the page as well
    return;
  }
  present(true);
}

void WebWindow::load() {
  if (!view_ || load_started_) return;
  load_started_ = true;
  webkit_web_view_load_uri(view_, app_page_url(definition_.url).c_str());
}

void WebWindow::set_pointer_region(const std::optional<std::vector<RegionRect>>& rects) {
  if (!window_) return;
  if (!rects) {
    gtk_widget_input_shape_combine_region(window_, nullptr);
    gtk_widget_shape_combine_region(window_, nullptr);
    return;
  }
  cairo_region_t* region = cairo_region_create();
  for (const auto& r : *rects) {
    cairo_rectangle_int_t rect{r.x, r.y, r.width, r.height};
    cairo_region_union_rectangle(region, &rect);
  }
  // The window manager copies only the bounding shape to its frame, so both are set; without a
  // compositor the bounding shape is also what keeps the overlay from showing an opaque square.
  gtk_widget_input_shape_combine_region(window_, region);
  gtk_widget_shape_combine_region(window_, region);
  cairo_region_destroy(region);
}

void WebWindow::run_script(const std::string& script) {
  if (view_)
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace platform::linux_backend
