// _NET_ACTIVE_WINDOW is read from the root window on every call (no caching: the user may switch
// windows at any time); window managers without it leave the input focus as the answer.
#include "platform/linux/x11_active_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/linux/x11_errors.h"

namespace platform::linux_backend {

namespace {

Window net_active_window(Display* display) {
  Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
  if (active == None) return None;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  Window window = None;
  if (XGetWindowProperty(display, DefaultRootWindow(display), active, 0, 1, False, XA_WINDOW, &type, &format, &items,
                         &after, &data) == Success &&
      data && type == XA_WINDOW && format == 32 && items == 1)
    window = *reinterpret_cast<Window*>(data);
  if (data) XFree(data);
  return window;
}

// The focus window's ancestor that is a child of the root.
Window focus_toplevel(Display* display) {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == None || focus == PointerRoot) return None;
  Window root = DefaultRootWindow(display);
  for (Window w = focus;;) {
    Window root_return = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, w, &root_return, &parent, &children, &count)) return None;
    if (children) XFree(children);
    if (parent == root || parent == None) return w == root ? None : w;
    w = parent;
  }
}

}  // namespace

X11ActiveWindow::X11ActiveWindow() {
  display_ = XOpenDisplay(nullptr);
  if (display_) adopt_x11_connection(display_);
}

X11ActiveWindow::~X11ActiveWindow() {
  if (!display_) return;
  forget_x11_connection(display_);
  XCloseDisplay(display_);
}

WindowHandle X11ActiveWindow::foreground() {
  std::lock_guard lock(mutex_);
  if (!display_) return 0;
  Window window = net_active_window(display_);
  if (window == None) window = focus_toplevel(display_);
  return window;
}

}  // namespace platform::linux_backend
