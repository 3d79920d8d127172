// A running SHA-256 over bytes that arrive in pieces (OpenSSL EVP), for hashing a download while
// it streams. Owns its digest context; movable, not copyable. `finish_hex` ends the stream.
#pragma once

#include <cstddef>
#include <string>

namespace util {

class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(Sha256Stream&& other) noexcept;
  Sha256Stream& operator=(Sha256Stream&& other) noexcept;
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void update(const void* data, std::size_t size);
  // Starts over as if nothing had been hashed.
  void reset();
  // 64 lower-case hexadecimal digits of everything hashed since the start or the last reset.
  std::string finish_hex();

 private:
  struct Context;
  Context* ctx_;
};

}  // namespace util
