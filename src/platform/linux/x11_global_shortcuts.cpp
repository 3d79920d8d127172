// Global shortcut grabs through GDK's own X display connection, so the events arrive on the main
// loop with the windows' events and no second connection or thread is needed.
#include "platform/linux/x11_global_shortcuts.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <array>

#include "platform/linux/accelerator.h"

// Xlib defines Status as a macro, which would hide util::Status below.
#undef Status

namespace platform::linux_backend {
namespace {

// The lock modifiers a user may have on; a grab is made for each combination so they do not matter.
constexpr std::array<unsigned, 4> kLockVariants = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// The modifiers that tell shortcuts apart. Masking an event's state with these drops Caps Lock,
// Num Lock and mouse button bits: Ctrl with Num Lock on arrives as 0x14 and is compared as 0x4.
constexpr unsigned kRelevant = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

Display* x_display() {
  GdkDisplay* display = gdk_display_get_default();
  // Null also when GDK runs on another backend such as Wayland, where there is no Xlib display to
  // fetch.
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return gdk_x11_display_get_xdisplay(display);
}

// Builds the mask from the same four bits as kRelevant, so on_key can compare for equality:
// Ctrl+Alt becomes 0x4 | 0x8 = 0xC.
unsigned x_modifiers(unsigned modifiers) {
  unsigned mask = 0;
  if (modifiers & kShift) mask |= ShiftMask;
  if (modifiers & kControl) mask |= ControlMask;
  if (modifiers & kAlt) mask |= Mod1Mask;
  if (modifiers & kSuper) mask |= Mod4Mask;
  return mask;
}

GdkFilterReturn shortcut_filter(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* event = static_cast<XEvent*>(native);
  if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
  // The grabs are made on the root window with owner_events False, so their events name the root;
  // keys typed into the program's own windows pass on to GDK.
  if (event->xkey.window != DefaultRootWindow(event->xkey.display)) return GDK_FILTER_CONTINUE;
  auto* self = static_cast<X11GlobalShortcuts*>(data);
  return self->on_key(static_cast<unsigned>(event->type), event->xkey.keycode, event->xkey.state) ? GDK_FILTER_REMOVE
                                                                                                  : GDK_FILTER_CONTINUE;
}

}  // namespace

X11GlobalShortcuts::~X11GlobalShortcuts() {
  Display* display = x_display();
  if (display) {
    Window root = DefaultRootWindow(display);
    for (const auto& [text, grab] : grabs_)
      for (unsigned lock : kLockVariants)
        XUngrabKey(display, static_cast<int>(grab.keycode), grab.modifiers | lock, root);
    XFlush(display);
  }
  // The filter holds a raw pointer to this object, so it must not outlive it.
  if (filter_installed_) gdk_window_remove_filter(nullptr, shortcut_filter, this);
}

bool X11GlobalShortcuts::ensure_filter() {
  if (filter_installed_) return true;
  Display* display = x_display();
  if (!display) return false;
  Bool supported = False;
  // Without detectable auto-repeat a held key sends release and press pairs, and each pair would
  // reach the handler as a new keystroke. With it only the presses repeat, and on_key swallows
  // those while the key is down.
  XkbSetDetectableAutoRepeat(display, True, &supported);
  gdk_window_add_filter(nullptr, shortcut_filter, this);
  filter_installed_ = true;
  return true;
}

bool X11GlobalShortcuts::on_key(unsigned type, unsigned keycode, unsigned state) {
  for (auto& [text, grab] : grabs_) {
    if (grab.keycode != keycode) continue;
    if (type == KeyPress) {
      // The match is exact, so a press of Ctrl+Shift+K does not trigger Ctrl+K; the loop goes on,
      // since another entry may use the same key.
      if ((state & kRelevant) != grab.modifiers) continue;
      if (grab.down) return true;  // an auto-repeated press
      // Set before the handler runs, so that repeats delivered from a nested main loop are still
      // recognised.
      grab.down = true;
      // The name and handler are copied because the handler may unregister this shortcut, which
      // destroys the map entry both references point into. For the same reason the loop returns
      // right after the call.
      std::string shortcut = text;
      Handler handler = grab.handler;
      if (handler) handler(shortcut, true);
      return true;
    }
    // The release is the one of the key that was pressed, whatever modifiers were let go first.
    if (!grab.down) continue;
    grab.down = false;
    std::string shortcut = text;
    Handler handler = grab.handler;
    if (handler) handler(shortcut, false);
    return true;
  }
  return false;
}

util::Status X11GlobalShortcuts::register_shortcut(const std::string& text, Handler handler) {
  auto accelerator = parse_accelerator(text);
  if (!accelerator) return util::error(accelerator.error());
  if (grabs_.contains(text)) return util::error("The shortcut " + text + " is already registered.");
  Display* display = x_display();
  if (!display || !ensure_filter()) return util::error("Global shortcuts need an X11 display.");
  KeySym keysym = XStringToKeysym(accelerator->keysym.c_str());
  KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
  if (keycode == 0) return util::error("This keyboard has no key for the shortcut " + text + ".");
  unsigned modifiers = x_modifiers(accelerator->modifiers);
  // Different texts can resolve to the same key and modifiers, which the map's text key does not
  // catch. X lets one client repeat its own grab, so without this check both would register,
  // on_key would serve only the first, and unregistering either would drop the grab of both.
  for (const auto& [other, grab] : grabs_)
    if (grab.keycode == keycode && grab.modifiers == modifiers)
      return util::error("The shortcut " + text + " is already registered as " + other + ".");

  GdkDisplay* gdk = gdk_display_get_default();
  Window root = DefaultRootWindow(display);
  // XGrabKey reports a conflict not by its return value but through a later BadAccess error. The
  // trap collects that error, and XSync makes the server process the requests for all lock
  // variants before the trap is popped.
  gdk_x11_display_error_trap_push(gdk);
  for (unsigned lock : kLockVariants)
    XGrabKey(display, keycode, modifiers | lock, root, False, GrabModeAsync, GrabModeAsync);
  XSync(display, False);
  if (gdk_x11_display_error_trap_pop(gdk) != 0) {
    // Another program holds it: take back whatever variants were granted.
    gdk_x11_display_error_trap_push(gdk);
    for (unsigned lock : kLockVariants) XUngrabKey(display, keycode, modifiers | lock, root);
    XSync(display, False);
    gdk_x11_display_error_trap_pop_ignored(gdk);
    return util::error("The shortcut " + text + " is already in use by another application.");
  }
  // Stored only once every variant is granted, so each entry in grabs_ stands for a complete set
  // of grabs that unregistering or destruction must release.
  grabs_[text] = Grab{keycode, modifiers, std::move(handler), false};
  return {};
}

util::Status X11GlobalShortcuts::unregister_shortcut(const std::string& text) {
  auto it = grabs_.find(text);
  if (it == grabs_.end()) return util::error("The shortcut " + text + " is not registered.");
  if (Display* display = x_display()) {
    Window root = DefaultRootWindow(display);
    for (unsigned lock : kLockVariants)
      XUngrabKey(display, static_cast<int>(it->second.keycode), it->second.modifiers | lock, root);
    // The ungrabs wait in Xlib's output buffer; flushing frees the key for other programs now.
    XFlush(display);
  }
  // Comes last because the ungrabs above read the key and modifiers through the iterator.
  grabs_.erase(it);
  return {};
}

}  // namespace platform::linux_backend
