// The cue and clipboard commands through the dispatcher over fake audio, clipboard, keyboard and
// window: argument forms, JSON answers, error texts, a paste's restore arriving after its timer, and
// a clipboard whose owner needs the main loop to answer.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "capture/clipboard.h"
#include "platform/fake/fake_audio_output.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_keyboard.h"
#include "shell/invoke_handler.h"
#include "support/app_fixture.h"
#include "support/main_loop_clipboard.h"

namespace {

struct ClipboardCueCommands : ::testing::Test {
  testing_support::AppFixture f;
  platform::fake::FakeAudioOutput& audio = f.speaker;
  platform::fake::FakeClipboard& clipboard = f.clipboard;
  platform::fake::FakeKeyboard& keyboard = f.keyboard;
  platform::fake::FakeActiveWindow& windows = f.active_window;

  ClipboardCueCommands() {
    windows.window = 9;
    capture::ClipboardRestoreState::process_wide().cancel();  // the slot is process-wide
  }

  platform::CommandAnswer call(const std::string& name, const std::string& args) { return call(f.app, name, args); }
  platform::CommandAnswer call(const shell::App& app, const std::string& name, const std::string& args) {
    std::optional<platform::CommandAnswer> answer;
    platform::CommandCall c{name, args, false, "main", [&](platform::CommandAnswer a) { answer = std::move(a); }};
    EXPECT_TRUE(shell::invoke_handler(app, std::move(c)));
    while (!answer)
      if (f.desktop.run_pending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return *answer;
  }

  // Waits for the paste's restore through the clipboard_marker command: a command takes the
  // clipboard's turn, as the restore does, so once it sees the restored text the restore is over
  // and has nothing more to do with the clipboard. The clipboard is never read behind its back.
  bool restored(const shell::App& app, const std::string& text) {
    const std::string wanted =
        R"({"kind":"text","signature":")" + capture::content_signature("text", text).signature + R"("})";
    for (int i = 0; i < 500; ++i) {
      if (call(app, "clipboard_marker", "{}").text == wanted) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

TEST_F(ClipboardCueCommands, MarkerAnswers) {
  EXPECT_EQ(call("clipboard_marker", "{}").text, R"({"kind":"empty","signature":"0"})");
  clipboard.set_text("abc");
  EXPECT_EQ(call("clipboard_marker", "{}").text, R"({"kind":"text","signature":"2b632b3c51fe3c6b"})");
}

TEST_F(ClipboardCueCommands, PasteWithAnArrayMarkerThenTheRestoreComesBack) {
  clipboard.set_text("abc");
  auto pasted = call("paste_text", R"({"text":"hello","expectedClipboardMarker":["text","2b632b3c51fe3c6b"]})");
  ASSERT_TRUE(pasted.ok) << pasted.text;
  EXPECT_EQ(pasted.text, R"({"pasted":true,"copied":true,"method":"windows-sendinput"})");
  EXPECT_EQ(clipboard.text, "hello");
  // The restore waits on the runtime's timer, then runs on the blocking pool.
  EXPECT_TRUE(restored(f.app, "abc"));
}

// What the program's own pages copied is served by the main loop: the commands must wait for the
// clipboard off the main thread, or every read times out and the clipboard counts as empty.
TEST_F(ClipboardCueCommands, AClipboardServedByTheMainLoopIsRead) {
  testing_support::MainLoopOwnedClipboard owned(f.desktop);
  platform::Services s = f.services();
  shell::App app({s.env, s.folders, s.clock, s.desktop, s.microphone, s.speaker, owned, s.keyboard, s.active_window,
                  s.launcher, s.program_install, s.hardware, s.tray},
                 f.app.engine(), f.context, f.state, f.runtime);
  owned.set_text("abc");
  EXPECT_EQ(call(app, "clipboard_marker", "{}").text, R"({"kind":"text","signature":"2b632b3c51fe3c6b"})");
  auto pasted = call(app, "paste_text", R"({"text":"hello","expectedClipboardMarker":["text","2b632b3c51fe3c6b"]})");
  EXPECT_EQ(pasted.text, R"({"pasted":true,"copied":true,"method":"windows-sendinput"})");
  EXPECT_TRUE(restored(app, "abc"));
  f.runtime.shutdown();  // nothing may still reach `owned` once it goes
}

TEST_F(ClipboardCueCommands, PasteAnswers) {
  clipboard.set_text("mine");
  EXPECT_EQ(
      call("paste_text", R"({"text":"x","expectedClipboardMarker":{"kind":"text","signature":"0000000000000000"}})")
          .text,
      R"({"pasted":false,"copied":false,"method":"clipboard-changed-kept"})");
  windows.window = 0;
  EXPECT_EQ(call("paste_text", R"({"text":"x","expectedClipboardMarker":null})").text,
            R"({"pasted":false,"copied":true,"method":"clipboard"})");
  EXPECT_FALSE(call("paste_text", R"({"text":"x","expectedClipboardMarker":["text","a","b"]})").ok);
  clipboard.fail_writes = "clipboard is busy";
  auto failed = call("paste_text", R"({"text":"x"})");
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.text, "clipboard is busy");
}

TEST_F(ClipboardCueCommands, CopyAnswers) {
  EXPECT_EQ(call("copy_text", R"({"text":"copied"})").text, R"({"copied":true,"method":"clipboard"})");
  EXPECT_EQ(clipboard.text, "copied");
  clipboard.fail_writes = "clipboard is busy";
  EXPECT_EQ(call("copy_text", R"({"text":"x"})").text, "clipboard is busy");
}

TEST_F(ClipboardCueCommands, PlaySoundCue) {
  struct Case {
    const char* args;
    bool ok;
    const char* text;
  };
  const Case cases[] = {
      {R"({"cue":"start"})", true, "null"},
      {R"({"cue":{"stop":null},"variant":"soft"})", true, "null"},
      {R"({"cue":"error","variant":null})", true, "null"},
      {R"({"cue":"success","variant":"Bubble-Air-Pop"})", false, "Unknown sound variant: Bubble-Air-Pop."},
      {R"({"cue":"Start"})", false, nullptr},
  };
  for (const Case& c : cases) {
    auto answer = call("play_sound_cue", c.args);
    EXPECT_EQ(answer.ok, c.ok) << c.args << " " << answer.text;
    if (c.text) {
      EXPECT_EQ(answer.text, c.text) << c.args;
    }
  }
  audio.has_device = false;
  EXPECT_EQ(call("play_sound_cue", R"({"cue":"start","variant":"nope"})").text, "No audio output device is available.");
}

}  // namespace
