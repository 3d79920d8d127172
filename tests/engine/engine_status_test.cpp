/*
 * Checks the status that quiren_status derives from a context: the programs and models on disk,
 * the reported GPU and the stored backend profile. Each test builds its own EngineFixture, puts
 * facts, files or variables in place, and only then asks for the status. The table varies the
 * acceleration inputs alone, while the two plain tests cover readiness and model naming.
 */
#include "engine/engine_status.h"

#include <gtest/gtest.h>

#include "engine/backend_profile_file.h"
#include "support/engine_fixture.h"

namespace {

using testing_support::EngineFixture;
using testing_support::write_file;

TEST(EngineStatus, NothingFound) {
  EngineFixture f;
  auto s = engine::quiren_status(f.ctx);
  EXPECT_FALSE(s.ready);
  EXPECT_FALSE(s.binary_path);
  EXPECT_FALSE(s.model_path);
  // With no model file to name, the status still carries the id and name of the small model, while
  // model_path stays unset.
  EXPECT_EQ(s.model_id, "small");
  EXPECT_EQ(s.model_name, "Small");
  EXPECT_EQ(s.backend, "cpu");
  EXPECT_EQ(s.acceleration_status, "cpu-active");
  EXPECT_EQ(s.message, "Local engine runtime and Quiren local model are missing.");
  EXPECT_EQ(s.setup_hint,
            "Install the latest Parlune build, then download or import a local model in Settings -> Local Engine.");
}

struct StatusCase {
  const char* name;
  bool gpu, cpu_program, vulkan_program;
  std::optional<records::BackendKind> stored;
  const char* acceleration;
  const char* label;
  const char* backend;
  // Needs both a detected GPU and the Vulkan program; a stored Vulkan profile replaces neither.
  bool gpu_backend_available;
};

class Acceleration : public testing::TestWithParam<StatusCase> {};

TEST_P(Acceleration, FirstMatchingRow) {
  EngineFixture f;
  const auto& c = GetParam();
  if (c.gpu) f.facts.controllers_json = R"([{"Name":"Card"}])";
  if (c.cpu_program) write_file(f.home() / "whisper-cli", "x");
  if (c.vulkan_program) write_file(f.home() / "whisper-cli-vulkan", "x");
  if (c.stored) {
    // ASSERT ends the case if the profile cannot be stored, since the row would otherwise be
    // judged as if it had none.
    ASSERT_TRUE(engine::write_backend_profile(f.ctx, *c.stored, std::nullopt, std::nullopt, "m"));
  }
  auto s = engine::quiren_status(f.ctx);
  EXPECT_EQ(s.acceleration_status, c.acceleration);
  EXPECT_EQ(s.backend_label, c.label);
  EXPECT_EQ(s.backend, c.backend);
  EXPECT_EQ(s.gpu_detected, c.gpu);
  EXPECT_EQ(s.gpu_backend_available, c.gpu_backend_available);
}

using records::BackendKind;
// A stored Vulkan profile wins while its program is present, even with no GPU detected. Without
// the program the same profile yields CPU active. GPU and program without a profile ask for a
// check and report cpu meanwhile.
INSTANTIATE_TEST_SUITE_P(
    Cases, Acceleration,
    testing::Values(
        StatusCase{"stored_vulkan", true, true, true, BackendKind::vulkan, "gpu-active", "GPU active: Vulkan", "vulkan", true},
        StatusCase{"stored_vulkan_no_gpu", false, true, true, BackendKind::vulkan, "gpu-active", "GPU active: Vulkan",
                   "vulkan", false},
        StatusCase{"no_profile", true, true, true, std::nullopt, "gpu-check-needed", "GPU detected, testing on setup",
                   "cpu", true},
        StatusCase{"stored_cpu", true, true, true, BackendKind::cpu, "gpu-detected-cpu-active",
                   "GPU detected, CPU active", "cpu", true},
        StatusCase{"no_vulkan_program", true, true, false, std::nullopt, "gpu-detected-cpu-active",
                   "GPU detected, CPU active", "cpu", false},
        StatusCase{"vulkan_removed", true, true, false, BackendKind::vulkan, "gpu-detected-cpu-active",
                   "GPU detected, CPU active", "cpu", false},
        StatusCase{"no_gpu_stored_cpu", false, true, false, BackendKind::cpu, "cpu-active", "CPU optimized", "cpu", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EngineStatus, ModelIdFromTheFileName) {
  EngineFixture f;
  write_file(f.home() / "whisper-cli", "x");
  f.install("base");
  auto s = engine::quiren_status(f.ctx);
  EXPECT_TRUE(s.ready);
  EXPECT_EQ(s.model_id, "base");
  EXPECT_EQ(s.model_name, "Base");
  EXPECT_EQ(s.message, "Quiren is ready.");
  // The override outranks the installed base model. Its id is the file name without .bin, and the
  // same text serves as the display name.
  write_file(f.temp.path() / "custom.bin", "x");
  f.env.vars["PARLUNE_WHISPER_MODEL"] = (f.temp.path() / "custom.bin").string();
  s = engine::quiren_status(f.ctx);
  EXPECT_EQ(s.model_id, "custom");
  EXPECT_EQ(s.model_name, "custom");
}

}  // namespace
