#!/usr/bin/env python3
"""Whole-program test: pasting over text the user copied inside the program's own page.

The real program runs under a private Xvfb with openbox, its pages in self-test mode. The main page
puts a text in a focused field; the test selects and copies it with Ctrl+A and Ctrl+C (the program's
own window now owns the clipboard) and presses the shortcut the page registered, on which the page
calls clipboard_marker and paste_text. Checked:
  1. paste_text pastes: its answer is a keystroke paste, and the text lands in the focused field;
  2. the text the page had copied is back on the clipboard once the restore has run, which needs the
     clipboard to have been read from the program's own window while a command waited for it.
The time paste_text took, as the page measured it, is printed.

Everything runs in a temporary HOME; every process started here is stopped by its process id.
"""

import argparse
import os
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import MAIN_TITLE, Failure, Program, invoke_lines, on_private_desktop, wait_until  # noqa: E402
from clipboard_paste import text_marker  # noqa: E402

COPIED = "copied inside the page"
PASTED = "dictated words"


def line_after(program, prefix):
    for line in program.output():
        at = line.find(prefix)
        if at >= 0:
            return line[at + len(prefix):]
    return None


def clipboard_holds(invoke, env, text):
    wanted = text_marker(text)
    answer = invoke_lines(invoke, env, ["clipboard_marker {}"])[0]
    return answer == f'ok {{"kind":"text","signature":"{wanted["signature"]}"}}'


def run(desktop, program_path, invoke, env):
    with Program([program_path], env, "parlune") as program:
        program.wait_for_line("the check to be armed", re.compile(r"parlune-selftest own-clipboard armed"))
        program.wait_for_line("the page's checks to end", re.compile(r"parlune-selftest done$"))
        main = wait_until("main to be visible", lambda: desktop.windows(MAIN_TITLE, visible_only=True))[0]
        desktop.x(["xdotool", "windowactivate", "--sync", main])
        desktop.x(["xdotool", "key", "--clearmodifiers", "ctrl+a", "ctrl+c"])
        # The shortcut arrives on the hot-key connection, which can overtake the page's own handling
        # of Ctrl+C; a marker taken before the copy would rightly leave the clipboard alone.
        wait_until("the page's copy to own the clipboard", lambda: clipboard_holds(invoke, env, COPIED))
        desktop.x(["xdotool", "key", "ctrl+shift+F7"])

        program.wait_for_line("the paste's answer", re.compile(r"parlune-selftest own-clipboard-paste "))
        answer = line_after(program, "parlune-selftest own-clipboard-paste ")
        match = re.fullmatch(r"ok (\{.*\}) (\d+)", answer)
        if not match or match.group(1) != '{"pasted":true,"copied":true,"method":"windows-sendinput"}':
            raise Failure(f"paste_text answered {answer!r}")
        print(f"ok: paste_text over the page's own clipboard answered after {match.group(2)} ms")

        program.wait_for_line("the field's text", re.compile(r"parlune-selftest own-clipboard-field "))
        field = line_after(program, "parlune-selftest own-clipboard-field ")
        if field != f'"{PASTED}"':
            raise Failure(f"the field holds {field}, not the pasted text")
        print("ok: the text was pasted into the page's field")

        program.wait_for_line("the clipboard after the restore", re.compile(r"parlune-selftest own-clipboard-after "))
        after = line_after(program, "parlune-selftest own-clipboard-after ")
        wanted = text_marker(COPIED)
        if after != f'ok {{"kind":"text","signature":"{wanted["signature"]}"}}':
            raise Failure(f"the clipboard afterwards is {after}, not the text the page had copied")
        print("ok: the page's copied text is back on the clipboard after the restore")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--invoke", required=True)
    args = parser.parse_args()
    return on_private_desktop("parlune-e2e-own-clipboard-",
                              lambda desktop, env: run(desktop, args.program, args.invoke, env))


if __name__ == "__main__":
    sys.exit(main())
