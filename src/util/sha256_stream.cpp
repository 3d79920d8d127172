// EVP_DigestInit_ex with the SHA-256 method never fails in practice; a context that cannot be made
// is an allocation failure, reported as std::bad_alloc like any other.
#include "util/sha256_stream.h"

#include <openssl/evp.h>

#include <new>
#include <utility>

#include "util/sha256.h"

namespace util {

struct Sha256Stream::Context {
  EVP_MD_CTX* md = nullptr;
};

Sha256Stream::Sha256Stream() : ctx_(new Context) {
  ctx_->md = EVP_MD_CTX_new();
  if (!ctx_->md) {
    delete ctx_;
    throw std::bad_alloc();
  }
  reset();
}

Sha256Stream::~Sha256Stream() {
  if (!ctx_) return;
  EVP_MD_CTX_free(ctx_->md);
  delete ctx_;
}

Sha256Stream::Sha256Stream(Sha256Stream&& other) noexcept : ctx_(std::exchange(other.ctx_, nullptr)) {}

Sha256Stream& Sha256Stream::operator=(Sha256Stream&& other) noexcept {
  std::swap(ctx_, other.ctx_);
  return *this;
}

void Sha256Stream::update(const void* data, std::size_t size) { EVP_DigestUpdate(ctx_->md, data, size); }

void Sha256Stream::reset() { EVP_DigestInit_ex(ctx_->md, EVP_sha256(), nullptr); }

std::string Sha256Stream::finish_hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx_->md, digest, &length);
  return hex_lower(std::string_view(reinterpret_cast<const char*>(digest), length));
}

}  // namespace util
