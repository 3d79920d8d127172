// Entry point: the Linux desktop backend and the shell's run.
#include "platform/linux/gtk_tray.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/linux_services.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  platform::linux_backend::LinuxEnvironment env(argc, argv);
  platform::linux_backend::XdgFolders folders;
  platform::linux_backend::SystemClock clock;
  platform::linux_backend::GtkShellHost host;
  shell::ServiceRegistry more;
  platform::linux_backend::LinuxServices services;
  services.provide_to(more);
  platform::linux_backend::GtkTray tray;
  more.provide<platform::Tray>(tray);
  return shell::run({env, folders, clock, host, more});
}
