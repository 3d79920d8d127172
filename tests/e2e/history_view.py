#!/usr/bin/env python3
"""Whole-program test of the history view in the real window under Xvfb with openbox: sessions
saved into the native history store with parlune-invoke show in the view; deleting one removes
its row from the SQLite file; exporting one writes the Markdown file into the test's own download
folder (named in user-dirs.dirs) beside an older file of that name, which stays.

Controls are pressed by accessible name over AT-SPI (atspi_driver.py, run by the system's Python
on a private session bus). Everything runs in a temporary HOME; every process started here is
stopped by its process id.
"""

import argparse
import json
import os
import re
import shutil
import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_session import SYSTEM_PYTHON, SessionBus, complete_first_run, count, driver, press  # noqa: E402
from e2e_support import MAIN_TITLE, Failure, Program, invoke_lines, on_private_desktop, run_main, run_tool, wait_until  # noqa: E402


def session(sid, title, text, created_at):
    return {"id": sid, "title": title, "mode": "message", "language": "en", "privacyMode": "local-only",
            "provider": "local-whisper", "createdAt": created_at, "durationSeconds": 4, "wordCount": 3,
            "text": text}


SESSIONS = [
    session("session_a", "First note", "Budget for March", "2026-03-01T09:00:00.000Z"),
    session("session_b", "Second note", "Call the plumber\non Monday", "2026-03-02T09:00:00.000Z"),
    session("session_c", "Third note", "Ship it today", "2026-03-03T09:00:00.000Z"),
]


def markdown(s):
    return "\n".join([f"# {s['title']}", "", f"- Created: {s['createdAt']}", f"- Mode: {s['mode']}",
                      f"- Language: {s['language']}", f"- Privacy: {s['privacyMode']}",
                      f"- Provider: {s['provider']}", "", "## Transcript", "", s["text"]])


def run(desktop, env, program_path, invoke, sqlite3):
    db = os.path.join(env["XDG_DATA_HOME"], "Parlune", "local.sqlite3")
    lines = ["init_history_store"] + ["save_session " + json.dumps({"session": s}) for s in SESSIONS]
    answers = invoke_lines(invoke, env, lines)
    if any(not a.startswith("ok") for a in answers):
        raise Failure(f"preparing the store: {answers}")

    downloads = os.path.join(env["HOME"], "Private Downloads")
    with open(os.path.join(env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOWNLOAD_DIR="$HOME/Private Downloads"\n')
    os.makedirs(downloads)
    with open(os.path.join(downloads, "session_b.md"), "w") as f:
        f.write("an older file")

    bus = SessionBus(env)
    try:
        env = bus.env(env)
        with Program([program_path], env, "parlune") as program:
            wait_until("main to be visible", lambda: desktop.windows(MAIN_TITLE, visible_only=True))
            complete_first_run(env)
            press(env, "History")
            wait_until("three sessions in the view",
                       lambda: all(count(env, f"Delete message: {s['title']}") == 1 for s in SESSIONS))
            print("ok: sessions of the native store show in the history view")

            # Newest first: the entries are Third, Second, First.
            press(env, "Export markdown: Second note")
            exported = os.path.join(downloads, "session_b (1).md")
            try:
                wait_until("the exported file", lambda: os.path.isfile(exported) and os.path.getsize(exported) > 0)
            except Failure:
                raise Failure(f"no export in {downloads}: {sorted(os.listdir(downloads))}")
            with open(exported, encoding="utf-8") as f:
                text = f.read()
            if text != markdown(SESSIONS[1]):
                raise Failure(f"exported text: {text!r}")
            with open(os.path.join(downloads, "session_b.md")) as f:
                if f.read() != "an older file":
                    raise Failure("the older file was overwritten")
            wait_until("the saved notice", lambda: driver(env, "text", f"Saved to {exported}.")[0])
            print("ok: an export lands in the download folder under a new name, and the page says where")

            press(env, "Delete message: Third note")
            wait_until("the row to leave the database",
                       lambda: run_tool([sqlite3, db, "select id from sessions order by created_at"]).split()
                       == ["session_a", "session_b"])
            wait_until("two sessions in the view", lambda: count(env, "Delete message: Third note") == 0
                       and count(env, "Delete message: First note") == 1)
            print("ok: delete removes the session from the SQLite file and the view")
    finally:
        bus.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--invoke", required=True)
    args = parser.parse_args()
    sqlite3 = shutil.which("sqlite3")
    if not sqlite3 or not os.path.exists(SYSTEM_PYTHON) or not shutil.which("dbus-daemon"):
        raise Failure("sqlite3, dbus-daemon or the system Python is missing (scripts/install-deps.sh)")
    return on_private_desktop("parlune-history-view-",
                              lambda desktop, env: run(desktop, env, args.program, args.invoke, sqlite3))


if __name__ == "__main__":
    sys.exit(run_main(main))
