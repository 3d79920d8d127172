#!/usr/bin/env python3
"""Whole-program test of updates in the real window under Xvfb with openbox, on parlune-loopback
with a loopback update server of its own: the manifest offers a newer version whose package is
signed at test time with minisign (a key pair made in the test's temporary folder; its public key
is the program's update key).

The program runs from a copy in the test's folder, since an install replaces the running program's
file. First the server hands out a package whose bytes do not match their signature: the banner
offers the update by itself (the scheduled check), "Install and restart" shows the failure and
the program file is untouched. Then the server hands out the signed package: "Retry update check"
offers it again, "Install and restart" replaces the program file with the package, and the program
restarts into it with its own arguments (the package is a small script that writes them down).

Controls are pressed by accessible name over AT-SPI. Everything runs in a temporary HOME; every
process started here is stopped by its process id.
"""

import argparse
import base64
import http.server
import json
import os
import shutil
import sys
import threading

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_session import SYSTEM_PYTHON, SessionBus, complete_first_run, count, press, shows_text  # noqa: E402
from e2e_support import MAIN_TITLE, Failure, on_private_desktop, run_main, run_tool, start_loopback, wait_until  # noqa: E402

OFFERED = "0.3.58"
PLATFORM = "linux-x86_64"


class UpdateServer:
    """Serves "/latest.json" and "/package" on 127.0.0.1 from `offer` (swappable between requests)
    and records each request's path and Accept header."""

    def __init__(self):
        self.offer = None  # (manifest dict, package bytes)
        self.requests = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append((self.path, self.headers.get("Accept")))
                manifest, package = server.offer
                body = {"/latest.json": json.dumps(manifest).encode(), "/package": package}.get(self.path)
                self.send_response(200 if body is not None else 404)
                self.send_header("Content-Length", str(len(body or b"")))
                self.end_headers()
                self.wfile.write(body or b"")

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def packages_fetched(self):
        return [accept for path, accept in self.requests if path == "/package"]

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Signer:
    """A minisign key pair made now in `folder`, its secret key without a password."""

    def __init__(self, folder):
        self.folder = folder
        self.public = os.path.join(folder, "update.pub")
        self.secret = os.path.join(folder, "update.key")
        run_tool(["minisign", "-G", "-W", "-p", self.public, "-s", self.secret])

    def public_key_base64(self):
        with open(self.public, "rb") as f:
            return base64.b64encode(f.read()).decode()

    def sign(self, package_path):
        """The signature file's text, its trusted comment naming the version and the platform."""
        signature = package_path + ".minisig"
        run_tool(["minisign", "-S", "-s", self.secret, "-m", package_path, "-x", signature,
                  "-t", f"version:{OFFERED} platform:{PLATFORM}"], input="")
        with open(signature, "rb") as f:
            return f.read()


def manifest(server, signature):
    return {"version": OFFERED, "notes": "Quicker start-up.", "pub_date": "2026-03-03T09:30:00Z",
            "platforms": {PLATFORM: {"url": server.base + "/package",
                                     "signature": base64.b64encode(signature).decode()}}}


def package_script(args_file):
    """The "new version": writes the arguments it was started with, one a line, then ends."""
    return f"#!/bin/sh\nprintf '%s\\n' \"$@\" > '{args_file}'\n".encode()


def read(path):
    with open(path, "rb") as f:
        return f.read()


def marker_files(home):
    return [os.path.join(d, f) for d, _, files in os.walk(home) for f in files if f == "restart-shows-window"]


def run(desktop, env, loopback):
    folder = os.path.join(env["HOME"], "update-test")
    install = os.path.join(env["HOME"], "installed")
    os.makedirs(folder)
    os.makedirs(install)
    program_file = os.path.join(install, "parlune-loopback")
    shutil.copy2(loopback, program_file)
    original = read(program_file)

    args_file = os.path.join(folder, "restarted-with")
    package = package_script(args_file)
    package_path = os.path.join(folder, "package")
    with open(package_path, "wb") as f:
        f.write(package)
    signer = Signer(folder)
    signature = signer.sign(package_path)

    server = UpdateServer()
    bus = SessionBus(env)
    try:
        # Bytes that are not the signed ones: the signature check must refuse them.
        server.offer = (manifest(server, signature), package.replace(b"printf", b"echo  "))
        env = bus.env(env)
        config = {"updaterEndpoint": server.base + "/latest.json", "updaterPubkey": signer.public_key_base64()}
        with start_loopback(program_file, config, env, folder) as program:
            wait_until("main to be visible", lambda: desktop.windows(MAIN_TITLE, visible_only=True))
            complete_first_run(env)
            wait_until("the update banner", lambda: shows_text(env, f"Parlune {OFFERED} is ready. Quicker start-up."))
            if count(env, f"Install Parlune {OFFERED} and restart") != 1:
                raise Failure("the top bar does not offer the update")
            print("ok: the scheduled check offers the update in the banner, with its notes, and in the top bar")

            press(env, "Install and restart")
            wait_until("the install failure", lambda: shows_text(env, "Install failed: "))
            if not shows_text(env, "the signature does not match the update package"):
                raise Failure("the failure does not name the signature")
            if server.packages_fetched() != ["application/octet-stream"]:
                raise Failure(f"package requests: {server.requests}")
            if read(program_file) != original:
                raise Failure("a package with a bad signature replaced the program file")
            if program.proc.poll() is not None:
                raise Failure(f"the program ended after a refused install ({program.proc.returncode})")
            if not marker_files(env["HOME"]):
                raise Failure("no restart marker was written before the download")
            print("ok: a bad signature shows the failure and installs nothing")

            server.offer = (manifest(server, signature), package)
            press(env, "Retry update check")
            wait_until("the update offered again", lambda: shows_text(env, f"Parlune {OFFERED} is ready."))
            press(env, "Install and restart")
            try:
                wait_until("the program to restart into the update", lambda: os.path.exists(args_file))
                wait_until("the updated program to end", lambda: program.proc.poll() is not None)
            except Failure:
                raise Failure(f"no restart; requests: {server.requests}")
            if read(program_file) != package:
                raise Failure("the program file is not the signed package")
            if not os.access(program_file, os.X_OK):
                raise Failure("the installed program file is not executable")
            restarted = read(args_file).decode().splitlines()
            if restarted != ["--test-config", os.path.join(folder, "loopback-config.json")]:
                raise Failure(f"restarted with {restarted}")
            if program.proc.returncode != 0:
                raise Failure(f"the restarted program ended with {program.proc.returncode}")
            print("ok: a signed update replaces the program file and restarts into it with the same arguments")
    finally:
        bus.stop()
        server.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--loopback", required=True)
    args = parser.parse_args()
    if not shutil.which("minisign") or not os.path.exists(SYSTEM_PYTHON) or not shutil.which("dbus-daemon"):
        raise Failure("minisign, dbus-daemon or the system Python is missing (scripts/install-deps.sh)")
    return on_private_desktop("parlune-update-install-", lambda desktop, env: run(desktop, env, args.loopback))


if __name__ == "__main__":
    sys.exit(run_main(main))
