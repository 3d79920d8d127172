"""What the whole-program tests share: private HOME folders, a private X server with openbox, the
private PulseAudio server, the program, parlune-loopback (the program with the test's hosts) and
parlune-invoke run as children, the tiny speech model.
Every process started here is stopped by its own process id (the program with its process group);
nothing here decides whether a test passes, apart from a helper's own process failing."""

import argparse
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import virtual_audio
from make_tiny_model import write_tiny_model

WAIT = 30  # seconds; WebKit starts in 1-2 s, a busy 2-core machine needs more
# Seconds for one dictation's transcription and save: about 1 s alone, but up to half a minute was
# measured on two cores shared with the page tests' browser (the engine's threads wait on each other).
TRANSCRIPTION_WAIT = 120
SKIP = 77  # ctest's SKIP_RETURN_CODE for the engine tests
MAIN_TITLE = "^Parlune$"
COMPANION_TITLE = "^Parlune Companion$"
DESKTOP_TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop")


class Failure(Exception):
    pass


def run_main(main):
    """Runs a script's main(); a Failure becomes "FAIL: ..." on stderr and exit code 1."""
    try:
        code = main()
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    return code or 0


def wait_until(what, check, timeout=WAIT, interval=0.2):
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def stop_process(proc, grace=10):
    """Asks our child to end (SIGTERM to its pid), kills it if it has not within the grace time."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def kill_process(proc):
    """Kills our child by its pid if it still runs, and reaps it."""
    if proc.poll() is None:
        proc.kill()
    proc.wait()


def run_tool(argv, env=None, timeout=120, input=None):
    """Runs a helper program to its end, `input` on its standard input; returns its standard output,
    fails on a non-zero exit."""
    proc = subprocess.Popen(argv, stdin=None if input is None else subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, env=env)
    try:
        out, err = proc.communicate(input, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"{' '.join(argv)} did not finish within {timeout} s")
    finally:
        kill_process(proc)
    if proc.returncode != 0:
        raise Failure(f"{' '.join(argv)} failed ({proc.returncode}): {err}")
    return out


def home_env(home, **extra):
    """A small environment of a private HOME with its data and configuration folders."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
           "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CONFIG_HOME": os.path.join(home, "config")}
    env.update(extra)
    return env


def private_env(root):
    """The caller's environment with its own HOME, XDG and runtime folders under root, the desktop's
    and Parlune's settings dropped, and the pages' console and checks switched on."""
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


def invoke_lines(tool, env, lines, timeout=120):
    """Runs parlune-invoke on a script of command lines; returns one answer ("ok ..."/"err ...") each."""
    out = run_tool([tool], env, timeout, input="\n".join(lines) + "\n")
    answers = [line for line in out.splitlines() if line.startswith(("ok ", "err "))]
    if len(answers) != len(lines):
        raise Failure(f"expected {len(lines)} answers, got: {out!r}")
    return answers


