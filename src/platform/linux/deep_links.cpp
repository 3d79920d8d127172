/*
 * Picks the deep links out of a launch's arguments and writes them as JSON for the pages. One
 * filter checks length, scheme and characters; what passes is kept unchanged, duplicates included.
 */
#include "platform/linux/deep_links.h"

#include "records/json.h"

namespace platform::linux_backend {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_link_of(std::string_view arg, std::string_view scheme) {
  // The size test must precede the index, since an argument no longer than the scheme has no
  // character there.
  if (scheme.empty() || arg.size() <= scheme.size() || arg.size() > kMaxDeepLinkBytes || arg[scheme.size()] != ':')
    return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (ascii_lower(arg[i]) != ascii_lower(scheme[i])) return false;
  // Bytes above ASCII fail whether char is signed or not.
  for (char c : arg)
    if (c <= ' ' || c > '~') return false;
  return true;
}

}  // namespace

std::vector<std::string> deep_link_urls(const std::vector<std::string>& args, std::string_view scheme) {
  std::vector<std::string> links;
  for (std::size_t i = 1; i < args.size(); ++i)
    if (is_link_of(args[i], scheme)) links.push_back(args[i]);
  return links;
}

std::string deep_links_json(const std::vector<std::string>& links) {
  if (links.empty()) return "null";
  json::Writer w(json::Layout::compact);
  w.begin_array();
  for (const auto& link : links) w.string(link);
  w.end_array();
  return w.take();
}

}  // namespace platform::linux_backend
