// The system clipboard as the paste and copy commands see it. Every call opens and closes its own
// access and fails with a descriptive text; a failed read means "this form is not there".
// Writes replace the whole clipboard and ask clipboard managers to keep the contents out of their
// history.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace platform {

// An image as the clipboard layer delivers it; `bytes` is opaque to the core and written back as is.
struct ClipboardImage {
  uint64_t width = 0;
  uint64_t height = 0;
  std::vector<uint8_t> bytes;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // File paths in the clipboard's order, each as the file system spells it (bytes, maybe not UTF-8).
  virtual util::Result<std::vector<std::string>> read_files() = 0;
  virtual util::Result<std::string> read_text() = 0;
  virtual util::Result<std::string> read_html() = 0;
  virtual util::Result<ClipboardImage> read_image() = 0;

  virtual util::Status write_text(std::string_view text) = 0;
  // HTML with `text` as the plain-text alternative.
  virtual util::Status write_html(std::string_view html, std::string_view text) = 0;
  virtual util::Status write_files(const std::vector<std::string>& paths) = 0;
  virtual util::Status write_image(const ClipboardImage& image) = 0;
};

}  // namespace platform
