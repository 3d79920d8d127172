// The sound-cue player: decodes a built-in cue WAV, converts it to the default output device's rate
// and channel layout and plays it on a short-lived thread. The command returns once playback has
// started; a cue whose start was not reported within the wait never starts afterwards.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "capture/cue_assets.h"
#include "platform/audio_output.h"
#include "util/result.h"

namespace capture {

struct StereoFrame {
  float left = 0;
  float right = 0;
};

struct DecodedCue {
  uint32_t sample_rate = 0;
  std::vector<StereoFrame> frames;
};

util::Result<float> read_wav_sample(std::span<const uint8_t> data, size_t offset, uint16_t bits);
util::Result<DecodedCue> decode_cue_wav(std::span<const uint8_t> file);
std::vector<StereoFrame> resample_cue_frames(const std::vector<StereoFrame>& frames, uint32_t file_rate,
                                             uint32_t device_rate);

// The sound set index (into kSoundSets) that `variant` plays, or the unknown-variant error.
util::Result<size_t> resolve_sound_variant(const std::optional<std::string>& variant);

// What the audio callback reads: the frames and the position, touched only by that callback, and
// the silencing flag that the command sets when it gave up while the stream was starting.
struct CueOutputState {
  std::vector<StereoFrame> frames;
  uint16_t channels = 1;
  uint64_t position = 0;
  std::shared_ptr<const std::atomic<bool>> silenced;
};

// Fills `frame_count` frames of interleaved samples of `format` (I16, U16 or F32).
void on_output_frames(CueOutputState& state, platform::SampleFormat format, void* buffer, size_t frame_count);
void on_sound_stream_error(const std::string& error);

struct CuePlayback {
  std::unique_ptr<platform::OutputStream> stream;
  uint64_t hold_ms = 0;
};

// Opens and starts a cue on the default output device. `may_start` is asked right before the stream
// starts; when it returns false, nothing is started and the result is an empty playback. Once
// `silenced` is set, the stream plays silence.
util::Result<CuePlayback> open_cue_playback(platform::AudioOutput& output, Cue cue,
                                            const std::optional<std::string>& variant,
                                            const std::function<bool()>& may_start = {},
                                            std::shared_ptr<const std::atomic<bool>> silenced = {});

inline constexpr const char* kCueStartTimeout = "Timed out while starting sound cue.";

// The command body: starts the playback thread and waits at most `wait` for it to report. `output`
// must stay until stop_sound_cues has returned.
util::Status play_sound_cue(platform::AudioOutput& output, Cue cue, std::optional<std::string> variant,
                            std::chrono::milliseconds wait = std::chrono::seconds(1));

// Ends the holds of cues still sounding and waits for every playback thread, including one whose
// command gave up: called before the output service goes away.
void stop_sound_cues();

}  // namespace capture
