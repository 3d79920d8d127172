#!/usr/bin/env python3
"""Whole-command test of a microphone that goes away during a recording, on a real PulseAudio
server. The private server gets a second source described as "USB Microphone" (a remap of a null
sink's monitor, so a tone played into that sink is what it records); parlune-invoke records from it
by name while the test changes the server's sources. PulseAudio moves a stream whose source is
removed to another source and tells the client nothing, so only the recorder's own watch can notice.

Cases: the recording's own source is unloaded (the stop reports the disconnection by name, and the
loss is logged); it is unloaded while a second source of the same description stays (the loss is
noticed by the device's identity, not its name); another source comes and goes (nothing changes,
the stop returns the recording).

Everything runs in a temporary folder; every process started here is stopped by its process id.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import WAIT, Failure, VirtualAudio, kill_process, run_main, run_tool, wait_until  # noqa: E402

MIC = "USB Microphone"
LOST_TEXT = ("The microphone USB Microphone was disconnected during recording. Reconnect it, or choose another "
             "one in Settings \u203a Engine, and try again.")
LOST_LOG = ("[native-recorder] input stream error: The requested device is no longer available. For example, "
            "it has been unplugged.")
SETTLE = 1.0  # seconds for the server's change to reach the recorder before the stop in the unaffected cases


class Server:
    """pactl on the private server; remembers the modules it loaded so that each case can clean up."""

    def __init__(self, env):
        self.env = env
        self.modules = []

    def load(self, *args):
        module = run_tool(["pactl", "load-module", *args], self.env).strip()
        self.modules.append(module)
        return module

    def unload(self, module):
        run_tool(["pactl", "unload-module", module], self.env)
        self.modules.remove(module)

    def microphone(self, name, description):
        """A source `name` with that description, fed by the null sink `name`-sink; returns the
        source's own module."""
        self.load("module-null-sink", f"sink_name={name}-sink", "rate=16000", "channels=1")
        return self.load("module-remap-source", f"master={name}-sink.monitor", f"source_name={name}",
                         f"source_properties=\"device.description='{description}'\"")

    def unload_all(self):
        for module in reversed(list(self.modules)):
            self.unload(module)


class Invoke:
    """parlune-invoke fed line by line; answers and standard error collected as they come."""

    def __init__(self, tool, env):
        self.proc = subprocess.Popen([tool], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     env=env, text=True)
        self.lock = threading.Lock()
        self.answers, self.errors = [], []
        for stream, into in ((self.proc.stdout, self.answers), (self.proc.stderr, self.errors)):
            threading.Thread(target=self._collect, args=(stream, into), daemon=True).start()

    def _collect(self, stream, into):
        for line in stream:
            if not line.startswith("event "):
                with self.lock:
                    into.append(line.rstrip("\n"))

    def ask(self, line):
        with self.lock:
            count = len(self.answers)
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

        def answered():
            if self.proc.poll() is not None:
                raise Failure(f"parlune-invoke ended early: {self.logged()}")
            with self.lock:
                return self.answers[count] if len(self.answers) > count else None
        return wait_until(f"the answer to {line}", answered, timeout=60)

    def logged(self):
        with self.lock:
            return "\n".join(self.errors)

    def close(self):
        try:
            self.proc.stdin.close()
            self.proc.wait(timeout=WAIT)
        except (OSError, subprocess.TimeoutExpired):
            pass
        finally:
            kill_process(self.proc)


def own_source_removed(server, invoke, tone, own):
    server.unload(own)
    wait_until("the recorder to log the lost device", lambda: LOST_LOG in invoke.logged())


def other_source_comes_and_goes(server, invoke, tone, own):
    other = server.microphone("webcam", "Webcam Microphone")
    subprocess.run(["paplay", "-d", "usbmic-sink", tone], env=server.env, check=True, timeout=60)
    server.unload(other)
    time.sleep(SETTLE)


# (name, the sources before the start, what happens during the recording, expected stop answer)
CASES = [
    ("own source unloaded", [("usbmic", MIC)], own_source_removed, "err " + LOST_TEXT),
    ("own source unloaded, a namesake stays", [("usbmic", MIC), ("usbmic2", MIC)], own_source_removed,
     "err " + LOST_TEXT),
    ("another source comes and goes", [("usbmic", MIC)], other_source_comes_and_goes, "ok"),
]


def run_case(invoke_tool, server, tone, sources, during, expected):
    # The first source loaded comes first in the host's order, so it is the one opened by name.
    own = [server.microphone(name, description) for name, description in sources][0]
    invoke = Invoke(invoke_tool, server.env)
    try:
        started = invoke.ask("spawn start_native_recording " + json.dumps({"deviceName": MIC}))
        if not started.startswith("ok "):
            raise Failure("start_native_recording: " + started)
        if json.loads(started[3:]).get("deviceName") != MIC:
            raise Failure("recording did not open the USB microphone: " + started)
        during(server, invoke, tone, own)
        stopped = invoke.ask("stop_native_recording {}")
    finally:
        invoke.close()
        server.unload_all()
    if expected == "ok" and not stopped.startswith("ok "):
        raise Failure(f"expected a recording, got: {stopped}\n{invoke.logged()}")
    if expected == "ok" and LOST_LOG in invoke.logged():
        raise Failure("a lost device was logged: " + invoke.logged())
    if expected != "ok" and stopped != expected:
        raise Failure(f"expected {expected!r}, got: {stopped[:300]}\n{invoke.logged()}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--invoke", required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="parlune-miclost-") as home:
        audio = VirtualAudio(home)
        tone = os.path.join(home, "tone.wav")
        run_tool(["sox", "-n", "-r", "16000", "-c", "1", "-b", "16", tone, "synth", "1", "sine", "440", "vol", "0.5"])
        with audio:
            server = Server(audio.env)
            for name, sources, during, expected in CASES:
                try:
                    run_case(args.invoke, server, tone, sources, during, expected)
                except Failure as failure:
                    raise Failure(f"{name}: {failure}")
                print(f"{name}: as expected")
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(run_main(main))
