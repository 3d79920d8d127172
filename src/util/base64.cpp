// Decoding walks the text in groups of four; only the final group may carry padding, and its
// unused low bits must be zero so that every byte string has exactly one accepted text.
#include "util/base64.h"

#include <array>
#include <cstdint>

namespace util {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_table() {
  std::array<std::int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto kTable = make_table();

Error invalid_symbol(unsigned char byte, std::size_t offset) {
  return error("Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".");
}

Error invalid_last_symbol(unsigned char byte, std::size_t offset) {
  return error("Invalid last symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".");
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t n = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) | std::uint8_t(bytes[i + 2]);
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t n = std::uint8_t(bytes[i]) << 16;
    if (rest == 2) n |= std::uint8_t(bytes[i + 1]) << 8;
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

Result<std::string> base64_decode(std::string_view text) {
  // Symbols are checked before the length, so a stray byte is reported where it stands.
  std::size_t padding_at = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '=') {
      if (padding_at == text.size()) padding_at = i;
      continue;
    }
    if (kTable[byte] < 0) return invalid_symbol(byte, i);
    if (padding_at != text.size()) return invalid_symbol(static_cast<unsigned char>('='), padding_at);
  }
  std::size_t symbols = padding_at;
  std::size_t pad = text.size() - padding_at;
  // A lone symbol in the last group cannot carry a whole byte, padded or not.
  if (symbols % 4 == 1) return error("Invalid input length: " + std::to_string(symbols));
  if (pad != (4 - symbols % 4) % 4) return error("Invalid padding");

  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t n = 0;
    int symbols = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      if (c == '=') break;
      n |= std::uint32_t(kTable[static_cast<unsigned char>(c)]) << (18 - 6 * k);
      ++symbols;
    }
    out += static_cast<char>(n >> 16);
    if (symbols >= 3) out += static_cast<char>((n >> 8) & 0xFF);
    if (symbols == 4) out += static_cast<char>(n & 0xFF);
    if (symbols < 4) {
      std::uint32_t unused = symbols == 2 ? (n & 0xFFFF) : (n & 0xFF);
      if (unused != 0) {
        std::size_t last = i + symbols - 1;
        return invalid_last_symbol(static_cast<unsigned char>(text[last]), last);
      }
    }
  }
  return out;
}

}  // namespace util
