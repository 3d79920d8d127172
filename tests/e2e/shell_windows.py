#!/usr/bin/env python3
"""Whole-program test of the desktop shell: start-up, windows, the command bridge, start hidden and
the single instance, under a private Xvfb display with openbox.

Scenarios:
  1. A normal start: both pages load and the page's bridge checks (run when the shell marks the pages
     for them with PARLUNE_PAGE_SELFTEST=1) answer; "main" is
     shown, the companion exists but stays hidden; closing "main" only hides it.
  2. A start with --autostart (reusing the runtime folder, so the socket file that the first, killed
     instance left behind must be taken over): "main" stays hidden; a second launch exits 0 at once
     and "main" of the first instance becomes visible.

Everything runs in a temporary HOME with its own XDG folders; every process started here is stopped
by its process id (the program with its process group, which holds its web processes).
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

WAIT = 30  # seconds; WebKit starts in 1-2 s, a busy 2-core machine needs more
MAIN_TITLE = "^Parlune$"
COMPANION_TITLE = "^Parlune Companion$"
BRIDGE_LINES = {
    "start_dictation": re.compile(r"parlune-selftest start_dictation ok session-\d+"),
    "unknown command": re.compile(r"parlune-selftest no_such_command failed Command no_such_command not found"),
    "stop_dictation": re.compile(r"parlune-selftest stop_dictation ok Dictation stopped"),
    # loaded on demand, so the page's policy admits the packed scripts
    "deep-link module": re.compile(r"parlune-selftest deep-link-module ok loaded"),
    # the checks show the companion for a moment; they end with it hidden again
    "end of the page checks": re.compile(r"parlune-selftest done"),
}


class Failure(Exception):
    pass


def wait_until(what, check, timeout=WAIT, interval=0.2):
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


class Program:
    """One running instance, its output collected line by line from both streams."""

    def __init__(self, argv, env, name):
        self.name = name
        self.lines = []
        self.lock = threading.Lock()
        self.proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.proc.stdout:
            with self.lock:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))

    def output(self):
        with self.lock:
            return list(self.lines)

    def wait_for_line(self, what, pattern):
        def seen():
            if self.proc.poll() is not None:
                raise Failure(f"{self.name} ended with code {self.proc.returncode} before {what}")
            return any(pattern.search(line) for line in self.output())
        wait_until(f"{self.name}: {what}", seen)

    def stop(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
            except ProcessLookupError:
                pass
        else:
            # The program has ended; its web processes may still be about in its group.
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


class Desktop:
    """Xvfb on a free display, openbox on it."""

    def __init__(self, env):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                                      "-screen", "0", "1920x1080x24"],
                                     pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     env=env)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            number = pipe.readline().strip()
        if not number:
            raise Failure("Xvfb did not report a display")
        self.display = ":" + number.decode()
        env["DISPLAY"] = self.display
        self.env = env
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        wait_until("openbox to manage the screen",
                   lambda: "window id" in self.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]))

    def x(self, argv):
        try:
            done = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(argv)} did not finish within {WAIT} s")
        return done.stdout

    def windows(self, title, visible_only=False):
        """Top-level windows with that title, without GTK's hidden client-leader window (which carries
        the application's name and leads itself)."""
        argv = ["xdotool", "search"] + (["--onlyvisible"] if visible_only else []) + ["--name", title]
        return [w for w in self.x(argv).split() if w.isdigit() and not self.is_client_leader(w)]

    def is_client_leader(self, window):
        match = re.search(r"WM_CLIENT_LEADER\(WINDOW\): window id # (0x[0-9a-f]+)",
                          self.x(["xprop", "-id", window, "WM_CLIENT_LEADER"]))
        return bool(match) and int(match.group(1), 16) == int(window)

    def map_state(self, window):
        match = re.search(r"Map State:\s*(\w+)", self.x(["xwininfo", "-id", window]))
        return match.group(1) if match else "unknown"

    def stop(self):
        for proc in (self.wm, self.xvfb):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()


