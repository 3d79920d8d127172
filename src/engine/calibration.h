// Backend calibration: times the engine on the five-second resource recording with the CPU build
// and, when a GPU and the Vulkan build exist, with the Vulkan build; keeps the GPU only when it is at
// least 10% faster, and stores the choice in the backend profile. Blocking: each run is waited for,
// and killed at the run limit.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "engine/engine_context.h"
#include "engine/engine_lookup.h"
#include "util/process_runner.h"
#include "util/result.h"

namespace engine {

inline constexpr const char* kBenchmarkAudio = "benchmark-5s.wav";
inline constexpr float kBenchmarkAudioSeconds = 5.0f;

struct CalibrationSettings {
  std::chrono::milliseconds run_limit{30'000};
};

// A failed run: the text, and the finished run when the program ended by itself with a nonzero
// status (none after a time-out or when it could not be started or waited for).
struct BenchmarkRunError {
  std::string message;
  std::optional<util::FinishedRun> run;
};

struct BenchmarkPass {
  EngineBinary engine;
  bool force_cpu_flag = false;  // "-ng" also for a build that is not the CPU one
  std::filesystem::path model;
  std::filesystem::path audio;
  std::filesystem::path output_base;
  std::filesystem::path transcript;  // output_base + ".txt"; removed after the run
};

std::vector<std::string> benchmark_args(const BenchmarkPass& pass);
// The real-time factor (elapsed seconds / 5), or the failure; `stop` ends the run early.
std::variant<float, BenchmarkRunError> run_benchmark_pass(const BenchmarkPass& pass,
                                                          const CalibrationSettings& settings,
                                                          const std::string& site_url,
                                                          const std::function<bool()>& stop = {});

struct CalibrationChoice {
  records::BackendKind backend;
  float rtf;
  std::string explanation;
};
std::optional<CalibrationChoice> choose_calibrated_backend(std::optional<float> cpu, std::optional<float> gpu,
                                                           records::BackendKind gpu_kind);

util::Result<float> benchmark_tier(const EngineContext& ctx, const std::string& id,
                                   const CalibrationSettings& settings = {});

}  // namespace engine
