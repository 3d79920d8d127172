/*
 * Times fake engine programs through benchmark_tier and checks which backend is chosen, returned
 * and stored. The pure choice is tested first, from given factors. The other tests set up a CPU
 * program, a graphics card and a Vulkan program through the environment and the machine facts, run
 * the command, then read the stored profile and the arguments that the fake program recorded. A
 * command that fails must leave no profile behind.
 */
#include "engine/calibration.h"

#include <gtest/gtest.h>

#include "engine/backend_profile_file.h"
#include "support/engine_fixture.h"
#include "support/fake_engine.h"

namespace {

namespace fs = std::filesystem;
using records::BackendKind;
using testing_support::EngineFixture;
using testing_support::fake_engine_args;
using testing_support::link_fake_engine;

constexpr const char* kNoGpuText = "CPU was selected because GPU acceleration was not available on this device.";
// Error texts are compared whole, so the newline at the end of the program's message belongs to
// it.
constexpr const char* kPlainErrorText = "whisper-cli exited exit code: 3: error: failed to read the audio file\n";

// A factor is run time over audio time, so lower is faster. The GPU has to win by a margin:
// against a CPU factor of 0.50 it is chosen at 0.45, which is 90 percent, but not at 0.46, which
// is 92 percent. With one factor missing the other side wins without a comparison, and with both
// missing there is no choice.
TEST(ChooseCalibratedBackend, FollowsTheTable) {
  struct Case {
    std::optional<float> cpu, gpu;
    BackendKind kind;
    // Empty when no choice is expected; rtf and text are then not compared.
    std::optional<BackendKind> chosen;
    float rtf;
    std::string text;
  };
  const Case cases[] = {
      {0.55f, 0.21f, BackendKind::vulkan, BackendKind::vulkan, 0.21f,
       "Vulkan GPU was faster in calibration (0.21x real time vs CPU 0.55x)."},
      {0.50f, 0.45f, BackendKind::vulkan, BackendKind::vulkan, 0.45f,
       "Vulkan GPU was faster in calibration (0.45x real time vs CPU 0.50x)."},
      {0.50f, 0.46f, BackendKind::vulkan, BackendKind::cpu, 0.50f,
       "CPU was selected because it was as fast or faster in calibration (0.50x real time vs Vulkan 0.46x)."},
      {1.0f, 2.0f, BackendKind::vulkan, BackendKind::cpu, 1.0f,
       "CPU was selected because it was as fast or faster in calibration (1.00x real time vs Vulkan 2.00x)."},
      {0.3f, std::nullopt, BackendKind::cpu, BackendKind::cpu, 0.3f, kNoGpuText},
      {std::nullopt, 0.2f, BackendKind::vulkan, BackendKind::vulkan, 0.2f,
       "Vulkan GPU was selected; CPU calibration was unavailable."},
      {std::nullopt, 0.2f, BackendKind::metal, BackendKind::metal, 0.2f,
       "Metal GPU was selected; CPU calibration was unavailable."},
      {std::nullopt, std::nullopt, BackendKind::vulkan, std::nullopt, 0, ""},
  };
  for (const auto& c : cases) {
    auto choice = engine::choose_calibrated_backend(c.cpu, c.gpu, c.kind);
    ASSERT_EQ(choice.has_value(), c.chosen.has_value()) << c.text;
    if (!choice) continue;
    EXPECT_EQ(choice->backend, *c.chosen) << c.text;
    EXPECT_EQ(choice->rtf, c.rtf) << c.text;
    EXPECT_EQ(choice->explanation, c.text);
  }
}

// Sets up the machine for one calibration. The helpers change the environment and the facts in f,
// and these changes last until the test ends, so a test that loops over cases has to undo what the
// next case must not see.
class Calibration : public testing::Test {
 protected:
  // The tiny model is in place from the start, and the audio sample is looked for below the
  // resource folder set here.
  Calibration() {
    f.install("tiny");
    f.folders.resources = f.temp.path() / "resources";
  }
  // Points the CPU variable at a fake program with the given behaviour. The returned path is what
  // fake_engine_args needs to find the recorded arguments.
  fs::path cpu(const std::string& behaviour) {
    auto p = link_fake_engine(f.temp.path() / "cpu", behaviour);
    f.env.vars["PARLUNE_WHISPER_CLI"] = p.string();
    return p;
  }
  // Reports one card with 8 GiB of memory (8 * 1024^3 bytes), but no program that could use it.
  void gpus() { f.facts.controllers_json = R"([{"Name":"Card","AdapterRAM":8589934592}])"; }
  // Vulkan is measured when there is both a card and a program, so this sets up the two together.
  fs::path gpu(const std::string& behaviour) {
    gpus();
    auto p = link_fake_engine(f.temp.path() / "gpu", behaviour);
    f.env.vars["PARLUNE_WHISPER_CLI_VULKAN"] = p.string();
    return p;
  }
  // The limit applies to program runs. Tests with a sleeping program shorten it so that they need
  // not wait 30 seconds.
  util::Result<float> run(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return engine::benchmark_tier(f.ctx, "tiny", engine::CalibrationSettings{limit});
  }
  std::optional<records::BackendBenchmarkCache> profile() { return engine::load_backend_profile(f.ctx); }

