// The engine's settings objects as the commands use them: the model catalogue, the hardware probe,
// the download sources and timings, and the calibration run limit. The program uses the built-in
// ones; tests and tools pass their own.
#pragma once

#include "config/app_context.h"
#include "engine/calibration.h"
#include "engine/hardware_probe.h"
#include "engine/model_catalog.h"
#include "engine/model_download.h"

namespace shell {

struct EngineSettings {
  const engine::ModelCatalog& catalog;
  engine::HardwareProbe& probe;
  const engine::DownloadSettings& download;
  const engine::CalibrationSettings& calibration;
};

// The program's own settings: the built-in catalogue, the process-wide probe, downloads from the
// context's hosts and the default calibration limit.
class BuiltinEngineSettings {
 public:
  explicit BuiltinEngineSettings(const config::AppContext& context)
      : download_(engine::production_download_settings(context.hosts.download, context.hosts.support_email)) {}

  EngineSettings settings() {
    return {engine::builtin_model_catalog(), engine::process_hardware_probe(), download_, calibration_};
  }

 private:
  engine::DownloadSettings download_;
  engine::CalibrationSettings calibration_;
};

}  // namespace shell
