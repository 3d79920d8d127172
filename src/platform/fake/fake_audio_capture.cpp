// The fake audio host. The live stream's callbacks are guarded by one mutex that the stream's
// release also takes, which gives the backend's promise: no callback after the release returns.
#include "platform/fake/fake_audio_capture.h"

namespace platform::fake {

// Simulates a microphone whose blocks and errors are injected by calls to push and raise_error.
// build_input_stream creates a Live that the host and the returned Stream share; play opens it for
// blocks, and destroying the Stream closes it. The host mutex guards the list of built streams,
// the current Live and the release count, while each Live has its own mutex for its callbacks and
// flags. The two are never held together: methods copy the shared pointer under the first, then
// lock the second.
struct FakeAudioCapture::Live {
  std::mutex mutex;
  InputCallbacks callbacks;
  bool playing = false;
  bool released = false;
};

// Keeps a reference to the host and locks its mutex on destruction, so the host must outlive each
// stream.
class FakeAudioCapture::Stream : public InputStream {
 public:
  Stream(FakeAudioCapture& host, std::shared_ptr<Live> live, std::optional<std::string> play_error)
      : host_(host), live_(std::move(live)), play_error_(std::move(play_error)) {}
  ~Stream() override {
    {
      // Waits for a callback in progress, since push and raise_error hold this mutex while
      // calling. A callback must therefore not destroy its own stream: its thread already owns the
      // mutex.
      std::lock_guard lock(live_->mutex);
      live_->released = true;
      live_->playing = false;
      live_->callbacks = {};
    }
    std::lock_guard lock(host_.mutex_);
    // Counted last, so a release that shows in the count has already dropped its callbacks.
    ++host_.released_;
  }
  util::Status play() override {
    // A configured failure leaves the stream not playing, so push delivers nothing to it.
    if (play_error_) return util::error(*play_error_);
    std::lock_guard lock(live_->mutex);
    live_->playing = true;
    return {};
  }

 private:
  FakeAudioCapture& host_;
  std::shared_ptr<Live> live_;
  std::optional<std::string> play_error_;
};

namespace {

class Device : public AudioInputDevice {
 public:
  explicit Device(FakeInputDevice d) : d_(std::move(d)) {}
  util::Result<std::string> name() const override {
    if (!d_.name) return util::error(std::string(kDeviceGoneText));
    return *d_.name;
  }
  util::Result<InputConfig> default_input_config() const override { return d_.config; }

 private:
  FakeInputDevice d_;
};

}  // namespace

std::unique_ptr<AudioInputDevice> FakeAudioCapture::default_input_device() {
  // A listed default wins; an index past the end of the list falls through to the unlisted device,
  // then to nullptr.
  if (default_index && *default_index < devices.size()) return std::make_unique<Device>(devices[*default_index]);
  if (unlisted_default) return std::make_unique<Device>(*unlisted_default);
  return nullptr;
}

util::Result<std::vector<std::unique_ptr<AudioInputDevice>>> FakeAudioCapture::input_devices() {
  if (enumeration_fails) return util::error("A backend-specific error has occurred: enumeration failed");
  std::vector<std::unique_ptr<AudioInputDevice>> out;
  for (const auto& d : devices) out.push_back(std::make_unique<Device>(d));
  return out;
}

// A configured build error returns before anything is recorded, leaving the previous stream
// current. A device whose name cannot be read is still recorded, without a name.
util::Result<std::unique_ptr<InputStream>> FakeAudioCapture::build_input_stream(const AudioInputDevice& device,
                                                                                const InputConfig& config,
                                                                                InputCallbacks callbacks) {
  if (build_error) return util::error(*build_error);
  auto live = std::make_shared<Live>();
  live->callbacks = std::move(callbacks);
  auto name = device.name();
  std::lock_guard lock(mutex_);
  built_.push_back({name ? std::optional(*name) : std::nullopt, config});
  // Only the newest stream is reachable from push, raise_error and streaming; an older one that
  // still exists gets nothing more.
  live_ = live;
  return std::unique_ptr<InputStream>(std::make_unique<Stream>(*this, live, play_error));
}

// Runs the callback on the calling thread and returns true only if it was called. The copied
// pointer keeps the Live valid even if another stream is built meanwhile.
bool FakeAudioCapture::push(const InputBlock& block) {
  std::shared_ptr<Live> live;
  {
    std::lock_guard lock(mutex_);
    live = live_;
  }
  if (!live) return false;
  std::lock_guard lock(live->mutex);
  if (!live->playing || !live->callbacks.on_data) return false;
  live->callbacks.on_data(block);
  return true;
}

bool FakeAudioCapture::raise_error(StreamError error) {
  std::shared_ptr<Live> live;
  {
    std::lock_guard lock(mutex_);
    live = live_;
  }
  if (!live) return false;
  std::lock_guard lock(live->mutex);
  // Unlike push, this does not need play to have been called: an error can arrive on a stream that
  // was only built.
  if (live->released || !live->callbacks.on_error) return false;
  live->callbacks.on_error(error);
  return true;
}

std::vector<FakeAudioCapture::Built> FakeAudioCapture::built() {
  std::lock_guard lock(mutex_);
  return built_;
}

bool FakeAudioCapture::streaming() {
  std::shared_ptr<Live> live;
  {
    std::lock_guard lock(mutex_);
    live = live_;
  }
  if (!live) return false;
  std::lock_guard lock(live->mutex);
  return live->playing;
}

int FakeAudioCapture::released_count() {
  std::lock_guard lock(mutex_);
  return released_;
}

}  // namespace platform::fake
