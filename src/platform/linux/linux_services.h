// The Linux backends of the operating-system services beyond the basic four, owned together and
// handed to the application's service registry. The program and its test tool use the same set;
// the tray needs the desktop's loop and is added by the program alone.
#pragma once

#include "platform/linux/cubeb_capture.h"
#include "platform/linux/cubeb_output.h"
#include "platform/linux/exec_program_install.h"
#include "platform/linux/gio_launcher.h"
#include "platform/linux/linux_hardware_facts.h"
#include "platform/linux/x11_active_window.h"
#include "platform/linux/x11_clipboard.h"
#include "platform/linux/x11_keyboard.h"
#include "shell/service_registry.h"

namespace platform::linux_backend {

struct LinuxServices {
  CubebOutput speaker;
  X11Clipboard clipboard;
  X11Keyboard keyboard;
  X11ActiveWindow active_window;
  CubebCapture microphone;
  GioLauncher launcher;
  ExecProgramInstall program_install;
  LinuxHardwareFacts hardware;

  void provide_to(shell::ServiceRegistry& registry) {
    registry.provide<AudioOutput>(speaker);
    registry.provide<Clipboard>(clipboard);
    registry.provide<Keyboard>(keyboard);
    registry.provide<ActiveWindow>(active_window);
    registry.provide<AudioCapture>(microphone);
    registry.provide<Launcher>(launcher);
    registry.provide<ProgramInstall>(program_install);
    registry.provide<HardwareFacts>(hardware);
  }
};

}  // namespace platform::linux_backend
