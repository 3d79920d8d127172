#!/usr/bin/env python3
"""Calibration and tiers end to end with the real engine program: a tiny generated model is imported,
benchmark_tier times the engine on the shipped five-second recording and stores the backend profile,
finalize_calibration predicts and stores the tiers, runnable_tiers reads them back, rerun_benchmark
removes them. Exits 77 (skipped) only when the engine program was not built."""
import argparse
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
        out, err = proc.communicate("\n".join(lines) + "\n", timeout=240)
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
    audio = os.path.join(os.path.dirname(args.invoke), "benchmark-5s.wav")
    assert os.path.isfile(audio), audio

    with tempfile.TemporaryDirectory(prefix="parlune-calibration-e2e-") as tmp:
        model = os.path.join(tmp, "source", "tiny.bin")
        os.makedirs(os.path.dirname(model))
        run([sys.executable, os.path.join(args.shared, "tools", "make-tiny-model.py"), "--canned", "hello", model])
        with open(model, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        catalog = os.path.join(tmp, "catalog.txt")
        with open(catalog, "w") as f:
            f.write(f"tiny {digest} {os.path.getsize(model)}\n")

        data = os.path.join(tmp, "data")
        env = {k: v for k, v in os.environ.items() if not k.startswith("PARLUNE_")}
        env.update(HOME=os.path.join(tmp, "home"), XDG_DATA_HOME=data,
                   XDG_CONFIG_HOME=os.path.join(tmp, "config"), PARLUNE_DATA_DIR=os.path.join(tmp, "appdata"),
                   PARLUNE_WHISPER_CLI=args.whisper_cli, PARLUNE_INVOKE_MODEL_CATALOG=catalog)
        imported, measured, missing = answers(args.invoke, env, [
            "import_quiren_model " + json.dumps({"modelId": "tiny", "sourcePath": model}),
            "benchmark_tier " + json.dumps({"modelId": "tiny"}),
            "benchmark_tier " + json.dumps({"modelId": "base"}),
        ])
        ok_json(imported, "import")
        rtf = ok_json(measured, "benchmark_tier")
        assert isinstance(rtf, float) and rtf > 0, rtf
        assert missing == "err Model base is not installed", missing

        app_data = os.path.join(data, "app.parlune.desktop")
        with open(os.path.join(app_data, "backend-profile.json")) as f:
            profile = json.load(f)
        assert profile["schemaVersion"] == 2 and profile["backend"] == "cpu", profile
        assert profile["cpuRtf"] == rtf or abs(profile["cpuRtf"] - rtf) < 1e-6, (profile, rtf)
        work = os.path.join(data, "Parlune", "quiren", "work")
        assert os.listdir(work) == [], os.listdir(work)

        finalized, listed, rerun, defaults = answers(args.invoke, env, [
            "finalize_calibration " + json.dumps({"measuredMediumRtf": rtf, "mediumModelId": "tiny"}),
            "runnable_tiers {}",
            "rerun_benchmark {}",
            "runnable_tiers {}",
        ])
        tiers = ok_json(finalized, "finalize_calibration")
        assert tiers["medium"]["modelId"] == "tiny" and tiers["medium"]["downloaded"] is True, tiers
        assert tiers["medium"]["predicted"] is False and tiers["benchmarkedAt"], tiers
        assert ok_json(listed, "runnable_tiers") == tiers
        assert rerun == "ok null", rerun
        assert ok_json(defaults, "runnable_tiers")["benchmarkedAt"] == ""
        assert not os.path.exists(os.path.join(app_data, "benchmark.json"))
    print("calibration e2e: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
