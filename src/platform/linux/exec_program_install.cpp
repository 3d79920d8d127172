// After an update has replaced the file, /proc/self/exe names the removed old file (" (deleted)"
// is appended), so the path is read before the install and the restart executes that path anew.
#include "platform/linux/exec_program_install.h"

#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::linux_backend {

util::Result<std::filesystem::path> ExecProgramInstall::program_file() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return util::error(ec.message() + " (os error " + std::to_string(ec.value()) + ")");
  std::string text = path.string();
  const std::string deleted = " (deleted)";
  if (text.size() > deleted.size() && text.ends_with(deleted)) text.resize(text.size() - deleted.size());
  return std::filesystem::path(text);
}

util::Status ExecProgramInstall::restart(const std::vector<std::string>& args) {
  auto file = program_file();
  if (!file) return util::error(file.error());
  std::vector<char*> argv;
  std::vector<std::string> copy = args.empty() ? std::vector<std::string>{file->string()} : args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
  ::execv(file->c_str(), argv.data());
  int error = errno;
  return util::error(std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")");
}

}  // namespace platform::linux_backend
