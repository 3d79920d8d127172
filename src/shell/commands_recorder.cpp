// Microphone commands; they wait for the recorder worker on the blocking pool.
#include "shell/command_support.h"

namespace shell::handlers {

Answer list_input_devices(const App&, CommandArgs&) { return not_built("list_input_devices"); }

Answer start_native_recording(const App&, CommandArgs& args) {
  PARLUNE_OPT(device_name, std::string, "deviceName");
  (void)device_name;
  return not_built("start_native_recording");
}

Answer stop_native_recording(const App&, CommandArgs&) { return not_built("stop_native_recording"); }

}  // namespace shell::handlers
