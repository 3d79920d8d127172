// One attempt is one libcurl transfer driven by a multi handle, so that the two time limits (reply
// head, next chunk) are checked by this code at a fine grain rather than by curl's coarse progress
// callback. The reply head decides the attempt's course before any body byte is taken; each chunk
// is hashed and appended as it arrives, on a thread of its own, so that hashing and writing do not
// slow the transfer; the file is never read back except to resume.
#include "engine/model_download.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <tuple>

#include "engine/engine_homes.h"
#include "engine/engine_status.h"
#include "engine/installed_models.h"
#include "records/json.h"
#include "util/http_client.h"
#include "util/sha256_pipeline.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::steady_clock;
// One MiB with two unrelated uses: the read size in rehash_partial_prefix and the gain that lets
// report_download_progress send before 250 ms have passed. Changing it for one changes the other.
constexpr std::size_t kBlock = 1 << 20;

// Payload of the progress event. received_bytes counts the resumed prefix as well as this
// attempt's body; total_bytes equals received_bytes while the reply has named no size.
struct ModelDownloadProgress {
  std::string model_id;
  std::uint64_t received_bytes = 0;
  std::string source;
  std::uint64_t total_bytes = 0;

  static constexpr std::string_view json_name = "ModelDownloadProgress";
  static constexpr auto json_fields = std::tuple{
      json::field(&ModelDownloadProgress::model_id, "modelId"),
      json::field(&ModelDownloadProgress::received_bytes, "receivedBytes"),
      json::field(&ModelDownloadProgress::source, "source"),
      json::field(&ModelDownloadProgress::total_bytes, "totalBytes"),
  };
};

// Serves both the cancelled and the done event, which the event name alone tells apart.
struct ModelDownloadNotice {
  std::string model_id;

  static constexpr std::string_view json_name = "ModelDownloadNotice";
  static constexpr auto json_fields = std::tuple{json::field(&ModelDownloadNotice::model_id, "modelId")};
};

struct ModelDownloadFailure {
  std::string message;
  std::string model_id;

  static constexpr std::string_view json_name = "ModelDownloadNotice";
  static constexpr auto json_fields = std::tuple{
      json::field(&ModelDownloadFailure::message, "message"),
      json::field(&ModelDownloadFailure::model_id, "modelId"),
  };
};

// One pair serves all attempts of a download_model_file call, so a retry can reuse a connection
// kept by the multi handle. Either pointer may be null after construction; the caller tests both
// before use.
struct CurlHandles {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  CurlHandles() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    easy = curl_easy_init();
    multi = curl_multi_init();
  }
  ~CurlHandles() {
    if (multi) curl_multi_cleanup(multi);
    if (easy) curl_easy_cleanup(easy);
  }
  CurlHandles(const CurlHandles&) = delete;
  CurlHandles& operator=(const CurlHandles&) = delete;
};

struct FileCloser {
  // Drops the result of fclose. Where a late write error matters, finish_body releases the pointer
  // and closes the file itself.
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Tells download_model_file how to go on: retry repeats the source until its tries are used up,
// next_source leaves it at once, and fatal ends the download, being used for local failures (a
// file that cannot be read, opened, written or renamed) that another host would not cure.
enum class Next { completed, cancelled, next_source, retry, fatal };
struct AttemptOutcome {
  Next next;
  std::string error;
};

// Later library calls may overwrite errno, so this has to run straight after the call that failed.
std::string os_error() { return std::strerror(errno); }

// Callers go on whether or not the file could be removed: the error_code overload does not throw
// for a failed removal, and a missing file is no error.
void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string status_text(long status) {
  std::string reason = util::http::canonical_reason(static_cast<int>(status));
  return std::to_string(status) + " " + (reason.empty() ? "<unknown status code>" : reason);
}

// The first byte position of a "bytes first-last/total" value; none for anything else.
std::optional<std::uint64_t> content_range_start(std::string_view value) {
  if (value.size() < 6 || !equal_ignoring_ascii_case(value.substr(0, 6), "bytes ")) return std::nullopt;
  value.remove_prefix(6);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  auto dash = value.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  return content_range_total("/" + std::string(value.substr(0, dash)));
}

std::string scheme_of(const std::string& url) {
  auto colon = url.find("://");
  // prepare_request allows redirects to this scheme alone, so an https source cannot be led on to
  // plain http.
  return colon == std::string::npos ? "https" : url.substr(0, colon);
}

// Everything one attempt works with, reachable from curl's callbacks.
struct Attempt {
  const DownloadSource& source;
  const fs::path& partial;
  const std::atomic<bool>& cancel;
  const ProgressReporter& reporter;
  const std::uint64_t expected_size;  // the catalogue's size: more than this is never kept
  // Once the head is accepted, the offset marks where this body starts and stays in use for the
  // size check and the progress, while the state has moved to hasher.
  PrefixHash prefix;
  CURL* easy = nullptr;

