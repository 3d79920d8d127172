// Audio playback on the default output device: its default configuration and output streams that
// pull interleaved frames from a callback. Dropping a stream stops it and releases the device.
// Callbacks run on the audio library's threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/sample_format.h"
#include "util/result.h"

namespace platform {

struct OutputConfig {
  uint32_t sample_rate = 0;
  uint16_t channels = 0;
  SampleFormat format = SampleFormat::F32;
};

// Fills `frames` interleaved frames of the stream's format into `buffer`.
using OutputDataCallback = std::function<void(void* buffer, size_t frames)>;
using OutputErrorCallback = std::function<void(const std::string& error)>;

class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual util::Status play() = 0;
};

class OutputDevice {
 public:
  virtual ~OutputDevice() = default;
  virtual util::Result<OutputConfig> default_config() = 0;
  // A stream of the configuration's channels, rate and format with the default buffer size.
  virtual util::Result<std::unique_ptr<OutputStream>> build_stream(const OutputConfig& config, OutputDataCallback data,
                                                                   OutputErrorCallback error) = 0;
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // nullptr when there is no output device. Any thread.
  virtual std::unique_ptr<OutputDevice> default_device() = 0;
};

}  // namespace platform
