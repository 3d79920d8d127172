// The companion's live level meter: seven peak bands of the latest block, at most one event every
// 80 ms. Runs on the capture thread, so it allocates nothing and takes only its own clock's lock.
#pragma once

#include <array>
#include <chrono>
#include <span>

#include "util/poison_lock.h"

namespace capture {

inline constexpr std::size_t kLevelBandCount = 7;
inline constexpr std::chrono::milliseconds kLevelInterval{80};
// The quietest peak that still lifts a bar, in decibels below full scale.
inline constexpr float kLevelRangeDb = 50.0f;

using LevelBands = std::array<float, kLevelBandCount>;
// Time of the last level event; poisoned means no further events for that recording.
using LevelClock = util::PoisonLock<std::chrono::steady_clock::time_point>;

// Peaks of seven equal slices of `mono` (the last slice takes the remainder), each on a decibel
// scale from 0 (50 dB below full scale or quieter) to 1 (full scale or louder). An empty block gives
// seven zeros.
LevelBands compute_level_bands(std::span<const float> mono);

// True when at least 80 ms have passed since the last event; then the clock is set to `now`.
bool level_emit_due(LevelClock& last_emit, std::chrono::steady_clock::time_point now);

}  // namespace capture
