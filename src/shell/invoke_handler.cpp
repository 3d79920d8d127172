// Dispatch: exact, case-sensitive lookup in the fixed table; asynchronous commands run on the
// runtime's blocking pool and hand their answer back to the main thread.
#include "shell/invoke_handler.h"

namespace shell {

const CommandSpec* find_command(std::string_view name) {
  for (const auto& spec : command_table())
    if (spec.name == name) return &spec;
  return nullptr;
}

std::string command_not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

CommandAnswer run_command(const App& app, const CommandSpec& spec, const CommandCall& call) {
  CommandArgs args(spec.name, call.args_json, call.bytes_payload);
  auto outcome = spec.handler(app, args);
  if (!outcome) return CommandAnswer{false, outcome.error()};
  return CommandAnswer{true, std::move(*outcome)};
}

bool invoke_handler(const App& app, CommandCall call) {
  const CommandSpec* spec = find_command(call.name);
  if (!spec) return false;
  if (spec->kind == CommandKind::sync) {
    call.respond(run_command(app, *spec, call));
    return true;
  }
  app.runtime().spawn_blocking([&app, spec, call = std::move(call)] {
    auto answer = run_command(app, *spec, call);
    app.desktop().post_to_main([respond = call.respond, answer = std::move(answer)] { respond(answer); });
  });
  return true;
}

}  // namespace shell
