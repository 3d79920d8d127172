// XDG base folders standing in for the user's application-data folders. Only absolute values of the
// variables count; nothing here creates a folder.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/linux/linux_platform.h"

namespace platform::linux_backend {
namespace {

std::optional<std::filesystem::path> absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  // An empty value fails here too, as its first character is the terminator.
  if (!value || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> under_home(const XdgFolders& folders, const char* rest) {
  auto home = folders.home();
  if (!home) return std::nullopt;
  return *home / rest;
}

}  // namespace

std::optional<std::filesystem::path> XdgFolders::home() const {
  if (auto home = absolute_variable("HOME")) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no limit, hence the fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without a passwd entry is not an error: the call returns 0 and leaves found null, so
  // both are checked. The strings of entry live in buffer, so the path has to be copied out before
  // returning.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
      found->pw_dir[0] != '/')
    return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

std::optional<std::filesystem::path> XdgFolders::local_app_data() const {
  if (auto dir = absolute_variable("XDG_DATA_HOME")) return dir;
  // With HOME=/home/user this gives /home/user/.local/share.
  return under_home(*this, ".local/share");
}

std::optional<std::filesystem::path> XdgFolders::roaming_app_data() const {
  if (auto dir = absolute_variable("XDG_CONFIG_HOME")) return dir;
  return under_home(*this, ".config");
}

std::optional<std::filesystem::path> XdgFolders::resource_dir() const {
  std::error_code ec;
  // The link names the running executable, so /opt/app/bin/tool yields /opt/app/bin whatever the
  // working directory. The error_code overload reports failure without throwing.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe.parent_path();
}

}  // namespace platform::linux_backend
