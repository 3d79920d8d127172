// Sound cues, the clipboard marker, copy and paste. The clipboard commands and a paste's restore run
// on the blocking pool, one at a time: the clipboard thread may have to ask the main loop for what
// the program's own pages copied, so the main thread must never be the one waiting for it. A cue
// waits on the pool too: opening an output stream takes the sound server several milliseconds to
// tens of them, and a cue comes with each press of the shortcut, just before the page's next calls.
#include <asio/steady_timer.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "capture/clipboard.h"
#include "capture/sounds.h"
#include "platform/active_window.h"
#include "platform/audio_output.h"
#include "platform/clipboard.h"
#include "platform/keyboard.h"
#include "shell/command_support.h"

namespace shell::handlers {

namespace {

capture::Cue to_cue(records::SoundCue cue) {
  switch (cue) {
    case records::SoundCue::start:
      return capture::Cue::Start;
    case records::SoundCue::stop:
      return capture::Cue::Stop;
    case records::SoundCue::success:
      return capture::Cue::Success;
    case records::SoundCue::error:
      return capture::Cue::Error;
  }
  return capture::Cue::Start;
}

records::ClipboardMarker to_record(const capture::ClipboardMarker& m) { return {m.kind, m.signature}; }

// Held by each clipboard command from its first read to its last write; the restores take it too.
std::mutex& clipboard_turn() { return capture::ClipboardRestoreState::process_wide().turn(); }

void schedule_clipboard_restore(const App& app, uint64_t token) {
  auto timer = std::make_shared<asio::steady_timer>(app.runtime().executor(), std::chrono::seconds(2));
  timer->async_wait([timer, &app, token](const asio::error_code& failed) {
    if (failed) return;  // the runtime is shutting down; the quit restores instead
    app.runtime().spawn_blocking(
        [&app, token] { capture::ClipboardRestoreState::process_wide().restore(app.clipboard(), token); });
  });
}

}  // namespace

Answer play_sound_cue(const App& app, CommandArgs& args) {
  PARLUNE_ARG(cue, records::SoundCue, "cue");
  PARLUNE_OPT(variant, std::string, "variant");
  if (auto played = capture::play_sound_cue(app.speaker(), to_cue(cue), std::move(variant)); !played)
    return util::error(played.error());
  return null_answer();
}

Answer paste_text(const App& app, CommandArgs& args) {
  PARLUNE_ARG(text, std::string, "text");
  PARLUNE_OPT(marker, records::ClipboardMarker, "expectedClipboardMarker");
  capture::PasteDevices devices{app.clipboard(), app.keyboard(), app.active_window(),
                                [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }};
  std::optional<capture::ClipboardMarker> expected;
  if (marker) expected = capture::ClipboardMarker{marker->kind, marker->signature};
  std::lock_guard turn(clipboard_turn());
  auto outcome = capture::paste_text(devices, capture::ClipboardRestoreState::process_wide(), text, expected,
                                     [&app](uint64_t token) { schedule_clipboard_restore(app, token); });
  if (!outcome) return util::error(outcome.error());
  return value(records::PasteResult{outcome->pasted, outcome->copied, outcome->method});
}

Answer copy_text(const App& app, CommandArgs& args) {
  PARLUNE_ARG(text, std::string, "text");
  std::lock_guard turn(clipboard_turn());
  if (auto copied = capture::copy_text(app.clipboard(), capture::ClipboardRestoreState::process_wide(), text); !copied)
    return util::error(copied.error());
  return value(records::CopyResult{});
}

Answer clipboard_marker(const App& app, CommandArgs&) {
  std::lock_guard turn(clipboard_turn());
  return value(to_record(capture::clipboard_marker(app.clipboard(), capture::ClipboardRestoreState::process_wide())));
}

}  // namespace shell::handlers
