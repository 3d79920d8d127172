// The user's and the program's well-known folders. Nothing here creates a folder.
#pragma once

#include <filesystem>
#include <optional>

namespace platform {

class KnownFolders {
 public:
  virtual ~KnownFolders() = default;
  virtual std::optional<std::filesystem::path> local_app_data() const = 0;    // XDG data home
  virtual std::optional<std::filesystem::path> roaming_app_data() const = 0;  // XDG config home
  virtual std::optional<std::filesystem::path> home() const = 0;
  virtual std::optional<std::filesystem::path> resource_dir() const = 0;  // folder of the running program
};

}  // namespace platform
