#!/usr/bin/env python3
"""The on-device engine end to end: a tiny generated model that always says "hello world" is
imported and selected, a spoken WAV is transcribed by transcribe_quiren through parlune-invoke with
the real engine program, and no temporary file is left behind. Exits 77 (skipped) only when the
engine program was not built."""
import argparse
import base64
import hashlib
import json
import os
import subprocess
import sys
import tempfile

SKIP = 77


def run(argv):
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        out, err = proc.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        proc.kill()  # our own child, by its pid
        proc.wait()
        raise
    if proc.returncode != 0:
        raise SystemExit(f"{argv[0]} failed ({proc.returncode}): {err}")
    return out


def answers(invoke, env, lines):
    proc = subprocess.Popen([invoke], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, env=env)
    try:
        out, err = proc.communicate("\n".join(lines) + "\n", timeout=180)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        raise SystemExit("parlune-invoke did not finish")
    result = [line for line in out.splitlines() if line.startswith(("ok ", "err "))]
    if len(result) != len(lines):
        raise SystemExit(f"expected {len(lines)} answers, got: {out!r} {err!r}")
    return result


def ok_json(line, what):
    if not line.startswith("ok "):
        raise SystemExit(f"{what}: {line}")
    return json.loads(line[3:])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--invoke", required=True)
    ap.add_argument("--shared", required=True)
    ap.add_argument("--whisper-cli", default="")
    args = ap.parse_args()
    if not args.whisper_cli or not os.access(args.whisper_cli, os.X_OK):
        if os.environ.get("CI") == "true":
            raise SystemExit("whisper-cli is missing in CI: scripts/setup.sh must build it")
        print("whisper-cli was not built (scripts/build-whisper.sh); skipping")
        return SKIP

    with tempfile.TemporaryDirectory(prefix="parlune-engine-e2e-") as tmp:
        model = os.path.join(tmp, "source", "tiny.bin")
        os.makedirs(os.path.dirname(model))
        run([sys.executable, os.path.join(args.shared, "tools", "make-tiny-model.py"), "--canned", "hello world", model])
        with open(model, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        catalog = os.path.join(tmp, "catalog.txt")
        with open(catalog, "w") as f:
            f.write(f"tiny {digest} {os.path.getsize(model)}\n")

        spoken = os.path.join(tmp, "spoken.wav")
        wav = os.path.join(tmp, "speech.wav")
        run(["espeak-ng", "-w", spoken, "hello world"])
        run(["sox", spoken, "-r", "16000", "-c", "1", "-b", "16", wav])
        with open(wav, "rb") as f:
            audio = base64.b64encode(f.read()).decode()

        env = {k: v for k, v in os.environ.items() if not k.startswith("PARLUNE_")}
        env.update(HOME=os.path.join(tmp, "home"), XDG_DATA_HOME=os.path.join(tmp, "data"),
                   XDG_CONFIG_HOME=os.path.join(tmp, "config"), PARLUNE_DATA_DIR=os.path.join(tmp, "appdata"),
                   PARLUNE_WHISPER_CLI=args.whisper_cli, PARLUNE_INVOKE_MODEL_CATALOG=catalog)
        request = {"audioBase64": audio, "modelId": None, "language": "en", "promptTerms": [], "mode": "dictation",
                   "source": "test", "profile": "fast"}
        imported, selected, transcribed = answers(args.invoke, env, [
            "import_quiren_model " + json.dumps({"modelId": "tiny", "sourcePath": model}),
            "select_quiren_model " + json.dumps({"modelId": "tiny"}),
            "transcribe_quiren " + json.dumps(request),
        ])
        status = ok_json(imported, "import")
        home = os.path.join(tmp, "data", "Parlune", "quiren")
        installed = os.path.join(home, "models", "ggml-tiny.bin")
        assert status["ready"] and status["modelPath"] == installed, status
        assert ok_json(selected, "select")["modelId"] == "tiny"
        result = ok_json(transcribed, "transcribe")
        assert result["text"] == "hello world", result
        assert result["binaryPath"] == args.whisper_cli and result["modelPath"] == installed, result
        assert result["backend"] == "cpu" and result["backendLabel"] == "CPU optimized", result

        with open(os.path.join(home, "selected-model.txt")) as f:
            assert f.read() == "tiny"
        leftovers = os.listdir(os.path.join(home, "work"))
        assert leftovers == [], leftovers
        assert sorted(os.listdir(os.path.join(home, "models"))) == ["ggml-tiny.bin"]
    print("engine e2e: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
