// What the audio backend's capture thread runs while a recording is on: convert each block to mono
// 32-bit floats, append it to the recording's shared samples, and now and then hand seven level
// bands to the main thread for the companion window. Nothing here blocks beyond one short append.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "capture/level_meter.h"
#include "platform/audio_capture.h"
#include "platform/desktop.h"
#include "util/poison_lock.h"

namespace capture {

inline constexpr std::string_view kLevelEvent = "companion-audio-levels";
inline constexpr std::string_view kLevelTarget = "companion";

using SharedSamples = std::shared_ptr<util::PoisonLock<std::vector<float>>>;

// One sample as a 32-bit float: I16 / 32767 (not clamped), U16 mapped onto -1..1, F32 as is.
inline float sample_to_f32(float v) { return v; }
inline float sample_to_f32(std::int16_t v) { return float(v) / 32767.0f; }
inline float sample_to_f32(std::uint16_t v) { return float(v) / 65535.0f * 2.0f - 1.0f; }

// Averages each frame of `channels` samples (the last frame may be short and is averaged over its
// own length). A channel count of 0 is taken as 1.
template <class S>
std::vector<float> downmix_to_mono(std::span<const S> interleaved, unsigned channels) {
  if (channels == 0) channels = 1;
  std::vector<float> mono;
  mono.reserve((interleaved.size() + channels - 1) / channels);
  for (std::size_t at = 0; at < interleaved.size(); at += channels) {
    std::size_t len = std::min<std::size_t>(channels, interleaved.size() - at);
    float sum = -0.0f;
    for (std::size_t k = 0; k < len; ++k) sum += sample_to_f32(interleaved[at + k]);
    mono.push_back(sum / float(len));
  }
  return mono;
}

// The block in mono 32-bit floats, whatever its format.
std::vector<float> block_to_mono(const platform::InputBlock& block, unsigned channels);

struct CaptureContext {
  platform::Desktop* desktop = nullptr;  // where level events go; nullptr sends none
  SharedSamples samples;
  std::shared_ptr<LevelClock> last_emit;
  unsigned channels = 1;
};

void on_input_samples(CaptureContext& context, const platform::InputBlock& block);

// Notes a vanished device for Stop and logs every stream error to standard error.
void on_recorder_stream_error(std::atomic<bool>& device_lost, const platform::StreamError& error);

}  // namespace capture
