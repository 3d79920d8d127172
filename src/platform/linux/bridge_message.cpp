// The bridge's wire form. The message is first validated by the JSON lexer; the member scan below
// may then rely on well-formed text and only has to find where each top-level value ends, and it
// goes on to the end of the message, past the NUL byte at which the lexer stops.
#include "platform/linux/bridge_message.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace platform::linux_backend {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skip_blanks(std::string_view text, std::size_t& at) {
  while (at < text.size() && is_blank(text[at])) ++at;
}

void skip_string(std::string_view text, std::size_t& at) {
  ++at;  // opening quote
  while (at < text.size() && text[at] != '"') at += text[at] == '\\' ? 2 : 1;
  ++at;  // closing quote
}

// Moves past one value of well-formed JSON text.
void skip_value(std::string_view text, std::size_t& at) {
  if (text[at] == '"') return skip_string(text, at);
  if (text[at] == '{' || text[at] == '[') {
    int depth = 0;
    do {
      char c = text[at];
      if (c == '"') {
        skip_string(text, at);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') --depth;
      ++at;
    } while (depth > 0 && at < text.size());
    return;
  }
  while (at < text.size() && !is_blank(text[at]) && text[at] != ',' && text[at] != '}' && text[at] != ']') ++at;
}

std::optional<std::string> string_value(std::string_view literal) {
  auto value = nlohmann::json::parse(literal, nullptr, false);
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

// Length of the valid UTF-8 sequence starting at `at`, or 0.
std::size_t utf8_sequence(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  std::size_t length;
  std::uint32_t code;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF) return 0;
  return length;
}

constexpr std::size_t kShownIdBytes = 64;

// Whole mebibytes, as the interface writes sizes: the size rounded up and the limit down, so that the
// two always differ.
std::string megabytes(std::size_t bytes, bool round_up) {
  return std::to_string((bytes + (round_up ? (1u << 20) - 1 : 0)) >> 20) + " MB";
}

}  // namespace

std::string oversized_message_text(std::size_t size, std::size_t limit) {
  return "This request is too large for Parlune (" + megabytes(size, true) + "; a request may carry at most " +
         megabytes(limit, false) + ", enough for a two-hour recording).";
}

std::string shown_id(std::string_view id) {
  if (id.size() <= kShownIdBytes) return std::string(id);
  std::size_t cut = 0;
  while (cut < id.size()) {
    std::size_t length = utf8_sequence(id, cut);
    if (length == 0) length = 1;  // shown as U+FFFD by the reply's writer
    if (cut + length > kShownIdBytes) break;
    cut += length;
  }
  return std::string(id.substr(0, cut)) + "...";
}

util::Result<BridgeMessage> parse_bridge_message(std::string_view text) {
  const auto refused = util::error("The command message is not a JSON object with a command name.");
  if (!nlohmann::json::accept(text)) return refused;
  std::size_t at = 0;
  skip_blanks(text, at);
  if (at >= text.size() || text[at] != '{') return refused;
  ++at;
  std::optional<std::string> cmd;
  std::optional<std::string_view> args;
  std::optional<std::string> raw;
  for (;;) {
    skip_blanks(text, at);
    if (text[at] == '}') break;
    if (text[at] == ',') {
      ++at;
      continue;
    }
    std::size_t key_start = at;
    skip_string(text, at);
    auto key = string_value(text.substr(key_start, at - key_start));
    skip_blanks(text, at);
    ++at;  // ':'
    skip_blanks(text, at);
    std::size_t value_start = at;
    skip_value(text, at);
    std::string_view value = text.substr(value_start, at - value_start);
    if (!key) return refused;
    if (*key == "cmd") {
      if (cmd) return refused;
      cmd = string_value(value);
      if (!cmd) return refused;
    } else if (*key == "args") {
      if (args) return refused;
      args = value;
    } else if (*key == "raw") {
      if (raw) return refused;
      raw = string_value(value);
      if (!raw) return refused;
    }
  }
  // The lexer takes a NUL byte for the end of the text; whatever follows the object is refused here.
  skip_blanks(text, ++at);
  if (at != text.size()) return refused;
  if (!cmd || (args && raw)) return refused;
  BridgeMessage message;
  message.cmd = std::move(*cmd);
  if (raw) {
    message.args_json = std::move(*raw);
    message.bytes_payload = true;
  } else {
    message.args_json = args ? std::string(*args) : "{}";
  }
  return message;
}

std::string json_string(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    std::size_t length = utf8_sequence(text, at);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++at;
      continue;
    }
    if (length > 1) {
      out.append(text.substr(at, length));
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
    at += length;
  }
  return out + "\"";
}

std::string bridge_reply(const platform::CommandAnswer& answer) {
  if (answer.ok) return "{\"ok\":true,\"value\":" + (answer.text.empty() ? std::string("null") : answer.text) + "}";
  return "{\"ok\":false,\"error\":" + json_string(answer.text) + "}";
}

}  // namespace platform::linux_backend
