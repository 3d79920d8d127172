// The JSON reader and the record readers on arbitrary text. Whatever a reader accepts, the writer
// writes as text that reads back to the same record (the second writing is byte for byte the first).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "records/backend_profile.h"
#include "records/history_records.h"
#include "records/json.h"
#include "records/shell_records.h"
#include "records/tier_cache.h"

namespace {

// Both texts go to stderr before the abort, which the fuzzer reports as a crash of the current
// input.
[[noreturn]] void fail_property(const char* what, const std::string& first, const std::string& second) {
  std::fprintf(stderr, "%s\nfirst:  %s\nsecond: %s\n", what, first.c_str(), second.c_str());
  std::abort();
}

// The input is never compared with what is written, because accepted text may differ from the
// writer's form: a "vulkanRtf" key, for one, is read into gpu_rtf. Comparison starts at the first
// written text.
template <class T>
void round_trip(std::string_view text) {
  auto read = json::read_text<T>(text);
  if (!read) return;
  const std::string written = json::write_compact(*read);
  auto again = json::read_text<T>(written);
  // The record was accepted above, so failing to read its own written form is a finding, unlike a
  // refusal of the input.
  if (!again) fail_property("a written record does not read back", written, again.error());
  const std::string rewritten = json::write_compact(*again);
  if (rewritten != written) fail_property("a record changed on its way through text", written, rewritten);
  // Writing the reread record compactly takes the indentation out of the comparison.
  if (json::write_compact(*json::read_text<T>(json::write_indented(*read))) != written)
    fail_property("the indented form reads back differently", written, json::write_indented(*read));
}

// The same check without a record type, so it covers the parser and writer alone, in compact form
// only.
void value_round_trip(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return;
  const std::string written = json::write_compact(*value);
  auto again = json::parse(written);
  if (!again) fail_property("a written value does not parse", written, again.error());
  if (json::write_compact(*again) != written) fail_property("a value changed", written, json::write_compact(*again));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a selector byte there is nothing to choose, and size - 1 would wrap around.
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  // A first byte of 9 gives 9 % 7 = 2, the CacheFile reader. A new case needs a larger modulus to
  // be reached, which also reassigns existing inputs.
  switch (data[0] % 7) {
    case 0:
      value_round_trip(text);
      break;
    case 1:
      round_trip<records::LocalSession>(text);
      break;
    case 2:
      round_trip<records::CacheFile>(text);
      break;
    case 3:
      round_trip<records::BackendBenchmarkCache>(text);
      break;
    case 4:
      (void)json::read_text<std::vector<records::HitShape>>(text);  // read only: the page sends them
      break;
    case 5:
      round_trip<records::UpdateInfo>(text);
      break;
    case 6:
      round_trip<records::RunnableTiers>(text);
      break;
  }
  return 0;
}
