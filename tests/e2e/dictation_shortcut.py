#!/usr/bin/env python3
"""The product's main road, whole: a user presses the dictation shortcut, speaks, presses it again
and finds the cleaned text in the application in front.

Under a private Xvfb display with openbox, a private HOME and a private PulseAudio server whose null
sink's monitor is the microphone. The tiny generated model (it always says CANNED) is imported and
selected through parlune-invoke, the program's own commands, as the model manager would; then the
real program runs with the real engine, its companion overlay switched on (as a fresh install has
it) but hidden first with the overlay's own Hide button, so that only the dictation's start can show
it again. A GTK entry of the test's own (paste-target) has the focus and owns the clipboard. The test
presses the real shortcut with xdotool, plays an espeak-ng phrase into the sink, presses the shortcut
again, and checks:
  1. while recording, the overlay is mapped again and stacked above the test's window;
  2. the focus stays on the test's window from the first press until the paste is done (sampled
     throughout), so the overlay never takes it;
  3. the cleaned text is in its entry, pasted while the overlay still shows;
  4. the session row is in the history database (read with the sqlite3 program);
  5. its own earlier clipboard text is back.
bench/dictation_main_road.py measures the same road; no timing is judged here.

Exits 77 (skipped) only when the engine program was not built (never under CI). Every process
started here is stopped by its own process id.
"""

import argparse
import contextlib
import json
import os
import re
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clipboard_paste import Target  # noqa: E402
from atspi_session import accessible_env, complete_first_run, press  # noqa: E402
from e2e_support import (COMPANION_TITLE, MAIN_TITLE, TRANSCRIPTION_WAIT, WAIT, Failure, Program,  # noqa: E402
                         VirtualAudio, invoke_lines, ok_json, run_engine_desktop_test, run_tool, speak, tiny_model,
                         wait_until)

CANNED = "um hello world comma this is parlune"
CLEANED = "Hello world, this is parlune."
SPOKEN = "hello world, this is parlune"
BEFORE = "text the user had copied"
# The program's own size check expects a "tiny" model of at least three fifths of the catalogue's
# size; long spellings of the tokens it never says (900 bytes each, about 45 MB) reach it.
UNSAID_TOKEN_PADDING = 900
SHORTCUT = "ctrl+shift+space"  # the default dictation shortcut, CommandOrControl+Shift+Space


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--invoke", required=True)
    parser.add_argument("--target", required=True)
    parser.add_argument("--whisper-cli", default="")
    return parser.parse_args()



class FocusWatch:
    """Samples the active window in the background while the dictation runs; a focus theft lasting
    longer than a sample interval shows up as a foreign window id."""

    def __init__(self, desktop, expected):
        self.desktop, self.expected = desktop, expected
        self.foreign = []
        self.samples = 0
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._watch, daemon=True)

    def _watch(self):
        while not self.done.is_set():
            try:
                active = self.desktop.x(["xdotool", "getactivewindow"]).strip()
            except Failure:  # one slow sample on a loaded machine; the next one counts
                continue
            self.samples += 1
            if active != self.expected and active not in self.foreign:
                self.foreign.append(active)
            self.done.wait(0.25)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *_):
        self.done.set()
        self.thread.join()

    def check(self):
        if self.foreign:
            names = [self.desktop.x(["xdotool", "getwindowname", w]).strip() if w else "(none)" for w in self.foreign]
            raise Failure(f"the focus left the test's window during the dictation for {names}")
        if self.samples == 0:
            raise Failure("the focus was never sampled")


