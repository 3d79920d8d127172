// X errors on this backend's own display connections (a clipboard requestor that went away, a
// focus window destroyed while walked) are expected and ignored; errors on any other connection
// go to whichever handler was there before. Xlib's handler is one process-wide variable, so it is
// only ever set from the main thread: at start-up, and again once GDK has put its own in place.
#pragma once

typedef struct _XDisplay Display;

namespace platform::linux_backend {

// Initialises Xlib for use from several threads and installs the filter: first thing in main,
// before any connection is opened.
void init_x11_for_threads();

// Marks `display` as one whose errors are ignored. Until forget_x11_connection.
void adopt_x11_connection(Display* display);
void forget_x11_connection(Display* display);
// Puts the filter in front of the current handler when something replaced it. Main thread only,
// while no other thread sets a handler.
void install_x11_error_filter();

}  // namespace platform::linux_backend
