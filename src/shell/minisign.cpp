// File formats: public key line = base64("Ed" | key id (8) | key (32)); signature file = untrusted
// comment, base64(algorithm (2) | key id (8) | signature (64)), "trusted comment: " line,
// base64(global signature (64)) over signature | trusted comment text. Algorithm "Ed" signs the
// message itself, "ED" its BLAKE2b-512 hash.
#include "shell/minisign.h"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace shell {
namespace {

// Checks a minisign signature over a message and returns the trusted comment only when both
// signatures hold. The key parser and the verifier split their text with lines_of, whose results
// are views into that text and must not outlive it, and turn the encoded lines into raw bytes with
// decode_base64_text. The verifier compares lengths, algorithm and key id first, then checks the
// message signature, then the global one; the first mismatch ends it with an error.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The static runs sodium_init once, at the first call, and later calls reuse the answer. A result
// of 1 means already initialised, so only negative values count as failure.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

const auto* bytes_of(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

util::Result<std::string> decode_base64_text(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  std::string out(text.size() * 3 / 4 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Padding was stripped above, so the unpadded variant fits both forms. Because an end pointer is
  // passed, the decoder can succeed at the first foreign character; comparing that pointer with
  // the text's end rejects such leftovers.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
      end != text.data() + text.size())
    return util::error("invalid base64 text");
  out.resize(length);
  return out;
}

util::Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text) {
  auto lines = lines_of(file_text);
  if (lines.empty()) return util::error("the public key is empty");
  auto key_line = lines.size() >= 2 && lines[0].starts_with("untrusted comment:") ? lines[1] : lines[0];
  auto raw = decode_base64_text(key_line);
  // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, hence the offsets 2 and
  // 10 below.
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0)
    return util::error("the public key is not a minisign Ed25519 key");
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

util::Result<std::string> minisign_verify(const MinisignPublicKey& key, std::string_view signature_file_text,
                                          std::string_view message) {
  if (!sodium_ready()) return util::error("the signature library could not start");
  auto lines = lines_of(signature_file_text);
  if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") || !lines[2].starts_with("trusted comment: "))
    return util::error("the signature is not a minisign signature");
  auto signature = decode_base64_text(lines[1]);
  auto global = decode_base64_text(lines[3]);
  // 74 bytes are 2 + 8 + 64; the fixed offsets read below rely on this check.
  if (!signature || signature->size() != 74 || !global || global->size() != crypto_sign_BYTES)
    return util::error("the signature is not a minisign signature");
  std::string_view algorithm(signature->data(), 2);
  if (algorithm != "Ed" && algorithm != "ED") return util::error("the signature uses an unknown algorithm");
  if (std::memcmp(signature->data() + 2, key.key_id.data(), 8) != 0)
    return util::error("the signature was made with another key");
  const auto* sig = bytes_of(*signature) + 10;

  bool valid;
  if (algorithm == "ED") {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, bytes_of(message), message.size(), nullptr, 0);
    valid = crypto_sign_verify_detached(sig, hash, sizeof hash, key.key.data()) == 0;
  } else {
    valid = crypto_sign_verify_detached(sig, bytes_of(message), message.size(), key.key.data()) == 0;
  }
  if (!valid) return util::error("the signature does not match the update package");

  std::string trusted(lines[2].substr(std::strlen("trusted comment: ")));
  // Rebuilds what the global signature covers: the 64 raw signature bytes, then the comment text.
  // A comment taken from another signature therefore fails.
  std::string signed_comment(signature->substr(10, 64) + trusted);
  if (crypto_sign_verify_detached(bytes_of(*global), bytes_of(signed_comment), signed_comment.size(),
                                  key.key.data()) != 0)
    return util::error("the signature's trusted comment does not match");
  return trusted;
}

}  // namespace shell
