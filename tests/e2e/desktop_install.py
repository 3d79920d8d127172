#!/usr/bin/env python3
"""Whole-program test of the install step and of the program started the way a desktop starts it.

  1. `cmake --install` into a temporary prefix (with a blank in its name, so the entry's Exec= value
     must be quoted) installs the program, its engine folder (the engine program with its
     libraries and CPU modules), the menu entry and its icon, and nothing else; the entry is valid
     and the desktop's MIME lookup names it as the parlune:// handler.
  2. The program, started by the entry's Exec= line with a parlune:// link and an environment of
     only the essentials (home and XDG folders, display, a plain PATH: no engine or data settings),
     finds its engine beside itself and answers the link as its current one.
  3. A second launch by the same line with another link reaches the running page as the open-URL
     event, and becomes the current link; launches whose argument is no link of the scheme do not.

The pages log their checks (the shell's two test-only switches for the page checks and the console
are the only Parlune variables set). Every process started here is stopped by its process id.
"""

import argparse
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (MAIN_TITLE, WAIT, Failure, Program, engine_missing, on_private_desktop,  # noqa: E402
                         private_env, run_tool, wait_until)

ENTRY = "share/applications/parlune.desktop"
PROGRAM_FILES = {"bin/parlune", "lib/parlune/parlune", "lib/parlune/benchmark-5s.wav",
                 "share/icons/hicolor/scalable/apps/parlune.svg", ENTRY}
ENGINE_FOLDER = "lib/parlune/quiren"
ENGINE = ENGINE_FOLDER + "/whisper-cli"
HANDLER_CACHE = "share/applications/mimeinfo.cache"  # written when update-desktop-database is present
ESSENTIALS = ("HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "NO_AT_BRIDGE",
              "PARLUNE_WEBVIEW_CONSOLE", "PARLUNE_PAGE_SELFTEST")
FIRST_LINK = "parlune://open?from=first-launch"
SECOND_LINK = "parlune://settings/engine?x=%20y"
NOT_LINKS = ["parlune-app://localhost/index.html", "parlune://two words", "/tmp/parlune:file"]


def installed_files(prefix):
    found = set()
    for folder, _, files in os.walk(prefix):
        for name in files:
            found.add(os.path.relpath(os.path.join(folder, name), prefix))
    return found


def engine_files(whisper_cli):
    """The engine folder's files, as installed: every file of the folder the engine was built in."""
    if not whisper_cli:
        return set()
    folder = os.path.dirname(os.path.realpath(whisper_cli))
    return {f"{ENGINE_FOLDER}/{name}" for name in os.listdir(folder)}


def check_install(prefix, engine):
    expected = PROGRAM_FILES | engine
    found = installed_files(prefix) - {HANDLER_CACHE}
    if found != expected:
        raise Failure(f"installed {sorted(found)}, expected {sorted(expected)}")
    if os.path.realpath(os.path.join(prefix, "bin/parlune")) != os.path.join(prefix, "lib/parlune/parlune"):
        raise Failure("bin/parlune does not lead to the installed program")
    if engine and not os.access(os.path.join(prefix, ENGINE), os.X_OK):
        raise Failure("the installed engine is not executable")
    if shutil.which("desktop-file-validate"):
        run_tool(["desktop-file-validate", os.path.join(prefix, ENTRY)])
    if shutil.which("gio"):
        env = {"PATH": "/usr/bin:/bin", "HOME": os.path.dirname(prefix), "XDG_DATA_HOME": os.path.join(prefix, "share"),
               "XDG_DATA_DIRS": os.path.join(prefix, "share"), "XDG_CONFIG_HOME": os.path.join(prefix, "no-config")}
        answer = run_tool(["gio", "mime", "x-scheme-handler/parlune"], env)
        if "parlune.desktop" not in answer:
            raise Failure(f"the desktop does not know the parlune:// handler: {answer}")
    print("ok: the install holds the program, its engine, the entry and its icon; the scheme is registered")


