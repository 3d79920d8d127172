// Rows are matched by their exact id, as the catalogue's own lookup does.
#include "tools/engine_overrides.h"

namespace tools {

void apply_catalog_rows(engine::ModelCatalog& catalog, const std::vector<CatalogRowOverride>& rows) {
  for (const auto& override_row : rows)
    for (auto& row : catalog.rows)
      if (row.id == override_row.id) row.sha256 = override_row.sha256, row.bytes = override_row.bytes;
}

engine::DownloadSettings single_source_download(engine::DownloadSettings settings, const std::string& prefix) {
  settings.mirror_prefix = settings.upstream_prefix = prefix;
  return settings;
}

}  // namespace tools
