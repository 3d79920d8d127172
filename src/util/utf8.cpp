// UTF-8 checks and white-space trimming. Decoding follows RFC 3629 strictly so that a checked text
// can be handed to a parser that refuses anything else.
#include "util/utf8.h"

namespace util::utf8 {
namespace {

// Decodes one sequence at a time, and the checks and trimming are built on that. A length of 0 is
// the only failure signal, so callers test it before using the code point or stepping on. Trimming
// walks forward from the front, then backward from the end, and returns a view into the caller's
// text.
struct Decoded {
  char32_t code = 0;
  std::size_t length = 0;  // 0: not a well-formed sequence
};

Decoded decode(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t code = 0;
  char32_t minimum = 0;
  // C0 and C1 could only begin overlong forms, and F5 upwards only values above U+10FFFF, so
  // neither is taken as a lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return {};
  }
  if (text.size() - pos < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return {};
    code = (code << 6) | (next & 0x3F);
  }
  // The minimum catches overlong forms the lead byte lets through: E0 80 80 decodes to 0, below
  // 0x800.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

// Start of the sequence that ends just before `end`, or end - 1 when no well-formed one does.
std::size_t previous_start(std::string_view text, std::size_t end) {
  // `end` must be above 0, or this wraps around.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  // For "a" followed by a stray 80, the walk reaches "a", whose length 1 is not 2, so the stray
  // byte alone is returned and trimming stops there.
  return decode(text, start).length == end - start ? start : end - 1;
}

}  // namespace

std::size_t sequence_length(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  return decode(text, pos).length;
}

bool is_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_valid(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = sequence_length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string_view trim_whitespace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded d = decode(text, begin);
    if (d.length == 0 || !is_whitespace(d.code)) break;
    begin += d.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = previous_start(text, end);
    const Decoded d = decode(text, start);
    if (d.length != end - start || !is_whitespace(d.code)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace util::utf8
