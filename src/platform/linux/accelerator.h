// Shortcut texts ("CommandOrControl+Shift+Space") read into an X11 key and modifier set. Pure: the
// X11 backend turns the key name into a key code. Control stands for the primary modifier here.
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace platform::linux_backend {

enum Modifier : unsigned { kShift = 1, kControl = 2, kAlt = 4, kSuper = 8 };

struct Accelerator {
  unsigned modifiers = 0;  // Modifier bits
  std::string keysym;      // an X keysym name: "space", "a", "F8", "Return", "Up"
};

// Fails for an empty text, an unknown part, no key or more than one key.
util::Result<Accelerator> parse_accelerator(std::string_view text);

}  // namespace platform::linux_backend
