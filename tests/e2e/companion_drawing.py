#!/usr/bin/env python3
"""What the companion overlay draws, as the screen shows it, under the two compositors Debian ships
(xcompmgr and picom), over a white window of the test's own.

The program runs with its page checks on; the main page's check walks the overlay (a card) through
a dictation's looks, idle -> recording -> processing -> complete, one shortcut press each, and on
another shortcut shows the same look directly, in a freshly loaded overlay page. After each step
the test takes the card off the screen (screen-grab) and checks:
  1. it is the same picture as the same look reached directly: nothing of the look before it (its
     text, its dot, its lines) is left behind;
  2. every line of text on the card stands out from the card, composited over the white window, by
     a contrast ratio of at least 4.5:1.
The pictures are kept as PNG files in the folder given by --artefacts.
Everything runs in a temporary HOME; every process started here is stopped by its process id.
"""

import argparse
import os
import re
import struct
import subprocess
import sys
import time
import zlib

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import DESKTOP_TOOLS, Failure, Program, on_private_desktop, stop_process, wait_until  # noqa: E402
from page_storage import storage_files, write_settings  # noqa: E402

PHASES = ["idle", "recording", "processing", "complete"]
CARD = (200, 200, 300, 104)  # where the walk puts the card: x, y, width, height
WHITE = (150, 150, 400, 220)  # the white window behind it
NEXT, DIRECT = "ctrl+shift+F3", "ctrl+shift+F4"
MIN_CONTRAST = 4.5
# Two pictures of the same look may differ by rounding in the compositor's blending; a ghost of
# text differs by far more.
SAME_PIXEL = 8
CARD_RADIUS = 16
COMPOSITORS = {
    "xcompmgr": ["xcompmgr"],
    # The plain X Render back end, no shadows or fading: what is drawn is what the window holds.
    "picom": ["picom", "--backend", "xrender", "--no-fading-openclose", "--config", "/dev/null"],
}


class Picture:
    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]

    def png(self):
        rows = b"".join(b"\0" + self.pixels[3 * self.width * y:3 * self.width * (y + 1)] for y in range(self.height))
        chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data  # noqa: E731
                                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def grab(tool, env, rect):
    data = subprocess.run([tool] + [str(v) for v in rect], env=env, capture_output=True, check=True, timeout=30).stdout
    match = re.match(rb"P6\n(\d+) (\d+)\n255\n", data)
    if not match:
        raise Failure("screen-grab gave no picture")
    return Picture(int(match.group(1)), int(match.group(2)), data[match.end():])


def settled(tool, env, rect):
    """The picture once the card shows and two grabs a moment apart agree (the compositor has drawn
    the last frame)."""
    last = None
    for _ in range(60):
        picture = grab(tool, env, rect)
        shows = picture.pixels.count(b"\xff\xff\xff") < picture.width * picture.height // 2
        if shows and last is not None and picture.pixels == last.pixels:
            return picture
        last = picture if shows else None
        time.sleep(0.3)
    raise Failure("the overlay did not come to rest")


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def text_pieces(picture, inset=8):
    """The card's own colour (the one most pixels inside it have) and, for each piece of text on it,
    (row, column, contrast): a piece is a run of rows that hold something else, cut where columns
    of card colour leave a gap, and its strongest contrast to the card is what its glyphs show at
    their core. Runs of a few rows are hairlines (borders), not text."""
    xs, ys = range(inset, picture.width - inset), range(inset, picture.height - inset)
    counts = {}
    for y in ys:
        for x in xs:
            counts[picture.at(x, y)] = counts.get(picture.at(x, y), 0) + 1
    card = max(counts, key=counts.get)
    ratio = [[contrast(picture.at(x, y), card) for x in xs] for y in ys]
    rows = [max(r) > 1.5 for r in ratio]
    pieces, y = [], 0
    while y < len(rows):
        if not rows[y]:
            y += 1
            continue
        top = y
        while y < len(rows) and rows[y]:
            y += 1
        if y - top < 6:
            continue
        columns = [max(ratio[r][c] for r in range(top, y)) for c in range(len(xs))]
        c = 0
        while c < len(columns):
            if columns[c] <= 1.5:
                c += 1
                continue
            left, gap, best = c, 0, 1.0
            while c < len(columns) and gap < 5:
                gap = gap + 1 if columns[c] <= 1.5 else 0
                best = max(best, columns[c])
                c += 1
            if c - gap - left >= 3:
                pieces.append((top + inset, left + inset, best))
    return card, pieces


