// Global shortcuts on X11: a passive key grab on the root window for each lock-modifier variant
// (Caps Lock, Num Lock), with detectable auto-repeat so a held key gives one press and one release.
// Lives on the GTK main thread and reads key events through a GDK event filter; every grab is
// released when the shortcut is unregistered or the object goes away.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "util/result.h"

namespace platform::linux_backend {

class X11GlobalShortcuts {
 public:
  // `pressed` is true for the press, false for the release.
  using Handler = std::function<void(const std::string& shortcut, bool pressed)>;

  X11GlobalShortcuts() = default;
  ~X11GlobalShortcuts();
  X11GlobalShortcuts(const X11GlobalShortcuts&) = delete;
  X11GlobalShortcuts& operator=(const X11GlobalShortcuts&) = delete;

  // Fails for an unreadable text, a key this keyboard lacks, a shortcut registered already, or one
  // that another program holds.
  util::Status register_shortcut(const std::string& text, Handler handler);
  util::Status unregister_shortcut(const std::string& text);
  bool is_registered(const std::string& text) const { return grabs_.contains(text); }

  // Called by the event filter with a key event on the root window; true when it was a shortcut's.
  bool on_key(unsigned type, unsigned keycode, unsigned state);

 private:
  struct Grab {
    unsigned keycode = 0;
    unsigned modifiers = 0;  // X modifier mask
    Handler handler;
    bool down = false;
  };

  bool ensure_filter();

  std::map<std::string, Grab> grabs_;
  bool filter_installed_ = false;
};

}  // namespace platform::linux_backend
