// Where a file offered by a page is saved: the user's download folder as `xdg-user-dir DOWNLOAD`
// names it (user-dirs.dirs, then the environment), else ~/Downloads, under a name that never
// replaces an existing file ("notes.md", then "notes (1).md", ...). The page's suggested name is
// reduced to a plain file name first, so it can never reach another folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace platform::linux_backend {

// The XDG_DOWNLOAD_DIR entry of a user-dirs.dirs text: a quoted absolute path or "$HOME/...".
std::optional<std::filesystem::path> user_dirs_download_entry(std::string_view user_dirs_text,
                                                              const std::filesystem::path& home);

struct DownloadFolderInputs {
  std::filesystem::path home;
  std::optional<std::filesystem::path> config_home;  // $XDG_CONFIG_HOME when absolute
  std::optional<std::string> download_variable;      // $XDG_DOWNLOAD_DIR
};

std::filesystem::path download_folder(const DownloadFolderInputs& inputs);
// The same, from this process's environment.
std::optional<std::filesystem::path> current_download_folder();

// The last path component of a suggested name without control characters; "download" when
// nothing usable is left.
std::string plain_download_name(std::string_view suggested);

// "name.md" with " (n)" before the extension (n > 0).
std::string numbered_download_name(std::string_view name, unsigned n);

// Creates the folder when needed and claims the first free name by creating the file, so two
// downloads never share one.
util::Result<std::filesystem::path> claim_download_path(const std::filesystem::path& folder, std::string_view name);

}  // namespace platform::linux_backend
