// Answers of the on-device engine's commands and of the cloud relay. All are written compact with
// every key present (an absent value as null). Only `GpuInfo` is also read, from the GPU probe file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "records/json.h"

namespace records {

// These records hold results for the engine commands and the cloud relay and state how each
// becomes JSON. A caller fills the members and passes the record to the matching serialize
// function, which hands it to `json::write_compact`. The generic record codec there walks
// `json_fields`, so that tuple, not the member list, decides which members appear, under which
// keys and in which order. A member added to a struct but not to its tuple compiles and is missing
// from the output. The enumeration takes a parallel route through `json_names`.
struct ModelCatalogEntry {
  std::string id;
  std::string label;
  std::string use_case;
  std::string speed;
  std::string quality;
  std::string size_label;
  std::string notes;
  bool installed = false;
  bool selected = false;
  std::optional<std::string> path;          // null when not installed
  std::optional<std::uint64_t> size_bytes;  // null when not installed or unreadable

  // Needed together with `json_fields` for a type to match the `Record` concept; without both, the
  // record codec is not chosen. The name is not written to the output and serves only in failure
  // texts of reads.
  static constexpr std::string_view json_name = "ModelCatalogEntry";
  // An entry whose model is not installed ends in `"path":null,"sizeBytes":null`, since neither
  // optional is marked `omitted_when_absent`.
  static constexpr auto json_fields = std::tuple{
      json::field(&ModelCatalogEntry::id, "id"),
      json::field(&ModelCatalogEntry::label, "label"),
      json::field(&ModelCatalogEntry::use_case, "useCase"),
      json::field(&ModelCatalogEntry::speed, "speed"),
      json::field(&ModelCatalogEntry::quality, "quality"),
      json::field(&ModelCatalogEntry::size_label, "sizeLabel"),
      json::field(&ModelCatalogEntry::notes, "notes"),
      json::field(&ModelCatalogEntry::installed, "installed"),
      json::field(&ModelCatalogEntry::selected, "selected"),
      json::field(&ModelCatalogEntry::path, "path"),
      json::field(&ModelCatalogEntry::size_bytes, "sizeBytes"),
  };
};

struct QuirenStatus {
  // Nothing here derives this flag from the paths or ties the two GPU flags below to each other or
  // to `backend`; whoever fills the record must keep them consistent.
  bool ready = false;
  std::optional<std::string> binary_path;
  std::optional<std::string> model_path;
  std::string model_id;
  std::string model_name;
  std::string backend;  // "cpu", "vulkan" or "metal"
  std::string backend_label;
  std::string acceleration_status;
  bool gpu_detected = false;
  bool gpu_backend_available = false;
  std::string message;
  std::string setup_hint;

  static constexpr std::string_view json_name = "QuirenStatus";
  static constexpr auto json_fields = std::tuple{
      json::field(&QuirenStatus::ready, "ready"),
      json::field(&QuirenStatus::binary_path, "binaryPath"),
      json::field(&QuirenStatus::model_path, "modelPath"),
      json::field(&QuirenStatus::model_id, "modelId"),
      json::field(&QuirenStatus::model_name, "modelName"),
      json::field(&QuirenStatus::backend, "backend"),
      json::field(&QuirenStatus::backend_label, "backendLabel"),
      json::field(&QuirenStatus::acceleration_status, "accelerationStatus"),
      json::field(&QuirenStatus::gpu_detected, "gpuDetected"),
      json::field(&QuirenStatus::gpu_backend_available, "gpuBackendAvailable"),
      json::field(&QuirenStatus::message, "message"),
      json::field(&QuirenStatus::setup_hint, "setupHint"),
  };
};

struct LocalTranscriptionResult {
  std::string text;
  // `Codec<U128>` has a write function but no read, so this record can only be written;
  // instantiating `json::read_arg` or `json::read_text` for it would not compile.
  json::U128 duration_ms;
  std::string binary_path;
  std::string model_path;
  std::string backend;
  std::string backend_label;

