// Permission states and the settings pages where the user grants them. Nothing here asks the system
// or the user: the states are fixed on this platform, and a settings page is only opened.
#pragma once

#include <string_view>

#include "platform/launcher.h"
#include "util/result.h"

namespace shell {

struct PermissionStates {
  std::string_view microphone = "not-determined";
  std::string_view accessibility = "not-required";
  std::string_view paste_automation = "not-verified";
};

inline constexpr std::string_view kSettingsNotOpenedText =
    "Unable to open system settings automatically. Open Privacy & Security in system settings and grant the "
    "permission manually.";

// Error: "Unable to open system settings: " and the system's text when the settings program did not
// start; the text above when this desktop has no settings program for the page.
util::Status open_permission_settings(platform::Launcher& launcher, platform::SettingsPage page);

}  // namespace shell
