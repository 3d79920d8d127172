// The error filter: a set of adopted connections and the handler that was installed before ours.
#include "platform/linux/x11_errors.h"

#include <X11/Xlib.h>

#include <mutex>
#include <set>

namespace platform::linux_backend {

namespace {

using Handler = int (*)(Display*, XErrorEvent*);

std::mutex filter_mutex;
std::set<Display*> adopted;
Handler previous = nullptr;

int filter(Display* display, XErrorEvent* error) {
  Handler forward = nullptr;
  {
    std::lock_guard lock(filter_mutex);
    // A hit ends here, so Xlib carries on after errors on adopted connections.
    if (adopted.count(display)) return 0;
    // The handler is copied under the lock but called after it is released, so it may itself adopt
    // or forget a connection without deadlocking on this non-recursive mutex.
    forward = previous;
  }
  return forward ? forward(display, error) : 0;
}

}  // namespace

void init_x11_for_threads() {
  XInitThreads();
  install_x11_error_filter();
}

void adopt_x11_connection(Display* display) {
  std::lock_guard lock(filter_mutex);
  adopted.insert(display);
}

void forget_x11_connection(Display* display) {
  std::lock_guard lock(filter_mutex);
  adopted.erase(display);
}

void install_x11_error_filter() {
  std::lock_guard lock(filter_mutex);
  Handler current = XSetErrorHandler(filter);
  // When the filter is already in place, XSetErrorHandler returns filter itself; storing that
  // would make it forward to itself without end.
  if (current != filter) previous = current;
}

}  // namespace platform::linux_backend