  std::optional<AttemptOutcome> decided;  // set by a callback that ended the transfer
  std::vector<std::string> block;         // header lines of the current reply
  // Set when on_head accepts the body. It opens on_body and switches run_transfer from the head
  // limit to the stall limit.
  bool head_done = false;
  // Zero means that the reply gave no usable size.
  std::uint64_t total = 0;
  std::uint64_t body_bytes = 0;
  File file;
  // Declared after file so that it is destroyed first: it works on the raw pointer of that stream,
  // which must still be open at that point.
  std::unique_ptr<util::Sha256Pipeline> hasher;  // takes over the prefix state once the body is accepted
  Clock::time_point last_activity;

  // The first matching line wins when a header is repeated.
  std::optional<std::string> header(std::string_view name) const {
    for (const auto& line : block) {
      auto colon = line.find(':');
      if (colon == std::string::npos || colon != name.size()) continue;
      if (!equal_ignoring_ascii_case(std::string_view(line).substr(0, colon), name)) continue;
      std::string_view value = std::string_view(line).substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      return std::string(value);
    }
    return std::nullopt;
  }

  // State, offset and partial file describe the same bytes and must be dropped together; otherwise
  // the digest would cover other bytes than the file holds.
  void start_over() {
    prefix.state.reset();
    prefix.offset = 0;
    remove_quietly(partial);
  }

  // The final reply head: decides whether the body is taken. False ends the transfer.
  bool on_head(long status) {
    if (status == 200 && prefix.offset > 0) {  // the server ignored the range: start over
      start_over();
    } else if (status == 206 && content_range_start(header("Content-Range").value_or("")) != prefix.offset) {
      // Another range than the one asked for cannot be appended; a range from the first byte is
      // the whole file again.
      const bool from_first_byte = content_range_start(header("Content-Range").value_or("")) == 0;
      start_over();
      if (!from_first_byte) {
        decided = AttemptOutcome{Next::retry, "Server sent another range than requested; partial discarded."};
        return false;
      }
    } else if (status == 403 || status == 404) {
      // Skips the remaining tries of this source. The partial file stays, so the next source can
      // resume from it.
      decided = AttemptOutcome{Next::next_source, source.url + " returned " + status_text(status)};
      return false;
    } else if (status == 416) {
      // The server has nothing to send from this offset. With the file kept, the retry would ask
      // for the same range again; without it, the retry starts at byte 0.
      remove_quietly(partial);
      decided = AttemptOutcome{Next::retry, "Server rejected resume range; partial discarded."};
      return false;
    } else if (status != 200 && status != 206) {
      // Also reached by a 3xx without a Location. The partial file is kept, so the retry resumes.
      decided = AttemptOutcome{Next::retry, source.url + " returned " + status_text(status)};
      return false;
    }
    total = 0;
    // Content-Range names the size of the whole file, Content-Length only that of this reply: with
    // an offset of 100 and a length of 900 the total is 1000. The "/" is put in front because
    // content_range_total reads what follows the last slash.
    if (auto range = header("Content-Range"); range && content_range_total(*range)) {
      total = *content_range_total(*range);
    } else if (auto length = header("Content-Length"); length && content_range_total("/" + *length)) {
      total = prefix.offset + *content_range_total("/" + *length);
    }
    // Append mode keeps the prefix, or creates the file when there is none. The opening has to
    // follow start_over, which removes the path: a stream opened earlier would be writing to a
    // deleted file.
    file.reset(std::fopen(partial.c_str(), "ab"));
    if (!file) {
      decided = AttemptOutcome{Next::fatal, "Unable to open partial file: " + os_error()};
      return false;
    }
    // Must come before the first write to the stream, hence before the hasher gets it.
    std::setvbuf(file.get(), nullptr, _IOFBF, 64 * 1024);
    hasher = std::make_unique<util::Sha256Pipeline>(std::move(prefix.state), file.get());
    head_done = true;
    last_activity = Clock::now();
    return true;
  }

