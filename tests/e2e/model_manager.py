#!/usr/bin/env python3
"""Whole-program test of the model manager in the real window under Xvfb with openbox, against a
loopback server of the test that stands in for the model hosts (parlune-loopback takes its address
and the catalogue rows' digests and sizes from the test's configuration file).

Checked, in one run of the program:
  1. a catalogue download shows its progress, and "Cancel download" stops it: the partial file
     stays, nothing is selected, and the page says the download is paused;
  2. the next download resumes it (its request asks for the bytes after those kept), then selects
     the model;
  3. a download whose bytes do not match the catalogue's digest fails, leaves no file of it behind
     and leaves the selection as it was;
  4. an import of a model file by path makes it the selected model;
  5. a delete removes its file and the selection falls back to the model still installed.
After each step the engine status the page shows is the one `quiren_status` gives (parlune-invoke on
the same folders), and the selection file names what the page says.

Controls are pressed by accessible name over AT-SPI (atspi_driver.py, run by the system's Python on
a private session bus), never found by their place in the layout. Everything runs in a temporary
HOME; every process started here is stopped by its process id.
"""

import argparse
import hashlib
import http.server
import os
import re
import shutil
import sys
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_session import SYSTEM_PYTHON, SessionBus, complete_first_run, driver, keys_to, press, press_in, shown  # noqa: E402
from e2e_support import (MAIN_TITLE, Failure, invoke_lines, ok_json, on_private_desktop, run_main,  # noqa: E402
                         start_loopback, wait_until)
from make_tiny_model import write_tiny_model  # noqa: E402

BURST = 2 * 1024 * 1024  # bytes a held download gets at once, enough for a progress event
TRICKLE = 4096  # then this many every TRICKLE_PAUSE seconds, so that the cancel comes mid-way
TRICKLE_PAUSE = 0.05
PAUSED = "Download paused — resume it anytime from the model list."
STEP_WAIT = 90  # seconds; a digest failure tries both sources three times with pauses between


class ModelHost(http.server.BaseHTTPRequestHandler):
    """Serves /models/<name> from `files`, from a "bytes=N-" start when asked; a name in `held` is
    served once as a burst and then a trickle that lasts until the client leaves."""
    files = {}
    held = set()
    requests = []  # (name, Range header or None)
    lock = threading.Lock()

    def do_GET(self):  # noqa: N802 (the server's naming)
        name = self.path.rsplit("/", 1)[-1]
        with ModelHost.lock:
            ModelHost.requests.append((name, self.headers.get("Range")))
            body = ModelHost.files.get(name) if self.path.startswith("/models/") else None
            hold = name in ModelHost.held
            ModelHost.held.discard(name)
        if body is None:
            self.send_error(404)
            return
        start = 0
        match = re.fullmatch(r"bytes=(\d+)-", self.headers.get("Range") or "")
        if match and int(match.group(1)) < len(body):
            start = int(match.group(1))
            self.send_response(206)
            self.send_header("Content-Range", f"bytes {start}-{len(body) - 1}/{len(body)}")
        else:
            self.send_response(200)
        self.send_header("Content-Length", str(len(body) - start))
        self.end_headers()
        try:
            if not hold:
                self.wfile.write(body[start:])
                return
            self.wfile.write(body[start:start + BURST])
            for at in range(start + BURST, len(body), TRICKLE):
                self.wfile.write(body[at:at + TRICKLE])
                self.wfile.flush()
                time.sleep(TRICKLE_PAUSE)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *args):
        pass


def progress_bar(env):
    """(value, maximum) of the page's progress bar once it shows bytes received, else None."""
    ok, out = driver(env, "progress")
    value, maximum = (int(v) for v in out.split()) if ok else (0, 0)
    return (value, maximum) if value > 0 else None


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Checks:
    """The state outside the page: the models folder, the selection file and the engine status."""

    def __init__(self, env, invoke, data_home):
        self.env = env
        self.invoke = invoke
        self.quiren = os.path.join(data_home, "Parlune", "quiren")
        self.models = os.path.join(self.quiren, "models")

    def model(self, model_id):
        return os.path.join(self.models, f"ggml-{model_id}.bin")

    def selected(self):
        path = os.path.join(self.quiren, "selected-model.txt")
        return read(path).decode() if os.path.exists(path) else None

    def status(self):
        return ok_json(invoke_lines(self.invoke, self.env, ["quiren_status"])[0], "quiren_status")

    def page_matches_status(self, page_env, model_id, ready):
        """quiren_status names the model (None: none found) and readiness, and the page shows its message."""
        status = self.status()
        found = os.path.basename(status["modelPath"] or "") or None
        if found != (model_id and f"ggml-{model_id}.bin") or status["ready"] != ready:
            raise Failure(f"quiren_status: {status}")
        shown(page_env, status["message"])
        return status


