// Cue playback on Linux through libcubeb, with a context of its own (capture keeps another). The
// context is made on first use and shared by every device and stream made from it, so a stream
// that outlives this object still has its context.
#pragma once

#include <memory>
#include <mutex>

#include "platform/audio_output.h"

namespace platform::linux_backend {

class CubebOutput : public AudioOutput {
 public:
  std::unique_ptr<OutputDevice> default_device() override;

  struct Context;

 private:
  std::shared_ptr<Context> context();

  std::mutex mutex_;
  std::shared_ptr<Context> context_;
};

}  // namespace platform::linux_backend
