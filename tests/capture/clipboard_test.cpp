// Clipboard marker, copy and paste over the fake clipboard, keyboard and window: the snapshot order,
// the signature, the changed-clipboard check, the modifier wait, the keystroke, and the pending
// restore with its generation token (including the restore carried out at quit).
#include "capture/clipboard.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_keyboard.h"

namespace {

using capture::ClipboardMarker;
using platform::Key;

// Each test puts content into a fake clipboard, runs a marker, copy or paste call, and checks what
// the clipboard, keyboard and pending restore hold afterwards. A paste compares the clipboard with
// an expected marker if one is given, writes the text, sends the keystroke, and then hands a token
// to the schedule callback. The tests collect these tokens and pass them to restore themselves, in
// place of a timer. This lets them run a restore late, out of turn, or after something else has
// changed the clipboard.
TEST(ContentSignature, ExampleVectorAndEmptyText) {
  EXPECT_EQ(capture::content_signature("text", "abc"), (ClipboardMarker{"text", "2b632b3c51fe3c6b"}));
  ClipboardMarker empty_text = capture::content_signature("text", "");
  EXPECT_EQ(empty_text.kind, "text");
  EXPECT_EQ(empty_text.signature.size(), 16u);
  // "0" is the signature of an empty clipboard, so empty text must hash to something else to stay
  // distinct from no content.
  EXPECT_NE(empty_text.signature, "0");
}

struct Devices {
  platform::fake::FakeClipboard clipboard;
  platform::fake::FakeKeyboard keyboard;
  platform::fake::FakeActiveWindow windows;
  // Members are initialised in declaration order, so this must stay below the three fakes it is
  // built from.
  capture::PasteDevices devices{clipboard, keyboard, windows, nullptr};
  capture::ClipboardRestoreState state;
  std::vector<uint64_t> scheduled;

  // Window 0 stands for no active window and makes a paste stop short of the keystroke, so the
  // default is an arbitrary non-zero one.
  Devices() { windows.window = 42; }
  util::Result<capture::PasteOutcome> paste(std::string_view text,
                                            std::optional<ClipboardMarker> expected = std::nullopt) {
    // The callback only records the token, which leaves the moment of the restore to the test.
    return capture::paste_text(devices, state, text, expected, [this](uint64_t t) { scheduled.push_back(t); });
  }
  ClipboardMarker marker() { return capture::clipboard_marker(clipboard, state); }
};

TEST(ClipboardSnapshot, KindsInOrderAndFallThrough) {
  platform::fake::FakeClipboard cb;
  EXPECT_EQ(capture::clipboard_marker_of(capture::read_clipboard_snapshot(cb, false)), (ClipboardMarker{"empty", "0"}));

  cb.files = std::vector<std::string>{};  // an empty file list falls through to the text
  cb.text = "abc";
  EXPECT_EQ(capture::clipboard_marker_of(capture::read_clipboard_snapshot(cb, false)).signature, "2b632b3c51fe3c6b");

  // The text "abc" is still set, so this also shows that a non-empty file list goes ahead of text.
  // The byte FF is not valid UTF-8 and is replaced by U+FFFD, the EF BF BD expected below, and the
  // paths are joined with a newline.
  cb.files = std::vector<std::string>{"/a", std::string("/b\xff")};
  auto files = capture::clipboard_marker_of(capture::read_clipboard_snapshot(cb, false));
  EXPECT_EQ(files, capture::content_signature("files", "/a\n/b\xEF\xBF\xBD"));

  // Clearing removes the files and text left from above, so the image is the only content.
  cb.clear();
  cb.image = platform::ClipboardImage{1, 1, std::vector<uint8_t>(4, 7)};
  EXPECT_EQ(capture::clipboard_marker_of(capture::read_clipboard_snapshot(cb, false)).kind, "image");
  // The image is still there, but a failed read counts as an empty clipboard and is not reported
  // as an error.
  cb.fail_reads = true;
  EXPECT_EQ(capture::clipboard_marker_of(capture::read_clipboard_snapshot(cb, false)).kind, "empty");
}

TEST(ClipboardSnapshot, ImageSizeLimit) {
  platform::fake::FakeClipboard cb;
  cb.image = platform::ClipboardImage{8192, 4096, std::vector<uint8_t>(capture::kImageSizeLimit)};
  EXPECT_TRUE(capture::read_clipboard_snapshot(cb, false).has_value());
  // Only the byte count grows while the width and height stay, so the limit applies to the bytes:
  // exactly at the limit is accepted, one more gives no snapshot.
  cb.image->bytes.push_back(0);
  EXPECT_FALSE(capture::read_clipboard_snapshot(cb, false).has_value());
}

TEST(ClipboardHtml, WrapperStrip) {
  const std::string prefix =
      "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"></head><body>";
  const std::string suffix = "</body></html>";
  // The byte counts in the cases rest on this length: 92 + 14 = 106 for an empty body, and 92 + 12
  // = 104 for the cut-off suffix, which must come back unchanged.
  ASSERT_EQ(prefix.size(), 92u);
  struct Case {
    std::string html, expected;
  };
  const Case cases[] = {
      {prefix + "<b>x</b>" + suffix, "<b>x</b>"},
      {prefix + suffix, ""},                               // exactly 106 bytes
      {prefix + "</body></htm", prefix + "</body></htm"},  // 104 bytes starting with the prefix
      {"<b>plain</b>", "<b>plain</b>"},
  };
  for (const Case& c : cases) EXPECT_EQ(capture::strip_html_wrapper(c.html), c.expected) << c.html;
}

TEST(Paste, SendsCtrlVAndSchedulesTheRestore) {
  Devices d;
  d.clipboard.set_text("before");
  auto result = d.paste("hello");
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->pasted);
  EXPECT_TRUE(result->copied);
  EXPECT_EQ(result->method, "windows-sendinput");
  EXPECT_EQ(d.clipboard.text, "hello");
  // The whole chord goes out in one send, with Ctrl pressed before V and released after it. The
  // sizes are asserted first because the lines below index into both vectors.
  ASSERT_EQ(d.keyboard.sends.size(), 1u);
  const std::vector<platform::KeyEvent>& chord = d.keyboard.sends[0];
  ASSERT_EQ(chord.size(), 4u);
  EXPECT_TRUE(chord[0].key == Key::Ctrl && chord[0].down);
  EXPECT_TRUE(chord[1].key == Key::V && chord[1].down);
  EXPECT_TRUE(chord[2].key == Key::V && !chord[2].down);
  EXPECT_TRUE(chord[3].key == Key::Ctrl && !chord[3].down);

