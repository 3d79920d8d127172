#!/usr/bin/env python3
"""A first start, whole: the setup wizard in the real window goes from the engine choice to the
ready summary with the real hardware scan, a real download of the recommended model from the
test's own loopback server, and the real calibration with the engine program; the shortcut test
then records a spoken phrase from the private microphone and transcribes it on the device; the
launch-at-login and statistics answers finish the wizard, and the shell follows.

The program is parlune-loopback (the real program whose model source and catalogue row come from
the test's configuration file). The "model" is the tiny generated one that always says CANNED,
served under the file name of whichever model the scan recommends on this machine. Controls are
pressed and texts read by accessible name over AT-SPI; the shortcut is pressed with xdotool and the
phrase (espeak-ng) played into the private PulseAudio server's sink, whose monitor is the default
microphone.

Exits 77 (skipped) only when the engine program was not built (never under CI). Every process
started here is stopped by its own process id.
"""

import argparse
import http.server
import os
import re
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_session import accessible_env, count, press, shows_text  # noqa: E402
from e2e_support import (MAIN_TITLE, WAIT, Failure, VirtualAudio, catalog_row, invoke_lines, ok_json,  # noqa: E402
                         run_engine_desktop_test, run_tool, speak, start_loopback, wait_until)
from make_tiny_model import write_tiny_model  # noqa: E402

CANNED = "um hello world comma this is parlune"
CLEANED = "Hello world, this is parlune."
SPOKEN = "hello world, this is parlune"
SHORTCUT = "ctrl+shift+space"  # the default dictation shortcut, CommandOrControl+Shift+Space
SETUP_WAIT = 180  # seconds for the download and the calibration on a loaded 2-core machine


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--invoke", required=True)
    parser.add_argument("--whisper-cli", default="")
    return parser.parse_args()


class ModelServer:
    """Serves one file at /models/NAME on loopback (whole, or from a Range start) and records the
    paths asked for."""

    def __init__(self, name, data):
        self.paths = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802 (the server's naming)
                owner.paths.append(self.path)
                if self.path != "/models/" + name:
                    self.send_error(404)
                    return
                start = 0
                match = re.fullmatch(r"bytes=(\d+)-", self.headers.get("Range", ""))
                if match and int(match.group(1)) < len(data):
                    start = int(match.group(1))
                    self.send_response(206)
                    self.send_header("Content-Range", f"bytes {start}-{len(data) - 1}/{len(data)}")
                else:
                    self.send_response(200)
                self.send_header("Content-Length", str(len(data) - start))
                self.end_headers()
                self.wfile.write(data[start:])

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}/models/"

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def scan(args, env):
    """The hardware profile the program's own probe gives on this machine."""
    (line,) = invoke_lines(args.invoke, env, ["hardware_profile {}"])
    return ok_json(line, "hardware_profile")


def wait_text(env, text, timeout=WAIT):
    wait_until(f"the text {text!r}", lambda: shows_text(env, text), timeout=timeout)


def recording_streams(audio):
    out = run_tool(["pactl", "list", "short", "source-outputs"], env=audio.env)
    return len([line for line in out.splitlines() if line.strip()])


def start_test_recording(desktop, env, audio):
    """Starts the wizard's shortcut test and presses the shortcut until the microphone opens. A press
    is made only while the test says it waits for one (so a second press never stops a recording
    that is still opening); a test that gave up (8 s without a press, which a loaded machine may
    reach while the page is read) is started again."""
    baseline = recording_streams(audio)
    for _ in range(4):
        press(env, "Test hotkey")
        deadline = time.monotonic() + 2 * WAIT
        while time.monotonic() < deadline:
            if recording_streams(audio) > baseline:
                return
            if shows_text(env, "Parlune did not react"):
                break
            if shows_text(env, "Press Ctrl+Shift+Space to start"):
                desktop.x(["xdotool", "key", SHORTCUT])
                try:
                    wait_until("the microphone to open", lambda: recording_streams(audio) > baseline, timeout=10)
                    return
                except Failure:
                    continue
            time.sleep(0.2)
    raise Failure("the shortcut test never opened the microphone")


def shortcut_test(desktop, env, audio, phrase):
    start_test_recording(desktop, env, audio)
    subprocess.run(["paplay", "-d", "vsink", phrase], env=audio.env, check=True, timeout=60)
    time.sleep(0.5)  # the tail of the phrase still travels through the server
    desktop.x(["xdotool", "key", SHORTCUT])
    wait_text(env, "Your hotkey works and Local recognized your words", timeout=120)


def run(args, desktop, env):
    home = env["HOME"]
    model = os.path.join(home, "tiny.bin")
    write_tiny_model(model, CANNED)
    with open(model, "rb") as f:
        data = f.read()
    profile = scan(args, env)
    recommended = profile["recommendedModelId"]
    server = ModelServer(f"ggml-{recommended}.bin", data)
    try:
        config = {"modelBaseUrl": server.base, "modelCatalog": [catalog_row(model, recommended)]}
        with VirtualAudio(home) as audio:
            for key in ("PULSE_SERVER", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"):
                env[key] = audio.env[key]
            phrase = os.path.join(home, "phrase.wav")
            speak(SPOKEN, os.path.join(home, "spoken.wav"), phrase, env=audio.env)
            with accessible_env(dict(env, PARLUNE_WHISPER_CLI=args.whisper_cli)) as program_env, \
                    start_loopback(args.program, config, program_env, home):
                wait_until("main to be visible at a first start", lambda: desktop.windows(MAIN_TITLE, visible_only=True))
                walk_wizard(desktop, program_env, audio, phrase, profile, recommended)
        if f"/models/ggml-{recommended}.bin" not in server.paths:
            raise Failure(f"the model was not fetched from the loopback server: {server.paths}")
    finally:
        server.stop()


def walk_wizard(desktop, env, audio, phrase, profile, recommended):
    press(env, "Set up Local")
    wait_text(env, f"CPU · {profile['cpuCores']} cores")
    press(env, "Continue →")
    wait_text(env, "Recommended: ")
    press(env, "Download & set up")
    wait_until("the ready summary", lambda: shows_text(env, "Your computer can run") or shows_text(env, "Your recommended "),
               timeout=SETUP_WAIT)
    print(f"ok: the scan, the download of {recommended} and the calibration reach the ready step")

    press(env, "Continue →")
    wait_text(env, "Set your dictation hotkey")
    shortcut_test(desktop, env, audio, phrase)
    wait_text(env, CLEANED)
    print("ok: the shortcut test recorded the spoken phrase and transcribed it on the device")

    press(env, "Continue →")
    press(env, "Not now")
    press(env, "Don't share")
    wait_until("the shell", lambda: count(env, "Skip setup") == 0 and count(env, "History") > 0)
    print("ok: the wizard finishes and the shell follows")


def main():
    args = arguments()
    return run_engine_desktop_test(args.whisper_cli, "parlune-first-run-", lambda desktop, env: run(args, desktop, env),
                                   tools=("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "espeak-ng", "sox",
                                          "paplay", "pactl", "dbus-daemon"))


if __name__ == "__main__":
    sys.exit(main())
