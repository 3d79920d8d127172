#!/usr/bin/env python3
"""How long a program's UI thread went without answering, seen from outside the program.

GTK answers the window manager's ping (_NET_WM_PING, sent to any of its windows) on its main thread.
UiThreadWatch pings every top-level window created on the X display after it started, every few
milliseconds, from a thread of its own (libX11 through ctypes), and keeps each wait for an answer:
a thread that is blocked, for instance in a synchronous wait for a web process, answers late.
longest_since(first_map) then gives the longest wait from the moment a window was first shown.

Run as a program, it measures each kind of show of the real program as a returning user meets it,
under a private Xvfb with openbox (as the whole-program tests do):

    bench/ui_thread_watch.py --program build/parlune [--runs 9] [--hidden-for 5] [--bus]

  first show      main at a normal start, from its mapping on;
  shown again     main closed (it goes to the tray), left hidden --hidden-for seconds, then shown by a
                  second launch, which shows it as the tray's "Show Parlune" does;
  restored        main minimized for as long, then shown the same way;
  autostart show  main of a start with --autostart (hidden), shown the same way for the first time;
  companion       the companion shown by the page checks' walk (Ctrl+Shift+F3), hidden before.
Each gets the longest time the UI thread left a ping unanswered within 1.5 s of the show (the first
show: of the mapping), and when main's content was on the screen after the show was asked for.
"""

import argparse
import ctypes
import os
import re
import statistics
import subprocess
import sys
import threading
import time

SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
CREATE_NOTIFY = 16
MAP_NOTIFY = 19
CLIENT_MESSAGE = 33


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("words", ctypes.c_long * 24)]


def _xlib():
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    # A window that went away meanwhile makes XSendEvent fail: ignore X errors instead of exiting.
    handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
    x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
    x.XSetErrorHandler(ctypes.cast(handler, ctypes.c_void_p))
    return x, handler


class UiThreadWatch:
    """Pings every `every` seconds; `waits` holds (Unix time sent, seconds until answered) per ping,
    `first_map` the Unix time at which a top-level window was first mapped."""

    def __init__(self, display, every=0.005):
        self.x, self._handler = _xlib()
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        self.root = self.x.XDefaultRootWindow(self.dpy)
        self.protocols = self.x.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        self.ping = self.x.XInternAtom(self.dpy, b"_NET_WM_PING", 0)
        self.x.XSelectInput(self.dpy, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XSync(self.dpy, 0)
        self.every = every
        self.windows = []
        self.sent = {}  # token -> Unix time sent
        self.waits = []
        self.first_map = None
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)

    def _send_pings(self, token):
        for window in self.windows:
            event = _XEvent()
            # XClientMessageEvent on x86-64: type, serial, send_event, display, window, message_type,
            # format, then data.l[5]; a word each, format at word 6.
            event.words[0] = CLIENT_MESSAGE
            event.words[4] = window
            event.words[5] = self.protocols
            event.words[6] = 32
            event.words[7] = self.ping
            event.words[8] = token
            event.words[9] = window
            self.x.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(event))
        self.x.XFlush(self.dpy)

    def _read_events(self):
        event = _XEvent()
        while self.x.XPending(self.dpy):
            self.x.XNextEvent(self.dpy, ctypes.byref(event))
            if event.type == CREATE_NOTIFY:
                self.windows.append(event.words[5])  # XCreateWindowEvent: parent, then window
            elif event.type == MAP_NOTIFY and self.first_map is None:
                self.first_map = time.time()
            elif event.type == CLIENT_MESSAGE and event.words[5] == self.protocols and event.words[7] == self.ping:
                sent = self.sent.pop(event.words[8], None)
                if sent is not None:
                    self.waits.append((sent, time.time() - sent))

    def _run(self):
        token = 0
        while not self.stopping.is_set():
            self._read_events()
            if self.windows:
                token += 1
                self.sent[token] = time.time()
                self._send_pings(token)
            time.sleep(self.every)
        self._read_events()

    def longest_since(self, since, until=None):
        """(seconds, Unix time sent) of the longest wait of the pings sent from `since` on (and before
        `until`), or None."""
        waits = [(waited, sent) for sent, waited in self.waits
                 if sent >= since - self.every and (until is None or sent < until)]
        return max(waits) if waits else None

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *_):
        self.stopping.set()
        self.thread.join()
        self.x.XCloseDisplay(self.dpy)
        return False


# A show's waits are counted this long from the moment it was asked for.
SHOW_SPAN = 1.5


