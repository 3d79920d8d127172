#!/usr/bin/env python3
"""Whole-program test of a sound cue: play_sound_cue through parlune-invoke into a private
PulseAudio server (virtual_audio.py: a 16 kHz mono null sink), recording the sink's
monitor meanwhile. The cue's energy must arrive, and it must last as long as the cue file's own
sound does (the stream is not dropped before the tail has played).

Everything runs in a temporary folder; every process started here is stopped by its process id.
"""

import argparse
import array
import json
import math
import os
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import Failure, VirtualAudio, kill_process, stop_process  # noqa: E402

RATE = 16000
WINDOW = 160            # 10 ms at 16 kHz
THRESHOLD_DB = -45.0    # a window counts as sounding above this level (dBFS)
CUE, VARIANT = "success", "bubble-air-pop"


def sounding_span(samples, rate):
    """Seconds from the first to the end of the last 10 ms window above the threshold, or None."""
    window = rate // 100
    loud = []
    for start in range(0, len(samples) - window + 1, window):
        chunk = samples[start:start + window]
        rms = math.sqrt(sum(x * x for x in chunk) / window)
        loud.append(rms > 0 and 20 * math.log10(rms) > THRESHOLD_DB)
    if True not in loud:
        return None
    first = loud.index(True)
    last = len(loud) - 1 - loud[::-1].index(True)
    return (last + 1 - first) * window / rate


def cue_file_span(path):
    """The same measure over the cue file itself, mixed to mono as the player does."""
    with open(path, "rb") as f:
        data = f.read()[44:]
    samples = []
    for i in range(0, len(data) - 5, 6):
        left = int.from_bytes(data[i:i + 3], "little", signed=True) / 8388608
        right = int.from_bytes(data[i + 3:i + 6], "little", signed=True) / 8388608
        samples.append((left + right) / 2)
    return sounding_span(samples, 48000)


def recorded_samples(path):
    with open(path, "rb") as f:
        raw = array.array("h")
        raw.frombytes(f.read())
    return [s / 32768 for s in raw]


def play_and_measure(invoke, env, capture):
    """Plays the cue through parlune-invoke while parec records the sink's monitor into `capture`;
    returns the recording's sounding span."""
    recorder = subprocess.Popen(["parec", "--raw", "--format=s16le", f"--rate={RATE}", "--channels=1",
                                 "--latency-msec=10", "-d", "vsink.monitor", capture], env=env)
    try:
        time.sleep(0.5)
        # The tool stays for 1.5 s after the answer: the cue (640 ms) plays on after the command.
        script_lines = f"play_sound_cue {json.dumps({'cue': CUE, 'variant': VARIANT})}\nsleep 1500\n"
        answer = subprocess.run([invoke], input=script_lines, env=env, capture_output=True, text=True, timeout=30)
        if answer.stdout.strip() != "ok null":
            raise Failure(f"play_sound_cue answered {answer.stdout.strip()!r} {answer.stderr.strip()!r}")
        print("ok: play_sound_cue answered null")
        time.sleep(0.3)
        stop_process(recorder)
    finally:
        kill_process(recorder)
    return sounding_span(recorded_samples(capture), RATE)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--invoke", required=True)
    parser.add_argument("--cues", required=True)
    args = parser.parse_args()
    expected = cue_file_span(os.path.join(args.cues, f"{VARIANT}-{CUE}.wav"))

    with tempfile.TemporaryDirectory(prefix="parlune-cue-") as home:
        try:
            with VirtualAudio(home) as audio:
                span = play_and_measure(args.invoke, audio.env, os.path.join(home, "monitor.raw"))
            if span is None:
                raise Failure("no energy arrived at the sink")
            print(f"ok: the cue's energy arrived ({span:.2f} s sounding; the file sounds {expected:.2f} s)")
            if span < expected - 0.03:
                raise Failure(f"the cue was cut off: {span:.2f} s of the file's {expected:.2f} s played")
            print("ok: the tail was not cut off")
        except Failure as failure:
            print(f"FAIL: {failure}", file=sys.stderr)
            return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
