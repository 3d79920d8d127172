// transcribe_quiren through the dispatcher against the same whisper-cli command run directly, on
// the same 5-second WAV and generated model. The difference is the command's own cost: argument
// reading, base64, temporary files, engine and model lookup, profile and probe, transcript reading.
// Needs the built engine (PARLUNE_WHISPER_CLI), espeak-ng, sox and python3.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/hardware_probe.h"
#include "engine/local_transcription.h"
#include "platform/fake/fake_hardware_facts.h"
#include "shell/invoke_handler.h"
#include "support/app_fixture.h"
#include "support/engine_fixture.h"
#include "util/base64.h"
#include "util/process_runner.h"

namespace {

namespace fs = std::filesystem;

std::string whisper_cli() {
  const char* from_env = std::getenv("PARLUNE_WHISPER_CLI");
  return from_env ? from_env : PARLUNE_WHISPER_CLI_PATH;
}

bool run_tool(const std::string& program, std::vector<std::string> args) {
  auto outcome = util::run_process({program, std::move(args)});
  return outcome && outcome->run.exit_code == 0;
}

// The model, the WAV and the application with the model installed, made once.
struct Setup {
  testing_support::AppFixture app;
  engine::ModelCatalog& catalog = app.catalog;
  fs::path model, wav;
  std::string request_json;
  bool ready = false;

  Setup() {
    auto dir = app.temp.path();
    model = dir / "ggml-tiny.bin";
    wav = dir / "speech.wav";
    if (!run_tool("/usr/bin/python3", {PARLUNE_TINY_MODEL_SCRIPT, "--canned", "hello world", model.string()}) ||
        !run_tool("/usr/bin/espeak-ng",
                  {"-w", (dir / "spoken.wav").string(), "hello world, this is a dictation test"}) ||
        !run_tool("/usr/bin/sox", {(dir / "spoken.wav").string(), "-r", "16000", "-c", "1", "-b", "16", wav.string(),
                                   "pad", "0", "5", "trim", "0", "5"}))
      return;
    std::ifstream m(model, std::ios::binary);
    std::string model_bytes((std::istreambuf_iterator<char>(m)), {});
    for (auto& row : catalog.rows)
      if (row.id == "tiny") row.bytes = model_bytes.size(), row.sha256 = util::sha256_hex(model_bytes);
    app.env.vars["PARLUNE_WHISPER_CLI"] = whisper_cli();
    testing_support::write_file(*app.folders.local / "Parlune/quiren/models/ggml-tiny.bin", model_bytes);
    std::ifstream w(wav, std::ios::binary);
    std::string audio((std::istreambuf_iterator<char>(w)), {});
    request_json = R"({"audioBase64":")" + util::base64_encode(audio) +
                   R"(","modelId":"tiny","language":"en","promptTerms":[],"mode":"m","source":"s","profile":"fast"})";
    ready = fs::exists(whisper_cli());
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

// The command as the blocking pool runs it: argument reading, body, JSON answer.
platform::CommandAnswer run_transcribe(Setup& s) {
  platform::CommandCall call{"transcribe_quiren", s.request_json, false, "main", nullptr};
  return shell::run_command(s.app.app, *shell::find_command("transcribe_quiren"), call);
}

void BM_WhisperCliDirect(benchmark::State& state) {
  auto& s = setup();
  if (!s.ready) return state.SkipWithError("engine, model or WAV unavailable");
  engine::EngineRunRequest request{s.model, s.wav, s.app.temp.path() / "direct", "en", std::nullopt,
                                   engine::DecodingProfile::fast};
  engine::EngineBinary binary{whisper_cli(), true, records::BackendKind::cpu};
  for (auto _ : state) {
    auto run = engine::run_whisper_cli(request, binary);
    if (!run || run->exit_code != 0) return state.SkipWithError("engine run failed");
  }
}

void BM_TranscribeQuiren(benchmark::State& state) {
  auto& s = setup();
  if (!s.ready) return state.SkipWithError("engine, model or WAV unavailable");
  for (auto _ : state) {
    auto answer = run_transcribe(s);
    if (!answer.ok) return state.SkipWithError(answer.text.c_str());
  }
}

// The two runs alternate, so load from elsewhere on the machine falls on both alike; the counters
// give the medians of each and of the per-pair overhead, relative to the direct run.
void BM_PairedOverhead(benchmark::State& state) {
  auto& s = setup();
  if (!s.ready) return state.SkipWithError("engine, model or WAV unavailable");
  engine::EngineRunRequest request{s.model, s.wav, s.app.temp.path() / "direct", "en", std::nullopt,
                                   engine::DecodingProfile::fast};
  engine::EngineBinary binary{whisper_cli(), true, records::BackendKind::cpu};
  std::vector<double> direct, command, overhead;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto run = engine::run_whisper_cli(request, binary);
    auto t1 = Clock::now();
    auto answer = run_transcribe(s);
    auto t2 = Clock::now();
    if (!run || run->exit_code != 0 || !answer.ok) return state.SkipWithError("run failed");
    double d = std::chrono::duration<double, std::milli>(t1 - t0).count();
    double c = std::chrono::duration<double, std::milli>(t2 - t1).count();
    direct.push_back(d), command.push_back(c), overhead.push_back((c - d) / d * 100.0);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  state.counters["direct_ms"] = median(direct);
  state.counters["command_ms"] = median(command);
  state.counters["overhead_pct"] = median(overhead);
}

// The command's own cost without the engine's work: the engine replaced by a program that does
// nothing, against starting that program directly with the same arguments.
void BM_CommandWithIdleEngine(benchmark::State& state) {
  auto& s = setup();
  if (!s.ready) return state.SkipWithError("engine, model or WAV unavailable");
  s.app.env.vars["PARLUNE_WHISPER_CLI"] = "/bin/true";
  for (auto _ : state)
    if (!run_transcribe(s).ok) return state.SkipWithError("command failed");
  s.app.env.vars["PARLUNE_WHISPER_CLI"] = whisper_cli();
}

void BM_IdleEngineDirect(benchmark::State& state) {
  auto& s = setup();
  if (!s.ready) return state.SkipWithError("engine, model or WAV unavailable");
  engine::EngineRunRequest request{s.model, s.wav, s.app.temp.path() / "direct", "en", std::nullopt,
                                   engine::DecodingProfile::fast};
  engine::EngineBinary binary{"/bin/true", true, records::BackendKind::cpu};
  for (auto _ : state)
    if (!engine::run_whisper_cli(request, binary)) return state.SkipWithError("start failed");
}

BENCHMARK(BM_CommandWithIdleEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_IdleEngineDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_WhisperCliDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_TranscribeQuiren)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_PairedOverhead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

}  // namespace

BENCHMARK_MAIN();