  static constexpr std::string_view json_name = "LocalTranscriptionResult";
  static constexpr auto json_fields = std::tuple{
      json::field(&LocalTranscriptionResult::text, "text"),
      json::field(&LocalTranscriptionResult::duration_ms, "durationMs"),
      json::field(&LocalTranscriptionResult::binary_path, "binaryPath"),
      json::field(&LocalTranscriptionResult::model_path, "modelPath"),
      json::field(&LocalTranscriptionResult::backend, "backend"),
      json::field(&LocalTranscriptionResult::backend_label, "backendLabel"),
  };
};

// Written only.
enum class PerformanceClass { gpu_high, cpu_strong, cpu_weak };

// The codec indexes this array with the enumerator's numeric value, so the order must match the
// declaration: `cpu_strong` is 1 and gives "cpuStrong". A new enumerator needs its name at the
// same position, or the lookup goes past the end. The parameter only lets argument lookup select
// this overload.
constexpr std::array<std::string_view, 3> json_names(PerformanceClass) { return {"gpuHigh", "cpuStrong", "cpuWeak"}; }

struct SystemProfile {
  std::string platform;
  std::string arch;
  std::uint64_t cpu_cores = 0;
  std::optional<std::uint64_t> memory_total_bytes;
  // With no accelerators this is written as an empty array, not as null.
  std::vector<std::string> accelerators;
  // The initialiser matters because a zeroed value would be `gpu_high`, the first enumerator; a
  // profile left unclassified is written as "cpuWeak".
  PerformanceClass performance_class = PerformanceClass::cpu_weak;
  std::string recommended_model_id;
  std::string recommended_profile;
  std::string reason;

  static constexpr std::string_view json_name = "SystemProfile";
  static constexpr auto json_fields = std::tuple{
      json::field(&SystemProfile::platform, "platform"),
      json::field(&SystemProfile::arch, "arch"),
      json::field(&SystemProfile::cpu_cores, "cpuCores"),
      json::field(&SystemProfile::memory_total_bytes, "memoryTotalBytes"),
      json::field(&SystemProfile::accelerators, "accelerators"),
      json::field(&SystemProfile::performance_class, "performanceClass"),
      json::field(&SystemProfile::recommended_model_id, "recommendedModelId"),
      json::field(&SystemProfile::recommended_profile, "recommendedProfile"),
      json::field(&SystemProfile::reason, "reason"),
  };
};

struct GpuInfo {
  std::string name;
  std::optional<std::uint64_t> vram_bytes;  // absent when the adapter reports no memory size

  static constexpr std::string_view json_name = "GpuInfo";
  // When read from an object, a missing `vramBytes` becomes absent, a missing `name` fails and
  // unknown keys are skipped. A negative or fractional `vramBytes` fails the whole read instead of
  // counting as absent. The codec also takes an array in this field order, but there the optional
  // must be present: `["X", null]` reads, `["X"]` fails for its length.
  static constexpr auto json_fields = std::tuple{
      json::field(&GpuInfo::name, "name"),
      json::field(&GpuInfo::vram_bytes, "vramBytes"),
  };
  // Compares both members; an absent memory size equals only another absent one, so it differs
  // from a size of 0.
  bool operator==(const GpuInfo&) const = default;
};

// The cloud service's reply; the body is passed on as parsed, so its objects come out with their
// keys in ascending order.
struct HttpReply {
  std::uint16_t status = 0;
  // Written as nested JSON, not as a quoted string: status 200 with a one-member body gives
  // `{"status":200,"body":{"a":1}}`.
  json::Value body;

  static constexpr std::string_view json_name = "HttpReply";
  static constexpr auto json_fields = std::tuple{
      json::field(&HttpReply::status, "status"),
      json::field(&HttpReply::body, "body"),
  };
};

inline std::string serialize_model_catalog_entry(const ModelCatalogEntry& e) { return json::write_compact(e); }
inline std::string serialize_quiren_status(const QuirenStatus& s) { return json::write_compact(s); }
inline std::string serialize_local_transcription_result(const LocalTranscriptionResult& r) {
  return json::write_compact(r);
}
inline std::string serialize_system_profile(const SystemProfile& p) { return json::write_compact(p); }
// A bare enumerator becomes a JSON string, so the result includes the quotation marks.
inline std::string serialize_performance_class(PerformanceClass c) { return json::write_compact(c); }
inline std::string serialize_gpu_info(const GpuInfo& g) { return json::write_compact(g); }
inline std::string serialize_http_reply(const HttpReply& r) { return json::write_compact(r); }

}  // namespace records
