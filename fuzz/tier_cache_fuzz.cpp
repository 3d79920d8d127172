// The tier cache file as the program finds it on disk, in its current and its older form. The
// current form is always tried first and wins; whatever reads, written again, reads back as the
// same record in the same form.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "records/tier_cache.h"

namespace {

[[noreturn]] void fail_property(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto cache = records::read_tier_cache(bytes);
  if (!cache) return 0;
  if (auto* current = std::get_if<records::RunnableTiers>(&*cache)) {
    auto written = records::serialize_runnable_tiers_pretty(*current);
    if (!written) return 0;  // a factor that would not read back is refused, never written
    auto again = records::read_tier_cache(*written);
    if (!again || !std::holds_alternative<records::RunnableTiers>(*again) ||
        std::get<records::RunnableTiers>(*again) != *current)
      fail_property("a written tier cache does not read back as itself", *written);
    return 0;
  }
  if (records::deserialize_runnable_tiers(bytes))
    fail_property("the older form won over the current one", std::string(bytes));
  const auto& legacy = std::get<records::LegacyRunnableTiers>(*cache);
  const std::string written = json::write_compact(legacy);
  auto again = records::deserialize_legacy_runnable_tiers(written);
  if (!again || *again != legacy) fail_property("an older tier cache changed on its way through text", written);
  return 0;
}
