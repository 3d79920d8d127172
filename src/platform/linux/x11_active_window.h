// The window in front: the window manager's _NET_ACTIVE_WINDOW, else the input focus walked up to
// its top-level window. A display connection of its own; 0 without a display or a window.
#pragma once

#include <mutex>

#include "platform/active_window.h"

typedef struct _XDisplay Display;

namespace platform::linux_backend {

class X11ActiveWindow : public ActiveWindow {
 public:
  X11ActiveWindow();
  ~X11ActiveWindow() override;
  X11ActiveWindow(const X11ActiveWindow&) = delete;
  X11ActiveWindow& operator=(const X11ActiveWindow&) = delete;

  WindowHandle foreground() override;

 private:
  std::mutex mutex_;
  Display* display_ = nullptr;
};

}  // namespace platform::linux_backend
