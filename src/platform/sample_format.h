// Sample formats of audio devices, shared by capture and playback. The names are the ones error
// texts show.
#pragma once

#include <string_view>

namespace platform {

enum class SampleFormat { I8, I16, I32, I64, U8, U16, U32, U64, F32, F64 };

// "I16", "F32", ...: the names error texts use.
constexpr std::string_view sample_format_name(SampleFormat format) {
  constexpr std::string_view names[] = {"I8", "I16", "I32", "I64", "U8", "U16", "U32", "U64", "F32", "F64"};
  return names[static_cast<int>(format)];
}

}  // namespace platform
