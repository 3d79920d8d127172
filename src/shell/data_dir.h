// The data directory of the shell and the engine's GPU cache: PARLUNE_DATA_DIR when set, else the
// product folder in the user's local (or roaming) application-data folder. Never creates it.
#pragma once

#include <filesystem>

#include "platform/environment.h"
#include "platform/known_folders.h"
#include "util/result.h"

namespace shell {

util::Result<std::filesystem::path> data_dir(const platform::Environment& env, const platform::KnownFolders& folders);

}  // namespace shell
