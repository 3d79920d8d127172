// The command bridge's message as a page posts it. An accepted message's arguments are the posted
// bytes themselves, nothing but blanks follows its object (a NUL byte included), a name shown in an
// error stays a short prefix, and an error text sent back is a JSON string that reads back as that text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/linux/bridge_message.h"
#include "records/json.h"
#include "util/utf8.h"

using namespace platform::linux_backend;

namespace {
[[noreturn]] void fail_property(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto message = parse_bridge_message(text)) {
    if (message->args_json != "{}" && text.find(message->args_json) == std::string_view::npos)
      fail_property("the arguments are not the posted bytes");
    const std::size_t last = text.find_last_not_of(" \t\n\r");
    if (last == std::string_view::npos || text[last] != '}') fail_property("something follows the message's object");
    if (shown_id(message->cmd).size() > 64 + 3) fail_property("a shown name is more than a short prefix");
  }
  auto reply = json::parse(bridge_reply(platform::CommandAnswer{false, std::string(text)}));
  if (!reply || reply->kind() != json::Kind::object) fail_property("an error reply is not a JSON object");
  const json::Value* error = reply->find("error");
  if (!error || error->kind() != json::Kind::string) fail_property("an error reply has no error text");
  if (util::utf8::is_valid(text) && error->as_string() != text) fail_property("the error text changed on its way");
  return 0;
}
