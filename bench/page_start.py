#!/usr/bin/env python3
"""Benchmark of the web interface's weight and start: the main script's gzipped size, the first paint
of both windows and the memory (PSS) of the whole process tree once both pages are loaded.

Main's first paint is given twice: as the page reports it (two animation frames after its first
render, which can come before its pixels are shown, or after) and as seen on the screen (the first
moment main's window shows more than one colour, sampled from outside by screen_watch.py). The
screen's figure is the one a user sees.

    bench/page_start.py --program build/parlune --dist build/ui-dist [--runs 3] [--bus] [--first-run]

Runs the real program under a private Xvfb with openbox (as the whole-program tests do), with the
pages' check switch on so they report their first paint. Prints one line per figure, and the load
average beside the medians: on a busy machine only interleaved comparisons mean much.

The runs start as a returning user's do, with the first-run setup done: one launch before them makes
the profile, which is then marked as set up, so main opens on the full workbench. With --first-run
the setup is left undone and main opens on the setup wizard, as at a user's very first start.

With --bus the runs share one private session bus, started before the first run, as a desktop
session has one; without a bus GLib starts one itself at each launch, which costs about 0.4 s.
"""

import argparse
import glob
import gzip
import os
import re
import signal
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from e2e_support import Failure, Program, on_private_desktop, run_tool, wait_until  # noqa: E402
from page_storage import write_settings  # noqa: E402
from screen_watch import ScreenWatch  # noqa: E402

PAINT = re.compile(r"parlune-selftest first-paint (\w+) (\d+) (\S+) (\d+)")
DONE = re.compile(r"parlune-selftest shortcut-register ok")


def script_sizes(dist):
    out = []
    for path in sorted(glob.glob(os.path.join(dist, "assets", "*.js"))):
        data = open(path, "rb").read()
        out.append((os.path.basename(path), len(data), len(gzip.compress(data, 9))))
    return out


def process_tree(pgid):
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.getpgid(int(entry)) == pgid:
                    pids.append(int(entry))
            except ProcessLookupError:
                pass
    return pids


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        pass
    return 0


def window_rect(title, env):
    """(x, y, width, height) of the shown window with exactly this title. xdotool's search walks the
    window tree and fails when a window in it goes away meanwhile, so it is asked again."""
    for attempt in range(5):
        try:
            out = run_tool(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$", "getwindowgeometry",
                            "--shell"], env=env)
            break
        except Failure:
            if attempt == 4:
                raise
            time.sleep(0.1)
    values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def one_run(program_path, env):
    with ScreenWatch(env["DISPLAY"]) as screen:
        launched = time.time()
        with Program([program_path], env, "parlune") as program:
            paints = {}
            def both_painted():
                for line in program.output():
                    m = PAINT.search(line)
                    if m and m.group(1) not in paints:
                        paints[m.group(1)] = (int(m.group(2)), m.group(3), int(m.group(4)) / 1000 - launched)
                return len(paints) == 2
            wait_until("both pages to paint", both_painted)
            time.sleep(0.5)
            screen.stopping.set()
            shown = screen.first_content(window_rect("Parlune", env), launched)
            program.wait_for_line("the page checks to finish", DONE)
            time.sleep(2)  # let both pages settle
            pids = process_tree(program.proc.pid)
            pss = sum(pss_kib(p) for p in pids)
            on_screen = (shown - launched) * 1000 if shown else None
            return paints, on_screen, pss, len(pids)


def start_session_bus(env):
    """Starts a private session bus for the runs; returns its process id."""
    out = subprocess.run(["dbus-daemon", "--session", "--fork", "--nopidfile", "--print-address=1",
                          "--print-pid=1"], env=env, capture_output=True, text=True, check=True).stdout.split()
    env["DBUS_SESSION_BUS_ADDRESS"] = out[0]
    return int(out[1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--dist", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--bus", action="store_true", help="run inside a private session bus")
    parser.add_argument("--first-run", action="store_true", help="measure the first start's setup wizard")
    args = parser.parse_args()
    for name, raw, packed in script_sizes(args.dist):
        print(f"script {name}: {raw} bytes, {packed} bytes gzipped (level 9)")

    def runs(desktop, env):
        bus = start_session_bus(env) if args.bus else None
        try:
            if not args.first_run:
                one_run(args.program, env)  # makes the profile: its page storage
                write_settings(env, {"onboardingCompleted": True})
            measure(env)
        finally:
            if bus:
                os.kill(bus, signal.SIGTERM)

    def measure(env):
        mains, wall, screens, psses = [], [], [], []
        for run in range(args.runs):
            paints, on_screen, pss, count = one_run(args.program, env)
            page_ms, source, since_launch = paints["main"]
            mains.append(page_ms)
            wall.append(since_launch * 1000)
            psses.append(pss / 1024)
            screen_text = f"{on_screen:.0f} ms" if on_screen is not None else "not seen"
            if on_screen is not None:
                screens.append(on_screen)
            print(f"run {run + 1}: main first paint {page_ms} ms after navigation start ({source}), "
                  f"{since_launch * 1000:.0f} ms after launch; on the screen {screen_text} after launch; "
                  f"companion {paints['companion'][0]} ms; PSS {pss / 1024:.1f} MiB in {count} processes")
        screen_median = f"{statistics.median(screens):.0f} ms" if screens else "not seen"
        print(f"median: main first paint {statistics.median(mains):.0f} ms after navigation start, "
              f"{statistics.median(wall):.0f} ms after launch; on the screen {screen_median} after launch; "
              f"PSS {statistics.median(psses):.1f} MiB; load average {os.getloadavg()[0]:.1f} on "
              f"{os.cpu_count()} processors")
    tools = ("Xvfb", "openbox", "xprop", "xdotool") + (("dbus-daemon",) if args.bus else ())
    return on_private_desktop("parlune-bench-", runs, tools=tools)


if __name__ == "__main__":
    sys.exit(main())
