// Start-up order matters: the single-instance claim comes before any state exists, the recorder
// worker starts when its state is registered, and windows exist (hidden) before setup decides
// whether main is shown.
#include "shell/startup.h"

#include <pthread.h>

#include <cstdio>
#include <exception>
#include <optional>

#include "capture/clipboard.h"
#include "capture/sounds.h"
#include "config/app_context.h"
#include "engine/hardware_probe.h"
#include "platform/clipboard.h"
#include "shell/invoke_handler.h"
#include "shell/restart_marker.h"
#include "shell/updater.h"
#include "shell/windows.h"

namespace shell {
namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;
constexpr std::chrono::seconds kFirstCheckDelay{5};
constexpr std::chrono::seconds kFirstCheckDelayHidden{60};

bool has_autostart_flag(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i] == "--autostart") return true;
  return false;
}

struct ContextJob {
  const config::EmbeddedAssetTable* assets;
  std::optional<config::AppContext> context;
  bool failed = false;
};

void* build_context_on_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  try {
    job->context = config::generate_context(*job->assets);
  } catch (const std::exception&) {
    job->failed = true;
  }
  return nullptr;
}

// Builds the context on a thread with an 8 MiB stack and waits for it; fatal on any failure.
std::optional<config::AppContext> build_context() {
  ContextJob job{&config::embedded_asset_table(), std::nullopt};
  pthread_attr_t attr;
  pthread_t thread;
  bool created = pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, kContextStackBytes) == 0 &&
                 pthread_create(&thread, &attr, build_context_on_thread, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!created) {
    std::fputs("fatal: unable to create thread with 8MiB stack\n", stderr);
    return std::nullopt;
  }
  pthread_join(thread, nullptr);
  if (job.failed || !job.context) {
    std::fputs("fatal: the generated application context failed during creation\n", stderr);
    return std::nullopt;
  }
  return std::move(job.context);
}

}  // namespace

bool should_start_hidden(const App& app) {
  auto args = app.env().args();
  if (consume_fresh_restart_marker(app.env(), app.folders(), app.clock())) return false;
  return has_autostart_flag(args);
}

util::Status setup(const App& app, const SetupSteps& steps) {
  bool hidden = should_start_hidden(app);
  if (auto opened = steps.init_history_store(app); !opened) return opened;
  if (auto tray = steps.create_tray(app); !tray) return tray;
  if (!hidden) show_window(app, "main");
  std::fputs("[companion] setup-time non-macOS \u2014 no-op\n", stderr);
  steps.start_update_check_loop(app, hidden ? kFirstCheckDelayHidden : kFirstCheckDelay);
  return {};
}

void quit_program(const App& app, int exit_code) {
  app.state().lifecycle.quitting.store(true);
  app.state().downloads.cancel_all();
  app.runtime().spawn_blocking([&app, exit_code] {
    capture::ClipboardRestoreState::process_wide().restore_now(app.clipboard());
    app.desktop().exit(exit_code);
  });
}

RunEnd shut_down(const App& app, int exit_code) {
  app.state().lifecycle.quitting.store(true);  // the update and connection checks' transfers end
  app.state().downloads.cancel_all();
  // Normally the quit has restored already; a loop ended otherwise may still have a restore waiting
  // for its timer, which is carried out now, or the user's clipboard is lost.
  capture::ClipboardRestoreState::process_wide().restore_now(app.clipboard());
  app.runtime().shutdown();
  capture::stop_sound_cues();
  app.engine().probe.stop();
  RunEnd end{exit_code, std::nullopt};
  if (app.state().lifecycle.restart_requested.load()) end.restart_with = app.env().args();
  return end;
}

RunEnd run(platform::ShellHost& host, platform::Services services, const ConfigOverrides& overrides) {
  // A second launch hands its arguments to the running instance and ends here.
  if (!host.claim_single_instance(services.env.args())) return {};

  Runtime runtime;
  SharedState state(services.microphone);
  std::optional<config::AppContext> context = build_context();
  if (!context) return {kFatalExitCode};
  if (overrides.context) overrides.context(*context);

  BuiltinEngineSettings builtin(*context);
  EngineSettings engine = builtin.settings();
  engine::ModelCatalog catalog = engine.catalog;
  engine::DownloadSettings download = engine.download;
  if (overrides.engine) overrides.engine(catalog, download);
  App app(services, {catalog, engine.probe, download, engine.calibration}, *context, state, runtime);
  platform::ShellHooks hooks{
      [&app] { return setup(app, default_setup_steps()); },
      [&app](const std::string& label) { return on_window_event_close_requested(app, label); },
      [&app](platform::CommandCall call) { return invoke_handler(app, std::move(call)); },
      [&app](std::vector<std::string> args, std::string cwd) { on_second_instance(app, args, cwd); },
      [&app](const std::string& label, const std::string& event) { on_page_listens(app, label, event); },
  };
  if (auto built = host.build(*context, std::move(hooks)); !built) {
    std::fprintf(stderr, "fatal: error while running Parlune: %s\n", built.error().c_str());
    return {kFatalExitCode};
  }
  if (overrides.started) overrides.started(app);
  return shut_down(app, host.run_loop());
}

}  // namespace shell
