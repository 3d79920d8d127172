// Level bands and their rate limit. Peaks skip NaN samples, so one bad sample cannot blank a band.
// The scale is in decibels: measured with speech played into a microphone, a power of the linear
// peak left most bars near silence, as each band spans only a millisecond or two of the signal.
#include "capture/level_meter.h"

#include <algorithm>
#include <cmath>

namespace capture {
namespace {

float peak_of(std::span<const float> samples) {
  float peak = 0.0f;
  for (float x : samples)
    if (std::fabs(x) > peak) peak = std::fabs(x);
  return peak;
}

// 0 at 50 dB below full scale (or quieter), 1 at full scale and above.
float level_of(float peak) {
  if (!(peak > 0.0f)) return 0.0f;
  return std::clamp(1.0f + 20.0f * std::log10(peak) / kLevelRangeDb, 0.0f, 1.0f);
}

}  // namespace

LevelBands compute_level_bands(std::span<const float> mono) {
  LevelBands bands{};
  const std::size_t n = mono.size();
  const std::size_t chunk = std::max<std::size_t>(n / kLevelBandCount, 1);
  for (std::size_t i = 0; i < kLevelBandCount; ++i) {
    std::size_t start = i * chunk;
    std::size_t end = i + 1 == kLevelBandCount ? n : std::min((i + 1) * chunk, n);
    if (start >= n || start >= end) continue;
    bands[i] = level_of(peak_of(mono.subspan(start, end - start)));
  }
  return bands;
}

bool level_emit_due(LevelClock& last_emit, std::chrono::steady_clock::time_point now) {
  auto guard = last_emit.lock();
  if (!guard) return false;
  if (now - **guard < kLevelInterval) return false;
  **guard = now;
  return true;
}

}  // namespace capture
