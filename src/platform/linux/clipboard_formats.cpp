// What other programs put on the clipboard is read here, byte by byte and without trust: a
// uri-list may hold any bytes, UTF-16 may be cut or hold lone surrogates, and a PNG header may be
// short. Every reader gives a usable value for any input.
#include "platform/linux/clipboard_formats.h"

#include <cctype>

namespace platform::linux_backend {
namespace {

// Makes one pass and never rescans its output, so "%2541" becomes "%41", not "A". A "%" without
// two hex digits after it is copied as it stands.
std::string percent_decode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Gives a digit's value or -1; OR with 0x20 folds upper case to lower, so 'F' (0x46) becomes
    // 'f' (0x66) and yields 15.
    auto hex = [](char c) {
      return c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
    };
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += char(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Does not check `cp`: callers must pass no surrogate and nothing above 0x10FFFF. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6)), out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12)), out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18)), out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
  }
}

// Reads four bytes without a bounds check, so the caller must ensure `at + 3` is inside `b`. The
// uint8_t casts stop bytes from 0x80 up from sign-extending over the higher ones.
uint32_t be32(const std::string& b, size_t at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) | (uint32_t(uint8_t(b[at + 2])) << 8) |
         uint32_t(uint8_t(b[at + 3]));
}

}  // namespace

std::string percent_encode_path(std::string_view path) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because isalnum is undefined for negative values and `c >> 4` indexes `digits`; the
  // bytes C3 A9 become "%C3%A9".
  for (unsigned char c : path) {
    if (isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

std::vector<std::string> paths_of_uri_list(std::string_view list) {
  std::vector<std::string> paths;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    std::string_view line = list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Moved on before the checks below, so that a `continue` cannot repeat the same line.
    start = end == std::string_view::npos ? list.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#' || !line.starts_with("file://")) continue;
    line.remove_prefix(7);
    size_t slash = line.find('/');  // skip an authority ("file://host/path")
    if (slash == std::string_view::npos) continue;
    // Decoded only after the authority is cut off, so an encoded "%2F" is not mistaken for the
    // slash that starts the path.
    paths.push_back(percent_decode(line.substr(slash)));
  }
  return paths;
}

std::string html_as_utf8(const std::string& bytes) {
  if (bytes.size() < 2) return bytes;
  bool le = uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE;
  bool be = uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF;
  if (!le && !be) return bytes;
  std::string out;
  // Starts after the byte-order mark; an odd last byte is dropped.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    uint32_t u =
        le ? uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8) : (uint8_t(bytes[i]) << 8) | uint8_t(bytes[i + 1]);
    // A high surrogate needs a whole unit after it: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // U+1F600. If that unit is no low surrogate, it is left for the next round.
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
      uint32_t lo = le ? uint8_t(bytes[i + 2]) | (uint8_t(bytes[i + 3]) << 8)
                       : (uint8_t(bytes[i + 2]) << 8) | uint8_t(bytes[i + 3]);
      if (lo >= 0xDC00 && lo < 0xE000) {
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        i += 2;
        continue;
      }
    }
    append_utf8(out, u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
  }
  while (!out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

std::string latin1_to_utf8(const std::string& bytes) {
  std::string out;
  // Latin-1 byte values equal their code points, so E9 becomes C3 A9.
  for (unsigned char c : bytes) append_utf8(out, c);
  return out;
}

util::Result<ClipboardImage> png_clipboard_image(const std::string& png) {
  // The image is kept as the PNG file it came as; its size comes from the header chunk.
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0)
    return util::error("The clipboard image is not a PNG image.");
  // Width and height are big-endian at offsets 16 and 20; the 24-byte minimum above covers both
  // reads.
  return ClipboardImage{be32(png, 16), be32(png, 20), std::vector<uint8_t>(png.begin(), png.end())};
}

}  // namespace platform::linux_backend
