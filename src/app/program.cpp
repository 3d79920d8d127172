// Every service lives only as long as one run: what they release on the way out (the clipboard
// handed to a clipboard manager, the microphone) is done before a restart replaces the process.
#include "app/program.h"

#include <cstdio>

#include "platform/linux/exec_program_install.h"
#include "platform/linux/gtk_shell_host.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/x11_errors.h"

namespace app {
namespace {

shell::RunEnd run_once(int argc, char** argv, const shell::ConfigOverrides& overrides) {
  platform::linux_backend::GtkShellHost host;
  platform::linux_backend::LinuxServices services(argc, argv);
  return shell::run(host, services.services(host), overrides);
}

}  // namespace

int run_program(int argc, char** argv, const shell::ConfigOverrides& overrides) {
  platform::linux_backend::init_x11_for_threads();
  shell::RunEnd end = run_once(argc, argv, overrides);
  if (!end.restart_with) return end.exit_code;
  platform::linux_backend::ExecProgramInstall program;
  auto restarted = program.restart(*end.restart_with);  // returns only when it failed
  std::fprintf(stderr, "[updater] restart failed: %s\n", restarted.error().c_str());
  return end.exit_code;
}

}  // namespace app
