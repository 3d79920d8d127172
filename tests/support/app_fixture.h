// An App over the fake platform with private folders under a temporary directory, and engine
// settings of its own that a test may change.
#pragma once

#include <memory>

#include "config/app_context.h"
#include "engine/calibration.h"
#include "engine/hardware_probe.h"
#include "engine/model_catalog.h"
#include "engine/model_download.h"
#include "platform/fake/fake_services.h"
#include "shell/app.h"
#include "support/temp_dir.h"

namespace testing_support {

struct AppFixture : platform::fake::FakeServices {
  TempDir temp;
  config::AppContext context = config::generate_context(config::embedded_asset_table());
  engine::ModelCatalog catalog = engine::builtin_model_catalog();
  engine::HardwareProbe probe;
  engine::DownloadSettings download =
      engine::production_download_settings(context.hosts.download, context.hosts.support_email);
  engine::CalibrationSettings calibration;
  shell::SharedState state{microphone};
  shell::Runtime runtime{1, 2};
  shell::App app{services(), {catalog, probe, download, calibration}, context, state, runtime};

  AppFixture() {
    folders.local = temp.path() / "local";
    folders.roaming = temp.path() / "roaming";
    folders.home_dir = temp.path() / "home";
  }
  std::filesystem::path data_dir() const { return *folders.local / "Parlune"; }
};

}  // namespace testing_support
