// Shell commands: data locations, links and settings pages, tray status, launch at login, updates
// and the connection check.
#include "shell/command_support.h"

namespace shell::handlers {

Answer request_permissions(const App&, CommandArgs&) { return not_built("request_permissions"); }

Answer open_external_url(const App&, CommandArgs& args) {
  PARLUNE_ARG(url, std::string, "url");
  (void)url;
  return not_built("open_external_url");
}

Answer open_data_folder(const App&, CommandArgs&) { return not_built("open_data_folder"); }

Answer data_locations(const App&, CommandArgs&) { return not_built("data_locations"); }

Answer tray_set_status(const App&, CommandArgs& args) {
  PARLUNE_ARG(status_line, std::string, "statusLine");
  PARLUNE_ARG(tooltip, std::string, "tooltip");
  (void)status_line, (void)tooltip;
  return not_built("tray_set_status");
}

Answer open_launch_at_login_settings(const App&, CommandArgs&) { return not_built("open_launch_at_login_settings"); }

Answer launch_at_login_status(const App&, CommandArgs&) { return not_built("launch_at_login_status"); }

Answer set_launch_at_login(const App&, CommandArgs& args) {
  PARLUNE_ARG(enabled, bool, "enabled");
  (void)enabled;
  return not_built("set_launch_at_login");
}

Answer open_permission_settings(const App&, CommandArgs& args) {
  PARLUNE_ARG(target, records::PermissionSettingsTarget, "target");
  (void)target;
  return not_built("open_permission_settings");
}

Answer updater_install(const App&, CommandArgs&) { return not_built("updater_install"); }

Answer updater_check_now(const App&, CommandArgs&) { return not_built("updater_check_now"); }

Answer network_diagnostics_check(const App&, CommandArgs&) { return not_built("network_diagnostics_check"); }

}  // namespace shell::handlers
