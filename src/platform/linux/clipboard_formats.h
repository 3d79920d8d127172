// The clipboard's data forms as other programs offer them and as this program offers its own:
// text/uri-list file lists, HTML that may come as UTF-16 with a byte-order mark, Latin-1 text, and
// PNG images whose size is read from the header chunk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/clipboard.h"
#include "util/result.h"

namespace platform::linux_backend {

// A path as a file URI's path: everything but unreserved characters and "/" percent-encoded.
std::string percent_encode_path(std::string_view path);
// Local file paths of a text/uri-list ("file://" URIs, with or without a host), percent-decoded;
// other URIs and comments are left out.
std::vector<std::string> paths_of_uri_list(std::string_view list);
// HTML as UTF-8: UTF-16 with a byte-order mark is converted (a lone surrogate becomes U+FFFD and
// trailing NULs are dropped); anything else is passed on as it is.
std::string html_as_utf8(const std::string& bytes);
std::string latin1_to_utf8(const std::string& bytes);
// The image of a PNG file, or a failure when the bytes do not begin like one.
util::Result<ClipboardImage> png_clipboard_image(const std::string& png);

}  // namespace platform::linux_backend
