// Single instance with argument forwarding over a Unix socket "parlune.sock" in the user's runtime
// folder. The first process listens; a later one sends its launch there and ends. Only a peer of the
// same user is spoken to, in both directions, and the socket lives in a folder only the user can
// enter. Claiming happens before any other state of the program exists.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/linux/launch_message.h"

namespace platform::linux_backend {

// The folder for the socket: `runtime_dir` ($XDG_RUNTIME_DIR) when it is an absolute folder of
// this user that nobody else may enter; else "parlune-<uid>" under `fallback_base`, created with mode
// 0700 and refused when it is not ours (a symbolic link, another owner). Nothing when neither works.
std::optional<std::filesystem::path> socket_folder(const char* runtime_dir,
                                                   const std::filesystem::path& fallback_base = "/tmp");

class SingleInstance {
 public:
  enum class Role { primary, forwarded };
  struct Claim {
    Role role = Role::primary;
    // The listener of a primary; empty when the socket could not be set up (the program then runs
    // alone without forwarding) and for a forwarded launch.
    std::unique_ptr<SingleInstance> listener;
  };

  // Forwards `launch` to a running instance, or becomes the running instance. A socket file that
  // nobody answers is a leftover of an ended instance and is taken over.
  static Claim claim(const std::filesystem::path& folder, const LaunchMessage& launch);

  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Starts accepting launches on a thread of its own; `on_launch` runs on that thread.
  void start(std::function<void(LaunchMessage)> on_launch);

  const std::filesystem::path& socket_path() const { return path_; }

 private:
  SingleInstance(int listen_fd, std::filesystem::path path, ino_t inode);
  void serve();
  int accept_peer();  // a connection of the same user, non-blocking, or -1
  void deliver(std::string_view body);

  int listen_fd_;
  int wake_fd_;
  std::filesystem::path path_;
  ino_t inode_;
  std::function<void(LaunchMessage)> on_launch_;
  std::thread thread_;
};

}  // namespace platform::linux_backend