  EngineFixture f;
};

TEST_F(Calibration, CpuOnlyRunsTheShortCommandLineAndStoresTheChoice) {
  auto program = cpu("ok");
  auto rtf = run();
  ASSERT_TRUE(rtf) << rtf.error();
  EXPECT_GT(*rtf, 0.0f);
  auto args = fake_engine_args(program);
  ASSERT_EQ(args.size(), 11u);
  // The first seven arguments are fixed and compared as a list. The output name has a varying
  // tail, so just its beginning and its folder are checked below.
  EXPECT_EQ(
      std::vector<std::string>(args.begin(), args.begin() + 7),
      (std::vector<std::string>{"-m", (f.models() / "ggml-tiny.bin").string(), "-f",
                                (f.temp.path() / "resources" / "benchmark-5s.wav").string(), "-l", "en", "-otxt"}));
  EXPECT_EQ(args[7], "-of");
  EXPECT_TRUE(fs::path(args[8]).filename().string().starts_with("benchmark-tiny-")) << args[8];
  EXPECT_EQ(fs::path(args[8]).parent_path(), f.work());
  EXPECT_EQ(args[9], "--no-prints");
  // This switch keeps the CPU pass off the GPU; the Vulkan pass must not have it.
  EXPECT_EQ(args[10], "-ng");
  EXPECT_TRUE(fs::is_empty(f.work()));  // the transcript is removed

  auto stored = profile();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->backend, BackendKind::cpu);
  // The comparison is exact, so the factor must survive being written as JSON and read back
  // without rounding.
  EXPECT_EQ(stored->cpu_rtf, *rtf);
  EXPECT_FALSE(stored->gpu_rtf);
  EXPECT_EQ(stored->message, kNoGpuText);
}

// A card alone is not enough: with no Vulkan program the GPU has no factor, and the message is the
// same as on a machine without a card.
TEST_F(Calibration, GpuWithoutAVulkanBuildCountsAsNoGpu) {
  cpu("ok");
  gpus();
  auto rtf = run();
  ASSERT_TRUE(rtf) << rtf.error();
  EXPECT_EQ(profile()->message, kNoGpuText);
}

TEST_F(Calibration, BothBuildsMeasuredStoreBothFactors) {
  cpu("ok");
  auto vulkan = gpu("ok");
  auto rtf = run();
  ASSERT_TRUE(rtf) << rtf.error();
  auto stored = profile();
  ASSERT_TRUE(stored && stored->cpu_rtf && stored->gpu_rtf);
  // Real run times differ from one run to the next, so either backend may win. The expected choice
  // is worked out again from the two stored factors.
  auto expected = engine::choose_calibrated_backend(stored->cpu_rtf, stored->gpu_rtf, BackendKind::vulkan);
  EXPECT_EQ(stored->backend, expected->backend);
  EXPECT_EQ(stored->message, expected->explanation);
  EXPECT_EQ(*rtf, expected->rtf);
  EXPECT_EQ(fake_engine_args(vulkan).back(), "--no-prints");  // no "-ng" for the Vulkan build
}

