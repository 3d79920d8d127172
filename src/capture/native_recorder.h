// The recorder worker: one long-lived thread that owns the microphone, fed by a first-in first-out
// channel whose only sending end NativeRecorderState guards. Every request carries a one-shot reply;
// a reply that never comes (the worker dropped it or ended) is a broken promise, never a hang.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/audio_capture.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "records/capture_records.h"
#include "util/poison_lock.h"
#include "util/result.h"

namespace capture {

inline constexpr std::string_view kStateUnavailableText = "Native recorder state is unavailable.";
inline constexpr std::string_view kWorkerUnavailableText = "Native recorder worker is unavailable.";
inline constexpr std::string_view kAlreadyRecordingText = "A recording is already in progress.";
inline constexpr std::string_view kNoActiveRecordingText = "No active native recording was found.";
inline constexpr std::string_view kNoInputDeviceText = "No microphone input device is available.";

// What a recording needs of the application: where level events go and the wall clock.
struct RecorderApp {
  platform::Desktop* desktop = nullptr;
  const platform::Clock* clock = nullptr;
};

struct StartRequest {
  RecorderApp app;
  std::optional<std::string> device_name;
  std::promise<util::Result<records::RecordingStarted>> reply;
};
struct StopRequest {
  std::promise<util::Result<records::RecordingResult>> reply;
};
struct ListDevicesRequest {
  std::promise<records::InputDeviceList> reply;
};
using RecorderCommand = std::variant<StartRequest, StopRequest, ListDevicesRequest>;

// An unbounded FIFO with one sending and one receiving end. Dropping the sender ends the receiver's
// wait; dropping the receiver makes sends fail and drops what was queued (breaking its replies).
class RecorderChannel;
class RecorderSender {
 public:
  explicit RecorderSender(std::shared_ptr<RecorderChannel> channel) : channel_(std::move(channel)) {}
  RecorderSender(RecorderSender&&) noexcept = default;
  RecorderSender& operator=(RecorderSender&&) noexcept = default;
  ~RecorderSender();
  // False (and the command dropped) when the receiving end is gone.
  bool send(RecorderCommand command);

 private:
  std::shared_ptr<RecorderChannel> channel_;
};
class RecorderReceiver {
 public:
  explicit RecorderReceiver(std::shared_ptr<RecorderChannel> channel) : channel_(std::move(channel)) {}
  RecorderReceiver(RecorderReceiver&&) noexcept = default;
  ~RecorderReceiver();
  // The next command; nullopt once the sender is gone and the queue is empty.
  std::optional<RecorderCommand> receive();

 private:
  std::shared_ptr<RecorderChannel> channel_;
};
std::pair<RecorderSender, RecorderReceiver> make_recorder_channel();

// Shared state: the commands reach the worker only through `sender`. Destroying the state closes
// the channel and waits for the worker, which releases a running recording on its way out.
struct NativeRecorderState {
  explicit NativeRecorderState(RecorderSender s, std::thread worker = {});
  ~NativeRecorderState();
  NativeRecorderState(const NativeRecorderState&) = delete;
  NativeRecorderState& operator=(const NativeRecorderState&) = delete;

  util::PoisonLock<std::optional<RecorderSender>> sender;

 private:
  std::thread worker_;
};

// The worker's one current recording. The samples and the device-lost flag are shared with the
// capture callbacks until the stream is released.
struct ActiveRecording {
  std::unique_ptr<platform::InputStream> stream;
  std::optional<std::string> device_name;
  std::shared_ptr<util::PoisonLock<std::vector<float>>> samples;
  std::shared_ptr<std::atomic<bool>> device_lost;
  std::int64_t started_at = 0;
  std::uint32_t sample_rate = 0;
};

// Releases the stream (waiting for the capture thread), then finishes what was captured.
util::Result<records::RecordingResult> finish_recording(ActiveRecording recording);

// Starts the worker thread over `audio`.
std::unique_ptr<NativeRecorderState> start_recorder_worker(platform::AudioCapture& audio);

util::Status send_recorder_command(NativeRecorderState& state, RecorderCommand command);

// The worker loop; returns when the channel is closed.
void run_recorder_worker(RecorderReceiver receiver, platform::AudioCapture& audio);

// The three requests as the commands make them: hand over, then wait for the one reply. The wait
// blocks; callers run it on the blocking pool.
util::Result<records::InputDeviceList> request_input_devices(NativeRecorderState& state);
util::Result<records::RecordingStarted> request_start(NativeRecorderState& state, RecorderApp app,
                                                      std::optional<std::string> device_name);
util::Result<records::RecordingResult> request_stop(NativeRecorderState& state);

}  // namespace capture
