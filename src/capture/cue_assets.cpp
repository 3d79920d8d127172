// Embeds the cue files with the assembler's .incbin, so the program needs no file beside it. The
// build passes PARLUNE_CUE_DIR (the folder of the files) and rebuilds this file when one changes.
#include "capture/cue_assets.h"

#ifndef PARLUNE_CUE_DIR
#error "PARLUNE_CUE_DIR must name the folder of the cue files"
#endif

// Places sound files in read-only data and hands out byte views of them. Each PARLUNE_CUE use puts
// one file between a start label and an _end label, then declares both as byte arrays; extern "C"
// keeps the C++ names equal to the assembler's labels. PARLUNE_CUE_ROW pastes a set number onto
// four cue suffixes to fill kAssets, which cue_asset indexes. The closing .previous returns the
// assembler to the section it was in, so what follows does not land in .rodata.
#define PARLUNE_CUE(sym, file)                  \
  __asm__(                                      \
      ".section .rodata\n"                      \
      ".balign 16\n"                            \
      ".global parlune_cue_" #sym               \
      "\n"                                      \
      "parlune_cue_" #sym                       \
      ":\n"                                     \
      ".incbin \"" PARLUNE_CUE_DIR "/" file     \
      "\"\n"                                    \
      ".global parlune_cue_" #sym               \
      "_end\n"                                  \
      "parlune_cue_" #sym                       \
      "_end:\n"                                 \
      ".previous\n");                           \
  extern "C" const uint8_t parlune_cue_##sym[]; \
  extern "C" const uint8_t parlune_cue_##sym##_end[];

// The first digit must follow the order of kSoundSets and the second the order of Cue (0 start, 1
// stop, 2 success, 3 error). Nothing checks this at build time, so a swapped pair would play the
// wrong sound.
PARLUNE_CUE(0_0, "drum-warm-conga-start.wav")
PARLUNE_CUE(0_1, "drum-warm-conga-stop.wav")
PARLUNE_CUE(0_2, "drum-warm-conga-success.wav")
PARLUNE_CUE(0_3, "drum-warm-conga-error.wav")
PARLUNE_CUE(1_0, "water-soft-droplet-start.wav")
PARLUNE_CUE(1_1, "water-soft-droplet-stop.wav")
PARLUNE_CUE(1_2, "water-soft-droplet-success.wav")
PARLUNE_CUE(1_3, "water-soft-droplet-error.wav")
PARLUNE_CUE(2_0, "bubble-air-pop-start.wav")
PARLUNE_CUE(2_1, "bubble-air-pop-stop.wav")
PARLUNE_CUE(2_2, "bubble-air-pop-success.wav")
PARLUNE_CUE(2_3, "bubble-air-pop-error.wav")
PARLUNE_CUE(3_0, "electro-neon-switch-start.wav")
PARLUNE_CUE(3_1, "electro-neon-switch-stop.wav")
PARLUNE_CUE(3_2, "electro-neon-switch-success.wav")
PARLUNE_CUE(3_3, "electro-neon-switch-error.wav")

namespace capture {

namespace {

struct Span {
  const uint8_t* begin;
  const uint8_t* end;
};

#define PARLUNE_CUE_ROW(s)                                                                                  \
  {                                                                                                         \
    Span{parlune_cue_##s##_0, parlune_cue_##s##_0_end}, Span{parlune_cue_##s##_1, parlune_cue_##s##_1_end}, \
        Span{parlune_cue_##s##_2, parlune_cue_##s##_2_end}, Span {                                          \
      parlune_cue_##s##_3, parlune_cue_##s##_3_end                                                          \
    }                                                                                                       \
  }

const Span kAssets[4][4] = {PARLUNE_CUE_ROW(0), PARLUNE_CUE_ROW(1), PARLUNE_CUE_ROW(2), PARLUNE_CUE_ROW(3)};

}  // namespace

// Neither index is range-checked, so `set` must be below 4. The length is the distance between the
// two labels: cue_asset(2, Cue::Error) reads kAssets[2][3], the whole of bubble-air-pop-error.wav.
// The bytes live as long as the program.
std::span<const uint8_t> cue_asset(size_t set, Cue cue) {
  const Span& s = kAssets[set][static_cast<size_t>(cue)];
  return {s.begin, static_cast<size_t>(s.end - s.begin)};
}

}  // namespace capture
