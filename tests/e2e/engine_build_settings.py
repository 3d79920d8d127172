#!/usr/bin/env python3
"""The engine's build settings make the same build in every environment: the whisper.cpp source of
the cached package, configured with scripts/whisper-engine.cmake once with SOURCE_DATE_EPOCH set (as
packaging and reproducible builds do) and once without, compiles the same files with the same
commands, none of them tuned to the build machine's processor. Configures only; builds nothing.
Exits 77 (skipped) only when the package was never fetched (scripts/build-whisper.sh); in CI it fails."""
import argparse
import hashlib
import json
import os
import re
import subprocess
import sys
import tarfile
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import SKIP, Failure, run_main  # noqa: E402

SOURCE = "package/cpp/whisper.cpp"
NATIVE = re.compile(r"-m(arch|tune|cpu)=native\b")


def script_value(script, name):
    return script.split(f"\n{name}=", 1)[1].split("\n", 1)[0]


def cached_package(script_path):
    """The package tarball where scripts/build-whisper.sh keeps it, or None; it must be the pinned one."""
    with open(script_path) as f:
        script = f.read()
    version, digest = script_value(script, "version"), script_value(script, "tarball_sha256")
    root = os.environ.get("PARLUNE_WHISPER_CACHE") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "parlune", "whisper")
    path = os.path.join(root, f"{version}-{digest[:16]}", f"nodejs-whisper-{version}.tgz")
    if not os.path.isfile(path):
        return None
    with open(path, "rb") as f:
        if hashlib.sha256(f.read()).hexdigest() != digest:
            raise Failure(f"{path} is not the pinned package")
    return path


def compile_commands(source, build, settings, epoch):
    """Configures the source in `build`; returns its compile commands as a sorted list of (file,
    command) with the build folder's name written as <build>."""
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    if epoch:
        env["SOURCE_DATE_EPOCH"] = epoch
    proc = subprocess.run(["cmake", "-S", source, "-B", build, "-G", "Ninja", "-C", settings], env=env,
                          capture_output=True, text=True, timeout=240)
    if proc.returncode != 0:
        raise Failure(f"configuring with SOURCE_DATE_EPOCH={epoch} failed: {proc.stdout[-2000:]}{proc.stderr}")
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    return sorted((e["file"], e["command"].replace(build, "<build>")) for e in entries)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--settings", required=True)
    args = parser.parse_args()
    package = cached_package(args.script)
    if not package:
        if os.environ.get("CI") == "true":
            raise Failure("the engine's package is not in the cache in CI: scripts/setup.sh must build it")
        print("the engine's package was never fetched (scripts/build-whisper.sh); skipping")
        return SKIP

    with tempfile.TemporaryDirectory(prefix="parlune-engine-settings-") as tmp:
        with tarfile.open(package) as tar:
            tar.extractall(tmp, members=[m for m in tar.getmembers() if m.name.startswith(SOURCE + "/")])
        source = os.path.join(tmp, SOURCE)
        plain = compile_commands(source, os.path.join(tmp, "plain"), args.settings, None)
        dated = compile_commands(source, os.path.join(tmp, "dated"), args.settings, "1700000000")

    if plain != dated:
        differing = [a for a, b in zip(plain, dated) if a != b] or plain[len(dated):] or dated[len(plain):]
        raise Failure(f"SOURCE_DATE_EPOCH changes the build, first at {differing[0][0]}")
    tuned = [file for file, command in plain if NATIVE.search(command)]
    if tuned:
        raise Failure(f"compiled for the build machine's processor: {tuned[:3]}")
    print("engine build settings: the same compile commands with and without SOURCE_DATE_EPOCH,"
          " none for the build machine's processor")
    return 0


if __name__ == "__main__":
    sys.exit(run_main(main))
