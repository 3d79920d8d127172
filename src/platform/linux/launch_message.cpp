// Wire form of a forwarded launch, all numbers 32-bit little-endian:
//   "PLN1", body length | argument count, then per argument its length and bytes | folder length
//   and bytes. Texts hold no NUL byte (argv and paths cannot), at least the program path is present.
#include "platform/linux/launch_message.h"

namespace platform::linux_backend {
namespace {

constexpr std::string_view kMagic = "PLN1";

void put_u32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool take_u32(std::string_view& in, std::uint32_t& value) {
  if (in.size() < 4) return false;
  value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(4);
  return true;
}

bool take_text(std::string_view& in, std::string& text) {
  std::uint32_t size = 0;
  if (!take_u32(in, size) || size > kMaxLaunchText || size > in.size()) return false;
  text.assign(in.substr(0, size));
  in.remove_prefix(size);
  return text.find('\0') == std::string::npos;
}

bool put_text(std::string& out, const std::string& text) {
  if (text.size() > kMaxLaunchText || text.find('\0') != std::string::npos) return false;
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  out += text;
  return true;
}

}  // namespace

util::Result<std::string> encode_launch(const LaunchMessage& launch) {
  const auto too_large = util::error("The launch is too large to forward.");
  if (launch.args.empty() || launch.args.size() > kMaxLaunchArgs) return too_large;
  std::string body;
  put_u32(body, static_cast<std::uint32_t>(launch.args.size()));
  for (const auto& arg : launch.args)
    if (!put_text(body, arg)) return too_large;
  if (!put_text(body, launch.cwd) || body.size() > kMaxLaunchBody) return too_large;
  std::string out(kMagic);
  put_u32(out, static_cast<std::uint32_t>(body.size()));
  return out + body;
}

util::Result<std::uint32_t> decode_launch_header(std::string_view header) {
  if (header.size() != kLaunchHeaderSize || header.substr(0, 4) != kMagic)
    return util::error("not a launch message");
  header.remove_prefix(4);
  std::uint32_t size = 0;
  take_u32(header, size);
  if (size > kMaxLaunchBody) return util::error("launch message too large");
  return size;
}

util::Result<LaunchMessage> decode_launch_body(std::string_view body) {
  const auto refused = util::error("malformed launch message");
  std::uint32_t count = 0;
  if (!take_u32(body, count) || count == 0 || count > kMaxLaunchArgs) return refused;
  // Each argument needs at least its length field: refuse a count the body cannot hold before
  // reserving anything.
  if (count > body.size() / 4) return refused;
  LaunchMessage launch;
  launch.args.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string arg;
    if (!take_text(body, arg)) return refused;
    launch.args.push_back(std::move(arg));
  }
  if (!take_text(body, launch.cwd) || !body.empty()) return refused;
  return launch;
}

}  // namespace platform::linux_backend
