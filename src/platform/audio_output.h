// Audio playback on the default output device: its default configuration and output streams that
// pull interleaved frames from a callback. Dropping a stream stops it and releases the device.
// Callbacks run on the audio library's threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "util/result.h"

namespace platform {

enum class SampleFormat { I8, I16, I32, I64, U8, U16, U32, U64, F32, F64 };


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
  virtual util::Result<std::unique_ptr<OutputStream>> build_stream(const OutputConfig& config,
                                                                   OutputDataCallback data,
                                                                   OutputErrorCallback error) = 0;
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // nullptr when there is no output device. Any thread.
  virtual std::unique_ptr<OutputDevice> default_device() = 0;
};

inline const char* sample_format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8: return "I8";
    case SampleFormat::I16: return "I16";
    case SampleFormat::I32: return "I32";
    case SampleFormat::I64: return "I64";
    case SampleFormat::U8: return "U8";
    case SampleFormat::U16: return "U16";
    case SampleFormat::U32: return "U32";
    case SampleFormat::U64: return "U64";
    case SampleFormat::F32: return "F32";
    case SampleFormat::F64: return "F64";
  }
  return "unknown";
}

}  // namespace platform
