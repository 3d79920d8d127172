// The in-memory doubles of every operating-system service, owned together; a test sets what each
// answers and reads what the core asked of it.
#pragma once

#include "platform/fake/fake_audio_capture.h"
#include "platform/fake/fake_audio_output.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_hardware_facts.h"
#include "platform/fake/fake_keyboard.h"
#include "platform/fake/fake_launcher.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_program_install.h"
#include "platform/fake/fake_tray.h"
#include "platform/services.h"

namespace platform::fake {

struct FakeServices {
  FakeEnvironment env;
  FakeFolders folders;
  FakeClock clock;
  FakeDesktop desktop;
  FakeAudioCapture microphone;
  FakeAudioOutput speaker;
  FakeClipboard clipboard;
  FakeKeyboard keyboard;
  FakeActiveWindow active_window;
  FakeLauncher launcher;
  FakeProgramInstall program_install;
  FakeHardwareFacts hardware;
  FakeTray tray;

  Services services() {
    return {env,      folders,       clock,    desktop,         microphone, speaker, clipboard,
            keyboard, active_window, launcher, program_install, hardware,   tray};
  }
};

}  // namespace platform::fake
