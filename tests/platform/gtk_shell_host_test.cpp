// The GTK shell host on a private Xvfb: once its loop has ended, the program still shuts down for a
// while (restoring the clipboard, joining its threads), and a launch during that time must start a
// fresh instance rather than be handed to this one, which will never read it.
#include "platform/linux/gtk_shell_host.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "config/app_context.h"
#include "platform/linux/single_instance.h"
#include "support/private_display.h"
#include "support/temp_dir.h"

namespace {

using platform::linux_backend::SingleInstance;

TEST(GtkShellHost, ALaunchAfterTheLoopEndedStartsAFreshInstance) {
  testing_support::PrivateDisplay xvfb;
  ASSERT_FALSE(xvfb.name().empty()) << "Xvfb did not start";
  testing_support::TempDir home;
  setenv("DISPLAY", xvfb.name().c_str(), 1);
  setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home.path() / "cache").c_str(), 1);

  platform::linux_backend::GtkShellHost host;
  ASSERT_TRUE(host.claim_single_instance({"parlune"}));
  platform::ShellHooks hooks;
  hooks.setup = [&host] {
    host.exit(0);
    return util::Status{};
  };
  ASSERT_TRUE(host.build(config::AppContext{}, std::move(hooks)));
  EXPECT_EQ(host.run_loop(), 0);

  // The host is still alive, as it is while the program shuts down.
  auto claim = SingleInstance::claim(home.path(), platform::linux_backend::LaunchMessage{{"parlune", "again"}, "/"});
  EXPECT_EQ(claim.role, SingleInstance::Role::primary);
}

}  // namespace
