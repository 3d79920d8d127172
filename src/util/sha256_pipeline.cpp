// The worker takes one block at a time and hashes and writes it outside the lock. Small pieces are
// gathered into the newest waiting block, and used blocks go back to a spare list, so a long
// download neither allocates nor takes the lock per network read.
#include "util/sha256_pipeline.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace util {
namespace {
constexpr std::size_t kBlockBytes = 1u << 20;
}

Sha256Pipeline::Sha256Pipeline(Sha256Stream state, std::FILE* file, std::size_t max_pending)
    : state_(std::move(state)), file_(file), max_pending_(max_pending), worker_([this] { run(); }) {}

Sha256Pipeline::~Sha256Pipeline() { close(); }

void Sha256Pipeline::close() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool Sha256Pipeline::add(const void* data, std::size_t size) {
  std::unique_lock lock(mutex_);
  if (write_error_) return false;
  if (size == 0) return true;
  changed_.wait(lock, [&] { return write_error_ || pending_bytes_ == 0 || pending_bytes_ + size <= max_pending_; });
  if (write_error_) return false;
  const bool was_empty = pending_.empty();
  if (was_empty || pending_.back().capacity - pending_.back().size < size) {
    Block block;
    if (!spare_.empty() && spare_.back().capacity >= size) {
      block = std::move(spare_.back());
      spare_.pop_back();
    } else {
      block.capacity = std::max(size, kBlockBytes);
      block.bytes.reset(new char[block.capacity]);
    }
    block.size = 0;
    pending_.push_back(std::move(block));
  }
  Block& last = pending_.back();
  std::memcpy(last.bytes.get() + last.size, data, size);
  last.size += size;
  pending_bytes_ += size;
  lock.unlock();
  if (was_empty) changed_.notify_all();
  return true;
}

std::optional<std::string> Sha256Pipeline::write_error() {
  std::lock_guard lock(mutex_);
  return write_error_;
}

Sha256Stream Sha256Pipeline::finish() {
  close();
  return std::move(state_);
}

void Sha256Pipeline::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return closing_ || !pending_.empty(); });
    if (pending_.empty()) return;  // closing, and everything is done
    Block block = std::move(pending_.front());
    pending_.pop_front();
    const bool write = file_ && !write_error_;
    lock.unlock();
    state_.update(block.bytes.get(), block.size);
    std::optional<std::string> failure;
    if (write && std::fwrite(block.bytes.get(), 1, block.size, file_) != block.size)
      failure = std::strerror(errno ? errno : EIO);
    lock.lock();
    if (failure && !write_error_) write_error_ = std::move(failure);
    pending_bytes_ -= block.size;
    spare_.push_back(std::move(block));
    changed_.notify_all();
  }
}

}  // namespace util
