// Key state from XQueryKeymap and keystrokes through XTest, on a display connection of its own.
// Without a display no key is down and nothing can be sent.
#pragma once

#include <mutex>

#include "platform/keyboard.h"

typedef struct _XDisplay Display;

namespace platform::linux_backend {

class X11Keyboard : public Keyboard {
 public:
  X11Keyboard();
  ~X11Keyboard() override;
  X11Keyboard(const X11Keyboard&) = delete;
  X11Keyboard& operator=(const X11Keyboard&) = delete;

  bool is_down(Key key) override;
  size_t send(std::span<const KeyEvent> events) override;
  bool can_send() override;

 private:
  std::mutex mutex_;
  Display* display_ = nullptr;
  bool has_xtest_ = false;
};

}  // namespace platform::linux_backend
