"""How long a program's UI thread went without answering, seen from outside the program.

GTK answers the window manager's ping (_NET_WM_PING, sent to any of its windows) on its main thread.
UiThreadWatch pings every top-level window created on the X display after it started, every few
milliseconds, from a thread of its own (libX11 through ctypes), and keeps each wait for an answer:
a thread that is blocked, for instance in a synchronous wait for a web process, answers late.
longest_since(first_map) then gives the longest wait from the moment a window was first shown.
"""

import ctypes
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

    def longest_since(self, since):
        """(seconds, Unix time sent) of the longest wait of the pings sent from `since` on, or None."""
        waits = [(waited, sent) for sent, waited in self.waits if sent >= since - self.every]
        return max(waits) if waits else None

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *_):
        self.stopping.set()
        self.thread.join()
        self.x.XCloseDisplay(self.dpy)
        return False
