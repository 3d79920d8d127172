// "backend-profile.json": which engine build transcriptions use on this machine, tied to the
// hardware fingerprint so a profile from other hardware is ignored. Written indented, to a
// temporary file renamed into place, so a reader never meets half a profile.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "engine/engine_context.h"
#include "records/backend_profile.h"
#include "util/result.h"

namespace engine {

// The application local data folder joined with "backend-profile.json"; the folder is created.
util::Result<std::filesystem::path> backend_profile_path(const EngineContext& ctx);
// A factor that is not finite is refused; the stored profile then stays as it was.
util::Status write_backend_profile(const EngineContext& ctx, records::BackendKind backend, std::optional<float> cpu_rtf,
                                   std::optional<float> gpu_rtf, const std::string& message);
// The profile of this machine, or nothing (no file, unreadable, other fingerprint). Creates nothing.
std::optional<records::BackendBenchmarkCache> load_backend_profile(const EngineContext& ctx);
// UTC, RFC 3339: date "T" time, the fraction only when not zero (trailing zeros dropped), "Z".
std::string now_rfc3339(const platform::Clock& clock);
std::string format_rfc3339(std::chrono::system_clock::time_point at);

}  // namespace engine
