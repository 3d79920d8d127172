#!/usr/bin/env python3
"""Benchmark of the engine build's speed: the encoder time of the project's engine (one build for
every x86-64 processor, which loads the CPU module that suits the processor it runs on) against a
build of the same source compiled for this machine's processor alone.

    bench/engine_cpu_dispatch.py --whisper-cli build/quiren/whisper-cli [--runs 10] [--threads N]

The model has the "base" model's sizes with random encoder weights (the decoder says two words and
stops, so a run is mostly the encoder's); the audio is the program's 5-second benchmark recording;
the arguments are the program's for the fast profile, without -np so that the engine prints its
timings (--threads adds -t N: on a busy machine one thread is less at the mercy of the scheduler than
the engine's default of four, whose every step waits for the slowest thread). The native build is made once from the cached package and kept beside the project's engine
build, under a name of this processor's model and flags. The two builds run in turns of order, so
that both meet about the same machine load. Prints the CPU module the project's build loaded, the
median encoder time of each, and the project's build's speed relative to the native one (the goal is
at least 0.95), with the load average before and after.
"""

import argparse
import hashlib
import os
import re
import statistics
import subprocess
import sys
import tarfile
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from engine_build_settings import SOURCE, cached_package  # noqa: E402
from make_tiny_model import BASE, write_tiny_model  # noqa: E402

SCRIPT = os.path.join(ROOT, "scripts", "build-whisper.sh")
RECORDING = os.path.join(ROOT, "resources", "benchmark-5s.wav")
NATIVE_SETTINGS = ["-DCMAKE_BUILD_TYPE=Release", "-DBUILD_SHARED_LIBS=OFF", "-DGGML_NATIVE=ON", "-DGGML_OPENMP=OFF",
                   "-DWHISPER_BUILD_TESTS=OFF", "-DWHISPER_BUILD_SERVER=OFF", "-DWHISPER_SDL2=OFF",
                   "-DWHISPER_CURL=OFF"]
ENCODE = re.compile(r"encode time =\s*([0-9.]+) ms")
MODULE = re.compile(r"loaded CPU backend from (\S+)")
GOAL = 0.95


def processor_key():
    """A digest of this processor's model name and instruction-set flags, and of the native settings."""
    with open("/proc/cpuinfo") as f:
        lines = [line for line in f if line.startswith(("model name", "flags"))][:2]
    return hashlib.sha256("".join(lines + NATIVE_SETTINGS).encode()).hexdigest()[:16]


def native_build():
    """The native whisper-cli, built on first use from the package the engine build verified."""
    package = cached_package(SCRIPT)
    if not package:
        sys.exit("the engine's package is not in the cache: run scripts/build-whisper.sh first")
    folder = os.path.join(os.path.dirname(package), "native-" + processor_key())
    program = os.path.join(folder, "whisper-cli")
    if os.access(program, os.X_OK):
        return program
    with tempfile.TemporaryDirectory(prefix="native.", dir=os.path.dirname(package)) as work:
        with tarfile.open(package) as tar:
            tar.extractall(work, members=[m for m in tar.getmembers() if m.name.startswith(SOURCE + "/")])
        build = os.path.join(work, "build")
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count()))
        print("building the native engine (takes a few minutes)", flush=True)
        for step in (["cmake", "-S", os.path.join(work, SOURCE), "-B", build, "-G", "Ninja"] + NATIVE_SETTINGS,
                     ["cmake", "--build", build, "--target", "whisper-cli", "-j", jobs]):
            proc = subprocess.run(step, capture_output=True, text=True)
            if proc.returncode != 0:
                sys.exit(f"{' '.join(step)} failed:\n{proc.stdout[-3000:]}{proc.stderr[-3000:]}")
        os.makedirs(folder, exist_ok=True)
        os.replace(os.path.join(build, "bin", "whisper-cli"), program)
    return program


def encode_ms(program, model, out_base, threads):
    """One run of the engine; returns (encoder milliseconds, the CPU module it loaded or None)."""
    argv = [program, "-m", model, "-f", RECORDING, "-l", "en", "-otxt", "-of", out_base, "-nt", "--temperature", "0",
            "--suppress-nst", "-ng", "-bo", "1", "-bs", "1"] + (["-t", str(threads)] if threads else [])
    proc = subprocess.run(argv, capture_output=True, text=True, timeout=600)
    found = ENCODE.search(proc.stderr)
    if proc.returncode != 0 or not found:
        sys.exit(f"{program} failed ({proc.returncode}):\n{proc.stderr[-3000:]}")
    module = MODULE.search(proc.stderr)
    return float(found.group(1)), module and os.path.basename(module.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--whisper-cli", required=True, help="the project's engine (build/quiren/whisper-cli)")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--threads", type=int, help="engine threads (default: the engine's own choice)")
    args = parser.parse_args()
    native = native_build()
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors before", flush=True)
    with tempfile.TemporaryDirectory(prefix="parlune-bench-engine-") as tmp:
        model = os.path.join(tmp, "ggml-base.bin")
        write_tiny_model(model, "hello world", sizes=BASE)
        builds = {"project": args.whisper_cli, "native": native}
        _, module = encode_ms(args.whisper_cli, model, os.path.join(tmp, "warm"), args.threads)
        encode_ms(native, model, os.path.join(tmp, "warm"), args.threads)
        times = {name: [] for name in builds}
        for run in range(args.runs):
            order = list(builds) if run % 2 == 0 else list(reversed(builds))
            for name in order:
                times[name].append(encode_ms(builds[name], model, os.path.join(tmp, name), args.threads)[0])
            print(f"run {run + 1}: project {times['project'][-1]:.0f} ms, native {times['native'][-1]:.0f} ms",
                  flush=True)
    project, native_ms = statistics.median(times["project"]), statistics.median(times["native"])
    pairs = statistics.median(n / p for p, n in zip(times["project"], times["native"]))
    speed = native_ms / project
    print(f"project's build loaded {module}")
    print(f"encoder median: project {project:.0f} ms, native {native_ms:.0f} ms")
    print(f"project's speed relative to native: {speed:.3f} (medians), {pairs:.3f} (median of pairs); "
          f"goal at least {GOAL}: {'met' if min(speed, pairs) >= GOAL else 'missed'}")
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors after")
    return 0


if __name__ == "__main__":
    sys.exit(main())
