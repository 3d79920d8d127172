// The fixed-answer dictation commands and the companion overlay commands.
#include "shell/command_support.h"
#include "shell/companion_hit_shapes.h"

namespace shell::handlers {

// Answers the dictation commands with text made on the spot, and passes the overlay's reported
// shapes on twice: to the desktop as a window region and to the shared hit state.
Answer start_dictation(const App& app, CommandArgs&) {
  return value("session-" + std::to_string(app.clock().unix_seconds()));
}

Answer stop_dictation(const App&, CommandArgs&) { return value(std::string("Dictation stopped")); }

Answer companion_set_hit_shapes(const App& app, CommandArgs& args) {
  PARLUNE_ARG(shapes, std::vector<records::HitShape>, "shapes");
  PARLUNE_ARG(solid, bool, "solid");
  // The region has to be made first, because the next call moves the shapes out of this handler.
  app.desktop().set_pointer_region("companion", shell::pointer_region(shapes, solid));
  shell::companion_set_hit_shapes(app.state().companion_hits, std::move(shapes), solid);
  return null_answer();
}

Answer companion_apply_native_panel(const App&, CommandArgs&) { return value(std::string(shell::companion_apply_native_panel())); }

}  // namespace shell::handlers
