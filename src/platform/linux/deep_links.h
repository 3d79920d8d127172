// The deep-link facility: which launch arguments are links of the application's scheme, in the
// form the pages receive them. A link comes from outside (any program may start us with one), so
// only a plain URL text is taken; the pages get it as a JSON string, never as script.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_backend {

// The event the pages hear when a launch brings links; its payload is the list of links.
inline constexpr const char* kDeepLinkEvent = "shell://deep-link";
inline constexpr std::size_t kMaxDeepLinkBytes = 4096;

// The arguments after the program path that are links of `scheme`: the scheme (letter case
// ignored), ":", then only printable ASCII without blanks (a URL's own characters; anything else
// arrives percent-encoded), at most kMaxDeepLinkBytes in all. In their order.
std::vector<std::string> deep_link_urls(const std::vector<std::string>& args, std::string_view scheme);

// The links as a compact JSON array, or null when there are none.
std::string deep_links_json(const std::vector<std::string>& links);

}  // namespace platform::linux_backend
