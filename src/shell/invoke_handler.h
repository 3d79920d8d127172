// The one door from the pages to the native half: looks a command up by name, reads its arguments,
// runs its body and sends exactly one answer.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/command_call.h"
#include "shell/app.h"
#include "shell/command_args.h"
#include "util/result.h"

namespace shell {

enum class CommandKind { sync, async };

// Reads the arguments, runs the body and returns the compact JSON answer or the error text.
using CommandHandler = util::Result<std::string> (*)(const App&, CommandArgs&);

struct CommandSpec {
  std::string_view name;
  CommandKind kind;
  CommandHandler handler;
};

std::span<const CommandSpec> command_table();
const CommandSpec* find_command(std::string_view name);

// Runs one command's handler to its answer on the calling thread.
platform::CommandAnswer run_command(const App& app, const CommandSpec& entry, const platform::CommandCall& call);

// False when the name is not in the table (the shell answers "Command <name> not found"). Kind S
// commands answer before this returns; kind A commands answer later, on the main thread.
bool invoke_handler(const App& app, platform::CommandCall call);

// The shell's answer to a name that no command has.
std::string command_not_found_text(std::string_view name);

}  // namespace shell
