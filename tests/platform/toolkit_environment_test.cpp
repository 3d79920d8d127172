// The toolkit variables are set only where the user set none, and only the ones set here are kept
// from the programs the user starts through us.
#include "platform/linux/toolkit_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace platform::linux_backend {
namespace {

bool holds(const std::vector<std::string>& environment, const std::string& entry) {
  return std::find(environment.begin(), environment.end(), entry) != environment.end();
}

TEST(ToolkitEnvironment, TheUsersValuesWinAndOnlyOursAreKeptFromOtherPrograms) {
  for (const auto& v : toolkit_variables()) unsetenv(v.name);
  setenv("GDK_GL", "always", 1);  // the user's own choice

  apply_toolkit_environment();

  EXPECT_STREQ(std::getenv("GDK_GL"), "always");
  EXPECT_STREQ(std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE"), "1");
  EXPECT_NE(std::getenv("WEBKIT_WEB_RENDER_DEVICE_FILE"), nullptr);

  const std::vector<std::string> passed_on = environment_for_other_programs({
      "HOME=/home/ana",
      "GDK_GL=always",
      "WEBKIT_DISABLE_COMPOSITING_MODE=1",
      "WEBKIT_DISABLE_DMABUF_RENDERER=1",
      "WEBKIT_DISABLE_COMPOSITING_MODE_EXTRA=1",
      "NO_EQUALS_SIGN",
  });
  EXPECT_EQ(passed_on, (std::vector<std::string>{"HOME=/home/ana", "GDK_GL=always",
                                                 "WEBKIT_DISABLE_COMPOSITING_MODE_EXTRA=1", "NO_EQUALS_SIGN"}));
  EXPECT_FALSE(holds(toolkit_variables_set_here(), "GDK_GL"));
}

}  // namespace
}  // namespace platform::linux_backend
