// Entry point: the Linux desktop backend and the shell's run.
#include "platform/linux/gtk_shell_host.h"
#include "platform/linux/linux_services.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  platform::linux_backend::GtkShellHost host;
  platform::linux_backend::LinuxServices services(argc, argv);
  return shell::run(host, services.services(host));
}
