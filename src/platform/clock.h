// Wall-clock time, replaceable in tests.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;

  // Whole seconds since 1970, 0 when the clock stands before it.
  std::uint64_t unix_seconds() const {
    auto s = std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count();
    return s < 0 ? 0 : static_cast<std::uint64_t>(s);
  }
  std::uint64_t unix_millis() const {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
  }
};

}  // namespace platform
