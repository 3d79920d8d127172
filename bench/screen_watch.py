"""When a window's content first reaches the screen, seen from outside the program.

The page can only tell when it asked for a frame, not when its pixels were shown: the window may
still be blank then, or show a frame drawn with other styles. ScreenWatch samples small blocks of the
X screen on a grid from a thread of its own (libX11 through ctypes, a round trip per block) and keeps
the time of every change; first_content() then gives the first moment the blocks inside a window's
rectangle show the page's colours: a window shows a flat placeholder from its mapping until its
page's first frame arrives (or that frame at once).
"""

import ctypes
import threading
import time

ZPIXMAP = 2
ALL_PLANES = ctypes.c_ulong(~0 & 0xFFFFFFFFFFFFFFFF)


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as the pixel data.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def _xlib():
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XDisplayWidth.argtypes = x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XGetImage.restype = ctypes.POINTER(_XImage)
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x


class ScreenWatch:
    """Samples `block` x `block` pixels every `step` pixels of the screen named by `display`, a sweep
    about every 5 ms."""

    def __init__(self, display, step=128, block=4, pause=0.002):
        self.x = _xlib()
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        self.root = self.x.XDefaultRootWindow(self.dpy)
        width, height = self.x.XDisplayWidth(self.dpy, 0), self.x.XDisplayHeight(self.dpy, 0)
        self.points = [(px, py) for py in range(step // 2, height - block, step)
                       for px in range(step // 2, width - block, step)]
        self.block = block
        self.pause = pause  # between sweeps, so that the X server keeps serving the program too
        self.changes = []  # (Unix time in seconds, one bytes value per point)
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)

    def _sample(self, px, py):
        image = self.x.XGetImage(self.dpy, self.root, px, py, self.block, self.block, ALL_PLANES, ZPIXMAP)
        if not image:
            return b""
        img = image.contents
        size = img.bytes_per_line * img.height
        data = ctypes.string_at(img.data, size)
        self.x.XFree(img.data)
        self.x.XFree(image)
        return data

    def _run(self):
        last = None
        while not self.stopping.is_set():
            seen = tuple(self._sample(px, py) for px, py in self.points)
            if seen != last:
                self.changes.append((time.time(), seen))
                last = seen
            time.sleep(self.pause)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *_):
        self.stopping.set()
        self.thread.join()
        self.x.XCloseDisplay(self.dpy)
        return False

    def first_content(self, rect, since):
        """Unix time at which the window in rect = (x, y, width, height) first showed its page after
        `since` (the launch), or None: the first sample with at least three different blocks inside
        the rectangle. The desktop behind the window is one colour, and a window shows a flat
        placeholder from its mapping until its page's first frame arrives (sometimes half drawn: two
        colours); the benchmark's pages have more colours than that."""
        x, y, width, height = rect
        inside = [i for i, (px, py) in enumerate(self.points)
                  if x <= px and px + self.block <= x + width and y <= py and py + self.block <= y + height]
        if not inside:
            return None
        # A window of an earlier run may still be going away at `since`: content counts only once
        # the rectangle has been flat (the state before `since` lasts until the first change after).
        flat_seen = False
        for at, seen in self.changes:
            distinct = len({seen[i] for i in inside})
            if at < since:
                flat_seen = distinct == 1
            elif distinct >= 3 and flat_seen:
                return at
            else:
                flat_seen = flat_seen or distinct == 1
        return None
