// libcubeb translation for capture: device collections to devices, cubeb error codes to the audio
// layer's descriptions, stream state errors and devices that left the server to stream errors. A
// device keeps its collection alive, because the cubeb device id points into it until the
// collection is destroyed.
#include "platform/linux/cubeb_capture.h"

#include <cubeb/cubeb.h>

#include <algorithm>
#include <string>

#include "platform/linux/cubeb_device_watch.h"

namespace platform::linux_backend {

// Context-wide calls (enumeration, stream set-up) come from the recorder worker and from the device
// watch's thread, so they take `calls`; a stream's own calls need no lock of ours.
struct CubebCapture::Context {
  cubeb* ctx = nullptr;
  std::mutex calls;
  std::unique_ptr<CubebDeviceWatch> watch;  // made once `ctx` exists; ended before it is destroyed
  ~Context() {
    watch.reset();
    if (ctx) cubeb_destroy(ctx);
  }
};

namespace {

constexpr std::uint32_t kMaxCubebChannels = 8;

enum class Phase { config, build, start };

std::string describe(int rv, Phase phase) {
  switch (rv) {
    case CUBEB_ERROR_DEVICE_UNAVAILABLE:
      return phase == Phase::start ? "the device associated with the stream is no longer available"
                                   : std::string(kDeviceGoneText);
    case CUBEB_ERROR_INVALID_FORMAT:
    case CUBEB_ERROR_NOT_SUPPORTED:
      return phase == Phase::config ? "The requested stream type is not supported by the device."
                                    : "The requested stream configuration is not supported by the device.";
    case CUBEB_ERROR_INVALID_PARAMETER:
      return "The requested device does not support this capability (invalid argument)";
    default:
      return std::string(kBackendErrorPrefix) + "cubeb error " + std::to_string(rv);
  }
}

struct Collection {
  cubeb_device_collection list{};
  std::shared_ptr<CubebCapture::Context> context;  // set only once `list` holds an enumeration
  ~Collection() {
    if (!context) return;
    std::lock_guard lock(context->calls);
    cubeb_device_collection_destroy(context->ctx, &list);
  }
};

class CubebDevice : public AudioInputDevice {
 public:
  CubebDevice(std::shared_ptr<Collection> owner, const cubeb_device_info& info)
      : owner_(std::move(owner)), info_(info) {}

  util::Result<std::string> name() const override {
    const char* name = info_.friendly_name ? info_.friendly_name : info_.device_id;
    if (!name) return util::error(std::string(kBackendErrorPrefix) + "the device has no name");
    return std::string(name);
  }

  util::Result<InputConfig> default_input_config() const override {
    if (info_.state != CUBEB_DEVICE_STATE_ENABLED) return util::error(std::string(kDeviceGoneText));
    if (info_.default_rate == 0) return util::error(describe(CUBEB_ERROR_NOT_SUPPORTED, Phase::config));
    InputConfig config;
    config.sample_rate = info_.default_rate;
    config.channels = static_cast<std::uint16_t>(std::clamp<std::uint32_t>(info_.max_channels, 1, kMaxCubebChannels));
    // cubeb delivers only 16-bit integers or 32-bit floats; the server converts anything else.
    config.format = (info_.default_format & CUBEB_DEVICE_FMT_S16_MASK) ? SampleFormat::I16 : SampleFormat::F32;
    return config;
  }

  cubeb_devid id() const { return info_.devid; }
  // The server's own name for the device, which two devices never share; empty when unknown.
  std::string device_id() const { return info_.device_id ? info_.device_id : ""; }

 private:
  std::shared_ptr<Collection> owner_;
  cubeb_device_info info_;
};

// Owns what the callbacks reach; freed only after cubeb_stream_destroy has returned and the device
// watch has let go. `serial` keeps the callbacks one at a time: cubeb's thread delivers data while
// the watch's thread may report the loss.
struct StreamUser {
  InputCallbacks callbacks;
  std::uint32_t channels = 1;
  SampleFormat format = SampleFormat::F32;
  std::mutex serial;
  bool lost_reported = false;
};

// A failed stream and a device gone from the server can both tell of one loss; it is reported once.
void report_lost(StreamUser& u) {
  std::lock_guard lock(u.serial);
  if (u.lost_reported || !u.callbacks.on_error) return;
  u.lost_reported = true;
  u.callbacks.on_error({StreamError::Kind::device_not_available, std::string(kDeviceGoneText)});
}

long on_data(cubeb_stream*, void* user, const void* input, void*, long frames) {
  auto* u = static_cast<StreamUser*>(user);
  if (!input || frames <= 0) return frames;
  std::lock_guard lock(u->serial);
  std::size_t count = static_cast<std::size_t>(frames) * u->channels;
  if (u->format == SampleFormat::I16)
    u->callbacks.on_data(std::span<const std::int16_t>(static_cast<const std::int16_t*>(input), count));
  else
    u->callbacks.on_data(std::span<const float>(static_cast<const float*>(input), count));
  return frames;
}

// cubeb reports a failed stream without a cause; on a capture stream that is, in practice, the
// source going away (unplugged, or the server dropped it), so it is reported as a lost device.
void on_state(cubeb_stream*, void* user, cubeb_state state) {
  if (state == CUBEB_STATE_ERROR) report_lost(*static_cast<StreamUser*>(user));
}

class CubebStream : public InputStream {
 public:
  CubebStream(std::shared_ptr<CubebCapture::Context> context, std::unique_ptr<StreamUser> user)
      : context_(std::move(context)), user_(std::move(user)) {}
  ~CubebStream() override {
    watch_.reset();  // before the stream and `user_` go: the watch may be reporting into them
    if (!stream_) return;
    if (started_) cubeb_stream_stop(stream_);
    cubeb_stream_destroy(stream_);  // returns once the capture thread has left the callbacks
  }
  cubeb_stream** slot() { return &stream_; }
  StreamUser* user() { return user_.get(); }
  void watch(std::unique_ptr<CubebDeviceWatch::Handle> watch) { watch_ = std::move(watch); }

