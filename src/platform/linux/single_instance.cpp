// Single-instance socket. The listener runs on its own thread so that a slow or silent peer never
// blocks the main loop. It serves every open connection at once from one poll, so a peer that
// trickles its bytes delays nobody else; each whole message must arrive within one deadline from
// its connection's acceptance, and ending the listener never waits for a peer.
#include "platform/linux/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace platform::linux_backend {
namespace {

constexpr const char* kSocketName = "parlune.sock";
constexpr const char* kLockName = "parlune.lock";
constexpr int kIoTimeoutSeconds = 2;
// A whole launch, header and body, from the moment its connection was accepted.
constexpr std::chrono::milliseconds kMessageDeadline{2000};
// Connections served at once; more wait in the socket's backlog until one ends.
constexpr std::size_t kMaxConnections = 16;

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

namespace {

using Clock = std::chrono::steady_clock;

// One peer's launch as it arrives.
struct Incoming {
  int fd;
  Clock::time_point deadline;
  std::string data;                        // the header, then the header and body
  std::size_t wanted = kLaunchHeaderSize;  // bytes of `data` the message needs in all
};

enum class Progress { more, whole, failed };

// Reads what the peer has sent, never beyond the message.
Progress take_available(Incoming& in) {
  for (;;) {
    char buffer[16384];
    std::size_t room = std::min(sizeof buffer, in.wanted - in.data.size());
    ssize_t n = recv(in.fd, buffer, room, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? Progress::more : Progress::failed;
    if (n == 0) return Progress::failed;  // ended before the whole message
    in.data.append(buffer, static_cast<std::size_t>(n));
    if (in.data.size() < in.wanted) continue;
    if (in.wanted > kLaunchHeaderSize) return Progress::whole;
    auto size = decode_launch_header(in.data);
    if (!size) return Progress::failed;
    in.wanted = kLaunchHeaderSize + *size;
    if (*size == 0) return Progress::whole;
  }
}

int millis_until(Clock::time_point when, Clock::time_point now) {
  if (when <= now) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(when - now).count());
}

}  // namespace

void SingleInstance::serve() {
  std::vector<Incoming> open;
  auto drop = [&open](std::size_t i) {
    close(open[i].fd);
    open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
  };
  for (;;) {
    const auto now = Clock::now();
    for (std::size_t i = open.size(); i-- > 0;)
      if (open[i].deadline <= now) drop(i);  // too slow: the whole message had its time
    int timeout = -1;
    for (const auto& in : open)
      timeout = timeout < 0 ? millis_until(in.deadline, now) : std::min(timeout, millis_until(in.deadline, now));

    std::vector<pollfd> fds{{wake_fd_, POLLIN, 0},
                            {listen_fd_, static_cast<short>(open.size() < kMaxConnections ? POLLIN : 0), 0}};
    for (const auto& in : open) fds.push_back({in.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;
    for (std::size_t i = open.size(); i-- > 0;) {
      if (!fds[i + 2].revents) continue;
      Progress progress = take_available(open[i]);
      if (progress == Progress::more) continue;
      if (progress == Progress::whole) deliver(std::string_view(open[i].data).substr(kLaunchHeaderSize));
      drop(i);
    }
    if (fds[1].revents & POLLIN)
      if (int connection = accept_peer(); connection >= 0)
        open.push_back(Incoming{connection, Clock::now() + kMessageDeadline, {}});
  }
  for (const auto& in : open) close(in.fd);
}

int SingleInstance::accept_peer() {
  int connection = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (connection < 0) return -1;
  if (!peer_is_same_user(connection)) {
    log_line("refused a launch from another user");
    close(connection);
    return -1;
  }
  return connection;
}

void SingleInstance::deliver(std::string_view body) {
  auto launch = decode_launch_body(body);
  if (!launch) {
    log_line("refused a malformed launch");
    return;
  }
  on_launch_(std::move(*launch));
}

}  // namespace platform::linux_backend
