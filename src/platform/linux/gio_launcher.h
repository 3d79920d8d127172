// The Linux launcher: GIO's default-handler launch for links (xdg-open as an argument vector when GIO
// has no handler), the default handler of the folder content type for folders (none is a failure),
// and the desktop's settings program found on PATH for settings pages. No shell is ever involved.
#pragma once

#include <string>
#include <vector>

#include "platform/launcher.h"

namespace platform::linux_backend {

// The settings programs that can show `page`, most specific first: program name, then its arguments.
std::vector<std::vector<std::string>> settings_commands(SettingsPage page);

class GioLauncher : public platform::Launcher {
 public:
  util::Status open_uri(std::string_view uri) override;
  util::Status open_folder(const std::filesystem::path& folder) override;
  util::Result<bool> open_settings(SettingsPage page) override;
  bool has_settings(SettingsPage page) override;
};

}  // namespace platform::linux_backend
