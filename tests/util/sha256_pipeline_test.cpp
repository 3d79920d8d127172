/*
 * Streams bytes through a pipeline that hashes them and writes them to a stdio file, then compares
 * both results with an in-memory copy. One test covers a working file with a buffer limit, the
 * other a device that rejects writes.
 */
#include "util/sha256_pipeline.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/temp_dir.h"
#include "util/sha256.h"

namespace {

TEST(Sha256Pipeline, HashesAndWritesEverythingInOrder) {
  testing_support::TempDir temp;
  const auto path = temp.path() / "out.bin";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(file);
  util::Sha256Stream prefix;
  prefix.update("head", 4);
  std::string written;
  {
    // Hash state starts after "head", which never reaches the file. Piece sizes run from 1 to
    // 40,000 bytes (i = 1 gives 7,920), so each fits within 65,536.
    util::Sha256Pipeline pipeline(std::move(prefix), file, 64 * 1024);  // small, so add() must wait
    for (int i = 0; i < 300; ++i) {
      std::string piece(static_cast<std::size_t>(1 + (i * 7919) % 40'000), static_cast<char>('a' + i % 26));
      ASSERT_TRUE(pipeline.add(piece.data(), piece.size()));
      written += piece;
    }
    EXPECT_EQ(pipeline.finish().finish_hex(), util::sha256_hex("head" + written));
    EXPECT_FALSE(pipeline.write_error());
  }
  // Closing flushes stdio's buffer before the file is read back.
  std::fclose(file);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), written);
}

TEST(Sha256Pipeline, AFailedWriteStopsTakingBytes) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_TRUE(full);
  // Without buffering, writes reach the device immediately instead of first succeeding into
  // stdio's memory.
  std::setvbuf(full, nullptr, _IONBF, 0);
  util::Sha256Pipeline pipeline(util::Sha256Stream{}, full);
  std::string block(1 << 20, 'x');
  bool refused = false;
  // Refusal may lag behind the failing write, so up to 100 MiB is offered.
  for (int i = 0; i < 100 && !refused; ++i) refused = !pipeline.add(block.data(), block.size());
  pipeline.finish();
  ASSERT_TRUE(pipeline.write_error());
  EXPECT_EQ(*pipeline.write_error(), "No space left on device");
  EXPECT_FALSE(pipeline.add("y", 1));
  std::fclose(full);
}

}  // namespace
