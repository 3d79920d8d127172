#!/usr/bin/env python3
"""Whole-program test: the desktop web view refuses downloads that the page did not offer as its own
file. The page's checks (PARLUNE_PAGE_SELFTEST=1) click a download link to one of the application's
own files and one to a file of another origin. Checked here: the shell logs the refusal, nothing
lands in the download folder (named in user-dirs.dirs) or anywhere else in HOME, and the page hears
neither a saved nor a failed download. The page's own exports landing is history_view.py's part.

Everything runs in a temporary HOME; every process started here is stopped by its process id.
"""

import argparse
import os
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import Failure, Program, on_private_desktop, run_main  # noqa: E402

REFUSED = "[download] refused a download that is not an application page's own file"


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, names in os.walk(folder) for f in names)


def run(program_path, env):
    downloads = os.path.join(env["HOME"], "Downloads")
    os.makedirs(downloads)
    with open(os.path.join(env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    with Program([program_path], env, "parlune") as program:
        program.wait_for_line("the refusal", re.compile(re.escape(REFUSED)))
        program.wait_for_line("the page's report", re.compile(r"parlune-selftest foreign-download heard "))
        heard = [l for l in program.output() if "parlune-selftest foreign-download heard " in l]
        if not heard[0].endswith("heard nothing"):
            raise Failure(f"the page heard of a foreign download: {heard[0]}")
        program.wait_for_line("the page's checks to end", re.compile(r"parlune-selftest done$"))
        if os.listdir(downloads):
            raise Failure(f"a foreign download landed: {os.listdir(downloads)}")
        stray = [f for f in files_under(env["HOME"]) if os.path.basename(f).startswith("foreign")]
        if stray:
            raise Failure(f"a foreign download was written: {stray}")
        print("ok: downloads the page did not offer are refused; nothing is saved and the page hears nothing")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    return on_private_desktop("parlune-foreign-download-", lambda desktop, env: run(args.program, env))


if __name__ == "__main__":
    sys.exit(run_main(main))
