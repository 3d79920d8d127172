// The memory slot is filled only by a non-empty list, so a machine whose probe found nothing asks
// again next time; the file spares the probe on later starts. The re-probe thread shares the State
// block and the probe's inputs; the program stops it before the services behind those inputs end.
#include "engine/hardware_probe.h"

#include <algorithm>
#include <thread>

#include "engine/engine_lookup.h"
#include "util/atomic_file.h"
#include "util/lossy_utf8.h"
#include "util/sha256.h"
#include "util/utf8.h"

namespace engine {
namespace fs = std::filesystem;

// Changes only the bytes A to Z, so multi-byte UTF-8 characters pass through untouched and the
// result does not depend on the locale.
static std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Sorting brings equal entries together, so one pass that compares with the last kept entry finds
// every duplicate. When spellings differ only in case, the stable sort lets the one listed first
// survive.
void sort_and_dedupe_gpus(GpuList& list) {
  std::stable_sort(list.begin(), list.end(), [](const GpuInfo& a, const GpuInfo& b) {
    auto la = ascii_lower(a.name), lb = ascii_lower(b.name);
    if (la != lb) return la < lb;  // std::string compares bytes as unsigned char
    // Past this line both entries have a memory figure or both lack one, so the zero fallback
    // below never mixes unknown with a real 0. The duplicate test compares the optionals too,
    // which keeps "unknown" and 0 as separate entries.
    if (a.vram_bytes.has_value() != b.vram_bytes.has_value()) return !a.vram_bytes.has_value();
    return a.vram_bytes.value_or(0) < b.vram_bytes.value_or(0);
  });
  GpuList kept;
  for (auto& gpu : list) {
    if (!kept.empty() && ascii_lower(kept.back().name) == ascii_lower(gpu.name) && kept.back().vram_bytes == gpu.vram_bytes)
      continue;
    kept.push_back(std::move(gpu));
  }
  list = std::move(kept);
}

GpuList parse_video_controllers(std::string_view text) {
  std::string decoded = util::utf8_lossy(text);
  auto parsed = json::parse(util::utf8::trim_whitespace(decoded));
  if (!parsed) return {};
  GpuList list;
  auto take = [&list](const json::Value& entry) {
    if (auto gpu = records::gpu_info_from_wmi_entry(entry)) list.push_back(std::move(*gpu));
  };
  if (parsed->kind() == json::Kind::array)
    for (const auto& entry : parsed->as_array()) take(entry);
  else
    take(*parsed);
  sort_and_dedupe_gpus(list);
  return list;
}

bool is_suspicious_gpu_name(std::string_view name) {
  auto lowered = ascii_lower(name);
  return lowered.find("microsoft basic display") != std::string::npos ||
         lowered.find("microsoft basic render") != std::string::npos;
}

std::string gpu_probe_cache_key(std::string_view version, const platform::OsBuild& build) {
  std::string key(version);
  key += '|';
  // A readable build without an update number gives "1.2|100." for version 1.2 and build 100,
  // which stays distinct from the "1.2|" of unreadable facts.
  if (build.readable) key += build.build.value_or("") + "." + build.update.value_or("");
  return key;
}

std::string hash_hardware_fingerprint(std::string_view cpu_name, std::uint64_t total_memory,
                                      std::vector<std::string> gpu_names) {
  // The order in which the system lists its adapters must not change the fingerprint. Only the
  // comparison ignores case: the names are hashed as spelled.
  std::stable_sort(gpu_names.begin(), gpu_names.end(),
                   [](const std::string& a, const std::string& b) { return ascii_lower(a) < ascii_lower(b); });
  std::string bytes(cpu_name);
  bytes += '|';
  // Shifting writes the lowest byte first whatever the host's byte order: 0x0102 becomes 02 01 and
  // six zero bytes. Changing the width or order would change every fingerprint.
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>((total_memory >> (8 * i)) & 0xFF);
  bytes += '|';
  for (const auto& name : gpu_names) bytes += name + ",";
  return util::sha256_hex(bytes);
}

// Unknown memory ends in the weak class before any card is considered. A card of 8 GiB with 16 GiB
// of memory is gpu_high even with 4 processors; a 6 GiB card with the same memory needs 8
// processors to reach cpu_strong.
records::PerformanceClass performance_class(std::optional<std::uint64_t> total_memory, unsigned processors,
                                            const GpuList& gpus) {
  constexpr std::uint64_t k8GiB = 8ull << 30, k16GiB = 16ull << 30;
  if (!total_memory) return records::PerformanceClass::cpu_weak;
  std::optional<std::uint64_t> largest;
  // Adapters without a memory figure are passed over; if none has one, `largest` stays empty and
  // the processors decide.
  for (const auto& gpu : gpus)
    if (gpu.vram_bytes && (!largest || *gpu.vram_bytes > *largest)) largest = gpu.vram_bytes;
  if (largest && *largest >= k8GiB)
    return *total_memory >= k16GiB ? records::PerformanceClass::gpu_high : records::PerformanceClass::cpu_weak;
  if (processors >= 8 && *total_memory >= k16GiB) return records::PerformanceClass::cpu_strong;
  return records::PerformanceClass::cpu_weak;
}

GpuList query_video_controllers(const platform::HardwareFacts* facts) {
  if (!facts) return {};
  auto text = facts->video_controllers_json();
  if (!text) return {};
  return parse_video_controllers(*text);
}

static std::string build_key(const ProbeInputs& in) {
  platform::OsBuild build = in.facts ? in.facts->os_build() : platform::OsBuild{};
  return gpu_probe_cache_key(in.version, build);
}

void write_gpu_probe_cache(const ProbeInputs& in, const GpuList& list) {
  if (list.empty() || !in.cache_path) return;
  std::error_code ec;
  // The error is not examined: if the folder could not be made, the write below fails too, and its
  // result is dropped because the file only spares a later probe.
  fs::create_directories(in.cache_path->parent_path(), ec);
  // Without a clock the stamp is 0, which a later start with a working clock sees as long out of
  // date.
  records::CacheFile file{build_key(in), list, in.clock ? in.clock->unix_seconds() : 0};
  (void)util::write_file_atomically(*in.cache_path, json::write_compact(file));
}

HardwareProbe::HardwareProbe(std::chrono::milliseconds reprobe_delay)
    : reprobe_delay_(reprobe_delay), state_(std::make_shared<State>()) {}

void HardwareProbe::store(const GpuList& list) {
  std::lock_guard lock(state_->mutex);
  state_->list = list;
}

HardwareProbe::~HardwareProbe() { stop(); }

// Can be called repeatedly, as the destructor does after an explicit stop: once joined, the thread
// is no longer joinable.
void HardwareProbe::stop() {
  {
    std::lock_guard lock(state_->mutex);
    // Set under the mutex the re-probe waits with, so the change cannot slip in between its test
    // of the flag and its going to sleep, where the notification would be lost.
    state_->stopping = true;
  }
  state_->stop_requested.notify_all();
  // The state mutex has been released by now. The thread needs it to wake and to store its list,
  // so joining while holding it would deadlock.
  std::lock_guard lock(reprobe_mutex_);
  if (reprobe_.joinable()) reprobe_.join();
}

void HardwareProbe::maybe_start_reprobe(const ProbeInputs& in) {
  // The exchange lets one caller through, and the flag is never reset, so each probe object makes
  // at most one attempt, even if the thread could not be created.
  if (state_->reprobe_started.exchange(true)) return;
  std::lock_guard lock(reprobe_mutex_);
  try {
    // The state and the inputs are captured by value, but the facts and clock inside the inputs
    // are still borrowed pointers, which must stay valid until stop() has joined the thread.
    reprobe_ = std::thread([state = state_, in, delay = reprobe_delay_] {
      {
        std::unique_lock lock(state->mutex);
        // True means a stop was requested, false that the delay ran out. The flag is tested before
        // waiting, so a thread started after stop() returns at once, and a stopped one does not
        // count as finished.
        if (state->stop_requested.wait_for(lock, delay, [&] { return state->stopping; })) return;
      }
      // Queried without the lock, so callers can go on reading the old list during a slow probe.
      // An empty answer leaves that list in place.
      GpuList fresh = query_video_controllers(in.facts);
      if (!fresh.empty()) {
        {
          std::lock_guard lock(state->mutex);
          state->list = fresh;
        }
        write_gpu_probe_cache(in, fresh);
      }
      ++state->reprobes_finished;
    });
  } catch (const std::system_error&) {
    // No thread: the caller keeps the file's list, which is already its answer.
  }
}

// Tries memory, then the file, then the machine itself. The lock covers only the copy out of
// memory, not the file read or the probe.
GpuList HardwareProbe::detect_gpus(const ProbeInputs& in) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->list) return *state_->list;
  }
  if (in.cache_path) {
    auto text = util::read_whole_file(*in.cache_path);
    auto file = text && util::utf8::is_valid(*text) ? records::deserialize_gpu_probe_cache(*text)
                                                   : util::Result<records::CacheFile>(util::error("unreadable"));
    // A different application version or OS build changes the key, and the file is then passed
    // over in favour of a new probe.
    if (file && file->key == build_key(in) && !file->gpus.empty()) {
      // Stored before the re-probe can start, so that with a very short delay the old list cannot
      // overwrite the fresh one.
      store(file->gpus);
      std::uint64_t now = in.clock ? in.clock->unix_seconds() : 0;
      // A clock set back behind the stamp gives age 0 instead of wrapping to a huge unsigned
      // number. A stamp of 1,000,000 read at 1,604,800 gives 604,800, which just counts as stale.
      std::uint64_t age = now > file->probed_at ? now - file->probed_at : 0;
      bool wanted = age >= kGpuCacheFreshSeconds;
      if (!wanted)
        for (const auto& gpu : file->gpus)
          if (is_suspicious_gpu_name(gpu.name)) {
            wanted = true;
            break;
          }
      if (wanted) maybe_start_reprobe(in);
      // The caller gets the file's list without waiting; a fresh one reaches later calls through
      // the memory slot.
      return file->gpus;
    }
  }
  GpuList list = query_video_controllers(in.facts);
  if (!list.empty()) {
    store(list);
    write_gpu_probe_cache(in, list);
  }
  return list;
}

