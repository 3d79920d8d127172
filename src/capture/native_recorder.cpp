// The recorder worker and its requests. The worker serves one request at a time; the capture
// thread touches only the shared samples, the level clock and the device-lost flag, and the worker
// reads those only after releasing the stream, which waits for the capture thread to finish.
#include "capture/native_recorder.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>

#include "capture/capture_callbacks.h"
#include "capture/recording_finish.h"

namespace capture {

// Carries start, stop and list requests over a locked queue to one worker thread and brings the
// results back through futures. A request function keeps the future, queues the request through
// send_recorder_command and blocks; run_recorder_worker takes it off the queue and the matching
// Worker::serve sets the reply. A start opens a stream and keeps the recording in the worker; a
// stop takes it out and finish_recording turns its samples into the result. Closing one end of the
// channel releases the other: the worker drains the queue and returns, or waiting callers see a
// broken promise, reported as an error text.
class RecorderChannel {
 public:
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<RecorderCommand> queue;
  // Both flags and the queue are read and written only under `mutex`; each flag goes from true to
  // false once and never back.
  bool sender_open = true;
  bool receiver_open = true;
};

RecorderSender::~RecorderSender() {
  // A moved-from sender has a null channel and must not close the one its successor now holds.
  if (!channel_) return;
  std::lock_guard lock(channel_->mutex);
  channel_->sender_open = false;
  channel_->ready.notify_all();
}

bool RecorderSender::send(RecorderCommand command) {
  std::lock_guard lock(channel_->mutex);
  // Checked under the same lock that the receiver's destructor takes, so a command cannot slip
  // into the queue after that destructor has emptied it and leave its caller waiting.
  if (!channel_->receiver_open) return false;
  channel_->queue.push_back(std::move(command));
  channel_->ready.notify_one();
  return true;
}

RecorderReceiver::~RecorderReceiver() {
  if (!channel_) return;
  // Declared before the lock so that it is destroyed after it: the promises break, and wake their
  // callers, once the mutex is free.
  std::deque<RecorderCommand> dropped;
  std::lock_guard lock(channel_->mutex);
  channel_->receiver_open = false;
  dropped.swap(channel_->queue);  // their replies break once `dropped` goes
}

std::optional<RecorderCommand> RecorderReceiver::receive() {
  std::unique_lock lock(channel_->mutex);
  // The predicate covers spurious wakeups and a sender that closed before the wait began. An empty
  // queue after the wait therefore means closed, while commands queued before the close are still
  // handed out first.
  channel_->ready.wait(lock, [&] { return !channel_->queue.empty() || !channel_->sender_open; });
  if (channel_->queue.empty()) return std::nullopt;
  RecorderCommand next = std::move(channel_->queue.front());
  channel_->queue.pop_front();
  return next;
}

std::pair<RecorderSender, RecorderReceiver> make_recorder_channel() {
  auto channel = std::make_shared<RecorderChannel>();
  return {RecorderSender(channel), RecorderReceiver(channel)};
}

NativeRecorderState::NativeRecorderState(RecorderSender s, std::thread worker)
    : sender(std::optional<RecorderSender>(std::move(s))), worker_(std::move(worker)) {}

NativeRecorderState::~NativeRecorderState() {
  // Closed even behind a poisoned lock: the worker uses the microphone service, which ends soon
  // after this state, so the worker is always joined here, never left running.
  sender.lock_ignoring_poison()->reset();
  // Must come after the sender is reset: with the channel open, the worker would wait in receive()
  // forever and so would this join. A state built without a thread is not joinable and skips it.
  if (worker_.joinable()) worker_.join();
}

namespace {

struct Opened {
  ActiveRecording recording;
  records::RecordingStarted started;
};

std::optional<std::string> name_of(const platform::AudioInputDevice& device) {
  auto name = device.name();
  if (!name) return std::nullopt;
  return std::move(*name);
}

records::InputDeviceList list_input_device_names(platform::AudioCapture& audio) {
  records::InputDeviceList list;
  if (auto def = audio.default_input_device()) list.default_name = name_of(*def);
  auto devices = audio.input_devices();
  if (!devices) return list;
  for (const auto& device : *devices) {
    auto name = name_of(*device);
    if (!name || name->empty()) continue;
    // Devices sharing a name appear once, since a start request can only pick by name.
    if (std::find(list.devices.begin(), list.devices.end(), *name) != list.devices.end()) continue;
    list.devices.push_back(std::move(*name));
  }
  if (list.default_name) {
    auto at = std::find(list.devices.begin(), list.devices.end(), *list.default_name);
    // Moves the default to the front and keeps the order of the rest: A, B, C with default C
    // becomes C, A, B.
    if (at != list.devices.end()) std::rotate(list.devices.begin(), at, at + 1);
  }
  return list;
}

struct Chosen {
  std::unique_ptr<platform::AudioInputDevice> device;
  platform::InputConfig config;
};

// The first device of that name whose default configuration reads; nullopt when none qualifies.
std::optional<Chosen> find_named_device(platform::AudioCapture& audio, const std::string& wanted) {
  auto devices = audio.input_devices();
  if (!devices) return std::nullopt;
  for (auto& device : *devices) {
    auto name = device->name();
    if (!name || *name != wanted) continue;
    auto config = device->default_input_config();
    // An unreadable configuration does not end the search, as a later device may carry the same
    // name.
    if (!config) continue;
    return Chosen{std::move(device), *config};
  }
  return std::nullopt;
}

util::Result<Chosen> default_device(platform::AudioCapture& audio) {
  auto device = audio.default_input_device();
  if (!device) return util::error(std::string(kNoInputDeviceText));
  auto config = device->default_input_config();
  if (!config) return util::error("Unable to open microphone input: " + config.error());
  return Chosen{std::move(device), *config};
}

bool is_capture_format(platform::SampleFormat f) {
  return f == platform::SampleFormat::I16 || f == platform::SampleFormat::U16 || f == platform::SampleFormat::F32;
}

std::int64_t unix_millis_now(const platform::Clock* clock) {
  auto now = clock ? clock->now() : std::chrono::system_clock::now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
}

util::Result<Opened> open_input_stream(platform::AudioCapture& audio, const RecorderApp& app,
                                       const std::optional<std::string>& wanted) {
  std::optional<Chosen> chosen;
  bool requested_missing = false;
  if (wanted) chosen = find_named_device(audio, *wanted);
  if (!chosen) {
    // Also true when the named device exists but its configuration could not be read, or when
    // listing the devices failed; the recording then goes on with the default device.
    requested_missing = wanted.has_value();
    auto fallback = default_device(audio);
    if (!fallback) return util::error(fallback.error());
    chosen = std::move(*fallback);
  }
  ActiveRecording rec;
  rec.device_name = name_of(*chosen->device);
  rec.samples = std::make_shared<util::PoisonLock<std::vector<float>>>();
  rec.device_lost = std::make_shared<std::atomic<bool>>(false);
  // Starting the clock at now rather than zero means level_emit_due first returns true 80 ms after
  // this point at the earliest.
  auto last_emit = std::make_shared<LevelClock>(std::chrono::steady_clock::now());

  platform::InputConfig config = chosen->config;
  if (!is_capture_format(config.format))
    return util::error(
        "Unsupported microphone sample format: " + std::string(platform::sample_format_name(config.format)) + ".");
  // A reported channel count of 0 is raised to 1 here; `config` itself goes to the stream
  // unchanged.
  CaptureContext context{app.desktop, rec.samples, last_emit, std::max<unsigned>(config.channels, 1)};
  // The error callback holds its own reference to the flag. ActiveRecording declares `stream`
  // first and so destroys it last, after its own reference to the flag has gone.
  platform::InputCallbacks callbacks{
      [context](const platform::InputBlock& block) mutable { on_input_samples(context, block); },
      [lost = rec.device_lost](const platform::StreamError& e) { on_recorder_stream_error(*lost, e); }};
  auto stream = audio.build_input_stream(*chosen->device, config, std::move(callbacks));
  if (!stream) return util::error("Unable to configure microphone input: " + stream.error());
  rec.stream = std::move(*stream);
  if (auto played = rec.stream->play(); !played)
    return util::error("Unable to start microphone recording: " + played.error());

  // Read only after play() succeeded, so the start time does not include the time spent opening
  // the device.
  rec.started_at = unix_millis_now(app.clock);
  rec.sample_rate = config.sample_rate;
  // Copies the device name, so it has to be built before `rec` is moved away in the return.
  records::RecordingStarted started{rec.started_at, rec.sample_rate, rec.device_name, requested_missing};
  return Opened{std::move(rec), std::move(started)};
}

// Serves requests until the channel closes; a reply whose command has gone is simply dropped.
class Worker {
 public:
  explicit Worker(platform::AudioCapture& audio) : audio_(audio) {}

