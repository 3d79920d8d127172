/*
 * Checks how the fast, medium and slow model tiers are chosen, stored in benchmark.json and read
 * back. Without a usable file the set comes from the machine's performance class; a calibration
 * turns one measured factor into a base and predicts the other tiers from it. A stored set counts
 * only while its fingerprint equals this machine's. Tests first change the fake machine facts or
 * the installed model files, then call the engine, which sees both through the shared context.
 */
#include "engine/runnable_tiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/backend_profile_file.h"
#include "support/engine_fixture.h"
#include "util/atomic_file.h"

namespace {

namespace fs = std::filesystem;
using records::PerformanceClass;
using records::RunnableTiers;
using records::TierAssignment;
using testing_support::EngineFixture;

class Tiers : public testing::Test {
 protected:
  Tiers() {
    // No GPU, 16 GiB, 8 processors: cpuStrong.
    f.facts.memory = 16ull << 30;
    f.facts.processors = 8;
  }
  fs::path file() { return f.app_data() / "benchmark.json"; }
  std::string fingerprint() { return f.probe.fingerprint(f.ctx.probe); }
  void store(const std::string& text) {
    fs::create_directories(f.app_data());
    ASSERT_TRUE(util::write_file_atomically(file(), text));
  }

  EngineFixture f;
};

TEST_F(Tiers, DefaultsByPerformanceClassWhenNoFileExists) {
  struct Case {
    std::optional<std::uint64_t> memory;
    unsigned processors;
    std::array<const char*, 3> models;
  };
  // Unknown memory is treated like little memory: 16 processors do not lift that row above the set
  // for 8 GiB and 4.
  const Case cases[] = {
      {8ull << 30, 4, {"tiny", "base", "small"}},
      {std::nullopt, 16, {"tiny", "base", "small"}},
      {16ull << 30, 8, {"base", "small", "large-v3-turbo-q5_0"}},
  };
  for (const auto& c : cases) {
    f.facts.memory = c.memory;
    f.facts.processors = c.processors;
    auto tiers = engine::runnable_tiers(f.ctx);
    ASSERT_TRUE(tiers) << tiers.error();
    const TierAssignment* all[] = {&tiers->fast, &tiers->medium, &tiers->slow};
    // The last three values are predicted, downloaded and within budget. A default is a prediction
    // with no measurement behind it, so its factor is 0 and it does not count as within budget.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(*all[i], (TierAssignment{c.models[i], 0.0f, true, false, false}));
    EXPECT_EQ(tiers->fingerprint, fingerprint());
    EXPECT_EQ(tiers->benchmarked_at, "");
  }
  EXPECT_FALSE(fs::exists(file()));  // nothing is written
  EXPECT_TRUE(fs::is_directory(f.app_data()));
}

TEST_F(Tiers, GpuHighDefaults) {
  f.facts.controllers_json = R"([{"Name":"Card","AdapterRAM":8589934592}])";
  auto tiers = engine::default_tiers(engine::detect_performance_class(f.ctx), "fp");
  EXPECT_EQ(tiers.fast.model_id, "small");
  EXPECT_EQ(tiers.medium.model_id, "large-v3-turbo-q5_0");
  EXPECT_EQ(tiers.slow.model_id, "large-v3");
}

TEST_F(Tiers, WrittenSetReadsBackUnchangedOnThisMachineOnly) {
  // Reading checks the downloaded flag against the model files, so tiny and base need theirs for
  // the set to come back equal; small is stored as not downloaded and needs none.
  f.install("tiny");
  f.install("base");
  RunnableTiers set{{"tiny", 0.1f, false, true, true},
                    {"base", 2.5f, true, true, false},
                    {"small", 1.0f, true, false, true},
                    fingerprint(),
                    "2026-01-02T03:04:05Z"};
  ASSERT_TRUE(engine::write_runnable_tiers(f.ctx, set));
  auto text = util::read_whole_file(file());
  ASSERT_TRUE(text);
  // The float 0.1f must be written in its short form, not widened to a double with its extra
  // digits.
  EXPECT_TRUE(text->starts_with("{\n  \"fast\": {\n    \"modelId\": \"tiny\",\n    \"realtimeFactor\": 0.1,"));
  EXPECT_TRUE(text->ends_with("}"));
  EXPECT_EQ(*engine::runnable_tiers(f.ctx), set);

  set.fingerprint = "another machine";
  ASSERT_TRUE(engine::write_runnable_tiers(f.ctx, set));               // stored as given
  EXPECT_EQ(engine::runnable_tiers(f.ctx)->medium.model_id, "small");  // but ignored: defaults
}

TEST_F(Tiers, NonFiniteFactorIsRefusedAndTheOldFileStays) {
  RunnableTiers set{{"tiny", 0.1f, false, true, true},
                    {"base", 1, true, true, true},
                    {"small", 1, true, true, true},
                    fingerprint(),
                    ""};
  ASSERT_TRUE(engine::write_runnable_tiers(f.ctx, set));
  const auto before = util::read_whole_file(file());
  set.slow.realtime_factor = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(engine::write_runnable_tiers(f.ctx, set));
  EXPECT_EQ(*util::read_whole_file(file()), *before);
  EXPECT_FALSE(engine::finalize_calibration(f.ctx, std::numeric_limits<float>::quiet_NaN(), "small"));
  EXPECT_FALSE(engine::finalize_calibration(f.ctx, std::numeric_limits<float>::infinity(), "small"));
  // A finite measurement can still overflow: small has the factor 0.7, and dividing the largest
  // float by 0.7 gives infinity. This has its own message, and like the other refusals it must
  // come before anything is written.
  auto overflow = engine::finalize_calibration(f.ctx, std::numeric_limits<float>::max(), "small");
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error(), "The measured realtime factor is too large to predict the other tiers.");
  EXPECT_EQ(*util::read_whole_file(file()), *before);
}

