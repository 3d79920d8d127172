// The single-instance socket between real processes' worth of sockets in a private temporary
// folder: the first claim listens, later ones forward, leftovers are taken over, garbage is refused.
#include "platform/linux/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform::linux_backend {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "parlune-si-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Collects forwarded launches from the listener thread.
class Inbox {
 public:
  std::function<void(LaunchMessage)> sink() {
    return [this](LaunchMessage m) {
      std::lock_guard lock(mutex_);
      launches_.push_back(std::move(m));
      cv_.notify_all();
    };
  }
  // Waits for the n-th launch; the limit only guards against a hang.
  std::optional<LaunchMessage> wait_for(std::size_t n) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, std::chrono::seconds(20), [&] { return launches_.size() >= n; })) return std::nullopt;
    return launches_[n - 1];
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return launches_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<LaunchMessage> launches_;
};

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  lstat(p.c_str(), &st);
  return st.st_mode & 0777;
}

int raw_connect(const fs::path& socket_path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_path.c_str());
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

TEST(SocketFolder, UsesOnlyAPrivateRuntimeFolder) {
  TempFolder temp;
  fs::path runtime = temp.path() / "runtime";
  fs::create_directory(runtime);
  chmod(runtime.c_str(), 0700);
  EXPECT_EQ(socket_folder(runtime.c_str(), temp.path()), runtime);

  fs::path fallback = temp.path() / ("parlune-" + std::to_string(getuid()));
  chmod(runtime.c_str(), 0755);
  EXPECT_EQ(socket_folder(runtime.c_str(), temp.path()), fallback);
  EXPECT_EQ(mode_of(fallback), 0700u);
  EXPECT_EQ(socket_folder(nullptr, temp.path()), fallback);
  EXPECT_EQ(socket_folder("relative/run", temp.path()), fallback);
}

TEST(SocketFolder, TightensOurFallbackAndRefusesALink) {
  TempFolder temp;
  fs::path fallback = temp.path() / ("parlune-" + std::to_string(getuid()));
  fs::create_directory(fallback);
  chmod(fallback.c_str(), 0777);
  EXPECT_EQ(socket_folder(nullptr, temp.path()), fallback);
  EXPECT_EQ(mode_of(fallback), 0700u);

  fs::remove(fallback);
  fs::create_directory(temp.path() / "elsewhere");
  fs::create_directory_symlink(temp.path() / "elsewhere", fallback);
  EXPECT_FALSE(socket_folder(nullptr, temp.path()).has_value());
}

TEST(SingleInstance, SecondClaimForwardsItsLaunch) {
  TempFolder temp;
  auto first = SingleInstance::claim(temp.path(), {{"parlune"}, "/a"});
  ASSERT_EQ(first.role, SingleInstance::Role::primary);
  ASSERT_TRUE(first.listener);
  EXPECT_EQ(mode_of(first.listener->socket_path()), 0600u);
  Inbox inbox;
  first.listener->start(inbox.sink());

  auto second = SingleInstance::claim(temp.path(), {{"parlune", "parlune://x", "--autostart"}, "/home/me"});
  EXPECT_EQ(second.role, SingleInstance::Role::forwarded);
  EXPECT_FALSE(second.listener);
  auto got = inbox.wait_for(1);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->args, (std::vector<std::string>{"parlune", "parlune://x", "--autostart"}));
  EXPECT_EQ(got->cwd, "/home/me");
}

TEST(SingleInstance, MalformedLaunchIsDroppedAndTheListenerGoesOn) {
  TempFolder temp;
  auto first = SingleInstance::claim(temp.path(), {{"parlune"}, "/"});
  ASSERT_TRUE(first.listener);
  Inbox inbox;
  first.listener->start(inbox.sink());

  const std::vector<std::string> garbage = {
      "GET / HTTP/1.0\r\n\r\n",
      std::string("PLN1\xff\xff\xff\xff", 8),                       // beyond the size bound
      std::string("PLN1\x08\x00\x00\x00\x01\x00\x00\x00", 12),      // body shorter than announced
      std::string("PLN1\x04\x00\x00\x00\x00\x00\x00\x00", 12),      // no program path
  };
  for (const auto& bytes : garbage) {
    int fd = raw_connect(first.listener->socket_path());
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }
  auto good = SingleInstance::claim(temp.path(), {{"parlune", "ok"}, "/"});
  EXPECT_EQ(good.role, SingleInstance::Role::forwarded);
  auto got = inbox.wait_for(1);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->args.back(), "ok");
  EXPECT_EQ(inbox.count(), 1u);
}

