// A program file chosen by the test; a restart is only recorded.
#pragma once

#include <optional>

#include "platform/program_install.h"

namespace platform::fake {

class FakeProgramInstall : public ProgramInstall {
 public:
  std::filesystem::path file;
  std::filesystem::path helper;  // the request helper; empty: requests in the test process
  std::vector<std::vector<std::string>> restarts;

  util::Result<std::filesystem::path> program_file() override { return file; }
  util::Status restart(const std::vector<std::string>& args) override {
    restarts.push_back(args);
    return {};
  }
  std::filesystem::path request_helper() override { return helper; }
};

}  // namespace platform::fake
