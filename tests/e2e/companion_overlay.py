#!/usr/bin/env python3
"""Whole-program test of the companion overlay under Xvfb with openbox and the xcompmgr compositor.

A GTK window of the test's own (paste-target) holds the keyboard focus. Parlune starts hidden
(--autostart), with settings that ask for the pet; the main page shows the overlay through its own
path. Checked:
  1. the overlay is mapped, kept above the test's window, on every workspace, out of the task bar and
     pager, as a utility window that does not take input focus;
  2. a click on a transparent corner of the overlay reaches the entry below it, and the focus stays
     with the entry throughout (typed text lands there);
  3. a drag of the avatar moves the window; dropped near the left edge it snaps flush to it;
  4. the long-press menu's "Hide companion" hides it;
  5. started with the companion switched off, the overlay stays unmapped.

The settings are written into the web view's storage between runs, as the page keeps them.
Everything runs in a temporary HOME; every process started here is stopped by its process id.
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (COMPANION_TITLE, DESKTOP_TOOLS, Failure, Program,  # noqa: E402
                         on_private_desktop, private_env, stop_process, wait_until)
from page_storage import storage_files, write_settings  # noqa: E402


def overlay_env(root):
    env = private_env(root)
    env.pop("PARLUNE_PAGE_SELFTEST", None)  # the page checks show and hide the companion themselves
    return env


def geometry(desktop, window):
    info = desktop.x(["xwininfo", "-id", window])
    grab = lambda name: int(re.search(name + r":\s*(-?\d+)", info).group(1))  # noqa: E731
    return grab("Absolute upper-left X"), grab("Absolute upper-left Y"), grab("Width"), grab("Height")


def net_wm_state(desktop, window):
    return desktop.x(["xprop", "-id", window, "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE", "WM_HINTS", "_NET_WM_DESKTOP"])


def start_parlune(program_path, env):
    return Program([program_path, "--autostart"], env, "parlune")


def visible_overlay(desktop):
    found = wait_until("the overlay to be mapped", lambda: desktop.windows(COMPANION_TITLE, visible_only=True))
    return found[0]


def first_run(program_path, env):
    """A first start writes the settings record; the stored form is then edited between runs."""
    with start_parlune(program_path, env) as program:
        program.wait_for_line("the overlay page", re.compile(r"\[companion\]"))
        wait_until("the settings to be stored", lambda: storage_files(env), timeout=60)
        time.sleep(1)


def run(desktop, args, env):
    compositor = subprocess.Popen(["xcompmgr"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        first_run(args.program, env)
        # Nimbra as the next engine: with no local model the resting pet would give way to the card of
        # Local's setup-needed state as soon as the engine status arrives.
        write_settings(env, {"companionEnabled": True, "companionDisplayMode": "pet", "companionAvatar": "dog",
                             "transcriptionMode": "nimbra", "nimbraConsentAccepted": True})
        target = Program([args.target, "kept"], env, "paste-target")
        with target:
            target.wait_for_line("the entry to have the focus", re.compile("^ready$"))
            entry_window = wait_until("the entry's window to be active",
                                      lambda: desktop.x(["xdotool", "getactivewindow"]).strip())
            with start_parlune(args.program, env) as program:
                check_overlay(desktop, program, target, entry_window)
        write_settings(env, {"companionEnabled": False})
        with start_parlune(args.program, env) as program:
            program.wait_for_line("the overlay page", re.compile(r"\[companion\]"))
            time.sleep(5)
            if desktop.windows(COMPANION_TITLE, visible_only=True):
                raise Failure("the overlay is shown although the companion is switched off")
            print("ok: switched off, the overlay stays hidden")
    finally:
        stop_process(compositor)


def check_overlay(desktop, program, target, entry_window):
    overlay = visible_overlay(desktop)
    wait_until("the pet's size", lambda: geometry(desktop, overlay)[2:] == (120, 120))
    props = net_wm_state(desktop, overlay)
    for wanted in ("_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                   "_NET_WM_WINDOW_TYPE_UTILITY"):
        if wanted not in props:
            raise Failure(f"the overlay lacks {wanted}: {props}")
    # On every workspace: openbox says so with the desktop number "all" rather than a state.
    if "_NET_WM_STATE_STICKY" not in props and "_NET_WM_DESKTOP(CARDINAL) = 4294967295" not in props:
        raise Failure(f"the overlay is not on every workspace: {props}")
    if not re.search(r"Client accepts input or input focus: False", props):
        raise Failure(f"the overlay accepts the input focus: {props}")
    print("ok: the overlay is mapped above, sticky, out of task bar and pager, and takes no focus")

    # Put the entry under the overlay's top-left corner, which the avatar circle leaves transparent.
    ox, oy, _, _ = geometry(desktop, overlay)
    # xdotool places the frame; the title bar above the entry is left out of the way.
    desktop.x(["xdotool", "windowmove", "--sync", entry_window, str(ox - 200), str(oy - 10)])
    ex, ey, _, _ = geometry(desktop, entry_window)
    desktop.x(["xdotool", "windowmove", "--sync", entry_window, str(ox - 200), str(oy - 10 - (ey - (oy - 10)))])
    desktop.x(["xdotool", "windowactivate", "--sync", entry_window])
    ex, ey, ew, eh = geometry(desktop, entry_window)
    corner = (ox + 5, oy + 5)
    if not (ex <= corner[0] < ex + ew and ey <= corner[1] < ey + eh):
        raise Failure(f"the entry {ex},{ey} {ew}x{eh} does not lie under the corner {corner}")
    stacking = desktop.x(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
    ids = [int(x, 16) for x in re.findall(r"0x[0-9a-f]+", stacking)]
    if ids.index(int(overlay)) < ids.index(int(entry_window)):
        raise Failure("the overlay is below the test's window")

    desktop.x(["xdotool", "type", "--delay", "20", "hello"])
    # A triple click through the transparent corner selects the entry's text; typing replaces it.
    desktop.x(["xdotool", "mousemove", "--sync", str(corner[0]), str(corner[1]), "click", "--repeat", "3", "--delay", "80", "1"])
    desktop.x(["xdotool", "type", "--delay", "20", "X"])

    # A drag of the avatar: press in the circle, move, let go near the left edge of the screen.
    cx, cy = ox + 60, oy + 60
    desktop.x(["xdotool", "mousemove", "--sync", str(cx), str(cy), "mousedown", "1"])
    path = [(cx - 8 * i, cy + 4 * i) for i in range(1, 6)] + [(cx - 40 - (cx - 130) * i // 10, cy + 20 + 20 * i) for i in range(1, 11)]
    for x, y in path:
        desktop.x(["xdotool", "mousemove", "--sync", str(x), str(y)])
        time.sleep(0.05)
    desktop.x(["xdotool", "mouseup", "1"])
    try:
        wait_until("the overlay to snap to the left edge", lambda: geometry(desktop, overlay)[0] == 0)
    except Failure:
        raise Failure(f"the overlay did not snap to the left edge: it is at {geometry(desktop, overlay)}")
    active = desktop.x(["xdotool", "getactivewindow"]).strip()
    if active != entry_window:
        raise Failure(f"the focus left the entry for window {active}")
    desktop.x(["xdotool", "type", "--delay", "20", "Y"])
    print("ok: a drag moves the overlay and snaps it to the left edge, the focus stays with the entry")

    # The long press opens the menu; its third item hides the companion.
    ox, oy, _, _ = geometry(desktop, overlay)
    desktop.x(["xdotool", "mousemove", "--sync", str(ox + 60), str(oy + 60), "mousedown", "1"])
    time.sleep(1.0)
    desktop.x(["xdotool", "mouseup", "1"])
    wait_until("the menu's size", lambda: geometry(desktop, overlay)[2:] == (220, 230))
    ox, oy, _, _ = geometry(desktop, overlay)
    time.sleep(0.5)
    desktop.x(["xdotool", "mousemove", "--sync", str(ox + 100), str(oy + 92), "click", "1"])
    wait_until("the overlay to hide", lambda: desktop.map_state(overlay) != "IsViewable")
    print("ok: the menu's Hide companion hides the overlay")

    target.proc.send_signal(signal.SIGTERM)
    lines = wait_until("the entry's text", lambda: [line for line in target.output() if line.startswith("entry")])
    text = lines[-1][len("entry "):]
    if text != "XY":
        raise Failure(f"the entry holds {text!r}; the click through the overlay or the typing went elsewhere")
    print("ok: the click through a transparent part reached the entry, and every key too")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--target", required=True)
    args = parser.parse_args()
    return on_private_desktop("parlune-companion-", lambda desktop, env: run(desktop, args, env),
                              tools=DESKTOP_TOOLS + ("xcompmgr",), make_env=overlay_env)


if __name__ == "__main__":
    sys.exit(main())
