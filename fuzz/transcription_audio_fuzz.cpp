// The base64 audio of a transcription request as a page sends it. Only the canonical form is
// accepted (padding required, no trailing bits, nothing else): whatever decodes encodes back to the
// very same text, and a refusal is one of the decoder's four texts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "util/base64.h"

namespace {

[[noreturn]] void fail_property(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

bool is_decoder_text(const std::string& text) {
  return text.starts_with("Invalid symbol ") || text.starts_with("Invalid input length: ") ||
         text.starts_with("Invalid last symbol ") || text == "Invalid padding";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto audio = util::base64_decode(text);
  if (!audio) {
    if (!is_decoder_text(audio.error())) fail_property("a refusal with an unknown text", audio.error());
    return 0;
  }
  if (audio->size() != text.size() / 4 * 3 - (text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0))
    fail_property("the audio is not three bytes for every four characters", std::string(text));
  if (util::base64_encode(*audio) != text)
    fail_property("accepted text that is not the canonical form", std::string(text));
  return 0;
}
