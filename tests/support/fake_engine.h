// Places the fake engine program under a behaviour name in a test folder (a symbolic link, so the
// program sees that name) and reads back the arguments its last run was given.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

inline std::filesystem::path link_fake_engine(const std::filesystem::path& dir, const std::string& behaviour) {
  std::filesystem::create_directories(dir);
  auto link = dir / behaviour;
  std::filesystem::remove(link);
  std::filesystem::create_symlink(PARLUNE_FAKE_ENGINE, link);
  return link;
}

inline std::vector<std::string> fake_engine_args(const std::filesystem::path& program) {
  std::ifstream in(program.string() + ".args");
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);) args.push_back(line);
  return args;
}

}  // namespace testing_support
