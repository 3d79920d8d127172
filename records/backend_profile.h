// The engine's hardware cache files: "backend-profile.json" (which engine build runs here, written
// indented) and "gpu-probe.json" (the graphics adapters found, written compact), and the turning of
// one probed video-controller entry into a `GpuInfo`. Reading either file fails as a whole; the
// engine then treats it as missing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "records/engine_records.h"
#include "records/json.h"

namespace records {

enum class BackendKind { cpu, vulkan, metal };

constexpr std::array<std::string_view, 3> json_names(BackendKind) { return {"cpu", "vulkan", "metal"}; }

struct BackendBenchmarkCache {
  std::uint32_t schema_version = 2;  // every file written carries 2; a file without it reads as 1
  std::string fingerprint;
  BackendKind backend = BackendKind::cpu;
  std::string checked_at;
  std::optional<float> cpu_rtf;
  std::optional<float> gpu_rtf;  // older files call it vulkanRtf
  std::string message;

  static constexpr std::string_view json_name = "BackendBenchmarkCache";
  static constexpr auto json_fields = std::tuple{
      json::field(&BackendBenchmarkCache::schema_version, "schemaVersion").defaults_to(1),
      json::field(&BackendBenchmarkCache::fingerprint, "fingerprint"),
      json::field(&BackendBenchmarkCache::backend, "backend"),
      json::field(&BackendBenchmarkCache::checked_at, "checkedAt"),
      json::field(&BackendBenchmarkCache::cpu_rtf, "cpuRtf"),
      json::field(&BackendBenchmarkCache::gpu_rtf, "gpuRtf").also_reads("vulkanRtf"),
      json::field(&BackendBenchmarkCache::message, "message"),
  };
  bool operator==(const BackendBenchmarkCache&) const = default;
};

// "gpu-probe.json". Its last key is in snake case, unlike every other record.
struct CacheFile {
  std::string key;  // application version and operating-system build the list was probed on
  std::vector<GpuInfo> gpus;
  std::uint64_t probed_at = 0;  // Unix seconds

  static constexpr std::string_view json_name = "CacheFile";
  static constexpr auto json_fields = std::tuple{
      json::field(&CacheFile::key, "key"),
      json::field(&CacheFile::gpus, "gpus"),
      json::field(&CacheFile::probed_at, "probed_at").defaults_to(0),
  };
  bool operator==(const CacheFile&) const = default;
};

inline util::Result<BackendBenchmarkCache> deserialize_backend_benchmark_cache(std::string_view bytes) {
  return json::read_text<BackendBenchmarkCache>(bytes);
}
inline util::Result<CacheFile> deserialize_gpu_probe_cache(std::string_view bytes) {
  return json::read_text<CacheFile>(bytes);
}

// One element of the probed video-controller list ({"Name": ..., "AdapterRAM": ...}): the adapter
// with its trimmed name, or nothing when the element has no usable name. A memory size counts only
// as a positive JSON integer.
std::optional<GpuInfo> gpu_info_from_wmi_entry(const json::Value& entry);

}  // namespace records
