// The tier cache file "benchmark.json": which catalogue model each speed tier uses, in the current
// form (`RunnableTiers`) and the older one without `withinBudget` (`LegacyRunnableTiers`, read only).
// The file has no version key: the current reader is tried first, the older one only if it fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "records/json.h"
#include "util/result.h"

namespace records {

struct TierAssignment {
  std::string model_id;
  float realtime_factor = 0;  // seconds of processing per second of audio
  bool predicted = false;
  bool downloaded = false;
  bool within_budget = false;

  static constexpr std::string_view json_name = "TierAssignment";
  static constexpr auto json_fields = std::tuple{
      json::field(&TierAssignment::model_id, "modelId"),
      json::field(&TierAssignment::realtime_factor, "realtimeFactor"),
      json::field(&TierAssignment::predicted, "predicted"),
      json::field(&TierAssignment::downloaded, "downloaded"),
      json::field(&TierAssignment::within_budget, "withinBudget"),
  };
  bool operator==(const TierAssignment&) const = default;
};

struct RunnableTiers {
  TierAssignment fast;
  TierAssignment medium;
  TierAssignment slow;
  std::string fingerprint;
  std::string benchmarked_at;

  static constexpr std::string_view json_name = "RunnableTiers";
  static constexpr auto json_fields = std::tuple{
      json::field(&RunnableTiers::fast, "fast"),
      json::field(&RunnableTiers::medium, "medium"),
      json::field(&RunnableTiers::slow, "slow"),
      json::field(&RunnableTiers::fingerprint, "fingerprint"),
      json::field(&RunnableTiers::benchmarked_at, "benchmarkedAt"),
  };
  bool operator==(const RunnableTiers&) const = default;
};

struct LegacyTierAssignment {
  std::string model_id;
  float realtime_factor = 0;
  bool predicted = false;
  bool downloaded = false;

  static constexpr std::string_view json_name = "LegacyTierAssignment";
  static constexpr auto json_fields = std::tuple{
      json::field(&LegacyTierAssignment::model_id, "modelId"),
      json::field(&LegacyTierAssignment::realtime_factor, "realtimeFactor"),
      json::field(&LegacyTierAssignment::predicted, "predicted"),
      json::field(&LegacyTierAssignment::downloaded, "downloaded"),
  };
  bool operator==(const LegacyTierAssignment&) const = default;
};

struct LegacyRunnableTiers {
  std::optional<LegacyTierAssignment> fast;
  std::optional<LegacyTierAssignment> medium;
  std::optional<LegacyTierAssignment> slow;
  std::string fingerprint;
  std::string benchmarked_at;

  static constexpr std::string_view json_name = "LegacyRunnableTiers";
  static constexpr auto json_fields = std::tuple{
      json::field(&LegacyRunnableTiers::fast, "fast"),
      json::field(&LegacyRunnableTiers::medium, "medium"),
      json::field(&LegacyRunnableTiers::slow, "slow"),
      json::field(&LegacyRunnableTiers::fingerprint, "fingerprint"),
      json::field(&LegacyRunnableTiers::benchmarked_at, "benchmarkedAt"),
  };
  bool operator==(const LegacyRunnableTiers&) const = default;
};

// The command answer; a factor that is not finite is written as null.
inline std::string serialize_runnable_tiers(const RunnableTiers& t) { return json::write_compact(t); }

// The file's text. A factor that is not finite is refused rather than written as null, since such
// a file would not read back.
util::Result<std::string> serialize_runnable_tiers_pretty(const RunnableTiers& t);

inline util::Result<RunnableTiers> deserialize_runnable_tiers(std::string_view bytes) {
  return json::read_text<RunnableTiers>(bytes);
}
inline util::Result<LegacyRunnableTiers> deserialize_legacy_runnable_tiers(std::string_view bytes) {
  return json::read_text<LegacyRunnableTiers>(bytes);
}
// The argument `tiers` of `write_runnable_tiers`.
inline util::Result<RunnableTiers> deserialize_runnable_tiers_arg(const json::Value& v) {
  return json::read_arg<RunnableTiers>(v);
}

using TierCache = std::variant<RunnableTiers, LegacyRunnableTiers>;

// The file's content in whichever form reads, the current one first; nothing when neither does
// (the file then counts as missing).
std::optional<TierCache> read_tier_cache(std::string_view bytes);

}  // namespace records