def exec_line(entry_path):
    """The entry's Exec= value as an argument template: the key file's escapes undone, then split by
    the quoting rules (those of the shell's double quotes)."""
    with open(entry_path) as f:
        for line in f:
            if line.startswith("Exec="):
                value = re.sub(r"\\([\\stnr])", lambda m: {"s": " ", "t": "\t", "n": "\n", "r": "\r"}.get(
                    m.group(1), m.group(1)), line[5:].rstrip("\n"))
                return shlex.split(value)
    raise Failure("the entry has no Exec= line")


def launch_argv(template, url):
    """Expands the field codes as a desktop does: %u becomes the link, or goes when there is none."""
    argv = []
    for arg in template:
        if arg == "%u":
            if url is not None:
                argv.append(url)
        else:
            argv.append(arg.replace("%%", "%"))
    return argv


def essential_env(root):
    full = private_env(root)
    env = {key: full[key] for key in ESSENTIALS}
    env["PATH"] = "/usr/bin:/bin"
    return env


def second_launch(template, url, env):
    done = subprocess.run(launch_argv(template, url), env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=WAIT, start_new_session=True)
    if done.returncode != 0:
        raise Failure(f"the second launch with {url} ended with {done.returncode}: "
                      f"{done.stderr.decode(errors='replace')}")


def run_installed(desktop, template, env, with_engine):
    for name in ("whisper-cli", "whisper-cli-cpu", "main"):
        if shutil.which(name, path=env["PATH"]):
            raise Failure(f"{name} is on the plain PATH: the test could not tell where the engine was found")
    with Program(launch_argv(template, FIRST_LINK), env, "parlune by its entry") as program:
        program.wait_for_line("the link of the first launch as the current one",
                              re.compile(re.escape(f"parlune-selftest deep-link-current ok {json.dumps([FIRST_LINK])}")))
        if with_engine:
            # No model is installed: the status names only the model as missing.
            program.wait_for_line("the engine found beside the program", re.compile(
                r"parlune-selftest quiren_status ok ready=false Quiren local model is missing\.$"))
            print("ok: started by its entry with only the essentials, the program finds its engine")
        main = wait_until("main to be visible", lambda: desktop.windows(MAIN_TITLE, visible_only=True))[0]
        wm_class = desktop.x(["xprop", "-id", main, "WM_CLASS"])
        if '"parlune"' not in wm_class:
            raise Failure(f"main's WM_CLASS {wm_class.strip()} does not match the entry's StartupWMClass")

        for url in NOT_LINKS + [SECOND_LINK]:
            second_launch(template, url, env)
        expected = f"parlune-selftest deep-link-opened {json.dumps([SECOND_LINK])} current {json.dumps([SECOND_LINK])}"
        program.wait_for_line("the second launch's link at the page", re.compile(re.escape(expected) + "$"))
        opened = [line for line in program.output() if "deep-link-opened" in line]
        if len(opened) != 1:
            raise Failure(f"expected one open-URL event, the page heard: {opened}")
        print("ok: a second launch's link reaches the page as an event and becomes the current link; "
              "other arguments do not")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--whisper-cli", default="")
    args = parser.parse_args()
    with_engine = not engine_missing(args.whisper_cli)

    folder = tempfile.mkdtemp(prefix="parlune-install-")
    try:
        prefix = os.path.join(folder, "parlune prefix")
        run_tool(["cmake", "--install", args.build, "--prefix", prefix])
        check_install(prefix, engine_files(args.whisper_cli if with_engine else ""))
        template = exec_line(os.path.join(prefix, ENTRY))
        if template[0] != os.path.join(prefix, "bin/parlune") or template[1:] != ["%u"]:
            raise Failure(f"unexpected Exec= line: {template}")
        return on_private_desktop("parlune-e2e-install-",
                                  lambda desktop, env: run_installed(desktop, template, env, with_engine),
                                  make_env=essential_env)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
