// A mutex-guarded value that remembers when a holder left by an exception. The shared state objects
// report such a lock as unavailable instead of trusting what it guards.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>

namespace util {

template <class T>
class PoisonLock {
 public:
  class Guard {
   public:
    Guard(PoisonLock& owner) : owner_(&owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
    Guard(Guard&& other) noexcept = default;
    ~Guard() {
      if (owner_ && lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
    }
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    PoisonLock* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  PoisonLock() = default;
  explicit PoisonLock(T value) : value_(std::move(value)) {}

  // Empty when a former holder unwound with an exception while holding the lock.
  std::optional<Guard> lock() {
    Guard guard(*this);
    if (poisoned_) return std::nullopt;
    return guard;
  }
  // The value whatever happened to a former holder: for tearing down, when only releasing what it
  // holds is left to do.
  Guard lock_ignoring_poison() { return Guard(*this); }
  bool poisoned() const { return poisoned_; }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

}  // namespace util