// A local peer that sends a valid header and then its body a byte at a time.
class TricklingPeer {
 public:
  explicit TricklingPeer(const fs::path& socket_path) : fd_(raw_connect(socket_path)) {
    std::string whole = *encode_launch({{"parlune", std::string(2000, 'x')}, "/"});
    EXPECT_EQ(send(fd_, whole.data(), kLaunchHeaderSize, MSG_NOSIGNAL), static_cast<ssize_t>(kLaunchHeaderSize));
    thread_ = std::thread([this, body = whole.substr(kLaunchHeaderSize)] {
      // At most 300 bytes in 30 s: far slower than any launch, far quicker than the test's limit.
      for (std::size_t i = 0; i < 300 && !stop_.load(); ++i) {
        if (send(fd_, &body[i], 1, MSG_NOSIGNAL) != 1) {
          cut_ = true;
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      finished_ = !stop_.load();
    });
  }
  ~TricklingPeer() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  // Waits until the peer stopped: cut off by the listener, or done trickling. Whether it was cut.
  bool wait_until_stopped() {
    thread_.join();
    thread_ = std::thread([] {});
    return cut_.load();
  }
  // Sent all its bytes without being cut off.
  bool finished() const { return finished_.load(); }

 private:
  int fd_;
  std::atomic<bool> stop_{false}, cut_{false}, finished_{false};
  std::thread thread_;
};

// A trickling peer neither holds up a genuine launch nor keeps its connection past the deadline of
// a whole message.
TEST(SingleInstance, TricklingPeerDelaysNoOtherLaunchAndIsCutOff) {
  TempFolder temp;
  auto first = SingleInstance::claim(temp.path(), {{"parlune"}, "/"});
  ASSERT_TRUE(first.listener);
  Inbox inbox;
  first.listener->start(inbox.sink());
  TricklingPeer peer(first.listener->socket_path());

  auto second = SingleInstance::claim(temp.path(), {{"parlune", "genuine"}, "/"});
  EXPECT_EQ(second.role, SingleInstance::Role::forwarded);
  auto got = inbox.wait_for(1);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->args.back(), "genuine");
  EXPECT_FALSE(peer.finished()) << "the launch waited until the peer was done";
  EXPECT_TRUE(peer.wait_until_stopped()) << "the listener let the peer trickle on";
  EXPECT_EQ(inbox.count(), 1u);
}

// Ending the listener does not wait for a peer that is still sending.
TEST(SingleInstance, EndingWithATricklingPeerConnected) {
  TempFolder temp;
  auto first = SingleInstance::claim(temp.path(), {{"parlune"}, "/"});
  ASSERT_TRUE(first.listener);
  Inbox inbox;
  first.listener->start(inbox.sink());
  TricklingPeer peer(first.listener->socket_path());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the listener has accepted it
  first.listener.reset();
  EXPECT_TRUE(peer.wait_until_stopped());
  EXPECT_EQ(inbox.count(), 0u);
}

TEST(SingleInstance, LeftoverSocketIsTakenOver) {
  TempFolder temp;
  fs::path path = temp.path() / "parlune.sock";
  {
    // What an instance that was killed leaves behind: a bound socket file nobody listens on.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  ASSERT_TRUE(fs::exists(path));
  auto claim = SingleInstance::claim(temp.path(), {{"parlune"}, "/"});
  ASSERT_EQ(claim.role, SingleInstance::Role::primary);
  ASSERT_TRUE(claim.listener);
  Inbox inbox;
  claim.listener->start(inbox.sink());
  EXPECT_EQ(SingleInstance::claim(temp.path(), {{"parlune"}, "/"}).role, SingleInstance::Role::forwarded);
  EXPECT_TRUE(inbox.wait_for(1).has_value());
}

// What an instance that was killed leaves behind: a bound socket file nobody listens on.
void leave_stale_socket(const fs::path& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

TEST(SingleInstance, SimultaneousFirstLaunchesOverAStaleSocketMakeOnePrimary) {
  constexpr int kLaunches = 8;
  for (int round = 0; round < 40; ++round) {
    TempFolder temp;
    leave_stale_socket(temp.path() / "parlune.sock");
    std::mutex mutex;
    std::condition_variable go;
    bool started = false;
    std::vector<SingleInstance::Claim> claims(kLaunches);
    std::vector<std::thread> launches;
    for (int i = 0; i < kLaunches; ++i)
      launches.emplace_back([&, i] {
        {
          std::unique_lock lock(mutex);
          go.wait(lock, [&] { return started; });
        }
        claims[i] = SingleInstance::claim(temp.path(), {{"parlune", std::to_string(i)}, "/"});
      });
    {
      std::lock_guard lock(mutex);
      started = true;
    }
    go.notify_all();
    for (auto& t : launches) t.join();
    int primaries = 0, forwarded = 0;
    for (const auto& c : claims) {
      primaries += c.role == SingleInstance::Role::primary;
      forwarded += c.role == SingleInstance::Role::forwarded;
    }
    ASSERT_EQ(primaries, 1) << "round " << round;
    ASSERT_EQ(forwarded, kLaunches - 1) << "round " << round;
  }
}

TEST(SingleInstance, EndingRemovesOnlyItsOwnSocket) {
  TempFolder temp;
  fs::path path = temp.path() / "parlune.sock";
  {
    auto claim = SingleInstance::claim(temp.path(), {{"parlune"}, "/"});
    ASSERT_TRUE(claim.listener);
    EXPECT_TRUE(fs::exists(path));
  }
  EXPECT_FALSE(fs::exists(path));

  auto older = SingleInstance::claim(temp.path(), {{"parlune"}, "/"});
  ASSERT_TRUE(older.listener);
  fs::remove(path);  // the name was taken over by a newer instance
  auto newer = SingleInstance::claim(temp.path(), {{"parlune"}, "/"});
  ASSERT_EQ(newer.role, SingleInstance::Role::primary);
  older.listener.reset();
  EXPECT_TRUE(fs::exists(path));
}

}  // namespace
}  // namespace platform::linux_backend
