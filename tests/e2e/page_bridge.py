#!/usr/bin/env python3
"""Whole-program test of the page bridge in the real WebKit windows under Xvfb with openbox.

The pages run their checks (PARLUNE_PAGE_SELFTEST=1) and log them to the console, which the program
writes to standard output (PARLUNE_WEBVIEW_CONSOLE=1). Checked here:
  1. the page calls a native command and the shell's own operations; refused operations fail;
  2. an event sent by main reaches the companion, whose answer reaches main;
  3. a global shortcut registered by the page, pressed and released with xdotool, reaches the page as
     a press and a release;
  4. moving the main window reaches its page as a moved event.

Everything runs in a temporary HOME; every process started here is stopped by its process id.
"""

import argparse
import os
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import MAIN_TITLE, Failure, Program, on_private_desktop, wait_until  # noqa: E402

LINES = [
    ("a native command", r"parlune-selftest start_dictation ok session-\d+"),
    ("the application version", r"parlune-selftest app-version ok \d+\.\d+\.\d+"),
    ("closing a window refused", r"parlune-selftest window:close failed window:close not allowed for the window main\."),
    ("registering many shortcuts refused",
     r"parlune-selftest global_shortcut:register_all failed global_shortcut:register_all not allowed"),
    ("a page's event under the shell's names refused",
     r"parlune-selftest shell-event-forged failed Events named shell://global-shortcut are sent by the shell only\."),
    ("the monitors", r"parlune-selftest monitors ok [1-9]"),
    ("the companion's size set and read", r"parlune-selftest companion-size ok 240x100 shown 240x100"),
    ("the page's own cue file fetched", r"parlune-selftest cue-fetch ok \d{5,}"),
    ("main's event reaching the companion", r"parlune-selftest companion heard selftest-ping"),
    ("the companion's answer reaching main", r'parlune-selftest main heard selftest-pong \{"from":"companion"\}'),
    ("the shortcut registered", r"parlune-selftest shortcut-register ok true"),
]


def run(desktop, program_path, env):
    with Program([program_path], env, "parlune") as program:
        for what, pattern in LINES:
            program.wait_for_line(what, re.compile(pattern))
        print("ok: bridge calls, refused operations, window size, cue fetch and events between windows")

        wait_until("main to be visible", lambda: desktop.windows(MAIN_TITLE, visible_only=True))
        # The grab is on the root window: the key reaches the page whichever window has the focus.
        desktop.x(["xdotool", "key", "ctrl+shift+F8"])
        program.wait_for_line("the shortcut's press", re.compile(r"parlune-selftest shortcut CommandOrControl\+Shift\+F8 Pressed"))
        program.wait_for_line("the shortcut's release", re.compile(r"parlune-selftest shortcut CommandOrControl\+Shift\+F8 Released"))
        presses = [l for l in program.output() if "shortcut CommandOrControl+Shift+F8 Pressed" in l]
        if len(presses) != 1:
            raise Failure(f"expected one press, saw {len(presses)}")
        # Another key with the same letter but other modifiers is not the shortcut.
        desktop.x(["xdotool", "key", "shift+F8"])
        desktop.x(["xdotool", "key", "ctrl+shift+F8"])
        wait_until("the second press", lambda: len([l for l in program.output() if "F8 Pressed" in l]) == 2)
        print("ok: a global shortcut pressed with xdotool reaches the page as press and release")

        main = desktop.windows(MAIN_TITLE, visible_only=True)[0]
        desktop.x(["xdotool", "windowmove", "--sync", main, "333", "222"])
        program.wait_for_line("main's page hearing its window move", re.compile(r"parlune-selftest main moved \d+ \d+"))
        print("ok: moving the window reaches its page as a moved event")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    return on_private_desktop("parlune-e2e-", lambda desktop, env: run(desktop, args.program, env))


if __name__ == "__main__":
    sys.exit(main())
