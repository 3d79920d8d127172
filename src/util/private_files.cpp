// mkdir and open take the umask away from the mode they are given, so the mode is set again on
// what was created; a umask of 0277 would otherwise leave a folder the user cannot write to.
#include "util/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace util {
namespace fs = std::filesystem;

namespace {
Error os_error(int code) { return error(std::strerror(code)); }

// A folder of someone else's is not ours to change (and chmod would fail on it).
Status tighten_existing(const fs::path& dir, const struct stat& st) {
  if ((st.st_mode & 07777) == 0700 || st.st_uid != ::geteuid()) return {};
  if (::chmod(dir.c_str(), 0700) != 0) return os_error(errno);
  return {};
}
}  // namespace

Status create_private_directories(const fs::path& dir) {
  std::vector<fs::path> missing;
  for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return os_error(ENOTDIR);
      if (p == dir) return tighten_existing(dir, st);
      break;
    }
    if (errno != ENOENT) return os_error(errno);
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;  // made meanwhile by someone else: not ours to change
      return os_error(errno);
    }
    if (::chmod(it->c_str(), 0700) != 0) return os_error(errno);
  }
  return {};
}

Status make_private_file(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return os_error(errno);
  const int changed = ::fchmod(fd, 0600) == 0 ? 0 : errno;
  ::close(fd);
  if (changed) return os_error(changed);
  return {};
}

}  // namespace util
