// Turning a stopped recording into the application's one recording format: refusals for a lost
// device, too little audio and silence, then 16 kHz, peak normalisation, a 44-byte-header 16-bit
// mono PCM WAV and its base64 text. Pure functions: the worker releases the stream first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/capture_records.h"
#include "util/result.h"

namespace capture {

inline constexpr std::uint32_t kTargetRate = 16000;
inline constexpr std::uint64_t kShortestRecordingMs = 300;

inline constexpr std::string_view kNoAudioText =
    "No microphone audio was captured. Check microphone permission, the selected input device, and whether the "
    "microphone is muted.";
inline constexpr std::string_view kSilentText =
    "The microphone recording was silent. Check microphone permission, the selected input device, and whether the "
    "microphone is muted.";
inline constexpr std::string_view kBufferUnavailableText = "Recorded audio buffer is unavailable.";

// What the worker hands over once the stream is released: mono samples at the device's rate.
struct CapturedAudio {
  std::vector<float> samples;
  std::uint32_t sample_rate = 0;
  bool device_lost = false;
  std::optional<std::string> device_name;
  std::int64_t started_at = 0;
};

// The first failing check's text, or the finished recording.
util::Result<records::RecordingResult> finish_captured_audio(CapturedAudio audio);

// "The microphone <name> was disconnected during recording. ..." (no name: no extra blank).
std::string device_lost_text(const std::optional<std::string>& device_name);

// n x 1000 / rate, fraction dropped; 0 for rate 0.
std::uint64_t duration_ms(std::size_t sample_count, std::uint32_t sample_rate);

// Linear interpolation to 16 kHz; `sample_rate` must not be 0. An empty input stays empty.
std::vector<float> resample_to_16k(const std::vector<float>& samples, std::uint32_t sample_rate);

// Scales so the peak becomes 0.92 (gain at most 6), unless near-silent or already within 1%.
void normalize_peak(std::vector<float>& samples);

// The WAV file's bytes: 44-byte header, then one little-endian 16-bit sample per input sample.
std::string write_wav_pcm16(const std::vector<float>& samples);

}  // namespace capture