// Each of these failures means that the GPU build does not work here. The command then succeeds
// with the CPU factor and stores no GPU factor.
TEST_F(Calibration, UnusableGpuBuildLeavesTheCpuToDecide) {
  const std::pair<const char*, std::chrono::milliseconds> cases[] = {
      {"gpu-error", std::chrono::seconds(30)},
      {"loader-fail", std::chrono::seconds(30)},
      {"sleep", std::chrono::milliseconds(1000)},  // killed at the run limit
  };
  cpu("ok");
  for (const auto& [behaviour, limit] : cases) {
    gpu(behaviour);
    auto rtf = run(limit);
    ASSERT_TRUE(rtf) << behaviour << ": " << rtf.error();
    auto stored = profile();
    ASSERT_TRUE(stored) << behaviour;
    EXPECT_EQ(stored->backend, BackendKind::cpu) << behaviour;
    EXPECT_FALSE(stored->gpu_rtf) << behaviour;
    EXPECT_EQ(stored->message, kNoGpuText) << behaviour;
  }
}

// An error that does not point at the GPU, such as an unreadable audio file, is not put down to
// the device. It is returned as it is, and nothing is stored, although the CPU pass succeeded.
TEST_F(Calibration, GpuFailureThatIsNotAGpuFailureEndsTheCommand) {
  cpu("ok");
  gpu("plain-error");
  auto rtf = run();
  ASSERT_FALSE(rtf);
  EXPECT_EQ(rtf.error(), kPlainErrorText);
  EXPECT_FALSE(profile());
}

// The same error in the CPU pass is tolerated as long as the GPU delivers a factor.
TEST_F(Calibration, FailedCpuPassWithAWorkingGpu) {
  cpu("plain-error");
  gpu("ok");
  auto rtf = run();
  ASSERT_TRUE(rtf) << rtf.error();
  auto stored = profile();
  EXPECT_EQ(stored->backend, BackendKind::vulkan);
  EXPECT_FALSE(stored->cpu_rtf);
  EXPECT_EQ(stored->gpu_rtf, *rtf);
  EXPECT_EQ(stored->message, "Vulkan GPU was selected; CPU calibration was unavailable.");
}

// With no factor on either side the command fails with the CPU program's error, even where the GPU
// program failed too. The "-ng" at the end of the recorded arguments shows that the program last
// ran as a CPU pass.
TEST_F(Calibration, NoFactorAtAllRepeatsTheCpuPass) {
  struct Case {
    const char* cpu;
    const char* gpu;  // nullptr: no GPU
    std::chrono::milliseconds limit;
    std::string error;
  };
  const Case cases[] = {
      {"plain-error", "gpu-error", std::chrono::seconds(30), kPlainErrorText},
      {"sleep", nullptr, std::chrono::milliseconds(1000), "Benchmark timed out after 1 s"},
      // Exit 0 without a transcript did not transcribe.
      {"stdout-only", nullptr, std::chrono::seconds(30), "whisper-cli exited exit code: 0: "},
  };
  for (const auto& c : cases) {
    // The cases share one fixture, so the card and the Vulkan program of the case before have to
    // be taken away first.
    f.env.vars.erase("PARLUNE_WHISPER_CLI_VULKAN");
    f.facts.controllers_json = "[]";
    auto program = cpu(c.cpu);
    if (c.gpu) gpu(c.gpu);
    auto rtf = run(c.limit);
    ASSERT_FALSE(rtf) << c.cpu;
    EXPECT_EQ(rtf.error(), c.error) << c.cpu;
    EXPECT_EQ(fake_engine_args(program).back(), "-ng") << c.cpu;
    EXPECT_FALSE(profile()) << c.cpu;
  }
}

// The errors come in a fixed order: first the model name is checked, then the program is looked
// up, then the model file.
TEST_F(Calibration, StartErrorsOfTheCommand) {
  EXPECT_EQ(engine::benchmark_tier(f.ctx, "huge").error(), "Unsupported Quiren model: huge");
  // The folder does not exist, which keeps an engine installed on the test machine from being
  // found through PATH.
  f.env.vars["PATH"] = (f.temp.path() / "empty").string();
  EXPECT_EQ(run().error(), "whisper-cli CPU binary missing");
  cpu("ok");
  EXPECT_EQ(engine::benchmark_tier(f.ctx, "base").error(), "Model base is not installed");
  // A model only in another engine home does not count.
  testing_support::write_file(*f.folders.home_dir / ".parlune" / "quiren" / "models" / "ggml-base.bin",
                              testing_support::model_bytes(EngineFixture::kBaseSize, 'b'));
  EXPECT_EQ(engine::benchmark_tier(f.ctx, "base").error(), "Model base is not installed");
}

}  // namespace
