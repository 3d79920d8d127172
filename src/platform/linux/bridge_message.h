// The command bridge's wire form between page and shell, free of GTK so it can be tested alone.
// The page posts {"cmd": "<name>", "args": {...}} as JSON text (or {"cmd": ..., "raw": "<text>"} for a
// byte payload); the shell replies {"ok":true,"value":<JSON>} or {"ok":false,"error":"<text>"}.
#pragma once

#include <string>
#include <string_view>

#include "platform/command_call.h"
#include "util/result.h"

namespace platform::linux_backend {

struct BridgeMessage {
  std::string cmd;
  std::string args_json;  // the "args" member's own text, byte for byte; "{}" when absent
  bool bytes_payload = false;
};

// Reads a posted message. The arguments keep their original text (key order, repeated keys), so
// the command layer's reader judges them exactly as they were sent.
util::Result<BridgeMessage> parse_bridge_message(std::string_view text);

// The reply text for an answer; an empty success value is written as null.
std::string bridge_reply(const platform::CommandAnswer& answer);

// `text` as a JSON string literal with its quotes; invalid UTF-8 bytes become U+FFFD.
std::string json_string(std::string_view text);

}  // namespace platform::linux_backend
