#!/usr/bin/env python3
"""What the companion overlay draws, as the screen shows it, under the two compositors Debian ships
(xcompmgr and picom), over a white window of the test's own.

The program runs with its page checks on; the main page's check walks the overlay through a
dictation's looks, idle -> recording -> processing -> complete, one shortcut press each, and on
another shortcut shows the same look directly, in a freshly loaded overlay page; a third shortcut
turns the card into the pet for a second walk. After each step the test takes the overlay off the
screen (screen-grab) and checks:
  1. it is the same picture as the same look reached directly: nothing of the look before it (its
     text, its dot, its lines, the ring's pulse or spin) is left behind. The pet's character moves
     all the time, so the picture inside its ring is left out, and so is the whole circle while the
     ring itself moves (recording, processing): what the ring's motion leaves behind shows in the
     circle around the ring at the next look at rest;
  2. every line of text on the card stands out from the card, composited over the white window, by
     a contrast ratio of at least 4.5:1 (the pet's bubble holds the same texts; the page checks
     measure it).
The pictures are kept as PNG files in the folder given by --artefacts.
Everything runs in a temporary HOME; every process started here is stopped by its process id.
"""

import argparse
import os
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import COMPANION_TITLE, DESKTOP_TOOLS, Failure, Program, on_private_desktop, stop_process, wait_until  # noqa: E402
from page_storage import storage_files, write_settings  # noqa: E402
from screen_picture import grab  # noqa: E402

PHASES = ["idle", "recording", "processing", "complete"]
AT = (200, 200)  # where the walk puts the overlay
WHITE = (150, 150, 440, 220)  # the white window behind it: x, y, width, height
NEXT, DIRECT, SWITCH = "ctrl+shift+F3", "ctrl+shift+F4", "ctrl+shift+F2"
MIN_CONTRAST = 4.5
# Two pictures of the same look may differ by rounding in the compositor's blending; a ghost of
# text differs by far more.
SAME_PIXEL = 8
# The pet's engine badge ends, over its circle, differ by up to 10 levels between a look reached
# after the ring's motion and the same look freshly drawn; a ghost of the ring's pulse or of the
# look before differs by far more.
SAME_PET_PIXEL = 12
CARD_RADIUS = 16
BUBBLE_RADIUS = 10
# The pet's window by phase, and its avatar: a 76 px circle 22 px from the left, centred in the
# height; the character inside its 3 px ring, and the clickable circle 6 px beyond it.
PET_SIZE = {"idle": (120, 120)}
PET_SIZE_ACTIVE = (360, 118)
RING_RADIUS = 39.5
CLICKABLE_RADIUS = 45
RING_MOTION = 1.6  # the ring's settling when a dictation completes takes 1.4 s
COMPOSITORS = {
    "xcompmgr": ["xcompmgr"],
    # The plain X Render back end, no shadows or fading: what is drawn is what the window holds.
    "picom": ["picom", "--backend", "xrender", "--no-fading-openclose", "--config", "/dev/null"],
}


def settled(tool, env, rect, keep, still=lambda x, y: True):
    """The picture once the overlay shows and two grabs a moment apart agree where still(x, y) says
    nothing moves (the compositor has drawn the last frame). Failing, the last two grabs are given
    to keep(name, picture)."""
    last = picture = None
    for _ in range(60):
        previous, picture = picture, grab(tool, env, rect)
        shows = picture.pixels.count(b"\xff\xff\xff") < picture.width * picture.height * 3 // 4
        if shows and last is not None and not differing(picture, last, still, 0):
            return picture
        last = picture if shows else None
        time.sleep(0.3)
    for name, shot in (("before-last", previous), ("last", picture)):
        if shot:
            keep(name, shot)
    raise Failure("the overlay did not come to rest" + ("" if last else ": the card is not on the screen"))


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


def differing(a, b, compared, tolerance=SAME_PIXEL):
    return sum(1 for x in range(a.width) for y in range(a.height)
               if compared(x, y) and max(abs(p - q) for p, q in zip(a.at(x, y), b.at(x, y))) > tolerance)


def card_compared(width, height):
    return lambda x, y: on_card(x, y, width, height)


def pet_avatar(height):
    """The avatar's centre in the pet's window."""
    return 60, 6 + (height - 12 - 76) // 2 + 38


