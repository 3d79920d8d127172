#!/usr/bin/env python3
"""Whole-command test of the microphone recorder: a private PulseAudio server (virtual_audio.py,
whose default input is what is played into its sink), parlune-invoke starting a
native recording, an espeak-ng phrase played into the sink, then the stop. The answer must be a
16 kHz mono 16-bit WAV with a 44-byte header that carries the phrase: enough energy, and a shape
that matches the played file at some lag (the capture path adds an unknown delay).

Everything runs in a temporary folder; every process started here is stopped by its process id.
"""

import argparse
import array
import base64
import json
import math
import os
import queue
import struct
import subprocess
import sys
import tempfile
import threading
import time
import wave

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import Failure, VirtualAudio, kill_process, speak  # noqa: E402

RATE = 16000
FRAME = 160  # 10 ms envelope frames
PHRASE = "Parlune records this sentence through the virtual microphone."
MIN_RMS_DB = -35.0
MIN_ENVELOPE_CORRELATION = 0.8
MIN_SAMPLE_CORRELATION = 0.5
# The companion draws a band as a bar of round(4 + band * 16) px; speech should lift most of the
# seven bars to at least twice their height at silence.
MIN_BARS_MOVED = 4


def bars_moved_by_speech(events):
    """The upper quartile, over the level events with sound in them (some band above 0.2, 40 dB below
    full scale: not the silence before and after the phrase), of the bars drawn 8 px or taller. Not
    the median: on a busy machine the capture's blocks grow, and many then span a pause between
    words as well as speech."""
    heights = [[round(4 + min(1.0, band) * 16) for band in bands] for bands in events if max(bands) > 0.2]
    counts = sorted(sum(1 for h in bars if h >= 8) for bars in heights)
    return counts[len(counts) * 3 // 4] if counts else 0


def read_wav(data):
    """(rate, channels, bits, samples in -1..1) of a 44-byte-header PCM WAV; checks the header."""
    if len(data) < 44 or data[0:4] != b"RIFF" or data[8:16] != b"WAVEfmt " or data[36:40] != b"data":
        raise Failure("not a 44-byte-header WAV: %r" % data[:44])
    riff_size, fmt_size, fmt, channels, rate, byte_rate, align, bits = struct.unpack("<I4x4xIHHIIHH", data[4:36])
    data_size = struct.unpack("<I", data[40:44])[0]
    if fmt_size != 16 or fmt != 1 or riff_size != 36 + data_size or len(data) != 44 + data_size:
        raise Failure("inconsistent WAV header: fmt %d/%d riff %d data %d length %d"
                      % (fmt_size, fmt, riff_size, data_size, len(data)))
    if byte_rate != rate * channels * bits // 8 or align != channels * bits // 8:
        raise Failure("inconsistent byte rate or alignment")
    samples = array.array("h")
    samples.frombytes(data[44:])
    if sys.byteorder != "little":
        samples.byteswap()
    return rate, channels, bits, [s / 32768 for s in samples]


def rms_db(samples):
    rms = math.sqrt(sum(x * x for x in samples) / max(len(samples), 1))
    return 20 * math.log10(rms) if rms > 0 else -math.inf


def envelope(samples):
    return [math.sqrt(sum(x * x for x in samples[i:i + FRAME]) / FRAME)
            for i in range(0, len(samples) - FRAME + 1, FRAME)]


def correlation(a, b):
    n = min(len(a), len(b))
    if n < 2:
        return 0.0
    a, b = a[:n], b[:n]
    ma, mb = sum(a) / n, sum(b) / n
    num = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    den = math.sqrt(sum((x - ma) ** 2 for x in a) * sum((y - mb) ** 2 for y in b))
    return num / den if den > 0 else 0.0


def best_lag(recorded, reference, max_lag):
    """(lag, correlation) maximising the correlation of recorded[lag:] with reference."""
    best = (0, -1.0)
    for lag in range(0, max_lag + 1):
        c = correlation(recorded[lag:], reference)
        if c > best[1]:
            best = (lag, c)
    return best


def run_recording(invoke, env, phrase_wav):
    """Starts a recording, plays the phrase into the sink, stops; returns (answers, events)."""
    proc = subprocess.Popen([invoke], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=env, text=True)
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(l.rstrip("\n")) for l in proc.stdout] + [lines.put(None)],
                     daemon=True).start()
    answers, events = [], []

    def next_answer(timeout):
        deadline = time.monotonic() + timeout
        while True:
            line = lines.get(timeout=max(deadline - time.monotonic(), 0.01))
            if line is None:
                raise Failure("parlune-invoke ended early: " + proc.stderr.read())
            if line.startswith("event "):
                events.append(line)
                continue
            answers.append(line)
            return line

    try:
        proc.stdin.write("spawn start_native_recording {}\n")
        proc.stdin.flush()
        started = next_answer(30)
        if not started.startswith("ok "):
            raise Failure("start_native_recording: " + started)
        subprocess.run(["paplay", "-d", "vsink", phrase_wav], env=env, check=True, timeout=60)
        time.sleep(0.5)  # the tail of the phrase still travels through the server
        proc.stdin.write("stop_native_recording {}\n")
        proc.stdin.close()
        next_answer(60)
        for line in iter(lambda: lines.get(timeout=30), None):
            (events if line.startswith("event ") else answers).append(line)
        proc.wait(timeout=30)
    finally:
        kill_process(proc)
    return answers, events


