// Places the fake engine program under a behaviour name in a test folder (a symbolic link, so the
// program sees that name) and reads back the arguments its last run was given and, for a stalled
// run, the process ids it wrote.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/eventually.h"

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

// The process ids a stalled fake engine wrote (itself, then its helper), once it has written them.
inline std::optional<std::pair<pid_t, pid_t>> fake_engine_pids(const std::filesystem::path& program) {
  std::ifstream in(program.string() + ".pids");
  pid_t engine = 0, helper = 0;
  if (!(in >> engine >> helper)) return std::nullopt;
  return std::pair{engine, helper};
}

// No process of that id runs any more: there is none, or only its exit status waits to be collected.
inline bool process_gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

}  // namespace testing_support
