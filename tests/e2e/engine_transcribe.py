#!/usr/bin/env python3
"""The on-device engine end to end: a tiny generated model that always says "hello world" is
imported and selected, a spoken WAV is transcribed by transcribe_quiren through parlune-invoke with
the real engine program, and no temporary file is left behind. Exits 77 (skipped) only when the
engine program was not built."""
import base64
import json
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (SKIP, engine_arguments, engine_env, engine_missing, invoke_lines, ok_json,  # noqa: E402
                         run_main, speak, tiny_model)


def main():
    args = engine_arguments()
    if engine_missing(args.whisper_cli):
        return SKIP

    with tempfile.TemporaryDirectory(prefix="parlune-engine-e2e-") as tmp:
        model, catalog = tiny_model(tmp, "hello world")
        wav = os.path.join(tmp, "speech.wav")
        speak("hello world", os.path.join(tmp, "spoken.wav"), wav)
        with open(wav, "rb") as f:
            audio = base64.b64encode(f.read()).decode()

        env = engine_env(tmp, args.whisper_cli, catalog)
        request = {"audioBase64": audio, "modelId": None, "language": "en", "promptTerms": [], "mode": "dictation",
                   "source": "test", "profile": "fast"}
        imported, selected, transcribed = invoke_lines(args.invoke, env, [
            "import_quiren_model " + json.dumps({"modelId": "tiny", "sourcePath": model}),
            "select_quiren_model " + json.dumps({"modelId": "tiny"}),
            "transcribe_quiren " + json.dumps(request),
        ], timeout=180)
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
    sys.exit(run_main(main))
