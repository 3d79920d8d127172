// Keys and the window in front for tests: keys held for a number of polls, a foreground window that
// can change after a number of polls, and a keystroke sink that accepts a limited number of events.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "platform/active_window.h"
#include "platform/keyboard.h"

namespace platform::fake {

class FakeKeyboard : public platform::Keyboard {
 public:
  std::map<Key, int> held_polls;  // key -> how many more is_down() calls report it down (-1: always)
  size_t accept = SIZE_MAX;       // events the next send() inserts; later sends insert everything
  bool sends_keys = true;         // what can_send() answers
  std::vector<std::vector<KeyEvent>> sends;

  bool is_down(Key key) override {
    auto it = held_polls.find(key);
    if (it == held_polls.end() || it->second == 0) return false;
    if (it->second > 0) --it->second;
    return true;
  }
  bool can_send() override { return sends_keys; }
  size_t send(std::span<const KeyEvent> events) override {
    sends.emplace_back(events.begin(), events.end());
    size_t inserted = std::min(accept, events.size());
    accept = SIZE_MAX;
    return inserted;
  }
};

class FakeActiveWindow : public platform::ActiveWindow {
 public:
  WindowHandle window = 0;
  std::optional<WindowHandle> switch_to;  // becomes the window after `switch_after` calls
  int switch_after = 0;
  int calls = 0;

  WindowHandle foreground() override {
    if (switch_to && calls++ >= switch_after) window = *switch_to;
    return window;
  }
};

}  // namespace platform::fake
