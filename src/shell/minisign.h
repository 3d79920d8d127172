// Verification of minisign signatures (Ed25519, plain or with the BLAKE2b-512 prehash) with
// libsodium: the key id must match, the signature must hold over the file, and the global signature
// must hold over the signature and its trusted comment. Nothing is accepted on any doubt.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.h"

namespace shell {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Base64 without or with padding.
util::Result<std::string> decode_base64_text(std::string_view text);

// From the text of a minisign public key file (comment line, then the key line), or the key line alone.
util::Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text);

// `signature_file_text`: the four lines of a .minisig file. Gives the trusted comment (the text
// after "trusted comment: "), which the global signature vouches for.
util::Result<std::string> minisign_verify(const MinisignPublicKey& key, std::string_view signature_file_text,
                                          std::string_view message);

}  // namespace shell
