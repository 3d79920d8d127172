/*
 * Covers the path from a raw video controller listing to a hardware recommendation: parsing, cache
 * key, fingerprint, performance class and the probe that ties them together. The pure functions
 * are checked with tables. The HardwareProbe tests drive detect_gpus through the fixture's facts,
 * clock and cache file, and count controller queries to tell a cached answer from a new one. A
 * cached list may be returned at once while a re-probe runs in the background, so those tests also
 * watch the probe's re-probe counters.
 */
#include "engine/hardware_probe.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"
#include "util/atomic_file.h"

namespace {

using engine::GpuInfo;
using engine::GpuList;
using records::PerformanceClass;
using testing_support::EngineFixture;
using testing_support::write_file;

struct ParseCase {
  const char* name;
  std::string json;
  GpuList expected;
};

class ParseControllers : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseControllers, ListsSortsAndDeduplicates) {
  EXPECT_EQ(engine::parse_video_controllers(GetParam().json), GetParam().expected);
}

// Entries without a usable name, and non-objects such as 7, are dropped, but a bad memory value
// only clears the size. Two entries are duplicates when their names match ignoring case and their
// sizes are equal, so sizes_differ keeps all three, ordered with the unknown size first, then 4,
// then 8. The value 4294967296 is 2^32 and needs more than 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseControllers,
    testing::Values(
        ParseCase{"bare_object", R"({"Name":"Solo","AdapterRAM":1024})", {{"Solo", 1024}}},
        ParseCase{"trimmed_and_blank",
                  R"([{"Name":"  Padded  ","AdapterRAM":2147483648},{"Name":"   "},{"Name":null},{"AdapterRAM":5},7])",
                  {{"Padded", 2147483648u}}},
        ParseCase{"memory_not_positive_integer",
                  R"([{"Name":"a","AdapterRAM":0},{"Name":"b","AdapterRAM":-1},{"Name":"c","AdapterRAM":1.5},)"
                  R"({"Name":"d","AdapterRAM":"1024"},{"Name":"e","AdapterRAM":null}])",
                  {{"a", std::nullopt}, {"b", std::nullopt}, {"c", std::nullopt}, {"d", std::nullopt}, {"e", std::nullopt}}},
        ParseCase{"case_duplicates",
                  R"([{"Name":"GPU X","AdapterRAM":4294967296},{"Name":"gpu x","AdapterRAM":4294967296}])",
                  {{"GPU X", 4294967296u}}},
        ParseCase{"sizes_differ",
                  R"([{"Name":"gpu x","AdapterRAM":8},{"Name":"GPU X","AdapterRAM":4},{"Name":"Gpu X"}])",
                  {{"Gpu X", std::nullopt}, {"GPU X", 4}, {"gpu x", 8}}},
        ParseCase{"prefix_first", R"([{"Name":"ab"},{"Name":"a"}])", {{"a", std::nullopt}, {"ab", std::nullopt}}},
        ParseCase{"not_json", "garbage", {}}, ParseCase{"empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HardwareProbe, CacheKey) {
  EXPECT_EQ(engine::gpu_probe_cache_key("0.3.57", {true, "6.1.0", "12"}), "0.3.57|6.1.0.12");
  // A missing part keeps its dot, so an absent first part and an absent second part give different
  // keys.
  EXPECT_EQ(engine::gpu_probe_cache_key("0.3.57", {true, std::nullopt, "12"}), "0.3.57|.12");
  EXPECT_EQ(engine::gpu_probe_cache_key("0.3.57", {true, "6.1.0", std::nullopt}), "0.3.57|6.1.0.");
  // With the flag false, nothing follows the bar, even though both parts are given.
  EXPECT_EQ(engine::gpu_probe_cache_key("0.3.57", {false, "6.1.0", "12"}), "0.3.57|");
}

TEST(HardwareProbe, FingerprintBytes) {
  // 16 GiB is 2^34, or 0x400000000, which as eight little-endian bytes puts the 04 in fifth place.
  // The explicit length 8 is needed because the literal contains zero bytes. Names are sorted
  // ignoring case, so a precedes B, and each is followed by a comma.
  std::string expected_input = std::string("CPU|") + std::string("\x00\x00\x00\x00\x04\x00\x00\x00", 8) + "|a,B,";
  EXPECT_EQ(engine::hash_hardware_fingerprint("CPU", 16ull << 30, {"B", "a"}), util::sha256_hex(expected_input));
  EXPECT_EQ(engine::hash_hardware_fingerprint("", 0, {}), util::sha256_hex(std::string("|") + std::string(8, '\0') + "|"));
}

// Fingerprints stored by earlier versions (their digests came from libcrypto) must still match.
TEST(HardwareProbe, FingerprintValuesStayAsStored) {
  // These digests pin the whole input layout: a change to separators, byte order, name order or
  // text encoding alters them, and stored fingerprints would stop matching. The last row has a
  // memory size that is no whole number of GiB, so the low bytes count too, and its GPU names
  // arrive unsorted.
  struct Case {
    const char* cpu;
    std::uint64_t memory;
    std::vector<std::string> gpus;
    const char* stored;
  };
  const Case cases[] = {
      {"Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz",
       16ull << 30,
       {"Intel UHD Graphics 620"},
       "ef6af33b2ff1aa79e0c781a6fe31e02b6082a6e7af44b03746dd204a73a22142"},
      {"AMD Ryzen 9 7950X 16-Core Processor",
       64ull << 30,
       {"NVIDIA GeForce RTX 4090", "AMD Radeon(TM) Graphics"},
       "4437b4858801760825aafdd551894e232d489aeedc2623adab1150ff12cbe6cb"},
      {"", 0, {}, "e3cc781233333e35f4c32d9a529e9c44ec6f6f094f2da9fce4eb309f43f8ef94"},
      {"Prozessor f\u00fcr B\u00fcro",
       (8ull << 30) + 12345,
       {"b", "A"},
       "20d32e23b1dd6a7b7fa2cdd395a7d3c12c6a1cf98172e4a0de881725b3b83974"},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::hash_hardware_fingerprint(c.cpu, c.memory, c.gpus), c.stored) << c.cpu;
}

struct ClassCase {
  std::optional<std::uint64_t> memory;
  unsigned processors;
  std::optional<std::uint64_t> vram;
  PerformanceClass expected;
};

class Performance : public testing::TestWithParam<ClassCase> {};

TEST_P(Performance, FirstMatchingRow) {
  const auto& c = GetParam();
  GpuList gpus;
  // The card under test comes second, after a tiny one, so a result based on the first card alone
  // would miss it.
  if (c.vram) gpus = {{"small", 1024}, {"big", c.vram}};
  EXPECT_EQ(engine::performance_class(c.memory, c.processors, gpus), c.expected);
}

constexpr std::uint64_t GiB = 1ull << 30;
// The rows sit on the limits. 16 GiB of memory with an 8 GiB card is gpu_high even with 4
// processors, but 0.1 GiB less memory gives cpu_weak despite 16 processors and a 12 GiB card.
// Without a large card, 8 processors are cpu_strong and 7 are cpu_weak. Unknown memory counts as
// weak whatever else is present.
INSTANTIATE_TEST_SUITE_P(Cases, Performance,
                         testing::Values(ClassCase{std::nullopt, 32, 24 * GiB, PerformanceClass::cpu_weak},
                                         ClassCase{16 * GiB, 4, 8 * GiB, PerformanceClass::gpu_high},
                                         ClassCase{16 * GiB - GiB / 10, 16, 12 * GiB, PerformanceClass::cpu_weak},
                                         ClassCase{16 * GiB, 8, std::nullopt, PerformanceClass::cpu_strong},
                                         ClassCase{16 * GiB, 7, std::nullopt, PerformanceClass::cpu_weak},
                                         ClassCase{32 * GiB, 8, 4 * GiB, PerformanceClass::cpu_strong}));

TEST(DetectGpus, FreshQueryIsCachedInMemoryAndFile) {
  EngineFixture f;
  f.facts.controllers_json = R"([{"Name":"Card","AdapterRAM":4096}])";
  EXPECT_EQ(f.probe.detect_gpus(f.ctx.probe), (GpuList{{"Card", 4096}}));
  // The text is compared byte for byte, so field order and spelling are part of the file format.
  // The key is the one gpu_probe_cache_key builds, and probed_at is the fixture's clock.
  EXPECT_EQ(*util::read_whole_file(*f.ctx.probe.cache_path),
            R"({"key":"0.3.57|6.1.0.12","gpus":[{"name":"Card","vramBytes":4096}],"probed_at":1780000000})");
  // The source now reports no cards; still getting one card, with the query count at 1, shows that
  // the second call did not ask again.
  f.facts.set_controllers("[]");
  EXPECT_EQ(f.probe.detect_gpus(f.ctx.probe).size(), 1u);
  EXPECT_EQ(f.facts.controller_queries.load(), 1);
}

TEST(DetectGpus, EmptyAnswerIsNeitherKeptNorWritten) {
  EngineFixture f;
  EXPECT_TRUE(f.probe.detect_gpus(f.ctx.probe).empty());
  EXPECT_TRUE(f.probe.detect_gpus(f.ctx.probe).empty());
  // Two calls make two queries: an empty list is not remembered, so a card that shows up later can
  // still be found.
  EXPECT_EQ(f.facts.controller_queries.load(), 2);
  EXPECT_FALSE(std::filesystem::exists(*f.ctx.probe.cache_path));
}

struct FileCase {
  const char* name;
  std::string file;
  // True when the first call answers from the file, false when it queries afresh. A used file may
  // still set off a re-probe.
  bool used;
  bool reprobe;
};

class CacheFileUse : public testing::TestWithParam<FileCase> {};

TEST_P(CacheFileUse, DecidesFromKeyAgeAndNames) {
  EngineFixture f;
  const auto& c = GetParam();
  write_file(*f.ctx.probe.cache_path, c.file);
  f.facts.controllers_json = R"([{"Name":"Fresh"}])";
  auto list = f.probe.detect_gpus(f.ctx.probe);
  EXPECT_EQ(list.front().name, c.used ? "Cached" : "Fresh");
  EXPECT_EQ(f.probe.reprobe_started(), c.reprobe);
  // The re-probe runs in the background, so the test waits for its finish counter before expecting
  // the new list in memory.
  if (c.reprobe) {
    while (f.probe.reprobes_finished() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(f.probe.detect_gpus(f.ctx.probe).front().name, "Fresh");
  }
}

// The fixture's clock stands at 1,780,000,000 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, CacheFileUse,
    testing::Values(
        FileCase{"fresh", R"({"key":"0.3.57|6.1.0.12","gpus":[{"name":"Cached"}],"probed_at":1779395201})", true, false},
        FileCase{"stale", R"({"key":"0.3.57|6.1.0.12","gpus":[{"name":"Cached"}],"probed_at":1779395200})", true, true},
        FileCase{"no_time", R"({"key":"0.3.57|6.1.0.12","gpus":[{"name":"Cached"}]})", true, true},
        FileCase{"suspicious",
                 R"({"key":"0.3.57|6.1.0.12","gpus":[{"name":"Cached"},{"name":"Microsoft Basic Display Adapter"}],)"
                 R"("probed_at":1780000000})",
                 true, true},
        FileCase{"old_version", R"({"key":"0.3.56|6.1.0.12","gpus":[{"name":"Cached"}],"probed_at":1780000000})", false,
                 false},
        FileCase{"empty_list", R"({"key":"0.3.57|6.1.0.12","gpus":[],"probed_at":1780000000})", false, false},
        FileCase{"not_json", "{", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The re-probe uses the facts and the clock, which end with the program's run: stopping the probe
// ends a waiting re-probe without running it, and returns at once.
TEST(DetectGpus, StopEndsAWaitingReprobeWithoutRunningIt) {
  EngineFixture f;
  // The ten-minute delay keeps the re-probe waiting until stop is called. Being declared after the
  // fixture, this probe is destroyed before the facts and clock it uses.
  engine::HardwareProbe probe(std::chrono::minutes(10));
  write_file(*f.ctx.probe.cache_path, R"({"key":"0.3.57|6.1.0.12","gpus":[{"name":"Cached"}]})");
  EXPECT_EQ(probe.detect_gpus(f.ctx.probe).front().name, "Cached");
  ASSERT_TRUE(probe.reprobe_started());
  const int queries = f.facts.controller_queries.load();
  probe.stop();
  EXPECT_EQ(f.facts.controller_queries.load(), queries);
  EXPECT_EQ(probe.reprobes_finished(), 0);
}

TEST(DetectGpus, SuspiciousNameInAFreshAnswerStartsNoReprobe) {
  EngineFixture f;
  // A suspicious name calls for a re-probe only when it comes from the cache file; here it was
  // queried just now.
  f.facts.controllers_json = R"({"Name":"Microsoft Basic Render Driver"})";
  EXPECT_EQ(f.probe.detect_gpus(f.ctx.probe).size(), 1u);
  EXPECT_FALSE(f.probe.reprobe_started());
}

TEST(HardwareProfile, RecommendationAndFallbacks) {
  EngineFixture f;
  f.facts.memory.reset();
  // Zero processors means the count is unknown, and the profile then reports 4 cores. Unknown
  // memory stays unset and leads to cpu_weak, which brings the base model and the fast profile.
  f.facts.processors = 0;
  f.env.vars["INTEL_OPENVINO_DIR"] = "";
  auto profile = engine::hardware_profile(f.probe, f.ctx.probe, f.env);
  EXPECT_EQ(profile.platform, "linux");
  EXPECT_EQ(profile.cpu_cores, 4u);
  EXPECT_FALSE(profile.memory_total_bytes);
  EXPECT_EQ(profile.accelerators, (std::vector<std::string>{"openvino"}));
  EXPECT_EQ(profile.performance_class, PerformanceClass::cpu_weak);
  EXPECT_EQ(profile.recommended_model_id, "base");
  EXPECT_EQ(profile.recommended_profile, "fast");
  EXPECT_EQ(profile.reason, "This machine appears resource constrained or CPU-only, so Parlune prioritizes latency.");
  EXPECT_EQ(json::write_compact(profile.performance_class), "\"cpuWeak\"");
}

TEST(HardwareProfile, FingerprintIsFixedAtFirstUse) {
  EngineFixture f;
  f.facts.controllers_json = R"([{"Name":"Card"}])";
  auto first = f.probe.fingerprint(f.ctx.probe);
  EXPECT_EQ(first, engine::hash_hardware_fingerprint("Test CPU", 16ull << 30, {"Card"}));
  // The probe keeps its first fingerprint, so a CPU name that changes later has no effect on it.
  f.facts.cpu = "Other";
  EXPECT_EQ(f.probe.fingerprint(f.ctx.probe), first);
}

}  // namespace
