// Minisign public keys and signature files as the updater reads them from the build settings and
// the update manifest. A signature over the fixed message is accepted only when it verifies, and
// what is accepted gives the trusted comment line's own text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/minisign.h"

namespace {
// A key made for these seeds only; its secret half was never kept.
constexpr std::string_view kPublicKey =
    "untrusted comment: minisign public key 50ED9C57010D1955\n"
    "RWRVGQ0BV5ztUIpZwE2mDKEOln8riwR7xFPFeLw/RhQBY+XpE5YKbFII\n";
constexpr std::string_view kMessage = "parlune fuzz seed\n";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)shell::parse_minisign_public_key(text);
  (void)shell::decode_base64_text(text);
  static const auto key = shell::parse_minisign_public_key(kPublicKey);
  if (!key) std::abort();
  auto comment = shell::minisign_verify(*key, text, kMessage);
  if (comment) {
    auto marker = text.find("\ntrusted comment: ");
    if (marker == std::string_view::npos) std::abort();
    std::string_view line = text.substr(marker + 18);
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line != *comment) {
      std::fprintf(stderr, "the trusted comment given is not the signed line\n");
      std::abort();
    }
  }
  return 0;
}
