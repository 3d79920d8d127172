// The engine's view of the application: builds the engine context from the application handle
// (catalogue and hardware probe from the service registry when a test or tool provides them, the
// built-in catalogue and the process-wide probe otherwise).
#pragma once

#include "engine/engine_context.h"
#include "shell/app.h"

namespace shell {

engine::EngineContext engine_context(const App& app);

}  // namespace shell
