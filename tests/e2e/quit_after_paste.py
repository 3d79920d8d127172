#!/usr/bin/env python3
"""Whole-program test: quitting within the two seconds after a paste, over text the user had copied
inside the program's own page.

The real program (parlune-loopback, whose "quit" line on standard input is the tray's quit item)
runs under a private Xvfb with openbox and a minimal clipboard manager, its pages in self-test
mode. As in own_clipboard.py, the test copies the page's text with Ctrl+A and Ctrl+C (the program's
own window then owns the clipboard) and presses the shortcut, on which the page pastes. As soon as
the paste has answered, while its clipboard restore still waits, the program is quit; in a second
run the user first copies a new text inside the page (the page's window owns the clipboard again
when the quit comes). Checked, each time:
  1. the process is gone within QUIT_BOUND seconds, with exit code 0;
  2. the clipboard the program handed to the clipboard manager as it ended holds what the user
     copied last, never the pasted text: the pending restore was carried out at the quit (first
     run), or found the user's new copy and left it (second run).
The time from the quit to the end is printed; the bound is generous on purpose (a loaded 2-core
machine), since what it tells apart is "gone at once" from "waits for reads nobody answers".

Everything runs in a temporary HOME; every process started here is stopped by its process id.
"""

import argparse
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import MAIN_TITLE, Failure, Program, on_private_desktop, start_loopback, wait_until  # noqa: E402
from own_clipboard import COPIED, clipboard_holds  # noqa: E402

QUIT_BOUND = 5.0  # seconds; measured well under one second on an idle machine
PASTED = "dictated words"  # what the page pastes into its own field
AGAIN = " and more"


def quit_after_paste(desktop, program_path, invoke, keeper_path, env, copy_again):
    """One run; copy_again: the user copies a new text inside the page after the paste."""
    with Program([keeper_path], env, "clipboard-keeper") as keeper:
        keeper.wait_for_line("the clipboard manager to run", re.compile(r"^ready$"))
        folder = os.path.join(env["HOME"], "loopback")
        with start_loopback(program_path, {}, env, folder, stdin=subprocess.PIPE) as program:
            program.wait_for_line("the check to be armed", re.compile(r"parlune-selftest own-clipboard armed"))
            program.wait_for_line("the page's checks to end", re.compile(r"parlune-selftest done$"))
            main = wait_until("main to be visible", lambda: desktop.windows(MAIN_TITLE, visible_only=True))[0]
            desktop.x(["xdotool", "windowactivate", "--sync", main])
            desktop.x(["xdotool", "key", "--clearmodifiers", "ctrl+a", "ctrl+c"])
            wait_until("the page's copy to own the clipboard", lambda: clipboard_holds(invoke, env, COPIED))
            desktop.x(["xdotool", "key", "ctrl+shift+F7"])
            program.wait_for_line("the paste's answer", re.compile(r"parlune-selftest own-clipboard-paste ok"))
            wanted = COPIED
            if copy_again:
                desktop.x(["xdotool", "key", "--clearmodifiers", "End"])
                desktop.x(["xdotool", "type", AGAIN])
                desktop.x(["xdotool", "key", "--clearmodifiers", "ctrl+a", "ctrl+c"])
                wanted = PASTED + AGAIN
                wait_until("the page's new copy to own the clipboard", lambda: clipboard_holds(invoke, env, wanted))

            elapsed = program.quit_within(QUIT_BOUND)
            if any("own-clipboard-after" in line for line in program.output()):
                raise Failure("the quit came after the restore's two seconds; the test proves nothing")
        what = "a new copy in the page" if copy_again else "the paste"
        print(f"ok: quit within the restore's wait after {what}: gone after {elapsed:.3f} s")

        # The keeper ends once it has kept the clipboard, so its line is waited for, not its life.
        line = wait_until("the clipboard to be handed over",
                          lambda: next((line for line in keeper.output() if line.startswith("kept ")), None))
        if line != f"kept {wanted}":
            raise Failure(f"the clipboard manager kept {line[5:]!r}, not {wanted!r}, what the user copied last")
        print(f"ok: the clipboard left behind holds {wanted!r}, what the user copied last")


def run(desktop, program_path, invoke, keeper_path, env):
    quit_after_paste(desktop, program_path, invoke, keeper_path, env, copy_again=False)
    quit_after_paste(desktop, program_path, invoke, keeper_path, env, copy_again=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--invoke", required=True)
    parser.add_argument("--keeper", required=True)
    args = parser.parse_args()
    return on_private_desktop("parlune-e2e-quit-after-paste-",
                              lambda desktop, env: run(desktop, args.program, args.invoke, args.keeper, env))


if __name__ == "__main__":
    sys.exit(main())
