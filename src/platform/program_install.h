// The installed program as the updater sees it: the file an update replaces, and the restart into
// the new one. Tests give a program file of their own and record the restart.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "util/result.h"

namespace platform {

class ProgramInstall {
 public:
  virtual ~ProgramInstall() = default;
  // The installed program file; the system's text when it cannot be found.
  virtual util::Result<std::filesystem::path> program_file() = 0;
  // Replaces this process by the program file started with `args` (the program path first).
  // Returns only when that failed.
  virtual util::Status restart(const std::vector<std::string>& args) = 0;
  // The program to start for an HTTP request made in a child process (util/http_helper.h): this
  // same program, even after an update has replaced its file. Empty: requests are made in this
  // process.
  virtual std::filesystem::path request_helper() { return {}; }
};

}  // namespace platform
