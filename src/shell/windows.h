// Window handling by label: showing, hiding, the close hook that turns a close into hiding, and the
// second-launch callback. Everything here runs on the main thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/app.h"

namespace shell {

// Show, unminimize and focus, each step attempted whatever the one before did.
void show_window(const App& app, std::string_view label);
void hide_window(const App& app, std::string_view label);
// True lets the window close; false means it was hidden instead.
bool on_window_event_close_requested(const App& app, const std::string& label);
void on_second_instance(const App& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace shell
