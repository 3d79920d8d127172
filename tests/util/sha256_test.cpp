/*
 * Checks SHA-256 digests of memory, files and copied files against published vectors and against
 * each other. The in-memory digest is tied to known values first, then serves as the reference for
 * the file and copy routes. Failures are expected as error text in the returned result, so tests
 * assert success before dereferencing it.
 */
#include "util/sha256.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace {

TEST(Sha256, KnownVectors) {
  EXPECT_EQ(util::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(util::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Digests of bytes in memory and of files take different routes (GLib's checksum, libcrypto): both
// must agree on every length around SHA-256's 64-byte block and its 56-byte padding limit.
TEST(Sha256, BytesAndFileDigestsAgree) {
  testing_support::TempDir dir;
  // Padding adds one marker byte and an 8-byte length: 55 + 9 = 64 fills one block, while 56
  // spills into a second. The same edge recurs at 119 and 120.
  for (std::size_t length : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, (1u << 20) + 3}) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 13 + 7);
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // hashing; trunc drops the previous length's content.
    std::ofstream(dir.path() / "b.bin", std::ios::binary | std::ios::trunc) << bytes;
    auto digest = util::sha256_file_hex(dir.path() / "b.bin");
    ASSERT_TRUE(digest) << digest.error();
    EXPECT_EQ(util::sha256_hex(bytes), *digest) << "length " << length;
  }
}

TEST(Sha256, FileDigestSpansSeveralBlocks) {
  testing_support::TempDir dir;
  // The extra 17 bytes leave a partial tail after three full mebibytes.
  std::string bytes(3 * (1 << 20) + 17, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
  std::ofstream(dir.path() / "f.bin", std::ios::binary) << bytes;
  auto digest = util::sha256_file_hex(dir.path() / "f.bin");
  ASSERT_TRUE(digest) << digest.error();
  EXPECT_EQ(*digest, util::sha256_hex(bytes));
}

TEST(Sha256, CopyGivesTheDigestOfWhatItWrote) {
  testing_support::TempDir dir;
  std::string bytes(2 * (1 << 20) + 5, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  std::ofstream(dir.path() / "src.bin", std::ios::binary) << bytes;
  std::ofstream(dir.path() / "copy.bin", std::ios::binary) << std::string(5 << 20, 'x');  // longer: emptied first
  auto digest = util::copy_file_sha256_hex(dir.path() / "src.bin", dir.path() / "copy.bin");
  ASSERT_TRUE(digest) << digest.error();
  EXPECT_EQ(*digest, util::sha256_hex(bytes));
  // Rereading the destination proves what was stored: any leftover 'x' past the 2 MiB + 5 bytes
  // would change this digest.
  EXPECT_EQ(*util::sha256_file_hex(dir.path() / "copy.bin"), *digest);
  auto missing = util::copy_file_sha256_hex(dir.path() / "missing.bin", dir.path() / "other.bin");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "other.bin")) << "nothing is created for a missing source";
}

TEST(Sha256, MissingFileGivesTheSystemText) {
  // A fresh directory guarantees that the name does not exist.
  testing_support::TempDir dir;
  auto digest = util::sha256_file_hex(dir.path() / "missing.bin");
  ASSERT_FALSE(digest);
  EXPECT_EQ(digest.error(), "No such file or directory");
}

}  // namespace
