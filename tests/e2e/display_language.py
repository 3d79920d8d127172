#!/usr/bin/env python3
"""Whole-program test of the display language on a failed action: with Deutsch chosen in Settings ›
General, a dictation whose engine cannot start shows its banner in German; switching the display
language back to English rewrites that same banner in English.

Under a private Xvfb display with openbox, a private HOME, a private session bus (for AT-SPI) and a
private PulseAudio server whose null sink's monitor is the microphone. The tiny generated model is
installed through parlune-invoke, so the engine status is ready; the engine program is a stand-in
that fails as an engine missing a shared library does. Controls are pressed by accessible name, the
display language is chosen with the keys, as a user would. Every process started here is stopped by
its process id.
"""

import argparse
import os
import subprocess
import sys
import time
import types

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_session import SessionBus, complete_first_run, keys_to, press, shown  # noqa: E402
from dictation_shortcut import Road  # noqa: E402
from e2e_support import MAIN_TITLE, Failure, Program, desktop_env, on_private_desktop, run_main, wait_until  # noqa: E402

GERMAN = ("Die lokale Engine von Parlune konnte nicht starten, weil eine benötigte Datei fehlt. Installieren Sie "
          "Parlune erneut von der Parlune-Website und versuchen Sie es noch einmal.")
ENGLISH = ("Parlune's local engine could not start because a file it needs is missing. Reinstall Parlune from "
           "the Parlune website and try again.")
BROKEN_ENGINE = """#!/bin/sh
echo "whisper-cli: error while loading shared libraries: libwhisper.so.1: cannot open shared object file" >&2
exit 127
"""


def broken_engine(folder):
    path = os.path.join(folder, "whisper-cli")
    with open(path, "w") as f:
        f.write(BROKEN_ENGINE)
    os.chmod(path, 0o755)
    return path


def choose_display_language(desktop, env, names, *keys):
    """Settings › General and its display language list, by their names in the language shown; the
    keys go to the list, as a user's would."""
    section, field = names
    press(env, section)
    keys_to(desktop, env, field, MAIN_TITLE, *keys)


def failed_dictation(road, audio, env):
    """Starts a dictation with the workbench's button, speaks, stops it."""
    baseline = road.recording_streams(audio)
    press(env, "Start dictation")
    wait_until("the microphone to open", lambda: road.recording_streams(audio) > baseline)
    subprocess.run(["paplay", "-d", "vsink", road.phrase], env=audio.env, check=True, timeout=60)
    time.sleep(0.5)  # the tail of the phrase still travels through the server
    press(env, "Stop dictation")


def run(args, desktop, env):
    road = Road(types.SimpleNamespace(invoke=args.invoke, whisper_cli=broken_engine(env["HOME"])), desktop, env)
    road.install_model()
    bus = SessionBus(env)
    try:
        with road.microphone() as audio, \
                Program([args.program], dict(bus.env(env), PARLUNE_WHISPER_CLI=road.args.whisper_cli), "parlune"):
            env = bus.env(env)  # the road's environment, now with the sound server
            wait_until("main to be visible", lambda: desktop.windows(MAIN_TITLE, visible_only=True))
            complete_first_run(env)
            press(env, "Settings")
            choose_display_language(desktop, env, ("General", "Display language"), "type", "D")
            shown(env, "Anzeigesprache")
            press(env, "Diktat")
            failed_dictation(road, audio, env)
            shown(env, GERMAN, timeout=60)
            print("ok: under Deutsch the failed dictation's banner reads in German")

            press(env, "Einstellungen")
            choose_display_language(desktop, env, ("Allgemein", "Anzeigesprache"), "key", "Home")  # English is first
            shown(env, ENGLISH)
            print("ok: after switching back to English the same banner reads in English")
    finally:
        bus.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--invoke", required=True)
    args = parser.parse_args()
    return on_private_desktop("parlune-display-language-", lambda desktop, env: run(args, desktop, env),
                              tools=("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "espeak-ng", "sox", "paplay",
                                     "pactl", "dbus-daemon"),
                              make_env=desktop_env)


if __name__ == "__main__":
    sys.exit(run_main(main))
