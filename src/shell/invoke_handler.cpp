// Dispatch: exact, case-sensitive lookup in the fixed table; asynchronous commands run on the
// runtime's blocking pool and hand their answer back to the main thread.
#include "shell/invoke_handler.h"

namespace shell {

const CommandSpec* find_command(std::string_view name) {
  for (const auto& entry : command_table())
    if (entry.name == name) return &entry;
  return nullptr;
}

std::string command_not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

platform::CommandAnswer run_command(const App& app, const CommandSpec& entry, const platform::CommandCall& call) {
  CommandArgs args(entry.name, call.args_json, call.bytes_payload);
  auto outcome = entry.handler(app, args);
  if (!outcome) return platform::CommandAnswer{false, outcome.error()};
  return platform::CommandAnswer{true, std::move(*outcome)};
}

bool invoke_handler(const App& app, platform::CommandCall call) {
  const CommandSpec* entry = find_command(call.name);
  if (!entry) return false;
  if (entry->kind == CommandKind::sync) {
    call.respond(run_command(app, *entry, call));
    return true;
  }
  app.runtime().spawn_blocking([&app, entry, call = std::move(call)] {
    auto answer = run_command(app, *entry, call);
    app.desktop().post_to_main([respond = call.respond, answer = std::move(answer)] { respond(answer); });
  });
  return true;
}

}  // namespace shell
