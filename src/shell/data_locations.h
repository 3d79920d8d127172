// Where the application keeps its files, as the settings view shows them, and opening the data
// directory in the file manager. Nothing is created except by `open_data_folder`.
#pragma once

#include <filesystem>
#include <string>

#include "platform/environment.h"
#include "platform/known_folders.h"
#include "platform/launcher.h"
#include "records/shell_records.h"
#include "util/result.h"

namespace shell {

// The path as text; bytes that are not UTF-8 become U+FFFD, nothing else changes.
std::string path_text(const std::filesystem::path& path);

// The error of the first location that cannot be resolved, in the order cache, history, models, work.
util::Result<records::DataLocations> data_locations(const platform::Environment& env,
                                                    const platform::KnownFolders& folders,
                                                    const std::string& identifier);

// Creates the data directory (with its parents) and shows it; answers its path text.
util::Result<std::string> open_data_folder(const platform::Environment& env, const platform::KnownFolders& folders,
                                           platform::Launcher& launcher);

// The operating system's description of `ec` with its number.
std::string system_error_text(const std::error_code& ec);

}  // namespace shell