  // While pending, the marker reports what the clipboard will hold again.
  EXPECT_EQ(d.marker(), capture::content_signature("text", "before"));
  ASSERT_EQ(d.scheduled.size(), 1u);
  d.state.restore(d.clipboard, d.scheduled[0]);
  EXPECT_EQ(d.clipboard.text, "before");
  // A restore that has been carried out leaves nothing pending.
  EXPECT_FALSE(d.state.peek());
}

TEST(Paste, HtmlIsRestoredWithItsTextAlternative) {
  Devices d;
  d.clipboard.set_text("plain");
  // This wrapper has an empty body, so stripping leaves an empty fragment; the plain text has to
  // come back along with it.
  d.clipboard.html =
      "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"></head><body>"
      "</body></html>";
  ASSERT_TRUE(d.paste("hello"));
  d.state.restore(d.clipboard, d.scheduled.at(0));
  EXPECT_EQ(d.clipboard.text, "plain");
  EXPECT_EQ(d.clipboard.html, "");
}

TEST(Paste, OverAnEmptyClipboardSchedulesNothing) {
  // The clipboard is left empty, so there is no earlier content to bring back. The paste itself
  // still goes ahead.
  Devices d;
  auto result = d.paste("hello");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->method, "windows-sendinput");
  EXPECT_TRUE(d.scheduled.empty());
  EXPECT_FALSE(d.state.peek());
}

TEST(Paste, ChangedClipboardIsKept) {
  Devices d;
  d.clipboard.set_text("mine");
  // The expected marker is that of "earlier" while the clipboard holds "mine", so the paste gives
  // up before it writes or presses anything.
  auto result = d.paste("hello", capture::content_signature("text", "earlier"));
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->pasted);
  EXPECT_FALSE(result->copied);
  EXPECT_EQ(result->method, "clipboard-changed-kept");
  EXPECT_EQ(d.clipboard.text, "mine");
  EXPECT_EQ(d.clipboard.writes, 0);
  EXPECT_TRUE(d.keyboard.sends.empty());
}

TEST(Paste, MarkerTakenWhileARestoreIsPendingLetsTheNextPasteProceed) {
  Devices d;
  d.clipboard.set_text("before");
  ASSERT_TRUE(d.paste("first"));
  // The clipboard really holds "first" now, but both this marker and the check in the next paste
  // go by the content awaiting restore, so they agree.
  ClipboardMarker marker = d.marker();  // the marker of "before"
  auto second = d.paste("second", marker);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->method, "windows-sendinput");
  // Two pastes within two seconds: the first restore does nothing, the second brings back "before".
  ASSERT_EQ(d.scheduled.size(), 2u);
  // The second paste has made this token stale. It also carried "before" over as the content to
  // restore, so "first" never comes back.
  d.state.restore(d.clipboard, d.scheduled[0]);
  EXPECT_EQ(d.clipboard.text, "second");
  d.state.restore(d.clipboard, d.scheduled[1]);
  EXPECT_EQ(d.clipboard.text, "before");
}

