// The Linux backend as the entry point creates it: the process environment, the XDG folders, the
// system clock and the GTK shell host.
#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/known_folders.h"
#include "platform/linux/gtk_shell_host.h"

namespace platform::linux_backend {

class LinuxEnvironment : public platform::Environment {
 public:
  LinuxEnvironment(int argc, char** argv);
  std::optional<std::string> get(const std::string& name) const override;
  std::vector<std::string> args() const override { return args_; }

 private:
  std::vector<std::string> args_;
};

// $XDG_DATA_HOME (else ~/.local/share), $XDG_CONFIG_HOME (else ~/.config), $HOME (else the
// password database), and the folder of /proc/self/exe. Relative XDG values are ignored, as the
// base-directory rules say.
class XdgFolders : public platform::KnownFolders {
 public:
  std::optional<std::filesystem::path> local_app_data() const override;
  std::optional<std::filesystem::path> roaming_app_data() const override;
  std::optional<std::filesystem::path> home() const override;
  std::optional<std::filesystem::path> resource_dir() const override;
};

class SystemClock : public platform::Clock {
 public:
  std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace platform::linux_backend
