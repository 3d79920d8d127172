// Clipboard marker, copy and paste into the window in front. A paste remembers what the clipboard
// held before and puts it back two seconds later, but only while the clipboard still holds the
// pasted text and only for the latest paste (its generation token). At most one restore is pending.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/active_window.h"
#include "platform/clipboard.h"
#include "platform/keyboard.h"
#include "util/poison_lock.h"
#include "util/result.h"

namespace capture {

struct ClipboardMarker {
  std::string kind;       // "text", "files", "image" or "empty"
  std::string signature;  // 16 lower-case hex digits, "0" for "empty"
  bool operator==(const ClipboardMarker&) const = default;
};

struct FilesSnapshot {
  std::vector<std::string> paths;
};
struct TextSnapshot {
  std::string text;
  std::optional<std::string> html;
};
using ClipboardSnapshot = std::variant<FilesSnapshot, TextSnapshot, platform::ClipboardImage>;

// An image of more bytes than this counts as no clipboard contents at all.
inline constexpr uint64_t kImageSizeLimit = 134217728;

std::optional<ClipboardSnapshot> read_clipboard_snapshot(platform::Clipboard& clipboard, bool with_html);
std::optional<std::string> read_clipboard_html(platform::Clipboard& clipboard);
// The HTML between the web view wrapper's prefix and suffix, or the text unchanged.
std::string strip_html_wrapper(std::string html);
ClipboardMarker content_signature(std::string_view kind, std::string_view content);
ClipboardMarker clipboard_marker_of(const std::optional<ClipboardSnapshot>& snapshot);
util::Status write_clipboard_text(platform::Clipboard& clipboard, std::string_view text);

struct PendingClipboardRestore {
  ClipboardMarker previous_marker;  // what the marker reports while this restore is pending
  ClipboardMarker pasted_marker;
  ClipboardSnapshot previous;  // what the restore writes back
  uint64_t token = 0;
};

// The pending restore slot, the generation counter and the clipboard's turn. The application has
// one (process_wide()); tests make their own.
class ClipboardRestoreState {
 public:
  // Held by each clipboard command from its first read to its last write, and taken by both
  // restores, so that a restore never falls between a paste's read and its write.
  std::mutex& turn() { return turn_; }

  std::optional<PendingClipboardRestore> peek();
  void cancel();
  // Fills the slot (replacing any earlier record) under a fresh token, which it returns.
  uint64_t schedule(ClipboardMarker previous_marker, ClipboardMarker pasted_marker, ClipboardSnapshot previous);
  // The timed restore: only the pending record carrying `token`, only while the clipboard still
  // holds the pasted text. Takes the turn.
  void restore(platform::Clipboard& clipboard, uint64_t token);
  // Carries out whatever restore is pending now, whatever its token: used when the program quits
  // before the timer fires, so the user's clipboard is not lost. Takes the turn, so a paste still
  // running is waited for and the restore it scheduled is carried out too.
  void restore_now(platform::Clipboard& clipboard);

  static ClipboardRestoreState& process_wide();

 private:
  void restore_locked(platform::Clipboard& clipboard, std::optional<PendingClipboardRestore>& slot);

  std::mutex turn_;
  util::PoisonLock<std::optional<PendingClipboardRestore>> pending_;
  std::atomic<uint64_t> generation_{0};
};

struct PasteDevices {
  platform::Clipboard& clipboard;
  platform::Keyboard& keyboard;
  platform::ActiveWindow& windows;
  std::function<void(std::chrono::milliseconds)> sleep;  // real sleep in the program, none in tests
};

struct ModifierWait {
  bool ok = false;
  platform::WindowHandle window = 0;
};

ModifierWait wait_for_modifier_release(PasteDevices& devices);
bool send_paste_keystroke(PasteDevices& devices, bool ok, platform::WindowHandle window);

struct PasteOutcome {
  bool pasted = false;
  bool copied = false;
  std::string method;
};

// `schedule_restore(token)` starts the two-second timer that ends in `state.restore(token)` on the
// main thread.
util::Result<PasteOutcome> paste_text(PasteDevices& devices, ClipboardRestoreState& state, std::string_view text,
                                      const std::optional<ClipboardMarker>& expected,
                                      const std::function<void(uint64_t token)>& schedule_restore);
util::Status copy_text(platform::Clipboard& clipboard, ClipboardRestoreState& state, std::string_view text);
ClipboardMarker clipboard_marker(platform::Clipboard& clipboard, ClipboardRestoreState& state);

}  // namespace capture