TEST_F(Tiers, OlderFormIsConverted) {
  f.install("tiny");
  store(R"({"fast":{"modelId":"tiny","realtimeFactor":0.5,"predicted":false,"downloaded":true},"medium":null,)"
        R"("fingerprint":")" +
        fingerprint() + R"(","benchmarkedAt":"then"})");
  auto tiers = engine::runnable_tiers(f.ctx);
  ASSERT_TRUE(tiers);
  EXPECT_EQ(tiers->fast, (TierAssignment{"tiny", 0.5f, false, true, true}));
  // A tier that is null or absent in the older form is filled with a model of its own. For slow
  // that is large-v3, not the large-v3-turbo-q5_0 this machine's class would give.
  EXPECT_EQ(tiers->medium, (TierAssignment{"small", 0.0f, true, false, false}));
  EXPECT_EQ(tiers->slow, (TierAssignment{"large-v3", 0.0f, true, false, false}));
  EXPECT_EQ(tiers->benchmarked_at, "then");
}

TEST_F(Tiers, AModelDeletedSinceIsNoLongerDownloaded) {
  f.install("tiny");
  f.install("base");
  RunnableTiers set{{"tiny", 0.1f, false, true, true},
                    {"base", 0.5f, true, true, true},
                    {"small", 1.0f, true, false, true},
                    fingerprint(),
                    ""};
  ASSERT_TRUE(engine::write_runnable_tiers(f.ctx, set));
  // base loses its file and small gains one. Only the first shows in the result: reading can turn
  // the downloaded flag off but not on.
  fs::remove(f.models() / "ggml-base.bin");
  testing_support::write_file(f.models() / "ggml-small.bin", "x");
  auto tiers = engine::runnable_tiers(f.ctx);
  ASSERT_TRUE(tiers);
  EXPECT_TRUE(tiers->fast.downloaded);
  EXPECT_FALSE(tiers->medium.downloaded) << "its file is gone";
  EXPECT_FALSE(tiers->slow.downloaded) << "stored as not downloaded, and not re-checked upwards";

  store(R"({"fast":{"modelId":"base","realtimeFactor":0.5,"predicted":false,"downloaded":true},)"
        R"("fingerprint":")" +
        fingerprint() + R"(","benchmarkedAt":""})");
  EXPECT_FALSE(engine::runnable_tiers(f.ctx)->fast.downloaded) << "the older form alike";
  // tiny was still installed up to here, so a missing folder must count as not downloaded and not
  // as an error.
  fs::remove_all(f.home());
  store(R"({"fast":{"modelId":"tiny","realtimeFactor":0.5,"predicted":false,"downloaded":true},)"
        R"("fingerprint":")" +
        fingerprint() + R"(","benchmarkedAt":""})");
  EXPECT_FALSE(engine::runnable_tiers(f.ctx)->fast.downloaded) << "the whole engine home removed";
}

TEST_F(Tiers, UnusableFilesGiveDefaults) {
  // The first text is well formed but carries another fingerprint; the rest cannot be parsed. None
  // is reported as an error.
  const std::string others[] = {
      R"({"fast":null,"fingerprint":"other","benchmarkedAt":""})",  // older form, other machine
      "not json",
      "\xff\xfe",
      "",
  };
  for (const auto& text : others) {
    store(text);
    auto tiers = engine::runnable_tiers(f.ctx);
    ASSERT_TRUE(tiers);
    EXPECT_EQ(*tiers, engine::default_tiers(PerformanceClass::cpu_strong, fingerprint())) << text;
  }
}

