// In-memory doubles of the operating-system services for tests of the core. They record what the
// core asked of them and let a test set what they answer.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/environment.h"
#include "platform/known_folders.h"

namespace platform::fake {

class FakeEnvironment : public Environment {
 public:
  std::map<std::string, std::string> vars;
  std::vector<std::string> argv{"/opt/parlune/parlune"};

  std::optional<std::string> get(const std::string& name) const override;
  std::vector<std::string> args() const override { return argv; }
};

class FakeFolders : public KnownFolders {
 public:
  std::optional<std::filesystem::path> local, roaming, home_dir, resources;

  std::optional<std::filesystem::path> local_app_data() const override { return local; }
  std::optional<std::filesystem::path> roaming_app_data() const override { return roaming; }
  std::optional<std::filesystem::path> home() const override { return home_dir; }
  std::optional<std::filesystem::path> resource_dir() const override { return resources; }
};

class FakeClock : public Clock {
 public:
  std::chrono::system_clock::time_point at{std::chrono::seconds(1'780'000'000)};
  std::chrono::system_clock::time_point now() const override { return at; }
  void set_unix_seconds(long long s) { at = std::chrono::system_clock::time_point(std::chrono::seconds(s)); }
};

struct EmittedEvent {
  std::string event, target, payload;
};

// Windows are plain flags; events are recorded; main-thread tasks queue until run_pending().
class FakeDesktop : public Desktop {
 public:
  FakeDesktop();

  struct Window {
    bool visible = false, minimized = false, focused = false;
  };
  std::map<std::string, Window, std::less<>> windows;
  std::vector<std::string> calls;  // "show main", "focus main", ...
  std::atomic<int> exit_code{-1};  // set from whichever thread quits

  bool has_window(std::string_view label) override { return windows.find(label) != windows.end(); }
  void show(std::string_view label) override;
  void unminimize(std::string_view label) override;
  void focus(std::string_view label) override;
  void hide(std::string_view label) override;
  bool emit(std::string_view event, std::string_view target, std::string_view payload_json) override;
  void post_to_main(std::function<void()> task) override;
  void exit(int code) override { exit_code = code; }

  std::vector<EmittedEvent> events();
  // Runs the queued main-thread tasks (and those they queue); returns how many ran.
  int run_pending();

 private:
  std::mutex mutex_;
  std::vector<EmittedEvent> events_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace platform::fake
