// Calls a command through the dispatcher of an AppFixture and waits for its answer, running the
// main-thread work that the answer is posted as.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "shell/invoke_handler.h"
#include "support/app_fixture.h"

namespace testing_support {

inline platform::CommandAnswer call_command(AppFixture& f, const std::string& name, const std::string& args = "{}",
                                            std::chrono::seconds limit = std::chrono::seconds(60),
                                            bool bytes_payload = false) {
  std::optional<platform::CommandAnswer> answer;
  platform::CommandCall c{name, args, bytes_payload, "main", [&](platform::CommandAnswer a) { answer = std::move(a); }};
  if (!shell::invoke_handler(f.app, std::move(c))) return {false, shell::command_not_found_text(name)};
  auto until = std::chrono::steady_clock::now() + limit;
  while (!answer && std::chrono::steady_clock::now() < until) {
    if (f.desktop.run_pending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return answer ? *answer : platform::CommandAnswer{false, "no answer"};
}

}  // namespace testing_support
