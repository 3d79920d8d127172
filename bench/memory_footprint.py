#!/usr/bin/env python3
"""Benchmark of the memory a running Parlune holds: the PSS of its whole process tree (the program,
WebKit's web process and its network process), broken down per process and per kind of mapping.

Two moments are measured, as a returning user meets them:
- both windows loaded, the workbench shown (after the page checks have finished and 2 s of rest);
- the main window closed to the tray, then --idle seconds (60 by default) of rest.

    bench/memory_footprint.py --program build/parlune [--runs 3] [--idle 60] [--top 10]
        [--minimal build/bench/minimal_web_window] [--as-a-user-starts-it]

By default the pages run their whole-program checks (as the whole-program tests do), which tell
when both pages have painted, but also start and stop a dictation (the recorder and the sound
server's connection stay loaded afterwards) and fetch a cue. --as-a-user-starts-it leaves them
out: the figures are then taken 8 s after main is on the screen.

With --minimal each run also measures the least a WebKitGTK program holds on the same desktop: the
minimal window of the start-up bench (a tiny page in one view), and the same with a second window
whose view shares the first one's web process, as the program's two windows do; each after its
pages have loaded and 2 s of rest, and again after --idle seconds. It runs with the toolkit
environment the program sets for itself (no GL in its own process, pages painted on the CPU).

PSS divides shared pages among the processes that map them, so another program using the same
libraries (a second WebKit view, a browser) makes the figure fall. Two figures do not, as they
read which physical pages the tree maps from the page maps (so they need root): "on its desktop"
divides each page only among the tree and the private desktop it runs on (the X server, which maps
the GL driver too, the window manager, the session bus): what PSS shows on an otherwise quiet
machine; "alone" divides each page among the tree's processes only. Runs under a private Xvfb with
openbox and a private session bus, as the whole-program tests do.
"""

import argparse
import array
import collections
import os
import re
import signal
import statistics
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from e2e_support import Failure, Program, desktop_env, on_private_desktop, private_env, wait_until  # noqa: E402
from page_storage import write_settings  # noqa: E402
from page_start import process_tree, start_session_bus  # noqa: E402

PAINT = re.compile(r"parlune-selftest first-paint (\w+) ")
DONE = re.compile(r"parlune-selftest shortcut-register ok")
MAPPING = re.compile(r"^[0-9a-f]+-[0-9a-f]+ ")
PAGE = os.sysconf("SC_PAGE_SIZE")
PAGE_MAP_CHUNK = 1 << 16  # entries read at once from a page map
PRESENT = 1 << 63
FRAME_MASK = (1 << 55) - 1
KPF_NOPAGE = 1 << 20  # no memory behind the frame (device memory)
KPF_ZERO_PAGE = 1 << 24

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


def kind_of(name):
    return next((k for k, pattern in KINDS if pattern.search(name)), "other files")