def run(desktop, env, args):
    root = os.path.dirname(env["HOME"])
    hosted = os.path.join(root, "hosted.bin")
    imported = os.path.join(root, "to import", "ggml-small.bin")
    os.makedirs(os.path.dirname(imported))
    write_tiny_model(hosted, "from the host")
    write_tiny_model(imported, "imported here")
    good = read(hosted)
    corrupt = good[:-1] + bytes([good[-1] ^ 0xFF])
    rows = {"tiny": good, "base": good, "small": read(imported)}
    digests = {model_id: hashlib.sha256(body).hexdigest() for model_id, body in rows.items()}

    ModelHost.files = {"ggml-tiny.bin": good, "ggml-base.bin": corrupt}
    ModelHost.held = {"ggml-tiny.bin"}
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), ModelHost)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()

    config = {"modelBaseUrl": f"http://127.0.0.1:{server.server_address[1]}/models/",
              "modelCatalog": [{"id": i, "sha256": digests[i], "bytes": len(rows[i])} for i in rows]}
    catalog = os.path.join(root, "catalog.txt")
    with open(catalog, "w") as f:
        f.writelines(f"{i} {digests[i]} {len(rows[i])}\n" for i in rows)

    bus = SessionBus(env)
    try:
        env = dict(bus.env(env), PARLUNE_WHISPER_CLI=args.engine)
        checks = Checks(dict(env, PARLUNE_INVOKE_MODEL_CATALOG=catalog), args.invoke, env["XDG_DATA_HOME"])
        with start_loopback(args.program, config, env, root):
            wait_until("main to be visible", lambda: desktop.windows(MAIN_TITLE, visible_only=True))
            complete_first_run(env)
            press(env, "Settings")
            checks.page_matches_status(env, None, False)
            press(env, "Advanced — full model catalog")

            cancel_and_resume(env, checks)
            corrupt_download(env, checks)
            import_and_delete(desktop, env, checks, imported)
    finally:
        bus.stop()
        server.shutdown()
        server.server_close()


def cancel_and_resume(env, checks):
    partial = checks.model("tiny") + ".partial"
    size = len(ModelHost.files["ggml-tiny.bin"])
    press(env, "Download Tiny")
    received, total = wait_until("a progress bar with bytes received", lambda: progress_bar(env))
    if total != size or not 0 < received < size:
        raise Failure(f"the progress bar shows {received} of {total} bytes of a {size}-byte model")
    print(f"ok: the download shows its progress ({received} of {total} bytes)")
    press(env, "Cancel download")
    shown(env, PAUSED)
    kept = os.path.getsize(partial) if os.path.exists(partial) else 0
    if not kept or os.path.exists(checks.model("tiny")) or checks.selected() is not None:
        raise Failure(f"after the cancel: {kept} bytes kept, files {sorted(os.listdir(checks.models))}, "
                      f"selection {checks.selected()!r}")
    checks.page_matches_status(env, None, False)
    print(f"ok: cancel keeps {kept} bytes, selects nothing, and the page says the download is paused")

    press(env, "Download Tiny")
    shown(env, "Local model downloaded and selected.")
    last = ModelHost.requests[-1]
    if last != ("ggml-tiny.bin", f"bytes={kept}-"):
        raise Failure(f"the second download asked for {last}, not the bytes after {kept}")
    if read(checks.model("tiny")) != ModelHost.files["ggml-tiny.bin"] or os.path.exists(partial):
        raise Failure("the resumed download did not leave the whole model in place")
    if checks.selected() != "tiny":
        raise Failure(f"selection after the download: {checks.selected()!r}")
    checks.page_matches_status(env, "tiny", True)
    print("ok: the next download resumes after the kept bytes and selects the model")


def corrupt_download(env, checks):
    press(env, "Download Base")
    shown(env, "Checksum mismatch (expected", STEP_WAIT)
    tries = sum(1 for name, _ in ModelHost.requests if name == "ggml-base.bin")
    left = [name for name in os.listdir(checks.models) if "base" in name]
    if left or checks.selected() != "tiny":
        raise Failure(f"after the digest failure: files {left}, selection {checks.selected()!r}")
    checks.page_matches_status(env, "tiny", True)
    print(f"ok: a download that fails its digest ({tries} tries) keeps nothing and leaves the selection")


def import_and_delete(desktop, env, checks, imported):
    keys_to(desktop, env, "Model file path", MAIN_TITLE, "type", "--delay", "20", imported)
    shown(env, imported)  # the page has taken every key
    press_in(env, "Model manager", "Import")
    shown(env, "Local model imported and selected.")
    if read(checks.model("small")) != read(imported) or checks.selected() != "small":
        raise Failure(f"after the import: selection {checks.selected()!r}")
    checks.page_matches_status(env, "small", True)
    print("ok: an import by path installs the file and makes it the selected model")

    press(env, "Delete Small")
    press_in(env, "Delete Small?", "Delete")
    shown(env, "Local model deleted.")
    if os.path.exists(checks.model("small")) or checks.selected() is not None:
        raise Failure(f"after the delete: files {sorted(os.listdir(checks.models))}, selection {checks.selected()!r}")
    checks.page_matches_status(env, "tiny", True)
    print("ok: delete removes the file and the selection falls back to the model still installed")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--invoke", required=True)
    parser.add_argument("--engine", required=True)
    args = parser.parse_args()
    if not os.path.exists(SYSTEM_PYTHON) or not shutil.which("dbus-daemon"):
        raise Failure("dbus-daemon or the system Python is missing (scripts/install-deps.sh)")
    return on_private_desktop("parlune-model-manager-", lambda desktop, env: run(desktop, env, args))


if __name__ == "__main__":
    sys.exit(run_main(main))
