// What the test programs change in the engine's settings: tests have only small generated models
// and serve them from a loopback server of their own. Shared by parlune-invoke and parlune-loopback.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model_catalog.h"
#include "engine/model_download.h"

namespace tools {

struct CatalogRowOverride {
  std::string id;
  std::string sha256;  // lower-case hexadecimal
  std::uint64_t bytes = 0;
};

// The named rows take the given digest and size; other rows stay as built.
void apply_catalog_rows(engine::ModelCatalog& catalog, const std::vector<CatalogRowOverride>& rows);

// Both model sources become `prefix` (ending in "/"); timings and the support address stay.
engine::DownloadSettings single_source_download(engine::DownloadSettings settings, const std::string& prefix);

}  // namespace tools
