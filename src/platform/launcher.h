// Handing things to the desktop: links to the user's default browser or mail program, folders to
// the file manager, settings pages to the desktop's settings program. Backends start programs from
// an argument vector or through the desktop's own launch service, never through a shell.
#pragma once

#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace platform {

enum class SettingsPage { microphone, accessibility, paste_automation, startup_apps };

class Launcher {
 public:
  virtual ~Launcher() = default;

  // Opens `uri` with its default handler. Error: the system's text for the failure.
  virtual util::Status open_uri(std::string_view uri) = 0;

  // Shows `folder` in the file manager. Error: the system's description and numeric code.
  virtual util::Status open_folder(const std::filesystem::path& folder) = 0;

  // Starts the desktop's settings program on `page`. False when this desktop has no settings
  // program for that page; error: the system's text when a program was found but did not start.
  virtual util::Result<bool> open_settings(SettingsPage page) = 0;

  // Whether this desktop has a settings program for `page`; starts nothing.
  virtual bool has_settings(SettingsPage page) = 0;
};

}  // namespace platform
