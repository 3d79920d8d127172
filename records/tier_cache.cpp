// Writing and telling apart the two forms of the tier cache file. A current-form file also passes
// the older reader (its `withinBudget` keys are skipped), so the order of the attempts matters.
#include "records/tier_cache.h"

#include <cmath>

namespace records {

util::Result<std::string> serialize_runnable_tiers_pretty(const RunnableTiers& t) {
  const std::pair<const char*, const TierAssignment*> tiers[] = {
      {"fast", &t.fast}, {"medium", &t.medium}, {"slow", &t.slow}};
  for (const auto& [name, tier] : tiers) {
    if (!std::isfinite(tier->realtime_factor)) {
      return util::error(json::concat({"realtimeFactor of tier `", name, "` is not finite"}));
    }
  }
  return json::write_indented(t);
}

std::optional<TierCache> read_tier_cache(std::string_view bytes) {
  if (auto current = deserialize_runnable_tiers(bytes)) return TierCache(std::move(*current));
  if (auto legacy = deserialize_legacy_runnable_tiers(bytes)) return TierCache(std::move(*legacy));
  return std::nullopt;
}

}  // namespace records
