// Entry point: the Linux desktop backend and the shell's run.
#include "platform/linux/cubeb_capture.h"
#include "platform/linux/cubeb_output.h"
#include "platform/linux/exec_program_install.h"
#include "platform/linux/gio_launcher.h"
#include "platform/linux/gtk_tray.h"
#include "platform/linux/linux_hardware_facts.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/x11_active_window.h"
#include "platform/linux/x11_clipboard.h"
#include "platform/linux/x11_keyboard.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  platform::linux_backend::LinuxEnvironment env(argc, argv);
  platform::linux_backend::XdgFolders folders;
  platform::linux_backend::SystemClock clock;
  platform::linux_backend::GtkShellHost host;
  shell::ServiceRegistry more;
  platform::linux_backend::CubebOutput speaker;
  more.provide<platform::AudioOutput>(speaker);
  platform::linux_backend::X11Clipboard clipboard;
  more.provide<platform::Clipboard>(clipboard);
  platform::linux_backend::X11Keyboard keyboard;
  more.provide<platform::Keyboard>(keyboard);
  platform::linux_backend::X11ActiveWindow active_window;
  more.provide<platform::ActiveWindow>(active_window);
  platform::linux_backend::CubebCapture microphone;
  more.provide<platform::AudioCapture>(microphone);
  platform::linux_backend::GioLauncher launcher;
  more.provide<platform::Launcher>(launcher);
  platform::linux_backend::GtkTray tray;
  more.provide<platform::Tray>(tray);
  platform::linux_backend::ExecProgramInstall program_install;
  more.provide<platform::ProgramInstall>(program_install);
  platform::linux_backend::LinuxHardwareFacts hardware;
  more.provide<platform::HardwareFacts>(hardware);
  return shell::run({env, folders, clock, host, more});
}