  util::Status play() override {
    int rv = cubeb_stream_start(stream_);
    if (rv != CUBEB_OK) return util::error(describe(rv, Phase::start));
    started_ = true;
    return {};
  }

 private:
  std::shared_ptr<CubebCapture::Context> context_;  // destroyed after the stream
  std::unique_ptr<StreamUser> user_;
  cubeb_stream* stream_ = nullptr;
  bool started_ = false;
  std::unique_ptr<CubebDeviceWatch::Handle> watch_;
};

util::Result<std::shared_ptr<Collection>> enumerate(const std::shared_ptr<CubebCapture::Context>& context) {
  auto collection = std::make_shared<Collection>();
  std::lock_guard lock(context->calls);
  int rv = cubeb_enumerate_devices(context->ctx, CUBEB_DEVICE_TYPE_INPUT, &collection->list);
  if (rv != CUBEB_OK) return util::error(describe(rv, Phase::config));
  collection->context = context;
  return collection;
}

}  // namespace

CubebCapture::CubebCapture() = default;
CubebCapture::~CubebCapture() = default;

util::Result<std::shared_ptr<CubebCapture::Context>> CubebCapture::context() {
  std::lock_guard lock(mutex_);
  if (context_) return context_;
  auto made = std::make_shared<Context>();
  int rv = cubeb_init(&made->ctx, "Parlune microphone", nullptr);
  if (rv != CUBEB_OK || !made->ctx) {
    made->ctx = nullptr;
    return util::error(std::string(kBackendErrorPrefix) + "no sound server could be reached");
  }
  made->watch = std::make_unique<CubebDeviceWatch>(made->ctx, made->calls);
  context_ = made;
  return context_;
}

std::unique_ptr<AudioInputDevice> CubebCapture::default_input_device() {
  auto ctx = context();
  if (!ctx) return nullptr;
  auto devices = enumerate(*ctx);
  if (!devices) return nullptr;
  const auto& list = (*devices)->list;
  for (std::size_t i = 0; i < list.count; ++i) {
    const auto& info = list.device[i];
    if (info.state == CUBEB_DEVICE_STATE_ENABLED && (info.preferred & CUBEB_DEVICE_PREF_MULTIMEDIA))
      return std::make_unique<CubebDevice>(*devices, info);
  }
  return nullptr;
}

util::Result<std::vector<std::unique_ptr<AudioInputDevice>>> CubebCapture::input_devices() {
  auto ctx = context();
  if (!ctx) return util::error(ctx.error());
  auto devices = enumerate(*ctx);
  if (!devices) return util::error(devices.error());
  std::vector<std::unique_ptr<AudioInputDevice>> out;
  const auto& list = (*devices)->list;
  for (std::size_t i = 0; i < list.count; ++i)
    if (list.device[i].state == CUBEB_DEVICE_STATE_ENABLED)
      out.push_back(std::make_unique<CubebDevice>(*devices, list.device[i]));
  return out;
}

util::Result<std::unique_ptr<InputStream>> CubebCapture::build_input_stream(const AudioInputDevice& device,
                                                                            const InputConfig& config,
                                                                            InputCallbacks callbacks) {
  const auto* cubeb_device = dynamic_cast<const CubebDevice*>(&device);
  if (!cubeb_device) return util::error(describe(CUBEB_ERROR_INVALID_PARAMETER, Phase::build));
  if (config.format != SampleFormat::I16 && config.format != SampleFormat::F32)
    return util::error(describe(CUBEB_ERROR_INVALID_FORMAT, Phase::build));
  auto ctx = context();
  if (!ctx) return util::error(ctx.error());

  cubeb_stream_params params{};
  params.format = config.format == SampleFormat::I16 ? CUBEB_SAMPLE_S16NE : CUBEB_SAMPLE_FLOAT32NE;
  params.rate = config.sample_rate;
  params.channels = std::max<std::uint32_t>(config.channels, 1);
  params.layout = CUBEB_LAYOUT_UNDEFINED;
  params.prefs = CUBEB_STREAM_PREF_NONE;
  auto user = std::make_unique<StreamUser>();
  user->callbacks = std::move(callbacks);
  user->channels = params.channels;
  user->format = config.format;
  auto stream = std::make_unique<CubebStream>(*ctx, std::move(user));
  int rv = CUBEB_OK;
  {
    std::lock_guard lock((*ctx)->calls);
    std::uint32_t latency = 0;
    if (cubeb_get_min_latency((*ctx)->ctx, &params, &latency) != CUBEB_OK || latency == 0)
      latency = std::max<std::uint32_t>(params.rate / 100, 1);
    // The device id must stay valid only through the init call; the caller holds the device until then.
    rv = cubeb_stream_init((*ctx)->ctx, stream->slot(), "Parlune dictation", cubeb_device->id(), &params, nullptr,
                           nullptr, latency, on_data, on_state, stream->user());
  }
  if (rv != CUBEB_OK) {
    *stream->slot() = nullptr;
    return util::error(describe(rv, Phase::build));
  }
  // PulseAudio moves a stream whose source goes away to another source and reports nothing to it.
  if (auto id = cubeb_device->device_id(); !id.empty()) {
    StreamUser* reached = stream->user();
    stream->watch((*ctx)->watch->watch(std::move(id), [reached] { report_lost(*reached); }));
  }
  return std::unique_ptr<InputStream>(std::move(stream));
}

}  // namespace platform::linux_backend
