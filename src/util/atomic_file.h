// Whole-file writes that never leave a half-written file under the final name: the bytes go to a
// temporary file in the same folder, which is then renamed over the target. Readers see the old
// content or the new one. Also the plain whole-file read used with it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace util {

// The operating system's error text on failure; the temporary file is then removed.
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes);
Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace util
