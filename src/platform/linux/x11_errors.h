// X errors on this backend's own display connections (a clipboard requestor that went away, a
// focus window destroyed while walked) are expected and ignored; errors on any other connection
// go to whichever handler was there before. Xlib's handler is process-wide and GDK sets its own,
// which ends the program, so the filter is put back in front before each batch of requests.
#pragma once

typedef struct _XDisplay Display;

namespace platform::linux_backend {

// Marks `display` as one whose errors are ignored. Until forget_x11_connection.
void adopt_x11_connection(Display* display);
void forget_x11_connection(Display* display);
// Puts the filter in front of the current handler when something replaced it. Any thread.
void ensure_x11_error_filter();

}  // namespace platform::linux_backend
