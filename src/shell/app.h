// The application handle that hooks and commands receive: the operating-system services, the
// engine's settings, the built-in context, the shared state and the asynchronous runtime.
#pragma once

#include <string_view>

#include "config/app_context.h"
#include "platform/services.h"
#include "shell/engine_settings.h"
#include "shell/runtime.h"
#include "shell/shared_state.h"

namespace shell {

// Bundles everything a hook or command handler may reach into one handle that is passed as const
// App&. Services and EngineSettings are held by value, but Services is itself a set of references,
// so copying an App shares the same backends, context, state and runtime, and all of these must
// outlive it. Const here protects only the handle: the accessors still give out mutable services,
// state and runtime. Timers and pool jobs may keep the App's address, as the delayed clipboard
// restore does, so it must stay in place until they have run.
class App {
 public:
  App(platform::Services services, EngineSettings engine, const config::AppContext& context, SharedState& state,
      Runtime& runtime)
      : services_(services), engine_(engine), context_(context), state_(state), runtime_(runtime) {}

  platform::Environment& env() const { return services_.env; }
  platform::KnownFolders& folders() const { return services_.folders; }
  platform::Clock& clock() const { return services_.clock; }
  platform::Desktop& desktop() const { return services_.desktop; }
  platform::AudioCapture& microphone() const { return services_.microphone; }
  platform::AudioOutput& speaker() const { return services_.speaker; }
  platform::Clipboard& clipboard() const { return services_.clipboard; }
  platform::Keyboard& keyboard() const { return services_.keyboard; }
  platform::ActiveWindow& active_window() const { return services_.active_window; }
  platform::Launcher& launcher() const { return services_.launcher; }
  platform::ProgramInstall& program_install() const { return services_.program_install; }
  platform::HardwareFacts& hardware() const { return services_.hardware; }
  platform::Tray& tray() const { return services_.tray; }
  const EngineSettings& engine() const { return engine_; }
  const config::AppContext& context() const { return context_; }
  SharedState& state() const { return state_; }
  Runtime& runtime() const { return runtime_; }

  // Events to the pages; payloads are compact JSON. Any thread.
  bool emit_all(std::string_view event, std::string_view payload) const {
    return services_.desktop.emit(event, "", payload);
  }
  // Takes the label first, while Desktop::emit takes the event first. All three are string views,
  // so a swapped pair would still compile.
  bool emit_to(std::string_view label, std::string_view event, std::string_view payload) const {
    return services_.desktop.emit(event, label, payload);
  }

 private:
  platform::Services services_;
  EngineSettings engine_;
  const config::AppContext& context_;
  SharedState& state_;
  Runtime& runtime_;
};

}  // namespace shell
