// UTF-8 decoding here is strict (no overlongs, no surrogates, nothing above U+10FFFF), so a text
// that passes is_valid_utf8 can be handed to the pages as it is.
#include "util/text.h"

#include <cstdint>
#include <optional>

namespace util {
namespace {

struct Decoded {
  char32_t c;
  std::size_t length;
};

std::optional<Decoded> decode_at(std::string_view s, std::size_t i) {
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return Decoded{b0, 1};
  std::size_t n;
  char32_t c, min;
  if ((b0 & 0xE0) == 0xC0) n = 2, c = b0 & 0x1F, min = 0x80;
  else if ((b0 & 0xF0) == 0xE0) n = 3, c = b0 & 0x0F, min = 0x800;
  else if ((b0 & 0xF8) == 0xF0) n = 4, c = b0 & 0x07, min = 0x10000;
  else return std::nullopt;
  if (i + n > s.size()) return std::nullopt;
  for (std::size_t k = 1; k < n; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return Decoded{c, n};
}

// Length of the code point that ends at `end` (exclusive), or 0 when the bytes there are not one.
std::size_t length_before(std::string_view s, std::size_t end) {
  for (std::size_t n = 1; n <= 4 && n <= end; ++n) {
    auto d = decode_at(s, end - n);
    if (d && d->length == n) return n;
  }
  return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto d = decode_at(text, i);
    if (!d) return false;
    i += d->length;
  }
  return true;
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end) {
    auto d = decode_at(text, begin);
    if (!d || !is_unicode_white_space(d->c)) break;
    begin += d->length;
  }
  while (end > begin) {
    std::size_t n = length_before(text, end);
    if (n == 0 || !is_unicode_white_space(decode_at(text, end - n)->c)) break;
    end -= n;
  }
  return text.substr(begin, end - begin);
}

}  // namespace util
