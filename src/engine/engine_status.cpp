// Without a stored profile only the CPU build is considered, so a machine with a GPU and a Vulkan
// program reports "gpu-check-needed" until calibration has chosen.
#include "engine/engine_status.h"

#include "engine/backend_profile_file.h"
#include "engine/engine_lookup.h"
#include "engine/installed_models.h"

namespace engine {

// The CPU case leaves the switch for the shared return, so a value outside the enum also gets the
// CPU text.
const char* backend_label(records::BackendKind backend) {
  switch (backend) {
    case records::BackendKind::vulkan: return "GPU active: Vulkan";
    case records::BackendKind::metal: return "GPU active: Metal";
    case records::BackendKind::cpu: break;
  }
  return "CPU optimized";
}

static const char* status_message(bool engine, bool model) {
  if (!engine && !model) return "Local engine runtime and Quiren local model are missing.";
  if (!engine) return "Local engine runtime is missing.";
  if (!model) return "Quiren local model is missing.";
  return "Quiren is ready.";
}

records::QuirenStatus quiren_status(const EngineContext& ctx) {
  auto profile = load_backend_profile(ctx);
  auto engine = resolve_engine(ctx.env, ctx.folders, profile ? profile->backend : records::BackendKind::cpu);
  // A stored GPU choice whose program has since gone falls back to the CPU program here.
  // Everything below reads the backend of the program that was found, not the one in the profile.
  if (!engine) engine = resolve_engine(ctx.env, ctx.folders, records::BackendKind::cpu);
  auto model = resolve_model_path(ctx);
  auto gpus = ctx.hardware.detect_gpus(ctx.probe);
  // The Vulkan lookup runs only when an adapter was listed, so a Vulkan program on a machine
  // without a GPU is not reported as available.
  bool vulkan_found = !gpus.empty() && resolve_engine(ctx.env, ctx.folders, records::BackendKind::vulkan).has_value();

  records::QuirenStatus s;
  s.ready = engine && model;
  s.gpu_detected = !gpus.empty();
  s.gpu_backend_available = vulkan_found;
  if (engine && engine->backend != records::BackendKind::cpu) {
    s.acceleration_status = "gpu-active";
    s.backend = backend_name(engine->backend);
    s.backend_label = backend_label(engine->backend);
  } else {
    s.backend = "cpu";
    // This branch also covers a missing engine, so "cpu-active" can appear while `ready` is false.
    // With a GPU, a Vulkan program and no profile the result is "gpu-check-needed"; a stored CPU
    // choice, or no Vulkan program, gives "gpu-detected-cpu-active".
    if (gpus.empty()) {
      s.acceleration_status = "cpu-active";
      s.backend_label = "CPU optimized";
    } else if ((profile && profile->backend == records::BackendKind::cpu) || !vulkan_found) {
      s.acceleration_status = "gpu-detected-cpu-active";
      s.backend_label = "GPU detected, CPU active";
    } else {
      s.acceleration_status = "gpu-check-needed";
      s.backend_label = "GPU detected, testing on setup";
    }
  }
  s.message = status_message(engine.has_value(), model.has_value());
  s.setup_hint = kSetupHint;
  std::string stem = model ? model->stem().string() : "";
  // Without a model the page shows "small" as its default. An id outside the catalogue has no
  // label and serves as its own name.
  s.model_id = stem.empty() ? "small" : model_id_from_file_stem(stem);
  const ModelCatalogRow* row = ctx.catalog.find(s.model_id);
  s.model_name = row ? row->label : s.model_id;
  if (engine) s.binary_path = engine->path.string();
  if (model) s.model_path = model->string();
  return s;
}

}  // namespace engine
