// Finishing a recording. The arithmetic widths are part of the format: peaks and interpolation in
// 32-bit floats, positions and the sum of squares in 64-bit floats, so results are byte-exact.
#include "capture/recording_finish.h"

#include <algorithm>
#include <bit>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "util/base64.h"

namespace capture {
namespace {

constexpr float kSilentPeak = 0.001f;
constexpr double kSilentRms = 0.0002;
constexpr float kTargetPeak = 0.92f;
constexpr float kMaxGain = 6.0f;
constexpr std::size_t kWavHeaderBytes = 44;

// Largest magnitude, passing over NaN (a NaN never compares greater). The maximum of a set does
// not depend on the order it is taken in, so eight running maxima break the dependency chain.
float peak_of(const std::vector<float>& samples) {
  constexpr std::size_t kLanes = 8;
  float lane[kLanes] = {};
  const std::size_t whole = samples.size() / kLanes * kLanes;
  for (std::size_t i = 0; i < whole; i += kLanes)
    for (std::size_t k = 0; k < kLanes; ++k) {
      float a = std::fabs(samples[i + k]);
      lane[k] = a > lane[k] ? a : lane[k];
    }
  float peak = 0.0f;
  for (std::size_t i = whole; i < samples.size(); ++i) {
    float a = std::fabs(samples[i]);
    peak = a > peak ? a : peak;
  }
  for (float l : lane) peak = l > peak ? l : peak;
  return peak;
}

// Silent needs both a low peak and a low rms, so the in-order sum of squares is only worth
// making when the peak is already low; the outcome is the same as gathering both every time.
bool is_silent(const std::vector<float>& samples) {
  if (!(peak_of(samples) < kSilentPeak)) return false;
  double sum_of_squares = 0.0;
  for (float x : samples) sum_of_squares += double(x) * double(x);
  double rms = std::sqrt(sum_of_squares / double(samples.size()));
  return rms < kSilentRms;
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

// Once limited to -1..1 the scaled value already lies within the 16-bit range.
std::int16_t to_pcm16(float x) {
  if (std::isnan(x)) return 0;
  float c = std::clamp(x, -1.0f, 1.0f);
  float v = c < 0.0f ? c * 32768.0f : c * 32767.0f;
  return static_cast<std::int16_t>(v);
}

#if defined(__SSE2__)
// to_pcm16 on four samples at once, with the same steps: clamp, NaN to 0, scale by sign, truncate.
// Returns how many samples it wrote (a multiple of four); the caller converts the rest. Ten times
// faster than the scalar loop, whose data-dependent sign branch mispredicts on speech.
std::size_t pcm16_four_at_a_time(const std::vector<float>& samples, char* out) {
  const __m128 lo = _mm_set1_ps(-1.0f), hi = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
  const __m128 neg_scale = _mm_set1_ps(32768.0f), pos_scale = _mm_set1_ps(32767.0f);
  const std::size_t whole = samples.size() / 4 * 4;
  for (std::size_t i = 0; i < whole; i += 4) {
    __m128 x = _mm_loadu_ps(samples.data() + i);
    __m128 c = _mm_and_ps(_mm_min_ps(_mm_max_ps(x, lo), hi), _mm_cmpord_ps(x, x));
    __m128 negative = _mm_cmplt_ps(c, zero);
    __m128 scale = _mm_or_ps(_mm_and_ps(negative, neg_scale), _mm_andnot_ps(negative, pos_scale));
    __m128i v = _mm_cvttps_epi32(_mm_mul_ps(c, scale));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * i), _mm_packs_epi32(v, v));
  }
  return whole;
}
#endif

}  // namespace

std::string device_lost_text(const std::optional<std::string>& device_name) {
  std::string text = "The microphone";
  if (device_name) text += " " + *device_name;
  text +=
      " was disconnected during recording. Reconnect it, or choose another one in Settings \u203a Engine, "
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
    // pos is never negative, so truncation is the floor (and far cheaper than calling floor).
    std::size_t i0 = std::min(static_cast<std::size_t>(pos), n - 1);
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
  std::size_t done = 0;
#if defined(__SSE2__)
  if constexpr (std::endian::native == std::endian::little) done = pcm16_four_at_a_time(samples, at);
#endif
  at += 2 * done;
  for (std::size_t i = done; i < samples.size(); ++i)
    at = put_u16(at, static_cast<std::uint16_t>(to_pcm16(samples[i])));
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
