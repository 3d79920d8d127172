// In-memory clipboard for tests: one of files, text (with optional HTML) or an image, forms that
// can be made to fail, and a record of every write.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard.h"

namespace platform::fake {

// Keeps each clipboard form in an optional field that reads copy out and writes replace. Every
// write first passes begin_write(), which either refuses it or counts it and empties all forms, so
// nothing from an earlier write is left beside the new content. A test that fills the fields or
// calls set_text() does not change the write count.
class FakeClipboard : public platform::Clipboard {
 public:
  std::optional<std::vector<std::string>> files;
  std::optional<std::string> text;
  std::optional<std::string> html;
  std::optional<ClipboardImage> image;
  // Reads then return the same error as for an absent form, even when the field is filled.
  bool fail_reads = false;
  std::optional<std::string> fail_writes;  // the error text every write returns
  int writes = 0;

  void clear() {
    files.reset();
    text.reset();
    html.reset();
    image.reset();
  }
  void set_text(std::string value) {
    clear();
    text = std::move(value);
  }

  util::Result<std::vector<std::string>> read_files() override {
    if (fail_reads || !files) return util::error("no file list on the clipboard");
    return *files;
  }
  util::Result<std::string> read_text() override {
    if (fail_reads || !text) return util::error("no text on the clipboard");
    return *text;
  }
  util::Result<std::string> read_html() override {
    if (fail_reads || !html) return util::error("no HTML on the clipboard");
    return *html;
  }
  util::Result<ClipboardImage> read_image() override {
    if (fail_reads || !image) return util::error("no image on the clipboard");
    return *image;
  }

  util::Status write_text(std::string_view value) override {
    if (auto failed = begin_write()) return *failed;
    text = std::string(value);
    return {};
  }
  // Fills two forms at once: afterwards read_text() returns the alternative and read_html() the
  // HTML.
  util::Status write_html(std::string_view html_value, std::string_view alternative) override {
    if (auto failed = begin_write()) return *failed;
    text = std::string(alternative);
    html = std::string(html_value);
    return {};
  }
  util::Status write_files(const std::vector<std::string>& paths) override {
    if (auto failed = begin_write()) return *failed;
    files = paths;
    return {};
  }
  util::Status write_image(const ClipboardImage& value) override {
    if (auto failed = begin_write()) return *failed;
    image = value;
    return {};
  }

 private:
  // Returns nothing when the write may go on, else the status the caller must pass back. A refusal
  // comes before the count and the clearing, so the old contents and `writes` stay unchanged.
  std::optional<util::Status> begin_write() {
    if (fail_writes) return util::Status(util::error(*fail_writes));
    ++writes;
    clear();
    return std::nullopt;
  }
};

}  // namespace platform::fake
