// The hardware cache files: defaults and the old key alias of the backend profile, the GPU probe
// file's forms, and turning probed video-controller entries into adapters.
#include "records/backend_profile.h"

#include <gtest/gtest.h>

#include <cmath>

#include "outcome.h"

namespace {

using records::BackendBenchmarkCache;
using records::BackendKind;
using records_test::text_outcome;

// Feeds JSON texts through the record readers and compares the result with one expected string, so
// accepted and refused input share a table. An accepted text is expected as the record written out
// again, which also shows the defaults filled in; a refused one as the exact error with its
// position. Separate tests build records in code to pin the file layout, and the last table turns
// already parsed JSON values into adapters or nothing.
struct TextCase {
  // Becomes part of the test's name, so it must be unique within its table and hold only letters,
  // digits and underscores.
  std::string name;
  std::string text;
  std::string outcome;
};

class BackendProfileText : public testing::TestWithParam<TextCase> {};

TEST_P(BackendProfileText, ReadsOrRefuses) {
  EXPECT_EQ(text_outcome<BackendBenchmarkCache>(GetParam().text), GetParam().outcome);
}

// The expected error columns count these characters: with the opening brace they fill 89 columns,
// and `,"gpuRtf":0.5,"vulkanRtf"` adds 25, giving the 114 of both_keys. Changing any length here
// shifts those numbers.
const std::string kTail = R"("fingerprint":"fp","backend":"vulkan","checkedAt":"2025-03-01T08:05:09.5Z","message":"m")";

// The factors are spliced in as raw JSON, so "null" yields a null and not a string. The default
// schema is 2, but a text without schemaVersion reads as 1, so such cases must pass 1.
std::string profile(const std::string& cpu, const std::string& gpu, int schema = 2) {
  return R"({"schemaVersion":)" + std::to_string(schema) +
         R"(,"fingerprint":"fp","backend":"vulkan",)"
         R"("checkedAt":"2025-03-01T08:05:09.5Z","cpuRtf":)" +
         cpu + R"(,"gpuRtf":)" + gpu + R"(,"message":"m"})";
}

// The old key fills gpuRtf, and a clash is reported under the new name even when the old key came
// twice. A missing schemaVersion falls back to 1, while an explicit null is refused; for the
// factors, null is fine. In array form the reported length is the index of the first absent
// element that has no default: `[]` gives 1, since schemaVersion at index 0 can be defaulted, and
// six values give 6 for the absent message.
INSTANTIATE_TEST_SUITE_P(
    Cases, BackendProfileText,
    testing::Values(
        TextCase{"without_schema_version", "{" + kTail + "}", profile("null", "null", 1)},
        TextCase{"old_key_alias", "{" + kTail + R"(,"vulkanRtf":0.25,"cpuRtf":1.5})", profile("1.5", "0.25", 1)},
        TextCase{"both_keys", "{" + kTail + R"(,"gpuRtf":0.5,"vulkanRtf":0.25})",
                 "duplicate field `gpuRtf` at line 1 column 114"},
        TextCase{"old_key_twice", "{" + kTail + R"(,"vulkanRtf":0.5,"vulkanRtf":0.25})",
                 "duplicate field `gpuRtf` at line 1 column 117"},
        TextCase{"null_factor", "{" + kTail + R"(,"cpuRtf":null,"schemaVersion":2})", profile("null", "null")},
        TextCase{"null_schema_version", "{" + kTail + R"(,"schemaVersion":null})",
                 "invalid type: null, expected u32 at line 1 column 110"},
        TextCase{"without_message", R"({"fingerprint":"fp","backend":"cpu","checkedAt":"c"})",
                 "missing field `message` at line 1 column 52"},
        TextCase{
            "backend_as_unit_object",
            R"({"fingerprint":"fp","backend":{"vulkan": null},"checkedAt":"c","message":"m"})",
            R"({"schemaVersion":1,"fingerprint":"fp","backend":"vulkan","checkedAt":"c","cpuRtf":null,"gpuRtf":null,"message":"m"})"},
        TextCase{
            "backend_metal", R"({"fingerprint":"fp","backend":"metal","checkedAt":"c","message":"m"})",
            R"({"schemaVersion":1,"fingerprint":"fp","backend":"metal","checkedAt":"c","cpuRtf":null,"gpuRtf":null,"message":"m"})"},
        TextCase{"backend_capitalised", R"({"fingerprint":"fp","backend":"Vulkan"})",
                 "unknown variant `Vulkan`, expected one of `cpu`, `vulkan`, `metal` at line 1 column 38"},
        TextCase{"backend_unit_with_value", R"({"fingerprint":"fp","backend":{"vulkan":1}})",
                 "invalid type: integer `1`, expected unit at line 1 column 41"},
        TextCase{"backend_empty_object", R"({"backend":{}})", "expected value at line 1 column 13"},
        TextCase{"backend_number", R"({"backend":3})", "expected value at line 1 column 12"},
        TextCase{"empty_array", "[]",
                 "invalid length 1, expected struct BackendBenchmarkCache with 7 elements at line 1 column 2"},
        TextCase{"six_values", R"([2,"fp","cpu","c",null,null])",
                 "invalid length 6, expected struct BackendBenchmarkCache with 7 elements at line 1 column 28"},
        TextCase{
            "seven_values", R"([2,"fp","cpu","c",null,0.5,"m"])",
            R"({"schemaVersion":2,"fingerprint":"fp","backend":"cpu","checkedAt":"c","cpuRtf":null,"gpuRtf":0.5,"message":"m"})"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// The schema version is left unset on purpose: a record made in code starts at 2, unlike a text
// lacking the key, which reads as 1.
TEST(BackendProfileFile, IsWrittenIndentedWithSchemaTwoAndNoOldKey) {
  BackendBenchmarkCache cache;
  cache.fingerprint = "fp";
  cache.backend = BackendKind::vulkan;
  cache.checked_at = "2025-03-01T08:05:09Z";
  // JSON has no infinity, so this factor must come out as null to keep the file readable.
  cache.cpu_rtf = std::numeric_limits<float>::infinity();
  cache.gpu_rtf = 0.5f;
  cache.message = "GPU is faster.";
  const std::string text = json::write_indented(cache);
  EXPECT_EQ(text,
            "{\n"
            "  \"schemaVersion\": 2,\n"
            "  \"fingerprint\": \"fp\",\n"
            "  \"backend\": \"vulkan\",\n"
            "  \"checkedAt\": \"2025-03-01T08:05:09Z\",\n"
            "  \"cpuRtf\": null,\n"
            "  \"gpuRtf\": 0.5,\n"
            "  \"message\": \"GPU is faster.\"\n"
            "}");
  auto back = records::deserialize_backend_benchmark_cache(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->cpu_rtf, std::nullopt);  // a factor that was not finite reads back as absent
  EXPECT_EQ(back->gpu_rtf, 0.5f);
}

// A fixture of its own keeps the tables apart, because gtest runs each TEST_P of a fixture over
// all values instantiated for it.
class GpuProbeText : public testing::TestWithParam<TextCase> {};

TEST_P(GpuProbeText, ReadsOrRefuses) {
  EXPECT_EQ(text_outcome<records::CacheFile>(GetParam().text), GetParam().outcome);
}

// Only probed_at may be left out of the file, and it then reads as 0; a negative value is an
// error, not a reason to use the default. An adapter without vramBytes gets null, but one without
// a name refuses the whole file, at the adapter's own closing brace (column 34). Adapters may also
// be arrays, as in the full case.
INSTANTIATE_TEST_SUITE_P(
    Cases, GpuProbeText,
    testing::Values(TextCase{"without_probed_at", R"({"key":"0.3.57|22631.1","gpus":[{"name":"A"}]})",
                             R"({"key":"0.3.57|22631.1","gpus":[{"name":"A","vramBytes":null}],"probed_at":0})"},
                    TextCase{"full", R"({"key":"k","gpus":[["A",8589934592]],"probed_at":1700000000})",
                             R"({"key":"k","gpus":[{"name":"A","vramBytes":8589934592}],"probed_at":1700000000})"},
                    TextCase{"without_gpus", R"({"key":"k","probed_at":1})",
                             "missing field `gpus` at line 1 column 25"},
                    TextCase{"array_of_two", R"(["0.3.57|.", []])", R"({"key":"0.3.57|.","gpus":[],"probed_at":0})"},
                    TextCase{"array_of_one", R"(["k"])",
                             "invalid length 1, expected struct CacheFile with 3 elements at line 1 column 5"},
                    TextCase{"gpu_without_name", R"({"key":"k","gpus":[{"vramBytes":1}]})",
                             "missing field `name` at line 1 column 34"},
                    TextCase{"negative_probed_at", R"({"key":"k","gpus":[],"probed_at":-1})",
                             "invalid value: integer `-1`, expected u64 at line 1 column 35"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// 4294967296 is 2^32, one more than 32 bits can hold, so a narrowed memory size would show up
// here.
TEST(GpuProbeFile, IsWrittenCompact) {
  records::CacheFile file{"0.3.57|.", {{"A", 4294967296ull}}, 1700000000};
  EXPECT_EQ(json::write_compact(file),
            R"({"key":"0.3.57|.","gpus":[{"name":"A","vramBytes":4294967296}],"probed_at":1700000000})");
}

// Has no name field, so gtest numbers these tests and the assertion prints the entry to identify a
// failure.
struct WmiCase {
  std::string entry;
  std::string outcome;  // the adapter written compact, or "nothing"
};

class WmiEntry : public testing::TestWithParam<WmiCase> {};

TEST_P(WmiEntry, GivesAnAdapterOrNothing) {
  auto entry = json::parse(GetParam().entry);
  // Text that does not parse is a mistake in the table and must not pass as "nothing".
  ASSERT_TRUE(entry) << entry.error();
  const auto gpu = records::gpu_info_from_wmi_entry(*entry);
  EXPECT_EQ(gpu ? json::write_compact(*gpu) : "nothing", GetParam().outcome) << GetParam().entry;
}

// The name alone decides whether there is an adapter: the key is case-sensitive, and the value
// must be a string with something left after trimming, which also removes whitespace beyond ASCII
// but keeps inner spaces. An unusable AdapterRAM only costs the size: zero, negatives, fractions,
// strings and even 1e3, a whole number in floating-point form, give null, while the largest
// unsigned 64-bit value is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, WmiEntry,
    testing::Values(WmiCase{R"({"Name":"  Radeon RX 7600 \t","AdapterRAM":2147483648})",
                            R"({"name":"Radeon RX 7600","vramBytes":2147483648})"},
                    WmiCase{"{\"Name\":\"\xC2\xA0\xE3\x80\x80GPU\xE2\x80\x83\",\"AdapterRAM\":18446744073709551615}",
                            R"({"name":"GPU","vramBytes":18446744073709551615})"},
                    WmiCase{R"({"Name":"A","AdapterRAM":0})", R"({"name":"A","vramBytes":null})"},
                    WmiCase{R"({"Name":"A","AdapterRAM":null})", R"({"name":"A","vramBytes":null})"},
                    WmiCase{R"({"Name":"A","AdapterRAM":-1})", R"({"name":"A","vramBytes":null})"},
                    WmiCase{R"({"Name":"A","AdapterRAM":1.5})", R"({"name":"A","vramBytes":null})"},
                    WmiCase{R"({"Name":"A","AdapterRAM":1e3})", R"({"name":"A","vramBytes":null})"},
                    WmiCase{R"({"Name":"A","AdapterRAM":"1024"})", R"({"name":"A","vramBytes":null})"},
                    WmiCase{R"({"Name":"A"})", R"({"name":"A","vramBytes":null})"},
                    WmiCase{R"({"Name":"   "})", "nothing"}, WmiCase{R"({"name":"A","AdapterRAM":1})", "nothing"},
                    WmiCase{R"({"Name":5})", "nothing"}, WmiCase{R"(["A"])", "nothing"}, WmiCase{R"("A")", "nothing"}));

}  // namespace
