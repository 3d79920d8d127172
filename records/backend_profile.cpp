// Turning a probed video-controller entry into an adapter. The entry comes from another program's
// output, so every member is checked by kind and range and an unusable entry is simply dropped.
#include "records/backend_profile.h"

#include "util/utf8.h"

namespace records {

std::optional<GpuInfo> gpu_info_from_wmi_entry(const json::Value& entry) {
  const json::Value* name = entry.find("Name");
  if (!name || name->kind() != json::Kind::string) return std::nullopt;
  const std::string_view trimmed = util::utf8::trim_whitespace(name->as_string());
  if (trimmed.empty()) return std::nullopt;
  GpuInfo gpu{std::string(trimmed), std::nullopt};
  const json::Value* ram = entry.find("AdapterRAM");
  if (ram && ram->kind() == json::Kind::integer) {
    const std::optional<std::uint64_t> bytes = ram->as_integer().to_u64();
    if (bytes && *bytes > 0) gpu.vram_bytes = bytes;
  }
  return gpu;
}

}  // namespace records
