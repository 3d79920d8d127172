// Clipboard data from other programs: a text/uri-list, HTML that may be UTF-16 with a byte-order
// mark, Latin-1 text and a PNG image header. The first byte chooses the form. Every path taken
// from a list is absolute and survives our own list form; converted text is valid UTF-8; an image
// is accepted only with a whole PNG header and keeps its bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/linux/clipboard_formats.h"
#include "util/utf8.h"

using namespace platform::linux_backend;

namespace {

[[noreturn]] void fail_property(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

void check_uri_list(const std::string& list) {
  for (const auto& path : paths_of_uri_list(list)) {
    if (path.empty() || path[0] != '/') fail_property("a listed path is not absolute", path);
    auto again = paths_of_uri_list("file://" + percent_encode_path(path) + "\r\n");
    if (again.size() != 1 || again[0] != path) fail_property("a path does not survive our own list form", path);
  }
}

void check_html(const std::string& bytes) {
  const bool utf16 =
      bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
  std::string html = html_as_utf8(bytes);
  if (utf16 && !util::utf8::is_valid(html)) fail_property("UTF-16 HTML became invalid UTF-8", html);
  if (!utf16 && html != bytes) fail_property("HTML without a byte-order mark was changed", html);
}

void check_png(const std::string& bytes) {
  auto image = png_clipboard_image(bytes);
  if (!image) return;
  if (bytes.size() < 24 || std::string(image->bytes.begin(), image->bytes.end()) != bytes)
    fail_property("an image was taken without its whole header or with other bytes", bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      check_uri_list(bytes);
      break;
    case 1:
      check_html(bytes);
      break;
    case 2:
      if (!util::utf8::is_valid(latin1_to_utf8(bytes))) fail_property("Latin-1 became invalid UTF-8", bytes);
      break;
    case 3:
      check_png(bytes);
      break;
  }
  return 0;
}
