// Clipboard marker, copy and paste. The pending slot's lock is held by the restore while it reads
// and writes the clipboard; the platform clipboard never runs a nested event loop, so that cannot
// dead-lock against the main loop.
#include "capture/clipboard.h"

#include <cstdio>

#include "util/siphash.h"
#include "util/lossy_utf8.h"

namespace capture {

namespace {

// Snapshots the clipboard, reduces each snapshot to a short marker, and uses markers to decide
// whether a paste may overwrite the contents and whether a later restore may put them back. A
// paste waits for held keys, reads the clipboard, cancels the pending restore, writes its text,
// sends Ctrl+V and then schedules a new restore. The pending slot and the generation counter are
// shared between commands and restores. Cancelling or scheduling advances the counter, so a timer
// started for an earlier paste finds no record with its token.
constexpr std::string_view kHtmlPrefix =
    "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"></head><body>";
constexpr std::string_view kHtmlSuffix = "</body></html>";

// The zero padding keeps the length fixed: 255 becomes "00000000000000ff". The buffer's 17th byte
// holds the terminator.
std::string hex16(uint64_t value) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
  return digits;
}


}  // namespace

std::string strip_html_wrapper(std::string html) {
  // The length test ensures that prefix and suffix both fit, so the subtraction below cannot wrap.
  // A wrapper with nothing inside gives an empty string.
  if (html.size() >= kHtmlPrefix.size() + kHtmlSuffix.size() && html.starts_with(kHtmlPrefix) &&
      html.ends_with(kHtmlSuffix))
    return html.substr(kHtmlPrefix.size(), html.size() - kHtmlPrefix.size() - kHtmlSuffix.size());
  return html;
}

std::optional<std::string> read_clipboard_html(platform::Clipboard& clipboard) {
  auto html = clipboard.read_html();
  if (!html) return std::nullopt;
  return strip_html_wrapper(std::move(*html));
}

// The first form that reads wins: files, then text, then image. An empty file list falls through
// to text. `with_html` can be false when only a marker is needed, because markers ignore the HTML.
std::optional<ClipboardSnapshot> read_clipboard_snapshot(platform::Clipboard& clipboard, bool with_html) {
  if (auto files = clipboard.read_files(); files && !files->empty()) return FilesSnapshot{std::move(*files)};
  if (auto text = clipboard.read_text()) {
    TextSnapshot snapshot{std::move(*text), std::nullopt};
    if (with_html) snapshot.html = read_clipboard_html(clipboard);
    return snapshot;
  }
  auto image = clipboard.read_image();
  // An image of exactly the limit is still kept; one byte more gives no snapshot, so its marker is
  // "empty" and a paste over it schedules no restore.
  if (!image || image->bytes.size() > kImageSizeLimit) return std::nullopt;
  return std::move(*image);
}

ClipboardMarker content_signature(std::string_view kind, std::string_view content) {
  util::SipHasher13 hasher;
  hasher.update(kind);
  // The byte 0xFF never occurs in UTF-8, so it marks where the kind ends; the length that follows
  // fixes the extent of the content.
  hasher.update("\xFF", 1);
  hasher.update_u64_le(content.size());
  hasher.update(content);
  return {std::string(kind), hex16(hasher.finish())};
}

ClipboardMarker clipboard_marker_of(const std::optional<ClipboardSnapshot>& snapshot) {
  if (!snapshot) return {"empty", "0"};
  if (auto* text = std::get_if<TextSnapshot>(&*snapshot)) return content_signature("text", text->text);
  if (auto* files = std::get_if<FilesSnapshot>(&*snapshot)) {
    std::string joined;
    for (size_t i = 0; i < files->paths.size(); ++i) {
      if (i) joined += '\n';
      joined += util::utf8_lossy(files->paths[i]);
    }
    return content_signature("files", joined);
  }
  const auto& image = std::get<platform::ClipboardImage>(*snapshot);
  util::SipHasher13 hasher;
  // The dimensions are hashed too, so a 2x8 and a 4x4 image with identical bytes get different
  // markers.
  hasher.update_u64_le(image.width);
  hasher.update_u64_le(image.height);
  hasher.update_u64_le(image.bytes.size());
  hasher.update(image.bytes.data(), image.bytes.size());
  return {"image", hex16(hasher.finish())};
}

