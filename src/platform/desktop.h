// The desktop shell as the core sees it once it runs: the two windows by label, events to the pages,
// the main thread and the exit. Every call is made on the main thread unless it says otherwise.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

// A rectangle of a window's content in its logical (page) pixels.
struct RegionRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const RegionRect&) const = default;
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  // Window operations on a window by label; a missing window is skipped, failures are ignored.
  virtual bool has_window(std::string_view label) = 0;
  virtual void show(std::string_view label) = 0;
  virtual void unminimize(std::string_view label) = 0;
  virtual void focus(std::string_view label) = 0;
  virtual void hide(std::string_view label) = 0;

  // The parts of a window that take the pointer and are drawn; everything else lets clicks through
  // to the window below. No region makes the whole window solid again. Backends without shaped
  // windows ignore it.
  virtual void set_pointer_region(std::string_view /*label*/,
                                  const std::optional<std::vector<RegionRect>>& /*region*/) {}

  // Sends an event with a compact JSON payload to one window, or to all windows when `target` is
  // empty. Returns false when it could not be delivered. Any thread.
  virtual bool emit(std::string_view event, std::string_view target, std::string_view payload_json) = 0;

  // Runs `task` on the main thread, soon. Any thread.
  virtual void post_to_main(std::function<void()> task) = 0;

  // Ends the event loop and the process with `code`.
  virtual void exit(int code) = 0;
};

}  // namespace platform
