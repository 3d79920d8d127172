// The engine's view of the application: builds the engine context from the application handle and
// its engine settings.
#pragma once

#include "engine/engine_context.h"
#include "shell/app.h"

namespace shell {

engine::EngineContext engine_context(const App& app);

}  // namespace shell
