// The pages' origin test that guards the command bridge and navigation: only the exact origin of the
// application's own scheme passes, never a look-alike host, port or the deep-link scheme.
#include "platform/linux/app_scheme.h"

#include <gtest/gtest.h>

namespace platform::linux_backend {
namespace {

TEST(AppOrigin, AcceptsOnlyTheApplicationsOwnOrigin) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"parlune-app://localhost/index.html", true},
      {"parlune-app://localhost/", true},
      {"parlune-app://localhost", true},
      {"parlune-app://localhost/assets/main.js?x=1", true},
      {"parlune-app://localhost.evil.example/index.html", false},
      {"parlune-app://localhost:8080/index.html", false},
      {"parlune-app://localhostx/", false},
      {"parlune-app://other/index.html", false},
      {"parlune://localhost/index.html", false},
      {"https://localhost/index.html", false},
      {"about:blank", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& [uri, expected] : cases) EXPECT_EQ(is_app_origin(uri), expected) << (uri ? uri : "null");
}

TEST(AppOrigin, PageUrlOfADefinition) {
  EXPECT_EQ(app_page_url("index.html"), "parlune-app://localhost/index.html");
  EXPECT_EQ(app_page_url("/index.html"), "parlune-app://localhost/index.html");
  EXPECT_EQ(app_page_url(""), "parlune-app://localhost/");
}

}  // namespace
}  // namespace platform::linux_backend
