// The GPU cache file lives in the data directory; without one the probe keeps its list in memory.
#include "shell/engine_services.h"

#include "platform/hardware_facts.h"
#include "shell/data_dir.h"

namespace shell {

engine::EngineContext engine_context(const App& app) {
  engine::ProbeInputs inputs;
  inputs.facts = &app.hardware();
  inputs.clock = &app.clock();
  if (auto dir = data_dir(app.env(), app.folders())) inputs.cache_path = *dir / "gpu-probe.json";
  inputs.version = app.context().identity.version;
  const auto& hosts = app.context().hosts;
  return engine::EngineContext{app.env(),
                               app.folders(),
                               app.clock(),
                               app.engine().catalog,
                               app.engine().probe,
                               std::move(inputs),
                               app.context().identity.identifier,
                               "https://" + hosts.webapp,
                               hosts.support_email,
                               [&app] { return app.state().lifecycle.quitting.load(); }};
}

}  // namespace shell
