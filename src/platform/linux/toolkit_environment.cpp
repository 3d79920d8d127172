// Which variables are ours is remembered at the moment they are set: one the user set before the
// start is the user's and is passed on to other programs unchanged.
#include "platform/linux/toolkit_environment.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

namespace platform::linux_backend {
namespace {

std::mutex set_mutex;
std::vector<std::string> set_here;  // guarded by set_mutex

}  // namespace

const std::vector<ToolkitVariable>& toolkit_variables() {
  static const std::vector<ToolkitVariable> variables{
      // Without compositing mode the web process tree needs far less memory and paints sooner.
      {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
      // The DMA-BUF renderer and the render node serve composited pages only; asking for either
      // initialises EGL in this process.
      {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
      {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/nonexistent/parlune-paints-on-the-cpu"},
      // GDK's GL is never used by our windows; its probe at display open loads the driver.
      {"GDK_GL", "disable"},
  };
  return variables;
}

void apply_toolkit_environment() {
  std::lock_guard lock(set_mutex);
  for (const auto& v : toolkit_variables()) {
    if (std::getenv(v.name)) continue;
    if (setenv(v.name, v.value, 0) == 0) set_here.emplace_back(v.name);
  }
}

std::vector<std::string> toolkit_variables_set_here() {
  std::lock_guard lock(set_mutex);
  return set_here;
}

std::vector<std::string> environment_for_other_programs(const std::vector<std::string>& environment) {
  const std::vector<std::string> ours = toolkit_variables_set_here();
  std::vector<std::string> kept;
  for (const auto& entry : environment) {
    const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
    bool is_ours = false;
    for (const auto& n : ours) is_ours = is_ours || n == name;
    if (!is_ours) kept.push_back(entry);
  }
  return kept;
}

}  // namespace platform::linux_backend
