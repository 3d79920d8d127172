// Process environment: variables and the program's arguments. Tests give their own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

class Environment {
 public:
  virtual ~Environment() = default;
  // The variable's bytes, or nothing when it is not set.
  virtual std::optional<std::string> get(const std::string& name) const = 0;
  // The program's arguments, the program path first.
  virtual std::vector<std::string> args() const = 0;
};

}  // namespace platform
