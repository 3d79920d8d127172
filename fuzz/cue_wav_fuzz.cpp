// The sound-cue WAV decoder on arbitrary files, and the resampling of what it decodes to the rates
// an output device may ask for.
#include <cstdint>
#include <span>

#include "capture/sounds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto cue = capture::decode_cue_wav(std::span<const std::uint8_t>(data, size));
  if (!cue || cue->frames.size() > (1u << 16)) return 0;  // resampling long files only costs time
  for (std::uint32_t rate : {8'000u, 44'100u, 48'000u, 192'000u})
    (void)capture::resample_cue_frames(cue->frames, cue->sample_rate, rate);
  return 0;
}
