// The engine's readiness as the page shows it: engine program and model found, the active build and
// what the GPU situation is. It only looks: no engine is started and nothing of its own is written.
#pragma once

#include "engine/engine_context.h"
#include "records/engine_records.h"

namespace engine {

inline constexpr const char* kSetupHint =
    "Install the latest Parlune build, then download or import a local model in Settings -> Local Engine.";

records::QuirenStatus quiren_status(const EngineContext& ctx);
// "CPU optimized", "GPU active: Vulkan", "GPU active: Metal".
const char* backend_label(records::BackendKind backend);

}  // namespace engine
