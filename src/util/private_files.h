// Folders and files that hold the user's own data (the history, the engine's scratch files, the web
// view's storage) are for the user alone, whatever the process's umask: folders this code creates
// get mode 0700, the history database 0600 (SQLite gives its journal the database's mode).
#pragma once

#include <filesystem>

#include "util/result.h"

namespace util {

// Creates `dir` and its missing ancestors, each with mode 0700. An existing `dir` of this user is
// given mode 0700 too (an older build may have made it readable by others); ancestors that existed
// are left as they are, as they may be shared folders. The operating system's error text on failure.
Status create_private_directories(const std::filesystem::path& dir);

// Creates `file` when missing and gives it mode 0600; a symbolic link in its place is refused.
Status make_private_file(const std::filesystem::path& file);

}  // namespace util
