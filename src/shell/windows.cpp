// Closing either window only hides it until the application is quitting; the tray brings it back.
#include "shell/windows.h"

namespace shell {

void show_window(const App& app, std::string_view label) {
  auto& desktop = app.desktop();
  if (!desktop.has_window(label)) return;
  desktop.show(label);
  desktop.unminimize(label);
  desktop.focus(label);
}

void hide_window(const App& app, std::string_view label) {
  if (app.desktop().has_window(label)) app.desktop().hide(label);
}

bool on_window_event_close_requested(const App& app, const std::string& label) {
  if (app.state().lifecycle.quitting.load()) return true;
  if (label != "main" && label != "companion") return true;
  hide_window(app, label);
  return false;
}

void on_second_instance(const App& app, const std::vector<std::string>& /*args*/, const std::string& /*cwd*/) {
  // Deep links arriving as arguments are delivered by the deep-link facility, not here.
  show_window(app, "main");
}

}  // namespace shell
