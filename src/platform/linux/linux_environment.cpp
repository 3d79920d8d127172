// The process environment: the arguments as given at start and the variables as they are now.
#include <cstdlib>

#include "platform/linux/linux_platform.h"

namespace platform::linux_backend {

LinuxEnvironment::LinuxEnvironment(int argc, char** argv) {
  for (int i = 0; i < argc && argv[i]; ++i) args_.emplace_back(argv[i]);
}

std::optional<std::string> LinuxEnvironment::get(const std::string& name) const {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace platform::linux_backend
