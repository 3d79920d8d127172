// One command call from a page as the shell hands it to the dispatcher, and its one answer.
#pragma once

#include <functional>
#include <string>

namespace platform {

struct CommandAnswer {
  bool ok = false;
  std::string text;  // compact JSON on success, the plain error text otherwise
};

struct CommandCall {
  std::string name;
  std::string args_json;       // the arguments object as JSON text
  bool bytes_payload = false;  // the call carried raw bytes instead of a JSON object
  std::string window;          // label of the calling window
  // Sends the answer; called exactly once, on the main thread.
  std::function<void(CommandAnswer)> respond;
};

}  // namespace platform
