#!/usr/bin/env python3
"""Whole-program test of the desktop shell: start-up, windows, the command bridge, start hidden and
the single instance, under a private Xvfb display with openbox.

Scenarios:
  1. A normal start: both pages load and the page's bridge checks (run when the shell marks the pages
     for them with PARLUNE_PAGE_SELFTEST=1) answer; "main" is
     shown, but only once its page has reported its first view (mapped earlier, it shows blank and
     stalls the shell while the page's script runs), and the companion's page starts only after
     main's first frame is painted; the companion exists but stays hidden; closing "main" only hides it,
     and a second launch (as the tray does) shows it again with its page drawn in it. The first run
     is completed here (a first start always shows "main", for its setup wizard).
  2. A start with --autostart (reusing the runtime folder, so the socket file that the first, killed
     instance left behind must be taken over): "main" stays hidden; a second launch exits 0 at once
     and "main" of the first instance becomes visible, its page drawn in it.
  3. The same while another local program holds the single-instance socket, sending a valid launch
     header and then a byte every half second: the second launch still shows "main", and the
     trickling peer is cut off.

Everything runs in a temporary HOME with its own XDG folders; every process started here is stopped
by its process id (the program with its process group, which holds its web processes).
"""

import argparse
import os
import re
import socket
import struct
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_session import accessible_env, complete_first_run  # noqa: E402
from e2e_support import COMPANION_TITLE, MAIN_TITLE, WAIT, Failure, Program, on_private_desktop, wait_until  # noqa: E402
from screen_picture import grab  # noqa: E402

BRIDGE_LINES = {
    "start_dictation": re.compile(r"parlune-selftest start_dictation ok session-\d+"),
    "unknown command": re.compile(r"parlune-selftest no_such_command failed Command no_such_command not found"),
    "stop_dictation": re.compile(r"parlune-selftest stop_dictation ok Dictation stopped"),
    # loaded on demand, so the page's policy admits the packed scripts
    "deep-link module": re.compile(r"parlune-selftest deep-link-module ok loaded"),
    # the checks show the companion for a moment; they end with it hidden again
    "end of the page checks": re.compile(r"parlune-selftest done"),
}


# The page's first line, logged once its first view is rendered and before it reports that view to
# the shell, which shows the window only then: so it always says hidden.
START_HIDDEN = re.compile(r"parlune-selftest start main hidden$")
# A page's first paint: milliseconds after its navigation started, how the page knows it, and the Unix
# time in milliseconds.
FIRST_PAINT = re.compile(r"parlune-selftest first-paint (\w+) (\d+) (\S+) (\d+)")


def expect_bridge_answers(program):
    for what, pattern in BRIDGE_LINES.items():
        program.wait_for_line(f"the page's {what} line", pattern)


def expect_companion_after_main_painted(program):
    """The companion's page shares the web process with main's, so the shell loads it only once main's
    first view is on the screen: its navigation starts after main's first frame was painted."""
    program.wait_for_line("the companion's first paint", re.compile(r"parlune-selftest first-paint companion "))
    paints = {m.group(1): m for line in program.output() if (m := FIRST_PAINT.search(line))}
    main, companion = paints["main"], paints["companion"]
    if main.group(3) != "page-start":
        # The page stops waiting for its frame after a second (a machine far too busy): then it
        # has no painting time to compare with.
        print(f"note: main's page gave up waiting for its first frame, order not checked: {main.group(0)}")
        return
    companion_navigation = int(companion.group(4)) - int(companion.group(2))
    if companion_navigation < int(main.group(4)):
        raise Failure(f"the companion's page started {int(main.group(4)) - companion_navigation} ms before "
                      "main's first frame was painted")


def expect_page_drawn(desktop, window, screen_grab, what):
    """A window shown after its page was painted hidden (or never) must draw its page: a window whose
    draw stayed held shows one flat colour. The workbench has gradients and text: many colours."""
    def colours():
        pixels = grab(screen_grab, desktop.env, desktop.geometry(window)).pixels
        return len({pixels[i:i + 3] for i in range(0, len(pixels), 3 * 97)})
    wait_until(f"main's page drawn in it {what}", lambda: colours() >= 20)


def only_window(desktop, title):
    found = wait_until(f"a window titled {title}", lambda: desktop.windows(title))
    if len(found) != 1:
        raise Failure(f"expected one window titled {title}, found {len(found)}")
    return found[0]


def show_by_second_launch(program_path, env):
    second = subprocess.run([program_path], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                            timeout=WAIT, start_new_session=True)
    if second.returncode != 0:
        raise Failure(f"the second launch ended with {second.returncode}: {second.stderr.decode(errors='replace')}")


