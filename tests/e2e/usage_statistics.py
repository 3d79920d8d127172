#!/usr/bin/env python3
"""Whole-program test of the usage statistics in the real window under Xvfb with openbox, on
parlune-loopback whose usage-statistics service is a loopback collector of the test.

In one home, a first run that answers "Don't share" sends nothing, also after a restart; the switch
"Share usage statistics" in Settings › Privacy then sends the first open, and once it is switched
off again nothing more is sent, also after a restart. In a second home, a first run that answers "Share" sends the first open; the collector refuses it once, so it
and the wizard's own milestone wait in the outbox and nothing else is sent. At the next start the
first open goes again with the event id it was first given, is accepted, and the waiting milestone
follows with its own. Every request is checked against the statistics schema, written out here on
its own: known fields only, each of its kind and range, no forbidden field name anywhere.

Controls are pressed by accessible name over AT-SPI. Everything runs in temporary homes; every
process started here is stopped by its process id.
"""

import argparse
import http.server
import json
import os
import re
import shutil
import sys
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_session import SYSTEM_PYTHON, SessionBus, complete_first_run, count, press  # noqa: E402
from e2e_support import MAIN_TITLE, Failure, on_private_desktop, private_env, run_main, start_loopback, wait_until  # noqa: E402
from page_storage import read_settings  # noqa: E402

APP_VERSION = "0.3.57"
PATH = "/v1/analytics/events"
QUIET = 6  # seconds the test listens for requests that must not come
# The switch's accessible name: its label (the line beside it is its description).
SHARE_SWITCH = "Share usage statistics"

EVENTS = {"app_first_open", "onboarding_started", "onboarding_completed", "permission_prompted", "permission_granted",
          "permission_denied", "model_download_started", "model_download_completed", "benchmark_completed",
          "model_download_failed", "dictation_completed", "dictation_failed", "paste_completed"}
MILESTONES = {"app_first_open", "onboarding_started", "onboarding_completed"}
ERROR_CODES = {"mic_permission_denied", "mic_unavailable", "recording_failed", "model_not_ready", "model_load_failed",
               "model_download_failed", "model_integrity_failed", "disk_space_insufficient", "transcription_failed",
               "invalid_nimbra_audio", "invalid_nimbra_request", "nimbra_transcription_failed", "nimbra_unavailable",
               "paste_failed", "unknown"}
MODEL_IDS = {"tiny", "base", "small", "medium-q5_0", "large-v3-turbo-q5_0", "large-v3-turbo", "large-v3"}
LANGUAGES = {"auto", "en", "de", "fr", "es", "it", "nl", "pt", "zh", "ja", "ko", "vi"}
FORBIDDEN = ["audio", "audioBlob", "audioUrl", "body", "content", "finalText", "initialPrompt", "messageContent",
             "messages", "prompt", "promptTerms", "promptText", "rawText", "snippet", "snippetReplacement", "transcript",
             "transcribedText", "transcription", "transcriptionText", "transcriptText", "text", "summary",
             "meetingSummary", "segments", "dictionary", "dictionaryTerms", "snippets", "providerCredentials", "apiKey"]


def whole(maximum):
    return lambda v: isinstance(v, int) and not isinstance(v, bool) and 0 <= v <= maximum


def one_of(values):
    return lambda v: isinstance(v, str) and v in values


RULES = {
    "event": one_of(EVENTS),
    "anonymousIdHash": lambda v: isinstance(v, str) and re.fullmatch(r"[0-9a-f]{64}", v) is not None,
    "eventId": lambda v: isinstance(v, str) and re.fullmatch(
        r"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}", v) is not None,
    "platform": one_of({"macos", "windows", "linux", "web", "unknown"}),
    "appVersion": lambda v: isinstance(v, str) and len(v.strip()) <= 160,
    "privacyMode": one_of({"local-only", "nimbra"}),
    "provider": one_of({"local-whisper", "nimbra"}),
    "modelTier": one_of({"fast", "medium", "slow", "unknown"}),
    "modelId": one_of(MODEL_IDS),
    "language": one_of(LANGUAGES),
    "mode": one_of({"dictation", "email", "message", "raw", "prompt"}),
    "durationSeconds": whole(86_400),
    "wordCount": whole(1_000_000),
    "outcome": one_of({"pasted", "copied", "kept", "discarded"}),
    "errorCode": one_of(ERROR_CODES),
}


