#!/usr/bin/env python3
"""Whole-program test of the main window as assistive technology meets it: every view (the
workbench, History and Dictionary with entries in them, each section of Settings) is walked over
AT-SPI in the real window under Xvfb with openbox. In each view no two controls share a name (a
screen-reader user tells them apart by their names alone), nothing a user can operate is left
without a role, options are named by their titles with their lines as descriptions, and every
folded block is a button that opens when its accessible action is run and then says it is expanded.

Everything runs in a temporary HOME on a private session bus; every process started here is stopped
by its process id.
"""

import argparse
import collections
import json
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_session import SessionBus, complete_first_run, driver, press  # noqa: E402
from e2e_support import MAIN_TITLE, Failure, Program, invoke_lines, on_private_desktop, run_main, wait_until  # noqa: E402

MAIN = "Parlune"
SECTIONS = ["Engine", "General", "Hotkeys", "Companion", "Privacy"]


def session(sid, title, created_at):
    return {"id": sid, "title": title, "mode": "message", "language": "en", "privacyMode": "local-only",
            "provider": "local-whisper", "createdAt": created_at, "durationSeconds": 4, "wordCount": 2,
            "text": f"{title} text"}


def controls(env):
    ok, out = driver(env, "controls", MAIN)
    return [json.loads(line) for line in out.splitlines()] if ok else []


def walk(env, view):
    """The controls of the view now shown; fails on a shared name (within the view, or within one of
    its dialogs) or a control without a role."""
    shown = controls(env)
    names = collections.Counter((c["scope"], c["name"]) for c in shown if c["name"])
    shared = sorted(f"{scope} › {name}" if scope else name for (scope, name), n in names.items() if n > 1)
    if shared:
        raise Failure(f"{view}: controls share the names {shared}; all: {[(c['role'], c['name']) for c in shown]}")
    # (text-level elements such as strong are exposed without a role too, but have no name)
    roleless = [c for c in shown if c["role"] == "unknown" and c["name"]]
    if roleless:
        raise Failure(f"{view}: controls without a role: {roleless}")
    return shown


# Options named by their titles, their lines given as descriptions.
DESCRIBED = {
    "Dictation": [("Halvane", "Audio stays here"), ("Nimbra", "Uploads for speed")],
    "Settings › Engine": [("Local", "Local keeps audio on this device.")],
    "Settings › General": [("Midnight", "Original dark interface for low-light work.")],
}


def check_descriptions(view, shown):
    for name, description in DESCRIBED.get(view, []):
        if not any(c["name"] == name and c["description"] == description for c in shown):
            raise Failure(f"{view}: no control named {name!r} described as {description!r}: "
                          f"{[(c['name'], c['description']) for c in shown if c['description']]}")


def open_disclosures(env, view, shown):
    """Runs the action of every folded block shown and checks that it opened."""
    folded = [c["name"] for c in shown if c["expandable"] and not c["expanded"] and c["role"] == "push button"]
    for name in folded:
        press(env, name)
        wait_until(f"{view}: {name!r} to open by its action",
                   lambda: any(c["name"] == name and c["expanded"] for c in controls(env)))
    return folded


def run(desktop, env, program_path, invoke):
    lines = ["init_history_store"] + ["save_session " + json.dumps({"session": s}) for s in (
        session("session_a", "First note", "2026-03-01T09:00:00.000Z"),
        session("session_b", "Second note", "2026-03-02T09:00:00.000Z"))]
    if any(not a.startswith("ok") for a in invoke_lines(invoke, env, lines)):
        raise Failure("preparing the history store failed")
    bus = SessionBus(env)
    try:
        env = bus.env(env)
        with Program([program_path], env, "parlune"):
            wait_until("main to be visible", lambda: desktop.windows(MAIN_TITLE, visible_only=True))
            complete_first_run(env)
            opened = []
            for view in ("Dictation", "History", "Dictionary"):
                press(env, view)
                shown = walk(env, view)
                check_descriptions(view, shown)
                opened += open_disclosures(env, view, shown)
                walk(env, view)
                print(f"ok: {view}: {len(shown)} controls, each named apart")
            press(env, "Settings")
            for section in SECTIONS:
                press(env, section)
                shown = walk(env, f"Settings › {section}")
                check_descriptions(f"Settings › {section}", shown)
                opened += open_disclosures(env, f"Settings › {section}", shown)
                walk(env, f"Settings › {section}")
                print(f"ok: Settings › {section}: controls named apart")
            print(f"ok: the folded blocks open by their accessible action: {opened}")
    finally:
        bus.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--invoke", required=True)
    args = parser.parse_args()
    return on_private_desktop("parlune-accessible-views-",
                              lambda desktop, env: run(desktop, env, args.program, args.invoke))


if __name__ == "__main__":
    sys.exit(run_main(main))
