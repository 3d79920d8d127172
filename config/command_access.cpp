// The command access table. Granted: the queries of windows, webviews, the application, paths,
// images and resources, events, menus and the tray; seven window actions; reading the deep links the
// program was opened with; and the three single-shortcut operations. Everything else (closing or
// creating windows, setters beyond position, size and focus, process exit, updater steps, registering
// many shortcuts at once) has no key and is refused.
#include "config/command_access.h"

#include <initializer_list>

namespace config {
namespace {

constexpr std::initializer_list<const char*> kGranted = {
    // window: queries
    "window:get_all_windows",
    "window:scale_factor",
    "window:inner_position",
    "window:outer_position",
    "window:inner_size",
    "window:outer_size",
    "window:is_fullscreen",
    "window:is_minimized",
    "window:is_maximized",
    "window:is_focused",
    "window:is_decorated",
    "window:is_resizable",
    "window:is_maximizable",
    "window:is_minimizable",
    "window:is_closable",
    "window:is_visible",
    "window:is_enabled",
    "window:is_always_on_top",
    "window:title",
    "window:current_monitor",
    "window:primary_monitor",
    "window:monitor_from_point",
    "window:available_monitors",
    "window:cursor_position",
    "window:theme",
    "window:activity_name",
    "window:scene_identifier",
    "window:internal_toggle_maximize",
    // window: actions
    "window:hide",
    "window:show",
    "window:set_focus",
    "window:set_position",
    "window:set_size",
    "window:start_dragging",
    "window:unminimize",
    // webview
    "webview:get_all_webviews",
    "webview:webview_position",
    "webview:webview_size",
    "webview:internal_toggle_devtools",
    // application
    "app:name",
    "app:version",
    "app:shell_version",
    "app:identifier",
    "app:bundle_type",
    "app:supports_multiple_windows",
    "app:register_listener",
    "app:remove_listener",
    // event
    "event:listen",
    "event:unlisten",
    "event:emit",
    "event:emit_to",
    // path
    "path:resolve_directory",
    "path:resolve",
    "path:normalize",
    "path:join",
    "path:dirname",
    "path:extname",
    "path:basename",
    "path:is_absolute",
    // menu
    "menu:new",
    "menu:create_default",
    "menu:append",
    "menu:prepend",
    "menu:insert",
    "menu:remove",
    "menu:remove_at",
    "menu:get",
    "menu:items",
    "menu:text",
    "menu:set_text",
    "menu:is_enabled",
    "menu:set_enabled",
    "menu:is_checked",
    "menu:set_checked",
    "menu:set_accelerator",
    "menu:set_icon",
    "menu:popup",
    "menu:set_as_app_menu",
    "menu:set_as_window_menu",
    "menu:set_as_help_menu_for_macos",
    "menu:set_as_windows_menu_for_macos",
    // tray
    "tray:new",
    "tray:get_by_id",
    "tray:remove_by_id",
    "tray:set_icon",
    "tray:set_menu",
    "tray:set_tooltip",
    "tray:set_title",
    "tray:set_visible",
    "tray:set_show_menu_on_left_click",
    "tray:set_temp_dir_path",
    "tray:set_icon_as_template",
    "tray:set_icon_with_as_template",
    // image
    "image:new",
    "image:from_bytes",
    "image:from_path",
    "image:rgba",
    "image:size",
    // resources
    "resources:close",
    // deep link
    "deep_link:get_current",
    // global shortcut
    "global_shortcut:register",
    "global_shortcut:unregister",
    "global_shortcut:is_registered",
};

AllowedCommand both_windows() { return AllowedCommand{true, {"companion", "main"}}; }

CommandAccessTable build_table() {
  CommandAccessTable table;
  for (const char* key : kGranted) table.entries[key].push_back(both_windows());
  // Granted twice (by the window queries and by the monitor facility); either entry suffices.
  table.entries["window:available_monitors"].push_back(both_windows());
  return table;
}

}  // namespace

std::size_t CommandAccessTable::entry_count() const {
  std::size_t n = 0;
  for (const auto& [key, list] : entries) n += list.size();
  return n;
}

const CommandAccessTable& command_access_table() {
  static const CommandAccessTable table = build_table();
  return table;
}

bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p, ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool command_allowed(const CommandAccessTable& table, std::string_view key, std::string_view label,
                     bool from_app_origin) {
  auto it = table.entries.find(key);
  if (it == table.entries.end()) return false;
  for (const AllowedCommand& entry : it->second) {
    if (entry.local_only && !from_app_origin) continue;
    for (const std::string& pattern : entry.windows)
      if (glob_match(pattern, label)) return true;
  }
  return false;
}

}  // namespace config