TEST(Paste, RestoreLeavesAClipboardChangedSince) {
  Devices d;
  d.clipboard.set_text("before");
  ASSERT_TRUE(d.paste("hello"));
  // A restore goes ahead only while the clipboard still holds the pasted text. Here it does not,
  // so the newer content stays and the pending restore is dropped.
  d.clipboard.set_text("copied by the user");
  d.state.restore(d.clipboard, d.scheduled.at(0));
  EXPECT_EQ(d.clipboard.text, "copied by the user");
  EXPECT_FALSE(d.state.peek());
}

TEST(Paste, CopyCancelsThePendingRestore) {
  Devices d;
  d.clipboard.set_text("before");
  ASSERT_TRUE(d.paste("hello"));
  ASSERT_TRUE(capture::copy_text(d.clipboard, d.state, "copied"));
  // The copy has discarded the pending restore, so its token no longer matches anything and
  // "copied" stays.
  d.state.restore(d.clipboard, d.scheduled.at(0));
  EXPECT_EQ(d.clipboard.text, "copied");
}

TEST(Paste, PendingRestoreIsCarriedOutAtQuit) {
  Devices d;
  d.clipboard.set_text("before");
  ASSERT_TRUE(d.paste("hello"));
  // No token is needed here: whatever is pending is restored at once and then forgotten, which
  // makes the later timer harmless.
  d.state.restore_now(d.clipboard);
  EXPECT_EQ(d.clipboard.text, "before");
  d.state.restore(d.clipboard, d.scheduled.at(0));  // the timer firing late finds nothing to do
  EXPECT_EQ(d.clipboard.text, "before");
}

TEST(Paste, WriteFailureIsTheCommandError) {
  Devices d;
  d.clipboard.set_text("before");
  d.clipboard.fail_writes = "clipboard is locked";
  auto result = d.paste("hello");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "clipboard is locked");
  // After a failed write the clipboard still holds the old content, and a keystroke would insert
  // that into the window.
  EXPECT_TRUE(d.keyboard.sends.empty());
  auto copied = capture::copy_text(d.clipboard, d.state, "x");
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error(), "clipboard is locked");
}

TEST(Paste, KeystrokeNotSentLeavesTheTextOnTheClipboard) {
  struct Case {
    const char* name;
    std::function<void(Devices&)> setup;
    size_t sends;
  };
  const Case cases[] = {
      {"no window", [](Devices& d) { d.windows.window = 0; }, 0},
      {"keys held for the whole second", [](Devices& d) { d.keyboard.held_polls[Key::Ctrl] = -1; }, 0},
      {"window switched during the wait",
       [](Devices& d) {
         // Shift stays down for five polls so that there is a wait during which the active window
         // can change from 42 to 7. Sending the keys then would paste into the wrong window.
         d.keyboard.held_polls[Key::Shift] = 5;
         d.windows.switch_to = 7;
         d.windows.switch_after = 2;
       },
       0},
      {"partial insertion", [](Devices& d) { d.keyboard.accept = 2; }, 2},
  };
  // Accepting two of the four events in the last case leaves Ctrl and V pressed, and a second send
  // is expected after that partial one. The other cases stop before any send.
  for (const Case& c : cases) {
    Devices d;
    // Content to restore is needed here: over an empty clipboard nothing is scheduled anyway, and
    // the check on `scheduled` would prove nothing.
    d.clipboard.set_text("before");
    c.setup(d);
    auto result = d.paste("hello");
    ASSERT_TRUE(result) << c.name;
    EXPECT_FALSE(result->pasted) << c.name;
    EXPECT_TRUE(result->copied) << c.name;
    EXPECT_EQ(result->method, "clipboard") << c.name;
    EXPECT_EQ(d.clipboard.text, "hello") << c.name;
    EXPECT_TRUE(d.scheduled.empty()) << c.name;
    EXPECT_EQ(d.keyboard.sends.size(), c.sends) << c.name;
  }
}

TEST(Paste, KeysReleasedWithinTheWaitStillPaste) {
  Devices d;
  // V is held at first and let go after 30 polls, so the wait covers the letter key as well as the
  // modifiers and ends in time for a normal paste.
  d.keyboard.held_polls[Key::V] = 30;
  auto result = d.paste("hello");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->method, "windows-sendinput");
}

}  // namespace
