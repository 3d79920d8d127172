// Finishing a 60-second recording captured at 48 kHz in stereo F32: the downmix that the capture
// callbacks do block by block, and what Stop does with the mono result (checks, 16 kHz, peak
// normalisation, WAV, base64). Set PARLUNE_BENCH_INPUT to a path to also write the stereo input
// there as raw 32-bit floats, for timing other tools on the same samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "capture/capture_callbacks.h"
#include "capture/recording_finish.h"
#include "util/base64.h"

namespace {

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kFrames = 60 * kRate;

// Speech-like: two tones under a slow envelope plus a little deterministic noise.
const std::vector<float>& stereo_input() {
  static const std::vector<float> samples = [] {
    std::vector<float> s(2 * kFrames);
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < kFrames; ++i) {
      double t = double(i) / kRate;
      double env = 0.5 + 0.5 * std::sin(2 * M_PI * 3 * t);
      noise = noise * 1664525u + 1013904223u;
      double n = (double(noise >> 8) / double(1 << 24) - 0.5) * 0.02;
      double v = env * (0.3 * std::sin(2 * M_PI * 220 * t) + 0.1 * std::sin(2 * M_PI * 1330 * t)) + n;
      s[2 * i] = float(v);
      s[2 * i + 1] = float(v * 0.8);
    }
    return s;
  }();
  return samples;
}

const std::vector<float>& mono_input() {
  static const std::vector<float> mono = capture::downmix_to_mono(std::span<const float>(stereo_input()), 2);
  return mono;
}

void BM_DownmixStereo60s(benchmark::State& state) {
  const auto& in = stereo_input();
  for (auto _ : state) benchmark::DoNotOptimize(capture::downmix_to_mono(std::span<const float>(in), 2));
}
BENCHMARK(BM_DownmixStereo60s)->Unit(benchmark::kMillisecond);

void BM_FinishRecording60s(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    capture::CapturedAudio audio;
    audio.samples = mono_input();
    audio.sample_rate = kRate;
    state.ResumeTiming();
    auto result = capture::finish_captured_audio(std::move(audio));
    if (!result) state.SkipWithError(result.error().c_str());
    bytes = result->audio_base64.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["base64_bytes"] = double(bytes);
}
BENCHMARK(BM_FinishRecording60s)->Unit(benchmark::kMillisecond);

void BM_ResampleOnly60s(benchmark::State& state) {
  const auto& in = mono_input();
  for (auto _ : state) benchmark::DoNotOptimize(capture::resample_to_16k(in, kRate));
}
BENCHMARK(BM_ResampleOnly60s)->Unit(benchmark::kMillisecond);

void BM_WavOnly60s(benchmark::State& state) {
  const auto at_16k = capture::resample_to_16k(mono_input(), kRate);
  for (auto _ : state) benchmark::DoNotOptimize(capture::write_wav_pcm16(at_16k));
}
BENCHMARK(BM_WavOnly60s)->Unit(benchmark::kMillisecond);

void BM_Base64Only60s(benchmark::State& state) {
  const auto wav = capture::write_wav_pcm16(capture::resample_to_16k(mono_input(), kRate));
  for (auto _ : state) benchmark::DoNotOptimize(util::base64_encode(wav));
}
BENCHMARK(BM_Base64Only60s)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (const char* path = std::getenv("PARLUNE_BENCH_INPUT")) {
    const auto& in = stereo_input();
    std::FILE* f = std::fopen(path, "wb");
    if (!f || std::fwrite(in.data(), sizeof(float), in.size(), f) != in.size()) return 1;
    std::fclose(f);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