class Process:
    """One process of the tree as its smaps and page map show it: PSS per kind of mapping, private
    memory (USS: what it alone holds; unlike PSS it does not fall when other programs map the same
    files), and the physical pages of its resident mappings."""

    def __init__(self, pid):
        self.pid = pid
        self.name = process_name(pid)
        self.pss = {}  # kind -> KiB
        self.private = 0  # KiB
        self.frames = []  # (kind, mapping name, [page frame numbers])
        self.alone = {}  # kind -> KiB, filled in by Tree
        self.on_desktop = {}  # kind -> KiB, filled in by Tree
        resident = []  # (start, end, name) of the mappings with resident pages
        try:
            with open(f"/proc/{pid}/smaps") as f:
                for line in f:
                    if MAPPING.match(line):
                        fields = line.split(None, 5)
                        start, end = (int(x, 16) for x in fields[0].split("-"))
                        name = fields[5].strip() if len(fields) > 5 else ""
                    elif line.startswith("Rss:") and int(line.split()[1]):
                        resident.append((start, end, name))
                    elif line.startswith("Pss:"):
                        kind = kind_of(name)
                        self.pss[kind] = self.pss.get(kind, 0) + int(line.split()[1])
                    elif line.startswith(("Private_Clean:", "Private_Dirty:")):
                        self.private += int(line.split()[1])
            self.frames = [(kind_of(name), name, frames) for name, frames in self._read_page_map(resident)]
        except (FileNotFoundError, ProcessLookupError, PermissionError):
            pass

    def _read_page_map(self, resident):
        """(mapping name, frames of its present pages) of each resident mapping. Reading frame
        numbers takes root (CAP_SYS_ADMIN); without it the kernel shows them as 0."""
        fd = os.open(f"/proc/{self.pid}/pagemap", os.O_RDONLY)
        try:
            for start, end, name in resident:
                frames = []
                for chunk in range(start, end, PAGE_MAP_CHUNK * PAGE):
                    count = min(PAGE_MAP_CHUNK, (end - chunk) // PAGE)
                    entries = array.array("Q", os.pread(fd, count * 8, chunk // PAGE * 8))
                    frames.extend(e & FRAME_MASK for e in entries if e & PRESENT)
                yield name, frames
        finally:
            os.close(fd)


class Tree:
    """Every process of the tree, and its footprint as if it ran alone: each physical page the tree
    maps counted once, divided among the tree's own mappings of it ("alone"), or among those and the
    mappings of the private desktop's processes (the X server, the window manager, the session bus:
    "on its desktop", which is what PSS shows on an otherwise quiet machine). Plain PSS also divides
    a page with every other process mapping it (another WebKit program, a browser), so it falls when
    those run; these figures do not. Mappings of the zero page and of device memory count in none."""

    def __init__(self, pgid, desktop_pids):
        self.procs = [Process(pid) for pid in sorted(process_tree(pgid))]
        uses = collections.Counter()
        for proc in self.procs:
            for _, _, frames in proc.frames:
                uses.update(frames)
        if uses and not any(uses):
            raise Failure("the page map shows no page frames: measuring the footprint alone takes root")
        counts, flags = page_counts_and_flags(uses)
        uses = {frame: n for frame, n in uses.items() if not flags[frame] & (KPF_ZERO_PAGE | KPF_NOPAGE)}
        desktop_uses = collections.Counter()
        for pid in desktop_pids:
            for _, _, frames in Process(pid).frames:
                desktop_uses.update(f for f in frames if f in uses)
        # KiB of the tree's pages that processes outside the tree and its desktop map too.
        self.shared_outside = sum(
            PAGE for frame, n in uses.items() if counts[frame] > n + desktop_uses[frame]) / 1024
        for proc in self.procs:
            for kind, _, frames in proc.frames:
                kept = [f for f in frames if f in uses]
                proc.alone[kind] = proc.alone.get(kind, 0) + sum(PAGE / uses[f] for f in kept) / 1024
                proc.on_desktop[kind] = proc.on_desktop.get(kind, 0) + sum(
                    PAGE / (uses[f] + desktop_uses[f]) for f in kept) / 1024
        self.uses = uses

    def top_mappings(self, proc, count):
        """The `count` mappings of the process holding the most memory alone, [(KiB, name)]."""
        sizes = collections.Counter()
        for _, name, frames in proc.frames:
            sizes[name or "[anonymous]"] += sum(PAGE / self.uses[f] for f in frames if f in self.uses) / 1024
        return [(kib, name) for name, kib in sizes.most_common(count)]


def page_counts_and_flags(frames):
    """({frame: how many mappings in the whole system}, {frame: kernel page flags})."""
    counts, flags = {}, {}
    count_fd = os.open("/proc/kpagecount", os.O_RDONLY)
    flags_fd = os.open("/proc/kpageflags", os.O_RDONLY)
    try:
        for frame in frames:
            counts[frame] = int.from_bytes(os.pread(count_fd, 8, frame * 8), "little")
            flags[frame] = int.from_bytes(os.pread(flags_fd, 8, frame * 8), "little")
    finally:
        os.close(count_fd)
        os.close(flags_fd)
    return counts, flags


def report(title, tree, top):
    """Prints the figures of one moment; returns (PSS, on its desktop, alone, private) of the whole
    tree in MiB."""
    procs = tree.procs
    figures = [sum(sum(getattr(p, what).values()) for p in procs) / 1024
               for what in ("pss", "on_desktop", "alone")] + [sum(p.private for p in procs) / 1024]
    print(f"{title}: {figures[0]:.1f} MiB PSS, {figures[1]:.1f} MiB on its desktop, {figures[2]:.1f} MiB alone "
          f"({figures[3]:.1f} MiB private) in {len(procs)} processes; {tree.shared_outside / 1024:.1f} MiB "
          f"of its pages are mapped by other programs too; load average {os.getloadavg()[0]:.1f}")
    for p in procs:
        print(f"  {p.name} ({p.pid}): {sum(p.pss.values()) / 1024:.1f} MiB PSS, "
              f"{sum(p.on_desktop.values()) / 1024:.1f} on its desktop, {sum(p.alone.values()) / 1024:.1f} alone, "
              f"{p.private / 1024:.1f} private")
        print("       PSS desktop  alone")
        for kind in sorted(set(p.pss) | set(p.alone), key=lambda k: -p.alone.get(k, 0)):
            kib = [p.pss.get(kind, 0), p.on_desktop.get(kind, 0), p.alone.get(kind, 0)]
            if max(kib) >= 512:
                print("    " + "  ".join(f"{k / 1024:6.1f}" for k in kib) + f" MiB  {kind}")
        for kib, name in tree.top_mappings(p, top):
            print(f"      {kib / 1024:6.1f} MiB alone  {name}")
    return figures


def close_main(desktop):
    """Closes the main window as its title bar's close button does (openbox binds Alt+F4 to it)."""
    main = desktop.windows("Parlune", visible_only=True)[0]
    desktop.x(["xdotool", "windowactivate", "--sync", main, "key", "--clearmodifiers", "alt+F4"])
    wait_until("main to close to the tray", lambda: desktop.map_state(main) != "IsViewable")


# Without the page checks nothing tells when the pages have loaded: this long after main shows.
USER_START_SETTLE = 8


def one_run(program_path, desktop, env, idle, top, desktop_pids, checks=True):
    with Program([program_path], env, "parlune") as program:
        painted = set()

        def both_painted():
            for line in program.output():
                m = PAINT.search(line)
                if m:
                    painted.add(m.group(1))
            return len(painted) == 2

        if checks:
            wait_until("both pages to paint", both_painted)
            program.wait_for_line("the page checks to finish", DONE)
            time.sleep(2)
        else:
            wait_until("main to show", lambda: desktop.windows("^Parlune$", visible_only=True))
            time.sleep(USER_START_SETTLE)
        shown = report("both windows loaded", Tree(program.proc.pid, desktop_pids), top)
        close_main(desktop)
        time.sleep(idle)
        hidden = report(f"main closed to the tray, {idle} s idle", Tree(program.proc.pid, desktop_pids), top)
        return shown, hidden


# What the program sets for itself before GTK starts (src/platform/linux/toolkit_environment.cpp).
TOOLKIT_ENVIRONMENT = {"WEBKIT_DISABLE_COMPOSITING_MODE": "1", "WEBKIT_DISABLE_DMABUF_RENDERER": "1",
                       "WEBKIT_WEB_RENDER_DEVICE_FILE": "/nonexistent/parlune-paints-on-the-cpu", "GDK_GL": "disable"}


def minimal_run(minimal_path, env, idle, top, desktop_pids):
    """The minimal window's figures, with one view and with two: [(title, figures)]."""
    figures = []
    env = {**env, **TOOLKIT_ENVIRONMENT}
    for views, argv in ((1, [minimal_path]), (2, [minimal_path, "--two-views"])):
        with Program(argv, env, "minimal window") as program:
            wait_until("the minimal pages to load", lambda: sum(
                "minimal load-finished" in line for line in program.output()) == views)
            for title, rest in (("loaded", 2), (f"{idle} s idle", idle)):
                time.sleep(rest)
                title = f"minimal window, {views} view{'s' if views > 1 else ''}, {title}"
                figures.append((title, report(title, Tree(program.proc.pid, desktop_pids), top)))
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--idle", type=int, default=60, help="seconds of rest after main is closed")
    parser.add_argument("--top", type=int, default=0, help="list each process's largest mappings")
    parser.add_argument("--minimal", help="the minimal window program, measured in each run too")
    parser.add_argument("--as-a-user-starts-it", action="store_true", dest="user_start",
                        help="without the pages' whole-program checks")
    args = parser.parse_args()

    def runs(desktop, env):
        bus = start_session_bus(env)
        try:
            # One launch first makes the profile, then marked as set up: main opens on the workbench.
            with Program([args.program], {**env, "PARLUNE_PAGE_SELFTEST": "1"}, "parlune") as program:
                program.wait_for_line("the page checks to finish", DONE)
            write_settings(env, {"onboardingCompleted": True})
            shown, hidden, minimal = [], [], collections.defaultdict(list)
            for _ in range(args.runs):
                a, b = one_run(args.program, desktop, env, args.idle, args.top,
                               (desktop.xvfb.pid, desktop.wm.pid, bus), not args.user_start)
                shown.append(a)
                hidden.append(b)
                if args.minimal:
                    for title, figures in minimal_run(args.minimal, env, args.idle, args.top,
                                                      (desktop.xvfb.pid, desktop.wm.pid, bus)):
                        minimal[title].append(figures)
            for what, figures in (("both windows loaded", shown), (f"main closed, {args.idle} s idle", hidden),
                                  *minimal.items()):
                pss, on_desktop, alone, private = (statistics.median(f[i] for f in figures) for i in range(4))
                print(f"median: {what} {pss:.1f} MiB PSS, {on_desktop:.1f} MiB on its desktop, "
                      f"{alone:.1f} MiB alone, {private:.1f} MiB private")
            print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")
        finally:
            os.kill(bus, signal.SIGTERM)

    return on_private_desktop("parlune-memory-", runs, tools=("Xvfb", "openbox", "xdotool", "xwininfo", "dbus-daemon"),
                              make_env=desktop_env if args.user_start else private_env)


if __name__ == "__main__":
    sys.exit(main())
