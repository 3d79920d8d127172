// The application handle that hooks and commands receive: the operating-system services, the
// built-in context, the shared state and the asynchronous runtime.
#pragma once

#include <string_view>

#include "config/app_context.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/environment.h"
#include "platform/known_folders.h"
#include "shell/runtime.h"
#include "shell/service_registry.h"
#include "shell/shared_state.h"

namespace shell {

struct Services {
  platform::Environment& env;
  platform::KnownFolders& folders;
  platform::Clock& clock;
  platform::Desktop& desktop;
  const ServiceRegistry* more = nullptr;  // the other operating-system services
};

class App {
 public:
  App(Services services, const config::AppContext& context, SharedState& state, Runtime& runtime)
      : services_(services), context_(context), state_(state), runtime_(runtime) {}

  platform::Environment& env() const { return services_.env; }
  platform::KnownFolders& folders() const { return services_.folders; }
  platform::Clock& clock() const { return services_.clock; }
  platform::Desktop& desktop() const { return services_.desktop; }
  const config::AppContext& context() const { return context_; }
  SharedState& state() const { return state_; }
  Runtime& runtime() const { return runtime_; }
  // An operating-system service by interface type; nullptr when none is provided.
  template <class T>
  T* service() const {
    return services_.more ? services_.more->get<T>() : nullptr;
  }

  // Events to the pages; payloads are compact JSON. Any thread.
  bool emit_all(std::string_view event, std::string_view payload) const {
    return services_.desktop.emit(event, "", payload);
  }
  bool emit_to(std::string_view label, std::string_view event, std::string_view payload) const {
    return services_.desktop.emit(event, label, payload);
  }

 private:
  Services services_;
  const config::AppContext& context_;
  SharedState& state_;
  Runtime& runtime_;
};

}  // namespace shell
