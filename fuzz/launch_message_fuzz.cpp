// The single-instance launch message as a running instance receives it from any local process of
// the same user. A body that is accepted is exactly what encoding its launch writes: nothing in it
// is ignored or read two ways.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/linux/launch_message.h"

using namespace platform::linux_backend;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() < kLaunchHeaderSize) return 0;
  auto length = decode_launch_header(bytes.substr(0, kLaunchHeaderSize));
  if (!length) return 0;
  const std::string_view body = bytes.substr(kLaunchHeaderSize);
  auto launch = decode_launch_body(body.substr(0, *length));
  if (!launch) return 0;
  auto encoded = encode_launch(*launch);
  if (!encoded || encoded->substr(kLaunchHeaderSize) != body.substr(0, *length)) {
    std::fprintf(stderr, "an accepted launch does not encode back to its body\n");
    std::abort();
  }
  return 0;
}
