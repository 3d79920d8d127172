// What a second launch hands to the running instance over the single-instance socket: its argument
// list and working folder. The receiver trusts nothing: sizes are bounded and checked before any
// allocation, and a message that does not add up exactly is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace platform::linux_backend {

struct LaunchMessage {
  std::vector<std::string> args;  // program path first
  std::string cwd;
};

inline constexpr std::size_t kLaunchHeaderSize = 8;           // magic, then the body's length
inline constexpr std::uint32_t kMaxLaunchBody = 1024 * 1024;  // whole body
inline constexpr std::uint32_t kMaxLaunchArgs = 4096;
inline constexpr std::uint32_t kMaxLaunchText = 64 * 1024;  // one argument or the folder

// Header and body. Fails when the launch does not fit the bounds above.
util::Result<std::string> encode_launch(const LaunchMessage& launch);

// The body's length from a header, checked against the bound.
util::Result<std::uint32_t> decode_launch_header(std::string_view header);

// A body as encode_launch wrote it (without the header).
util::Result<LaunchMessage> decode_launch_body(std::string_view body);

}  // namespace platform::linux_backend