def pet_still(phase, height):
    """Where the pet does not move: outside its character in its ring (whose edge, in the end of
    its settling, changes too little from one moment to the next to tell), and outside the whole
    circle while the ring moves."""
    cx, cy = pet_avatar(height)
    radius = RING_RADIUS if phase in ("idle", "complete") else CLICKABLE_RADIUS
    return lambda x, y: (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 > radius ** 2


def pet_compared(phase, picture):
    """Where the pet's two pictures are compared: where it does not move, short of the bubble's
    rounded corners (found in the freshly drawn picture, right of the avatar)."""
    still = pet_still(phase, picture.height)
    inked = [(x, y) for y in range(picture.height) for x in range(104, picture.width)
             if min(picture.at(x, y)) < 255 - SAME_PIXEL]
    if not inked:
        return still
    left, top = min(x for x, _ in inked), min(y for _, y in inked)
    width, height = max(x for x, _ in inked) + 1 - left, max(y for _, y in inked) + 1 - top
    in_bubble = lambda x, y: left <= x < left + width and top <= y < top + height  # noqa: E731
    return lambda x, y: still(x, y) and (not in_bubble(x, y)
                                         or on_card(x - left, y - top, width, height, BUBBLE_RADIUS))


def first_run(program, env):
    """A first start writes the settings record; the companion is then switched off, so that only the
    walk of the page check shows the overlay. Nimbra is the next engine: with Local and no model the
    main page's own snapshot would change (to setup needed) whenever the engine status arrives, and
    its reaction hides the switched-off overlay, in the middle of the walk on a busy machine."""
    with Program([program, "--autostart"], env, "parlune") as run:
        run.wait_for_line("the overlay page", re.compile(r"\[companion\]"))
        wait_until("the settings to be stored", lambda: storage_files(env), timeout=60)
        time.sleep(1)
    write_settings(env, {"companionEnabled": False, "transcriptionMode": "nimbra", "nimbraConsentAccepted": True})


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
                walk_cards(desktop, args, env, name, program)
                press_and_wait(desktop, program, SWITCH, "mode", "pet")
                walk_pets(desktop, args, env, name, program)
    finally:
        stop_process(compositor)


def press_and_wait(desktop, program, keys, how, phase):
    seen = len([line for line in program.output() if "companion-walk" in line])
    desktop.x(["xdotool", "key", keys])
    pattern = re.compile(rf"parlune-selftest companion-walk {how} {phase}$")
    wait_until(f"the overlay to show {phase} ({how})",
               lambda: any(pattern.search(line) for line in program.output()[0:] if "companion-walk" in line)
               and len([line for line in program.output() if "companion-walk" in line]) > seen)


def overlay_state(desktop):
    """Where the overlay is and whether it is mapped, for a failure's message."""
    found = []
    for window in desktop.windows(COMPANION_TITLE):
        info = desktop.x(["xwininfo", "-id", window])
        grab = lambda key: re.search(key + r":\s*(\S+)", info)  # noqa: E731
        found.append(" ".join(m.group(1) for m in map(grab, ("Absolute upper-left X", "Absolute upper-left Y",
                                                              "Width", "Height", "Map State")) if m))
    return "; ".join(found) or "no overlay window"


def settled_look(desktop, args, env, what, size, still):
    try:
        return settled(args.screen_grab, env, AT + size,
                       lambda shot, picture: save(args.artefacts, f"{what}-unsettled-{shot}.png", picture), still)
    except Failure as failure:
        raise Failure(f"{failure} ({what}; the overlay at x y width height, map state: {overlay_state(desktop)})")


def walked_and_direct(desktop, args, env, program, what, phase, size, still, motion=0):
    """The look reached through the walk and the same look shown directly, as the screen shows them,
    each once its entrance motion (seconds) is over: its slow end would pass for rest."""
    press_and_wait(desktop, program, NEXT, "next", phase)
    time.sleep(motion)
    walked = settled_look(desktop, args, env, f"{what}-walked", size, still)
    save(args.artefacts, f"{what}-walked.png", walked)
    press_and_wait(desktop, program, DIRECT, "direct", phase)
    time.sleep(motion)
    direct = settled_look(desktop, args, env, f"{what}-direct", size, still)
    save(args.artefacts, f"{what}-direct.png", direct)
    return walked, direct


def left_behind(name, layout, phase, changed, args):
    return Failure(f"under {name}, the {phase} {layout} reached through the walk differs from the same {layout} "
                   f"shown directly in {changed} pixels: the look before it was left behind "
                   f"(pictures in {args.artefacts or 'no folder'})")


def walk_cards(desktop, args, env, name, program):
    size = (300, 104)
    for phase in PHASES:
        walked, direct = walked_and_direct(desktop, args, env, program, f"{name}-{phase}", phase, size,
                                           lambda x, y: True)
        changed = differing(walked, direct, card_compared(*size))
        if changed:
            raise left_behind(name, "card", phase, changed, args)
        card, pieces = text_pieces(walked)
        if len(pieces) < 4:
            raise Failure(f"under {name}, the {phase} card shows only {len(pieces)} pieces of text")
        for row, column, ratio in pieces:
            if ratio < MIN_CONTRAST:
                raise Failure(f"under {name}, the {phase} card's text at row {row}, column {column} stands out "
                              f"from the card (colour {card}) by {ratio:.2f}:1 only")
        weakest = min(ratio for _, _, ratio in pieces)
        print(f"ok: {name}: the {phase} card is the same picture as shown directly; "
              f"{len(pieces)} pieces of text over white, the weakest at {weakest:.2f}:1")


def walk_pets(desktop, args, env, name, program):
    for phase in PHASES:
        size = PET_SIZE.get(phase, PET_SIZE_ACTIVE)
        walked, direct = walked_and_direct(desktop, args, env, program, f"{name}-pet-{phase}", phase, size,
                                           pet_still(phase, size[1]), RING_MOTION)
        changed = differing(walked, direct, pet_compared(phase, direct), SAME_PET_PIXEL)
        if changed:
            raise left_behind(name, "pet", phase, changed, args)
        print(f"ok: {name}: the {phase} pet is the same picture as shown directly")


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
