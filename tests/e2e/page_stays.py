#!/usr/bin/env python3
"""Whole-program test: no other page takes the place of the program's own, while the files the page
offers still arrive.

The real program runs under a private Xvfb with openbox, its pages in self-test mode.
  1. On a shortcut the main page offers one file as a data URL and one as a blob URL (each on a
     download link), then sets its own address by script to a data URL and to a blob URL of an HTML
     page, and follows a link to another such blob URL.
  2. A link to an HTML page in a data URL is dragged from another program (drag-source, a GTK drag
     source as a browser offers a link) and dropped on the main window. (The companion's view is
     made by the same code and refuses drops the same way.)
Checked: the page answers a second shortcut afterwards from its own address; both offered files
land in the download folder (named in user-dirs.dirs) under their names, with their bytes; what the
script pointed the page at arrives, if at all, only as files in that folder; the drop is refused
(the source hears no request for the link) and saves nothing.

Everything runs in a temporary HOME; every process started here is stopped by its process id.
"""

import argparse
import os
import re
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import MAIN_TITLE, Failure, Program, on_private_desktop, wait_until  # noqa: E402

APP_ADDRESS = re.compile(r"^parlune-app://localhost/")
OFFERED = {"data-form.txt": b"offered as a data URL", "blob-form.txt": b"offered as a blob URL"}
DROPPED = "data:text/html,%3Ctitle%3Edropped%3C%2Ftitle%3E%3Cp%3Ea%20page%20dropped%20from%20another%20program"


def line_after(program, prefix, after=0):
    for line in program.output()[after:]:
        at = line.find(prefix)
        if at >= 0:
            return line[at + len(prefix):]
    return None


def folder_files(folder):
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return files


def drag(desktop, source, target):
    """Presses the button in the middle of `source`, moves in steps to the middle of `target` (GTK
    starts a drag past a few pixels and the target hears each position) and lets go there."""
    sx, sy, sw, sh = desktop.geometry(source)
    tx, ty, tw, th = desktop.geometry(target)
    start, end = (sx + sw // 2, sy + sh // 2), (tx + tw // 2, ty + th // 2)
    desktop.x(["xdotool", "mousemove", "--sync", str(start[0]), str(start[1]), "mousedown", "1"])
    for step in range(1, 21):
        x = start[0] + (end[0] - start[0]) * step // 20
        y = start[1] + (end[1] - start[1]) * step // 20
        desktop.x(["xdotool", "mousemove", "--sync", str(x), str(y)])
        time.sleep(0.05)  # paces the moves so that the drag protocol's messages keep up
    desktop.x(["xdotool", "mousemove", str(end[0] + 1), str(end[1] + 1)])
    time.sleep(0.3)
    desktop.x(["xdotool", "mouseup", "1"])


def still_the_programs_page(desktop, program, why):
    seen = len(program.output())
    desktop.x(["xdotool", "key", "ctrl+shift+F5"])
    wait_until(f"the page to answer {why}", lambda: line_after(program, "parlune-selftest page-stays still ", seen))
    address = line_after(program, "parlune-selftest page-stays still ", seen)
    if not APP_ADDRESS.match(address):
        raise Failure(f"{why}, the main window shows {address}")


def check_drop(desktop, program, drag_tool, env, target_title, downloads, before):
    with Program([drag_tool, DROPPED], env, "drag-source") as source:
        source.wait_for_line("its window", re.compile(r"^ready$"))
        window = wait_until("the drag source's window", lambda: desktop.windows("^Drag Source$", visible_only=True))[0]
        target = wait_until(f"{target_title} to be visible", lambda: desktop.windows(target_title, visible_only=True))[0]
        drag(desktop, window, target)
        source.wait_for_line("the drag's end", re.compile(r"^drag-end$"))
        said = source.output()
        if "drag-begin" not in said:
            raise Failure(f"no drag started: {said}")
        asked = [line for line in said if line.startswith("data-asked")]
        if asked:
            raise Failure(f"the window {target_title} took the dropped link: {asked}")
    still_the_programs_page(desktop, program, f"after a link was dropped on {target_title}")
    if folder_files(downloads) != before:
        raise Failure(f"the drop on {target_title} saved something: {sorted(folder_files(downloads))}")
    print(f"ok: a link dropped on {target_title} from another program is refused; the page stays")


def run(desktop, program_path, drag_tool, env):
    downloads = os.path.join(env["HOME"], "Downloads")
    os.makedirs(downloads)
    with open(os.path.join(env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    with Program([program_path], env, "parlune") as program:
        program.wait_for_line("the check to be armed", re.compile(r"parlune-selftest page-stays armed"))
        program.wait_for_line("the page's checks to end", re.compile(r"parlune-selftest done$"))
        wait_until("main to be visible", lambda: desktop.windows(MAIN_TITLE, visible_only=True))

        desktop.x(["xdotool", "key", "ctrl+shift+F6"])
        program.wait_for_line("the script's attempts", re.compile(r"parlune-selftest page-stays tried "))
        address = line_after(program, "parlune-selftest page-stays tried ")
        if not APP_ADDRESS.match(address):
            raise Failure(f"after the script's attempts the page's address is {address}")
        still_the_programs_page(desktop, program, "after the script's attempts")
        wait_until("the offered files", lambda: all(name in os.listdir(downloads) for name in OFFERED))
        files = folder_files(downloads)
        for name, content in OFFERED.items():
            if files[name] != content:
                raise Failure(f"{name} holds {files[name]!r}, not {content!r}")
        others = {name: content for name, content in files.items() if name not in OFFERED}
        for name, content in others.items():
            if b"set by script" not in content and b"followed as a link" not in content:
                raise Failure(f"an unexpected file was saved: {name}: {content[:200]!r}")
        print(f"ok: the page stays after script navigations to a data URL and blob URLs; both offered files "
              f"landed; the script's pages arrived only as files ({len(others)})")

        check_drop(desktop, program, drag_tool, env, MAIN_TITLE, downloads, folder_files(downloads))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--drag-source", required=True)
    args = parser.parse_args()
    return on_private_desktop("parlune-e2e-page-stays-",
                              lambda desktop, env: run(desktop, args.program, args.drag_source, env))


if __name__ == "__main__":
    sys.exit(main())
