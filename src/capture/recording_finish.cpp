// Finishing a recording. The arithmetic widths are part of the format: peaks and interpolation in
// 32-bit floats, positions and the sum of squares in 64-bit floats, so results are byte-exact.
#include "capture/recording_finish.h"

#include <algorithm>
#include <cmath>

#include "util/base64.h"

namespace capture {
namespace {

constexpr float kSilentPeak = 0.001f;
constexpr double kSilentRms = 0.0002;
constexpr float kTargetPeak = 0.92f;
constexpr float kMaxGain = 6.0f;
constexpr std::size_t kWavHeaderBytes = 44;

// Largest magnitude, passing over NaN (a NaN never compares greater).
float peak_of(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (float x : samples)
    if (std::fabs(x) > peak) peak = std::fabs(x);
  return peak;
}

bool is_silent(const std::vector<float>& samples) {
  float peak = 0.0f;
  double sum_of_squares = 0.0;
  for (float x : samples) {
    if (std::fabs(x) > peak) peak = std::fabs(x);
    sum_of_squares += double(x) * double(x);
  }
  double rms = std::sqrt(sum_of_squares / double(samples.size()));
  return peak < kSilentPeak && rms < kSilentRms;
}

char* put_u16(char* at, std::uint16_t v) {
  at[0] = char(v & 0xff);
  at[1] = char(v >> 8);
  return at + 2;
}

char* put_u32(char* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = char((v >> (8 * i)) & 0xff);
  return at + 4;
}

char* put_tag(char* at, const char (&tag)[5]) { return std::copy(tag, tag + 4, at); }

std::int16_t to_pcm16(float x) {
  if (std::isnan(x)) return 0;
  float c = std::clamp(x, -1.0f, 1.0f);
  float v = c < 0.0f ? c * 32768.0f : c * 32767.0f;
  return static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
}

}  // namespace

std::string device_lost_text(const std::optional<std::string>& device_name) {
  std::string text = "The microphone";
  if (device_name) text += " " + *device_name;
  text += " was disconnected during recording. Reconnect it, or choose another one in Settings \u203a Engine, "
          "and try again.";
  return text;
}

std::uint64_t duration_ms(std::size_t sample_count, std::uint32_t sample_rate) {
  if (sample_rate == 0) return 0;
  return std::uint64_t(sample_count) * 1000 / sample_rate;
}

std::vector<float> resample_to_16k(const std::vector<float>& samples, std::uint32_t sample_rate) {
  const std::size_t n = samples.size();
  if (n == 0 || sample_rate == 0) return {};
  const double step = double(sample_rate) / double(kTargetRate);
  const std::size_t m = static_cast<std::size_t>(std::max(std::round(double(n) / step), 1.0));
  std::vector<float> out(m);
  for (std::size_t i = 0; i < m; ++i) {
    double pos = double(i) * step;
    std::size_t i0 = std::min(static_cast<std::size_t>(std::floor(pos)), n - 1);
    std::size_t i1 = std::min(i0 + 1, n - 1);
    float frac = static_cast<float>(pos - double(i0));
    float a = (1.0f - frac) * samples[i0];
    float b = frac * samples[i1];
    out[i] = a + b;
  }
  return out;
}

void normalize_peak(std::vector<float>& samples) {
  float peak = peak_of(samples);
  if (peak < kSilentPeak) return;
  float gain = std::min(kTargetPeak / peak, kMaxGain);
  if (std::fabs(gain - 1.0f) < 0.01f) return;
  for (float& x : samples) x *= gain;
}

std::string write_wav_pcm16(const std::vector<float>& samples) {
  const auto data_bytes = static_cast<std::uint32_t>(2 * samples.size());
  std::string file(kWavHeaderBytes + 2 * samples.size(), '\0');
  char* at = file.data();
  at = put_tag(at, "RIFF");
  at = put_u32(at, 36 + data_bytes);
  at = put_tag(at, "WAVE");
  at = put_tag(at, "fmt ");
  at = put_u32(at, 16);
  at = put_u16(at, 1);  // integer PCM
  at = put_u16(at, 1);  // mono
  at = put_u32(at, kTargetRate);
  at = put_u32(at, kTargetRate * 2);
  at = put_u16(at, 2);
  at = put_u16(at, 16);
  at = put_tag(at, "data");
  at = put_u32(at, data_bytes);
  for (float x : samples) at = put_u16(at, static_cast<std::uint16_t>(to_pcm16(x)));
  return file;
}

util::Result<records::RecordingResult> finish_captured_audio(CapturedAudio audio) {
  if (audio.device_lost) return util::error(device_lost_text(audio.device_name));
  const std::uint64_t duration = duration_ms(audio.samples.size(), audio.sample_rate);
  if (audio.sample_rate == 0 || audio.samples.empty() || duration < kShortestRecordingMs)
    return util::error(std::string(kNoAudioText));
  if (is_silent(audio.samples)) return util::error(std::string(kSilentText));

  std::vector<float> at_16k =
      audio.sample_rate == kTargetRate ? std::move(audio.samples) : resample_to_16k(audio.samples, audio.sample_rate);
  normalize_peak(at_16k);
  records::RecordingResult result;
  result.audio_base64 = util::base64_encode(write_wav_pcm16(at_16k));
  result.started_at = audio.started_at;
  result.duration_ms = json::U128{duration};
  return result;
}

}  // namespace capture
