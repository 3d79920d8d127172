// Permission states and the settings pages where the user grants them. No system permission gates
// capture or keystrokes on an X11 desktop, so the states report what can be known without asking
// anyone: whether a capture device is there and whether keystrokes can be sent. A settings page is
// only ever opened, never queried.
#pragma once

#include <string_view>

#include "platform/launcher.h"
#include "records/shell_records.h"
#include "util/result.h"

namespace shell {

struct PermissionFacts {
  bool capture_device = false;
  bool keystrokes = false;
  // Which settings pages this desktop has a program for.
  bool microphone_settings = false;
  bool accessibility_settings = false;
  bool paste_settings = false;
};

records::PermissionStatuses permission_statuses(const PermissionFacts& facts);

inline constexpr std::string_view kSettingsNotOpenedText =
    "Unable to open system settings automatically. Open Privacy & Security in system settings and grant the "
    "permission manually.";

// Error: "Unable to open system settings: " and the system's text when the settings program did not
// start; the text above when this desktop has no settings program for the page.
util::Status open_permission_settings(platform::Launcher& launcher, platform::SettingsPage page);

}  // namespace shell
