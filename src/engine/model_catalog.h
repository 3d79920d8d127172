// The built-in catalogue of the seven GGML models, and what makes a file on disk a usable model of
// one of them (regular file, size floor of three fifths of the published size, GGML magic). Tests
// pass catalogues of their own, since only small generated models exist on test machines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace engine {

struct ModelCatalogRow {
  std::string id;
  std::string label;
  std::string use_case;
  std::string speed;
  std::string quality;
  std::string size_label;
  std::string notes;
  std::string sha256;  // of the published file, lower-case hexadecimal
  std::uint64_t bytes = 0;
};

struct ModelCatalog {
  std::vector<ModelCatalogRow> rows;  // always walked in this order
  // Exact, case-sensitive id match; nullptr when none.
  const ModelCatalogRow* find(std::string_view id) const;
};

const ModelCatalog& builtin_model_catalog();

inline constexpr std::uint32_t kGgmlMagic = 0x67676D6C;

float model_cost_factor(std::string_view id);
// Whole MiB rounded up below 1 GiB ("282 MB"), else GiB with one decimal ("1.8 GB").
std::string format_model_size(std::uint64_t bytes);
std::uint64_t model_size_floor(const ModelCatalogRow& row);
std::string model_file_name(std::string_view id);  // "ggml-{id}.bin"
// The stem without one leading "ggml-" ("ggml-" alone gives the empty id).
std::string model_id_from_file_stem(std::string_view stem);
// Success, or the text of the first failed check.
util::Status inspect_model_file(const ModelCatalog& catalog, std::string_view id, const std::filesystem::path& path);

}  // namespace engine