def private_env(root):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("XDG_", "DBUS_", "WAYLAND_", "PARLUNE_")) and k not in ("DISPLAY", "HOME")}
    folders = {"HOME": "home", "XDG_DATA_HOME": "home/.local/share", "XDG_CONFIG_HOME": "home/.config",
               "XDG_CACHE_HOME": "home/.cache", "XDG_RUNTIME_DIR": "run"}
    for key, rel in folders.items():
        path = os.path.join(root, rel)
        os.makedirs(path, exist_ok=True)
        env[key] = path
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
    env["NO_AT_BRIDGE"] = "1"
    env["PARLUNE_WEBVIEW_CONSOLE"] = "1"
    env["PARLUNE_PAGE_SELFTEST"] = "1"
    return env


def expect_bridge_answers(program):
    for what, pattern in BRIDGE_LINES.items():
        program.wait_for_line(f"the page's {what} line", pattern)


def only_window(desktop, title):
    found = wait_until(f"a window titled {title}", lambda: desktop.windows(title))
    if len(found) != 1:
        raise Failure(f"expected one window titled {title}, found {len(found)}")
    return found[0]


def scenario_normal_start(desktop, program_path, env):
    program = Program([program_path], env, "parlune")
    try:
        expect_bridge_answers(program)
        wait_until("main to be visible", lambda: desktop.windows(MAIN_TITLE, visible_only=True))
        companion = only_window(desktop, COMPANION_TITLE)
        if desktop.map_state(companion) == "IsViewable":
            raise Failure("the companion window is visible right after start")
        print("ok: normal start shows main, keeps the companion hidden, bridge answers")

        # The window manager's close (openbox binds Alt+F4 to it) only hides main.
        main = only_window(desktop, MAIN_TITLE)
        desktop.x(["xdotool", "windowactivate", "--sync", main, "key", "--clearmodifiers", "alt+F4"])
        wait_until("main to be hidden by its close request", lambda: desktop.map_state(main) != "IsViewable")
        if program.proc.poll() is not None:
            raise Failure(f"closing main ended the program with {program.proc.returncode}")
        if desktop.windows(MAIN_TITLE) != [main]:
            raise Failure("main is gone after its close request")
        print("ok: closing main hides it and the program keeps running")
    except Failure:
        dump(program)
        raise
    finally:
        program.stop()


def scenario_autostart_and_second_launch(desktop, program_path, env):
    program = Program([program_path, "--autostart"], env, "parlune --autostart")
    try:
        expect_bridge_answers(program)
        main = only_window(desktop, MAIN_TITLE)
        if desktop.map_state(main) == "IsViewable":
            raise Failure("main is visible after a start with --autostart")
        only_window(desktop, COMPANION_TITLE)
        print("ok: --autostart keeps main hidden")

        second = subprocess.run([program_path], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=WAIT, start_new_session=True)
        if second.returncode != 0:
            raise Failure(f"the second launch ended with {second.returncode}: {second.stderr.decode(errors='replace')}")
        if desktop.windows(MAIN_TITLE) != [main]:
            raise Failure("the second launch opened a window of its own")
        wait_until("main to become visible after the second launch",
                   lambda: desktop.map_state(main) == "IsViewable")
        if program.proc.poll() is not None:
            raise Failure(f"the first instance ended with {program.proc.returncode}")
        print("ok: a second launch ends at once and shows main of the running instance")
    except Failure:
        dump(program)
        raise
    finally:
        program.stop()


def dump(program):
    print(f"--- output of {program.name} ---", file=sys.stderr)
    for line in program.output()[-200:]:
        print(line, file=sys.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    missing = [tool for tool in ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop") if not shutil.which(tool)]
    if missing:
        print("FAIL: missing tools (scripts/install-deps.sh installs them): " + ", ".join(missing), file=sys.stderr)
        return 1
    root = tempfile.mkdtemp(prefix="parlune-e2e-")
    desktop = None
    try:
        env = private_env(root)
        desktop = Desktop(env)
        scenario_normal_start(desktop, args.program, env)
        scenario_autostart_and_second_launch(desktop, args.program, env)
        return 0
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    finally:
        if desktop:
            desktop.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
