// Everything the engine's operations read from the application: environment, folders, clock, the
// model catalogue, the hardware probe and the few settings that appear in messages. Built by the
// command handlers from the application handle; tests build it from fakes.
#pragma once

#include <functional>
#include <string>

#include "engine/hardware_probe.h"
#include "engine/model_catalog.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/known_folders.h"

namespace engine {

struct EngineContext {
  const platform::Environment& env;
  const platform::KnownFolders& folders;
  const platform::Clock& clock;
  const ModelCatalog& catalog;
  HardwareProbe& hardware;
  ProbeInputs probe;          // adapter facts, GPU cache file, version
  std::string identifier;     // the application identifier: the local data folder's name
  std::string site_url;       // the maker's web site, named in the reinstall advice
  std::string support_email;  // named in the import checksum message
  // True once the program is quitting: engine runs and import copies end early. Empty: never.
  std::function<bool()> quitting;
};

}  // namespace engine
