// An audio host for tests: devices with set names and configurations, set failures, and capture
// streams that the test feeds. push() runs the data callback on the caller's thread, as the
// backend's capture thread would; releasing a stream waits for a push in progress.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_capture.h"

namespace platform::fake {

struct FakeInputDevice {
  std::optional<std::string> name;  // nullopt: reading the name fails
  util::Result<InputConfig> config = InputConfig{48000, 1, SampleFormat::F32};
};

class FakeAudioCapture : public AudioCapture {
 public:
  // The host's devices in order, and which of them is the default; without an index, the default
  // is `unlisted_default` (a device the enumeration does not show) or none.
  std::vector<FakeInputDevice> devices;
  std::optional<std::size_t> default_index;
  std::optional<FakeInputDevice> unlisted_default;
  bool enumeration_fails = false;
  std::optional<std::string> build_error;  // description of a failing build
  std::optional<std::string> play_error;   // description of a failing start

  std::unique_ptr<AudioInputDevice> default_input_device() override;
  util::Result<std::vector<std::unique_ptr<AudioInputDevice>>> input_devices() override;
  util::Result<std::unique_ptr<InputStream>> build_input_stream(const AudioInputDevice& device,
                                                                const InputConfig& config,
                                                                InputCallbacks callbacks) override;

  // Feed the playing stream; false when none is playing.
  bool push(const InputBlock& block);
  bool push_f32(std::vector<float> samples) { return push(std::span<const float>(samples)); }
  bool push_i16(std::vector<std::int16_t> samples) { return push(std::span<const std::int16_t>(samples)); }
  bool push_u16(std::vector<std::uint16_t> samples) { return push(std::span<const std::uint16_t>(samples)); }
  bool raise_error(StreamError error);
  bool raise_device_lost() {
    return raise_error({StreamError::Kind::device_not_available, std::string(kDeviceGoneText)});
  }

  struct Built {
    std::optional<std::string> device_name;
    InputConfig config;
  };
  std::vector<Built> built();  // every stream built, in order
  bool streaming();            // a stream is built, started and not released
  int released_count();

 private:
  class Stream;
  struct Live;

  std::mutex mutex_;
  std::shared_ptr<Live> live_;
  std::vector<Built> built_;
  int released_ = 0;
};

}  // namespace platform::fake
