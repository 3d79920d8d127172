// The machine as the engine sees it: the graphics adapters (cached in memory once non-empty, and in
// "gpu-probe.json" keyed by version and OS build, refreshed once per process in the background when
// stale or suspicious), the hardware fingerprint (fixed per process at first use), the performance
// class and the system profile with its recommendation. No probe ever fails: each falls back.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/hardware_facts.h"
#include "records/backend_profile.h"
#include "records/engine_records.h"

namespace engine {

using records::GpuInfo;
using GpuList = std::vector<GpuInfo>;

inline constexpr std::uint64_t kGpuCacheFreshSeconds = 604'800;

// The adapter list of a video-controller JSON text (an array, or one bare object): entries without
// a usable name dropped, sorted by ASCII-lower-cased name then memory (none first), consecutive
// duplicates (same name ignoring ASCII case, same memory) removed. Not JSON: empty.
GpuList parse_video_controllers(std::string_view text);
void sort_and_dedupe_gpus(GpuList& list);
bool is_suspicious_gpu_name(std::string_view name);
// "{version}|{build}.{update}"; "{version}|" alone when the build facts are unreadable.
std::string gpu_probe_cache_key(std::string_view version, const platform::OsBuild& build);
// SHA-256 hex of cpu "|" memory (8 bytes LE) "|" then each name (sorted by lower-cased name) + ",".
std::string hash_hardware_fingerprint(std::string_view cpu_name, std::uint64_t total_memory,
                                      std::vector<std::string> gpu_names);
records::PerformanceClass performance_class(std::optional<std::uint64_t> total_memory, unsigned processors,
                                            const GpuList& gpus);

// What one probe call works with. `facts` may be null (every fact then falls back).
struct ProbeInputs {
  const platform::HardwareFacts* facts = nullptr;
  const platform::Clock* clock = nullptr;
  std::optional<std::filesystem::path> cache_path;  // gpu-probe.json; none when the data folder fails
  std::string version;                              // the application's version text
};

GpuList query_video_controllers(const platform::HardwareFacts* facts);
// Best effort: an empty list writes nothing; written to a temporary file and renamed into place.
void write_gpu_probe_cache(const ProbeInputs& in, const GpuList& list);

// The process-wide caches. One instance serves the application; tests make their own.
class HardwareProbe {
 public:
  explicit HardwareProbe(std::chrono::milliseconds reprobe_delay = std::chrono::seconds(60));
  ~HardwareProbe();
  HardwareProbe(const HardwareProbe&) = delete;
  HardwareProbe& operator=(const HardwareProbe&) = delete;

  GpuList detect_gpus(const ProbeInputs& in);
  std::string fingerprint(const ProbeInputs& in);
  // How many background re-probes have run to their end (tests wait on it).
  int reprobes_finished() const { return state_->reprobes_finished.load(); }
  bool reprobe_started() const { return state_->reprobe_started.load(); }
  // Ends a waiting re-probe without running it and waits for a running one: the re-probe uses the
  // hardware facts and the clock, which do not outlive the program's run. Later re-probes never start.
  void stop();

 private:
  struct State {
    std::mutex mutex;
    std::optional<GpuList> list;  // never emptied once set
    std::atomic<bool> reprobe_started{false};
    std::atomic<int> reprobes_finished{0};
    std::condition_variable stop_requested;
    bool stopping = false;  // under `mutex`
  };
  void store(const GpuList& list);
  void maybe_start_reprobe(const ProbeInputs& in);

  std::chrono::milliseconds reprobe_delay_;
  std::shared_ptr<State> state_;  // shared with the re-probe thread
  std::mutex reprobe_mutex_;
  std::thread reprobe_;
  std::once_flag fingerprint_once_;
  std::string fingerprint_;
};

HardwareProbe& process_hardware_probe();

records::SystemProfile hardware_profile(HardwareProbe& probe, const ProbeInputs& in, const platform::Environment& env);

}  // namespace engine
