// Shell commands: data locations, links and settings pages, tray status, launch at login, updates
// and the connection check.
#include <exception>

#include "capture/native_recorder.h"
#include "shell/autostart.h"
#include "shell/command_support.h"
#include "shell/data_locations.h"
#include "shell/external_links.h"
#include "shell/network_diagnostics.h"
#include "shell/permission_settings.h"
#include "shell/tray.h"
#include "shell/updater.h"

namespace shell::handlers {
namespace {

// Serves the shell's commands by collecting what an operation needs from the app, such as its
// folders, launcher, hosts or recorder, and calling the shell function that does the work.
// Operations without a result of their own pass through status_answer, which turns success into
// null; the others unwrap their value in the handler. The two launch-at-login commands also catch
// exceptions, so that a standard exception becomes an answer instead of leaving the handler.
Answer status_answer(const util::Status& status) {
  if (!status) return util::error(status.error());
  return null_answer();
}

// Has no default case, so a compiler can warn when a new target is not handled. Paste automation
// breaks out to the final return, which also gives a page for a value outside the named targets.
platform::SettingsPage settings_page(records::PermissionSettingsTarget target) {
  switch (target) {
    case records::PermissionSettingsTarget::microphone:
      return platform::SettingsPage::microphone;
    case records::PermissionSettingsTarget::accessibility:
      return platform::SettingsPage::accessibility;
    case records::PermissionSettingsTarget::paste_automation:
      break;
  }
  return platform::SettingsPage::paste_automation;
}

}  // namespace

// Asynchronous: the device list comes from the recorder worker, which may be busy opening a stream.
Answer request_permissions(const App& app, CommandArgs&) {
  // A failed request and an empty list count alike: both report no capture device, and the command
  // still answers with the remaining statuses instead of an error.
  auto devices = capture::request_input_devices(*app.state().recorder);
  auto& launcher = app.launcher();
  return value(permission_statuses({
      .capture_device = devices && !devices->devices.empty(),
      .keystrokes = app.keyboard().can_send(),
      .microphone_settings = launcher.has_settings(platform::SettingsPage::microphone),
      .accessibility_settings = launcher.has_settings(platform::SettingsPage::accessibility),
      .paste_settings = launcher.has_settings(platform::SettingsPage::paste_automation),
  }));
}

Answer open_external_url(const App& app, CommandArgs& args) {
  PARLUNE_ARG(url, std::string, "url");
  // The support address comes from the app's own hosts and not from the arguments, because it
  // decides which mail link is accepted.
  return status_answer(shell::open_external_url(app.launcher(), url, app.context().hosts.support_email));
}

Answer open_data_folder(const App& app, CommandArgs&) {
  auto opened = shell::open_data_folder(app.env(), app.folders(), app.launcher());
  if (!opened) return util::error(opened.error());
  return value(*opened);
}

Answer data_locations(const App& app, CommandArgs&) {
  auto locations = shell::data_locations(app.env(), app.folders(), app.context().identity.identifier);
  if (!locations) return util::error(locations.error());
  return value(*locations);
}

Answer tray_set_status(const App& app, CommandArgs& args) {
  PARLUNE_ARG(status_line, std::string, "statusLine");
  PARLUNE_ARG(tooltip, std::string, "tooltip");
  return status_answer(shell::tray_set_status(app, status_line, tooltip));
}

Answer open_launch_at_login_settings(const App& app, CommandArgs&) {
  // The result has two layers: an error when opening failed, and a false value when no settings
  // program was found. Both need a test, since a result without an error can still mean that
  // nothing opened.
  auto opened = app.launcher().open_settings(platform::SettingsPage::startup_apps);
  if (!opened) return util::error(opened.error());
  if (!*opened) return util::error("No settings program for startup applications was found on this desktop.");
  return null_answer();
}

Answer launch_at_login_status(const App& app, CommandArgs&) {
  try {
    return value(read_launch_at_login_status(autostart_place(app.folders(), app.program_install())));
  } catch (const std::exception&) {
    // A standard exception while finding or reading the place is reported as a status, whereas
    // set_launch_at_login answers with the exception's text as an error.
    return value(records::LaunchAtLoginStatus::unsupported);
  }
}

Answer set_launch_at_login(const App& app, CommandArgs& args) {
  PARLUNE_ARG(enabled, bool, "enabled");
  try {
    auto place = autostart_place(app.folders(), app.program_install());
    if (auto written = write_launch_at_login(place, enabled); !written) return util::error(written.error());
    // Read back from the same place that was just written, instead of echoing the argument, so the
    // answer is the state found there even if it differs from the request.
    return value(read_launch_at_login_status(place));
  } catch (const std::exception& e) {
    return util::error(std::string("the launch-at-login task failed: ") + e.what());
  }
}

Answer open_permission_settings(const App& app, CommandArgs& args) {
  PARLUNE_ARG(target, records::PermissionSettingsTarget, "target");
  return status_answer(shell::open_permission_settings(app.launcher(), settings_page(target)));
}

Answer updater_install(const App& app, CommandArgs&) { return status_answer(shell::updater_install(app)); }

Answer updater_check_now(const App& app, CommandArgs&) { return value(check_for_update(app)); }

Answer network_diagnostics_check(const App& app, CommandArgs&) {
  auto targets = diagnostics_targets(app.context().hosts);
  // Must be set before the check starts. The pointer to the live flag lets a running check notice
  // that the app is quitting.
  targets.cancel = &app.state().lifecycle.quitting;
  auto report = shell::network_diagnostics_check(targets, app.clock());
  if (!report) return util::error(report.error());
  return value(*report);
}

}  // namespace shell::handlers
