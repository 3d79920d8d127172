// Microphone capture on Linux through libcubeb, with a context of its own (playback keeps another).
// The context is made on first use, so a process that never records never connects to the sound
// server; every call comes from the recorder worker thread. The context's device watch
// (cubeb_device_watch.h) reports a recorded device that leaves the server as a lost device.
#pragma once

#include <memory>
#include <mutex>

#include "platform/audio_capture.h"

namespace platform::linux_backend {

class CubebCapture : public AudioCapture {
 public:
  CubebCapture();
  ~CubebCapture() override;

  std::unique_ptr<AudioInputDevice> default_input_device() override;
  util::Result<std::vector<std::unique_ptr<AudioInputDevice>>> input_devices() override;
  util::Result<std::unique_ptr<InputStream>> build_input_stream(const AudioInputDevice& device,
                                                                const InputConfig& config,
                                                                InputCallbacks callbacks) override;

  struct Context;  // the cubeb context, shared with the devices and streams made from it

 private:
  util::Result<std::shared_ptr<Context>> context();

  std::mutex mutex_;
  std::shared_ptr<Context> context_;
};

}  // namespace platform::linux_backend
