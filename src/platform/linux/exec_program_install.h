// The running program's file (/proc/self/exe) and the restart by execv. Before the exec every
// descriptor above the standard three is marked close-on-exec, so the new program does not inherit
// the old one's sockets (the single-instance socket above all).
#pragma once

#include "platform/program_install.h"

namespace platform::linux_backend {

class ExecProgramInstall : public platform::ProgramInstall {
 public:
  util::Result<std::filesystem::path> program_file() override;
  util::Status restart(const std::vector<std::string>& args) override;
  std::filesystem::path request_helper() override { return "/proc/self/exe"; }
};

}  // namespace platform::linux_backend
