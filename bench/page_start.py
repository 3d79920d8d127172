#!/usr/bin/env python3
"""Benchmark of the web interface's weight and start: the main script's gzipped size, the first paint
of both windows and the memory (PSS) of the whole process tree once both pages are loaded; with
--minimal, the first paint of main against the least a WebKitGTK window takes.

Main's first paint is given twice: as the page reports it (the frame after its window was shown, or
two animation frames after its first render, which can come before its pixels are shown, or after)
and as seen on the screen (the first moment main's window shows the page's colours, sampled from
outside by screen_watch.py). The screen's figure is the one a user sees.

    bench/page_start.py --program build/parlune --dist build/ui-dist [--runs 3] [--bus] [--first-run]
        [--minimal build/bench/minimal_web_window]

Runs the real program under a private Xvfb with openbox (as the whole-program tests do), with the
pages' check switch on so they report their first paint. Prints one line per figure, and the load
average beside the medians: on a busy machine only interleaved comparisons mean much.

The runs start as a returning user's do, with the first-run setup done: one launch before them makes
the profile, which is then marked as set up, so main opens on the full workbench, and the first
starts after the setup settle the settings (see returning_user); --appearance dark measures the
workbench in the dark appearance instead of the default light one. With --first-run each run starts
from an empty profile and main opens on the setup wizard, as at a user's very first start.

With --bus the runs share one private session bus, started before the first run, as a desktop
session has one; without a bus GLib starts one itself at each launch, which costs about 0.4 s.

With --minimal each run of the program is paired with a run of the minimal window (bench/
minimal_web_window.c: a tiny page from a custom URI scheme, shown once loaded), their order swapped
from pair to pair, and the paired ratio of the two "on the screen" times is printed with its median.
Both also get the longest time their UI thread left the window manager's ping unanswered from the
moment the first window was mapped (ui_thread_watch.py): what showing the window blocked.

Stages of a program run (ms after launch): navigation start of main's page, its first view placed
from the page's markup, the interface started on it, the first frame painted as the page saw it, and
on the screen. Of a minimal run: the load started and finished, and on the screen.
"""

import argparse
import glob
import gzip
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from e2e_support import Failure, Program, on_private_desktop, run_tool, wait_until  # noqa: E402
from page_storage import read_settings, write_settings  # noqa: E402
from screen_watch import ScreenWatch  # noqa: E402
from ui_thread_watch import UiThreadWatch  # noqa: E402

PAINT = re.compile(r"parlune-selftest first-paint (\w+) (\d+) (\S+) (\d+)")
FIRST_VIEW = re.compile(r"parlune-selftest first-view main placed=(\S+) started=(\S+)")
MINIMAL = re.compile(r"minimal (\S+) ([\d.]+)")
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
    with ScreenWatch(env["DISPLAY"]) as screen, UiThreadWatch(env["DISPLAY"]) as pings:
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
            pings.stopping.set()
            shown = screen.first_content(window_rect("Parlune", env), launched)
            ui_wait = longest_ui_wait(pings, launched)
            program.wait_for_line("the page checks to finish", DONE)
            time.sleep(2)  # let both pages settle
            pids = process_tree(program.proc.pid)
            pss = sum(pss_kib(p) for p in pids)
            on_screen = (shown - launched) * 1000 if shown else None
            page_ms, _, painted_at = paints["main"]  # seconds after launch
            navigation = painted_at * 1000 - page_ms
            stages = {"navigation": navigation, "painted": painted_at * 1000}
            for line in program.output():
                if m := FIRST_VIEW.search(line):
                    for name, value in (("placed", m.group(1)), ("started", m.group(2))):
                        if value != "-":
                            stages[name] = navigation + float(value)
            if pings.first_map:
                stages["mapped"] = (pings.first_map - launched) * 1000
            stages["on screen"] = on_screen
            return paints, on_screen, pss, len(pids), ui_wait, stages


def longest_ui_wait(pings, launched):
    """(ms, ms after launch at which it began) of the UI thread's longest wait from the first map."""
    longest = pings.longest_since(pings.first_map) if pings.first_map else None
    return (longest[0] * 1000, (longest[1] - launched) * 1000) if longest else None


def wait_text(wait):
    return f"{wait[0]:.0f} ms from {wait[1]:.0f}" if wait else "not seen"


def minimal_run(minimal_path, env):
    """One run of the minimal window: (on the screen ms after launch, longest UI wait s, stages)."""
    with ScreenWatch(env["DISPLAY"]) as screen, UiThreadWatch(env["DISPLAY"]) as pings:
        launched = time.time()
        with Program([minimal_path], env, "minimal window") as program:
            program.wait_for_line("the minimal page to load", re.compile(r"minimal load-finished"))
            time.sleep(0.5)
            screen.stopping.set()
            pings.stopping.set()
            shown = screen.first_content(window_rect("Minimal window", env), launched)
            ui_wait = longest_ui_wait(pings, launched)
            stages = {m.group(1): float(m.group(2)) - launched * 1000
                      for line in program.output() if (m := MINIMAL.search(line))}
    if pings.first_map:
        stages["mapped"] = (pings.first_map - launched) * 1000
    on_screen = (shown - launched) * 1000 if shown else None
    stages["on screen"] = on_screen
    return on_screen, ui_wait, stages


