// The tray icon: its four-item menu and click handling, and the status line the pages set through
// `tray_set_status`. Everything here runs on the main thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/tray.h"
#include "shell/app.h"

namespace shell {

inline constexpr std::string_view kTrayId = "parlune-tray";

// Without a tray service or a default window icon no tray is made, and that is no failure.
util::Status create_tray(const App& app);

void on_tray_menu_event(const App& app, const std::string& item_id);
void on_tray_icon_event(const App& app, platform::TrayIconEvent event);

util::Status tray_set_status(const App& app, std::string_view status_line, std::string_view tooltip);

}  // namespace shell
