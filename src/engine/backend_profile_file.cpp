// Nothing of the profile is kept in memory: every load reads the file again, so a profile written
// by a transcription's GPU fallback is seen by the very next status or transcription.
#include "engine/backend_profile_file.h"

#include <cmath>
#include <ctime>

#include "engine/engine_homes.h"
#include "util/atomic_file.h"
#include "util/utf8.h"

namespace engine {
namespace fs = std::filesystem;

util::Result<fs::path> backend_profile_path(const EngineContext& ctx) {
  auto dir = app_local_data_dir(ctx.folders, ctx.identifier);
  if (!dir) return util::error(dir.error());
  std::error_code ec;
  fs::create_directories(*dir, ec);
  if (ec) return util::error(ec.message());
  return *dir / "backend-profile.json";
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

std::optional<records::BackendBenchmarkCache> load_backend_profile(const EngineContext& ctx) {
  auto path = backend_profile_path(ctx);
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
  using namespace std::chrono;
  auto since = at.time_since_epoch();
  auto secs = floor<seconds>(since);
  auto nanos = duration_cast<nanoseconds>(since - secs).count();
  std::time_t t = static_cast<std::time_t>(secs.count());
  std::tm tm{};
  if (!gmtime_r(&t, &tm) || tm.tm_year + 1900 < 0 || tm.tm_year + 1900 > 9999)
    return std::to_string(secs.count() < 0 ? 0 : secs.count());
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string out = text;
  if (nanos > 0) {
    char fraction[32];
    std::snprintf(fraction, sizeof fraction, ".%09lld", static_cast<long long>(nanos));
    std::string f = fraction;
    while (f.back() == '0') f.pop_back();
    out += f;
  }
  return out + "Z";
}

std::string now_rfc3339(const platform::Clock& clock) { return format_rfc3339(clock.now()); }

}  // namespace engine
