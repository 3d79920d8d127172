// libcubeb playback: the default output device's preferred rate and channel count in 32-bit float,
// and streams that pull from the core's callback until they are dropped. Calls into the context are
// serialised by its own lock; cubeb's audio thread only runs the callbacks.
#include "platform/linux/cubeb_output.h"

#include <cubeb/cubeb.h>

namespace platform::linux_backend {

// Shared by CubebOutput and by each device and stream made from it, so cubeb_destroy runs only
// when the last owner lets go. That is why the destructor takes no lock. A null ctx means
// initialisation failed and there is nothing to destroy.
struct CubebOutput::Context {
  cubeb* ctx = nullptr;
  std::mutex mutex;
  ~Context() {
    if (ctx) cubeb_destroy(ctx);
  }
};

namespace {

std::string cubeb_error_text(int code) {
  switch (code) {
    case CUBEB_ERROR_INVALID_FORMAT:
      return "the sample format is not supported";
    case CUBEB_ERROR_INVALID_PARAMETER:
      return "invalid stream parameters";
    case CUBEB_ERROR_NOT_SUPPORTED:
      return "the operation is not supported";
    case CUBEB_ERROR_DEVICE_UNAVAILABLE:
      return "The requested device is no longer available. For example, it has been unplugged.";
    default:
      return "the audio server reported an error";
  }
}

// What the audio thread touches: the core's callbacks, owned by the stream.
struct Callbacks {
  OutputDataCallback data;
  OutputErrorCallback error;
};

// Runs on cubeb's audio thread; `user` is the Callbacks pointer given to cubeb_stream_init. The
// buffer is untyped, so the core's callback must write the format and channel count the stream was
// opened with. A frame holds one sample per channel: 480 frames of stereo are 960 samples.
long on_data(cubeb_stream*, void* user, const void*, void* output, long frames) {
  static_cast<Callbacks*>(user)->data(output, static_cast<size_t>(frames));
  return frames;  // keep playing (silence after the cue) until the stream is dropped
}

void on_state(cubeb_stream*, void* user, cubeb_state state) {
  if (state == CUBEB_STATE_ERROR) static_cast<Callbacks*>(user)->error("the output stream failed");
}

// Used in the order construct, open, play. stream_ stays null until open succeeds, and the
// destructor relies on that.
class CubebStream : public OutputStream {
 public:
  CubebStream(std::shared_ptr<CubebOutput::Context> context, std::unique_ptr<Callbacks> callbacks)
      : context_(std::move(context)), callbacks_(std::move(callbacks)) {}
  // The stop is made without the context lock; only the destroy holds it. Members are released
  // after this body, so the callbacks outlive the cubeb stream, and the lock is dropped before
  // context_ can free the mutex.
  ~CubebStream() override {
    if (!stream_) return;
    cubeb_stream_stop(stream_);
    std::lock_guard lock(context_->mutex);
    cubeb_stream_destroy(stream_);
  }
  util::Status open(const OutputConfig& config) {
    cubeb_stream_params params{};
    // Anything but I16 becomes float here, because build_stream has already refused the other
    // formats.
    params.format = config.format == SampleFormat::I16 ? CUBEB_SAMPLE_S16NE : CUBEB_SAMPLE_FLOAT32NE;
    params.rate = config.sample_rate;
    params.channels = config.channels;
    params.layout = CUBEB_LAYOUT_UNDEFINED;
    params.prefs = CUBEB_STREAM_PREF_NONE;
    std::lock_guard lock(context_->mutex);
    uint32_t latency = 0;
    // Falls back to 10 ms of audio when cubeb gives no minimum: 48000 / 100 = 480 frames.
    if (cubeb_get_min_latency(context_->ctx, &params, &latency) != CUBEB_OK) latency = config.sample_rate / 100;
    // Null input arguments make the stream playback only, and the null output device selects the
    // default one.
    int rc = cubeb_stream_init(context_->ctx, &stream_, "Parlune cue", nullptr, nullptr, nullptr, &params, latency,
                               on_data, on_state, callbacks_.get());
    if (rc != CUBEB_OK) {
      // Makes the destructor return early, so a stream that failed to open is neither stopped nor
      // destroyed.
      stream_ = nullptr;
      return util::error(cubeb_error_text(rc));
    }
    return {};
  }
  util::Status play() override {
    int rc = cubeb_stream_start(stream_);
    if (rc != CUBEB_OK) return util::error(cubeb_error_text(rc));
    return {};
  }

