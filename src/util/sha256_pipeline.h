// SHA-256 and file writing on a thread of their own: bytes handed to `add` are copied, hashed and
// appended to the file (when one is given) in order in the background, so a download can go on
// receiving meanwhile. At most `max_pending` bytes wait at a time (`add` blocks beyond that). After
// a failed write nothing more is taken. `finish` waits for everything and gives the state.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "util/sha256_stream.h"

namespace util {

class Sha256Pipeline {
 public:
  // `file` (may be null: hash only) must outlive the pipeline.
  explicit Sha256Pipeline(Sha256Stream state, std::FILE* file = nullptr, std::size_t max_pending = 16u << 20);
  ~Sha256Pipeline();
  Sha256Pipeline(const Sha256Pipeline&) = delete;
  Sha256Pipeline& operator=(const Sha256Pipeline&) = delete;

  // False (and nothing taken) once a write has failed.
  bool add(const void* data, std::size_t size);
  // The operating system's text of the first failed write.
  std::optional<std::string> write_error();
  // Waits until everything added is hashed and written; the state over it. Ends the pipeline.
  Sha256Stream finish();

 private:
  // A block of bytes waiting; blocks are reused, never zero-filled.
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t capacity = 0;
  };
  void run();
  void close();

  Sha256Stream state_;
  std::FILE* file_;
  const std::size_t max_pending_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> pending_;
  std::vector<Block> spare_;
  std::size_t pending_bytes_ = 0;
  bool closing_ = false;
  std::optional<std::string> write_error_;
  std::thread worker_;
};

}  // namespace util
