// Where the on-device engine keeps its files: the engine homes (the first one writable, the others
// only searched), its work and models folders, and the application's own local data folder.
// Everything here is a fresh lookup: nothing is created and nothing is remembered between calls.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/known_folders.h"
#include "util/result.h"

namespace engine {

inline constexpr const char* kNoHomeText = "Unable to resolve Quiren data directory.";

// PARLUNE_QUIREN_HOME (as set, even empty), then local (else roaming) data/Parlune/quiren, then
// home/.parlune/quiren; an entry equal to an earlier one, compared by path components, is left out.
std::vector<std::filesystem::path> quiren_home_dirs(const platform::Environment& env,
                                                    const platform::KnownFolders& folders);
util::Result<std::filesystem::path> work_dir(const platform::Environment& env, const platform::KnownFolders& folders);
util::Result<std::filesystem::path> models_dir(const platform::Environment& env, const platform::KnownFolders& folders);
// The local data folder joined with the application identifier; "unknown path" without one.
util::Result<std::filesystem::path> app_local_data_dir(const platform::KnownFolders& folders,
                                                       const std::string& identifier);

// Equal when their non-empty components are equal: separators doubled or trailing do not count.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);
// Whether the path's metadata can be read (links followed; a folder counts).
bool path_exists(const std::filesystem::path& path);

}  // namespace engine
