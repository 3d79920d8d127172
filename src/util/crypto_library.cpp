// OpenSSL's libcrypto opened on first use, for the SHA-256 digests: the program defines the
// libcrypto functions it calls, with the library's own names and signatures, and each forwards to
// the library loaded by the first call. Without the library (or one of these functions in it) each
// fails the way libcrypto reports a failure: no context, no digest, 0 from the digest steps.
#include <openssl/evp.h>

#include "util/shared_library.h"

namespace {

struct Crypto {
  decltype(&EVP_MD_CTX_new) md_ctx_new;
  decltype(&EVP_MD_CTX_free) md_ctx_free;
  decltype(&EVP_DigestInit_ex) digest_init_ex;
  decltype(&EVP_DigestUpdate) digest_update;
  decltype(&EVP_DigestFinal_ex) digest_final_ex;
  decltype(&EVP_sha256) sha256;
};

// The functions, or nullptr when the library cannot be used.
const Crypto* crypto() {
  return util::load_once<Crypto>("libcrypto.so.3", [](util::SharedLibrary& lib, Crypto& f) {
    lib.resolve(f.md_ctx_new, "EVP_MD_CTX_new");
    lib.resolve(f.md_ctx_free, "EVP_MD_CTX_free");
    lib.resolve(f.digest_init_ex, "EVP_DigestInit_ex");
    lib.resolve(f.digest_update, "EVP_DigestUpdate");
    lib.resolve(f.digest_final_ex, "EVP_DigestFinal_ex");
    lib.resolve(f.sha256, "EVP_sha256");
  });
}

}  // namespace

// The program exports its functions (GTK's link flags ask for that), and an exported definition
// takes the place of the library's own one in the library's internal calls: these stay inside the
// program.
#pragma GCC visibility push(hidden)

EVP_MD_CTX* EVP_MD_CTX_new() {
  const Crypto* f = crypto();
  return f ? f->md_ctx_new() : nullptr;
}

void EVP_MD_CTX_free(EVP_MD_CTX* ctx) {
  if (const Crypto* f = crypto()) f->md_ctx_free(ctx);
}

int EVP_DigestInit_ex(EVP_MD_CTX* ctx, const EVP_MD* type, ENGINE* impl) {
  const Crypto* f = crypto();
  return f ? f->digest_init_ex(ctx, type, impl) : 0;
}

int EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* data, size_t count) {
  const Crypto* f = crypto();
  return f ? f->digest_update(ctx, data, count) : 0;
}

int EVP_DigestFinal_ex(EVP_MD_CTX* ctx, unsigned char* digest, unsigned int* size) {
  const Crypto* f = crypto();
  return f ? f->digest_final_ex(ctx, digest, size) : 0;
}

const EVP_MD* EVP_sha256() {
  const Crypto* f = crypto();
  return f ? f->sha256() : nullptr;
}

#pragma GCC visibility pop