class Road:
    """One program run on one desktop: the model, the audio server, the target and the program."""

    def __init__(self, args, desktop, env):
        self.args, self.desktop, self.env = args, desktop, env
        self.home = env["HOME"]
        self.db = os.path.join(env["XDG_DATA_HOME"], "Parlune", "local.sqlite3")
        self.phrase = os.path.join(self.home, "phrase.wav")

    @contextlib.contextmanager
    def microphone(self):
        """The private sound server, this road's environment pointed at it, the phrase spoken to a file."""
        with VirtualAudio(self.home) as audio:
            for key in ("PULSE_SERVER", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"):
                self.env[key] = audio.env[key]
            speak(SPOKEN, os.path.join(self.home, "spoken.wav"), self.phrase, env=audio.env)
            yield audio

    def install_model(self):
        model, catalog = tiny_model(os.path.join(self.home, "model"), CANNED, UNSAID_TOKEN_PADDING)
        env = dict(self.env, PARLUNE_INVOKE_MODEL_CATALOG=catalog, PARLUNE_WHISPER_CLI=self.args.whisper_cli)
        imported, selected = invoke_lines(self.args.invoke, env, [
            "import_quiren_model " + json.dumps({"modelId": "tiny", "sourcePath": model}),
            "select_quiren_model " + json.dumps({"modelId": "tiny"}),
        ], timeout=180)
        if not ok_json(imported, "import")["ready"] or ok_json(selected, "select")["modelId"] != "tiny":
            raise Failure(f"the model was not installed: {imported} {selected}")

    SESSION_COLUMNS = "title, mode, language, privacy_mode, provider, word_count, raw_text, text"

    def sessions(self):
        if not os.path.exists(self.db):
            return []
        out = run_tool(["sqlite3", "-json", "-cmd", ".timeout 5000", self.db,
                        f"select {self.SESSION_COLUMNS} from sessions order by created_at"], env=self.env)
        return json.loads(out) if out.strip() else []

    def overlay_above(self, target_window):
        """Waits for the overlay to be mapped; it must lie above the test's window in the stacking order."""
        found = wait_until("the overlay to be mapped while recording",
                           lambda: self.desktop.windows(COMPANION_TITLE, visible_only=True))
        stacking = self.desktop.x(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
        ids = [int(x, 16) for x in re.findall(r"0x[0-9a-f]+", stacking)]
        overlay, target = int(found[0]), int(target_window)
        if overlay not in ids or target not in ids or ids.index(overlay) < ids.index(target):
            raise Failure(f"the overlay {overlay:#x} is not above the test's window {target:#x}: {stacking}")
        print("ok: while recording, the overlay is mapped above the test's window")

    def recording_streams(self, audio):
        out = run_tool(["pactl", "list", "short", "source-outputs"], env=audio.env)
        return len([line for line in out.splitlines() if line.strip()])

    def active_window_name(self):
        return self.desktop.x(["xdotool", "getactivewindow", "getwindowname"]).strip()

    def focus(self, target_window):
        """Brings the target to the front, as the user's click would; the main window may still be
        taking the focus as it finishes mapping, so the activation is repeated until it holds."""
        def active():
            if self.active_window_name() == "paste-target":
                return True
            self.desktop.x(["xdotool", "windowactivate", "--sync", target_window])
            return False
        wait_until("the target to have the focus", active, interval=0.5)
        time.sleep(1)
        if self.active_window_name() != "paste-target":
            raise Failure(f"the focus moved to {self.active_window_name()!r}")

    def press_until_recording(self, audio, baseline):
        """Presses the shortcut until the program opens the microphone; a press that arrives before
        the page has registered its shortcuts does nothing."""
        deadline = time.monotonic() + 3 * WAIT
        while time.monotonic() < deadline:
            pressed = time.monotonic()
            self.desktop.x(["xdotool", "key", SHORTCUT])
            try:
                wait_until("the microphone to open", lambda: self.recording_streams(audio) > baseline, timeout=8)
                return pressed
            except Failure:
                continue
        raise Failure("the dictation shortcut never started a recording")

    def dictate(self, audio, target, baseline, count_before, while_recording=lambda: None):
        """One dictation, from the first press to the saved session; `while_recording` runs once the
        microphone is open."""
        self.press_until_recording(audio, baseline)
        while_recording()
        subprocess.run(["paplay", "-d", "vsink", self.phrase], env=audio.env, check=True, timeout=60)
        time.sleep(0.5)  # the tail of the phrase still travels through the server
        if self.active_window_name() != "paste-target":
            raise Failure(f"the focus moved to {self.active_window_name()!r} while recording")
        self.desktop.x(["xdotool", "key", SHORTCUT])
        wait_until("the session in the history", lambda: len(self.sessions()) > count_before, timeout=TRANSCRIPTION_WAIT)


def run(args, desktop, env):
    road = Road(args, desktop, env)
    road.install_model()
    with road.microphone() as audio:
        target = Target(args.target, env, BEFORE)
        try:
            with accessible_env(dict(env, PARLUNE_WHISPER_CLI=args.whisper_cli)) as program_env, \
                    Program([args.program], program_env, "parlune") as program:
                wait_until("main to be visible", lambda: desktop.windows(MAIN_TITLE, visible_only=True))
                # The shortcuts are registered once the first run is done.
                complete_first_run(program_env)
                hide_overlay(desktop, program_env)
                target_window = desktop.windows("^paste-target$", visible_only=True)[0]
                road.focus(target_window)
                baseline = road.recording_streams(audio)
                with FocusWatch(desktop, target_window) as watch:
                    road.dictate(audio, target, baseline, 0, while_recording=lambda: road.overlay_above(target_window))
                    # The clipboard comes back only after the paste keystroke has been sent.
                    wait_until("the user's clipboard to come back", lambda: target.clipboard() == BEFORE)
                    pasted_with_overlay = bool(desktop.windows(COMPANION_TITLE, visible_only=True))
                watch.check()
                print("ok: the focus stayed on the test's window throughout the dictation")
                print("ok: the shortcut recorded, and the paste restored the user's earlier clipboard text")
                check_history(road.sessions(), 1)
                print("ok: the session is in the history database")
                if program.proc.poll() is not None:
                    raise Failure("the program ended during the dictation")
        finally:
            entry = target.entry()
            target.stop()
        if entry != CLEANED:
            raise Failure(f"text in the entry: got {entry!r}, wanted {CLEANED!r}")
        if not pasted_with_overlay:
            raise Failure("the overlay was gone by the time the paste arrived")
        print("ok: the focused entry holds the cleaned text, pasted while the overlay showed")


def hide_overlay(desktop, env):
    """Hides the overlay the program showed at start with its own Hide button (the only control of
    that name), which keeps it hidden until the next dictation."""
    overlay = wait_until("the overlay to be shown at start",
                         lambda: desktop.windows(COMPANION_TITLE, visible_only=True))[0]
    press(env, "Hide")
    wait_until("the overlay to hide", lambda: desktop.map_state(overlay) != "IsViewable")


def check_history(rows, expected):
    if len(rows) != expected:
        raise Failure(f"expected {expected} session(s), found {rows}")
    row = rows[0]
    wanted = {"mode": "message", "language": "en", "privacy_mode": "local-only", "provider": "local-whisper",
              "word_count": 5, "raw_text": CANNED, "text": CLEANED}
    got = {k: row[k] for k in wanted}
    if got != wanted or not re.fullmatch(r"Message .+", row["title"]):
        raise Failure(f"session row: {row}")


def main():
    args = arguments()
    return run_engine_desktop_test(args.whisper_cli, "parlune-dictation-", lambda desktop, env: run(args, desktop, env),
                                   tools=("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "espeak-ng", "sox",
                                          "paplay", "pactl", "sqlite3"))


if __name__ == "__main__":
    sys.exit(main())
