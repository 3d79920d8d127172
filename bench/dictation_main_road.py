#!/usr/bin/env python3
"""Benchmark of the main road's own cost: from the second press of the dictation shortcut to the text
in the focused application, minus the engine's own run on the same audio with the same model.

    bench/dictation_main_road.py --program build/parlune --invoke build/parlune-invoke \
        --target build/paste-target --whisper-cli "$(cat build/whisper-cli-path)" [--runs 10]

The setting is the whole-program test's (tests/e2e/dictation_shortcut.py): private Xvfb desktop,
private PulseAudio microphone, the canned tiny model, the real engine, a GTK entry with the focus.
The page's check switch is on, so it logs the time of each step of a stop; the press is taken on
this side, on the same clock (Unix time), just before the key events go to the X server through
XTest from this process (starting an xdotool process for it would add its own 20-odd ms to the
first step). The engine's own run is the time the program reports for it on the recorded audio
(the page marks when it began); for reference, the engine program also runs once directly on the
spoken phrase after each dictation. Prints the median of each step, of the total and of the
engine's direct run, and the median of each dictation's total minus the engine's run in it.
"""

import argparse
import ctypes
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from atspi_session import accessible_env, complete_first_run  # noqa: E402
from clipboard_paste import Target  # noqa: E402
from dictation_shortcut import BEFORE, CLEANED, Road  # noqa: E402
from e2e_support import MAIN_TITLE, Program, desktop_env, on_private_desktop, wait_until  # noqa: E402

MARK = re.compile(r"parlune-selftest mark (\S+) (\d+(?:\.\d+)?)")
STEPS = [
    ("key to page", "press", "stop-requested"),
    ("stop and finish, transfer to the page", "stop-requested", "recording-stopped"),
    ("request prepared", "recording-stopped", "request-sent"),
    ("request, to the engine's start", "request-sent", "engine-started"),
    ("engine run on the recorded audio", "engine-started", "request-answered"),
    ("cleanup", "request-answered", "transcribed"),
    ("paint wait", "transcribed", "painted"),
    ("paste", "painted", "pasted"),
]


class XTestKeys:
    """Presses and releases a chord of keys (X keysym names) as one burst of XTest events."""

    def __init__(self, display_name):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display_name}")

    def chord(self, keysyms):
        codes = [self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(k.encode())) for k in keysyms]
        if not all(codes):
            raise RuntimeError(f"no key codes for {keysyms}")
        pressed = time.time()
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XFlush(self.display)
        return pressed

    def close(self):
        self.x11.XCloseDisplay(self.display)


SHORTCUT_KEYSYMS = ["Control_L", "Shift_L", "space"]  # the dictation test's SHORTCUT, as X keysym names


def marks_since(program, start_line):
    found = {}
    for line in program.output()[start_line:]:
        match = MARK.search(line)
        if match:
            found[match.group(1)] = float(match.group(2)) / 1000.0
    return found


def engine_runs(whisper_cli, model, wav, runs):
    """The engine on the phrase, with the arguments the program gives it for the default profile."""
    times = []
    with tempfile.TemporaryDirectory() as out:
        for _ in range(runs):
            started = time.monotonic()
            subprocess.run([whisper_cli, "-m", model, "-f", wav, "-l", "auto", "-otxt", "-of", os.path.join(out, "t"),
                            "-np", "-nt", "--temperature", "0", "--suppress-nst", "-bo", "3", "-bs", "3", "-mc",
                            "160", "-sow", "-ml", "80"], check=True, capture_output=True, timeout=120)
            times.append(time.monotonic() - started)
    return times


def bench(args, desktop, env):
    env["PARLUNE_PAGE_SELFTEST"] = "1"  # the page logs its step marks
    road = Road(args, desktop, env)
    road.install_model()
    model = os.path.join(env["XDG_DATA_HOME"], "Parlune", "quiren", "models", "ggml-tiny.bin")
    with road.microphone() as audio:
        target = Target(args.target, env, BEFORE)
        rows = []
        try:
            with accessible_env(dict(env, PARLUNE_WHISPER_CLI=args.whisper_cli)) as program_env, \
                    Program([args.program], program_env, "parlune") as program:
                wait_until("main to be visible", lambda: desktop.windows(MAIN_TITLE, visible_only=True))
                wait_until("the page checks to finish", lambda: any("parlune-selftest done" in l for l in program.output()))
                complete_first_run(program_env)  # the shortcuts are registered once the first run is done
                road.focus(desktop.windows("^paste-target$", visible_only=True)[0])
                baseline = road.recording_streams(audio)
                keys = XTestKeys(desktop.env["DISPLAY"])
                for run in range(args.runs + 1):  # the first one warms up
                    count = len(road.sessions())
                    road.press_until_recording(audio, baseline)
                    subprocess.run(["paplay", "-d", "vsink", road.phrase], env=audio.env, check=True, timeout=60)
                    time.sleep(0.5)
                    start_line = len(program.output())
                    press = keys.chord(SHORTCUT_KEYSYMS)
                    wait_until("the pasted text", lambda: target.clipboard() == CLEANED, interval=0.05)
                    wait_until("the session", lambda: len(road.sessions()) > count)
                    wait_until("the user's clipboard back", lambda: target.clipboard() == BEFORE)
                    marks = marks_since(program, start_line)
                    marks["press"] = press
                    if run > 0:
                        # For reference: the engine alone right after, under the same load.
                        marks["engine"] = engine_runs(args.whisper_cli, model, road.phrase, 1)[0]
                        rows.append(marks)
                keys.close()
        finally:
            entry = target.entry()
            target.stop()
    if entry != CLEANED * (args.runs + 1):
        raise RuntimeError(f"entry: {entry!r}")
    report(rows)


def report(rows):
    ms = lambda seconds: f"{seconds * 1000:8.1f} ms"
    print(f"dictations measured: {len(rows)} (median of each)")
    for name, a, b in STEPS:
        print(f"  {name:42s}{ms(statistics.median(r[b] - r[a] for r in rows))}")
    total = statistics.median(r["pasted"] - r["press"] for r in rows)
    print(f"  {'second press to paste, total':42s}{ms(total)}")
    print(f"  {'engine run on the spoken phrase (direct)':42s}{ms(statistics.median(r['engine'] for r in rows))}")
    overhead = statistics.median(r["pasted"] - r["press"] - (r["request-answered"] - r["engine-started"]) for r in rows)
    print(f"  {'main road overhead (total - engine)':42s}{ms(overhead)}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--invoke", required=True)
    parser.add_argument("--target", required=True)
    parser.add_argument("--whisper-cli", required=True)
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()
    return on_private_desktop("parlune-road-bench-", lambda desktop, env: bench(args, desktop, env),
                              make_env=desktop_env)


if __name__ == "__main__":
    sys.exit(main())
