// A launcher that records what the core handed to the desktop and answers what the test set.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/launcher.h"

namespace platform::fake {

class FakeLauncher : public Launcher {
 public:
  std::vector<std::string> opened_uris;
  std::vector<std::filesystem::path> opened_folders;
  std::vector<SettingsPage> opened_pages;

  // A set text makes the matching call fail with it.
  std::optional<std::string> uri_error, folder_error, settings_error;
  bool settings_found = true;

  util::Status open_uri(std::string_view uri) override;
  util::Status open_folder(const std::filesystem::path& folder) override;
  util::Result<bool> open_settings(SettingsPage page) override;
  bool has_settings(SettingsPage) override { return settings_found; }
};

}  // namespace platform::fake