util::Status write_clipboard_text(platform::Clipboard& clipboard, std::string_view text) {
  return clipboard.write_text(text);
}

// --- the pending restore --------------------------------------------------------------------

std::optional<PendingClipboardRestore> ClipboardRestoreState::peek() {
  auto slot = pending_.lock();
  if (!slot) return std::nullopt;
  // Returns a copy, so the caller can move parts out of it after the lock is gone without touching
  // the slot.
  return **slot;
}

void ClipboardRestoreState::cancel() {
  generation_.fetch_add(1);
  if (auto slot = pending_.lock()) (*slot)->reset();
}

// With the counter at 4, a paste's cancel makes it 5 and this call makes it 6, so a timer still
// carrying 4 does nothing when it fires.
uint64_t ClipboardRestoreState::schedule(ClipboardMarker previous_marker, ClipboardMarker pasted_marker,
                                         ClipboardSnapshot previous) {
  uint64_t token = generation_.fetch_add(1) + 1;
  if (auto slot = pending_.lock())
    **slot = PendingClipboardRestore{std::move(previous_marker), std::move(pasted_marker), std::move(previous), token};
  return token;
}

void ClipboardRestoreState::restore(platform::Clipboard& clipboard, uint64_t token) {
  // The turn is taken before the slot lock. It is a non-recursive mutex, so a thread already
  // holding the turn must not call either restore.
  std::lock_guard turn(turn_);
  auto slot = pending_.lock();
  if (!slot || !**slot || (**slot)->token != token) return;
  restore_locked(clipboard, **slot);
}

void ClipboardRestoreState::restore_now(platform::Clipboard& clipboard) {
  std::lock_guard turn(turn_);
  auto slot = pending_.lock();
  if (!slot || !**slot) return;
  restore_locked(clipboard, **slot);
}

void ClipboardRestoreState::restore_locked(platform::Clipboard& clipboard,
                                           std::optional<PendingClipboardRestore>& slot) {
  PendingClipboardRestore record = std::move(*slot);
  // The slot is emptied before the comparison, so a restore that finds other contents on the
  // clipboard is dropped and not tried again.
  slot.reset();
  if (clipboard_marker_of(read_clipboard_snapshot(clipboard, false)) != record.pasted_marker) return;
  // Failures are ignored: the user's clipboard then keeps the pasted text.
  if (auto* files = std::get_if<FilesSnapshot>(&record.previous)) {
    (void)clipboard.write_files(files->paths);
  } else if (auto* image = std::get_if<platform::ClipboardImage>(&record.previous)) {
    (void)clipboard.write_image(*image);
  } else {
    const auto& text = std::get<TextSnapshot>(record.previous);
    if (text.html)
      (void)clipboard.write_html(*text.html, text.text);
    else
      (void)clipboard.write_text(text.text);
  }
}

ClipboardRestoreState& ClipboardRestoreState::process_wide() {
  static auto* state = new ClipboardRestoreState();  // never freed: timers may fire during exit
  return *state;
}

// --- keys and the window in front -------------------------------------------------------------

namespace {

bool any_key_held(platform::Keyboard& keyboard) {
  using platform::Key;
  for (Key key : {Key::Ctrl, Key::Alt, Key::Shift, Key::SuperLeft, Key::SuperRight, Key::V})
    if (keyboard.is_down(key)) return true;
  return false;
}

}  // namespace

