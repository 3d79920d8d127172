// The shell's own operations that pages call through the command bridge ("facility:operation"):
// window handles by label, monitors, application facts, events between windows, global shortcuts
// and the current deep links. Every call is checked against the command access table first (the
// calling window and whether its page is the shell's own); a refused or unknown operation fails
// with the shell's not-allowed text. Main thread only; each call is answered before invoke returns.
#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_context.h"
#include "platform/command_call.h"
#include "platform/linux/x11_global_shortcuts.h"

namespace platform::linux_backend {

class WebWindow;

class BuiltinOperations {
 public:
  struct Hooks {
    std::function<WebWindow*(std::string_view label)> find_window;
    // Delivers an event to every window (empty target) or to one; false when nobody can receive it.
    std::function<bool(std::string_view event, std::string_view target, std::string_view payload_json)> emit;
    // The links the application was last opened with (by its own launch or a later one).
    std::function<std::vector<std::string>()> current_deep_links;
    // A window's page may now listen for an event; called before the page hears the answer.
    std::function<void(const std::string& label, const std::string& event)> listening;
  };

  BuiltinOperations(const config::AppContext& context, Hooks hooks);

  static bool is_builtin(std::string_view name) { return name.find(':') != std::string_view::npos; }

  void invoke(const std::string& caller, bool from_app_origin, platform::CommandCall call);

  // Sends "shell://window-moved" {label, x, y} (physical pixels) to the window's own page whenever
  // its position changes.
  void watch_moves(WebWindow& window);

 private:
  util::Result<std::string> run(const std::string& caller, const std::string& name, const std::string& args_json);
  // Sends "shell://window-drag-ended" {label} to the window's page once the move it started ends.
  void watch_drag_end(const std::string& label, GdkDevice* pointer);

  const config::AppContext& context_;
  Hooks hooks_;
  X11GlobalShortcuts shortcuts_;
  std::uint64_t next_shortcut_event_ = 1;
};

}  // namespace platform::linux_backend
