// Level bands and their rate limit. Peaks skip NaN samples, so one bad sample cannot blank a band.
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

}  // namespace

LevelBands compute_level_bands(std::span<const float> mono) {
  LevelBands bands{};
  const std::size_t n = mono.size();
  const std::size_t chunk = std::max<std::size_t>(n / kLevelBandCount, 1);
  for (std::size_t i = 0; i < kLevelBandCount; ++i) {
    std::size_t start = i * chunk;
    std::size_t end = i + 1 == kLevelBandCount ? n : std::min((i + 1) * chunk, n);
    if (start >= n || start >= end) continue;
    float peak = std::clamp(peak_of(mono.subspan(start, end - start)), 0.0f, 1.0f);
    bands[i] = std::pow(peak, 0.6f);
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