def squash(name):
    return re.sub(r"[^0-9a-z]", "", name.lower())


def schema_faults(payload):
    """What is wrong with one request body by the statistics rules; empty when nothing is."""
    if not isinstance(payload, dict):
        return [f"not an object: {payload!r}"]
    faults = [f"unknown field {key!r}" for key in payload if key not in RULES]
    faults += [f"{key} = {value!r}" for key, value in payload.items() if key in RULES and not RULES[key](value)]
    forbidden = {squash(name) for name in FORBIDDEN}
    faults += [f"forbidden field {key!r}" for key in payload if squash(key) in forbidden]
    common = {"event": payload.get("event"), "platform": "linux", "appVersion": APP_VERSION}
    faults += [f"{key} is {payload.get(key)!r}, not {value!r}" for key, value in common.items() if payload.get(key) != value]
    if "anonymousIdHash" not in payload:
        faults.append("no anonymousIdHash")
    if (payload.get("event") in MILESTONES) != ("eventId" in payload):
        faults.append("an eventId belongs to milestones, and only to them")
    return faults


class Collector:
    """The usage-statistics service on 127.0.0.1: answers the page's preflight, records every POST
    (content type and body) and refuses the first `refuse` of them with 503."""

    def __init__(self):
        self.posts = []
        self.requests = []
        self.refuse = 0
        self.lock = threading.Lock()
        collector = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def cors(self, status):
                self.send_response(status)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Methods", "POST")
                self.send_header("Access-Control-Allow-Headers", "content-type")
                self.send_header("Content-Length", "0")
                self.end_headers()

            def do_OPTIONS(self):
                collector.record(self.command, self.path)
                self.cors(204)

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
                self.cors(collector.record(self.command, self.path, self.headers.get("Content-Type"), body))

            def do_GET(self):
                collector.record(self.command, self.path)
                self.cors(404)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def record(self, method, path, content_type=None, body=None):
        """The status to answer."""
        with self.lock:
            self.requests.append((method, path))
            if method != "POST":
                return 204
            try:
                payload = json.loads(body)
            except ValueError:
                payload = body
            self.posts.append((path, content_type, payload))
            if self.refuse > 0:
                self.refuse -= 1
                return 503
            return 204

    def events(self):
        with self.lock:
            return [payload.get("event") if isinstance(payload, dict) else None for _, _, payload in self.posts]

    def check_all(self):
        with self.lock:
            posts = list(self.posts)
        for path, content_type, payload in posts:
            faults = schema_faults(payload)
            if path != PATH:
                faults.append(f"sent to {path}")
            if (content_type or "").split(";")[0].strip() != "application/json":
                faults.append(f"content type {content_type!r}")
            if faults:
                raise Failure(f"a request outside the schema: {payload!r}: {faults}")
        return [payload for _, _, payload in posts]

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def quiet_period(collector, what):
    """Listens QUIET seconds; nothing may arrive."""
    before = len(collector.requests)
    time.sleep(QUIET)
    if len(collector.requests) != before:
        raise Failure(f"{what}: requests arrived: {collector.requests[before:]}")


def shell_shown(env):
    return count(env, "Skip setup") == 0 and count(env, "History") > 0


def switch_statistics(env):
    """Presses the "Share usage statistics" switch in Settings › Privacy."""
    press(env, "Settings")
    press(env, "Privacy")
    press(env, SHARE_SWITCH)


