// Hardware facts set by the test; counts the adapter queries so tests can see when the cache held.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/hardware_facts.h"

namespace platform::fake {

// Answers each hardware query from a field; only the controller list is locked and counted, so a
// test can swap it with set_controllers() while another thread queries.
class FakeHardwareFacts : public HardwareFacts {
 public:
  std::optional<std::string> controllers_json = std::string("[]");
  std::optional<std::string> cpu = std::string("Test CPU");
  // 16 * 2^30 = 17,179,869,184; the ull suffix keeps the shift from overflowing int.
  std::optional<std::uint64_t> memory = 16ull << 30;
  unsigned processors = 8;
  OsBuild build{true, std::string("6.1.0"), std::string("12")};
  // Mutable because the counting query is const.
  mutable std::atomic<int> controller_queries{0};

  void set_controllers(std::optional<std::string> json) {
    std::lock_guard lock(mutex_);
    controllers_json = std::move(json);
  }
  std::optional<std::string> video_controllers_json() const override {
    // Counts every query, including those answered with nothing.
    ++controller_queries;
    std::lock_guard lock(mutex_);
    return controllers_json;
  }
  std::optional<std::string> cpu_name() const override { return cpu; }
  std::optional<std::uint64_t> total_memory() const override { return memory; }
  unsigned logical_processors() const override { return processors; }
  OsBuild os_build() const override { return build; }

 private:
  mutable std::mutex mutex_;
};

}  // namespace platform::fake
