// An App over the fake platform with private folders under a temporary directory.
#pragma once

#include <memory>

#include "config/app_context.h"
#include "platform/fake/fake_platform.h"
#include "shell/app.h"
#include "support/temp_dir.h"

namespace testing_support {

struct AppFixture {
  TempDir temp;
  platform::fake::FakeEnvironment env;
  platform::fake::FakeFolders folders;
  platform::fake::FakeClock clock;
  platform::fake::FakeDesktop desktop;
  config::AppContext context = config::generate_context(config::embedded_asset_table());
  shell::SharedState state;
  shell::Runtime runtime{1, 2};
  shell::ServiceRegistry more;  // fakes of further services, provided by each test
  shell::App app{shell::Services{env, folders, clock, desktop, &more}, context, state, runtime};

  AppFixture() {
    folders.local = temp.path() / "local";
    folders.roaming = temp.path() / "roaming";
    folders.home_dir = temp.path() / "home";
  }
  std::filesystem::path data_dir() const { return *folders.local / "Parlune"; }
};

}  // namespace testing_support
