// The window in front: the one that receives the next keystroke. 0 means no window.
#pragma once

#include <cstdint>

namespace platform {

using WindowHandle = uint64_t;

class ActiveWindow {
 public:
  virtual ~ActiveWindow() = default;
  virtual WindowHandle foreground() = 0;
};

}  // namespace platform
