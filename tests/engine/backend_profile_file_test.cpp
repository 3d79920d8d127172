/*
 * Stores a backend choice as JSON in the app data folder, reads it back, and checks when a stored
 * profile counts as none. Writing stamps the profile with the machine's fingerprint and the time,
 * and loading accepts it just while the fingerprint still matches. Each test has its own
 * EngineFixture, whose context supplies the folder, the probe and the clock, so no profile passes
 * from one test to another.
 */
#include "engine/backend_profile_file.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/engine_fixture.h"
#include "util/atomic_file.h"

namespace {

using testing_support::EngineFixture;
using testing_support::write_file;

TEST(BackendProfile, WrittenIndentedAndLoadedBack) {
  EngineFixture f;
  ASSERT_TRUE(engine::write_backend_profile(f.ctx, records::BackendKind::vulkan, 1.0f, std::nullopt, "chosen"));
  auto text = util::read_whole_file(f.app_data() / "backend-profile.json");
  ASSERT_TRUE(text);
  // The text is compared byte for byte: a missing factor is written as null instead of being left
  // out, a whole number keeps its ".0", and no newline follows the last brace.
  EXPECT_EQ(*text, "{\n  \"schemaVersion\": 2,\n  \"fingerprint\": \"" + f.probe.fingerprint(f.ctx.probe) +
                       "\",\n  \"backend\": \"vulkan\",\n  \"checkedAt\": \"2026-05-28T20:26:40Z\",\n"
                       "  \"cpuRtf\": 1.0,\n  \"gpuRtf\": null,\n  \"message\": \"chosen\"\n}");
  auto loaded = engine::load_backend_profile(f.ctx);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->backend, records::BackendKind::vulkan);
  EXPECT_EQ(loaded->cpu_rtf, 1.0f);
}

TEST(BackendProfile, OtherFingerprintOrBrokenFileIsNoProfile) {
  EngineFixture f;
  auto path = f.app_data() / "backend-profile.json";
  // This is well-formed JSON, and the missing schemaVersion is no obstacle, as the last case
  // shows, so the foreign fingerprint is what rules it out.
  write_file(path, R"({"fingerprint":"other","backend":"cpu","checkedAt":"x","message":"m"})");
  EXPECT_FALSE(engine::load_backend_profile(f.ctx));
  // The fingerprint matches here, but the text breaks off after a comma and cannot be parsed.
  write_file(path, "{\"fingerprint\":\"" + f.probe.fingerprint(f.ctx.probe) + "\",\"backend\":\"metal\",");
  EXPECT_FALSE(engine::load_backend_profile(f.ctx));
  // Without schemaVersion it loads as version 1.
  write_file(path, "{\"fingerprint\":\"" + f.probe.fingerprint(f.ctx.probe) +
                       "\",\"backend\":\"metal\",\"checkedAt\":\"x\",\"message\":\"m\"}");
  auto loaded = engine::load_backend_profile(f.ctx);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->schema_version, 1u);
  EXPECT_EQ(loaded->backend, records::BackendKind::metal);
}

TEST(BackendProfile, LoadingCreatesNoFolder) {
  EngineFixture f;
  // The folder must be absent beforehand, or the last check would say nothing about loading.
  ASSERT_FALSE(std::filesystem::exists(f.app_data()));
  EXPECT_FALSE(engine::load_backend_profile(f.ctx));
  EXPECT_FALSE(std::filesystem::exists(f.app_data()));
}

TEST(BackendProfile, NonFiniteFactorIsRefusedAndTheOldProfileStays) {
  EngineFixture f;
  ASSERT_TRUE(engine::write_backend_profile(f.ctx, records::BackendKind::cpu, 0.5f, std::nullopt, "old"));
  // JSON has no way to write infinity. The refusal has to come before the file is replaced, so the
  // profile with the message "old" can still be loaded.
  auto refused = engine::write_backend_profile(f.ctx, records::BackendKind::vulkan, std::nullopt,
                                               std::numeric_limits<float>::infinity(), "new");
  EXPECT_FALSE(refused);
  EXPECT_EQ(engine::load_backend_profile(f.ctx)->message, "old");
}

TEST(BackendProfile, Rfc3339DropsTrailingZeros) {
  using namespace std::chrono;
  // The 250 ms become ".25", and a time on a whole second gets no fraction at all, not even the
  // dot.
  system_clock::time_point at{seconds(1'780'000'000) + milliseconds(250)};
  EXPECT_EQ(engine::format_rfc3339(at), "2026-05-28T20:26:40.25Z");
  EXPECT_EQ(engine::format_rfc3339(system_clock::time_point{}), "1970-01-01T00:00:00Z");
}

}  // namespace
