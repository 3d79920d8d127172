// The command bridge's wire form between page and shell, free of GTK so it can be tested alone.
// The page posts {"cmd": "<name>", "args": {...}} as JSON text (or {"cmd": ..., "raw": "<text>"} for a
// byte payload); the shell replies {"ok":true,"value":<JSON>} or {"ok":false,"error":"<text>"}.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/command_call.h"
#include "util/result.h"

namespace platform::linux_backend {

// The largest message a page may post, in bytes of its UTF-8 text. The largest that any command
// needs carries a recording: the longest one the program takes, two hours of 16 kHz 16-bit mono
// WAV, in base64, with room for the command's other arguments (a cloud request's fields and
// credentials, the dictionary's prompt terms) and the envelope. Anything larger is refused before
// it is read, so a runaway page cannot make the shell hold many times its size.
inline constexpr std::size_t kLongestRecordingSeconds = 2 * 60 * 60;
inline constexpr std::size_t kLongestRecordingWavBytes = 44 + 2 * 16'000 * kLongestRecordingSeconds;
inline constexpr std::size_t kMaxBridgeMessageBytes = 4 * ((kLongestRecordingWavBytes + 2) / 3) + (1u << 20);

// The refusal of a message of `size` bytes, larger than `limit`.
std::string oversized_message_text(std::size_t size, std::size_t limit);

// How a name or id that a page chose appears in an error text: whole when short, else cut (never
// inside a character) and followed by "...", so a reply never repeats a page's long text.
std::string shown_id(std::string_view id);

struct BridgeMessage {
  std::string cmd;
  std::string args_json;  // the "args" member's own text, byte for byte; "{}" when absent
  bool bytes_payload = false;
};

// Reads a posted message, all of it: a NUL byte is a byte like any other, so text after the closing
// brace is refused whatever it holds. The arguments keep their original text (key order, repeated
// keys), so the command layer's reader judges them exactly as they were sent.
util::Result<BridgeMessage> parse_bridge_message(std::string_view text);

// The reply text for an answer; an empty success value is written as null.
std::string bridge_reply(const platform::CommandAnswer& answer);

// `text` as a JSON string literal with its quotes; invalid UTF-8 bytes become U+FFFD.
std::string json_string(std::string_view text);

}  // namespace platform::linux_backend
