// The update manifest as the updater reads it. An offer is only ever a newer version than the
// running one, and a publication date, once written, reads back to the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/update_facility.h"
#include "shell/updater.h"

namespace {
[[noreturn]] void fail_property(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto offer = shell::read_update_manifest(text, "0.3.57");
  if (offer && *offer && shell::compare_versions((*offer)->version, "0.3.57") != 1)
    fail_property("an offer that is not newer", (*offer)->version);
  const std::string date = shell::format_pub_date(shell::parse_pub_date(text));
  if (!date.empty() && shell::format_pub_date(shell::parse_pub_date(date)) != date)
    fail_property("a written date reads back differently", date);
  return 0;
}
