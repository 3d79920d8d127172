// Single-instance socket. The listener runs on its own thread so that a slow or silent peer never
// blocks the main loop; each connection gets a short receive time-out and a bounded message.
#include "platform/linux/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform::linux_backend {
namespace {

constexpr const char* kSocketName = "parlune.sock";
constexpr const char* kLockName = "parlune.lock";
constexpr int kIoTimeoutSeconds = 2;

void log_line(const std::string& text) { std::fprintf(stderr, "[single-instance] %s\n", text.c_str()); }

bool private_folder_of_user(const std::filesystem::path& folder) {
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

std::optional<sockaddr_un> address_of(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

bool peer_is_same_user(int fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == getuid();
}

void set_timeouts(int fd) {
  timeval tv{kIoTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool read_all(int fd, std::string& data, std::size_t size) {
  data.resize(size);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = recv(fd, data.data() + done, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A launch that is too large to forward still asks the running instance to show itself.
std::string wire_form(const LaunchMessage& launch) {
  if (auto whole = encode_launch(launch)) return *whole;
  LaunchMessage shortened{{launch.args.empty() ? std::string() : launch.args.front()}, ""};
  if (auto small = encode_launch(shortened)) return *small;
  return *encode_launch(LaunchMessage{{""}, ""});
}

// Held while a launch finds out its role. Without it, two first launches over a leftover socket
// could both see it refused, and the later one would unlink the socket the other had just bound:
// two primaries. The lock file stays; removing it would let a third launch lock a new file.
class ClaimLock {
 public:
  explicit ClaimLock(const std::filesystem::path& folder)
      : fd_(open((folder / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (fd_ < 0) return;
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      close(fd_);
      fd_ = -1;
      return;
    }
  }
  ~ClaimLock() {
    if (fd_ >= 0) close(fd_);  // releases the lock
  }
  ClaimLock(const ClaimLock&) = delete;
  ClaimLock& operator=(const ClaimLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

enum class Connect { connected, nobody, refused, failed };

Connect try_connect(const sockaddr_un& address, int& fd) {
  fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Connect::failed;
  set_timeouts(fd);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return Connect::connected;
  int error = errno;
  close(fd);
  fd = -1;
  if (error == ENOENT) return Connect::nobody;
  if (error == ECONNREFUSED) return Connect::refused;
  return Connect::failed;
}

}  // namespace

std::optional<std::filesystem::path> socket_folder(const char* runtime_dir, const std::filesystem::path& fallback_base) {
  if (runtime_dir && runtime_dir[0] == '/' && private_folder_of_user(runtime_dir)) return std::filesystem::path(runtime_dir);
  std::filesystem::path own = fallback_base / ("parlune-" + std::to_string(getuid()));
  if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat st {};
  if (lstat(own.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return std::nullopt;
  if ((st.st_mode & 077) != 0 && chmod(own.c_str(), 0700) != 0) return std::nullopt;
  return own;
}

SingleInstance::Claim SingleInstance::claim(const std::filesystem::path& folder, const LaunchMessage& launch) {
  std::filesystem::path path = folder / kSocketName;
  auto address = address_of(path);
  if (!address) {
    log_line("socket path too long, running without forwarding: " + path.string());
    return {};
  }
  ClaimLock lock(folder);
  if (!lock.held()) log_line("cannot lock " + (folder / kLockName).string() + ", claiming without it");
  // A few rounds cover a launch of an older build that does not take the lock.
  for (int round = 0; round < 3; ++round) {
    int fd = -1;
    switch (try_connect(*address, fd)) {
      case Connect::connected: {
        bool sent = peer_is_same_user(fd) && write_all(fd, wire_form(launch));
        close(fd);
        if (sent) return {Role::forwarded, nullptr};
        log_line("the running instance did not take the launch");
        return {};
      }
      case Connect::refused: {
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(path.c_str());
        break;
      }
      case Connect::nobody:
        break;
      case Connect::failed:
        log_line("cannot reach the socket, running without forwarding: " + path.string());
        return {};
    }
    int listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd < 0) return {};
    if (bind(listen_fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
      int error = errno;
      close(listen_fd);
      if (error == EADDRINUSE) continue;
      log_line(std::string("cannot create the socket: ") + std::strerror(error));
      return {};
    }
    struct stat st {};
    if (chmod(path.c_str(), 0600) != 0 || lstat(path.c_str(), &st) != 0 || listen(listen_fd, 16) != 0) {
      close(listen_fd);
      unlink(path.c_str());
      return {};
    }
    return {Role::primary, std::unique_ptr<SingleInstance>(new SingleInstance(listen_fd, path, st.st_ino))};
  }
  return {};
}

SingleInstance::SingleInstance(int listen_fd, std::filesystem::path path, ino_t inode)
    : listen_fd_(listen_fd), wake_fd_(eventfd(0, EFD_CLOEXEC)), path_(std::move(path)), inode_(inode) {}

SingleInstance::~SingleInstance() {
  if (thread_.joinable()) {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
    thread_.join();
  }
  close(listen_fd_);
  if (wake_fd_ >= 0) close(wake_fd_);
  // Remove the socket only while it is still ours: a later instance may have taken the name over.
  struct stat st {};
  if (lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_) unlink(path_.c_str());
}

void SingleInstance::start(std::function<void(LaunchMessage)> on_launch) {
  if (thread_.joinable() || wake_fd_ < 0) return;
  on_launch_ = std::move(on_launch);
  thread_ = std::thread([this] { serve(); });
}

void SingleInstance::serve() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int connection = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    receive(connection);
    close(connection);
  }
}

void SingleInstance::receive(int connection) {
  if (!peer_is_same_user(connection)) {
    log_line("refused a launch from another user");
    return;
  }
  set_timeouts(connection);
  std::string header, body;
  if (!read_all(connection, header, kLaunchHeaderSize)) return;
  auto size = decode_launch_header(header);
  if (!size || !read_all(connection, body, *size)) return;
  auto launch = decode_launch_body(body);
  if (!launch) {
    log_line("refused a malformed launch");
    return;
  }
  on_launch_(std::move(*launch));
}

}  // namespace platform::linux_backend
