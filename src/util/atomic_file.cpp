// The temporary name carries the process id and a counter, so concurrent writers of one target
// never share a temporary file; the later rename wins, as with a plain overwrite.
#include "util/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace util {

Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temp = path;
  // The suffix is added to the full target name, which keeps both files in one folder, because
  // rename cannot move a file across file systems.
  temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return error(std::strerror(errno));
  std::size_t written = 0;
  int failure = 0;
  // A write may take fewer bytes than asked: if 4 of 10 go out, the next round starts at offset 4
  // and asks for 6. Empty input skips the loop and leaves an empty file.
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  // A failed close also prevents the rename, but an earlier write error stays the one reported.
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && ::rename(temp.c_str(), path.c_str()) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(temp.c_str());
    return error(std::strerror(failure));
  }
  return {};
}

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return error(std::strerror(errno));
  std::string out;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Copied before close can change errno; n is 0 at the end of the file, which is success.
    int failure = n < 0 ? errno : 0;
    ::close(fd);
    if (failure) return error(std::strerror(failure));
    return out;
  }
}

}  // namespace util