TEST_F(Tiers, FinalizePredictsStoresAndReturns) {
  f.install("tiny");
  testing_support::write_file(f.models() / "ggml-small.bin", "x");
  f.facts.controllers_json = R"([{"Name":"Card","AdapterRAM":8589934592}])";  // gpuHigh
  auto tiers = engine::finalize_calibration(f.ctx, 2.4f, "medium-q5_0");
  ASSERT_TRUE(tiers) << tiers.error();
  // medium-q5_0 has the factor 1.1, so the base is 2.4 / 1.1, about 2.18. That predicts 0.7 x 2.18
  // = 1.53 for fast and 2.5 x 2.18 = 5.45 for slow. With the measured 2.4 for medium, these exceed
  // the budgets 1.0, 4.0 and 2.0, which is why each tier ends in false.
  const float base = 2.4f / 1.1f;
  EXPECT_EQ(tiers->fast, (TierAssignment{"small", 0.7f * base, true, true, false}));
  EXPECT_EQ(tiers->medium, (TierAssignment{"medium-q5_0", 1.1f * base, false, false, false}));
  EXPECT_EQ(tiers->slow, (TierAssignment{"large-v3", 2.5f * base, true, false, false}));
  EXPECT_NEAR(tiers->medium.realtime_factor, 2.4f, 1e-5);
  EXPECT_EQ(tiers->fingerprint, fingerprint());
  EXPECT_EQ(tiers->benchmarked_at, engine::now_rfc3339(f.clock));
  EXPECT_EQ(*engine::runnable_tiers(f.ctx), *tiers);

  auto small = engine::finalize_calibration(f.ctx, 0.35f, "small");  // cpuStrong example, but gpuHigh here
  ASSERT_TRUE(small);
  EXPECT_EQ(small->medium.model_id, "small");
  EXPECT_FALSE(small->medium.predicted);
}

TEST_F(Tiers, AssignTierBudgetsAreInclusive) {
  engine::TierPrediction in{"medium-q5_0", PerformanceClass::cpu_strong, 1.0f / 0.4f, std::nullopt};
  auto fast = engine::assign_tier(engine::Tier::fast, in);  // "base": 0.4 x 2.5
  EXPECT_EQ(fast.model_id, "base");
  EXPECT_EQ(fast.realtime_factor, 0.4f * (1.0f / 0.4f));
  // Rounding may put the product just above or below the budget, so the expected flag is worked
  // out with the same float arithmetic. The bases set below aim at 1.1 x base = 2.0 and 1.5 x base
  // = 4.0 in the same way.
  EXPECT_EQ(fast.within_budget, fast.realtime_factor <= 1.0f);
  in.base = 2.0f / 1.1f;
  auto medium = engine::assign_tier(engine::Tier::medium, in);
  EXPECT_EQ(medium.within_budget, medium.realtime_factor <= 2.0f);
  in.base = 4.0f / 1.5f;
  auto slow = engine::assign_tier(engine::Tier::slow, in);
  EXPECT_EQ(slow.model_id, "large-v3-turbo-q5_0");
  EXPECT_EQ(slow.within_budget, slow.realtime_factor <= 4.0f);
  EXPECT_FALSE(slow.downloaded);
  EXPECT_TRUE(engine::assign_tier(engine::Tier::fast, {"tiny", PerformanceClass::cpu_weak, 5.0f, std::nullopt})
                  .within_budget);  // tiny: 0.2 x 5 = 1.0, exactly the budget
}

TEST_F(Tiers, FinalizeRefusesUnknownModelsAndLeavesTheFile) {
  auto tiers = engine::finalize_calibration(f.ctx, 1.0f, "huge");
  ASSERT_FALSE(tiers);
  EXPECT_EQ(tiers.error(), "Unsupported Quiren model: huge");
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(Tiers, RerunDeletesOnlyTheTierFile) {
  store("{}");
  testing_support::write_file(f.app_data() / "backend-profile.json", "{}");
  EXPECT_TRUE(engine::rerun_benchmark(f.ctx));
  EXPECT_FALSE(fs::exists(file()));
  // A second run finds no file to delete and still succeeds.
  EXPECT_TRUE(engine::rerun_benchmark(f.ctx));
  EXPECT_TRUE(fs::exists(f.app_data() / "backend-profile.json"));
}

// Unlike a missing or damaged file, a missing folder path is not covered by defaults.
TEST_F(Tiers, NoLocalDataFolderIsAnError) {
  f.folders.local.reset();
  EXPECT_EQ(engine::runnable_tiers(f.ctx).error(), "unknown path");
  EXPECT_EQ(engine::rerun_benchmark(f.ctx).error(), "unknown path");
}

}  // namespace