// Polls up to 100 times with a 10 ms sleep, about one second in all, because keys still held would
// combine with the Ctrl+V sent later. It fails if no window is in front at the start, if the front
// window changes, or if a key is still down after the last pass.
ModifierWait wait_for_modifier_release(PasteDevices& devices) {
  bool held = any_key_held(devices.keyboard);
  platform::WindowHandle window = devices.windows.foreground();
  if (window == 0) return {false, 0};
  for (int pass = 0; pass < 100; ++pass) {
    if (!held) return {true, window};
    if (devices.sleep) devices.sleep(std::chrono::milliseconds(10));
    held = any_key_held(devices.keyboard);
    if (devices.windows.foreground() != window) return {false, window};
  }
  return {!held, window};
}

bool send_paste_keystroke(PasteDevices& devices, bool ok, platform::WindowHandle window) {
  using platform::Key;
  if (!ok || devices.windows.foreground() != window) return false;
  const platform::KeyEvent chord[] = {{Key::Ctrl, true}, {Key::V, true}, {Key::V, false}, {Key::Ctrl, false}};
  size_t sent = devices.keyboard.send(chord);
  // A partly accepted chord may leave keys down: after 2 events both Ctrl and V are pressed. Both
  // are released, yet the result is still false; with 0 events nothing was pressed.
  if (sent >= 1 && sent <= 3) {
    const platform::KeyEvent release[] = {{Key::V, false}, {Key::Ctrl, false}};
    (void)devices.keyboard.send(release);
  }
  return sent == 4;
}

// --- the commands -----------------------------------------------------------------------------

util::Result<PasteOutcome> paste_text(PasteDevices& devices, ClipboardRestoreState& state, std::string_view text,
                                      const std::optional<ClipboardMarker>& expected,
                                      const std::function<void(uint64_t token)>& schedule_restore) {
  ModifierWait wait = wait_for_modifier_release(devices);
  std::optional<ClipboardSnapshot> snapshot = read_clipboard_snapshot(devices.clipboard, true);
  ClipboardMarker current = clipboard_marker_of(snapshot);
  std::optional<PendingClipboardRestore> pending = state.peek();

  // The second test accepts text from our own earlier paste, since `clipboard_marker` reports the
  // previous marker during that time and `expected` may therefore differ from `current`.
  if (expected && *expected != current && (!pending || current != pending->pasted_marker))
    return PasteOutcome{false, false, "clipboard-changed-kept"};

  std::optional<ClipboardSnapshot> source;
  ClipboardMarker previous_marker;
  // Successive pastes keep the user's original contents. If A was pasted over O and B follows
  // before the restore, the clipboard holds A, but O is carried over as the source, so B's restore
  // brings back O.
  if (pending && current == pending->pasted_marker) {
    source = std::move(pending->previous);
    previous_marker = std::move(pending->previous_marker);
  } else {
    source = std::move(snapshot);
    previous_marker = current;
  }

  state.cancel();
  if (auto written = write_clipboard_text(devices.clipboard, text); !written) return util::error(written.error());
  // If the keys, the window or the keystroke failed, the text stays on the clipboard for a manual
  // paste, and no restore is scheduled that would remove it.
  if (!send_paste_keystroke(devices, wait.ok, wait.window)) return PasteOutcome{false, true, "clipboard"};

  if (source) {
    uint64_t token = state.schedule(std::move(previous_marker), content_signature("text", text), std::move(*source));
    if (schedule_restore) schedule_restore(token);
  }
  return PasteOutcome{true, true, "windows-sendinput"};
}

util::Status copy_text(platform::Clipboard& clipboard, ClipboardRestoreState& state, std::string_view text) {
  // Cancelling matters even when the copied text equals the pasted text: the markers would match,
  // and the pending restore would overwrite what was just copied.
  state.cancel();
  return write_clipboard_text(clipboard, text);
}

ClipboardMarker clipboard_marker(platform::Clipboard& clipboard, ClipboardRestoreState& state) {
  ClipboardMarker marker = clipboard_marker_of(read_clipboard_snapshot(clipboard, false));
  // While the pasted text is still in place, the marker of the contents before the paste is
  // reported, so a temporary paste does not look like a clipboard change.
  if (auto pending = state.peek(); pending && marker == pending->pasted_marker) return pending->previous_marker;
  return marker;
}

}  // namespace capture
