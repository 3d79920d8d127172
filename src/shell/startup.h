// From process start to the running event loop: single instance, shared state, the context built
// on its own thread, the set-up hook, and the loop. Exit code 101 for every fatal error.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell_host.h"
#include "shell/app.h"
#include "util/result.h"

namespace shell {

inline constexpr int kFatalExitCode = 101;

// The steps of the set-up hook that belong to other components; tests replace them.
struct SetupSteps {
  std::function<util::Status(const App&)> init_history_store;
  std::function<util::Status(const App&)> create_tray;
  std::function<void(const App&, std::chrono::seconds first_delay)> start_update_check_loop;
};

SetupSteps default_setup_steps();

// Hidden only with "--autostart" after the program path and no fresh restart marker; reading the
// marker deletes it.
bool should_start_hidden(const App& app);

util::Status setup(const App& app, const SetupSteps& steps);

struct RunEnd {
  int exit_code = 0;
  // Set when an installed update asked for a restart: the program is started anew with these
  // arguments once every service has been released (the clipboard handed over among them).
  std::optional<std::vector<std::string>> restart_with;
};

// The program's quit (the tray's quit item, an installed update's restart): every background wait is
// told at once (downloads, checks, cloud requests, engine runs, imports), then, on the blocking pool,
// a pending clipboard restore is carried out while the event loop still runs (the clipboard may be
// the program's own page's, which only the loop can serve), and then the loop ends with `exit_code`.
// Any thread.
void quit_program(const App& app, int exit_code);

// What follows the event loop, in order: everything that could outlast the quit is cancelled
// (downloads, update and connection checks), a pending clipboard restore is carried out, and the
// pools and helper threads are joined, so nothing still runs when the services go away.
RunEnd shut_down(const App& app, int exit_code);

// What a test program changes in the built-in configuration objects before anything uses them; the
// program itself changes nothing.
struct ConfigOverrides {
  std::function<void(config::AppContext&)> context;
  std::function<void(engine::ModelCatalog&, engine::DownloadSettings&)> engine;
  // Called once the application exists, just before the event loop runs: a test program's way to
  // drive it from outside (the application lives until the loop has ended and the shutdown is done).
  std::function<void(const App&)> started;
};

// Runs the program over `host`, which is also `services.desktop`.
RunEnd run(platform::ShellHost& host, platform::Services services, const ConfigOverrides& overrides = {});

}  // namespace shell
