// Which launch arguments are links of the application's scheme. A link comes from any program that
// starts us, so anything but a plain URL text of our own scheme is left out.
#include "platform/linux/deep_links.h"

#include <gtest/gtest.h>

namespace platform::linux_backend {
namespace {

TEST(DeepLinks, TakesOnlyPlainUrlsOfTheScheme) {
  const std::string longest = "parlune://" + std::string(kMaxDeepLinkBytes - 10, 'a');
  const std::vector<std::pair<std::string, bool>> cases = {
      {"parlune://open", true},
      {"parlune:open?x=%20y#frag", true},
      {"PARLUNE://open", true},  // a scheme's letter case does not matter
      {"parlune:", true},
      {longest, true},
      {longest + "a", false},
      {"parlune-app://localhost/index.html", false},
      {"parlun://open", false},
      {"xparlune://open", false},
      {"parlune", false},
      {"--autostart", false},
      {"/home/u/parlune:notes.txt", false},
      {"parlune://two words", false},
      {"parlune://line\nbreak", false},
      {"parlune://tab\there", false},
      {"parlune://del\x7f", false},
      {"parlune://caf\xc3\xa9", false},  // outside ASCII a URL is percent-encoded
      {std::string("parlune://nul\0x", 15), false},
      {"", false},
  };
  for (const auto& [arg, expected] : cases) {
    auto links = deep_link_urls({"/usr/bin/parlune", arg}, "parlune");
    EXPECT_EQ(links.size(), expected ? 1u : 0u) << arg;
  }
}

TEST(DeepLinks, KeepsOrderAndSkipsTheProgramPath) {
  EXPECT_EQ(deep_link_urls({"parlune://as-program-path", "a", "parlune://1", "--autostart", "parlune://2"}, "parlune"),
            (std::vector<std::string>{"parlune://1", "parlune://2"}));
  EXPECT_TRUE(deep_link_urls({}, "parlune").empty());
  EXPECT_TRUE(deep_link_urls({"/p", "parlune://x"}, "").empty());
}

TEST(DeepLinks, JsonFormForThePages) {
  EXPECT_EQ(deep_links_json({}), "null");
  EXPECT_EQ(deep_links_json({"parlune://a?q=\"x\"", "parlune://b"}), R"(["parlune://a?q=\"x\"","parlune://b"])");
}

}  // namespace
}  // namespace platform::linux_backend
