#!/usr/bin/env python3
"""Whole-program test: quitting ends the process promptly whatever the program is waiting for.

parlune-invoke runs the real dispatcher and command bodies on the Linux backend under a private Xvfb;
its "quit" line is the tray's quit item, after which the program's own shutdown runs. Checked, each
with the process gone within QUIT_BOUND seconds of the quit and exit code 0:
  1. a Nimbra request to a loopback server that accepts the connection and never answers;
  2. an on-device transcription whose engine (the fake engine under the name "stall") sleeps for ten
     minutes with a helper child of its own: afterwards neither engine process is left;
  3. the same engine run when the program is killed with SIGKILL instead: the engine still goes;
  4. the import of a large model file (sparse, several GB): its copy stops and is removed, and the
     model installed before stays as it was.
The measured times are printed; the bound is generous on purpose (a loaded 2-core machine), since
what it tells apart is "gone at once" from "waits for the work".

Everything runs in a temporary HOME; every process started here is stopped by its process id.
"""

import argparse
import base64
import json
import os
import re
import signal
import socket
import subprocess
import sys
import threading

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import Failure, Program, on_private_desktop, wait_until  # noqa: E402

QUIT_BOUND = 5.0  # seconds; measured well under one second on an idle machine
LARGE_MODEL_BYTES = 2 * 1024 ** 3  # sparse: takes no room until the copy writes it (the space check wants it free)


class SilentServer:
    """Accepts connections on loopback and never answers; counts them."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.port = self.sock.getsockname()[1]
        self.held = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.sock.accept()
            except OSError:
                return
            self.held.append(connection)

    def close(self):
        self.sock.close()
        for connection in self.held:
            connection.close()


def process_gone(pid):
    """No such process, or only its exit status is left to collect."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return True


def quit_and_time(program):
    """Sends the quit; returns the seconds until the process was gone."""
    elapsed = program.quit_within(QUIT_BOUND)
    if any(line.startswith("ok ") for line in program.output()):
        raise Failure("the work answered: it ran to its end instead of being stopped")
    return elapsed


def nimbra_request(invoke, env):
    server = SilentServer()
    try:
        with Program([invoke], env, "parlune-invoke", stdin=subprocess.PIPE) as program:
            args = {"apiBaseUrl": f"http://127.0.0.1:{server.port}", "body": {"audio": "AAAA"}}
            program.send("spawn nimbra_transcription_request " + json.dumps(args))
            wait_until("the request to reach the server", lambda: len(server.held) > 0)
            elapsed = quit_and_time(program)
        print(f"ok: quit during a Nimbra request the server never answers: gone after {elapsed:.3f} s")
    finally:
        server.close()


def stalled_engine_env(env, engine, folder):
    """The environment with the fake engine as the CPU build, linked under the name "stall", and a
    model file given by path; returns (environment, the file the engine writes its process ids to)."""
    os.makedirs(folder, exist_ok=True)
    link = os.path.join(folder, "stall")
    if not os.path.exists(link):
        os.symlink(engine, link)
    model = os.path.join(folder, "ggml-tiny.bin")
    with open(model, "wb") as f:
        f.write(b"lmgg" + bytes(4096))
    pids = link + ".pids"
    if os.path.exists(pids):
        os.remove(pids)
    return dict(env, PARLUNE_WHISPER_CLI=link, PARLUNE_WHISPER_MODEL=model), pids


def read_pids(path):
    with open(path) as f:
        return [int(word) for word in f.read().split()]


def start_stalled_run(program, pids_file):
    request = {"audioBase64": base64.b64encode(b"RIFF fake wav").decode(), "modelId": None, "language": "en",
               "promptTerms": [], "mode": "dictation", "source": "test", "profile": "fast"}
    program.send("spawn transcribe_quiren " + json.dumps(request))
    wait_until("the engine and its helper to run", lambda: os.path.exists(pids_file))
    return read_pids(pids_file)


def engine_run(invoke, env, engine, folder):
    run_env, pids_file = stalled_engine_env(env, engine, folder)
    with Program([invoke], run_env, "parlune-invoke", stdin=subprocess.PIPE) as program:
        pids = start_stalled_run(program, pids_file)
        elapsed = quit_and_time(program)
    left = [pid for pid in pids if not process_gone(pid)]
    try:
        wait_until("the engine's processes to end", lambda: all(process_gone(pid) for pid in pids), timeout=10)
    except Failure:
        raise Failure(f"engine processes {left} outlived the quit")
    print(f"ok: quit during an engine run: gone after {elapsed:.3f} s, no engine process left")


def engine_run_killed(invoke, env, engine, folder):
    run_env, pids_file = stalled_engine_env(env, engine, folder)
    with Program([invoke], run_env, "parlune-invoke", stdin=subprocess.PIPE) as program:
        engine_pid, helper_pid = start_stalled_run(program, pids_file)
        program.proc.send_signal(signal.SIGKILL)
        program.proc.wait()
    try:
        wait_until("the engine to end", lambda: process_gone(engine_pid), timeout=10)
    except Failure:
        raise Failure("the engine outlived the program killed with SIGKILL")
    finally:
        try:
            os.killpg(engine_pid, signal.SIGKILL)  # the helper is the fake engine's own; this test ends it
        except ProcessLookupError:
            pass
    print("ok: the engine did not outlive the program killed with SIGKILL")


def large_import(invoke, env, folder):
    source = os.path.join(folder, "large", "ggml-tiny.bin")
    os.makedirs(os.path.dirname(source), exist_ok=True)
    with open(source, "wb") as f:
        f.write(b"lmgg")
        f.truncate(LARGE_MODEL_BYTES)
    models = os.path.join(env["XDG_DATA_HOME"], "Parlune", "quiren", "models")
    os.makedirs(models, exist_ok=True)
    installed = os.path.join(models, "ggml-tiny.bin")
    before = b"lmgg" + b"the model installed before" * 4096
    with open(installed, "wb") as f:
        f.write(before)
    copy = installed + ".import"
    with Program([invoke], env, "parlune-invoke", stdin=subprocess.PIPE) as program:
        program.send("spawn import_quiren_model " + json.dumps({"modelId": "tiny", "sourcePath": source}))
        wait_until("the import's copy to grow", lambda: os.path.exists(copy) and os.path.getsize(copy) > 0)
        elapsed = quit_and_time(program)
    if os.path.exists(copy):
        raise Failure(f"the stopped import left its copy ({os.path.getsize(copy)} bytes)")
    with open(installed, "rb") as f:
        if f.read() != before:
            raise Failure("the model installed before changed")
    print(f"ok: quit during a large import: gone after {elapsed:.3f} s, its copy removed, the old model kept")


def run(invoke, engine, env):
    folder = os.path.join(env["HOME"], "quit-test")
    nimbra_request(invoke, env)
    engine_run(invoke, env, engine, os.path.join(folder, "engine"))
    engine_run_killed(invoke, env, engine, os.path.join(folder, "engine-killed"))
    large_import(invoke, env, folder)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--invoke", required=True)
    parser.add_argument("--engine", required=True)
    args = parser.parse_args()
    return on_private_desktop("parlune-e2e-quit-waits-", lambda desktop, env: run(args.invoke, args.engine, env))


if __name__ == "__main__":
    sys.exit(main())