std::string HardwareProbe::fingerprint(const ProbeInputs& in) {
  // Only the first call's inputs count, and callers arriving meanwhile wait for it. A re-probe
  // that later changes the adapter list leaves the fingerprint as it is.
  std::call_once(fingerprint_once_, [&] {
    std::string cpu = in.facts ? in.facts->cpu_name().value_or("unknown") : "unknown";
    std::uint64_t memory = in.facts ? in.facts->total_memory().value_or(0) : 0;
    std::vector<std::string> names;
    for (const auto& gpu : detect_gpus(in)) names.push_back(gpu.name);
    fingerprint_ = hash_hardware_fingerprint(cpu, memory, std::move(names));
  });
  return fingerprint_;
}

HardwareProbe& process_hardware_probe() {
  // Built on the first call; its destructor at program exit joins any re-probe still left.
  static HardwareProbe probe;
  return probe;
}

static const char* this_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#else
  return "unknown";
#endif
}

records::SystemProfile hardware_profile(HardwareProbe& probe, const ProbeInputs& in, const platform::Environment& env) {
  records::SystemProfile profile;
  profile.platform = "linux";
  profile.arch = this_arch();
  unsigned processors = in.facts ? in.facts->logical_processors() : 0;
  // The page shows 4 cores for an unknown count, but the class below is computed from the raw 0,
  // so an unknown count cannot qualify as cpu_strong.
  profile.cpu_cores = processors == 0 ? 4 : processors;
  profile.memory_total_bytes = in.facts ? in.facts->total_memory() : std::nullopt;
  // Zero bytes means the size is unknown; clearing it leads to the weak class.
  if (profile.memory_total_bytes == 0u) profile.memory_total_bytes.reset();
  // The DirectML probe is a Windows query; this platform has none to ask.
  if (find_on_path(env, {"nvidia-smi"})) profile.accelerators.push_back("cuda");
  if (find_on_path(env, {"vulkaninfo"})) profile.accelerators.push_back("vulkan");
  auto openvino_dir = env.get("INTEL_OPENVINO_DIR");
  if (find_on_path(env, {"openvino_version"}) || (openvino_dir && util::utf8::is_valid(*openvino_dir)))
    profile.accelerators.push_back("openvino");
  // Found in the order cuda, vulkan, openvino, they are listed as cuda, openvino, vulkan.
  // std::unique removes only neighbours, so the sort must come first.
  std::sort(profile.accelerators.begin(), profile.accelerators.end());
  profile.accelerators.erase(std::unique(profile.accelerators.begin(), profile.accelerators.end()),
                             profile.accelerators.end());

  profile.performance_class = performance_class(profile.memory_total_bytes, processors, probe.detect_gpus(in));
  switch (profile.performance_class) {
    case records::PerformanceClass::gpu_high:
      profile.recommended_model_id = "large-v3-turbo-q5_0";
      profile.recommended_profile = "quality";
      profile.reason = "Hardware acceleration and memory are available, so Parlune can prioritize local accuracy.";
      break;
    case records::PerformanceClass::cpu_strong:
      profile.recommended_model_id = "small";
      profile.recommended_profile = "balanced";
      profile.reason = "CPU and memory look suitable for balanced local dictation without forcing a large model.";
      break;
    case records::PerformanceClass::cpu_weak:
      profile.recommended_model_id = "base";
      profile.recommended_profile = "fast";
      profile.reason = "This machine appears resource constrained or CPU-only, so Parlune prioritizes latency.";
      break;
  }
  return profile;
}

}  // namespace engine
