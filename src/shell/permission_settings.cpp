// A desktop without a settings program for the page gets the same answer as a settings program
// that failed: the user is told where to grant the permission by hand.
#include "shell/permission_settings.h"

#include <string>

namespace shell {

records::PermissionStatuses permission_statuses(const PermissionFacts& facts) {
  records::PermissionStatuses s;
  s.microphone = facts.capture_device ? "granted" : "not-determined";
  s.accessibility = "not-required";
  s.paste_automation = facts.keystrokes ? "granted" : "clipboard-only";
  s.settings_pages.emplace();
  if (facts.microphone_settings) s.settings_pages->push_back("microphone");
  if (facts.accessibility_settings) s.settings_pages->push_back("accessibility");
  if (facts.paste_settings) s.settings_pages->push_back("pasteAutomation");
  return s;
}

util::Status open_permission_settings(platform::Launcher& launcher, platform::SettingsPage page) {
  auto opened = launcher.open_settings(page);
  if (!opened) return util::error("Unable to open system settings: " + opened.error());
  if (!*opened) return util::error(std::string(kSettingsNotOpenedText));
  return {};
}

}  // namespace shell