def on_card(x, y, width, height, radius=CARD_RADIUS):
    """Inside the card's rounded outline, short of the anti-aliased band along its corners: the web
    view blends the partly covered pixels there again at every full repaint, so they darken a
    little with each (a state reached through a page load has had more of them)."""
    cx = min(max(x, radius), width - 1 - radius)
    cy = min(max(y, radius), height - 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= (radius - 2) ** 2


def differing(a, b):
    return sum(1 for x in range(a.width) for y in range(a.height)
               if on_card(x, y, a.width, a.height)
               and max(abs(p - q) for p, q in zip(a.at(x, y), b.at(x, y))) > SAME_PIXEL)


def first_run(program, env):
    """A first start writes the settings record; the companion is then switched off, so that only the
    walk of the page check shows the overlay."""
    with Program([program, "--autostart"], env, "parlune") as run:
        run.wait_for_line("the overlay page", re.compile(r"\[companion\]"))
        wait_until("the settings to be stored", lambda: storage_files(env), timeout=60)
        time.sleep(1)
    write_settings(env, {"companionEnabled": False})


def walk(desktop, args, env, name):
    compositor = subprocess.Popen(COMPOSITORS[name], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    white = Program([args.solid_window, "white-page", "ffffff", str(WHITE[2]), str(WHITE[3])], env, "white-page")
    try:
        with white:
            white.wait_for_line("the white window", re.compile("^ready$"))
            page = wait_until("the white window's id", lambda: desktop.windows("^white-page$", visible_only=True))[0]
            desktop.x(["xdotool", "windowmove", "--sync", page, str(WHITE[0]), str(WHITE[1])])
            with Program([args.program, "--autostart"], env, "parlune") as program:
                program.wait_for_line("the page checks", re.compile(r"parlune-selftest companion-walk armed"))
                program.wait_for_line("the page checks", re.compile(r"parlune-selftest done"))
                return walk_states(desktop, args, env, name, program)
    finally:
        stop_process(compositor)


def press_and_wait(desktop, program, keys, how, phase):
    seen = len([line for line in program.output() if "companion-walk" in line])
    desktop.x(["xdotool", "key", keys])
    pattern = re.compile(rf"parlune-selftest companion-walk {how} {phase}$")
    wait_until(f"the overlay to show {phase} ({how})",
               lambda: any(pattern.search(line) for line in program.output()[0:] if "companion-walk" in line)
               and len([line for line in program.output() if "companion-walk" in line]) > seen)


def walk_states(desktop, args, env, name, program):
    lowest = None
    for phase in PHASES:
        press_and_wait(desktop, program, NEXT, "next", phase)
        walked = settled(args.screen_grab, env, CARD)
        save(args.artefacts, f"{name}-{phase}-walked.png", walked)
        press_and_wait(desktop, program, DIRECT, "direct", phase)
        direct = settled(args.screen_grab, env, CARD)
        save(args.artefacts, f"{name}-{phase}-direct.png", direct)
        changed = differing(walked, direct)
        if changed:
            raise Failure(f"under {name}, the {phase} card reached through the walk differs from the same card "
                          f"shown directly in {changed} pixels: the look before it was left behind "
                          f"(pictures in {args.artefacts or 'no folder'})")
        card, pieces = text_pieces(walked)
        if len(pieces) < 4:
            raise Failure(f"under {name}, the {phase} card shows only {len(pieces)} pieces of text")
        for row, column, ratio in pieces:
            if ratio < MIN_CONTRAST:
                raise Failure(f"under {name}, the {phase} card's text at row {row}, column {column} stands out "
                              f"from the card (colour {card}) by {ratio:.2f}:1 only")
        weakest = min(ratio for _, _, ratio in pieces)
        lowest = weakest if lowest is None else min(lowest, weakest)
        print(f"ok: {name}: the {phase} card is the same picture as shown directly; "
              f"{len(pieces)} pieces of text over white, the weakest at {weakest:.2f}:1")
    return lowest


def save(folder, file_name, picture):
    if folder:
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, file_name), "wb") as f:
            f.write(picture.png())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--screen-grab", required=True)
    parser.add_argument("--solid-window", required=True)
    parser.add_argument("--artefacts", default="")
    args = parser.parse_args()

    def body(desktop, env):
        first_run(args.program, env)
        for name in COMPOSITORS:
            walk(desktop, args, env, name)

    return on_private_desktop("parlune-drawing-", body, tools=DESKTOP_TOOLS + ("xcompmgr", "picom"))


if __name__ == "__main__":
    sys.exit(main())