  // Ends the attempt as cancelled; everything received so far stays in the partial file.
  void stop_cancelled() {
    // There is no hasher yet when the cancel arrives before the head. Finishing comes before the
    // flush, since the hasher writes to the same stream.
    if (hasher) hasher->finish();
    if (file) std::fflush(file.get());
    decided = AttemptOutcome{Next::cancelled, ""};
  }

  // False makes on_body return 0, which libcurl takes as a failed write and answers by ending the
  // transfer. The cancel and size checks come first, so a chunk they refuse reaches neither hash
  // nor file.
  bool on_chunk(const char* data, std::size_t size) {
    if (cancel.load()) {
      stop_cancelled();
      return false;
    }
    // With an expected size of 1000, an offset of 600 and 300 body bytes so far, a chunk of 100 is
    // kept and one of 101 is refused.
    if (prefix.offset + body_bytes + size > expected_size) {
      // A broken or hostile host could otherwise fill the disk; what came is no model file.
      hasher->finish();
      file.reset();
      remove_quietly(partial);
      decided = AttemptOutcome{Next::next_source, source.url + " sent more than the model's " +
                                                      std::to_string(expected_size) + " bytes; partial discarded."};
      return false;
    }
    if (!hasher->add(data, size)) {
      decided = AttemptOutcome{Next::fatal, "Unable to write model file: " + *hasher->write_error()};
      return false;
    }
    body_bytes += size;
    const std::uint64_t received = prefix.offset + body_bytes;
    // A total of 0, or one below what has arrived, is raised: 5 MiB received with no known size is
    // reported as 5 of 5 MiB.
    reporter(received, std::max(total, received), source.tag);
    last_activity = Clock::now();
    return true;
  }
};

// Called once per header line, for each reply of a redirect chain. libcurl expects the full byte
// count back, so n is taken before the line ending is cut; returning 0 ends the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* a = static_cast<Attempt*>(user);
  std::string_view line(data, size * count);
  const std::size_t n = line.size();
  if (line.starts_with("HTTP/")) {
    // A status line opens a new reply. Without the clearing, a redirect's Location or
    // Content-Length could be taken for the final reply's.
    a->block.clear();
    return n;
  }
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (!line.empty()) {
    a->block.emplace_back(line);
    return n;
  }
  long status = 0;
  curl_easy_getinfo(a->easy, CURLINFO_RESPONSE_CODE, &status);
  // Interim replies and redirects that curl follows are not the head of the answer.
  if (status < 200 || (status >= 300 && status < 400 && a->header("Location"))) return n;
  return a->on_head(status) ? n : 0;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* a = static_cast<Attempt*>(user);
  const std::size_t n = size * count;
  // Before an accepted head there is neither hasher nor file to take the data.
  if (!a->head_done) return 0;
  return a->on_chunk(data, n) ? n : 0;
}

// Drives the transfer to its end or to a time limit; the libcurl result, or the limit's text.
std::variant<CURLcode, std::string> run_transfer(CURLM* multi, Attempt& a, const DownloadSettings& settings) {
  curl_multi_add_handle(multi, a.easy);
  // The head limit counts from here and is not restarted by a redirect, so it spans connecting,
  // all hops and the wait for the final head.
  const auto started = Clock::now();
  std::variant<CURLcode, std::string> result = CURLE_OK;
  for (;;) {
    int running = 0;
    curl_multi_perform(multi, &running);
    if (!running) break;
    // Checked here too, not only per chunk: a server that sends nothing must not hold a quit.
    if (a.cancel.load()) {
      a.stop_cancelled();
      break;
    }
    const auto now = Clock::now();
    Clock::time_point deadline = a.head_done ? a.last_activity + settings.stall_limit : started + settings.head_limit;
    if (now >= deadline) {
      result = a.head_done ? std::string("Download stalled (no data received).")
                           : std::string("Timed out waiting for server response.");
      break;
    }
    // The cast drops fractions: 0.4 ms left becomes 0, and the added 1 lets the poll wait instead
    // of spinning. The cap of 100 ms bounds how long a cancel goes unnoticed, as setting the flag
    // does not wake the poll.
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min<long long>(wait, 100)), nullptr);
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    // The text of a time limit already hit is not replaced by a curl code.
    if (msg->msg == CURLMSG_DONE && std::holds_alternative<CURLcode>(result)) result = msg->data.result;
  }
  // The easy handle must leave the multi handle before the next attempt can add it again.
  curl_multi_remove_handle(multi, a.easy);
  return result;
}

