#!/usr/bin/env python3
"""The installed engine folder on any x86-64 processor and from anywhere on disk: `cmake --install`
puts the engine folder into a temporary prefix; transcribe_quiren, through parlune-invoke with the
program's own engine arguments, gets the canned tiny model's phrase from it
  - on this machine's processor,
  - under qemu-user emulating a processor without AVX (the engine then loads its plain SSE module),
  - and from a copy of the folder moved elsewhere, whose program and modules load their libraries
    from the moved folder itself.
Exits 77 (skipped) only when the engine program was not built or, outside CI, qemu-user is missing."""
import argparse
import base64
import json
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (SKIP, Failure, engine_env, engine_missing, invoke_lines, ok_json, run_main,  # noqa: E402
                         run_tool, speak, tiny_model)

PHRASE = "hello world"
OLD_CPU = "Nehalem"  # SSE4.2, no AVX: the processors of many low-cost laptops


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--invoke", required=True)
    parser.add_argument("--whisper-cli", default="")
    return parser.parse_args()


def emulator():
    """qemu-x86_64's path, or None (after saying so) when it is missing outside CI."""
    found = shutil.which("qemu-x86_64")
    if found:
        return found
    if os.environ.get("CI") == "true":
        raise Failure("qemu-x86_64 is missing in CI: scripts/install-deps.sh installs qemu-user")
    print("qemu-x86_64 is missing (Debian's qemu-user); skipping")
    return None


def emulated(folder, qemu, program):
    """A program that starts the folder's engine under qemu on the older processor."""
    path = os.path.join(folder, "whisper-cli-on-" + OLD_CPU)
    with open(path, "w") as f:
        f.write(f'#!/bin/sh\nexec "{qemu}" -cpu {OLD_CPU} "{program}" "$@"\n')
    os.chmod(path, 0o755)
    return path


def check_loads_from(folder):
    """Every file of the folder finds each library it needs, and those of the folder in the folder."""
    names = set(os.listdir(folder))
    for name in sorted(names):
        listing = run_tool(["ldd", os.path.join(folder, name)])
        for line in listing.splitlines():
            needed, _, found = line.strip().partition(" => ")
            if "not found" in found:
                raise Failure(f"{name} in {folder} finds no {needed}")
            if needed in names and not found.startswith(os.path.join(folder, needed) + " "):
                raise Failure(f"{name} in {folder} loads {needed} from elsewhere: {found}")


class Session:
    """parlune-invoke on one private data folder, where the tiny model is installed and selected."""

    def __init__(self, tmp, invoke):
        self.tmp, self.invoke = tmp, invoke
        model, self.catalog = tiny_model(tmp, PHRASE)
        wav = os.path.join(tmp, "speech.wav")
        speak(PHRASE, os.path.join(tmp, "spoken.wav"), wav)
        with open(wav, "rb") as f:
            self.audio = base64.b64encode(f.read()).decode()
        env = engine_env(tmp, "", self.catalog)
        imported, selected = invoke_lines(invoke, env, [
            "import_quiren_model " + json.dumps({"modelId": "tiny", "sourcePath": model}),
            "select_quiren_model " + json.dumps({"modelId": "tiny"})])
        ok_json(imported, "import"), ok_json(selected, "select")

    def transcribe(self, whisper_cli, what):
        request = {"audioBase64": self.audio, "modelId": None, "language": "en", "promptTerms": [],
                   "mode": "dictation", "source": "test", "profile": "fast"}
        env = engine_env(self.tmp, whisper_cli, self.catalog)
        (answer,) = invoke_lines(self.invoke, env, ["transcribe_quiren " + json.dumps(request)], timeout=240)
        result = ok_json(answer, f"transcription {what}")
        if result["text"] != PHRASE or result["binaryPath"] != whisper_cli:
            raise Failure(f"transcription {what}: {result}")
        print(f"ok: {what}: {result['text']!r}")


def main():
    args = arguments()
    if engine_missing(args.whisper_cli):
        return SKIP
    qemu = emulator()
    if not qemu:
        return SKIP

    with tempfile.TemporaryDirectory(prefix="parlune-engine-folder-") as tmp:
        prefix = os.path.join(tmp, "prefix")
        run_tool(["cmake", "--install", args.build, "--prefix", prefix])
        installed = os.path.join(prefix, "lib", "parlune", "quiren")
        session = Session(tmp, args.invoke)

        session.transcribe(os.path.join(installed, "whisper-cli"), "on this processor")
        session.transcribe(emulated(tmp, qemu, os.path.join(installed, "whisper-cli")), f"on {OLD_CPU}")

        moved = os.path.join(tmp, "elsewhere", "engine folder")
        os.makedirs(os.path.dirname(moved))
        shutil.move(installed, moved)
        check_loads_from(moved)
        session.transcribe(os.path.join(moved, "whisper-cli"), "from the moved folder")
    print("engine folder: ok")
    return 0


if __name__ == "__main__":
    sys.exit(run_main(main))
