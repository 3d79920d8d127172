// The environment the program gives GTK and WebKit before either starts. Pages are painted on the
// CPU and handed over in shared memory, so only WebKit's web process loads the GL driver: GDK's GL
// probe at display open and WebKit's render-device query each loaded Mesa's software driver into
// the program itself (measured on a desktop without a GPU: 27 MiB of the program's memory, some
// 20 MiB of the process tree's, and the driver's start). A variable the user set keeps the user's
// value. Programs the user starts through us (a browser, a file manager) get the environment
// without what the program set for itself.
#pragma once

#include <string>
#include <vector>

namespace platform::linux_backend {

struct ToolkitVariable {
  const char* name;
  const char* value;
};

// The variables and the values the program wants for its own toolkit.
const std::vector<ToolkitVariable>& toolkit_variables();

// Sets each variable the environment does not hold yet; call before GTK starts, before any thread.
void apply_toolkit_environment();

// `environment` (as "NAME=value" strings) without the variables that apply_toolkit_environment set.
std::vector<std::string> environment_for_other_programs(const std::vector<std::string>& environment);

// The names apply_toolkit_environment set, for launch contexts that unset them.
std::vector<std::string> toolkit_variables_set_here();

}  // namespace platform::linux_backend