def switched_in_settings(desktop, env, collector, loopback, folder):
    config = {"appServiceBaseUrl": collector.base}
    with start_loopback(loopback, config, env, folder):
        wait_until("main to be visible", lambda: desktop.windows(MAIN_TITLE, visible_only=True))
        complete_first_run(env)
        quiet_period(collector, "after a first run that does not share")
    with start_loopback(loopback, config, env, folder):
        wait_until("the shell", lambda: shell_shown(env))
        quiet_period(collector, "after a restart without statistics")
        print("ok: with statistics off nothing reaches the service")

        switch_statistics(env)
        wait_until("the first open", lambda: collector.events() == ["app_first_open"])
        collector.check_all()
        print("ok: switching statistics on in Settings sends the first open in the schema")

        press(env, SHARE_SWITCH)
        quiet_period(collector, "after switching statistics off")
    with start_loopback(loopback, config, env, folder):
        wait_until("the shell", lambda: shell_shown(env))
        quiet_period(collector, "after a restart with statistics switched off")
    stored = read_settings(env)
    if stored.get("anonymousUsageStatsEnabled") is not False or stored.get("analyticsFirstOpenSent") is not True:
        raise Failure(f"stored statistics flags: {stored}")
    print("ok: switched off again, nothing more is sent")


def sharing(desktop, env, collector, loopback, folder):
    config = {"appServiceBaseUrl": collector.base}
    collector.refuse = 1
    with start_loopback(loopback, config, env, folder):
        wait_until("main to be visible", lambda: desktop.windows(MAIN_TITLE, visible_only=True))
        press(env, "Skip setup")
        press(env, "Not now")
        press(env, "Share")
        wait_until("the shell after the first run", lambda: shell_shown(env))
        wait_until("the first open", lambda: collector.events() == ["app_first_open"])
        quiet_period(collector, "while the first open is not accepted")
    refused = collector.check_all()[0]
    if read_settings(env).get("analyticsFirstOpenSent") is not False:
        raise Failure("a refused first open is stored as sent")
    print("ok: sharing sends the first open in the schema; until it is accepted the rest waits")

    with start_loopback(loopback, config, env, folder):
        try:
            wait_until("the waiting events", lambda: "onboarding_started" in collector.events())
        except Failure:
            raise Failure(f"the waiting milestone did not arrive: {collector.events()}")
        # The start sends the first open and flushes the outbox at the same time, so a milestone may
        # arrive more than once, also a little later; each copy carries the event id it was first given.
        time.sleep(QUIET)
    later = collector.check_all()[1:]
    ids = {event: {p["eventId"] for p in later if p["event"] == event} for event in ("app_first_open", "onboarding_started")}
    if {p["event"] for p in later} != set(ids) or ids["app_first_open"] != {refused["eventId"]}:
        raise Failure(f"after the restart: {later}")
    if len(ids["onboarding_started"]) != 1 or ids["onboarding_started"] == ids["app_first_open"]:
        raise Failure(f"the waiting milestone's event ids: {ids}")
    if {p["anonymousIdHash"] for p in later} != {refused["anonymousIdHash"]}:
        raise Failure(f"one installation, several identifiers: {later}")
    if read_settings(env).get("analyticsFirstOpenSent") is not True:
        raise Failure("the accepted first open is not stored as sent")
    print("ok: at the next start the first open is accepted with its first event id and the waiting milestone follows")


def run(desktop, env, loopback):
    bus = SessionBus(env)
    try:
        # Two installations, each with a home and a collector of its own, on one desktop and bus.
        second = dict(private_env(os.path.join(env["HOME"], "second")), DISPLAY=env["DISPLAY"])
        for phase, home in ((switched_in_settings, env), (sharing, second)):
            collector = Collector()
            try:
                phase(desktop, bus.env(home), collector, loopback, os.path.join(home["HOME"], "statistics-test"))
            finally:
                collector.stop()
    finally:
        bus.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--loopback", required=True)
    args = parser.parse_args()
    if not os.path.exists(SYSTEM_PYTHON) or not shutil.which("dbus-daemon"):
        raise Failure("dbus-daemon or the system Python is missing (scripts/install-deps.sh)")
    return on_private_desktop("parlune-usage-statistics-", lambda desktop, env: run(desktop, env, args.loopback))


if __name__ == "__main__":
    sys.exit(run_main(main))
