// The native half of a recording's trip through the bridge, on a 4-second dictation captured at
// 48 kHz: Stop's answer (finishing, the result's JSON, the reply text the page parses) and the
// transcription request coming back (the message read, the argument read, the audio decoded).
// The engine run and the web view's own delivery are measured by bench/dictation_main_road.py.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "capture/recording_finish.h"
#include "platform/linux/bridge_message.h"
#include "records/capture_records.h"
#include "records/json.h"
#include "shell/command_args.h"
#include "util/base64.h"

namespace {

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kSamples = 4 * kRate;

std::vector<float> speech_like() {
  std::vector<float> s(kSamples);
  for (std::size_t i = 0; i < kSamples; ++i) {
    double t = double(i) / kRate;
    s[i] = float((0.5 + 0.5 * std::sin(2 * M_PI * 3 * t)) * 0.3 * std::sin(2 * M_PI * 220 * t));
  }
  return s;
}

records::RecordingResult finished() {
  capture::CapturedAudio audio;
  audio.samples = speech_like();
  audio.sample_rate = kRate;
  return *capture::finish_captured_audio(std::move(audio));
}

void BM_StopAnswer4s(benchmark::State& state) {
  const auto samples = speech_like();
  for (auto _ : state) {
    state.PauseTiming();
    capture::CapturedAudio audio;
    audio.samples = samples;
    audio.sample_rate = kRate;
    state.ResumeTiming();
    auto result = capture::finish_captured_audio(std::move(audio));
    std::string reply = platform::linux_backend::bridge_reply({true, json::write_compact(*result)});
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_StopAnswer4s)->Unit(benchmark::kMillisecond);

void BM_StopAnswerJsonOnly4s(benchmark::State& state) {
  const auto result = finished();
  for (auto _ : state) {
    std::string reply = platform::linux_backend::bridge_reply({true, json::write_compact(result)});
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_StopAnswerJsonOnly4s)->Unit(benchmark::kMillisecond);

void BM_TranscribeRequestRead4s(benchmark::State& state) {
  const std::string message = R"({"cmd":"transcribe_quiren","args":{"audioBase64":")" + finished().audio_base64 +
                              R"(","language":"en","promptTerms":["Parlune"],"mode":"message","source":"microphone",)"
                              R"("profile":"balanced"}})";
  for (auto _ : state) {
    auto parsed = platform::linux_backend::parse_bridge_message(message);
    shell::CommandArgs args(parsed->cmd, parsed->args_json, parsed->bytes_payload);
    auto audio = args.required<std::string>("audioBase64");
    auto bytes = util::base64_decode(*audio);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["message_bytes"] = double(message.size());
}
BENCHMARK(BM_TranscribeRequestRead4s)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
