// The engine's answers: nulls exactly where a value is missing, full 64- and 128-bit integers, the
// relayed reply's body in ascending key order, and adapters read from the probe file's elements.
#include "records/engine_records.h"

#include <gtest/gtest.h>

#include "outcome.h"

namespace {

using records_test::text_outcome;

TEST(EngineAnswers, WritesAModelWithoutFileWithNulls) {
  // The initializer follows the member order, which is also the written order. The two trailing
  // nullopt values are the path and the size, and both keys must still appear.
  records::ModelCatalogEntry entry{"tiny", "Tiny", "drafts", "fastest",    "basic",     "75 MB",
                                   "n",    false,  true,     std::nullopt, std::nullopt};
  EXPECT_EQ(records::serialize_model_catalog_entry(entry),
            R"({"id":"tiny","label":"Tiny","useCase":"drafts","speed":"fastest","quality":"basic",)"
            R"("sizeLabel":"75 MB","notes":"n","installed":false,"selected":true,"path":null,"sizeBytes":null})");
}

TEST(EngineAnswers, WritesAStatusWithNothingFound) {
  // Only the identifying texts are set, so the expected text also fixes the defaults of the rest:
  // flags are false, absent paths are null, and message and setupHint are empty strings instead of
  // null.
  records::QuirenStatus status;
  status.model_id = "base";
  status.model_name = "Base";
  status.backend = "cpu";
  status.backend_label = "CPU optimized";
  status.acceleration_status = "cpu-active";
  EXPECT_EQ(records::serialize_quiren_status(status),
            R"({"ready":false,"binaryPath":null,"modelPath":null,"modelId":"base","modelName":"Base",)"
            R"("backend":"cpu","backendLabel":"CPU optimized","accelerationStatus":"cpu-active",)"
            R"("gpuDetected":false,"gpuBackendAvailable":false,"message":"","setupHint":""})");
}

TEST(EngineAnswers, WritesDurationsAsPlainIntegers) {
  // The duration is a 128-bit value, yet it must be written as a bare number without quotes or a
  // fraction.
  records::LocalTranscriptionResult result{"hello", json::U128{1500}, "/b", "/m", "cpu", "CPU optimized"};
  EXPECT_EQ(records::serialize_local_transcription_result(result),
            R"({"text":"hello","durationMs":1500,"binaryPath":"/b","modelPath":"/m","backend":"cpu",)"
            R"("backendLabel":"CPU optimized"})");
}

TEST(EngineAnswers, WritesAProfileWithoutMemoryOrAccelerators) {
  // An unknown memory size is null, whereas an empty accelerator list stays an empty array. A
  // reader of this answer can thus iterate over accelerators without a null check.
  records::SystemProfile profile{"linux", "x86_64",   8,  std::nullopt, {}, records::PerformanceClass::cpu_strong,
                                 "small", "balanced", "r"};
  EXPECT_EQ(
      records::serialize_system_profile(profile),
      R"({"platform":"linux","arch":"x86_64","cpuCores":8,"memoryTotalBytes":null,"accelerators":[],)"
      R"("performanceClass":"cpuStrong","recommendedModelId":"small","recommendedProfile":"balanced","reason":"r"})");
  // Enumerators are written in camel case, so gpu_high becomes "gpuHigh".
  EXPECT_EQ(records::serialize_performance_class(records::PerformanceClass::gpu_high), R"("gpuHigh")");
}

TEST(EngineAnswers, WritesAdapters) {
  // The first size is 12 * 2^30 bytes, which does not fit in 32 bits, so a narrowed member or
  // writer would show up here.
  std::vector<records::GpuInfo> gpus{{"Big", 12884901888ull}, {"Small", std::nullopt}};
  EXPECT_EQ(json::write_compact(gpus), R"([{"name":"Big","vramBytes":12884901888},{"name":"Small","vramBytes":null}])");
  EXPECT_EQ(json::write_compact(std::vector<records::GpuInfo>{}), "[]");
}

TEST(EngineAnswers, RelaysTheReplyBodyInAscendingKeyOrder) {
  // Sorting applies at each depth: error, segments, text on the outside, and end before start
  // within the segment. Numbers keep their kind, so the integer 1 is not turned into 1.0 beside
  // 0.5.
  auto body = json::parse(R"({"text":"hi","error":null,"segments":[{"start":0.5,"end":1}]})");
  // Stops the test on a failed parse, since the next statement dereferences the result.
  ASSERT_TRUE(body);
  EXPECT_EQ(records::serialize_http_reply({503, *body}),
            R"({"status":503,"body":{"error":null,"segments":[{"end":1,"start":0.5}],"text":"hi"}})");
  // A default-constructed Value is JSON null, so a reply without a body still has its body key.
  EXPECT_EQ(records::serialize_http_reply({200, json::Value()}), R"({"status":200,"body":null})");
}

// The outcome is the adapter written back or the failure text, which in this mode ends with a line
// and column.
struct GpuCase {
  std::string text;
  std::string outcome;
};

class GpuInfoText : public testing::TestWithParam<GpuCase> {};

TEST_P(GpuInfoText, ReadsOrRefuses) { EXPECT_EQ(text_outcome<records::GpuInfo>(GetParam().text), GetParam().outcome); }

// A left-out vramBytes reads like an explicit null in the object form, but the array form must
// give both elements. Columns count from 1 and point at the last character consumed: for
// {"vramBytes":5} the absent name is noticed at the closing brace, column 15, and for -5 the range
// failure is reported at its last digit, column 26.
INSTANTIATE_TEST_SUITE_P(
    Cases, GpuInfoText,
    testing::Values(GpuCase{R"({"name":"A"})", R"({"name":"A","vramBytes":null})"},
                    GpuCase{R"({"name":"A","vramBytes":null})", R"({"name":"A","vramBytes":null})"},
                    GpuCase{R"({"vramBytes":5,"name":"A"})", R"({"name":"A","vramBytes":5})"},
                    GpuCase{R"(["A",5])", R"({"name":"A","vramBytes":5})"},
                    GpuCase{R"(["A"])", "invalid length 1, expected struct GpuInfo with 2 elements at line 1 column 5"},
                    GpuCase{R"({"vramBytes":5})", "missing field `name` at line 1 column 15"},
                    GpuCase{R"({"name":"A","vramBytes":-5})",
                            "invalid value: integer `-5`, expected u64 at line 1 column 26"},
                    GpuCase{R"(5)", "invalid type: integer `5`, expected struct GpuInfo at line 1 column 1"}));

}  // namespace
