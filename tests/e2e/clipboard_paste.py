#!/usr/bin/env python3
"""Whole-program test of copy and paste into the focused application, under a private Xvfb display
with openbox. A GTK window of the test's own (paste-target) holds the focus and owns the clipboard
with a text of its own; the commands run through parlune-invoke on the real X11 backend.

Scenarios:
  1. paste_text with the marker taken before puts the text into the focused entry (Ctrl+V through
     XTest); while the restore is pending the marker reports the earlier contents; two seconds later
     the earlier clipboard text is back.
  2. The clipboard changes after the marker was taken: paste_text answers "clipboard-changed-kept",
     writes nothing and types nothing; the user's new clipboard stays.

Everything runs in a temporary HOME; every process started here is stopped by its process id.
"""

import argparse
import json
import os
import queue
import signal
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import WAIT, Failure, home_env, ok_json, on_private_desktop, stop_process  # noqa: E402


def siphash13(data):
    """SipHash-1-3, zero keys, 64-bit result: the clipboard marker's hash, computed independently."""
    mask = (1 << 64) - 1
    rotl = lambda x, b: ((x << b) | (x >> (64 - b))) & mask
    v = [0x736F6D6570736575, 0x646F72616E646F6D, 0x6C7967656E657261, 0x7465646279746573]

    def rnd():
        v[0] = (v[0] + v[1]) & mask; v[1] = rotl(v[1], 13); v[1] ^= v[0]; v[0] = rotl(v[0], 32)
        v[2] = (v[2] + v[3]) & mask; v[3] = rotl(v[3], 16); v[3] ^= v[2]
        v[0] = (v[0] + v[3]) & mask; v[3] = rotl(v[3], 21); v[3] ^= v[0]
        v[2] = (v[2] + v[1]) & mask; v[1] = rotl(v[1], 17); v[1] ^= v[2]; v[2] = rotl(v[2], 32)

    tail = len(data) % 8
    for i in range(0, len(data) - tail, 8):
        m = int.from_bytes(data[i:i + 8], "little")
        v[3] ^= m; rnd(); v[0] ^= m
    m = int.from_bytes(data[len(data) - tail:], "little") | ((len(data) & 0xFF) << 56)
    v[3] ^= m; rnd(); v[0] ^= m
    v[2] ^= 0xFF
    for _ in range(3):
        rnd()
    return v[0] ^ v[1] ^ v[2] ^ v[3]


def text_marker(text):
    content = text.encode()
    digest = siphash13(b"text\xff" + len(content).to_bytes(8, "little") + content)
    return {"kind": "text", "signature": f"{digest:016x}"}


class Lines:
    """A child process whose stdout lines arrive on a queue."""

    def __init__(self, argv, env, name, stdin=subprocess.DEVNULL):
        self.name = name
        self.queue = queue.Queue()
        self.proc = subprocess.Popen(argv, env=env, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            self.queue.put(raw.decode("utf-8", "replace").rstrip("\n"))

    def next_line(self, what, prefix=None):
        deadline = time.monotonic() + WAIT
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure(f"{self.name}: timed out waiting for {what}")
            try:
                line = self.queue.get(timeout=left)
            except queue.Empty:
                continue
            if prefix is None or line.startswith(prefix):
                return line

    def stop(self):
        stop_process(self.proc)


class Invoke(Lines):
    """parlune-invoke reading commands line by line."""

    def __init__(self, tool, env):
        super().__init__([tool], env, "parlune-invoke", stdin=subprocess.PIPE)

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def call(self, name, args):
        self.send(f"{name} {json.dumps(args)}")
        return ok_json(self.next_line(name, prefix=("ok ", "err ")), name)


class Target(Lines):
    """paste-target: reports on signals."""

    def __init__(self, tool, env, clipboard_text):
        super().__init__([tool, clipboard_text], env, "paste-target")
        self.next_line("the entry to have the focus", "ready")

    def clipboard(self):
        self.proc.send_signal(signal.SIGHUP)
        return self.next_line("its clipboard report", "clipboard ")[len("clipboard "):]

    def change_clipboard(self):
        self.proc.send_signal(signal.SIGUSR2)
        self.next_line("the clipboard change", "changed")

    def entry(self):
        self.proc.send_signal(signal.SIGTERM)
        return self.next_line("its entry text", "entry")[len("entry "):]


def expect(what, got, wanted):
    if got != wanted:
        raise Failure(f"{what}: got {got!r}, wanted {wanted!r}")
    print(f"ok: {what}")


def run(tools, env):
    before, pasted = "text the user had copied", "pasted by parlune"
    target = Target(tools.target, env, before)
    invoke = Invoke(tools.invoke, env)
    try:
        marker = invoke.call("clipboard_marker", {})
        expect("marker of the target's clipboard", marker, text_marker(before))

        result = invoke.call("paste_text", {"text": pasted, "expectedClipboardMarker": marker})
        expect("paste result", result, {"pasted": True, "copied": True, "method": "windows-sendinput"})
        expect("clipboard right after the paste", target.clipboard(), pasted)
        expect("marker while the restore is pending", invoke.call("clipboard_marker", {}), marker)

        invoke.send("sleep 2600")
        invoke.call("clipboard_marker", {})  # answers once the sleep is over
        expect("clipboard two seconds later", target.clipboard(), before)

        taken = invoke.call("clipboard_marker", {})
        target.change_clipboard()
        result = invoke.call("paste_text", {"text": "must not appear", "expectedClipboardMarker": taken})
        expect("paste over a changed clipboard", result,
               {"pasted": False, "copied": False, "method": "clipboard-changed-kept"})
        expect("the user's new clipboard", target.clipboard(), "changed-by-user")

        expect("text in the focused entry", target.entry(), pasted)
    finally:
        invoke.stop()
        target.stop()


def private_home(home):
    env = home_env(home, XDG_RUNTIME_DIR=os.path.join(home, "run"), NO_AT_BRIDGE="1")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    return env


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--invoke", required=True)
    parser.add_argument("--target", required=True)
    tools = parser.parse_args()
    code = on_private_desktop("parlune-paste-", lambda desktop, env: run(tools, env),
                              tools=("Xvfb", "openbox", "xprop"), make_env=private_home, screen="1024x768x24")
    if code == 0:
        print("PASS")
    return code


if __name__ == "__main__":
    sys.exit(main())
