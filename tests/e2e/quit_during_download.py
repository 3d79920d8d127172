#!/usr/bin/env python3
"""Whole-program test: quitting ends the process promptly while a model download runs.

parlune-invoke runs the real dispatcher and download on the Linux backend under a private Xvfb; its
"quit" line is the tray's quit item, after which the program's own shutdown runs. A loopback server
trickles the model's bytes, so the download would take many minutes.

Checked, twice:
  1. with the download running, quit ends the process within QUIT_BOUND seconds, with exit code 0;
  2. the partial file stays, and the second run resumes it: its request asks for the bytes after
     the ones kept.
The measured times are printed; the bound is generous on purpose (a loaded 2-core machine), since
what it tells apart is "gone at once" from "waits for the download".

Everything runs in a temporary HOME; every process started here is stopped by its process id.
"""

import argparse
import http.server
import os
import re
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import Failure, Program, on_private_desktop, wait_until  # noqa: E402

QUIT_BOUND = 5.0  # seconds; measured well under one second on an idle machine
MODEL_BYTES = 75 * 1024 * 1024
CHUNK = 4096
CHUNK_PAUSE = 0.05  # about 80 KiB/s: the whole file would take about 16 minutes


class TrickleHandler(http.server.BaseHTTPRequestHandler):
    """Serves every model file as MODEL_BYTES zero bytes, a chunk at a time, from a Range start."""
    ranges = []

    def do_GET(self):  # noqa: N802 (the server's naming)
        start = 0
        match = re.fullmatch(r"bytes=(\d+)-", self.headers.get("Range", ""))
        TrickleHandler.ranges.append(self.headers.get("Range"))
        if match:
            start = int(match.group(1))
            self.send_response(206)
            self.send_header("Content-Range", f"bytes {start}-{MODEL_BYTES - 1}/{MODEL_BYTES}")
        else:
            self.send_response(200)
        self.send_header("Content-Length", str(MODEL_BYTES - start))
        self.end_headers()
        try:
            for _ in range(start, MODEL_BYTES, CHUNK):
                self.wfile.write(b"\0" * CHUNK)
                self.wfile.flush()
                time.sleep(CHUNK_PAUSE)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *args):
        pass


def quit_during_download(invoke, env, partial):
    """Starts the download, quits once progress was reported; returns the seconds until the process
    was gone."""
    with Program([invoke], env, "parlune-invoke", stdin=subprocess.PIPE) as program:
        program.send('spawn download_quiren_model {"modelId":"tiny"}')
        program.wait_for_line("download progress", re.compile(r"^event quiren-download-progress "))
        elapsed = program.quit_within(QUIT_BOUND)
        if any(line.startswith(("ok ", "err ")) for line in program.output()):
            raise Failure("the download answered: it ran to its end instead of being cancelled")
    if not os.path.exists(partial) or os.path.getsize(partial) == 0:
        raise Failure("the partial file was not kept")
    return elapsed


def run(desktop, invoke, env):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), TrickleHandler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        env = dict(env, PARLUNE_INVOKE_DOWNLOAD_URL=f"http://127.0.0.1:{server.server_address[1]}/models/")
        models = os.path.join(env["XDG_DATA_HOME"], "Parlune", "quiren", "models")
        partial = os.path.join(models, "ggml-tiny.bin.partial")

        first = quit_during_download(invoke, env, partial)
        kept = os.path.getsize(partial)
        print(f"ok: quit during a download: process gone after {first:.3f} s, {kept} bytes kept")

        second = quit_during_download(invoke, env, partial)
        wait_until("the second request", lambda: len(TrickleHandler.ranges) >= 2)
        if TrickleHandler.ranges[-1] != f"bytes={kept}-":
            raise Failure(f"the second download asked for {TrickleHandler.ranges[-1]!r}, not the bytes after {kept}")
        if os.path.exists(os.path.join(models, "ggml-tiny.bin")):
            raise Failure("a cancelled download left a model file")
        print(f"ok: the second run resumed from {kept} bytes; process gone after {second:.3f} s")
    finally:
        server.shutdown()
        server.server_close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--invoke", required=True)
    args = parser.parse_args()
    return on_private_desktop("parlune-e2e-quit-", lambda desktop, env: run(desktop, args.invoke, env))


if __name__ == "__main__":
    sys.exit(main())
