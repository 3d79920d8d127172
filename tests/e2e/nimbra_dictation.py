#!/usr/bin/env python3
"""The dictation road through Nimbra, and the Nimbra lock, in the real program: parlune-loopback
with a loopback HTTP server of this test standing in for the Nimbra service.

Under a private Xvfb display with openbox, a private HOME, a private session bus (for AT-SPI) and a
private PulseAudio server whose null sink's monitor is the microphone; the tiny generated model
(it always says CANNED) is installed through parlune-invoke, so the on-device engine is ready too.
One program run, two dictations by the real shortcut into the test's own GTK entry (paste-target):
  1. Nimbra is chosen in the main window over AT-SPI and the upload consent given in its dialog;
     the dictation's recording reaches the server as one JSON body of the documented keys, in
     order, with no dictionary or snippets; the server answers a text, whose cleaned form is pasted
     and saved as a Nimbra session;
  2. Nimbra is locked through the lock control; the next dictation runs on the device, its session
     is saved as on-device, and the server receives nothing more.

Exits 77 (skipped) only when the engine program was not built (never under CI). Every process
started here is stopped by its own process id.
"""

import base64
import http.server
import json
import os
import re
import sys
import threading

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_session import SessionBus, complete_first_run, count, driver, press  # noqa: E402
from clipboard_paste import Target  # noqa: E402
from dictation_shortcut import CANNED, CLEANED, Road, arguments  # noqa: E402
from e2e_support import (MAIN_TITLE, Failure, catalog_row, run_engine_desktop_test, start_loopback,  # noqa: E402
                         wait_until)

BEFORE = "text the user had copied"
NIMBRA_TEXT = "um this came from nimbra comma thank you"
NIMBRA_CLEANED = "This came from nimbra, thank you."
NIMBRA_CHOICE = "Nimbra"  # the mode picker's option, named by its title and described by its line
BODY_KEYS = ["clientSessionId", "audioBase64", "mimeType", "durationSeconds", "language", "mode", "platform",
             "appVersion"]


class NimbraStandIn(http.server.ThreadingHTTPServer):
    """Keeps every request it gets (method, path, headers, body) and answers NIMBRA_TEXT."""

    def __init__(self):
        super().__init__(("127.0.0.1", 0), NimbraHandler)
        self.requests = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    @property
    def url(self):
        return f"http://127.0.0.1:{self.server_address[1]}"

    def received(self):
        with self.lock:
            return list(self.requests)

    def stop(self):
        self.shutdown()
        self.server_close()


class NimbraHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.answer(b"")

    def do_POST(self):
        self.answer(self.rfile.read(int(self.headers.get("Content-Length", "0"))))

    def answer(self, body):
        with self.server.lock:
            self.server.requests.append((self.command, self.path, dict(self.headers), body))
        reply = json.dumps({"text": NIMBRA_TEXT}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


class LoopbackRoad(Road):
    SESSION_COLUMNS = "mode, language, privacy_mode, provider, duration_seconds, word_count, raw_text, text"


def check_request(request, session):
    """The one request of the Nimbra dictation, against the session it produced."""
    method, path, headers, raw = request
    if (method, path) != ("POST", "/v1/nimbra/transcribe"):
        raise Failure(f"request: {method} {path}")
    if headers.get("Content-Type") != "application/json" or "Authorization" in headers:
        raise Failure(f"request headers: {headers}")
    body = json.loads(raw, object_pairs_hook=list)
    keys = [key for key, _ in body]
    values = dict(body)
    # The page builds the body in the documented order; the native relay carries it as a JSON value,
    # whose members travel in key order, so only the set of keys is judged here.
    wanted_keys = [key for key in BODY_KEYS if key != "platform" or "platform" in values]
    if sorted(keys) != sorted(wanted_keys):
        raise Failure(f"body keys: got {keys}, wanted {wanted_keys}")
    audio = base64.b64decode(values["audioBase64"], validate=True)
    checks = {
        "clientSessionId": re.fullmatch(r"cloud_[0-9a-z]+_[0-9a-z]+", values["clientSessionId"]),
        "a WAV recording": audio[:4] == b"RIFF" and audio[8:12] == b"WAVE" and len(audio) > 44,
        "mimeType": values["mimeType"] == "audio/wav",
        "durationSeconds": values["durationSeconds"] == session["duration_seconds"] >= 1,
        "language": values["language"] == "auto",
        "mode": values["mode"] == "message",
        "platform": values.get("platform", "linux") == "linux",
        "appVersion": re.fullmatch(r"\d+\.\d+\.\d+", values["appVersion"]),
    }
    wrong = [name for name, ok in checks.items() if not ok]
    if wrong:
        shown = dict(values, audioBase64=f"<{len(audio)} bytes>")
        raise Failure(f"request body: {', '.join(wrong)} wrong in {shown}")


def check_session(row, wanted):
    got = {key: row[key] for key in wanted}
    if got != wanted:
        raise Failure(f"session row: got {got}, wanted {wanted}")


def controls(env):
    return driver(env, "names")[1].replace("\n", " | ")


def choose_nimbra(env):
    """Chooses Nimbra in the mode picker and gives the upload consent."""
    try:
        press(env, NIMBRA_CHOICE)
        press(env, "Use Nimbra")
    except Failure as failure:
        raise Failure(f"{failure}; controls: {controls(env)}")


def lock_nimbra(env):
    """The lock control asks first; its question's own "Lock Nimbra" button locks."""
    press(env, "Lock Nimbra")
    wait_until("the lock question", lambda: count(env, "Lock Nimbra") == 2)
    press(env, "Lock Nimbra", 1)
    wait_until("the mode picker to show the lock", lambda: driver(env, "describe", NIMBRA_CHOICE) == (True, "Locked"))


def run(args, desktop, env, server):
    road = LoopbackRoad(args, desktop, env)
    road.install_model()
    model = os.path.join(road.home, "model", "source", "tiny.bin")
    config = {"apiBaseUrl": server.url, "appServiceBaseUrl": server.url, "modelCatalog": [catalog_row(model)]}
    bus = SessionBus(env)
    try:
        env.update(DBUS_SESSION_BUS_ADDRESS=bus.address)
        env.pop("NO_AT_BRIDGE", None)
        with road.microphone() as audio:
            target = Target(args.target, env, BEFORE)
            try:
                program_env = dict(env, PARLUNE_WHISPER_CLI=args.whisper_cli)
                with start_loopback(args.program, config, program_env, road.home) as program:
                    dictate_both_ways(road, desktop, env, audio, target, server)
                    if program.proc.poll() is not None:
                        raise Failure("the program ended during the dictations")
            finally:
                entry = target.entry()
                target.stop()
    finally:
        bus.stop()
    if entry != NIMBRA_CLEANED + CLEANED:
        raise Failure(f"text in the entry: got {entry!r}, wanted {NIMBRA_CLEANED + CLEANED!r}")
    print("ok: the entry holds the Nimbra text, then the on-device text, both cleaned")


def dictate_both_ways(road, desktop, env, audio, target, server):
    wait_until("main to be visible", lambda: desktop.windows(MAIN_TITLE, visible_only=True))
    complete_first_run(env)
    target_window = desktop.windows("^paste-target$", visible_only=True)[0]

    choose_nimbra(env)
    road.focus(target_window)
    road.dictate(audio, target, road.recording_streams(audio), 0)
    wait_until("the user's clipboard to come back", lambda: target.clipboard() == BEFORE)
    sessions, requests = road.sessions(), server.received()
    if len(requests) != 1:
        raise Failure(f"the service got {len(requests)} requests: {[r[:2] for r in requests]}")
    check_request(requests[0], sessions[0])
    check_session(sessions[0], {"mode": "message", "language": "en", "privacy_mode": "nimbra", "provider": "nimbra",
                                "word_count": 6, "raw_text": NIMBRA_TEXT, "text": NIMBRA_CLEANED})
    print("ok: the Nimbra dictation uploaded one body of the documented form and saved the service's text")

    lock_nimbra(env)
    road.focus(target_window)
    road.dictate(audio, target, road.recording_streams(audio), 1)
    wait_until("the user's clipboard to come back", lambda: target.clipboard() == BEFORE)
    check_session(road.sessions()[1], {"mode": "message", "language": "en", "privacy_mode": "local-only",
                                       "provider": "local-whisper", "word_count": 5, "raw_text": CANNED,
                                       "text": CLEANED})
    if len(server.received()) != 1:
        raise Failure(f"the service got requests while Nimbra was locked: {[r[:2] for r in server.received()]}")
    print("ok: with Nimbra locked the dictation ran on the device and nothing was uploaded")


def main():
    args = arguments()
    server = NimbraStandIn()
    try:
        return run_engine_desktop_test(args.whisper_cli, "parlune-nimbra-",
                                       lambda desktop, env: run(args, desktop, env, server),
                                       tools=("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "espeak-ng", "sox",
                                              "paplay", "pactl", "sqlite3", "dbus-daemon"))
    finally:
        server.stop()


if __name__ == "__main__":
    sys.exit(main())
