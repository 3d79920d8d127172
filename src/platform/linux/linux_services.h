// The Linux backends of the operating-system services, owned together. The program and its test
// tool use the same set, each over its own desktop (the GTK shell host, or the tool's loop).
#pragma once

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
#include "platform/services.h"

namespace platform::linux_backend {

struct LinuxServices {
  LinuxServices(int argc, char** argv) : env(argc, argv) {}

  LinuxEnvironment env;
  XdgFolders folders;
  SystemClock clock;
  CubebOutput speaker;
  X11Clipboard clipboard;
  X11Keyboard keyboard;
  X11ActiveWindow active_window;
  CubebCapture microphone;
  GioLauncher launcher;
  ExecProgramInstall program_install;
  LinuxHardwareFacts hardware;
  GtkTray tray;

  Services services(Desktop& desktop) {
    return {env,      folders,       clock,    desktop,         microphone, speaker, clipboard,
            keyboard, active_window, launcher, program_install, hardware,   tray};
  }
};

}  // namespace platform::linux_backend
