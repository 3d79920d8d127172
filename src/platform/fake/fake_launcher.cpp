// The fake launcher records every call, including the ones it answers with a failure.
#include "platform/fake/fake_launcher.h"

namespace platform::fake {

util::Status FakeLauncher::open_uri(std::string_view uri) {
  opened_uris.emplace_back(uri);
  if (uri_error) return util::error(*uri_error);
  return {};
}

util::Status FakeLauncher::open_folder(const std::filesystem::path& folder) {
  opened_folders.push_back(folder);
  if (folder_error) return util::error(*folder_error);
  return {};
}

util::Result<bool> FakeLauncher::open_settings(SettingsPage page) {
  opened_pages.push_back(page);
  if (settings_error) return util::error(*settings_error);
  return settings_found;
}

}  // namespace platform::fake
