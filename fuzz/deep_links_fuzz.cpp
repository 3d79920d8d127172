// Launch arguments as any program that starts us may pass them (the input, split at NUL bytes; the
// first is the program path). Every link taken is a plain URL of the scheme within the bound, and
// the pages' JSON form reads back as exactly those links.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/deep_links.h"
#include "records/json.h"

using namespace platform::linux_backend;

namespace {

[[noreturn]] void fail_property(const char* what, const std::string& link) {
  std::fprintf(stderr, "%s: %s\n", what, link.c_str());
  std::abort();
}

bool is_plain_link(const std::string& link) {
  if (link.size() > kMaxDeepLinkBytes || link.size() < 8) return false;
  for (std::size_t i = 0; i < 7; ++i)
    if ((link[i] | 0x20) != "parlune"[i]) return false;
  if (link[7] != ':') return false;
  for (char c : link)
    if (c <= ' ' || c > '~') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = bytes.find('\0', start);
    args.emplace_back(bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  auto links = deep_link_urls(args, "parlune");
  for (const auto& link : links)
    if (!is_plain_link(link)) fail_property("a link that is not a plain URL of the scheme was taken", link);

  const std::string text = deep_links_json(links);
  if (links.empty()) {
    if (text != "null") fail_property("no links are not null", text);
    return 0;
  }
  auto back = json::read_text<std::vector<std::string>>(text);
  if (!back || *back != links) fail_property("the pages would read other links than were taken", text);
  return 0;
}