  void serve(ListDevicesRequest& r) { r.reply.set_value(list_input_device_names(audio_)); }

  void serve(StartRequest& r) {
    if (active_) return r.reply.set_value(util::error(std::string(kAlreadyRecordingText)));
    auto opened = open_input_stream(audio_, r.app, r.device_name);
    if (!opened) return r.reply.set_value(util::error(opened.error()));
    // Set only once the stream is running; a failed start leaves the worker idle and ready for
    // another try.
    active_ = std::move(opened->recording);
    r.reply.set_value(std::move(opened->started));
  }

  void serve(StopRequest& r) {
    if (!active_) return r.reply.set_value(util::error(std::string(kNoActiveRecordingText)));
    ActiveRecording taken = std::move(*active_);
    // Moving from an optional leaves it engaged, so without this reset the next start would be
    // refused as already recording. Clearing it before finishing also means that a recording that
    // ends in an error does not block the next one.
    active_.reset();
    r.reply.set_value(finish_recording(std::move(taken)));
  }

 private:
  platform::AudioCapture& audio_;
  std::optional<ActiveRecording> active_;  // released (stream stopped) when the worker ends
};

// An exception that left the thread function would terminate the program. Caught here, it has
// already destroyed the receiver and the request in hand, so pending replies break and later sends
// fail.
void native_recorder_thread(RecorderReceiver receiver, platform::AudioCapture& audio) {
  try {
    run_recorder_worker(std::move(receiver), audio);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[native-recorder] worker stopped: %s\n", e.what());
  }
}

// Blocks until the worker answers. get() throws future_error when the promise was destroyed unset,
// which becomes `stopped_text`; errors the worker itself sent pass through unchanged.
template <class T>
util::Result<T> await_reply(std::future<util::Result<T>>& reply, std::string_view stopped_text) {
  try {
    return reply.get();
  } catch (const std::future_error&) {
    return util::error(std::string(stopped_text));
  }
}

}  // namespace

util::Result<records::RecordingResult> finish_recording(ActiveRecording rec) {
  rec.stream.reset();  // waits for the capture thread; the samples are final from here
  CapturedAudio audio;
  {
    auto guard = rec.samples->lock();
    if (!guard) return util::error(std::string(kBufferUnavailableText));
    // Moved, not copied, since the recording is discarded when this function returns.
    audio.samples = std::move(**guard);
  }
  audio.sample_rate = rec.sample_rate;
  audio.device_lost = rec.device_lost->load();
  audio.device_name = std::move(rec.device_name);
  audio.started_at = rec.started_at;
  return finish_captured_audio(std::move(audio));
}

void run_recorder_worker(RecorderReceiver receiver, platform::AudioCapture& audio) {
  // Declared outside the loop so that a recording survives from its start request to its stop
  // request. Each command lives for one pass, so a promise left unset breaks at the end of that
  // pass.
  Worker worker(audio);
  while (auto command = receiver.receive()) std::visit([&](auto& request) { worker.serve(request); }, *command);
}

std::unique_ptr<NativeRecorderState> start_recorder_worker(platform::AudioCapture& audio) {
  auto [sender, receiver] = make_recorder_channel();
  std::thread worker;
  try {
    // The thread keeps a reference to `audio`, which must therefore outlive the returned state,
    // whose destructor joins the thread.
    worker = std::thread(native_recorder_thread, std::move(receiver), std::ref(audio));
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "failed to spawn thread: %s\n", e.what());
    std::abort();
  }
  return std::make_unique<NativeRecorderState>(std::move(sender), std::move(worker));
}

