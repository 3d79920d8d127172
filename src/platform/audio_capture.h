// Microphone input as the core sees it: input devices in the host's order, the default one, each
// device's default configuration, and capture streams with data and error callbacks. Releasing a
// stream returns only after the backend's capture thread has finished, so no callback runs later.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/sample_format.h"
#include "util/result.h"

namespace platform {

struct InputConfig {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  SampleFormat format = SampleFormat::F32;
};

// Descriptions of the two kinds of failure the audio layer names by itself.
inline constexpr std::string_view kDeviceGoneText =
    "The requested device is no longer available. For example, it has been unplugged.";
inline constexpr std::string_view kBackendErrorPrefix = "A backend-specific error has occurred: ";

struct StreamError {
  enum class Kind { device_not_available, other };
  Kind kind = Kind::other;
  std::string description;
};

// One block of interleaved samples, in one of the three formats a capture stream delivers.
using InputBlock = std::variant<std::span<const std::int16_t>, std::span<const std::uint16_t>, std::span<const float>>;

// Both run on the backend's threads (its capture thread, or the one that notices a lost device),
// one call at a time, until the stream is released.
struct InputCallbacks {
  std::function<void(const InputBlock&)> on_data;
  std::function<void(const StreamError&)> on_error;
};

class AudioInputDevice {
 public:
  virtual ~AudioInputDevice() = default;
  virtual util::Result<std::string> name() const = 0;
  virtual util::Result<InputConfig> default_input_config() const = 0;
};

// Capturing from play() until destruction; the destructor waits for the capture thread.
class InputStream {
 public:
  virtual ~InputStream() = default;
  virtual util::Status play() = 0;
};

class AudioCapture {
 public:
  virtual ~AudioCapture() = default;

  // nullptr when the host has no default input device.
  virtual std::unique_ptr<AudioInputDevice> default_input_device() = 0;
  virtual util::Result<std::vector<std::unique_ptr<AudioInputDevice>>> input_devices() = 0;
  // `config.format` must be I16, U16 or F32 (the formats of InputBlock); the backend's default
  // buffer size is used.
  virtual util::Result<std::unique_ptr<InputStream>> build_input_stream(const AudioInputDevice& device,
                                                                        const InputConfig& config,
                                                                        InputCallbacks callbacks) = 0;
};

}  // namespace platform