 private:
  std::shared_ptr<CubebOutput::Context> context_;
  std::unique_ptr<Callbacks> callbacks_;
  cubeb_stream* stream_ = nullptr;
};

class CubebDevice : public OutputDevice {
 public:
  explicit CubebDevice(std::shared_ptr<CubebOutput::Context> context) : context_(std::move(context)) {}

  util::Result<OutputConfig> default_config() override {
    std::lock_guard lock(context_->mutex);
    uint32_t channels = 0, rate = 0;
    if (int rc = cubeb_get_max_channel_count(context_->ctx, &channels); rc != CUBEB_OK)
      return util::error(cubeb_error_text(rc));
    if (int rc = cubeb_get_preferred_sample_rate(context_->ctx, &rate); rc != CUBEB_OK)
      return util::error(cubeb_error_text(rc));
    // Clamped because a plain cast would wrap: 70000 channels would become 4464 instead of 65535.
    return OutputConfig{rate, static_cast<uint16_t>(channels > 0xffff ? 0xffff : channels), SampleFormat::F32};
  }

  util::Result<std::unique_ptr<OutputStream>> build_stream(const OutputConfig& config, OutputDataCallback data,
                                                           OutputErrorCallback error) override {
    if (config.format != SampleFormat::F32 && config.format != SampleFormat::I16)
      return util::error("the sample format is not supported");
    auto stream = std::make_unique<CubebStream>(context_, std::make_unique<Callbacks>(Callbacks{data, error}));
    // On failure the stream and its callbacks are freed on return. open has released the context
    // mutex by then.
    if (auto opened = stream->open(config); !opened) return util::error(opened.error());
    return std::unique_ptr<OutputStream>(std::move(stream));
  }

 private:
  std::shared_ptr<CubebOutput::Context> context_;
};

}  // namespace

// mutex_ guards only the creation of the shared context; calls into cubeb use the context's own
// mutex.
std::shared_ptr<CubebOutput::Context> CubebOutput::context() {
  std::lock_guard lock(mutex_);
  if (!context_) {
    auto context = std::make_shared<Context>();
    if (cubeb_init(&context->ctx, "Parlune", nullptr) != CUBEB_OK) {
      context->ctx = nullptr;
      return nullptr;  // tried again on the next cue: the sound server may come up later
    }
    context_ = std::move(context);
  }
  return context_;
}

std::unique_ptr<OutputDevice> CubebOutput::default_device() {
  auto ctx = context();
  if (!ctx) return nullptr;
  {
    std::lock_guard lock(ctx->mutex);
    cubeb_device_collection devices{};
    if (cubeb_enumerate_devices(ctx->ctx, CUBEB_DEVICE_TYPE_OUTPUT, &devices) == CUBEB_OK) {
      // The count is read before the collection is given back to cubeb.
      size_t count = devices.count;
      cubeb_device_collection_destroy(ctx->ctx, &devices);
      if (count == 0) return nullptr;
    } else {
      // Where devices cannot be enumerated, an answer to the channel count query is taken as proof
      // of an output.
      uint32_t channels = 0;
      if (cubeb_get_max_channel_count(ctx->ctx, &channels) != CUBEB_OK) return nullptr;
    }
  }
  return std::make_unique<CubebDevice>(ctx);
}

}  // namespace platform::linux_backend
