// Entry point: the Linux desktop backend and the shell's run.
#include "platform/linux/linux_platform.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  platform::linux_backend::LinuxEnvironment env(argc, argv);
  platform::linux_backend::XdgFolders folders;
  platform::linux_backend::SystemClock clock;
  platform::linux_backend::GtkShellHost host;
  shell::ServiceRegistry more;
  return shell::run({env, folders, clock, host, more});
}
