// Recorder worker start-up. The capture itself is added with the microphone commands.
#include "capture/native_recorder.h"

namespace capture {

std::unique_ptr<NativeRecorderState> start_recorder_worker() { return std::make_unique<NativeRecorderState>(); }

}  // namespace capture
