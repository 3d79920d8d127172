// Nothing of the profile is kept in memory: every load reads the file again, so a profile written
// by a transcription's GPU fallback is seen by the very next status or transcription.
#include "engine/backend_profile_file.h"

#include <cmath>

#include "engine/engine_homes.h"
#include "util/atomic_file.h"
#include "util/rfc3339.h"
#include "util/utf8.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

util::Result<fs::path> profile_file(const EngineContext& ctx) {
  auto dir = app_local_data_dir(ctx.folders, ctx.identifier);
  if (!dir) return util::error(dir.error());
  return *dir / "backend-profile.json";
}

}  // namespace

util::Result<fs::path> backend_profile_path(const EngineContext& ctx) {
  auto path = profile_file(ctx);
  if (!path) return path;
  std::error_code ec;
  fs::create_directories(path->parent_path(), ec);
  if (ec) return util::error(ec.message());
  return path;
}

util::Status write_backend_profile(const EngineContext& ctx, records::BackendKind backend, std::optional<float> cpu_rtf,
                                   std::optional<float> gpu_rtf, const std::string& message) {
  // A measurement that is not a number is a failed measurement, not one to keep as "none".
  if ((cpu_rtf && !std::isfinite(*cpu_rtf)) || (gpu_rtf && !std::isfinite(*gpu_rtf)))
    return util::error("Refusing to store a real-time factor that is not a finite number.");
  records::BackendBenchmarkCache record;
  record.schema_version = 2;
  record.fingerprint = ctx.hardware.fingerprint(ctx.probe);
  record.backend = backend;
  record.checked_at = now_rfc3339(ctx.clock);
  record.cpu_rtf = cpu_rtf;
  record.gpu_rtf = gpu_rtf;
  record.message = message;
  auto path = backend_profile_path(ctx);
  if (!path) return util::error(path.error());
  return util::write_file_atomically(*path, json::write_indented(record));
}

// A status or a transcription only reads: a missing folder is simply no profile.
std::optional<records::BackendBenchmarkCache> load_backend_profile(const EngineContext& ctx) {
  auto path = profile_file(ctx);
  if (!path) return std::nullopt;
  auto text = util::read_whole_file(*path);
  if (!text || !util::utf8::is_valid(*text)) return std::nullopt;
  auto record = records::deserialize_backend_benchmark_cache(*text);
  if (!record || record->fingerprint != ctx.hardware.fingerprint(ctx.probe)) return std::nullopt;
  // Older forms are accepted as they are; the adapter list is refreshed first, as before.
  if (record->schema_version != 2) (void)ctx.hardware.detect_gpus(ctx.probe);
  return std::move(*record);
}

std::string format_rfc3339(std::chrono::system_clock::time_point at) {
  // Outside the calendar's years the Unix seconds stand in (0 before 1970).
  if (auto text = util::format_rfc3339(at)) return *text;
  auto secs = std::chrono::floor<std::chrono::seconds>(at.time_since_epoch()).count();
  return std::to_string(secs < 0 ? 0 : secs);
}

std::string now_rfc3339(const platform::Clock& clock) { return format_rfc3339(clock.now()); }

}  // namespace engine
