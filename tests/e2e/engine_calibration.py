#!/usr/bin/env python3
"""Calibration and tiers end to end with the real engine program: a tiny generated model is imported,
benchmark_tier times the engine on the shipped five-second recording and stores the backend profile,
finalize_calibration predicts and stores the tiers, runnable_tiers reads them back, rerun_benchmark
removes them. Exits 77 (skipped) only when the engine program was not built."""
import json
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (SKIP, engine_arguments, engine_env, engine_missing, invoke_lines, ok_json,  # noqa: E402
                         run_main, tiny_model)


def main():
    args = engine_arguments()
    if engine_missing(args.whisper_cli):
        return SKIP
    audio = os.path.join(os.path.dirname(args.invoke), "benchmark-5s.wav")
    assert os.path.isfile(audio), audio

    with tempfile.TemporaryDirectory(prefix="parlune-calibration-e2e-") as tmp:
        model, catalog = tiny_model(tmp, "hello")
        data = os.path.join(tmp, "data")
        env = engine_env(tmp, args.whisper_cli, catalog)
        imported, measured, missing = invoke_lines(args.invoke, env, [
            "import_quiren_model " + json.dumps({"modelId": "tiny", "sourcePath": model}),
            "benchmark_tier " + json.dumps({"modelId": "tiny"}),
            "benchmark_tier " + json.dumps({"modelId": "base"}),
        ], timeout=240)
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

        finalized, listed, rerun, defaults = invoke_lines(args.invoke, env, [
            "finalize_calibration " + json.dumps({"measuredMediumRtf": rtf, "mediumModelId": "tiny"}),
            "runnable_tiers {}",
            "rerun_benchmark {}",
            "runnable_tiers {}",
        ], timeout=240)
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
    sys.exit(run_main(main))
