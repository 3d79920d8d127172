// The status item is stored once, when the tray is made; before that, or when no tray could be
// made, setting the status changes nothing and still succeeds. Quitting sets `quitting` at once, so
// that the close hook lets the windows go and every background wait ends.
#include "shell/tray.h"

#include <vector>

#include "config/app_context.h"
#include "shell/startup.h"
#include "shell/windows.h"
#include "util/utf8.h"

namespace shell {
namespace {

// The order counts: create_tray makes one menu item per entry and keeps the first as the item
// whose text tray_set_status changes. The ids are the strings on_tray_menu_event compares;
// "status" has no branch there, so an event with that id does nothing.
const std::vector<platform::TrayMenuEntry>& menu_entries() {
  static const std::vector<platform::TrayMenuEntry> entries{
      {"status", "Parlune", false},
      {"show-main", "Show Parlune", true},
      {"hide-companion", "Hide Companion", true},
      {"quit", "Quit Parlune", true},
  };
  return entries;
}

// Blank text falls back to the program's name, so neither the status line nor the tooltip is ever
// set to an empty string.
std::string trimmed_or_default(std::string_view text) {
  auto trimmed = util::utf8::trim_whitespace(text);
  return trimmed.empty() ? std::string("Parlune") : std::string(trimmed);
}

}  // namespace

util::Status create_tray(const App& app) {
  auto& tray = app.tray();
  std::vector<std::shared_ptr<platform::TrayStatusItem>> items;
  for (const auto& entry : menu_entries()) {
    auto item = tray.make_menu_item(entry);
    if (!item) return util::error(item.error());
    items.push_back(std::move(*item));
  }
  const auto& icon = app.context().default_window_icon;
  if (!icon) return {};

  platform::TrayIconOptions options;
  options.id = std::string(kTrayId);
  options.image = {icon->width, icon->height, icon->rgba};
  options.draw_at = [](int size) { return config::window_icon_at(size).rgba; };
  options.tooltip = "Parlune";
  options.menu = items;
  options.menu_on_left_click = false;
  // Both handlers hold `app` by reference, so it must outlive the tray icon.
  options.on_menu_event = [&app](const std::string& id) { on_tray_menu_event(app, id); };
  options.on_icon_event = [&app](platform::TrayIconEvent event) { on_tray_icon_event(app, event); };
  if (auto made = tray.make_icon(std::move(options)); !made) return made;

  // Stored only after make_icon has succeeded, so a failed tray leaves the stored item as it was.
  // `items` was copied into the options, not moved, which is why its front, the "status" entry, is
  // still there to take.
  if (auto status = app.state().tray_status.item.lock()) **status = items.front();
  return {};
}

void on_tray_menu_event(const App& app, const std::string& item_id) {
  if (item_id == "show-main") {
    show_window(app, "main");
  } else if (item_id == "hide-companion") {
    // The main page gets the event before the companion window is hidden.
    app.emit_to("main", "companion-hide-requested", "null");
    hide_window(app, "companion");
  } else if (item_id == "quit") {
    quit_program(app, 0);
  }
}

void on_tray_icon_event(const App& app, platform::TrayIconEvent event) {
  if (event == platform::TrayIconEvent::left_button_released) show_window(app, "main");
}

util::Status tray_set_status(const App& app, std::string_view status_line, std::string_view tooltip) {
  std::string line = trimmed_or_default(status_line);
  std::string tip = trimmed_or_default(tooltip);
  // The lock is held until return, so the line and the tooltip of one call are not mixed with
  // those of another.
  auto guard = app.state().tray_status.item.lock();
  if (!guard) return util::error("tray status is unavailable");
  // A null item means no tray has been stored; the line is then skipped but the tooltip call is
  // still made. If set_text fails, the tooltip keeps its old text.
  if (auto& item = **guard) {
    if (auto set = item->set_text(line); !set) return set;
  }
  return app.tray().set_tooltip(kTrayId, tip);
}

}  // namespace shell
