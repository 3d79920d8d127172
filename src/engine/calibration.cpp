// The factor is coarse on purpose: it is timed from before the program starts, so start-up and
// model loading count. A run that exits 0 without writing its transcript did not transcribe (the
// engine exits 0 on several failures), so it counts as a failed run, not as a fast one.
#include "engine/calibration.h"

#include <cstdio>
#include <system_error>

#include "engine/backend_profile_file.h"
#include "engine/engine_homes.h"
#include "engine/local_transcription.h"
#include "util/lossy_utf8.h"
#include "util/private_files.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

using records::BackendKind;

const char* kind_label(BackendKind kind) {
  switch (kind) {
    case BackendKind::vulkan:
      return "Vulkan";
    case BackendKind::metal:
      return "Metal";
    default:
      return "CPU";
  }
}

std::string two_decimals(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
  return text;
}

std::string timed_out_text(std::chrono::milliseconds limit) {
  // Rounds up, so a positive limit under one second never reads as 0: 1500 ms gives (1500 + 999) /
  // 1000 = 2, while 30000 ms stays 30.
  const auto seconds = (limit.count() + 999) / 1000;
  return "Benchmark timed out after " + std::to_string(seconds) + " s";
}

std::string nanos_since_epoch() {
  using namespace std::chrono;
  return std::to_string(duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

std::vector<std::string> benchmark_args(const BenchmarkPass& pass) {
  std::vector<std::string> args{
      "-m",  pass.model.string(),       "-f",         pass.audio.string(), "-l", "en", "-otxt",
      "-of", pass.output_base.string(), "--no-prints"};
  if (pass.engine.cpu_only || pass.force_cpu_flag) args.push_back("-ng");
  return args;
}

std::variant<float, BenchmarkRunError> run_benchmark_pass(const BenchmarkPass& pass,
                                                          const CalibrationSettings& settings,
                                                          const std::string& site_url,
                                                          const std::function<bool()>& stop) {
  const auto started = std::chrono::steady_clock::now();
  std::error_code ignored;
  fs::remove(pass.transcript, ignored);  // only this run's transcript may count
  BenchmarkPass absolute = pass;
  // Relative paths are resolved against this process's current folder before they reach the
  // command line, so they do not depend on the folder the engine runs in. The transcript path is
  // used as given: it must be the caller's output base plus ".txt", or a good run is taken for a
  // failed one.
  absolute.model = fs::absolute(pass.model, ignored);
  absolute.audio = fs::absolute(pass.audio, ignored);
  absolute.output_base = fs::absolute(pass.output_base, ignored);
  auto outcome = util::run_process(engine_command(pass.engine, benchmark_args(absolute)), settings.run_limit, stop);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  const bool wrote_transcript = path_exists(pass.transcript);
  // Comes before the outcome is looked at, so the removal is also tried for runs that failed,
  // timed out or were stopped.
  fs::remove(pass.transcript, ignored);

  if (!outcome) return BenchmarkRunError{outcome.error(), std::nullopt};
  // A run that was cut short is sorted out before its exit code is read. The error carries no run,
  // so benchmark_tier hands is_gpu_run_failure a null pointer for it.
  if (outcome->timed_out) return BenchmarkRunError{timed_out_text(settings.run_limit), std::nullopt};
  if (outcome->stopped) return BenchmarkRunError{kEngineStoppedText, std::nullopt};
  const util::FinishedRun& run = outcome->run;
  if (is_start_failure(run)) return BenchmarkRunError{engine_exit_error(run, site_url), run};
  if (run.exit_code == 0 && wrote_transcript) {
    // Whole seconds and the remainder are converted separately: 2.5 s becomes 2 + 500000000 / 1e9
    // = 2.5, and 2.5 / 5 gives a factor of 0.5. Lower is faster.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - seconds);
    const float total = static_cast<float>(seconds.count()) + static_cast<float>(nanos.count()) / 1e9f;
    return total / kBenchmarkAudioSeconds;
  }
  // Exit code 0 without a transcript ends here too, so the run attached to this error can have a
  // status of 0.
  return BenchmarkRunError{"whisper-cli exited " + exit_status_text(static_cast<std::uint32_t>(run.exit_code)) + ": " +
                               util::utf8_lossy(run.err),
                           run};
}

std::optional<CalibrationChoice> choose_calibrated_backend(std::optional<float> cpu, std::optional<float> gpu,
                                                           BackendKind gpu_kind) {
  const std::string label = kind_label(gpu_kind);
  if (cpu && gpu) {
    // Lower factors win, and the GPU must beat the CPU by a margin: with a CPU factor of 0.50 the
    // bound is 0.45, so a GPU at 0.40 is chosen and one at 0.48 is not.
    if (*gpu <= 0.9f * *cpu)
      return CalibrationChoice{gpu_kind, *gpu,
                               label + " GPU was faster in calibration (" + two_decimals(*gpu) + "x real time vs CPU " +
                                   two_decimals(*cpu) + "x)."};
    return CalibrationChoice{BackendKind::cpu, *cpu,
                             "CPU was selected because it was as fast or faster in calibration (" + two_decimals(*cpu) +
                                 "x real time vs " + label + " " + two_decimals(*gpu) + "x)."};
  }
  if (cpu)
    return CalibrationChoice{BackendKind::cpu, *cpu,
                             "CPU was selected because GPU acceleration was not available on this device."};
  if (gpu) return CalibrationChoice{gpu_kind, *gpu, label + " GPU was selected; CPU calibration was unavailable."};
  // Neither run gave a factor; benchmark_tier answers this with one more CPU run.
  return std::nullopt;
}

util::Result<float> benchmark_tier(const EngineContext& ctx, const std::string& id,
                                   const CalibrationSettings& settings) {
  if (!ctx.catalog.find(id)) return util::error("Unsupported Quiren model: " + id);
  auto cpu_engine = resolve_engine(ctx.env, ctx.folders, BackendKind::cpu);
  if (!cpu_engine) return util::error("whisper-cli CPU binary missing");
  std::optional<EngineBinary> gpu_engine;
  if (!ctx.hardware.detect_gpus(ctx.probe).empty())
    gpu_engine = resolve_engine(ctx.env, ctx.folders, BackendKind::vulkan);

  auto models = models_dir(ctx.env, ctx.folders);
  if (!models) return util::error(models.error());
  BenchmarkPass pass{*cpu_engine, false, *models / model_file_name(id)};
  if (!path_exists(pass.model)) return util::error("Model " + id + " is not installed");
  auto resources = ctx.folders.resource_dir();
  if (!resources) return util::error("Unable to resolve the application's resource folder.");
  pass.audio = *resources / kBenchmarkAudio;
  auto work = work_dir(ctx.env, ctx.folders);
  if (!work) return util::error(work.error());
  if (auto made = util::create_private_directories(*work); !made) return util::error(made.error());
  pass.output_base = *work / ("benchmark-" + id + "-" + nanos_since_epoch());
  // Appended as text because replace_extension would cut at the last dot: with an id holding a
  // dot, "benchmark-a.b-17" would become "benchmark-a.txt", which is not the file the engine
  // writes.
  pass.transcript = pass.output_base.string() + ".txt";

  std::optional<float> cpu_rtf, gpu_rtf;
  // Once the program quits nothing is measured any more, and no profile is written from a cut run.
  const auto quitting = [&ctx] { return ctx.quitting && ctx.quitting(); };
  auto cpu_result = run_benchmark_pass(pass, settings, ctx.site_url, ctx.quitting);  // its failure text is not shown
  // Checked before the result is used: a stopped run returns an ordinary error, which would
  // otherwise read as "CPU calibration unavailable" and could let the GPU be stored as the choice.
  if (quitting()) return util::error(kEngineStoppedText);
  if (auto* rtf = std::get_if<float>(&cpu_result)) cpu_rtf = *rtf;
  if (gpu_engine) {
    BenchmarkPass gpu_pass = pass;
    gpu_pass.engine = *gpu_engine;
    auto result = run_benchmark_pass(gpu_pass, settings, ctx.site_url, ctx.quitting);
    if (quitting()) return util::error(kEngineStoppedText);
    if (auto* rtf = std::get_if<float>(&result)) {
      gpu_rtf = *rtf;
    } else {
      const auto& failure = std::get<BenchmarkRunError>(result);
      const util::FinishedRun* run = failure.run ? &*failure.run : nullptr;
      // Only a failure that is_gpu_run_failure recognises leaves the GPU factor empty and lets the
      // CPU result decide. Another kind ends the calibration with its own text, even when the CPU
      // run succeeded, and stores no profile.
      if (!is_gpu_run_failure(run)) return util::error(failure.message);
    }
  }

  const BackendKind gpu_kind = gpu_engine ? BackendKind::vulkan : BackendKind::cpu;
  // The status of the write is dropped, so the caller gets the chosen backend's factor even when
  // the profile could not be saved.
  if (auto choice = choose_calibrated_backend(cpu_rtf, gpu_rtf, gpu_kind)) {
    (void)write_backend_profile(ctx, choice->backend, cpu_rtf, gpu_rtf, choice->explanation);
    return choice->rtf;
  }
  // Reached only when no run gave a factor. `pass` still describes the CPU engine, since the GPU
  // run worked on a copy, and this time the failure text is returned to the caller.
  pass.force_cpu_flag = true;
  auto again = run_benchmark_pass(pass, settings, ctx.site_url, ctx.quitting);
  if (quitting()) return util::error(kEngineStoppedText);
  if (auto* failure = std::get_if<BenchmarkRunError>(&again)) return util::error(failure->message);
  const float rtf = std::get<float>(again);
  (void)write_backend_profile(ctx, BackendKind::cpu, rtf, std::nullopt, "CPU calibration completed.");
  return rtf;
}

}  // namespace engine
