/*
 * Checks the built-in model table and the rules that hang on it: exact lookup, size texts, the
 * smallest acceptable file size and the id taken from a file name. The Inspect cases then combine
 * them on real files, in the order id, existence, file kind, size and header. That order decides
 * which error a file with several problems reports.
 */
#include "engine/model_catalog.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace {

using testing_support::write_file;

TEST(ModelCatalog, LookupIsExact) {
  const auto& c = engine::builtin_model_catalog();
  ASSERT_EQ(c.rows.size(), 7u);
  EXPECT_EQ(c.rows.front().id, "tiny");
  EXPECT_EQ(c.rows.back().id, "large-v3");
  EXPECT_NE(c.find("small"), nullptr);
  EXPECT_EQ(c.find("Small"), nullptr);
  EXPECT_EQ(c.find(" small"), nullptr);
  EXPECT_FLOAT_EQ(engine::model_cost_factor("medium-q5_0"), 1.1f);
  // An id outside the table gets the neutral factor 1.0, not an error.
  EXPECT_FLOAT_EQ(engine::model_cost_factor("other"), 1.0f);
}

struct SizeCase {
  std::uint64_t bytes;
  const char* text;
};

class ModelSize : public testing::TestWithParam<SizeCase> {};

TEST_P(ModelSize, Formats) { EXPECT_EQ(engine::format_model_size(GetParam().bytes), GetParam().text); }

// Megabytes are rounded up, so a single byte reads as 1 MB and 295069286 bytes, about 281.4 MiB,
// as 282 MB. From 1073741824 bytes on the text changes to gigabytes with one decimal; one byte
// less still reads 1024 MB.
INSTANTIATE_TEST_SUITE_P(Cases, ModelSize,
                         testing::Values(SizeCase{0, "0 MB"}, SizeCase{1, "1 MB"}, SizeCase{295'069'286, "282 MB"},
                                         SizeCase{500'000'000, "477 MB"}, SizeCase{1'073'741'823, "1024 MB"},
                                         SizeCase{1'073'741'824, "1.0 GB"}, SizeCase{1'946'157'056, "1.8 GB"}));

TEST(ModelCatalog, FloorsOfEveryModel) {
  // One floor per row in catalogue order: the loop below runs over the rows and indexes this list,
  // so a new model needs its entry here.
  const std::uint64_t floors[] = {47'185'920,  89'338'675,    295'069'286,  339'738'624,
                                  377'487'360, 1'006'632'960, 1'950'351'360};
  const auto& rows = engine::builtin_model_catalog().rows;
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(engine::model_size_floor(rows[i]), floors[i]) << rows[i].id;
  EXPECT_EQ(engine::format_model_size(engine::model_size_floor(rows.back())), "1.8 GB");
}

TEST(ModelCatalog, StemToId) {
  EXPECT_EQ(engine::model_id_from_file_stem("ggml-base"), "base");
  EXPECT_EQ(engine::model_id_from_file_stem("ggml-"), "") << "the prefix alone leaves the empty id";
  EXPECT_EQ(engine::model_id_from_file_stem("ggml"), "ggml");
  EXPECT_EQ(engine::model_id_from_file_stem("ggml-ggml-x"), "ggml-x") << "only one prefix goes";
  EXPECT_EQ(engine::model_id_from_file_stem("custom"), "custom");
}

struct InspectCase {
  const char* name;
  std::string id;
  std::string content;  // empty: a folder instead of a file; "-": nothing at all
  std::string error;    // empty: passes; "{path}" stands for the path
};

class Inspect : public testing::TestWithParam<InspectCase> {};

TEST_P(Inspect, ChecksInOrder) {
  testing_support::EngineFixture f;
  f.set_row("small", 491'782'144, "");
  const auto& c = GetParam();
  auto path = f.temp.path() / "m.bin";
  if (c.content.empty())
    std::filesystem::create_directories(path);
  else if (c.content != "-")
    write_file(path, c.content);
  auto result = engine::inspect_model_file(f.catalog, c.id, path);
  std::string expected = c.error;
  // Temporary paths differ per run, so the expected text carries a placeholder of six characters
  // that is filled in here.
  if (auto at = expected.find("{path}"); at != std::string::npos) expected.replace(at, 6, path.string());
  if (expected.empty())
    EXPECT_TRUE(result) << result.error();
  else
    EXPECT_EQ(result.error(), expected);
}

// The tiny model of the fixture has 1000 bytes and its floor is 600: 599 bytes fail, 600 pass.
// Both sizes round up to 1 MB, which is why that message shows the same number twice. The last
// case is long enough, so it gets past the size check and fails on its header.
INSTANTIATE_TEST_SUITE_P(
    Cases, Inspect,
    testing::Values(
        InspectCase{"unknown", "Tiny", "x", "Unsupported Quiren model: Tiny"},
        InspectCase{"missing", "tiny", "-", "Unable to inspect downloaded model: No such file or directory"},
        InspectCase{"folder", "tiny", "", "Quiren model path must point to a .bin file."},
        InspectCase{"small", "tiny", testing_support::model_bytes(599),
                    "Tiny model file looks incomplete. Expected at least 1 MB, got 1 MB."},
        InspectCase{"floor", "tiny", testing_support::model_bytes(600), ""},
        InspectCase{"magic", "tiny", std::string(600, 'x'), "{path} is not a recognized Parlune local model file."}));

}  // namespace