void prepare_request(CURL* easy, Attempt& a, const DownloadSettings& settings, char* error_buffer,
                     const std::string& range) {
  // Clears what the previous attempt set, including its range and the pointers to its destroyed
  // Attempt. Live connections survive the reset.
  curl_easy_reset(easy);
  curl_easy_setopt(easy, CURLOPT_URL, a.source.url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, scheme_of(a.source.url).c_str());
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_limit.count()));
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024L);
  // libcurl keeps this pointer rather than a copy, so the buffer must outlive the transfer; it
  // lives in run_attempt. String options such as the redirect scheme are copied, so a temporary
  // will do there.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
  if (!range.empty()) curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &a);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &a);
}

// What happens once the body has ended well: flush, cancel check, digest, rename.
AttemptOutcome finish_body(Attempt& a, const fs::path& final_path, const std::string& expected) {
  // The hasher has to be done with the stream before it is flushed and closed.
  util::Sha256Stream state = a.hasher->finish();
  if (auto failed = a.hasher->write_error()) return {Next::fatal, "Unable to write model file: " + *failed};
  const bool flushed = std::fflush(a.file.get()) == 0;
  // Saved at once, because the fclose below may change errno.
  const std::string flush_error = flushed ? "" : os_error();
  // release() keeps the deleter from closing the stream a second time. The result counts, since a
  // write error can surface as late as the close.
  const bool closed = std::fclose(a.file.release()) == 0;
  if (!flushed || !closed) return {Next::fatal, "Flush failed: " + (flushed ? os_error() : flush_error)};
  if (a.cancel.load()) return {Next::cancelled, ""};
  const std::string actual = state.finish_hex();
  if (!equal_ignoring_ascii_case(actual, expected)) {
    // A resume would build on the same wrong bytes, so the retry has to start from nothing.
    remove_quietly(a.partial);
    remove_quietly(final_path);
    return {Next::retry, "Checksum mismatch (expected " + expected + ", got " + actual + ")."};
  }
  std::error_code ec;
  // The file gets its final name only after its digest has matched. Both names lie in one folder,
  // so no data is copied.
  fs::rename(a.partial, final_path, ec);
  if (ec) return {Next::fatal, "Unable to finalize model file: " + ec.message()};
  return {Next::completed, ""};
}

AttemptOutcome run_attempt(CurlHandles& curl, const DownloadSource& source, const fs::path& partial,
                           const fs::path& final_path, const ModelCatalogRow& row, const std::atomic<bool>& cancel,
                           const ProgressReporter& reporter, const DownloadSettings& settings) {
  // Also catches a cancel set during the pause between tries, and a download begun after
  // cancel_all.
  if (cancel.load()) return {Next::cancelled, ""};
  std::optional<PrefixHash> prefix;
  try {
    // Read anew for each attempt, so that hash and offset match what really reached the disk,
    // whatever way the last attempt ended.
    prefix.emplace(rehash_partial_prefix(partial));
  } catch (const std::exception& e) {
    return {Next::fatal, std::string("Prefix re-hash task failed: ") + e.what()};
  }
  // Initialised by position: the order of Attempt's first seven fields matters here.
  Attempt a{source, partial, cancel, reporter, row.bytes, std::move(*prefix), curl.easy};
  char error_buffer[CURL_ERROR_SIZE] = {};
  const std::string range = a.prefix.offset > 0 ? std::to_string(a.prefix.offset) + "-" : "";
  prepare_request(curl.easy, a, settings, error_buffer, range);

  auto result = run_transfer(curl.multi, a, settings);
  // Looked at before the curl code, because a callback that returns 0 shows up there as a write
  // error. A 404 would otherwise count as a failed connection and be retried instead of moving to
  // the next source.
  if (a.decided) return *a.decided;
  if (auto* limit = std::get_if<std::string>(&result)) return {Next::retry, *limit};
  const CURLcode code = std::get<CURLcode>(result);
  if (code != CURLE_OK || !a.head_done) {
    std::string text = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
    return {Next::retry, (a.head_done ? "Connection error: " : "Connection failed: ") + text};
  }
  return finish_body(a, final_path, row.sha256);
}