def engine_arguments():
    """The engine tests' command line."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--invoke", required=True)
    parser.add_argument("--whisper-cli", default="")
    return parser.parse_args()


def ok_json(line, what):
    """The JSON value of an "ok ..." answer."""
    if not line.startswith("ok "):
        raise Failure(f"{what} failed: {line}")
    return json.loads(line[3:])


class Program:
    """One running instance in a process group of its own (which holds its web processes), its
    output collected line by line from both streams. As a context manager it shows the output when
    a Failure leaves the block and always stops the group."""

    def __init__(self, argv, env, name, stdin=subprocess.DEVNULL):
        self.name = name
        self.lines = []
        self.lock = threading.Lock()
        self.proc = subprocess.Popen(argv, env=env, stdin=stdin, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def __enter__(self):
        return self

    def __exit__(self, kind, value, trace):
        try:
            if kind is not None and issubclass(kind, Failure):
                self.dump()
        finally:
            self.stop()
        return False

    def _read(self):
        for raw in self.proc.stdout:
            with self.lock:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))

    def output(self):
        with self.lock:
            return list(self.lines)

    def send(self, line):
        """Writes one line to its standard input (started with stdin=subprocess.PIPE)."""
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def quit_within(self, bound):
        """Sends "quit" on standard input (parlune-loopback reads it there) and waits for the end;
        the seconds it took. Still running after `bound` seconds, or ending with another code than
        0, is a Failure."""
        self.send("quit")
        quit_at = time.monotonic()
        try:
            code = self.proc.wait(timeout=bound)
        except subprocess.TimeoutExpired:
            raise Failure(f"the process still ran {bound} s after quit")
        if code != 0:
            raise Failure(f"the process ended with code {code}")
        return time.monotonic() - quit_at

    def wait_for_line(self, what, pattern):
        def seen():
            if self.proc.poll() is not None:
                raise Failure(f"{self.name} ended with code {self.proc.returncode} before {what}")
            return any(pattern.search(line) for line in self.output())
        wait_until(f"{self.name}: {what}", seen)

    def dump(self):
        print(f"--- output of {self.name} ---", file=sys.stderr)
        for line in self.output()[-200:]:
            print(line, file=sys.stderr)

    def stop(self):
        """Ends the program and waits until its whole group is gone: WebKit's network process writes
        the pages' storage as it ends, so a test that edits that storage afterwards must not race it."""
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 10
        try:
            while time.monotonic() < deadline:
                os.killpg(self.proc.pid, 0)
                time.sleep(0.05)
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass  # the group is empty


def start_loopback(program, config, env, folder, name="parlune-loopback", stdin=subprocess.DEVNULL):
    """Starts parlune-loopback, the real program whose hosts, model rows and update key come from
    `config`, a dict of its configuration file's keys ("modelBaseUrl", "modelCatalog", "apiBaseUrl",
    "appServiceBaseUrl", "updaterEndpoint", "updaterPubkey"; each optional). The file is written to
    `folder`/loopback-config.json. Returns the running Program (a context manager)."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "loopback-config.json")
    with open(path, "w") as f:
        json.dump(config, f)
    return Program([program, "--test-config", path], env, name, stdin=stdin)


def catalog_row(model_path, model_id="tiny"):
    """The "modelCatalog" row of parlune-loopback's configuration for a generated model file."""
    with open(model_path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    return {"id": model_id, "sha256": digest, "bytes": os.path.getsize(model_path)}


class Desktop:
    """Xvfb on a free display, openbox on it; sets DISPLAY in the environment it is given."""

    def __init__(self, env, screen="1920x1080x24"):
        self.wm = None
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                                      "-screen", "0", screen],
                                     pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     env=env)
        os.close(write_end)
        try:
            with os.fdopen(read_end, "rb") as pipe:
                number = pipe.readline().strip()
            if not number:
                raise Failure("Xvfb did not report a display")
            self.display = ":" + number.decode()
            env["DISPLAY"] = self.display
            self.env = env
            self.start_window_manager()
        except BaseException:
            self.stop()
            raise

    def start_window_manager(self, attempts=3):
        """Openbox on the display. An openbox that ends before it manages the screen is started again
        (a test run once failed waiting 30 s for it); what it said goes into the failure."""
        managed = lambda: "window id" in self.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"])
        for attempt in range(1, attempts + 1):
            with tempfile.TemporaryFile() as said:
                self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
                                           stderr=said)
                wait_until("openbox to manage the screen", lambda: managed() or self.wm.poll() is not None)
                if managed():
                    return
                said.seek(0)
                words = said.read().decode(errors="replace").strip()[-500:]
            if attempt == attempts:
                raise Failure(f"openbox ended with {self.wm.returncode} before it managed the screen: {words!r}")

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

    def geometry(self, window):
        """The window's x, y, width and height on the screen."""
        out = self.x(["xdotool", "getwindowgeometry", "--shell", window])
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def map_state(self, window):
        match = re.search(r"Map State:\s*(\w+)", self.x(["xwininfo", "-id", window]))
        return match.group(1) if match else "unknown"

    def stop(self):
        for proc in (self.wm, self.xvfb):
            if proc:
                stop_process(proc)


