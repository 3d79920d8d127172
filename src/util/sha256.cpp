// One EVP context per digest, freed by its owner whatever path the function leaves by. Files go
// through libcrypto, whose SHA-256 uses the processor's SHA instructions where it has them: models
// are gigabytes.
#include "util/sha256.h"

#include <glib.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace util {
namespace {

// Computes SHA-256 along two routes: bytes in memory go through a GLib checksum in one call, while
// files are fed block by block to a libcrypto context. The file functions share the same sequence:
// new_sha256 starts a context, each block updates it, and finish ends it and returns raw bytes
// that hex_lower turns into text.
struct ContextFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
// Drops fclose's result, which is why the copy closes its target by hand on success.
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

Context new_sha256() {
  Context ctx(EVP_MD_CTX_new());
  if (ctx) EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  return ctx;
}

// Ends the digest, so nothing more may be added to `ctx` afterwards; the caller still owns and
// frees it.
std::string finish(EVP_MD_CTX* ctx) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx, digest, &length);
  return std::string(reinterpret_cast<char*>(digest), length);
}

}  // namespace

std::string sha256(std::string_view bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
  guint8 digest[32];
  // In and out: the buffer's capacity going in, the number of bytes written coming back.
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string hex_lower(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The unsigned type matters: a negative char would shift to a negative index. Byte 0xAF gives 10
  // and 15, so "af".
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

Result<std::string> sha256_file_hex(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
  if (!file) return error(std::strerror(errno));
  auto ctx = new_sha256();
  std::vector<char> block(1 << 20);
  for (;;) {
    std::size_t n = std::fread(block.data(), 1, block.size(), file.get());
    if (n > 0) EVP_DigestUpdate(ctx.get(), block.data(), n);
    // A short read means the end or an error, and only ferror tells which. A file of exactly 1 MiB
    // takes a second read that returns 0.
    if (n < block.size()) {
      if (std::ferror(file.get())) return error(std::strerror(errno));
      break;
    }
  }
  return hex_lower(finish(ctx.get()));
}

Result<std::string> copy_file_sha256_hex(const std::filesystem::path& source, const std::filesystem::path& target,
                                         const std::function<bool()>& stop) {
  std::unique_ptr<std::FILE, FileClose> in(std::fopen(source.c_str(), "rb"));
  if (!in) return error(std::strerror(errno));
  // Opened after the source, so a source that cannot be opened leaves an existing target
  // untouched.
  std::unique_ptr<std::FILE, FileClose> out(std::fopen(target.c_str(), "wb"));
  if (!out) return error(std::strerror(errno));
  auto ctx = new_sha256();
  std::vector<char> block(1 << 20);
  for (;;) {
    if (stop && stop()) return error(kCopyStoppedText);
    std::size_t n = std::fread(block.data(), 1, block.size(), in.get());
    if (n > 0) {
      // Hash and write use the same buffer, which ties the digest to the copy even if the source
      // changes.
      EVP_DigestUpdate(ctx.get(), block.data(), n);
      if (std::fwrite(block.data(), 1, n, out.get()) != n) return error(std::strerror(errno));
    }
    if (n < block.size()) {
      if (std::ferror(in.get())) return error(std::strerror(errno));
      break;
    }
  }
  if (std::fflush(out.get()) != 0) return error(std::strerror(errno));
  // Closing can still report a write error, so it is checked before a digest is returned.
  // release() gives up ownership first, so the stream is not closed twice.
  if (std::fclose(out.release()) != 0) return error(std::strerror(errno));
  return hex_lower(finish(ctx.get()));
}

}  // namespace util
