// Audio output for tests: a default device that can be missing or failing, streams whose data
// callback the test pulls by hand, and gates that hold the device lookup or a stream's start (to
// run past the command's start wait).
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/audio_output.h"

namespace platform::fake {

// Lets a test steer an output stream from device lookup to playback. default_device() waits at the
// gate and yields a Device; building on it leaves the data callback in last_data, and play() waits
// at a second gate before the stream counts as playing. Both gates and all counters sit in Shared
// under one mutex, with one condition variable to announce progress. Streams share ownership of
// Shared, but a Device keeps a plain reference, so the FakeAudioOutput must outlive its devices.
class FakeAudioOutput : public platform::AudioOutput {
 public:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool gate_open = true;
    bool starts_open = true;
    int starts_requested = 0;
    int streams_built = 0;
    int streams_alive = 0;    // built and not yet dropped
    int streams_playing = 0;  // started and not yet dropped
    int streams_started = 0;  // ever started
    OutputDataCallback last_data;
  };

  bool has_device = true;
  util::Result<OutputConfig> config = OutputConfig{48000, 2, SampleFormat::F32};
  std::optional<std::string> build_error;
  std::optional<std::string> play_error;
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();

  // Needs no notify: the waits in this class end only when a gate opens, never when one closes.
  void close_gate() {
    std::lock_guard lock(shared->mutex);
    shared->gate_open = false;
  }
  void open_gate() {
    std::lock_guard lock(shared->mutex);
    shared->gate_open = true;
    shared->changed.notify_all();
  }
  void hold_starts() {
    std::lock_guard lock(shared->mutex);
    shared->starts_open = false;
  }
  void release_starts() {
    std::lock_guard lock(shared->mutex);
    shared->starts_open = true;
    shared->changed.notify_all();
  }

  std::unique_ptr<OutputDevice> default_device() override {
    {
      std::unique_lock lock(shared->mutex);
      // Counter changes notify the same variable, so the predicate is checked again on each
      // wake-up. The wait drops the mutex, which lets open_gate() in.
      shared->changed.wait(lock, [&] { return shared->gate_open; });
    }
    if (!has_device) return nullptr;
    return std::make_unique<Device>(*this);
  }

 private:
  class Stream : public OutputStream {
   public:
    Stream(std::shared_ptr<Shared> shared, std::optional<std::string> play_error)
        : shared_(std::move(shared)), play_error_(std::move(play_error)) {}
    ~Stream() override {
      std::lock_guard lock(shared_->mutex);
      // A stream that was built but never started only lowers streams_alive.
      if (playing_) --shared_->streams_playing;
      --shared_->streams_alive;
      shared_->changed.notify_all();
    }
    util::Status play() override {
      // A failing start returns before the gate and moves no counter.
      if (play_error_) return util::error(*play_error_);
      std::unique_lock lock(shared_->mutex);
      // Counted before the wait, so a test can see a start being held; streams_started rises only
      // after the release.
      ++shared_->starts_requested;
      shared_->changed.notify_all();
      shared_->changed.wait(lock, [&] { return shared_->starts_open; });
      playing_ = true;
      ++shared_->streams_playing;
      ++shared_->streams_started;
      shared_->changed.notify_all();
      return {};
    }

   private:
    std::shared_ptr<Shared> shared_;
    std::optional<std::string> play_error_;
    bool playing_ = false;
  };

  class Device : public OutputDevice {
   public:
    explicit Device(FakeAudioOutput& owner) : owner_(owner) {}
    util::Result<OutputConfig> default_config() override { return owner_.config; }
    util::Result<std::unique_ptr<OutputStream>> build_stream(const OutputConfig&, OutputDataCallback data,
                                                             OutputErrorCallback) override {
      if (owner_.build_error) return util::error(*owner_.build_error);
      std::lock_guard lock(owner_.shared->mutex);
      ++owner_.shared->streams_built;
      ++owner_.shared->streams_alive;
      owner_.shared->changed.notify_all();
      // Each build replaces the previous callback, and dropping the stream does not clear it. The
      // lock is still held after the notify, so a woken waiter finds the callback already stored.
      owner_.shared->last_data = std::move(data);
      return std::unique_ptr<OutputStream>(std::make_unique<Stream>(owner_.shared, owner_.play_error));
    }

   private:
    FakeAudioOutput& owner_;
  };
};

}  // namespace platform::fake