def on_private_desktop(prefix, body, tools=DESKTOP_TOOLS, make_env=private_env, screen="1920x1080x24"):
    """Runs body(desktop, env) on a private desktop with a fresh HOME under a temporary folder, and
    removes both afterwards; returns the exit code, 1 with "FAIL: ..." on stderr on a Failure."""
    missing = [tool for tool in tools if not shutil.which(tool)]
    if missing:
        print("FAIL: missing tools (scripts/install-deps.sh installs them): " + ", ".join(missing), file=sys.stderr)
        return 1
    root = tempfile.mkdtemp(prefix=prefix)
    desktop = None
    try:
        env = make_env(root)
        desktop = Desktop(env, screen)
        body(desktop, env)
        return 0
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    finally:
        if desktop:
            desktop.stop()
        shutil.rmtree(root, ignore_errors=True)


class VirtualAudio(virtual_audio.VirtualAudio):
    """The private PulseAudio server (virtual_audio.py: a 16 kHz mono null sink "vsink" whose monitor
    is the default input) in `home`/va; a server that does not start is a Failure."""

    def __enter__(self):
        try:
            return super().__enter__()
        except virtual_audio.SoundServerError as error:
            raise Failure(str(error)) from None


def speak(text, spoken, wav, env=None, rate=16000):
    """espeak-ng says the text into `spoken`; `wav` is the same at `rate` Hz, mono, 16-bit."""
    run_tool(["espeak-ng", "-w", spoken, text], env=env)
    run_tool(["sox", spoken, "-r", str(rate), "-c", "1", "-b", "16", wav], env=env)


def engine_missing(whisper_cli):
    """True (after saying so) when the engine program was not built; in CI its absence fails."""
    if whisper_cli and os.access(whisper_cli, os.X_OK):
        return False
    if os.environ.get("CI") == "true":
        raise Failure("whisper-cli is missing in CI: scripts/setup.sh must build it")
    print("whisper-cli was not built (scripts/build-whisper.sh); skipping")
    return True


def run_engine_desktop_test(whisper_cli, prefix, body, tools):
    """Runs a whole-program test that needs the engine program on a private desktop without the page
    self-test (it would register a shortcut of its own and show the companion): skipped when the
    engine was not built, "PASS" printed when it passes; returns the exit code."""
    try:
        if engine_missing(whisper_cli):
            return SKIP
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    code = on_private_desktop(prefix, body, tools=tools, make_env=desktop_env)
    if code == 0:
        print("PASS")
    return code


def desktop_env(root):
    """The private desktop's environment without the page self-test."""
    env = private_env(root)
    env.pop("PARLUNE_PAGE_SELFTEST", None)
    return env


def tiny_model(folder, canned, unsaid_padding=0):
    """Generates the tiny model that always says `canned` (make_tiny_model.py) and a catalog that
    knows it as "tiny"; returns (model path, catalog path)."""
    model = os.path.join(folder, "source", "tiny.bin")
    os.makedirs(os.path.dirname(model))
    write_tiny_model(model, canned, unsaid_padding)
    with open(model, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    catalog = os.path.join(folder, "catalog.txt")
    with open(catalog, "w") as f:
        f.write(f"tiny {digest} {os.path.getsize(model)}\n")
    return model, catalog


def engine_env(folder, whisper_cli, catalog):
    """The caller's environment without Parlune's settings, with private folders under `folder`, the
    engine program and the model catalog."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("PARLUNE_")}
    env.update(HOME=os.path.join(folder, "home"), XDG_DATA_HOME=os.path.join(folder, "data"),
               XDG_CONFIG_HOME=os.path.join(folder, "config"), PARLUNE_DATA_DIR=os.path.join(folder, "appdata"),
               PARLUNE_WHISPER_CLI=whisper_cli, PARLUNE_INVOKE_MODEL_CATALOG=catalog)
    return env
