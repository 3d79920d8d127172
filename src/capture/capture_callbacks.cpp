// Capture callbacks. The samples lock is held for the append only; the level bands are computed
// after it is released and serialised and emitted on the main thread, so the capture thread never
// waits on the window system.
#include "capture/capture_callbacks.h"

#include <cstdio>
#include <string>

#include "records/capture_records.h"
#include "records/json.h"

namespace capture {
namespace {

void post_levels(platform::Desktop& desktop, const LevelBands& bands) {
  desktop.post_to_main([&desktop, bands] {
    records::AudioLevels levels{std::vector<float>(bands.begin(), bands.end())};
    (void)desktop.emit(kLevelEvent, kLevelTarget, json::write_compact(levels));  // a failed emit is ignored
  });
}

}  // namespace

std::vector<float> block_to_mono(const platform::InputBlock& block, unsigned channels) {
  return std::visit([channels](auto samples) { return downmix_to_mono(samples, channels); }, block);
}

void on_input_samples(CaptureContext& context, const platform::InputBlock& block) {
  std::vector<float> mono = block_to_mono(block, context.channels);
  if (mono.empty()) return;
  if (auto guard = context.samples->lock()) (*guard)->insert((*guard)->end(), mono.begin(), mono.end());
  if (context.last_emit && level_emit_due(*context.last_emit, std::chrono::steady_clock::now()) && context.desktop)
    post_levels(*context.desktop, compute_level_bands(mono));
}

void on_recorder_stream_error(std::atomic<bool>& device_lost, const platform::StreamError& error) {
  if (error.kind == platform::StreamError::Kind::device_not_available) device_lost.exchange(true);
  std::string line = "[native-recorder] input stream error: " + error.description + "\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace capture
