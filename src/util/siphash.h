// SipHash-1-3 with a 64-bit result, fed in pieces: one compression round per 8-byte block and three
// finalisation rounds. Pieces may be of any length; the result depends only on their concatenation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace util {

class SipHasher13 {
 public:
  explicit SipHasher13(uint64_t key0 = 0, uint64_t key1 = 0);

  void update(const void* data, size_t size);
  void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
  void update_u64_le(uint64_t value);
  // The hash of everything fed so far; the hasher is not to be fed afterwards.
  uint64_t finish();

 private:
  void compress(uint64_t block);

  uint64_t v0_, v1_, v2_, v3_;
  uint64_t tail_ = 0;     // bytes not yet forming a whole block, little-endian
  size_t tail_size_ = 0;  // 0..7
  uint64_t total_ = 0;    // bytes fed, modulo 2^64 (only its low byte enters the hash)
};

}  // namespace util