def scenario_normal_start(desktop, program_path, screen_grab, env):
    with Program([program_path], env, "parlune") as program:
        expect_bridge_answers(program)
        wait_until("main to be visible", lambda: desktop.windows(MAIN_TITLE, visible_only=True))
        if not any(START_HIDDEN.search(line) for line in program.output()):
            raise Failure("main was on screen before its page reported its first view")
        expect_companion_after_main_painted(program)
        companion = only_window(desktop, COMPANION_TITLE)
        if desktop.map_state(companion) == "IsViewable":
            raise Failure("the companion window is visible right after start")
        print("ok: normal start shows main, keeps the companion hidden, bridge answers")
        complete_first_run(env)

        # The window manager's close (openbox binds Alt+F4 to it) only hides main.
        main = only_window(desktop, MAIN_TITLE)
        desktop.x(["xdotool", "windowactivate", "--sync", main, "key", "--clearmodifiers", "alt+F4"])
        wait_until("main to be hidden by its close request", lambda: desktop.map_state(main) != "IsViewable")
        if program.proc.poll() is not None:
            raise Failure(f"closing main ended the program with {program.proc.returncode}")
        if desktop.windows(MAIN_TITLE) != [main]:
            raise Failure("main is gone after its close request")
        print("ok: closing main hides it and the program keeps running")

        show_by_second_launch(program_path, env)
        wait_until("main to be shown again", lambda: desktop.map_state(main) == "IsViewable")
        expect_page_drawn(desktop, main, screen_grab, "when shown again")
        print("ok: main shown again draws its page")


def scenario_autostart_and_second_launch(desktop, program_path, screen_grab, env):
    with Program([program_path, "--autostart"], env, "parlune --autostart") as program:
        expect_bridge_answers(program)
        main = only_window(desktop, MAIN_TITLE)
        if desktop.map_state(main) == "IsViewable":
            raise Failure("main is visible after a start with --autostart")
        only_window(desktop, COMPANION_TITLE)
        print("ok: --autostart keeps main hidden")

        show_by_second_launch(program_path, env)
        if desktop.windows(MAIN_TITLE) != [main]:
            raise Failure("the second launch opened a window of its own")
        wait_until("main to become visible after the second launch",
                   lambda: desktop.map_state(main) == "IsViewable")
        if program.proc.poll() is not None:
            raise Failure(f"the first instance ended with {program.proc.returncode}")
        expect_page_drawn(desktop, main, screen_grab, "when first shown after a hidden start")
        print("ok: a second launch ends at once and shows main of the running instance, its page drawn")


class TricklingPeer:
    """A local program that sends a valid launch header to the single-instance socket, then its body
    a byte every half second (the whole would take over half an hour)."""

    def __init__(self, socket_path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(socket_path)
        self.sock.sendall(b"PLN1" + struct.pack("<I", 4000))
        self.cut = threading.Event()
        self.stopped = threading.Event()
        threading.Thread(target=self._trickle, daemon=True).start()

    def _trickle(self):
        while not self.stopped.wait(0.5):
            try:
                self.sock.send(b"x")
            except OSError:
                self.cut.set()
                return

    def close(self):
        self.stopped.set()
        self.sock.close()


def scenario_second_launch_beside_a_trickling_peer(desktop, program_path, env):
    with Program([program_path, "--autostart"], env, "parlune --autostart") as program:
        expect_bridge_answers(program)
        main = only_window(desktop, MAIN_TITLE)
        peer = TricklingPeer(os.path.join(env["XDG_RUNTIME_DIR"], "parlune.sock"))
        try:
            time.sleep(1)  # the peer is being served when the second launch comes
            second = subprocess.run([program_path], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                    timeout=WAIT, start_new_session=True)
            if second.returncode != 0:
                raise Failure(f"the second launch ended with {second.returncode}")
            wait_until("main to become visible beside the trickling peer",
                       lambda: desktop.map_state(main) == "IsViewable")
            wait_until("the trickling peer to be cut off", peer.cut.is_set)
        finally:
            peer.close()
        print("ok: a second launch shows main while another peer trickles, and that peer is cut off")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--screen-grab", required=True)
    args = parser.parse_args()

    def scenarios(desktop, env):
        with accessible_env(env) as env:
            scenario_normal_start(desktop, args.program, args.screen_grab, env)
            scenario_autostart_and_second_launch(desktop, args.program, args.screen_grab, env)
            scenario_second_launch_beside_a_trickling_peer(desktop, args.program, env)
    return on_private_desktop("parlune-e2e-", scenarios)


if __name__ == "__main__":
    sys.exit(main())
