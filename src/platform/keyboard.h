// Key state and synthetic keystrokes, for the paste keystroke: whether a key is held right now and
// the insertion of key events into the input stream of the window in front.
#pragma once

#include <cstddef>
#include <span>

namespace platform {

// The keys the paste needs; each modifier counts as down when either of its keys is.
enum class Key { Ctrl, Alt, Shift, SuperLeft, SuperRight, V };

struct KeyEvent {
  Key key;
  bool down;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual bool is_down(Key key) = 0;
  // Inserts the events in order; returns how many were inserted (stops at the first failure).
  virtual size_t send(std::span<const KeyEvent> events) = 0;
  // Whether send() can insert keystrokes at all on this desktop.
  virtual bool can_send() = 0;
};

}  // namespace platform