def check(answers, events, reference):
    started = json.loads(answers[0][3:])
    if started["deviceName"] is None or started["requestedDeviceMissing"] is not False:
        raise Failure("unexpected start answer: " + answers[0])
    if not answers[1].startswith("ok "):
        raise Failure("stop_native_recording: " + answers[1])
    result = json.loads(answers[1][3:])
    if result["mimeType"] != "audio/wav" or result["startedAt"] != started["startedAt"]:
        raise Failure("unexpected stop answer fields: " + answers[1][:200])
    rate, channels, bits, samples = read_wav(base64.b64decode(result["audioBase64"], validate=True))
    if (rate, channels, bits) != (RATE, 1, 16):
        raise Failure("WAV is %d Hz, %d channels, %d bits" % (rate, channels, bits))
    level = rms_db(samples)
    if level < MIN_RMS_DB:
        raise Failure("recording too quiet: %.1f dBFS" % level)

    rec_env, ref_env = envelope(samples), envelope(reference)
    lag, env_corr = best_lag(rec_env, ref_env, max(len(rec_env) - len(ref_env) // 2, 0))
    if env_corr < MIN_ENVELOPE_CORRELATION:
        raise Failure("envelope correlation %.3f at lag %d ms" % (env_corr, lag * 10))
    # Refine to the sample around the envelope's lag, over the loudest half second of the phrase.
    part = RATE // 2
    loud = max(range(0, max(len(ref_env) - 50, 1)), key=lambda i: sum(ref_env[i:i + 50])) * FRAME
    ref_part = reference[loud:loud + part]
    start = max(lag * FRAME + loud - FRAME, 0)
    fine_corr = max((correlation(samples[start + k:start + k + part], ref_part) for k in range(0, 2 * FRAME + 1)),
                    key=abs)
    if abs(fine_corr) < MIN_SAMPLE_CORRELATION:
        raise Failure("sample correlation %.3f" % fine_corr)
    levels = [e for e in events if e.startswith("event companion-audio-levels companion ")]
    if not levels or len(json.loads(levels[0].split(" ", 3)[3])["bands"]) != 7:
        raise Failure("no level event with seven bands reached the companion")
    moved = bars_moved_by_speech([json.loads(e.split(" ", 3)[3])["bands"] for e in levels])
    if moved < MIN_BARS_MOVED:
        raise Failure("ordinary speech lifts only %d of the companion's 7 level bars to twice their height at silence "
                      "(upper quartile over the level events with sound)" % moved)
    print("recorded %d ms, %.1f dBFS, envelope r=%.3f at %d ms, sample r=%.3f, %d level events, %d of 7 bars moved"
          % (result["durationMs"], level, env_corr, lag * 10, fine_corr, len(levels), moved))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--invoke", required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="parlune-rec-") as home:
        audio = VirtualAudio(home)
        phrase = os.path.join(home, "phrase.wav")
        reference_wav = os.path.join(home, "phrase-16k.wav")
        speak(PHRASE, phrase, reference_wav, env=audio.env, rate=RATE)
        with wave.open(reference_wav, "rb") as w:
            raw = array.array("h")
            raw.frombytes(w.readframes(w.getnframes()))
        reference = [x / 32768 for x in raw]

        try:
            with audio:
                answers, events = run_recording(args.invoke, audio.env, phrase)
                check(answers, events, reference)
        except Failure as failure:
            print("FAIL:", failure, file=sys.stderr)
            return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
