// The three speed tiers and their models: "benchmark.json" in the application local data folder,
// tied to the hardware fingerprint. A missing, stale or unreadable file reads as the class defaults;
// the older form without `withinBudget` is converted when read. The file is written whole (temporary
// file and rename), and a factor that is not finite is refused, never written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "engine/engine_context.h"
#include "records/engine_records.h"
#include "records/tier_cache.h"
#include "util/result.h"

namespace engine {

enum class Tier { fast, medium, slow };

float tier_budget(Tier tier);  // 1, 2, 4
std::string default_tier_model(records::PerformanceClass cls, Tier tier);

records::PerformanceClass detect_performance_class(const EngineContext& ctx);
// The application local data folder (created) joined with "benchmark.json".
util::Result<std::filesystem::path> benchmark_cache_path(const EngineContext& ctx);

records::RunnableTiers default_tiers(records::PerformanceClass cls, const std::string& fingerprint);
records::RunnableTiers upgrade_legacy_tiers(const records::LegacyRunnableTiers& legacy);

struct TierPrediction {
  std::string medium_model;
  records::PerformanceClass cls;
  float base = 0;  // the predicted factor of a model of cost 1
  std::optional<std::filesystem::path> models_dir;
};
records::TierAssignment assign_tier(Tier tier, const TierPrediction& in);

// The stored set of this machine (a tier whose model file was deleted since reads as not
// downloaded), else the class defaults.
util::Result<records::RunnableTiers> runnable_tiers(const EngineContext& ctx);
util::Result<records::RunnableTiers> finalize_calibration(const EngineContext& ctx, float measured_medium_rtf,
                                                          const std::string& medium_model_id);
util::Status write_runnable_tiers(const EngineContext& ctx, const records::RunnableTiers& tiers);
util::Status rerun_benchmark(const EngineContext& ctx);

}  // namespace engine
