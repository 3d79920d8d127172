// Standard base64 (RFC 4648 alphabet, "=" padding required and canonical). The decoder is strict:
// no white space, no missing or extra padding, no stray bits in the last symbol, and its failure
// texts name the offending byte and offset, since they reach the user after a prefix.
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace util {

std::string base64_encode(std::string_view bytes);
// The decoded bytes, or one of: "Invalid symbol B, offset N.", "Invalid input length: N",
// "Invalid last symbol B, offset N." or "Invalid padding".
Result<std::string> base64_decode(std::string_view text);

}  // namespace util
