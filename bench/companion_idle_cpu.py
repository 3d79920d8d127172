#!/usr/bin/env python3
"""Benchmark of the companion overlay's cost while idle: the CPU time of the program's whole process
tree (the program and its web processes) over a window of seconds, with the idle pet shown and
animating, then with the overlay hidden.

    bench/companion_idle_cpu.py --program build/parlune [--seconds 30] [--avatar dog] [--motion natural]

Runs the real program under a private Xvfb with openbox and xcompmgr, as the whole-program tests
do. Prints one line per process and state, in percent of one core.
"""

import argparse
import os
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from e2e_support import DESKTOP_TOOLS, Program, on_private_desktop, stop_process, wait_until  # noqa: E402
from companion_overlay import first_run, geometry, overlay_env, visible_overlay, write_settings  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def group_times(pgid):
    """CPU seconds (user + system) by process name for every process of the group."""
    times = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[2]) != pgid:
            continue
        key = f"{name}[{entry}]"
        times[key] = (int(fields[11]) + int(fields[12])) / TICKS
    return times


def measure(pgid, seconds, label):
    before = group_times(pgid)
    start = time.monotonic()
    time.sleep(seconds)
    after = group_times(pgid)
    elapsed = time.monotonic() - start
    total = 0.0
    for key in sorted(after):
        used = after[key] - before.get(key, 0.0)
        total += used
        print(f"{label}: {key} {100 * used / elapsed:.2f} % of one core")
    print(f"{label}: whole program {100 * total / elapsed:.2f} % of one core over {elapsed:.0f} s")


def hide_through_menu(desktop, overlay):
    x, y, _, _ = geometry(desktop, overlay)
    desktop.x(["xdotool", "mousemove", "--sync", str(x + 60), str(y + 60), "mousedown", "1"])
    time.sleep(1.0)
    desktop.x(["xdotool", "mouseup", "1"])
    wait_until("the menu", lambda: geometry(desktop, overlay)[2:] == (220, 230))
    x, y, _, _ = geometry(desktop, overlay)
    desktop.x(["xdotool", "mousemove", "--sync", str(x + 100), str(y + 92), "click", "1"])
    wait_until("the overlay to hide", lambda: desktop.map_state(overlay) != "IsViewable")
    desktop.x(["xdotool", "mousemove", "--sync", "5", "900"])


def run(desktop, env, args):
    import subprocess
    compositor = subprocess.Popen(["xcompmgr"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        first_run(args.program, env)
        write_settings(env, {"companionEnabled": True, "companionDisplayMode": "pet",
                             "companionAvatar": args.avatar, "companionMotion": args.motion})
        with Program([args.program, "--autostart"], env, "parlune") as program:
            overlay = visible_overlay(desktop)
            wait_until("the pet's size", lambda: geometry(desktop, overlay)[2:] == (120, 120))
            desktop.x(["xdotool", "mousemove", "--sync", "5", "900"])
            time.sleep(5)  # start-up work settles
            measure(program.proc.pid, args.seconds, f"idle pet {args.avatar} {args.motion}, shown")
            hide_through_menu(desktop, overlay)
            time.sleep(3)
            measure(program.proc.pid, args.seconds, "overlay hidden")
    finally:
        stop_process(compositor)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--avatar", default="dog")
    parser.add_argument("--motion", default="natural")
    args = parser.parse_args()
    return on_private_desktop("parlune-bench-companion-", lambda desktop, env: run(desktop, env, args),
                              tools=DESKTOP_TOOLS + ("xcompmgr",), make_env=overlay_env)


if __name__ == "__main__":
    sys.exit(main())
