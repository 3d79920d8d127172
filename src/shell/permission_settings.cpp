// A desktop without a settings program for the page gets the same answer as a settings program
// that failed: the user is told where to grant the permission by hand.
#include "shell/permission_settings.h"

#include <string>

namespace shell {

util::Status open_permission_settings(platform::Launcher& launcher, platform::SettingsPage page) {
  auto opened = launcher.open_settings(page);
  if (!opened) return util::error("Unable to open system settings: " + opened.error());
  if (!*opened) return util::error(std::string(kSettingsNotOpenedText));
  return {};
}

}  // namespace shell
