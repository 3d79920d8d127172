// The set-up hook's steps that belong to other components: the history store, the tray and the
// update schedule.
#include "capture/storage.h"
#include "shell/startup.h"
#include "shell/tray.h"
#include "shell/updater.h"

namespace shell {

SetupSteps default_setup_steps() {
  return SetupSteps{
      [](const App& app) { return capture::init_history_store(app.folders()); },
      [](const App& app) { return create_tray(app); },
      [](const App& app, std::chrono::seconds first_delay) { update_check_loop(app, first_delay); },
  };
}

}  // namespace shell