void pause_unless_cancelled(std::chrono::milliseconds pause, const std::atomic<bool>& cancel) {
  const auto until = Clock::now() + pause;
  while (!cancel.load() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Steps 1 to 4 of the preparation; errors pass through unwrapped.
util::Result<fs::path> prepare_final_path(const EngineContext& ctx, const std::string& id) {
  auto folder = models_dir(ctx.env, ctx.folders);
  if (!folder) return util::error(folder.error());
  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec) return util::error(ec.message());
  return *folder / model_file_name(id);
}

}  // namespace

DownloadSettings production_download_settings(const std::string& download_host, const std::string& support_email) {
  DownloadSettings s;
  s.mirror_prefix = "https://" + download_host + "/models/";
  s.upstream_prefix = kUpstreamModelPrefix;
  s.support_email = support_email;
  return s;
}

std::vector<DownloadSource> download_sources(const DownloadSettings& settings, std::string_view id) {
  const std::string file = model_file_name(id);
  // The order is the order of trying: upstream is reached only after the mirror has been given up.
  return {{settings.mirror_prefix + file, "mirror"}, {settings.upstream_prefix + file, "upstream"}};
}

std::optional<CancelFlag> ModelDownloadRegistry::begin_download(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (!in_flight_.insert(id).second) return std::nullopt;
  // Reads closed_ under the lock that cancel_all takes. A download is thus either registered in
  // time for its flag to be set there, or starts with the flag already true.
  auto flag = std::make_shared<std::atomic<bool>>(closed_);
  flags_[id] = flag;
  return flag;
}

void ModelDownloadRegistry::unregister_download(const std::string& id, const CancelFlag& own) {
  std::lock_guard lock(mutex_);
  in_flight_.erase(id);
  auto it = flags_.find(id);
  // Compares the pointers, not the values of the flags.
  if (it != flags_.end() && it->second == own) flags_.erase(it);
}

bool ModelDownloadRegistry::cancel(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto it = flags_.find(id);
  if (it == flags_.end()) return false;
  // Only asks for the stop: the download sees the flag at its next check, and the id stays in
  // flight until unregister_download.
  it->second->store(true);
  return true;
}

void ModelDownloadRegistry::cancel_all() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (auto& [id, flag] : flags_) flag->store(true);
}

PrefixHash rehash_partial_prefix(const fs::path& partial) {
  PrefixHash hash;
  File file(std::fopen(partial.c_str(), "rb"));
  if (!file) return hash;
  std::vector<char> block(kBlock);
  for (;;) {
    std::size_t n = std::fread(block.data(), 1, block.size(), file.get());
    hash.state.update(block.data(), n);
    hash.offset += n;
    // A full block may not be the last: a file of exactly 1 MiB needs a second read, which yields
    // 0 bytes and ends the loop.
    if (n == block.size()) continue;
    if (std::ferror(file.get())) {
      file.reset();
      remove_quietly(partial);
      return PrefixHash{};
    }
    return hash;
  }
}

std::optional<std::uint64_t> content_range_total(std::string_view value) {
  for (char c : value)
    if (!(c == '\t' || (c >= 0x20 && c <= 0x7E))) return std::nullopt;
  auto slash = value.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view digits = value.substr(slash + 1);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t total = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying. After 1844674407370955161 a digit of 5 still fits and gives the
    // largest 64-bit value; a 6 lowers the bound to 1844674407370955160 and is refused.
    if (total > (UINT64_MAX - digit) / 10) return std::nullopt;
    total = total * 10 + digit;
  }
  return total;
}

void report_download_progress(ProgressThrottle& throttle, SteadyTime now, const EventSink& sink, const std::string& id,
                              std::uint64_t received, std::uint64_t total, const std::string& tag) {
  std::lock_guard lock(throttle.mutex);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - throttle.last).count();
  // After a start over, received can be below the last reported count, and the unsigned difference
  // would wrap to a huge gain.
  const std::uint64_t gained = received > throttle.last_received ? received - throttle.last_received : 0;
  // After the first event, 2 MiB gained in 120 ms is sent and half a MiB in 120 ms is held back; 2
  // MiB in 50 ms passes this line but is stopped by the next.
  if (elapsed < 250 && gained < kBlock) return;
  if (throttle.sent && elapsed < 100) return;
  throttle.last = now;
  throttle.last_received = received;
  throttle.sent = true;
  sink("quiren-download-progress", json::write_compact(ModelDownloadProgress{id, received, tag, total}));
}

std::string wrap_download_error(const std::string& error, const std::string& support_email) {
  return "The model download could not be completed. Check your internet connection and try again \u2014 the "
         "download resumes where it left off. If this keeps happening, please write to " +
         support_email + ".\nDetails: " + error;
}

