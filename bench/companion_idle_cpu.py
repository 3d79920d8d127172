#!/usr/bin/env python3
"""Benchmark of the companion overlay's cost while idle: the CPU time of the program's whole process
tree (the program and its web processes) over a window of seconds, with the idle pet shown and
animating, then with the overlay hidden.

    bench/companion_idle_cpu.py --program build/parlune [--seconds 30] [--avatar dog] [--motion natural]

Runs the real program under a private Xvfb with openbox and xcompmgr, as the whole-program tests
do. Prints one line per process and state: percent of one core, and how often its threads woke up
(voluntary context switches a second: each redraw of the overlay wakes several threads in both
processes for a quarter second of display frames).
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


def wakeups(pid):
    """Voluntary context switches so far, by thread (threads come and go)."""
    counts = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                counts[task] = sum(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches"))
        except OSError:
            continue
    return counts


def group_times(pgid):
    """CPU seconds (user + system) and wake-ups by process name for every process of the group."""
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
        try:
            times[key] = ((int(fields[11]) + int(fields[12])) / TICKS, wakeups(entry))
        except OSError:
            continue
    return times


def measure(pgid, seconds, label):
    before = group_times(pgid)
    start = time.monotonic()
    time.sleep(seconds)
    after = group_times(pgid)
    elapsed = time.monotonic() - start
    total = 0.0
    for key in sorted(after):
        cpu, woken = after[key]
        cpu_before, woken_before = before.get(key, (0.0, {}))
        total += cpu - cpu_before
        woke = sum(n - woken_before.get(task, 0) for task, n in woken.items())
        print(f"{label}: {key} {100 * (cpu - cpu_before) / elapsed:.2f} % of one core, "
              f"{woke / elapsed:.1f} wake-ups a second")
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
        # Nimbra as the next engine, as in the overlay test: without a local model the pet would show
        # the setup-needed bubble instead of resting.
        write_settings(env, {"companionEnabled": True, "companionDisplayMode": "pet",
                             "companionAvatar": args.avatar, "companionMotion": args.motion,
                             "transcriptionMode": "nimbra", "nimbraConsentAccepted": True})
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
