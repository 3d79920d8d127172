// Behaviour of the in-memory doubles; kept trivial so a test's expectations stay about the core.
#include "platform/fake/fake_platform.h"

namespace platform::fake {

// Looks up variables in a map and plays the desktop: window calls are logged and flip flags, while
// events and main-thread tasks are stored under one mutex until a test reads or runs them.
std::optional<std::string> FakeEnvironment::get(const std::string& name) const {
  auto it = vars.find(name);
  if (it == vars.end()) return std::nullopt;
  return it->second;
}

FakeDesktop::FakeDesktop() {
  // operator[] creates the entry with all flags false.
  windows["main"];
  windows["companion"];
}

void FakeDesktop::show(std::string_view label) {
  // Logged before the lookup, so a call for an unknown label is recorded too, yet creates no
  // window.
  calls.push_back("show " + std::string(label));
  if (auto it = windows.find(label); it != windows.end()) it->second.visible = true;
}

void FakeDesktop::unminimize(std::string_view label) {
  calls.push_back("unminimize " + std::string(label));
  if (auto it = windows.find(label); it != windows.end()) it->second.minimized = false;
}

void FakeDesktop::focus(std::string_view label) {
  calls.push_back("focus " + std::string(label));
  if (auto it = windows.find(label); it != windows.end()) it->second.focused = true;
}

void FakeDesktop::hide(std::string_view label) {
  calls.push_back("hide " + std::string(label));
  if (auto it = windows.find(label); it != windows.end()) it->second.visible = false;
}

bool FakeDesktop::emit(std::string_view event, std::string_view target, std::string_view payload_json) {
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(event), std::string(target), std::string(payload_json)});
  return true;
}

void FakeDesktop::post_to_main(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
}

// Returns a copy, so the caller can read it without the lock.
std::vector<EmittedEvent> FakeDesktop::events() {
  std::lock_guard lock(mutex_);
  return events_;
}

int FakeDesktop::run_pending() {
  int ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return ran;
      // Moved out and run after the lock is released, since the task may itself call
      // post_to_main() or emit(). One task that queues another gives a result of 2.
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    ++ran;
  }
}

}  // namespace platform::fake
