#!/usr/bin/env python3
"""Whole-program test: the interface says what the engine status says. On a fresh home with the
engine program but no model, the companion during the setup wizard, then the workbench, the
companion and the tier cards show that setup is needed (nothing reads "ready" or "Active", and no
tier claims a speed it never measured);
after the canned tiny model is imported through the model manager, the workbench and the companion
read ready.

Runs parlune-loopback (the real program, its catalogue row for "small" taking the canned model's
digest) under Xvfb with openbox and xcompmgr; controls are pressed and texts read by accessible name
over AT-SPI on a private session bus. Every process started here is stopped by its process id.
"""

import argparse
import os
import shutil
import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_session import (SYSTEM_PYTHON, SessionBus, complete_first_run, driver, keys_to, press,  # noqa: E402
                           press_in, shown, shows_text, shows_text_in)
from e2e_support import MAIN_TITLE, Failure, catalog_row, on_private_desktop, run_main, start_loopback, wait_until  # noqa: E402
from make_tiny_model import write_tiny_model  # noqa: E402

COMPANION = "Parlune floating recording status"
SETUP = "Local setup needed"
TIER_CARDS = ("Fast tier — Quicker · may sacrifice quality", "Medium tier — Recommended",
              "Quality tier — Most accurate · may take longer")


def tier_card(env, name):
    """(pressed, the badges the card describes itself with)."""
    def state():
        found, out = driver(env, "state", name)
        return out if found else None
    pressed, _, described = wait_until(f"the tier card {name!r}", state).partition("\t")
    return pressed == "pressed", described


def companion_shows(env, part):
    wait_until(f"the companion to show {part!r}", lambda: shows_text_in(env, COMPANION, part))


def never_shown(env, *parts):
    claimed = [part for part in parts if shows_text(env, part)]
    if claimed:
        raise Failure(f"the page claims {claimed} while the engine status says setup is needed")


def run(desktop, env, args):
    root = os.path.dirname(env["HOME"])
    canned = os.path.join(root, "to import", "ggml-small.bin")
    os.makedirs(os.path.dirname(canned))
    write_tiny_model(canned, "ready to go")
    # Nothing answers on this port: no model can come from the network, only from the import.
    config = {"modelBaseUrl": "http://127.0.0.1:9/models/", "modelCatalog": [catalog_row(canned, "small")]}

    bus = SessionBus(env)
    try:
        env = dict(bus.env(env), PARLUNE_WHISPER_CLI=args.engine)
        with start_loopback(args.program, config, env, root):
            wait_until("main to be visible", lambda: desktop.windows(MAIN_TITLE, visible_only=True))
            companion_shows(env, SETUP)
            if shows_text_in(env, COMPANION, "Standing by"):
                raise Failure("during the setup wizard the companion stands by as if the engine were ready")
            print("ok: while the setup wizard runs the companion says that setup is needed")
            complete_first_run(env)

            shown(env, "Engine setup needed")
            shown(env, SETUP)
            companion_shows(env, SETUP)
            never_shown(env, "Halvane is ready", "Engine ready")
            if shows_text_in(env, COMPANION, "Standing by"):
                raise Failure("the companion stands by as if the engine were ready")
            print("ok: without a model the workbench and the companion say that setup is needed")

            press(env, "Open Engine settings")
            for name in TIER_CARDS:
                pressed, described = tier_card(env, name)
                if pressed or "Active" in described or "may be slow" in described or "not measured" not in described:
                    raise Failure(f"{name!r}: pressed {pressed}, badges {described!r} before any model or measurement")
            never_shown(env, "× realtime")
            print("ok: no tier card is active, and each says it was not measured instead of slow")

            keys_to(desktop, env, "Model file path", MAIN_TITLE, "type", "--delay", "20", canned)
            shown(env, canned)  # the page has taken every key
            press_in(env, "Model manager", "Import")
            shown(env, "Local model imported and selected.")
            pressed, described = tier_card(env, "Medium tier — Recommended")
            print(f"ok: after the import the Medium card reads {described!r} (pressed: {pressed})")
            press(env, "Dictation")
            shown(env, "Halvane is ready")
            shown(env, "Engine ready")
            companion_shows(env, "Standing by")
            if shows_text_in(env, COMPANION, SETUP):
                raise Failure("the companion still asks for setup after the import")
            print("ok: after the import the workbench and the companion read ready")
    finally:
        bus.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--engine", required=True)
    args = parser.parse_args()
    if not os.path.exists(SYSTEM_PYTHON) or not shutil.which("dbus-daemon"):
        raise Failure("dbus-daemon or the system Python is missing (scripts/install-deps.sh)")
    return on_private_desktop("parlune-engine-readiness-", lambda desktop, env: run(desktop, env, args))


if __name__ == "__main__":
    sys.exit(run_main(main))
