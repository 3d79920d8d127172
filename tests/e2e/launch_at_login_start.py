#!/usr/bin/env python3
"""Whole-program test of a pending start-at-login choice under Xvfb with openbox.

The choice is only stored while the setup runs; the main page carries it out at the next start of a
completed setup. Checked:
  1. a first start with nothing pending writes no autostart entry;
  2. a start with the setup completed and the choice pending writes the autostart entry (starting
     this program hidden) and clears the pending flag in the stored settings;
  3. with the flag cleared, removing the entry and starting again leaves it removed.

The settings are written into the web view's storage between runs, as the page keeps them.
Everything runs in a temporary HOME; every process started here is stopped by its process id.
"""

import argparse
import os
import re
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import Failure, Program, on_private_desktop, private_env, wait_until  # noqa: E402
from page_storage import read_settings, storage_files, write_settings  # noqa: E402


def start_hidden(program_path, env):
    return Program([program_path, "--autostart"], env, "parlune")


def settled_run(program_path, env, what, done):
    """One start that waits until done() holds, then a little longer for the page's settings write."""
    with start_hidden(program_path, env) as program:
        program.wait_for_line("the pages' checks", re.compile(r"parlune-selftest "))
        wait_until(what, done, timeout=60)
        time.sleep(2)


def run(args, env):
    entry = os.path.join(env["XDG_CONFIG_HOME"], "autostart", "parlune.desktop")
    settled_run(args.program, env, "the settings to be stored", lambda: storage_files(env))
    if os.path.exists(entry):
        raise Failure("a start with nothing pending wrote an autostart entry")
    print("ok: nothing pending, no autostart entry")

    write_settings(env, {"onboardingCompleted": True, "launchAtLoginPending": True})
    settled_run(args.program, env, "the autostart entry", lambda: os.path.exists(entry))
    with open(entry, encoding="utf-8") as f:
        text = f.read()
    if "--autostart" not in text or os.path.realpath(args.program) not in text:
        raise Failure(f"the autostart entry does not start this program hidden:\n{text}")
    pending = read_settings(env).get("launchAtLoginPending")
    if pending is not False:
        raise Failure(f"the pending flag is {pending!r} after the system took the choice")
    print("ok: a pending choice is carried out at start and then cleared")

    os.remove(entry)
    settled_run(args.program, env, "the settings to be read", lambda: True)
    if os.path.exists(entry):
        raise Failure("a cleared choice was carried out again")
    print("ok: a cleared choice is not repeated")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    return on_private_desktop("parlune-login-", lambda desktop, env: run(args, env), make_env=private_env)


if __name__ == "__main__":
    sys.exit(main())
