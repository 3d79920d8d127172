// Predictions scale one measured factor by the models' relative costs; only the medium tier is
// measured. Nothing is remembered between calls: every command reads or writes the file again.
#include "engine/runnable_tiers.h"

#include <cmath>
#include <system_error>

#include "engine/backend_profile_file.h"
#include "engine/engine_homes.h"
#include "engine/model_catalog.h"
#include "util/atomic_file.h"
#include "util/utf8.h"

namespace engine {
namespace fs = std::filesystem;
using records::PerformanceClass;
using records::RunnableTiers;
using records::TierAssignment;

// Turns one measured speed factor into a full set of three model assignments and keeps that set in
// a file tied to the machine. finalize_calibration reduces the measurement to a cost-1 base, has
// assign_tier scale it for each tier, then stores the set before returning it. runnable_tiers
// reads it back and falls to the class defaults, which it does not write, when the stored
// fingerprint differs. rerun_benchmark deletes the file, so the next read gives defaults until
// another calibration is stored.
float tier_budget(Tier tier) {
  switch (tier) {
    case Tier::fast:
      return 1.0f;
    case Tier::medium:
      return 2.0f;
    default:
      return 4.0f;
  }
}

// Both enums index the table directly, so their declaration order must match the rows and columns.
// For example, cpuStrong with Tier::slow picks row 1, column 2: "large-v3-turbo-q5_0".
std::string default_tier_model(PerformanceClass cls, Tier tier) {
  static const char* const kTable[3][3] = {
      {"small", "large-v3-turbo-q5_0", "large-v3"},  // gpuHigh
      {"base", "small", "large-v3-turbo-q5_0"},      // cpuStrong
      {"tiny", "base", "small"},                     // cpuWeak
  };
  return kTable[static_cast<int>(cls)][static_cast<int>(tier)];
}

// Without facts, the classification still runs, with unknown memory and zero processors.
PerformanceClass detect_performance_class(const EngineContext& ctx) {
  const auto* facts = ctx.probe.facts;
  return performance_class(facts ? facts->total_memory() : std::nullopt, facts ? facts->logical_processors() : 0,
                           ctx.hardware.detect_gpus(ctx.probe));
}

util::Result<fs::path> benchmark_cache_path(const EngineContext& ctx) {
  auto dir = app_local_data_dir(ctx.folders, ctx.identifier);
  if (!dir) return util::error(dir.error());
  std::error_code ec;
  // A folder that already exists is not an error here, so every call can ask for it.
  fs::create_directories(*dir, ec);
  if (ec) return util::error(ec.message());
  return *dir / "benchmark.json";
}

// The factor 0 marks "nothing measured", not a fast model: each tier is a prediction, neither
// downloaded nor within budget. The disk is not consulted, so a model that is present still reads
// as not downloaded.
RunnableTiers default_tiers(PerformanceClass cls, const std::string& fingerprint) {
  auto tier = [&](Tier t) { return TierAssignment{default_tier_model(cls, t), 0.0f, true, false, false}; };
  return RunnableTiers{tier(Tier::fast), tier(Tier::medium), tier(Tier::slow), fingerprint, ""};
}

// The old form has no budget verdict, so a stored tier counts as within budget whatever its
// factor: a fast tier at 1.5 passes although its budget is 1. A tier absent from the old set gets
// a fixed model that does not depend on the performance class, and is not within budget.
RunnableTiers upgrade_legacy_tiers(const records::LegacyRunnableTiers& legacy) {
  auto tier = [](const std::optional<records::LegacyTierAssignment>& old, const char* fallback) {
    if (!old) return TierAssignment{fallback, 0.0f, true, false, false};
    return TierAssignment{old->model_id, old->realtime_factor, old->predicted, old->downloaded, true};
  };
  return RunnableTiers{tier(legacy.fast, "base"), tier(legacy.medium, "small"), tier(legacy.slow, "large-v3"),
                       legacy.fingerprint, legacy.benchmarked_at};
}

// The medium tier keeps the model that was measured; the others take theirs from the class table.
// With base 0.5, a slow model of cost 6 is predicted at 3.0, inside the budget of 4; a factor
// equal to the budget also fits.
TierAssignment assign_tier(Tier tier, const TierPrediction& in) {
  TierAssignment a;
  a.model_id = tier == Tier::medium ? in.medium_model : default_tier_model(in.cls, tier);
  a.predicted = tier != Tier::medium;
  a.realtime_factor = model_cost_factor(a.model_id) * in.base;
  a.downloaded = in.models_dir && path_exists(*in.models_dir / model_file_name(a.model_id));
  a.within_budget = a.realtime_factor <= tier_budget(tier);
  return a;
}

namespace {

// A stored set outlives its model files: one deleted since is no longer reported as downloaded.
RunnableTiers without_deleted_models(RunnableTiers tiers, const EngineContext& ctx) {
  auto dir = models_dir(ctx.env, ctx.folders);
  // The flag is only ever cleared: a model file added since the set was stored does not turn it
  // on. If the models folder cannot be determined, all three tiers read as not downloaded.
  for (TierAssignment* tier : {&tiers.fast, &tiers.medium, &tiers.slow})
    if (tier->downloaded && !(dir && path_exists(*dir / model_file_name(tier->model_id)))) tier->downloaded = false;
  return tiers;
}

}  // namespace

util::Result<RunnableTiers> runnable_tiers(const EngineContext& ctx) {
  auto path = benchmark_cache_path(ctx);
  if (!path) return util::error(path.error());
  const std::string fingerprint = ctx.hardware.fingerprint(ctx.probe);
  // Failing to read, decode or parse the text is not reported; each falls through to the defaults
  // below. Only a failure to get the path is an error.
  if (auto text = util::read_whole_file(*path); text && util::utf8::is_valid(*text)) {
    if (auto cache = records::read_tier_cache(*text)) {
      if (auto* current = std::get_if<RunnableTiers>(&*cache)) {
        // Factors measured on other hardware say nothing about this one, so a set counts only when
        // its fingerprint matches.
        if (current->fingerprint == fingerprint) return without_deleted_models(*current, ctx);
      } else if (auto& legacy = std::get<records::LegacyRunnableTiers>(*cache); legacy.fingerprint == fingerprint) {
        return without_deleted_models(upgrade_legacy_tiers(legacy), ctx);
      }
    }
  }
  return default_tiers(detect_performance_class(ctx), fingerprint);
}

util::Status write_runnable_tiers(const EngineContext& ctx, const RunnableTiers& tiers) {
  auto path = benchmark_cache_path(ctx);
  if (!path) return util::error(path.error());
  // Serializing comes before the write, so a set that cannot be serialized leaves the existing
  // file untouched.
  auto text = records::serialize_runnable_tiers_pretty(tiers);
  if (!text) return util::error(text.error());
  return util::write_file_atomically(*path, *text);
}

util::Result<RunnableTiers> finalize_calibration(const EngineContext& ctx, float measured_medium_rtf,
                                                 const std::string& medium_model_id) {
  if (!ctx.catalog.find(medium_model_id)) return util::error("Unsupported Quiren model: " + medium_model_id);
  // Such a factor could not be stored (the file would not read back) and predicts nothing.
  if (!std::isfinite(measured_medium_rtf)) return util::error("The measured realtime factor is not a finite number.");
  TierPrediction in{medium_model_id, detect_performance_class(ctx), 0.0f, std::nullopt};
  const std::string fingerprint = ctx.hardware.fingerprint(ctx.probe);
  const std::string stamp = now_rfc3339(ctx.clock);
  if (auto dir = models_dir(ctx.env, ctx.folders)) in.models_dir = *dir;
  const float cost = model_cost_factor(medium_model_id);
  // Dividing by the medium model's cost gives the factor of a cost-1 model: 3.0 measured at cost 2
  // gives base 1.5, and assign_tier multiplies it back to 3.0 for the medium tier. A cost of zero
  // or less gives base 0 instead of a division.
  in.base = cost > 0 ? measured_medium_rtf / cost : 0.0f;

  RunnableTiers tiers{assign_tier(Tier::fast, in), assign_tier(Tier::medium, in), assign_tier(Tier::slow, in),
                      fingerprint, stamp};
  // Scaling by a larger model's cost can overflow a finite measurement.
  for (const TierAssignment* tier : {&tiers.fast, &tiers.medium, &tiers.slow})
    if (!std::isfinite(tier->realtime_factor))
      return util::error("The measured realtime factor is too large to predict the other tiers.");
  // The set is returned only once it is stored, so a caller never shows a calibration that the
  // next read would not find.
  if (auto written = write_runnable_tiers(ctx, tiers); !written) return util::error(written.error());
  return tiers;
}

util::Status rerun_benchmark(const EngineContext& ctx) {
  auto path = benchmark_cache_path(ctx);
  if (!path) return util::error(path.error());
  // Having no file already is the wanted state, so repeated calls succeed.
  if (!path_exists(*path)) return {};
  std::error_code ec;
  fs::remove(*path, ec);
  if (ec) return util::error(ec.message());
  return {};
}

}  // namespace engine
