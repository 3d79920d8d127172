// One application window: a GtkWindow made from its definition, hosting a WebKit view of the
// application page with a content manager of its own, so that a bridge message always tells which
// window sent it. Views share the web process of the first one.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/app_context.h"
#include "platform/desktop.h"

namespace platform::linux_backend {

class WebWindow;

struct WebWindowHandlers {
  // A close request; true lets the window close.
  std::function<bool(const std::string& label)> close_requested;
  // A bridge message with its reply.
  std::function<void(WebWindow& window, JSCValue* value, WebKitScriptMessageReply* reply)> message;
  // The window is gone (closed or destroyed).
  std::function<void(const std::string& label)> destroyed;
  // The page's first view is painted on the screen, or its window stays hidden for now: the rest of
  // the page's start follows. Once per page.
  std::function<void(const std::string& label)> first_view_shown;
};

struct WindowSize {
  int width = 0;
  int height = 0;
};

// A size that a page asks for, raised where it is below the window's minimum size: a page never
// makes a window smaller than its definition allows (fixed-size windows have no size hints that
// would enforce it).
WindowSize size_within_minimum(const config::WindowDefinition& definition, WindowSize requested);

class WebWindow {
 public:
  // `related` is the first window's view (null for the first); `icon` may be null. Without
  // `load_now` the page is loaded only when `load` is called. `services` are handed to the page.
  WebWindow(const config::WindowDefinition& definition, const config::PageServices& services,
            WebKitWebContext* web_context, WebKitSettings* settings, WebKitWebView* related, GdkPixbuf* icon,
            WebWindowHandlers handlers, bool load_now = true);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const { return label_; }
  const config::WindowDefinition& definition() const { return definition_; }
  bool alive() const { return window_ != nullptr; }
  WebKitWebView* view() const { return view_; }
  // The toplevel, for the shell's window operations; null once the window is gone.
  GtkWidget* gtk_window() const { return window_; }
  // True while the view shows one of the application's own pages.
  bool on_app_origin() const;

  // Shows the window, or, until its page has reported its first view, once it has.
  void show();
  // Shown, or to be shown once its page has reported its first view.
  bool visible() const;
  void hide();
  void unminimize();
  void focus();
  // Moves the window's frame to x, y (logical pixels); a hidden window goes there when shown.
  void move(int x, int y);
  void run_script(const std::string& script);
  // Starts loading the application page, once.
  void load();
  // Shapes the window to the region (input and bounding shape); none restores the full window.
  void set_pointer_region(const std::optional<std::vector<RegionRect>>& region);

 private:
  void apply(const config::WindowDefinition& definition, GdkPixbuf* icon);
  void connect_signals();
  // The page's first view is ready to be shown (or the page will never report it).
  void first_frame_ready();
  void first_view_shown();
  // A window shown while hidden, or restored from minimized, is not drawn until its page reports the
  // frame painted for it (or a while has passed).
  void hold_draw();
  void release_draw();
  // Once loaded, a page that does not report its first view in time is shown anyway.
  void start_fallback();
  void present(bool focus);

  std::string label_;
  config::WindowDefinition definition_;
  WebWindowHandlers handlers_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  gulong message_handler_ = 0;
  gulong first_frame_handler_ = 0;
  guint fallback_timer_ = 0;
  guint draw_hold_timer_ = 0;  // while the window's draw is held
  bool load_started_ = false;
  bool first_frame_ = false;
  bool first_view_shown_ = false;
  bool show_pending_ = false;
  bool focus_pending_ = false;
  // Where the window was asked to go while hidden.
  std::optional<std::pair<int, int>> hidden_position_;
};

}  // namespace platform::linux_backend
