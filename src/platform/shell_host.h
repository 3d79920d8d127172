// The desktop shell before and around the event loop: single-instance forwarding, building the
// windows from their definitions, calling the program's hooks, and running the loop. The linux
// backend is GTK + WebKit; tests use the fake.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/command_call.h"
#include "platform/desktop.h"
#include "util/result.h"

namespace config {
struct AppContext;
}

namespace platform {

struct ShellHooks {
  // Runs once when the loop is ready and every window exists (hidden); an error is fatal.
  std::function<util::Status()> setup;
  // A close request of a window: true lets it close, false keeps it (the hook hides it).
  std::function<bool(const std::string& label)> close_requested;
  // A page's command call; false when the name is unknown (the shell then answers "Command <name>
  // not found").
  std::function<bool(platform::CommandCall)> invoke;
  // Arguments and working folder of a second launch, delivered on the main thread.
  std::function<void(std::vector<std::string> args, std::string cwd)> second_instance;
  // A window's page was allowed to listen for an event, on the main thread: the place to send that
  // page what it missed while it loaded.
  std::function<void(const std::string& label, const std::string& event)> page_listens;
};

class ShellHost : public Desktop {
 public:
  // Claims the single instance. False when another instance runs: the arguments have then been
  // handed to it and this process must end without opening a window.
  virtual bool claim_single_instance(const std::vector<std::string>& args) = 0;
  // Builds the application from the context; windows are made when the loop starts.
  virtual util::Status build(const config::AppContext& context, ShellHooks hooks) = 0;
  // Runs the event loop until exit; returns the exit code.
  virtual int run_loop() = 0;
};

}  // namespace platform