def stage_text(stages):
    """Stages in ms after launch, in time order."""
    known = sorted((value, name) for name, value in stages.items() if value is not None)
    return ", ".join(f"{name} {value:.0f}" for value, name in known)


def returning_user(program_path, env, appearance=None):
    """Makes the profile of a user who has done the setup and started since. The first start after
    the setup notes once-only flags in the settings; the next one draws the workbench itself and
    finds that these settings draw the page's own markup, which the starts after it use, as a
    returning user's do: starts until one opens on that markup and leaves the settings as they were."""
    one_run(program_path, env)  # makes the profile: its page storage
    write_settings(env, {"onboardingCompleted": True, **({"appearanceMode": appearance} if appearance else {})})
    for _ in range(4):
        before = read_settings(env)
        if "placed" in one_run(program_path, env)[5] and read_settings(env) == before:
            return


def fresh_profile(env):
    """Empties the data, configuration and cache folders: the next start is a user's very first."""
    for key in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
        shutil.rmtree(env[key], ignore_errors=True)
        os.makedirs(env[key])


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
    parser.add_argument("--appearance", choices=("dark", "glass-light"), help="the returning user's appearance")
    parser.add_argument("--minimal", help="the minimal window program, run alternately with the program")
    args = parser.parse_args()
    for name, raw, packed in script_sizes(args.dist):
        print(f"script {name}: {raw} bytes, {packed} bytes gzipped (level 9)")

    def runs(desktop, env):
        bus = start_session_bus(env) if args.bus else None
        try:
            if not args.first_run:
                returning_user(args.program, env, args.appearance)
            measure(env)
        finally:
            if bus:
                os.kill(bus, signal.SIGTERM)

    def program_run(run, env):
        if args.first_run:
            fresh_profile(env)
        paints, on_screen, pss, count, ui_wait, stages = one_run(args.program, env)
        page_ms, source, since_launch = paints["main"]
        screen_text = f"{on_screen:.0f} ms" if on_screen is not None else "not seen"
        print(f"run {run + 1}: main first paint {page_ms} ms after navigation start ({source}), "
              f"{since_launch * 1000:.0f} ms after launch; on the screen {screen_text} after launch; "
              f"companion {paints['companion'][0]} ms; PSS {pss / 1024:.1f} MiB in {count} processes; "
              f"longest UI wait once mapped {wait_text(ui_wait)}")
        return page_ms, since_launch * 1000, on_screen, pss / 1024, ui_wait, stages

    def measure(env):
        mains, wall, screens, psses, waits, minimal_screens, minimal_waits, ratios = [], [], [], [], [], [], [], []
        for run in range(args.runs):
            minimal_first = args.minimal and run % 2 == 1
            if minimal_first:
                minimal = minimal_run(args.minimal, env)
            page_ms, since_launch, on_screen, pss, ui_wait, stages = program_run(run, env)
            if args.minimal and not minimal_first:
                minimal = minimal_run(args.minimal, env)
            mains.append(page_ms)
            wall.append(since_launch)
            psses.append(pss)
            if on_screen is not None:
                screens.append(on_screen)
            if ui_wait is not None:
                waits.append(ui_wait[0])
            print(f"  stages (ms after launch): {stage_text(stages)}")
            if args.minimal:
                minimal_on_screen, minimal_wait, minimal_stages = minimal
                if minimal_on_screen is not None:
                    minimal_screens.append(minimal_on_screen)
                if minimal_wait is not None:
                    minimal_waits.append(minimal_wait[0])
                ratio = on_screen / minimal_on_screen if on_screen and minimal_on_screen else None
                if ratio is not None:
                    ratios.append(ratio)
                ratio_text = f"{ratio:.2f}" if ratio is not None else "not seen"
                print(f"  minimal window ({'before' if minimal_first else 'after'}): {stage_text(minimal_stages)}; "
                      f"longest UI wait once mapped {wait_text(minimal_wait)}; paired ratio {ratio_text}")
        median = lambda values, unit=" ms": f"{statistics.median(values):.0f}{unit}" if values else "not seen"
        print(f"median: main first paint {median(mains)} after navigation start, "
              f"{median(wall)} after launch; on the screen {median(screens)} after launch; "
              f"PSS {statistics.median(psses):.1f} MiB; longest UI wait once mapped {median(waits)} "
              f"(largest {max(waits) if waits else 0:.0f} ms); load average {os.getloadavg()[0]:.1f} on "
              f"{os.cpu_count()} processors")
        if args.minimal:
            ratio_median = f"{statistics.median(ratios):.2f}" if ratios else "not seen"
            print(f"median: minimal window on the screen {median(minimal_screens)} after launch, longest UI wait "
                  f"once mapped {median(minimal_waits)}; paired ratio {ratio_median} over {len(ratios)} pairs")
    tools = ("Xvfb", "openbox", "xprop", "xdotool") + (("dbus-daemon",) if args.bus else ())
    return on_private_desktop("parlune-bench-", runs, tools=tools)


if __name__ == "__main__":
    sys.exit(main())
