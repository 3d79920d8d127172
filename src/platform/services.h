// Every operating-system service the core uses, as one set of references. A backend fills it whole
// (the Linux desktop for the program, in-memory doubles for tests), so a missing service is a
// compile error rather than a failure at run time.
#pragma once

#include "platform/active_window.h"
#include "platform/audio_capture.h"
#include "platform/audio_output.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/environment.h"
#include "platform/hardware_facts.h"
#include "platform/keyboard.h"
#include "platform/known_folders.h"
#include "platform/launcher.h"
#include "platform/program_install.h"
#include "platform/tray.h"

namespace platform {

struct Services {
  Environment& env;
  KnownFolders& folders;
  Clock& clock;
  Desktop& desktop;
  AudioCapture& microphone;
  AudioOutput& speaker;
  Clipboard& clipboard;
  Keyboard& keyboard;
  ActiveWindow& active_window;
  Launcher& launcher;
  ProgramInstall& program_install;
  HardwareFacts& hardware;
  Tray& tray;
};

}  // namespace platform
