// Bytes from another program (engine output, probe output) read as UTF-8 text: every ill-formed
// sequence becomes U+FFFD, so the result is always valid UTF-8 and safe to put in JSON or a message.
#pragma once

#include <string>
#include <string_view>

namespace util {

std::string utf8_lossy(std::string_view bytes);

}  // namespace util
