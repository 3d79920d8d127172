// Keys by keysym: each modifier is down when either of its keys is (both Ctrl keys count, as the
// Windows virtual key for Ctrl does). Keystrokes go to whatever window has the input focus.
#include "platform/linux/x11_keyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <vector>

#include "platform/linux/x11_errors.h"

namespace platform::linux_backend {

namespace {

// Order matters: send presses the first keysym, so the left-hand key stands for Ctrl, Alt and
// Shift. A new Key needs a case here, since send calls front() on the result and it must not be
// empty.
std::vector<KeySym> keysyms_of(Key key) {
  switch (key) {
    case Key::Ctrl:
      return {XK_Control_L, XK_Control_R};
    case Key::Alt:
      return {XK_Alt_L, XK_Alt_R};
    case Key::Shift:
      return {XK_Shift_L, XK_Shift_R};
    case Key::SuperLeft:
      return {XK_Super_L};
    case Key::SuperRight:
      return {XK_Super_R};
    case Key::V:
      return {XK_v};
  }
  return {};
}

}  // namespace

X11Keyboard::X11Keyboard() {
  display_ = XOpenDisplay(nullptr);
  if (!display_) return;
  adopt_x11_connection(display_);
  int event_base, error_base, major, minor;
  has_xtest_ = XTestQueryExtension(display_, &event_base, &error_base, &major, &minor);
}

X11Keyboard::~X11Keyboard() {
  if (!display_) return;
  forget_x11_connection(display_);
  XCloseDisplay(display_);
}

bool X11Keyboard::is_down(Key key) {
  std::lock_guard lock(mutex_);
  if (!display_) return false;
  char keys[32];
  XQueryKeymap(display_, keys);
  for (KeySym sym : keysyms_of(key)) {
    KeyCode code = XKeysymToKeycode(display_, sym);
    // XQueryKeymap fills one bit for each of 256 keycodes: keycode 37 is byte 4, bit 5. Code 0
    // means the keyboard has no such key.
    if (code != 0 && (keys[code / 8] & (1 << (code % 8)))) return true;
  }
  return false;
}

bool X11Keyboard::can_send() {
  std::lock_guard lock(mutex_);
  return display_ && has_xtest_;
}

size_t X11Keyboard::send(std::span<const KeyEvent> events) {
  std::lock_guard lock(mutex_);
  if (!display_ || !has_xtest_) return 0;
  size_t sent = 0;
  for (const KeyEvent& event : events) {
    KeyCode code = XKeysymToKeycode(display_, keysyms_of(event.key).front());
    // Stops at the first failure, so the result counts a leading run of events: if the third of
    // four fails, 2 is returned and those two are still delivered.
    if (code == 0 || !XTestFakeKeyEvent(display_, code, event.down ? True : False, CurrentTime)) break;
    ++sent;
  }
  // Sends the buffered events and waits until the server has processed them.
  XSync(display_, False);
  return sent;
}

}  // namespace platform::linux_backend
