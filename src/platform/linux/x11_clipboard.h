// The X11 CLIPBOARD selection, served from a thread and display connection of its own: no read or
// write ever runs an event loop on the caller's thread, so callers may hold locks. What this
// process offers lives here; when the object is destroyed (the program quits) the contents are
// handed to a clipboard manager if one runs, since an X11 selection ends with its owner.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/clipboard.h"

namespace platform::linux_backend {

// Bounds of an incremental read, so that a slow or endless owner cannot hold a dictation.
struct X11ClipboardLimits {
  std::chrono::milliseconds incremental_deadline{5000};
  std::size_t max_bytes = std::size_t(256) << 20;
};

class X11Clipboard : public Clipboard {
 public:
  explicit X11Clipboard(X11ClipboardLimits limits = {});
  ~X11Clipboard() override;
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  util::Result<std::vector<std::string>> read_files() override;
  util::Result<std::string> read_text() override;
  util::Result<std::string> read_html() override;
  util::Result<ClipboardImage> read_image() override;

  util::Status write_text(std::string_view text) override;
  util::Status write_html(std::string_view html, std::string_view text) override;
  util::Status write_files(const std::vector<std::string>& paths) override;
  util::Status write_image(const ClipboardImage& image) override;

  struct Worker;

 private:
  std::unique_ptr<Worker> worker_;
};

}  // namespace platform::linux_backend
