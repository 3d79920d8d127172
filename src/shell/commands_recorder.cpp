// Microphone commands. Each hands one request to the recorder worker and waits for its reply; they
// are asynchronous commands, so the wait runs on the blocking pool, never on the main thread.
#include "capture/native_recorder.h"
#include "shell/command_support.h"

namespace shell::handlers {

Answer list_input_devices(const App& app, CommandArgs&) {
  auto list = capture::request_input_devices(*app.state().recorder);
  if (!list) return util::error(list.error());
  return value(*list);
}

Answer start_native_recording(const App& app, CommandArgs& args) {
  PARLUNE_OPT(device_name, std::string, "deviceName");
  capture::RecorderApp recorder_app{&app.desktop(), &app.clock()};
  auto started = capture::request_start(*app.state().recorder, recorder_app, std::move(device_name));
  if (!started) return util::error(started.error());
  return value(*started);
}

Answer stop_native_recording(const App& app, CommandArgs&) {
  auto result = capture::request_stop(*app.state().recorder);
  if (!result) return util::error(result.error());
  return value(*result);
}

}  // namespace shell::handlers
