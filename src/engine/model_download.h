// Model download: fetches a catalogue model into the models folder from two sources in turn,
// resuming from the partial file ("ggml-{id}.bin.partial"), hashing while it streams, and reports
// progress and the outcome as events. A cancelled or failed download keeps its partial file. A host
// that sends more than the catalogue's size is left at once (the partial file is discarded), and a
// partial reply is appended only when its range starts where the partial file ends. The
// registry removes only the cancel flag its own download registered, so a newer download of the same
// model always stays cancellable; once the program quits, every download is cancelled and a new
// one starts cancelled.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_context.h"
#include "records/engine_records.h"
#include "util/result.h"
#include "util/sha256_stream.h"

namespace engine {

// The public whisper.cpp model repository, at a fixed revision, as the fallback source.
inline constexpr const char* kUpstreamModelPrefix =
    "https://huggingface.co/ggerganov/whisper.cpp/resolve/5359861c739e955e79d9a303bcbc70fb988958b1/";

struct DownloadSettings {
  std::string mirror_prefix;    // "https://{download host}/models/"
  std::string upstream_prefix;  // kUpstreamModelPrefix
  std::string support_email;
  std::chrono::milliseconds connect_limit{15'000};
  std::chrono::milliseconds head_limit{30'000};   // request sent -> reply head
  std::chrono::milliseconds stall_limit{30'000};  // from the head or the last chunk to the next chunk
  std::chrono::milliseconds retry_pause{2'000};
  int tries_per_source = 3;
};

DownloadSettings production_download_settings(const std::string& download_host, const std::string& support_email);

struct DownloadSource {
  std::string url;
  std::string tag;  // "mirror" or "upstream"
};
std::vector<DownloadSource> download_sources(const DownloadSettings& settings, std::string_view id);

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// The running downloads: the set of ids in flight and their cancel flags, behind one lock, so that
// a cancel never falls between an id being marked and its flag being registered.
class ModelDownloadRegistry {
 public:
  // Marks the id in flight and registers its flag (replacing an older flag of the id); none when
  // the id is already downloading.
  std::optional<CancelFlag> begin_download(const std::string& id);
  // Removes the id from the set, and its flag from the map only while that flag is still `own`.
  void unregister_download(const std::string& id, const CancelFlag& own);
  // Sets the id's flag; false when none is registered.
  bool cancel(const std::string& id);
  // Sets every flag, now and for every download that begins later: the program is quitting.
  void cancel_all();

 private:
  std::mutex mutex_;
  std::set<std::string> in_flight_;
  std::map<std::string, CancelFlag> flags_;
  bool closed_ = false;
};

// The hash state over the partial file's bytes and their count; a file that cannot be opened gives
// a fresh state and 0, one that fails while being read is removed and gives the same.
struct PrefixHash {
  util::Sha256Stream state;
  std::uint64_t offset = 0;
};
PrefixHash rehash_partial_prefix(const std::filesystem::path& partial);

// The number after the last "/" of a Content-Range value (visible ASCII and tabs only; an optional
// "+"; must fit in 64 bits); none otherwise ("*" included).
std::optional<std::uint64_t> content_range_total(std::string_view value);

using SteadyTime = std::chrono::steady_clock::time_point;
// Events to all windows: the event name and its compact JSON payload.
using EventSink = std::function<void(std::string_view event, const std::string& payload)>;

struct ProgressThrottle {
  std::mutex mutex;
  SteadyTime last;
  std::uint64_t last_received = 0;
  bool sent = false;
};

// Sends "quiren-download-progress" unless less than 250 ms and less than 1 MiB passed since the
// last one. After the first event, never two within 100 ms: a fast connection gains 1 MiB every
// millisecond, and an event per MiB would flood the pages' script thread for nothing the eye can
// follow. The event is sent while the throttle's lock is held.
void report_download_progress(ProgressThrottle& throttle, SteadyTime now, const EventSink& sink, const std::string& id,
                              std::uint64_t received, std::uint64_t total, const std::string& tag);

using ProgressReporter = std::function<void(std::uint64_t received, std::uint64_t total, const std::string& tag)>;
enum class DownloadEnd { completed, cancelled };

// "The model download could not be completed. ..." with the support sentence and "Details: {error}".
std::string wrap_download_error(const std::string& error, const std::string& support_email);

// Fetches the file into place (or finds it installed); the error text is final (wrapped where due).
util::Result<DownloadEnd> download_model_file(const EngineContext& ctx, const DownloadSettings& settings,
                                              const std::string& id, const std::atomic<bool>& cancel,
                                              const ProgressReporter& reporter);

// The whole command: registry, download, selection, events; the engine status after a completed or
// cancelled download.
util::Result<records::QuirenStatus> download_quiren_model(const EngineContext& ctx, const DownloadSettings& settings,
                                                          ModelDownloadRegistry& registry, const EventSink& sink,
                                                          const std::string& id);
bool cancel_quiren_download(ModelDownloadRegistry& registry, const std::string& id);

}  // namespace engine