// Holds the state lock only while queueing, not while waiting for the reply, so other threads can
// queue requests during a long one. A poisoned lock gives the state error; a closed sender or a
// departed receiver gives the worker error.
util::Status send_recorder_command(NativeRecorderState& state, RecorderCommand command) {
  auto guard = state.sender.lock();
  if (!guard) return util::error(std::string(kStateUnavailableText));
  if (!**guard || !(**guard)->send(std::move(command))) return util::error(std::string(kWorkerUnavailableText));
  return {};
}

util::Result<records::InputDeviceList> request_input_devices(NativeRecorderState& state) {
  ListDevicesRequest request;
  // The future must be taken before the request is moved into the queue, because the promise goes
  // with it.
  auto reply = request.reply.get_future();
  if (auto sent = send_recorder_command(state, std::move(request)); !sent) return util::error(sent.error());
  // Waits without await_reply because this reply is a bare list, not a Result.
  try {
    return reply.get();
  } catch (const std::future_error&) {
    return util::error("Native recorder worker stopped before listing microphones.");
  }
}

util::Result<records::RecordingStarted> request_start(NativeRecorderState& state, RecorderApp app,
                                                      std::optional<std::string> device_name) {
  StartRequest request{app, std::move(device_name), {}};
  auto reply = request.reply.get_future();
  if (auto sent = send_recorder_command(state, std::move(request)); !sent) return util::error(sent.error());
  return await_reply(reply, "Native recorder worker stopped before recording started.");
}

util::Result<records::RecordingResult> request_stop(NativeRecorderState& state) {
  StopRequest request;
  auto reply = request.reply.get_future();
  if (auto sent = send_recorder_command(state, std::move(request)); !sent) return util::error(sent.error());
  return await_reply(reply, "Native recorder worker stopped before recording ended.");
}

}  // namespace capture