util::Result<DownloadEnd> download_model_file(const EngineContext& ctx, const DownloadSettings& settings,
                                              const std::string& id, const std::atomic<bool>& cancel,
                                              const ProgressReporter& reporter) {
  auto final_path = prepare_final_path(ctx, id);
  if (!final_path) return util::error(final_path.error());
  if (path_exists(*final_path)) {
    // An installed file that passes the inspection ends the work without any network access.
    if (inspect_model_file(ctx.catalog, id, *final_path)) return DownloadEnd::completed;
    remove_quietly(*final_path);
  }
  if (auto space = check_disk_space_for_download(ctx, id, final_path->parent_path()); !space)
    return util::error(space.error());
  const ModelCatalogRow* row = ctx.catalog.find(id);
  if (!row) return util::error("Unsupported Quiren model: " + id);
  fs::path partial = *final_path;
  // Replaces ".bin" as a whole, and the dot is added by the call: "ggml-x.bin" becomes
  // "ggml-x.bin.partial".
  partial.replace_extension("bin.partial");

  CurlHandles curl;
  if (!curl.easy || !curl.multi)
    return util::error(
        wrap_download_error("Unable to build HTTP client: libcurl could not create a handle", settings.support_email));
  std::string last_error = "No download source configured.";
  for (const auto& source : download_sources(settings, id)) {
    for (int tries = 1;; ++tries) {
      auto outcome = run_attempt(curl, source, partial, *final_path, *row, cancel, reporter, settings);
      if (outcome.next == Next::completed) return DownloadEnd::completed;
      if (outcome.next == Next::cancelled) return DownloadEnd::cancelled;
      if (outcome.next == Next::fatal) return util::error(wrap_download_error(outcome.error, settings.support_email));
      last_error = outcome.error;
      // With three tries there are two pauses. A cancel during a pause is turned into an outcome
      // by the next run_attempt.
      if (outcome.next == Next::next_source || tries >= settings.tries_per_source) break;
      pause_unless_cancelled(settings.retry_pause, cancel);
    }
  }
  return util::error(wrap_download_error(last_error, settings.support_email));
}

util::Result<records::QuirenStatus> download_quiren_model(const EngineContext& ctx, const DownloadSettings& settings,
                                                          ModelDownloadRegistry& registry, const EventSink& sink,
                                                          const std::string& id) {
  if (!ctx.catalog.find(id)) return util::error("Unsupported Quiren model: " + id);
  std::optional<CancelFlag> begun = registry.begin_download(id);
  // Returned without a failed event, which would carry the id of the download still running.
  if (!begun) return util::error(id + " is already downloading.");
  CancelFlag flag = std::move(*begun);
  // Also runs when the task unwinds or is dropped: the id never stays registered.
  struct Registration {
    ModelDownloadRegistry& registry;
    const std::string& id;
    const CancelFlag& flag;
    // Runs after the return value is built, so the id stays in flight until the closing event is
    // sent and the status is read.
    ~Registration() { registry.unregister_download(id, flag); }
  } registration{registry, id, flag};

  ProgressThrottle throttle;
  // Starting at the present time holds the first event back until 250 ms or 1 MiB have passed.
  throttle.last = Clock::now();
  ProgressReporter reporter = [&](std::uint64_t received, std::uint64_t total, const std::string& tag) {
    report_download_progress(throttle, Clock::now(), sink, id, received, total, tag);
  };
  auto fail = [&](const std::string& message) -> util::Result<records::QuirenStatus> {
    sink("quiren-download-failed", json::write_compact(ModelDownloadFailure{message, id}));
    return util::error(message);
  };

  auto end = download_model_file(ctx, settings, id, *flag, reporter);
  if (!end) return fail(end.error());
  if (*end == DownloadEnd::cancelled) {
    sink("quiren-download-cancelled", json::write_compact(ModelDownloadNotice{id}));
    return quiren_status(ctx);
  }
  // The flag is no longer read from here on, so a late cancel has no effect. If the selection
  // fails, the failed event is sent although the model file stays in place.
  if (auto selected = write_selected_model(ctx, id); !selected) return fail(selected.error());
  sink("quiren-download-done", json::write_compact(ModelDownloadNotice{id}));
  return quiren_status(ctx);
}

bool cancel_quiren_download(ModelDownloadRegistry& registry, const std::string& id) { return registry.cancel(id); }

}  // namespace engine
