// The sixteen cue WAV files, built into the executable from resources/sounds/ (the same files the
// web interface serves). Indexed by sound set and cue.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace capture {

enum class Cue { Start, Stop, Success, Error };

// The four sound sets by id.
inline constexpr std::string_view kSoundSets[] = {"drum-warm-conga", "water-soft-droplet", "bubble-air-pop",
                                                  "electro-neon-switch"};

// The file of set `set` (an index into kSoundSets) and `cue`.
std::span<const uint8_t> cue_asset(size_t set, Cue cue);

}  // namespace capture