def _show_kinds(args, env):
    """One run of each kind of show; {kind: (longest wait ms, content on screen ms after the ask)}."""
    from e2e_support import Program, wait_until
    from page_start import DONE, window_rect
    from screen_watch import ScreenWatch

    display = env["DISPLAY"]
    shown_windows = lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Parlune$"], env=env,
                                           capture_output=True, text=True).stdout.split()
    visible = lambda: bool(shown_windows())
    shown_main = lambda: shown_windows()[0]

    def show_by_second_launch(pings, screen):
        asked = time.time()
        subprocess.run([args.program], env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=30,
                       start_new_session=True)
        wait_until("main to be shown again", visible, interval=0.05)
        time.sleep(SHOW_SPAN)
        shown = screen.first_content(window_rect("Parlune", env), asked)
        return wait_ms(pings.longest_since(asked, asked + SHOW_SPAN)), (shown - asked) * 1000 if shown else None

    figures = {}
    with UiThreadWatch(display) as pings, ScreenWatch(display) as screen:
        launched = time.time()
        with Program([args.program], env, "parlune") as program:
            program.wait_for_line("the page checks", DONE)
            program.wait_for_line("the companion walk", re.compile(r"parlune-selftest companion-walk armed"))
            time.sleep(1)
            shown = screen.first_content(window_rect("Parlune", env), launched)
            first = pings.longest_since(pings.first_map, pings.first_map + SHOW_SPAN)
            figures["first show"] = (wait_ms(first), (shown - pings.first_map) * 1000 if shown else None)

            asked = time.time()
            subprocess.run(["xdotool", "key", "ctrl+shift+F3"], env=env, check=True)
            program.wait_for_line("the companion shown", re.compile(r"parlune-selftest companion-walk next"))
            time.sleep(SHOW_SPAN)
            figures["companion"] = (wait_ms(pings.longest_since(asked, asked + SHOW_SPAN)), None)

            subprocess.run(["xdotool", "windowactivate", "--sync", shown_main(), "key", "--clearmodifiers", "alt+F4"],
                           env=env, check=True)
            wait_until("main to be hidden", lambda: not visible(), interval=0.05)
            time.sleep(args.hidden_for)
            figures["shown again"] = show_by_second_launch(pings, screen)

            subprocess.run(["xdotool", "windowminimize", "--sync", shown_main()], env=env, check=True)
            time.sleep(args.hidden_for)
            figures["restored"] = show_by_second_launch(pings, screen)

    with UiThreadWatch(display) as pings, ScreenWatch(display) as screen:
        with Program([args.program, "--autostart"], env, "parlune --autostart") as program:
            program.wait_for_line("the page checks", DONE)
            time.sleep(args.hidden_for)
            figures["autostart show"] = show_by_second_launch(pings, screen)
    return figures


def wait_ms(longest):
    return longest[0] * 1000 if longest else None


def main():
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
    from e2e_support import on_private_desktop
    from page_start import returning_user, start_session_bus

    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--hidden-for", type=float, default=5, help="seconds main stays hidden before a show")
    parser.add_argument("--bus", action="store_true", help="run inside a private session bus")
    args = parser.parse_args()

    def runs(desktop, env):
        bus = start_session_bus(env) if args.bus else None
        try:
            returning_user(args.program, env)
            results = {}
            for run in range(args.runs):
                figures = _show_kinds(args, env)
                print(f"run {run + 1}: " + "; ".join(
                    f"{kind} {figure_text(wait)} wait" + (f", on screen {figure_text(screen)}" if screen else "")
                    for kind, (wait, screen) in figures.items()), flush=True)
                for kind, figure in figures.items():
                    results.setdefault(kind, []).append(figure)
            for kind, figures in results.items():
                waits = [w for w, _ in figures if w is not None]
                screens = [s for _, s in figures if s is not None]
                print(f"median {kind}: longest UI wait {figure_text(statistics.median(waits) if waits else None)} "
                      f"(largest {figure_text(max(waits) if waits else None)})"
                      + (f", on screen {figure_text(statistics.median(screens))} after the show" if screens else ""))
            print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")
        finally:
            if bus:
                os.kill(bus, 15)

    tools = ("Xvfb", "openbox", "xprop", "xdotool") + (("dbus-daemon",) if args.bus else ())
    return on_private_desktop("parlune-bench-", runs, tools=tools)


def figure_text(ms):
    return f"{ms:.0f} ms" if ms is not None else "not seen"


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    sys.exit(main())
