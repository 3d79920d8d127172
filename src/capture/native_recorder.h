// The recorder worker: one thread that owns the capture stream, fed by a channel whose sending end
// NativeRecorderState guards. Created once at start-up.
#pragma once

#include <memory>

namespace capture {

// The recorder commands reach the worker only through this state object.
struct NativeRecorderState {
  NativeRecorderState() = default;
  NativeRecorderState(const NativeRecorderState&) = delete;
  NativeRecorderState& operator=(const NativeRecorderState&) = delete;
};

// Starts the worker thread and returns the state that feeds it.
std::unique_ptr<NativeRecorderState> start_recorder_worker();

}  // namespace capture
