#!/usr/bin/env python3
"""Benchmark of the memory a running Parlune holds: the PSS of its whole process tree (the program,
WebKit's web process and its network process), broken down per process and per kind of mapping.

Two moments are measured, as a returning user meets them:
- both windows loaded, the workbench shown (after the page checks have finished and 2 s of rest);
- the main window closed to the tray, then --idle seconds (60 by default) of rest.

    bench/memory_footprint.py --program build/parlune [--runs 3] [--idle 60]

PSS divides shared pages among the processes that map them, so another program using the same
libraries (a second WebKit view, a browser) makes the figure fall: measure on a quiet machine with
no other web view running. Runs under a private Xvfb with openbox and a private session bus, as the
whole-program tests do.
"""

import argparse
import os
import re
import signal
import statistics
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from e2e_support import Program, on_private_desktop, wait_until  # noqa: E402
from page_storage import write_settings  # noqa: E402
from page_start import process_tree, start_session_bus  # noqa: E402

PAINT = re.compile(r"parlune-selftest first-paint (\w+) ")
DONE = re.compile(r"parlune-selftest shortcut-register ok")
MAPPING = re.compile(r"^[0-9a-f]+-[0-9a-f]+ ")

# Kinds of mapping, by the mapping's name; the first that matches wins.
KINDS = (
    ("GL (Mesa, LLVM)", re.compile(r"(libLLVM|/dri/|libgallium|libEGL|libGL|libgbm|libglapi|/dev/dri|swrast)")),
    ("WebKit and JavaScriptCore code", re.compile(r"lib(webkit2gtk|javascriptcoregtk)")),
    ("other libraries", re.compile(r"\.so(\.|$)|/ld-linux")),
    ("fonts and their caches", re.compile(r"(\.(ttf|otf|ttc|pcf|pfb)$|fontconfig|\.cache-\d+$)")),
    ("program", re.compile(r"/parlune$|WebKitWebProcess$|WebKitNetworkProcess$")),
    ("heap", re.compile(r"^\[heap\]$")),
    ("anonymous (JavaScript heap, WebKit caches, malloc arenas)", re.compile(r"^$|^\[anon")),
    ("shared memory (frames, memfd)", re.compile(r"(memfd:|/dev/shm|SYSV)")),
)


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def breakdown(pid):
    """({kind: PSS KiB}, private KiB) of one process, from its smaps. The private part (USS) is what
    the process alone holds: unlike PSS it does not fall when other programs map the same files."""
    kinds = {}
    name = None
    private = 0
    try:
        with open(f"/proc/{pid}/smaps") as f:
            for line in f:
                if MAPPING.match(line):
                    fields = line.split(None, 5)
                    name = fields[5].strip() if len(fields) > 5 else ""
                elif line.startswith("Pss:") and name is not None:
                    kind = next((k for k, pattern in KINDS if pattern.search(name)), "other files")
                    kinds[kind] = kinds.get(kind, 0) + int(line.split()[1])
                elif line.startswith(("Private_Clean:", "Private_Dirty:")):
                    private += int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        pass
    return kinds, private


def snapshot(pgid):
    """[(pid, name, {kind: KiB}, private KiB)] of every process of the tree."""
    return [(pid, process_name(pid), *breakdown(pid)) for pid in sorted(process_tree(pgid))]


def report(title, procs):
    """Prints the figures of one moment; returns (PSS MiB, private MiB) of the whole tree."""
    total = sum(sum(kinds.values()) for _, _, kinds, _ in procs) / 1024
    private = sum(p for _, _, _, p in procs) / 1024
    print(f"{title}: {total:.1f} MiB PSS ({private:.1f} MiB private) in {len(procs)} processes")
    for pid, name, kinds, own in procs:
        print(f"  {name} ({pid}): {sum(kinds.values()) / 1024:.1f} MiB PSS, {own / 1024:.1f} MiB private")
        for kind, kib in sorted(kinds.items(), key=lambda item: -item[1]):
            if kib >= 512:
                print(f"    {kib / 1024:6.1f} MiB  {kind}")
    return total, private


def close_main(desktop):
    """Closes the main window as its title bar's close button does (openbox binds Alt+F4 to it)."""
    main = desktop.windows("Parlune", visible_only=True)[0]
    desktop.x(["xdotool", "windowactivate", "--sync", main, "key", "--clearmodifiers", "alt+F4"])
    wait_until("main to close to the tray", lambda: desktop.map_state(main) != "IsViewable")


def one_run(program_path, desktop, env, idle):
    with Program([program_path], env, "parlune") as program:
        painted = set()

        def both_painted():
            for line in program.output():
                m = PAINT.search(line)
                if m:
                    painted.add(m.group(1))
            return len(painted) == 2

        wait_until("both pages to paint", both_painted)
        program.wait_for_line("the page checks to finish", DONE)
        time.sleep(2)
        shown = report("both windows loaded", snapshot(program.proc.pid))
        close_main(desktop)
        time.sleep(idle)
        hidden = report(f"main closed to the tray, {idle} s idle", snapshot(program.proc.pid))
        return shown, hidden


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--idle", type=int, default=60, help="seconds of rest after main is closed")
    args = parser.parse_args()

    def runs(desktop, env):
        bus = start_session_bus(env)
        try:
            # One launch first makes the profile, then marked as set up: main opens on the workbench.
            with Program([args.program], env, "parlune") as program:
                program.wait_for_line("the page checks to finish", DONE)
            write_settings(env, {"onboardingCompleted": True})
            shown, hidden = [], []
            for _ in range(args.runs):
                a, b = one_run(args.program, desktop, env, args.idle)
                shown.append(a)
                hidden.append(b)
            for what, figures in (("both windows loaded", shown), (f"main closed, {args.idle} s idle", hidden)):
                print(f"median: {what} {statistics.median(f[0] for f in figures):.1f} MiB PSS, "
                      f"{statistics.median(f[1] for f in figures):.1f} MiB private")
            print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")
        finally:
            os.kill(bus, signal.SIGTERM)

    return on_private_desktop("parlune-memory-", runs, tools=("Xvfb", "openbox", "xdotool", "xwininfo", "dbus-daemon"))


if __name__ == "__main__":
    sys.exit(main())
